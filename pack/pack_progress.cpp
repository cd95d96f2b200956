/*
 * Derives a 64-bit key from a pack's pairs, keeps the learner's place in a small binary file under
 * that key, and turns the stored place into a line of text. The key ties the parts together: it
 * names the file, is stored inside it, and also decides whether the schedule beside the pack
 * applies. A save encodes the cycle, writes it and then prunes old files. A load reads, checks and
 * decodes, and moves a file it rejects out of the way so that its name is free again. The on/off
 * switch is a separate text file and does not pass through the store.
 */
#include "pack/pack_progress.h"

#include "pack/pack_format.h"
#include "pack/pack_schedule.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

constexpr char kMagic[8] = {'T', 'O', 'V', 'I', 'K', 'P', 'R', '1'};
// 8 + 8 + 4 + 4 = 24 bytes. DecodeProgress reads key, count and position at offsets 0, 8 and 12
// past the magic, so a change here must be matched there and in EncodeProgress.
constexpr std::size_t kHeadBytes = sizeof kMagic + 8 + 4 + 4;  // magic, key, count, position
constexpr const char* kSuffix = ".progress";
constexpr const char* kSetAsideSuffix = ".bad";  // after kSuffix: NAME.progress.bad
constexpr const char* kSwitchFile = "remember";

// A running hash whose value can be taken out and given back to the constructor to go on later, as
// PackProgressKeyMaker does between its calls.
class Fnv1a {
 public:
  explicit Fnv1a(std::uint64_t hash = 0xcbf29ce484222325ULL) : m_hash(hash) {}
  void Add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) m_hash = (m_hash ^ bytes[i]) * 0x100000001b3ULL;
  }
  void Add(const PackText& text) {
    // Kind and length go in ahead of the characters, so that "ab", "c" and "a", "bc" hash
    // differently although their characters run together alike.
    const unsigned char kind = text.wide ? 1 : 0;
    Add(&kind, 1);
    const std::uint32_t size = static_cast<std::uint32_t>(text.wide ? text.units.size() * 2 : text.bytes.size());
    Add(&size, sizeof size);
    if (text.wide) {
      for (char16_t unit : text.units) {
        // Low byte first whatever the machine's own order, to match the bytes the TextSpan
        // overload takes straight from the body.
        const unsigned char pair[2] = {static_cast<unsigned char>(unit & 0xFF), static_cast<unsigned char>(unit >> 8)};
        Add(pair, 2);
      }
    } else {
      Add(text.bytes.data(), text.bytes.size());
    }
  }
  // A text as the file holds it: the same bytes as the PackText it decodes to.
  void Add(const TextSpan& text) {
    const unsigned char kind = text.wide ? 1 : 0;
    Add(&kind, 1);
    // length counts units when wide, so 5 units are hashed as size 10, the same figure the
    // PackText overload arrives at.
    const std::uint32_t size = static_cast<std::uint32_t>(text.wide ? text.length * 2 : text.length);
    Add(&size, sizeof size);
    Add(text.body, size);
  }
  std::uint64_t Value() const { return m_hash; }

 private:
  std::uint64_t m_hash;
};

