// Windows rewrite: the file is opened with share mode 0 to check it can be
// written and to read what it holds; the new file is written beside it,
// flushed, given the file's attributes, creation time and security
// descriptor, and moved over it with MoveFileExW, which either replaces the
// file whole or leaves it alone. The file's own handle is closed just before
// the move, which needs it. A temporary file is open without delete sharing
// while its rewrite runs, so only a killed rewrite's file can be removed.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/ansi_text_win.h"
#include "platform/file_replace.h"
#include "platform/wide_path_win.h"

namespace {

constexpr DWORD kWriteChunk = 1 << 16;
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::u16string Units(std::wstring_view wide) { return std::u16string(wide.begin(), wide.end()); }
std::wstring Wide(std::u16string_view units) { return std::wstring(units.begin(), units.end()); }

struct Place {
  std::wstring folder;  // with its trailing separator, or empty for the current folder
  std::wstring name;
};
Place PlaceOf(const std::wstring& path) {
  std::size_t separator = path.find_last_of(L"\\/:");
  if (separator == std::wstring::npos) return {std::wstring(), path};
  return {path.substr(0, separator + 1), path.substr(separator + 1)};
}

// The temporaries of the file at place that no rewrite holds: removed, or
// listed. A running rewrite's temporary file refuses both the delete and an
// open without sharing.
std::vector<std::string> Leftovers(const Place& place, bool remove) {
  std::vector<std::string> found;
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileW((place.folder + L"*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (!IsTemporaryNameFor(Units(entry.cFileName), Units(place.name))) continue;
    std::wstring path = place.folder + entry.cFileName;
    if (remove) {
      DeleteFileW(path.c_str());
      continue;
    }
    HANDLE probe = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) continue;
    CloseHandle(probe);
    found.push_back(WideToUtf8(entry.cFileName));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  std::sort(found.begin(), found.end());
  return found;
}

class Rewrite {
 public:
  Rewrite(const RewriteFault& fault, RewriteMode mode) : fault_(fault), mode_(mode) {}
  ~Rewrite() {
    if (temp_ != INVALID_HANDLE_VALUE) CloseHandle(temp_);
    if (!tempPath_.empty()) DeleteFileW(tempPath_.c_str());
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }

  WriteOutcome Run(std::wstring target, const Bytes& content) {
    WriteOutcome outcome;
    bool exists = true;
    if (!Step(RewriteStep::openFile, [&] { return Open(target, exists); })) {
      outcome.openCause = Cause();
      return outcome;
    }
    Bytes next;
    BY_HANDLE_FILE_INFORMATION info{};
    if (exists) {
      if (!GetFileInformationByHandle(file_, &info)) return Failed(outcome);
      // Work on the file a symbolic link points to, so the link stays a link.
      target = FinalPath(target);
      if (mode_ == RewriteMode::overlay && !ReadCurrent(next)) return Failed(outcome);
    }
    if (next.size() < content.size()) next.resize(content.size());
    std::copy(content.begin(), content.end(), next.begin());  // the old bytes past the content stay
    Leftovers(PlaceOf(target), true);
    // More than one link: a new file would leave the others on the old content.
    if (exists && info.nNumberOfLinks > 1) return InPlace(outcome, content);
    if (!CreateTemp(target)) {
      // A folder that takes no new file still lets the file be written.
      if (exists && GetLastError() == ERROR_ACCESS_DENIED) return InPlace(outcome, content);
      return Failed(outcome);
    }
    if (!WriteTemp(next) || !Step(RewriteStep::flushTemp, [&] { return FlushFileBuffers(temp_) != FALSE; }))
      return Failed(outcome);
    if (exists && !Step(RewriteStep::keepAttributes, [&] {
          return SetFileTime(temp_, &info.ftCreationTime, nullptr, nullptr) != FALSE && KeepSecurity();
        }))
      return Failed(outcome);
    // Closed whatever happens, so a failed close cannot keep the file from
    // being removed.
    bool closed = CloseHandle(temp_) != FALSE;
    temp_ = INVALID_HANDLE_VALUE;
    if (!Step(RewriteStep::closeTemp, [&] { return closed; })) return Failed(outcome);
    DWORD attributes = info.dwFileAttributes & kKeptAttributes;
    if (exists && !Step(RewriteStep::keepAttributes, [&] {
          return SetFileAttributesW(tempPath_.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL) != FALSE;
        }))
      return Failed(outcome);
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    if (!Step(RewriteStep::replace, [&] {
          return MoveFileExW(tempPath_.c_str(), target.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
        }))
      return Failed(outcome);
    tempPath_.clear();
    return outcome;
  }

 private:
  // Runs a system call unless the fault says to fail it; true when it worked.
  template <class Call>
  bool Step(RewriteStep step, Call call) {
    if (fault_ && fault_(step)) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    return call();
  }

  FileCause Cause() const {
    if (refused_ != FileCause::none) return refused_;
    FileCause cause = CauseFromSystemError(static_cast<int>(GetLastError()));
    return cause == FileCause::none ? FileCause::generic : cause;
  }

  WriteOutcome& Failed(WriteOutcome& outcome) {
    outcome.writeCause = Cause();
    return outcome;
  }

  // Opens the file exclusively after the write decision allowed it; a
  // missing file is fine for a whole-file write.
  bool Open(const std::wstring& target, bool& exists) {
    refused_ = MayWriteWide(target, mode_ == RewriteMode::wholeFile);
    if (refused_ != FileCause::none) return false;
    file_ = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL, 0, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
      if (mode_ == RewriteMode::wholeFile && GetLastError() == ERROR_FILE_NOT_FOUND) {
        exists = false;
        return true;
      }
      return false;
    }
    if (GetFileType(file_) != FILE_TYPE_DISK) {
      refused_ = FileCause::notAFile;
      return false;
    }
    return true;
  }

  bool ReadCurrent(Bytes& out) {
    return Step(RewriteStep::readFile, [&] {
      unsigned char buffer[kWriteChunk];
      for (;;) {
        DWORD got = 0;
        if (!ReadFile(file_, buffer, sizeof buffer, &got, nullptr)) return false;
        if (got == 0) return true;
        out.insert(out.end(), buffer, buffer + got);
      }
    });
  }

  bool CreateTemp(const std::wstring& target) {
    Place place = PlaceOf(target);
    return Step(RewriteStep::createTemp, [&] {
      unsigned seed = static_cast<unsigned>(GetCurrentProcessId()) * 2654435761u ^ GetTickCount();
      for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring candidate =
            place.folder + Wide(TemporaryNameFor(Units(place.name), seed + static_cast<unsigned>(attempt) * 7919u));
        temp_ = CreateFileW(candidate.c_str(), GENERIC_WRITE | READ_CONTROL | WRITE_DAC, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (temp_ != INVALID_HANDLE_VALUE) {
          tempPath_ = candidate;
          return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) return false;
      }
      return false;
    });
  }

  // Writes bytes through handle from its start, each write a step.
  bool WriteAll(HANDLE handle, RewriteStep step, const Bytes& bytes) {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
      DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, kWriteChunk));
      DWORD wrote = 0;
      if (!Step(step, [&] { return WriteFile(handle, bytes.data() + done, chunk, &wrote, nullptr) && wrote > 0; }))
        return false;
      done += wrote;
    }
    return true;
  }

  bool WriteTemp(const Bytes& bytes) { return WriteAll(temp_, RewriteStep::writeTemp, bytes); }

  // The path of the file itself, through any symbolic links; the path as
  // given when the system cannot tell.
  std::wstring FinalPath(const std::wstring& given) const {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (int attempt = 0; attempt < 2; ++attempt) {
      DWORD length = GetFinalPathNameByHandleW(file_, buffer.data(), static_cast<DWORD>(buffer.size()),
                                               FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      if (length == 0) return given;
      if (length < buffer.size()) return std::wstring(buffer.data(), length);
      buffer.resize(length + 1);
    }
    return given;
  }

  static std::vector<unsigned char> DaclOf(HANDLE handle) {
    DWORD needed = 0;
    GetKernelObjectSecurity(handle, DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<unsigned char> descriptor(needed);
    if (needed == 0 || !GetKernelObjectSecurity(handle, DACL_SECURITY_INFORMATION, descriptor.data(), needed, &needed))
      descriptor.clear();
    return descriptor;
  }

  // The file's access rules (its DACL) onto the new file, so a file the user
  // kept private stays so; left alone when the new file got the same rules
  // anyway (inherited ones stay inherited). A volume without security (FAT)
  // has none to keep.
  bool KeepSecurity() {
    std::vector<unsigned char> descriptor = DaclOf(file_);
    if (descriptor.empty() || descriptor == DaclOf(temp_)) return true;
    if (SetKernelObjectSecurity(temp_, DACL_SECURITY_INFORMATION, descriptor.data())) return true;
    DWORD error = GetLastError();
    return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
  }

  // Writes the content over the file itself, through the exclusive handle; a
  // whole-file write then cuts off the old bytes past its end.
  WriteOutcome& InPlace(WriteOutcome& outcome, const Bytes& content) {
    if (!WriteAll(file_, RewriteStep::writeInPlace, content)) return Failed(outcome);
    if (mode_ == RewriteMode::wholeFile && !SetEndOfFile(file_)) return Failed(outcome);
    if (!Step(RewriteStep::flushInPlace, [&] { return FlushFileBuffers(file_) != FALSE; })) return Failed(outcome);
    return outcome;
  }

  const RewriteFault& fault_;
  RewriteMode mode_;
  FileCause refused_ = FileCause::none;  // the write decision's refusal, if it refused
  HANDLE file_ = INVALID_HANDLE_VALUE;
  HANDLE temp_ = INVALID_HANDLE_VALUE;
  std::wstring tempPath_;
};

}  // namespace

WriteOutcome RewriteFile(const std::string& path, const Bytes& content, const RewriteFault& fault, RewriteMode mode) {
  return Rewrite(fault, mode).Run(AnsiToWide(path), content);
}

WriteOutcome RewriteFileUtf8(const std::string& path, const Bytes& content, const RewriteFault& fault,
                             RewriteMode mode) {
  return Rewrite(fault, mode).Run(Utf8ToWide(path), content);
}

std::vector<std::string> LeftoverTemporaries(const std::string& path) {
  return Leftovers(PlaceOf(AnsiToWide(path)), false);
}
