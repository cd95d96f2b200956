// Windows rewrite: the file is opened with share mode 0 to check it can be
// written and to read what it holds; the new file is written beside it,
// flushed, given the file's attributes and creation time, and moved over it
// with MoveFileExW, which either replaces the file whole or leaves it alone.
// The file's own handle is closed just before the move, which needs it.
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "platform/ansi_text_win.h"
#include "platform/file_replace.h"

namespace {

constexpr DWORD kWriteChunk = 1 << 16;
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

class Rewrite {
 public:
  explicit Rewrite(const RewriteFault& fault) : fault_(fault) {}
  ~Rewrite() {
    if (temp_ != INVALID_HANDLE_VALUE) CloseHandle(temp_);
    if (!tempPath_.empty()) DeleteFileW(tempPath_.c_str());
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }

  WriteOutcome Run(const std::string& path, const Bytes& content) {
    WriteOutcome outcome;
    std::wstring target = AnsiToWide(path);
    if (!Step(RewriteStep::openFile, [&] {
          // Windows refuses to write a read-only file to anyone; a layer that
          // maps the attribute to permissions its user may override (Wine
          // run as root) is held to the same rule.
          DWORD attributes = GetFileAttributesW(target.c_str());
          if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
          }
          file_ = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
          return file_ != INVALID_HANDLE_VALUE;
        })) {
      outcome.openCause = Cause();
      return outcome;
    }
    Bytes next;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!ReadCurrent(next) || !GetFileInformationByHandle(file_, &info)) return Failed(outcome);
    if (next.size() < content.size()) next.resize(content.size());
    std::copy(content.begin(), content.end(), next.begin());  // the old bytes past the content stay
    if (!CreateTemp(target) || !WriteTemp(next) ||
        !Step(RewriteStep::flushTemp, [&] { return FlushFileBuffers(temp_) != FALSE; }) ||
        !Step(RewriteStep::keepAttributes,
              [&] { return SetFileTime(temp_, &info.ftCreationTime, nullptr, nullptr) != FALSE; }))
      return Failed(outcome);
    // Closed whatever happens, so a failed close cannot keep the file from
    // being removed.
    bool closed = CloseHandle(temp_) != FALSE;
    temp_ = INVALID_HANDLE_VALUE;
    if (!Step(RewriteStep::closeTemp, [&] { return closed; })) return Failed(outcome);
    DWORD attributes = info.dwFileAttributes & kKeptAttributes;
    if (!Step(RewriteStep::keepAttributes, [&] {
          return SetFileAttributesW(tempPath_.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL) != FALSE;
        }))
      return Failed(outcome);
    CloseHandle(file_);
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

  static FileCause Cause() {
    FileCause cause = CauseFromSystemError(static_cast<int>(GetLastError()));
    return cause == FileCause::none ? FileCause::generic : cause;
  }

  WriteOutcome& Failed(WriteOutcome& outcome) {
    outcome.writeCause = Cause();
    return outcome;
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
    std::size_t slash = target.find_last_of(L"\\/");
    std::wstring folder = slash == std::wstring::npos ? std::wstring() : target.substr(0, slash + 1);
    return Step(RewriteStep::createTemp, [&] {
      unsigned seed = static_cast<unsigned>(GetCurrentProcessId()) * 2654435761u ^ GetTickCount();
      for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t name[32];
        std::swprintf(name, 32, L"~tovik-%08x.tmp", seed + static_cast<unsigned>(attempt) * 7919u);
        std::wstring candidate = folder + name;
        temp_ = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (temp_ != INVALID_HANDLE_VALUE) {
          tempPath_ = candidate;
          return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) return false;
      }
      return false;
    });
  }

  bool WriteTemp(const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, kWriteChunk));
      DWORD wrote = 0;
      if (!Step(RewriteStep::writeTemp,
                [&] { return WriteFile(temp_, bytes.data() + done, chunk, &wrote, nullptr) && wrote > 0; }))
        return false;
      done += wrote;
    }
    return true;
  }

  const RewriteFault& fault_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  HANDLE temp_ = INVALID_HANDLE_VALUE;
  std::wstring tempPath_;
};

}  // namespace

WriteOutcome RewriteFile(const std::string& path, const Bytes& content, const RewriteFault& fault) {
  return Rewrite(fault).Run(path, content);
}