// The shifts fix the byte order, not the machine: 0x0102 in 2 bytes is written 02 01.
void PutLittle(std::vector<unsigned char>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

std::uint64_t GetLittle(const unsigned char* in, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
  return value;
}

std::uint64_t Checksum(const unsigned char* data, std::size_t size) {
  Fnv1a hash;
  hash.Add(data, size);
  return hash.Value();
}

std::filesystem::path Utf8Path(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string InFolder(const std::string& folder, const char* name) {
  if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder + name;
  return folder + '/' + name;
}

// 1234567 as "1 234 567".
std::string Grouped(int number) {
  std::string digits = std::to_string(number < 0 ? 0 : number);
  // Working leftwards from the end, an inserted blank does not shift the places still to come:
  // 1234567 gets one at 4, then one at 1.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ' ');
  return digits;
}

}  // namespace

std::uint64_t PackProgressKey(const CPackDoc& doc, int pairCount) {
  // Where each pair lies among the entries; a pair never decoded is hashed
  // from the file's bytes, so that a large pack is not decoded whole (nor
  // kept decoded) at a session's start.
  const auto& entries = doc.m_pairMap.entries();
  // Indexed by pair number, with slot 0 unused and -1 for a number that has no entry. The hash
  // must follow the pair numbers rather than the order of the entries. If two entries share a key,
  // the later one wins.
  std::vector<std::int32_t> byKey(static_cast<std::size_t>(std::max(pairCount, 0)) + 1, -1);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].key >= 1 && entries[i].key <= pairCount)
      byKey[static_cast<std::size_t>(entries[i].key)] = static_cast<std::int32_t>(i);
  Fnv1a hash;
  const std::int32_t count = pairCount;
  hash.Add(&count, sizeof count);
  for (int number = 1; number <= pairCount; ++number) {
    const std::int32_t index = byKey[static_cast<std::size_t>(number)];
    // A missing number still adds a 0 byte, so a pack lacking pair 2 and one lacking pair 3 feed
    // the hash differently.
    const unsigned char present = index >= 0 ? 1 : 0;
    hash.Add(&present, 1);
    if (index < 0) continue;
    const auto& entry = entries[static_cast<std::size_t>(index)];
    if (entry.record >= 0) {
      const PackPair& pair = doc.m_pairMap.RecordAt(static_cast<std::size_t>(index));
      // The hash order is string1, string2, imageName, which is not the file's field order. The
      // span branch below and PackProgressKeyMaker::Add must keep the same order, or one pack
      // would get different keys and lose sight of its stored progress.
      hash.Add(pair.string1);
      hash.Add(pair.string2);
      hash.Add(pair.imageName);
      continue;
    }
    PackReader reader(doc.m_pairMap.source().subspan(entry.offset));
    PairSpans spans;
    if (!reader.ReadRecord(spans)) continue;  // checked whole when the pack was read
    hash.Add(spans.string1);
    hash.Add(spans.string2);
    hash.Add(spans.imageName);
  }
  return hash.Value();
}

// Starts with the count, as PackProgressKey does, so that both reach the same key once pairs 1 to
// pairCount have been added in order.
PackProgressKeyMaker::PackProgressKeyMaker(int pairCount) {
  Fnv1a hash;
  const std::int32_t count = pairCount;
  hash.Add(&count, sizeof count);
  hash_ = hash.Value();
}

// Resumes from the saved hash and stores the new one. The presence byte is 1 each time, so the key
// matches PackProgressKey for a pack without missing pair numbers.
void PackProgressKeyMaker::Add(const PairSpans& pair) {
  Fnv1a hash(hash_);
  const unsigned char present = 1;
  hash.Add(&present, 1);
  hash.Add(pair.string1);
  hash.Add(pair.string2);
  hash.Add(pair.imageName);
  hash_ = hash.Value();
}

// The layout is 24 head bytes, two bytes a pair, then an 8-byte checksum: 3 pairs take 24 + 6 + 8
// = 38 bytes. The unused order[0] is not written, and an empty order gives a count of 0.
std::vector<unsigned char> EncodeProgress(std::uint64_t key, const PackProgress& progress) {
  const std::size_t count = progress.order.empty() ? 0 : progress.order.size() - 1;
  std::vector<unsigned char> out(kMagic, kMagic + sizeof kMagic);
  out.reserve(kHeadBytes + 2 * count + 8);
  PutLittle(out, key, 8);
  PutLittle(out, count, 4);
  PutLittle(out, static_cast<std::uint32_t>(progress.position), 4);
  // Two bytes hold numbers up to 65535; a pack header's pairCount is a signed 16-bit integer, so
  // it stays at or below 32767.
  for (std::size_t i = 1; i <= count; ++i) PutLittle(out, static_cast<std::uint16_t>(progress.order[i]), 2);
  // The checksum is worked out before PutLittle appends to out, so it covers everything ahead of
  // itself.
  PutLittle(out, Checksum(out.data(), out.size()), 8);
  return out;
}

