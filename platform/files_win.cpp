// Windows file access: every open uses share mode 0, so a second opener of the
// same file fails with a sharing violation while the first holds it.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>

#include "platform/ansi_text_win.h"
#include "platform/files.h"
#include "platform/wide_path_win.h"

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

// What an open handle may be read as: a file on a disk, or a pipe when
// allowed; none when it is too large to be a pack or a word list.
FileCause KindOfOpened(HANDLE file, ReadKinds kinds) {
  DWORD type = GetFileType(file);
  if (type == FILE_TYPE_PIPE && kinds == ReadKinds::filesAndPipes) return FileCause::none;
  if (type != FILE_TYPE_DISK) return FileCause::notAFile;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size) && static_cast<std::uint64_t>(size.QuadPart) > kMaxFileBytes)
    return FileCause::tooLarge;
  return FileCause::none;
}

class WinFileSystem final : public FileSystem {
 public:
  explicit WinFileSystem(ReadKinds kinds) : kinds_(kinds) {}

  FileCause ReadAll(const std::string& path, Bytes& out, bool* openFailed) override {
    // A device is never opened: opening some (a serial port) already waits.
    return Read(PathNamesDevice(path), AnsiToWide(path), out, openFailed);
  }

  FileCause ReadAllUtf8(const std::string& path, Bytes& out, bool* openFailed) override {
    return Read(PathNamesDevice(path), Utf8ToWide(path), out, openFailed);
  }

  WriteOutcome CreateAndWrite(const std::string& path, const Bytes& bytes) override {
    WriteOutcome outcome;
    if (FileCause refused = MayWrite(path, true); refused != FileCause::none) {
      outcome.openCause = refused;
      return outcome;
    }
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

 private:
  FileCause Read(bool device, const std::wstring& path, Bytes& out, bool* openFailed) {
    out.clear();
    if (openFailed) *openFailed = true;
    if (device) return FileCause::notAFile;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastCause();
    if (FileCause refused = KindOfOpened(file, kinds_); refused != FileCause::none) {
      CloseHandle(file);
      return refused;
    }
    if (openFailed) *openFailed = false;
    // Room for a file's bytes at once (its size was checked): growing would
    // hold two copies.
    if (LARGE_INTEGER size{}; GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size))
      out.reserve(static_cast<std::size_t>(size.QuadPart));
    FileCause cause = FileCause::none;
    unsigned char buffer[65536];
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
        cause = LastCause();
        break;
      }
      if (got == 0) break;
      if (out.size() + got > kMaxFileBytes) {  // a pipe without end
        out.clear();
        cause = FileCause::tooLarge;
        break;
      }
      out.insert(out.end(), buffer, buffer + got);
    }
    // A pipe named by a path in a folder is a FIFO that Wine shows (Windows
    // names pipes only as devices, refused above); one that gives no bytes
    // has no program writing to it: refused as the native build refuses a
    // FIFO, not read as an empty list.
    if (cause == FileCause::none && out.empty() && GetFileType(file) == FILE_TYPE_PIPE) {
      cause = FileCause::notAFile;
      if (openFailed) *openFailed = true;
    }
    CloseHandle(file);
    return cause;
  }

  ReadKinds kinds_;
};

// A folder's read-only attribute is also how Explorer marks a customised
// folder (one with a desktop.ini), where files may be made all the same; only
// a folder without one is taken as write-protected.
bool FolderIsWriteProtected(const std::wstring& folder) {
  DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      !(attributes & FILE_ATTRIBUTE_READONLY))
    return false;
  return GetFileAttributesW((folder + L"\\desktop.ini").c_str()) == INVALID_FILE_ATTRIBUTES;
}

}  // namespace

