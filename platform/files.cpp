/*
 * Holds what both platform builds share of file access: the device-name test, the decision whether
 * a file may be written, the FileSystem defaults that pass a path on to the UTF-8 calls, and the C
 * library streams behind reading in parts and writing in pieces. MayWrite, OpenInParts and
 * CreateInPieces each try the device-name test before the path reaches the system. The two open
 * calls hand a stream to an object that then owns and closes it; a piecewise writer must end with
 * Finish, since its destructor reports no failure.
 */
#include "platform/files.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/file_replace.h"
#include "platform/plain_file.h"

namespace {

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c; }

// The path's bytes as code units for the device check: the superscript
// digits arrive as one byte (the ANSI code page) or two (UTF-8); every other
// byte stands for itself, which is all that comparing ASCII names needs.
std::u16string Units(std::string_view bytes) {
  std::u16string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    auto next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    // Both spellings must give one unit, as IsDeviceName counts four: "COM" with the bytes C2 B9
    // becomes "COM" and 0xB9, just as the single ANSI byte B9 does below.
    if (byte == 0xC2 && (next == 0xB9 || next == 0xB2 || next == 0xB3)) {
      out += static_cast<char16_t>(next);
      ++i;
    } else {
      out += static_cast<char16_t>(byte);
    }
  }
  return out;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (AsciiUpper(text[i]) != AsciiUpper(prefix[i])) return false;
  return true;
}

// A file opened with the C library; no file read in parts is larger than
// kMaxFileBytes, so its offsets fit the library's long on every system.
class StdioFile {
 protected:
  explicit StdioFile(std::FILE* file) : file_(file) {}
  // Closes what is still open and drops the result of fclose; after Finish the pointer is null and
  // nothing is closed twice.
  ~StdioFile() {
    if (file_) std::fclose(file_);
  }
  // A copy would close the same stream a second time.
  StdioFile(const StdioFile&) = delete;
  StdioFile& operator=(const StdioFile&) = delete;
  // errno's numbers are the C library's, the same on every system.
  static FileCause LastCause() { return errno == ENOSPC ? FileCause::diskFull : FileCause::hardIO; }
  std::FILE* file_;
};

class StdioFileInParts final : public FileInParts, StdioFile {
 public:
  StdioFileInParts(std::FILE* file, std::uint64_t size) : StdioFile(file), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  FileCause ReadAt(std::uint64_t offset, void* into, std::size_t size, std::size_t& got) override {
    got = 0;
    // An offset equal to the size is allowed and reads nothing, with no error.
    if (offset > size_) return FileCause::badSeek;
    // Cleared first, so that LastCause cannot report a full disk left over from an earlier call.
    errno = 0;
    // Reads that follow on need no seek: 100 bytes read at 0 leave at_ at 100, and a read at 100
    // goes straight on. The first read always seeks, because OpenInParts leaves the stream at its
    // end.
    if (offset != at_ && std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
      at_ = UINT64_MAX;
      return FileCause::badSeek;
    }
    got = std::fread(into, 1, size, file_);
    at_ = offset + got;
    // A short read without a stream error is the end of the file, which got alone tells the
    // caller.
    if (got < size && std::ferror(file_)) {
      // After a failure the position is uncertain; this value equals no accepted offset, so the
      // next read seeks.
      at_ = UINT64_MAX;
      return LastCause();
    }
    return FileCause::none;
  }

 private:
  std::uint64_t size_;
  std::uint64_t at_ = UINT64_MAX;  // where the library's position is; UINT64_MAX when not known
};

class StdioFileInPieces final : public FileInPieces, StdioFile {
 public:
  explicit StdioFileInPieces(std::FILE* file) : StdioFile(file) {}
  FileCause Write(const void* data, std::size_t size) override {
    errno = 0;
    // The library buffers, so success here does not mean the bytes are on the disk; a full disk
    // may show only in Finish.
    if (std::fwrite(data, 1, size, file_) != size) return LastCause();
    return FileCause::none;
  }
  FileCause Finish() override {
    errno = 0;
    const bool flushed = std::fflush(file_) == 0;
    // Closed even when the flush failed, as fclose gives up the stream either way. Nothing may be
    // written afterwards: file_ is null.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return flushed && closed ? FileCause::none : LastCause();
  }
};

}  // namespace