std::optional<PackProgress> DecodeProgress(const std::vector<unsigned char>& bytes, std::uint64_t key,
                                           int pairCount) {
  if (pairCount <= 0) return std::nullopt;
  const std::size_t count = static_cast<std::size_t>(pairCount);
  // The exact size is settled first, because the fixed offsets read below rely on it to stay
  // within the bytes.
  if (bytes.size() != kHeadBytes + 2 * count + 8) return std::nullopt;
  if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
  const unsigned char* head = bytes.data() + sizeof kMagic;
  if (GetLittle(head, 8) != key || GetLittle(head + 8, 4) != count) return std::nullopt;
  const std::size_t body = bytes.size() - 8;
  if (GetLittle(bytes.data() + body, 8) != Checksum(bytes.data(), body)) return std::nullopt;
  PackProgress progress;
  progress.position = static_cast<int>(GetLittle(head + 12, 4));
  // A stored value beyond the int range turns negative in the cast and is refused here too. A
  // position equal to count is valid: the round is complete.
  if (progress.position < 0 || static_cast<std::size_t>(progress.position) > count) return std::nullopt;
  progress.order.assign(count + 1, 0);
  std::vector<bool> seen(count + 1, false);
  for (std::size_t i = 1; i <= count; ++i) {
    const std::size_t number = GetLittle(bytes.data() + kHeadBytes + 2 * (i - 1), 2);
    // With count slots, each number in 1 to count and none repeated, no number can be missing. For
    // 3 pairs, the order 2 1 2 fails at the third slot.
    if (number < 1 || number > count || seen[number]) return std::nullopt;
    seen[number] = true;
    progress.order[i] = static_cast<int>(number);
  }
  return progress;
}

ProgressStore::ProgressStore(std::string folder, FileSystem& files, FileRewriter& rewriter)
    : m_folder(std::move(folder)), m_files(files), m_rewriter(rewriter) {
  // FileFor joins by plain appending, so the folder must end in a separator. An empty folder stays
  // empty, because Enabled tests for that.
  if (!m_folder.empty() && m_folder.back() != '/' && m_folder.back() != '\\') m_folder += '/';
}

std::string ProgressStore::FileFor(std::uint64_t key) const {
  static const char kHex[] = "0123456789abcdef";
  std::string name(16, '0');
  // Filled from the right, four bits at a time, so leading zeros stay: key 0x2f gives fourteen
  // zeros and then 2f.
  for (int i = 15; i >= 0; --i, key >>= 4) name[static_cast<std::size_t>(i)] = kHex[key & 0xF];
  return m_folder + name + kSuffix;
}

// A file that opens but does not decode for this key and pair count is set aside, as is one whose
// reading breaks off. A failed open, as for a pack not saved before, changes nothing. Loading can
// therefore rename or delete files.
std::optional<PackProgress> ProgressStore::Load(std::uint64_t key, int pairCount) {
  if (!Enabled()) return std::nullopt;
  const std::string path = FileFor(key);
  Bytes bytes;
  bool openFailed = false;
  const FileCause cause = m_files.ReadAllUtf8(path, bytes, &openFailed);
  if (cause == FileCause::none) {
    if (auto progress = DecodeProgress(bytes, key, pairCount)) return progress;
    SetAside(path);
  } else if (!openFailed) {
    SetAside(path);  // there, but it could not be read to its end
  }
  return std::nullopt;
}

// Pruning waits until the write has succeeded, so a failed save costs no other pack its progress.
bool ProgressStore::Save(std::uint64_t key, const PackProgress& progress) {
  if (!Enabled() || !MakeFolderUtf8(m_folder)) return false;
  const std::string path = FileFor(key);
  const std::vector<unsigned char> bytes = EncodeProgress(key, progress);
  if (!m_rewriter.WriteWholeUtf8(path, Bytes(bytes.begin(), bytes.end())).ok()) return false;
  Prune(path);
  return true;
}

void ProgressStore::SetAside(const std::string& path) {
  std::error_code error;
  std::filesystem::rename(Utf8Path(path), Utf8Path(path + kSetAsideSuffix), error);
  // If the rename fails the file is deleted instead; left in place, it would be met again by the
  // next Load.
  if (error) std::filesystem::remove(Utf8Path(path), error);
  RemoveOldest(kSetAsideSuffix, kKeptSetAside, {});
}

void ProgressStore::Prune(const std::string& kept) {
  RemoveOldest(kSuffix, kKeptPacks, kept);
  RemoveOldest(kSetAsideSuffix, kKeptSetAside, {});
}

