#pragma once
// Files: each open is for one read or one write, with exclusive sharing
// (share mode 0 on Windows, an advisory lock held for the operation on POSIX).
// Failures are sorted into the causes that the program's messages name.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Numbered as the application framework numbers its file-exception causes.
enum class FileCause : int {
  none = 0,
  generic = 1,
  fileNotFound = 2,
  badPath = 3,
  tooManyOpenFiles = 4,
  accessDenied = 5,
  invalidFile = 6,
  removeCurrentDir = 7,
  directoryFull = 8,
  badSeek = 9,
  hardIO = 10,
  sharingViolation = 11,
  lockViolation = 12,
  diskFull = 13,
  endOfFile = 14,
  // Beyond the framework's causes: refusals made before anything is read.
  notAFile = 15,  // a device, a pipe or another thing that is not a plain file
  tooLarge = 16,  // larger than kMaxFileBytes
};

using Bytes = std::vector<unsigned char>;

// No pack or word list is anywhere near this size; a file larger than this is
// refused before it is read, and a pipe is read no further.
inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 30;
inline constexpr const char* kMaxFileBytesText = "1 GiB";

// --- Names that open devices ---
// True when a path part is a name that Windows opens as a device in any
// folder: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-9 and LPT1-9 (also with
// the superscript digits), whatever the case, with any extension or stream
// suffix, with blanks around it ("nul.pac", "NUL ", "com1:").
bool IsDeviceName(std::u16string_view part);
// True when a path (ANSI or UTF-8 bytes) ends in a device name or lies in the
// device namespace (\\.\..., \\?\GLOBALROOT\...). The same rule holds on
// both builds, so nothing made natively names a device on Windows.
bool PathNamesDevice(std::string_view path);

// --- May this file be written ---
// What is known of a file about to be (re)written.
struct WriteFacts {
  enum class Kind { missing, regular, folder, other };
  Kind kind = Kind::missing;
  bool readOnly = false;        // the read-only attribute; natively: no write permission for anyone
  bool denied = false;          // this user may not write it (natively: its permissions)
  bool folderReadOnly = false;  // a missing file's folder does not take new files
};
// The one decision, for every write of the program (the pack's rewrite, the
// settings file, the tool's outputs): none when the write may go ahead,
// otherwise the cause to report. A read-only file is never written, even by
// a user whom the system would let override it. mayCreate allows a missing
// file to be made.
FileCause DecideWrite(const WriteFacts& facts, bool mayCreate);
// The platform's facts about path (the file a symbolic link names).
WriteFacts WriteFactsOf(const std::string& path);
// DecideWrite over the facts of path, with the device-name rule first.
FileCause MayWrite(const std::string& path, bool mayCreate);

// MayWrite for a path in UTF-8 whatever the ANSI code page (natively the same
// call; on Windows through the wide path).
FileCause MayWriteUtf8(const std::string& path, bool mayCreate);

// True when both paths name the same existing file, however they are
// spelled (short names, \\?\ prefixes, links): the file's identity is compared
// (volume serial and file index on Windows, device and inode natively).
bool SameFile(const std::string& a, const std::string& b);
// SameFile for paths in UTF-8 whatever the ANSI code page.
bool SameFileUtf8(const std::string& a, const std::string& b);

// What a name is, without following it when it is a link.
enum class NameKind { missing, plainFile, other };  // other: a link, folder, FIFO, device...

// Result of a create-and-write: which step failed, if any.
struct WriteOutcome {
  FileCause openCause = FileCause::none;   // creating or emptying the file
  FileCause writeCause = FileCause::none;  // writing, flushing or closing it
  bool ok() const { return openCause == FileCause::none && writeCause == FileCause::none; }
};

