// Windows file access: every open uses share mode 0, so a second opener of the
// same file fails with a sharing violation while the first holds it.
#include <windows.h>

#include <algorithm>

#include "platform/files.h"

FileCause CauseFromSystemError(int code) {
  switch (code) {
    case NO_ERROR: return FileCause::none;
    case ERROR_FILE_NOT_FOUND: return FileCause::fileNotFound;
    case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_NAME: case ERROR_INVALID_DRIVE:
    case ERROR_BAD_PATHNAME: case ERROR_FILENAME_EXCED_RANGE: case ERROR_BAD_NETPATH:
      return FileCause::badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return FileCause::tooManyOpenFiles;
    case ERROR_ACCESS_DENIED: case ERROR_WRITE_PROTECT: return FileCause::accessDenied;
    case ERROR_INVALID_HANDLE: return FileCause::invalidFile;
    case ERROR_CURRENT_DIRECTORY: return FileCause::removeCurrentDir;
    case ERROR_NO_MORE_FILES: case ERROR_CANNOT_MAKE: return FileCause::directoryFull;
    case ERROR_SEEK: case ERROR_NEGATIVE_SEEK: case ERROR_SEEK_ON_DEVICE: return FileCause::badSeek;
    case ERROR_NOT_READY: case ERROR_BAD_COMMAND: case ERROR_CRC: case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT: case ERROR_READ_FAULT: case ERROR_GEN_FAILURE: case ERROR_IO_DEVICE:
      return FileCause::hardIO;
    case ERROR_SHARING_VIOLATION: case ERROR_SHARING_BUFFER_EXCEEDED: return FileCause::sharingViolation;
    case ERROR_LOCK_VIOLATION: return FileCause::lockViolation;
    case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL: return FileCause::diskFull;
    case ERROR_HANDLE_EOF: return FileCause::endOfFile;
    default: return FileCause::generic;
  }
}

namespace {

FileCause LastCause() {
  FileCause cause = CauseFromSystemError(static_cast<int>(GetLastError()));
  return cause == FileCause::none ? FileCause::generic : cause;
}

class WinFileSystem final : public FileSystem {
 public:
  FileCause ReadAll(const std::string& path, Bytes& out, bool* openFailed) override {
    out.clear();
    if (openFailed) *openFailed = false;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (openFailed) *openFailed = true;
      return LastCause();
    }
    FileCause cause = FileCause::none;
    unsigned char buffer[65536];
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
        cause = LastCause();
        break;
      }
      if (got == 0) break;
      out.insert(out.end(), buffer, buffer + got);
    }
    CloseHandle(file);
    return cause;
  }

  WriteOutcome CreateAndWrite(const std::string& path, const Bytes& bytes) override {
    WriteOutcome outcome;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      outcome.openCause = LastCause();
      return outcome;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
      DWORD wrote = 0;
      DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
      if (!WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0) {
        outcome.writeCause = LastCause();
        break;
      }
      done += wrote;
    }
    if (outcome.writeCause == FileCause::none && !FlushFileBuffers(file)) outcome.writeCause = LastCause();
    if (!CloseHandle(file) && outcome.writeCause == FileCause::none) outcome.writeCause = LastCause();
    return outcome;
  }
};

}  // namespace

FileSystem& RealFileSystem() {
  static WinFileSystem fs;
  return fs;
}