void ProgressStore::RemoveOldest(const char* suffix, std::size_t most, const std::string& kept) {
  std::error_code error;
  struct Entry {
    std::filesystem::path path;
    std::filesystem::file_time_type written;
  };
  std::vector<Entry> entries;
  for (std::filesystem::directory_iterator it(Utf8Path(m_folder), error), end; !error && it != end;
       it.increment(error)) {
    const std::filesystem::path& path = it->path();
    // extension() starts at the last dot, so NAME.progress.bad counts as .bad and not as
    // .progress, and the switch file, having none, is no candidate. Comparing with kept works
    // because both paths are built from the same m_folder.
    if (path.extension() != suffix || (!kept.empty() && path == Utf8Path(kept))) continue;
    std::error_code timeError;
    const auto written = std::filesystem::last_write_time(path, timeError);
    // A file whose time cannot be read is neither counted nor removed.
    if (!timeError) entries.push_back({path, written});
  }
  // The one kept counts among the most.
  const std::size_t room = kept.empty() ? most : most - 1;
  // With kKeptPacks at 100 and a kept file, 99 others may stay.
  if (entries.size() <= room) return;
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.written > b.written; });
  // The sort puts the newest first, so the entries from room onwards are the oldest. A removal
  // that fails is passed over.
  for (std::size_t i = room; i < entries.size(); ++i) std::filesystem::remove(entries[i].path, error);
}

std::string ProgressFolderPosix(const char* xdgStateHome, const char* home) {
  // As the base-directory rules say: a relative $XDG_STATE_HOME is ignored.
  if (xdgStateHome && xdgStateHome[0] == '/') return std::string(xdgStateHome) + "/tovik";
  // An empty HOME counts as none.
  if (home && home[0]) return std::string(home) + "/.local/state/tovik";
  return {};
}

bool RememberingOn(const std::string& folder, FileSystem& files) {
  if (folder.empty()) return false;
  Bytes bytes;
  // A missing or unreadable file means on, so no file is needed until the switch is first set.
  if (files.ReadAllUtf8(InFolder(folder, kSwitchFile), bytes) != FileCause::none) return true;
  std::string text(bytes.begin(), bytes.end());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  // The match is exact: "off\r\n" is off once trimmed, while "OFF" leaves remembering on.
  return text != "off";
}

bool SetRemembering(const std::string& folder, bool on, FileRewriter& rewriter) {
  if (folder.empty() || !MakeFolderUtf8(folder)) return false;
  const std::string text = on ? "on\n" : "off\n";
  return rewriter.WriteWholeUtf8(InFolder(folder, kSwitchFile), Bytes(text.begin(), text.end())).ok();
}

// This goes through Load, so merely asking for the figure can set a damaged file aside.
int ShownInRound(ProgressStore& store, const CPackDoc& doc, int pairCount) {
  if (!store.Enabled() || pairCount <= 0) return 0;
  const std::optional<PackProgress> stored = store.Load(PackProgressKey(doc, pairCount), pairCount);
  return stored ? stored->position : 0;
}

std::string ProgressLine(int shown, int pairCount, std::optional<int> dueToday) {
  std::string line = Grouped(shown) + " of " + Grouped(pairCount) + " pairs shown in this round";
  if (dueToday) line += "; " + Grouped(*dueToday) + " due today";
  return line;
}

std::string ProgressLineOf(const CPackDoc& doc, const std::string& packPath, FileSystem& files, ProgressStore& store,
                           std::int64_t now) {
  const PackHeader* header = doc.FindHeader();
  if (!header || header->pairCount <= 0) return {};
  const int count = header->pairCount;
  std::optional<int> due;
  // The schedule is matched by the same pair key as the progress, so one written for other pairs
  // adds nothing. An unset due drops the clause, whereas 0 prints "0 due today".
  if (std::optional<PackSchedule> schedule = LoadSchedule(files, packPath, PackProgressKey(doc, count)))
    due = DueToday(*schedule, now);
  return ProgressLine(ShownInRound(store, doc, count), count, due);
}

std::string PackProgressLine(FileSystem& files, const std::string& packPath, ProgressStore& store,
                             std::int64_t now) {
  CPackDoc doc;
  if (ReadPackFile(files, packPath, doc) != PackReadOutcome::read) return {};
  return ProgressLineOf(doc, packPath, files, store, now);
}
