// Windows side of the rewrite: the file is opened with share mode 0 to check
// it can be written and to read what it holds; the new file is written beside
// it, flushed, given the file's attributes, creation time and security
// descriptor, and moved over it with MoveFileExW, which either replaces the
// file whole or leaves it alone. The file's own handle is closed just before
// the move, which needs it. A temporary file is open without delete sharing
// while its rewrite runs, so only a killed rewrite's file can be removed.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/ansi_text_win.h"
#include "platform/file_replace.h"
#include "platform/file_replace_system.h"
#include "platform/wide_path_win.h"

namespace {

constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::u16string Units(std::wstring_view wide) { return std::u16string(wide.begin(), wide.end()); }
std::wstring Wide(std::u16string_view units) { return std::wstring(units.begin(), units.end()); }

OVERLAPPED At(std::size_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return at;
}

bool Write(HANDLE handle, std::size_t offset, const unsigned char* data, std::size_t size, std::size_t& wrote) {
  OVERLAPPED at = At(offset);
  DWORD done = 0;
  if (!::WriteFile(handle, data, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)), &done, &at)) return false;
  wrote = done;
  return true;
}

std::vector<unsigned char> DaclOf(HANDLE handle) {
  DWORD needed = 0;
  GetKernelObjectSecurity(handle, DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  std::vector<unsigned char> descriptor(needed);
  if (needed == 0 || !GetKernelObjectSecurity(handle, DACL_SECURITY_INFORMATION, descriptor.data(), needed, &needed))
    descriptor.clear();
  return descriptor;
}

class WindowsRewrite final : public RewriteSystem {
 public:
  explicit WindowsRewrite(std::wstring path) { SetTarget(std::move(path)); }
  ~WindowsRewrite() override {
    if (temp_ != INVALID_HANDLE_VALUE) CloseHandle(temp_);
    if (!tempPath_.empty()) DeleteFileW(tempPath_.c_str());
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }

  Opened Open(bool mayCreate) override {
    refused_ = MayWriteWide(target_, mayCreate);
    if (refused_ != FileCause::none) return Opened::failed;
    file_ = CreateFileW(target_.c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL, 0, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
      if (!mayCreate || GetLastError() != ERROR_FILE_NOT_FOUND) return Opened::failed;
      FollowLinkToFileNotMadeYet();
      return Opened::missing;
    }
    if (GetFileType(file_) != FILE_TYPE_DISK) {
      refused_ = FileCause::notAFile;
      return Opened::failed;
    }
    // Work on the file a symbolic link points to, so the link stays a link.
    SetTarget(FinalPath(target_));
    return Opened::file;
  }

  bool LinkCount(unsigned& links) override {
    if (!GetFileInformationByHandle(file_, &info_)) return false;
    links = info_.nNumberOfLinks;
    return true;
  }

  bool ReadFile(Bytes& out) override {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file_, start, nullptr, FILE_BEGIN)) return false;
    unsigned char buffer[1 << 16];
    for (;;) {
      DWORD got = 0;
      if (!::ReadFile(file_, buffer, sizeof buffer, &got, nullptr)) return false;
      if (got == 0) return true;
      out.insert(out.end(), buffer, buffer + got);
    }
  }

  bool WriteFile(std::size_t offset, const unsigned char* data, std::size_t size, std::size_t& wrote) override {
    return Write(file_, offset, data, size, wrote);
  }
  bool CutFile(std::size_t size) override {
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(file_, end, nullptr, FILE_BEGIN) && SetEndOfFile(file_);
  }
  bool FlushFile() override { return FlushFileBuffers(file_) != FALSE; }

  bool CreateTemp(bool& closedFolder) override {
    unsigned seed = static_cast<unsigned>(GetCurrentProcessId()) * 2654435761u ^ GetTickCount();
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::wstring candidate = folder_ + Wide(TemporaryNameFor(Units(name_), seed + static_cast<unsigned>(attempt) * 7919u));
      temp_ = CreateFileW(candidate.c_str(), GENERIC_WRITE | READ_CONTROL | WRITE_DAC, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
      if (temp_ != INVALID_HANDLE_VALUE) {
        tempPath_ = candidate;
        return true;
      }
      if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    closedFolder = GetLastError() == ERROR_ACCESS_DENIED;
    return false;
  }

  bool WriteTemp(std::size_t offset, const unsigned char* data, std::size_t size, std::size_t& wrote) override {
    return Write(temp_, offset, data, size, wrote);
  }
  bool FlushTemp() override { return FlushFileBuffers(temp_) != FALSE; }

  bool KeepAttributesOpen() override {
    return SetFileTime(temp_, &info_.ftCreationTime, nullptr, nullptr) != FALSE && KeepSecurity();
  }
  bool KeepAttributesClosed() override {
    DWORD attributes = info_.dwFileAttributes & kKeptAttributes;
    return SetFileAttributesW(tempPath_.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL) != FALSE;
  }

  // Closed whatever happens, so a failed close cannot keep the file from
  // being removed.
  bool CloseTemp() override {
    bool closed = CloseHandle(temp_) != FALSE;
    temp_ = INVALID_HANDLE_VALUE;
    return closed;
  }

  bool Replace() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    if (!MoveFileExW(tempPath_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return false;
    tempPath_.clear();
    return true;
  }

  std::u16string FileName() const override { return Units(name_); }

  std::vector<std::u16string> NamesBeside() override {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileW((folder_ + L"*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(Units(entry.cFileName));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
  }

  // A running rewrite's temporary file refuses both an open without sharing
  // and the delete.
  bool Unheld(const std::u16string& name) override {
    HANDLE probe = CreateFileW((folder_ + Wide(name)).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return false;
    CloseHandle(probe);
    return true;
  }
  void RemoveUnheld(const std::u16string& name) override { DeleteFileW((folder_ + Wide(name)).c_str()); }
  std::string Utf8Name(const std::u16string& name) const override { return WideToUtf8(Wide(name)); }

  void Fail() override {
    refused_ = FileCause::none;
    SetLastError(ERROR_WRITE_FAULT);
  }

  FileCause Cause() const override {
    if (refused_ != FileCause::none) return refused_;
    FileCause cause = CauseFromSystemError(static_cast<int>(GetLastError()));
    return cause == FileCause::none ? FileCause::generic : cause;
  }

 private:
  void SetTarget(std::wstring path) {
    target_ = std::move(path);
    std::size_t separator = target_.find_last_of(L"\\/:");
    folder_ = separator == std::wstring::npos ? std::wstring() : target_.substr(0, separator + 1);
    name_ = target_.substr(folder_.size());
  }

  // A name that cannot be opened yet cannot be made either is a symbolic
  // link to a file not made yet (Wine shows nothing of a Unix link that
  // points nowhere): the file it points to is the one written, as for a link
  // to a file that is there, and the link stays a link. The file is made
  // through the link once to learn its path, and removed before the write.
  void FollowLinkToFileNotMadeYet() {
    HANDLE probe = CreateFileW(target_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
      CloseHandle(probe);  // nothing was there: the name is free, and free again
      return;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return;
    file_ = CreateFileW(target_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) return;
    const bool made = GetLastError() != ERROR_ALREADY_EXISTS;
    const std::wstring final = FinalPath(target_);
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    if (made && final != target_) DeleteFileW(final.c_str());
    SetTarget(final);
  }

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

  std::wstring target_, folder_, name_;
  FileCause refused_ = FileCause::none;  // the write decision's refusal, if it refused
  BY_HANDLE_FILE_INFORMATION info_{};
  HANDLE file_ = INVALID_HANDLE_VALUE;
  HANDLE temp_ = INVALID_HANDLE_VALUE;
  std::wstring tempPath_;
};

}  // namespace

std::unique_ptr<RewriteSystem> RewriteSystemFor(const std::string& path, PathForm form) {
  return std::make_unique<WindowsRewrite>(form == PathForm::utf8 ? Utf8ToWide(path) : AnsiToWide(path));
}