WriteFacts WriteFactsOfWide(const std::wstring& wide) {
  WriteFacts facts;
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    std::size_t separator = wide.find_last_of(L"\\/");
    std::wstring folder = separator == std::wstring::npos ? L"." : wide.substr(0, separator);
    if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
    facts.folderReadOnly = FolderIsWriteProtected(folder);
    return facts;
  }
  facts.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? WriteFacts::Kind::folder : WriteFacts::Kind::regular;
  // Windows refuses to write a read-only file to anyone; a layer that maps the
  // attribute to permissions its user may override (Wine run as root) is held
  // to the same rule.
  facts.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  return facts;
}

WriteFacts WriteFactsOf(const std::string& path) { return WriteFactsOfWide(AnsiToWide(path)); }

FileCause MayWriteWide(const std::wstring& path, bool mayCreate) {
  if (PathNamesDevice(WideToUtf8(path))) return FileCause::notAFile;
  return DecideWrite(WriteFactsOfWide(path), mayCreate);
}

bool MakeFolderUtf8(const std::string& path) {
  std::wstring wide = Utf8ToWide(path);
  while (!wide.empty() && (wide.back() == L'\\' || wide.back() == L'/')) wide.pop_back();
  auto isFolder = [&] {
    DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  };
  if (wide.empty() || isFolder()) return !wide.empty();
  std::size_t separator = wide.find_last_of(L"\\/");
  if (separator != std::wstring::npos && separator > 2 && !MakeFolderUtf8(WideToUtf8(wide.substr(0, separator))))
    return false;
  return CreateDirectoryW(wide.c_str(), nullptr) || isFolder();
}

bool PlainFileAtUtf8(const std::string& path) {
  DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

bool SameWideFile(const std::wstring& a, const std::wstring& b) {
  struct Identity {
    bool known = false;
    BY_HANDLE_FILE_INFORMATION info{};
  };
  auto identify = [](const std::wstring& path) {
    Identity id;
    // No access asked for and every sharing allowed: this open disturbs no one
    // and works on a file another program holds.
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return id;
    id.known = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &id.info);
    CloseHandle(file);
    return id;
  };
  Identity ia = identify(a), ib = identify(b);
  return ia.known && ib.known && ia.info.dwVolumeSerialNumber == ib.info.dwVolumeSerialNumber &&
         ia.info.nFileIndexHigh == ib.info.nFileIndexHigh && ia.info.nFileIndexLow == ib.info.nFileIndexLow;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) { return SameWideFile(AnsiToWide(a), AnsiToWide(b)); }

bool SameFileUtf8(const std::string& a, const std::string& b) { return SameWideFile(Utf8ToWide(a), Utf8ToWide(b)); }

FileCause MayWriteUtf8(const std::string& path, bool mayCreate) { return MayWriteWide(Utf8ToWide(path), mayCreate); }

FileSystem& RealFileSystem(ReadKinds kinds) {
  static WinFileSystem plain(ReadKinds::plainFiles);
  static WinFileSystem withPipes(ReadKinds::filesAndPipes);
  return kinds == ReadKinds::plainFiles ? plain : withPipes;
}

std::FILE* OpenPlainFileForReadingUtf8(const std::string& path, FileCause& cause) {
  HANDLE handle = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    cause = LastCause();
    return nullptr;
  }
  cause = KindOfOpened(handle, ReadKinds::plainFiles);
  const int fd = cause == FileCause::none ? _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY) : -1;
  if (fd < 0) {
    CloseHandle(handle);
    if (cause == FileCause::none) cause = FileCause::tooManyOpenFiles;
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "rb");
  if (!file) {
    _close(fd);  // closes the handle too
    cause = FileCause::tooManyOpenFiles;
  }
  return file;
}

std::FILE* CreateFileForWritingUtf8(const std::string& path, FileCause& cause) {
  SetLastError(ERROR_SUCCESS);
  std::FILE* file = _wfopen(Utf8ToWide(path).c_str(), L"wb");
  const DWORD error = GetLastError();
  cause = file ? FileCause::none : error != ERROR_SUCCESS ? CauseFromSystemError(static_cast<int>(error)) : FileCause::generic;
  return file;
}
