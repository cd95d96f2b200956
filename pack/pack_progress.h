#pragma once
// The learner's way through a pack, kept between sessions: the order of the
// current cycle and how far it has come, so that every pair comes round
// once before any comes twice, however short the sessions are.
//
// One small file per pack in the user's own folder (%APPDATA%\Tovik\progress
// on Windows, $XDG_STATE_HOME/tovik on Linux), named after a key made from
// the pack's pairs: a copied or moved pack keeps its progress, a pack whose
// pairs changed starts afresh, and saving its display preferences changes
// nothing. A file that is damaged, cut short or not one of these is set
// aside (renamed NAME.bad, the newest few kept) and the pack starts afresh;
// nothing is said, and nothing of it ever stops a session.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pack/pack_doc.h"
#include "platform/file_replace.h"
#include "platform/files.h"

// The current cycle: the pair numbers at positions 1..n (position 0 unused,
// as in the session's order) and the last position shown, 0 to n.
struct PackProgress {
  std::vector<int> order;
  int position = 0;
};

// The key of a pack's pairs: a 64-bit FNV-1a hash over the pair count and
// each pair's strings and image name, bytes as stored.
std::uint64_t PackProgressKey(const CPackDoc& doc, int pairCount);
// The same key made pair by pair, for a pack whose pairs are not held: each
// of pairs 1 to pairCount given in turn, as stored.
class PackProgressKeyMaker {
 public:
  explicit PackProgressKeyMaker(int pairCount);
  void Add(const PairSpans& pair);
  std::uint64_t Value() const { return hash_; }

 private:
  std::uint64_t hash_;
};

// A progress file's bytes, and back: nothing when the bytes are not a
// progress file of that key and pair count whose order holds every pair
// once.
std::vector<unsigned char> EncodeProgress(std::uint64_t key, const PackProgress& progress);
std::optional<PackProgress> DecodeProgress(const std::vector<unsigned char>& bytes, std::uint64_t key,
                                           int pairCount);

class ProgressStore {
 public:
  // At most this many packs keep their progress; saving one more removes
  // the files of the packs shown longest ago. A file holds two bytes a pair
  // and 32 more, so the store stays under 6.5 MB.
  static constexpr std::size_t kKeptPacks = 100;
  // Of the files set aside (NAME.bad), the newest few are kept, to look
  // into; older ones go as the store prunes.
  static constexpr std::size_t kKeptSetAside = 5;

  // folder: the store's folder, UTF-8; empty turns the store off.
  ProgressStore(std::string folder, FileSystem& files, FileRewriter& rewriter);

  bool Enabled() const { return !m_folder.empty(); }
  std::string FileFor(std::uint64_t key) const;

  // The stored cycle of the pack, or nothing (none yet, or set aside).
  std::optional<PackProgress> Load(std::uint64_t key, int pairCount);
  // Writes the cycle whole through the safe rewrite, then prunes. False when
  // it could not be written (the session goes on all the same).
  bool Save(std::uint64_t key, const PackProgress& progress);

 private:
  void SetAside(const std::string& path);
  void Prune(const std::string& kept);
  // Removes the files ending in suffix but the `most` newest (kept, when
  // given, among them).
  void RemoveOldest(const char* suffix, std::size_t most, const std::string& kept);

  std::string m_folder;
  FileSystem& m_files;
  FileRewriter& m_rewriter;
};

// Where the store lies on Linux: $XDG_STATE_HOME/tovik, or
// ~/.local/state/tovik when it is unset or relative; empty without a home.
std::string ProgressFolderPosix(const char* xdgStateHome, const char* home);
// This user's store folder, UTF-8: %APPDATA%\Tovik\progress on Windows,
// ProgressFolderPosix of $XDG_STATE_HOME and $HOME natively. Empty when the
// system names no such folder.
std::string UserProgressFolder();

// The learner's switch, kept beside the progress in the store's folder (a
// file that says "on" or "off"), so that it is per user and the settings
// file stays one line. On unless the file says off.
bool RememberingOn(const std::string& folder, FileSystem& files);
// Records the switch; false when the folder or the file could not be written.
bool SetRemembering(const std::string& folder, bool on, FileRewriter& rewriter);

// How many pairs of the pack's current round have been shown: 0 when no
// cycle is stored (or the store is off).
int ShownInRound(ProgressStore& store, const CPackDoc& doc, int pairCount);
// Where the learner stands, as the dialog and the tool say it: "1 234 of
// 5 000 pairs shown in this round", and "; 37 due today" for a pack whose
// cards have a schedule.
std::string ProgressLine(int shown, int pairCount, std::optional<int> dueToday = std::nullopt);
// The ProgressLine of a pack read from packPath, with the cards due at now
// (Unix seconds) when a schedule lies beside it; empty when it has no pairs.
std::string ProgressLineOf(const CPackDoc& doc, const std::string& packPath, FileSystem& files, ProgressStore& store,
                           std::int64_t now);
// The same for the pack at packPath (read as ReadPackFile reads it); empty
// when it cannot be read.
std::string PackProgressLine(FileSystem& files, const std::string& packPath, ProgressStore& store,
                             std::int64_t now);
