#pragma once
// Files: each open is for one read or one write, with exclusive sharing
// (share mode 0 on Windows, an advisory lock held for the operation on POSIX).
// Failures are sorted into the causes that the program's messages name.
#include <string>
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
};

using Bytes = std::vector<unsigned char>;

// Result of a create-and-write: which step failed, if any.
struct WriteOutcome {
  FileCause openCause = FileCause::none;   // creating or emptying the file
  FileCause writeCause = FileCause::none;  // writing, flushing or closing it
  bool ok() const { return openCause == FileCause::none && writeCause == FileCause::none; }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file for reading without sharing, reads it whole, closes it.
  // openFailed tells whether the failure (if any) happened at the open.
  virtual FileCause ReadAll(const std::string& path, Bytes& out, bool* openFailed = nullptr) = 0;
  // Creates the file or empties an existing one, without sharing; writes the
  // bytes, flushes them to the file and closes it, checking each step.
  virtual WriteOutcome CreateAndWrite(const std::string& path, const Bytes& bytes) = 0;
};

// The platform's file system.
FileSystem& RealFileSystem();

// The cause for a platform error code (Windows GetLastError or POSIX errno).
FileCause CauseFromSystemError(int code);
