// Plain files on Windows: a name that is a reparse point (a symbolic link, a
// junction) is looked at, not followed, where asked; what was opened must be
// a file on a disk (GetFileType), so a pipe or a device is never read; new
// files are made with CREATE_NEW, which never opens what is there.
#include <windows.h>

#include <algorithm>

#include "platform/ansi_text_win.h"
#include "platform/plain_file.h"
#include "platform/wide_path_win.h"

namespace {

// Each operation is written once, for a wide path plus a flag saying whether the path names a
// device; the public functions differ in converting from the ANSI code page or from UTF-8. Reads
// and writes check the opened handle, move the bytes in chunks, and clean up after a failure.
// LastCause must run before another system call replaces the last error, and it turns none into
// generic, so that a failed call cannot pass for success or keep a write loop going.
FileCause LastCause() {
  FileCause cause = CauseFromSystemError(static_cast<int>(GetLastError()));
  return cause == FileCause::none ? FileCause::generic : cause;
}

// The calls below on a wide path; device is whether the path names one.
NameKind KindOfNameWide(const std::wstring& path, bool device) {
  // These are the attributes of the name itself, so a link shows its reparse flag and not its
  // target's attributes.
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? NameKind::missing : NameKind::other;
  }
  if (device || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)))
    return NameKind::other;
  return NameKind::plainFile;
}

FileCause ReadPlainFileWide(const std::wstring& path, bool device, Bytes& out, std::uint64_t maxBytes,
                            bool followLinks) {
  out.clear();
  if (device) return FileCause::notAFile;
  // Sharing for reading alone makes the open fail while another handle has the file open for
  // writing. With FILE_FLAG_OPEN_REPARSE_POINT a link is opened itself, and the attribute check
  // below then refuses it; without the flag the handle is the target's.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastCause();
  FileCause cause = FileCause::none;
  BY_HANDLE_FILE_INFORMATION info{};
  LARGE_INTEGER size{};
  // The handle type is tested first, so a pipe or console is refused before it is asked for file
  // information.
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
    cause = FileCause::notAFile;
  else if (!GetFileSizeEx(file, &size) || static_cast<std::uint64_t>(size.QuadPart) > maxBytes)
    cause = FileCause::tooLarge;
  if (cause == FileCause::none) {
    // The size has passed the maxBytes test, which bounds this allocation.
    out.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < out.size()) {
      DWORD got = 0;
      // ReadFile counts in 32 bits, so pieces are capped at 1048576 bytes: a file of 2500000 is
      // asked for as 1048576, 1048576 and 402848.
      DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(out.size() - done, 1u << 20));
      if (!ReadFile(file, out.data() + done, chunk, &got, nullptr)) {
        cause = LastCause();
        break;
      }
      // The file ended before the size measured; what was read is kept and the buffer cut to it.
      if (got == 0) break;
      done += got;
    }
    out.resize(done);
  }
  CloseHandle(file);
  if (cause != FileCause::none) out.clear();
  return cause;
}

FileCause WriteNewFileWide(const std::wstring& path, bool device, const Bytes& bytes) {
  if (device) return FileCause::notAFile;
  // A share mode of 0 keeps others from opening the file until it is closed.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_FILE_EXISTS ? FileCause::accessDenied : LastCause();
  FileCause cause = GetFileType(file) == FILE_TYPE_DISK ? FileCause::none : FileCause::notAFile;
  for (std::size_t done = 0; done < bytes.size() && cause == FileCause::none;) {
    DWORD wrote = 0;
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    // Writing nothing counts as a failure too, since done would otherwise stand still.
    if (!WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0) cause = LastCause();
    done += wrote;
  }
  // Flushed before closing, so that an error in reaching the disk is still reported; an earlier
  // cause is not overwritten by the close.
  if (cause == FileCause::none && !FlushFileBuffers(file)) cause = LastCause();
  if (!CloseHandle(file) && cause == FileCause::none) cause = LastCause();
  // Comes after CloseHandle because the unshared handle would block the deletion. CREATE_NEW
  // succeeded, so the file is this call's own.
  if (cause != FileCause::none) DeleteFileW(path.c_str());
  return cause;
}

}  // namespace

NameKind KindOfName(const std::string& path) { return KindOfNameWide(AnsiToWide(path), PathNamesDevice(path)); }

FileCause ReadPlainFile(const std::string& path, Bytes& out, std::uint64_t maxBytes, bool followLinks) {
  return ReadPlainFileWide(AnsiToWide(path), PathNamesDevice(path), out, maxBytes, followLinks);
}

FileCause WriteNewFile(const std::string& path, const Bytes& bytes) {
  return WriteNewFileWide(AnsiToWide(path), PathNamesDevice(path), bytes);
}

void RemoveMadeFile(const std::string& path) { DeleteFileW(AnsiToWide(path).c_str()); }

// The device test takes the path as given, before widening, as in the ANSI version.
NameKind KindOfNameUtf8(const std::string& path) { return KindOfNameWide(Utf8ToWide(path), PathNamesDevice(path)); }

FileCause ReadPlainFileUtf8(const std::string& path, Bytes& out, std::uint64_t maxBytes, bool followLinks) {
  return ReadPlainFileWide(Utf8ToWide(path), PathNamesDevice(path), out, maxBytes, followLinks);
}

FileCause WriteNewFileUtf8(const std::string& path, const Bytes& bytes) {
  return WriteNewFileWide(Utf8ToWide(path), PathNamesDevice(path), bytes);
}

void RemoveMadeFileUtf8(const std::string& path) { DeleteFileW(Utf8ToWide(path).c_str()); }