bool IsDeviceName(std::u16string_view part) {
  // Cut at the first dot or colon, not the last: "nul.tar.gz" leaves "nul", and "com1:" leaves
  // "com1".
  std::u16string_view base = part.substr(0, part.find_first_of(u".:"));
  while (!base.empty() && base.back() == u' ') base.remove_suffix(1);
  while (!base.empty() && base.front() == u' ') base.remove_prefix(1);
  std::u16string upper(base);
  for (char16_t& c : upper) c = AsciiUpper(c);
  static constexpr std::array<std::u16string_view, 6> kPlain = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
  if (std::find(kPlain.begin(), kPlain.end(), upper) != kPlain.end()) return true;
  // The length keeps "COM10" and "COMMON" ordinary names; "COM0" passes here but fails the digit
  // test.
  if (upper.size() != 4 || !(upper.starts_with(u"COM") || upper.starts_with(u"LPT"))) return false;
  char16_t digit = upper[3];
  return (digit >= u'1' && digit <= u'9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

bool PathNamesDevice(std::string_view path) {
  std::u16string units = Units(path);
  std::u16string_view text = units;
  if (StartsWithNoCase(text, u"\\\\.\\") || StartsWithNoCase(text, u"//./") ||
      StartsWithNoCase(text, u"\\\\?\\GLOBALROOT"))
    return true;
  // The last part, with the trailing dots and blanks Windows drops.
  while (!text.empty() && (text.back() == u'.' || text.back() == u' ')) text.remove_suffix(1);
  std::size_t separator = text.find_last_of(u"\\/");
  // A drive prefix has to go before IsDeviceName, which would cut "C:NUL" at the colon and see
  // only "C".
  std::u16string_view last = separator == std::u16string_view::npos ? text : text.substr(separator + 1);
  // "C:NUL" is the device too.
  if (last.size() >= 2 && last[1] == u':' && separator == std::u16string_view::npos) last.remove_prefix(2);
  return !last.empty() && IsDeviceName(last);
}

// The folder's state counts only for a missing file; an existing one is judged by its own flags.
FileCause DecideWrite(const WriteFacts& facts, bool mayCreate) {
  switch (facts.kind) {
    case WriteFacts::Kind::regular:
      return facts.readOnly || facts.denied ? FileCause::accessDenied : FileCause::none;
    case WriteFacts::Kind::folder: return FileCause::accessDenied;
    case WriteFacts::Kind::other: return FileCause::notAFile;
    case WriteFacts::Kind::missing:
      if (!mayCreate) return FileCause::fileNotFound;
      return facts.folderReadOnly ? FileCause::accessDenied : FileCause::none;
  }
  // Reached only by a kind outside the enumeration, which is refused too.
  return FileCause::generic;
}

FileCause MayWrite(const std::string& path, bool mayCreate) {
  if (PathNamesDevice(path)) return FileCause::notAFile;
  return DecideWrite(WriteFactsOf(path), mayCreate);
}

// Goes to the UTF-8 call, not to the free MayWrite, which on Windows takes the path in the ANSI
// code page.
FileCause FileSystem::MayWrite(const std::string& path, bool mayCreate) { return MayWriteUtf8(path, mayCreate); }
bool FileSystem::SameFile(const std::string& a, const std::string& b) { return SameFileUtf8(a, b); }
WriteOutcome FileSystem::WriteWhole(const std::string& path, const Bytes& bytes) {
  return RewriteFileUtf8(path, bytes, {}, RewriteMode::wholeFile);
}
WriteOutcome FileSystem::WriteWholeInPieces(const std::string& path, const ContentWriter& content) {
  return WriteWholeFileUtf8(path, content);
}
NameKind FileSystem::KindOfName(const std::string& path) { return KindOfNameUtf8(path); }
FileCause FileSystem::ReadPlainFile(const std::string& path, Bytes& out, std::uint64_t maxBytes, bool followLinks) {
  return ReadPlainFileUtf8(path, out, maxBytes, followLinks);
}
FileCause FileSystem::WriteNewFile(const std::string& path, const Bytes& bytes) { return WriteNewFileUtf8(path, bytes); }
void FileSystem::RemoveMadeFile(const std::string& path) { RemoveMadeFileUtf8(path); }

std::unique_ptr<FileInParts> FileSystem::OpenInParts(const std::string& path, FileCause& cause) {
  if (PathNamesDevice(path)) {
    cause = FileCause::notAFile;
    return nullptr;
  }
  std::FILE* file = OpenPlainFileForReadingUtf8(path, cause);
  if (!file) return nullptr;
  const long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1L;
  // The sign is tested before the cast, since -1 made unsigned would pass for a huge file and be
  // reported as tooLarge instead of badSeek. No object owns the stream yet, so it is closed here.
  if (size < 0 || static_cast<std::uint64_t>(size) > kMaxFileBytes) {
    std::fclose(file);
    cause = size < 0 ? FileCause::badSeek : FileCause::tooLarge;
    return nullptr;
  }
  cause = FileCause::none;
  return std::make_unique<StdioFileInParts>(file, static_cast<std::uint64_t>(size));
}

std::unique_ptr<FileInPieces> FileSystem::CreateInPieces(const std::string& path, FileCause& cause) {
  if (PathNamesDevice(path)) {
    cause = FileCause::notAFile;
    return nullptr;
  }
  // An existing file is emptied by this open, before the first Write.
  std::FILE* file = CreateFileForWritingUtf8(path, cause);
  if (!file) return nullptr;
  cause = FileCause::none;
  return std::make_unique<StdioFileInPieces>(file);
}