// A file read in parts, anywhere in it: a package's pictures are read from
// its file as the pairs ask for them, so that the whole of it need not stay
// in memory.
class FileInParts {
 public:
  virtual ~FileInParts() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads up to size bytes at offset into `into`; got is what was read (less
  // than size only at the end of the file).
  virtual FileCause ReadAt(std::uint64_t offset, void* into, std::size_t size, std::size_t& got) = 0;
};

// A file written in pieces, too large to be held whole first (a package's
// collection, unpacked into the run's own folder).
class FileInPieces {
 public:
  virtual ~FileInPieces() = default;
  virtual FileCause Write(const void* data, std::size_t size) = 0;
  // Flushes the file and closes it; the file is whole only when this succeeds.
  virtual FileCause Finish() = 0;
};

// One piece of a file being written, in order; false when it was not taken
// (the writing then stops).
using PieceSink = std::function<bool(const unsigned char* data, std::size_t size)>;
// Makes a file's content while it is written, too large to be held whole
// first: gives each piece to put in order; none when it gave them all, else
// the cause that stopped it.
using ContentWriter = std::function<FileCause(const PieceSink& put)>;

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file for reading without sharing, reads it whole, closes it.
  // openFailed tells whether the failure (if any) happened at the open. A
  // device name, anything but a plain file and a file larger than
  // kMaxFileBytes fail at the open (notAFile, tooLarge), before any read.
  virtual FileCause ReadAll(const std::string& path, Bytes& out, bool* openFailed = nullptr) = 0;
  // Creates the file or empties an existing one, without sharing; writes the
  // bytes, flushes them to the file and closes it, checking each step.
  virtual WriteOutcome CreateAndWrite(const std::string& path, const Bytes& bytes) = 0;
  // ReadAll for a path in UTF-8 whatever the ANSI code page: the program's
  // own files, whose folder (the program's, the user's profile) may be named
  // in any script. Natively every path is UTF-8 and this is ReadAll; on
  // Windows the path is opened with the wide calls.
  virtual FileCause ReadAllUtf8(const std::string& path, Bytes& out, bool* openFailed = nullptr) {
    return ReadAll(path, out, openFailed);
  }

  // --- What a pack is made with (MakePack): paths in UTF-8 whatever the
  // ANSI code page, so that a learner's file in any folder works; by default
  // the platform's calls for such paths ---
  // The write decision (MayWriteUtf8) and the identity of two paths
  // (SameFileUtf8).
  virtual FileCause MayWrite(const std::string& path, bool mayCreate);
  virtual bool SameFile(const std::string& a, const std::string& b);
  // The whole of the file at path, made or replaced by the safe rewrite
  // (WriteWholeFile): a failure leaves the old file as it was.
  virtual WriteOutcome WriteWhole(const std::string& path, const Bytes& bytes);
  // The same, its content written as content makes it (the pack of
  // MakePack): a failure of content's own is the write's cause.
  virtual WriteOutcome WriteWholeInPieces(const std::string& path, const ContentWriter& content);
  // Plain files for strangers' pictures and the bitmaps made of them
  // (platform/plain_file.h).
  virtual NameKind KindOfName(const std::string& path);
  virtual FileCause ReadPlainFile(const std::string& path, Bytes& out, std::uint64_t maxBytes, bool followLinks = true);
  virtual FileCause WriteNewFile(const std::string& path, const Bytes& bytes);
  virtual void RemoveMadeFile(const std::string& path);
  // The file at path opened to be read in parts; null, with the cause, when
  // it cannot be.
  virtual std::unique_ptr<FileInParts> OpenInParts(const std::string& path, FileCause& cause);
  // A file at path, made or emptied, to be written in pieces; null, with the
  // cause, when it cannot be. For the run's own folders only: it is written
  // in place.
  virtual std::unique_ptr<FileInPieces> CreateInPieces(const std::string& path, FileCause& cause);
};

// The platform's file system. Sessions, the dialog and the settings file
// read plain files only; the tool also takes its input from a pipe, read up
// to kMaxFileBytes.
enum class ReadKinds { plainFiles, filesAndPipes };
FileSystem& RealFileSystem(ReadKinds kinds = ReadKinds::plainFiles);

// Makes the folder at a UTF-8 path and any missing folder above it; true
// when it is there afterwards.
bool MakeFolderUtf8(const std::string& path);

// The C library's streams on the UTF-8 path (through the wide calls on
// Windows); null, with the cause, when it cannot be opened. For reading, only
// an existing plain file is opened, without waiting (never a FIFO or a
// device), and no other program may write it while it is open; for writing,
// the file is made or emptied.
std::FILE* OpenPlainFileForReadingUtf8(const std::string& path, FileCause& cause);
std::FILE* CreateFileForWritingUtf8(const std::string& path, FileCause& cause);

// True when a plain file is at the UTF-8 path.
bool PlainFileAtUtf8(const std::string& path);

// The cause for a platform error code (Windows GetLastError or POSIX errno).
FileCause CauseFromSystemError(int code);
