// POSIX side of the rewrite: the file is locked (flock) for the whole
// rewrite; the new file is made beside it, synced, given the file's owner and
// mode and renamed over it, and the folder is synced so the rename itself is
// on disk. A temporary file is locked by its rewrite from the moment it
// exists, which tells a running rewrite's file from one a killed rewrite left.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_replace.h"
#include "platform/file_replace_system.h"

namespace {

// Native names are bytes; each byte stands as one unit in the name scheme.
std::u16string Units(std::string_view bytes) {
  std::u16string out;
  for (char c : bytes) out += static_cast<char16_t>(static_cast<unsigned char>(c));
  return out;
}
std::string Bytes8(std::u16string_view units) {
  std::string out;
  for (char16_t c : units) out += static_cast<char>(c);
  return out;
}

// The file a path names through its symbolic links, also when the last
// link points at a file not made yet: that file is written, and the links
// stay links, as for a link to a file that is there.
std::string LinkTarget(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved)) return resolved;
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    char link[PATH_MAX];
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    const ssize_t length = ::readlink(at.c_str(), link, sizeof link);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof link) break;
    std::string next(link, static_cast<std::size_t>(length));
    const std::size_t slash = at.rfind('/');
    if (next[0] != '/' && slash != std::string::npos) next = at.substr(0, slash + 1) + next;
    at = next;
  }
  return at;
}

class PosixRewrite final : public RewriteSystem {
 public:
  explicit PosixRewrite(const std::string& path) {
    // Work on the file a symbolic link points to, so the link stays a link.
    target_ = LinkTarget(path);
    std::size_t slash = target_.rfind('/');
    folder_ = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    name_ = target_.substr(folder_.size());
  }
  ~PosixRewrite() override {
    if (tempFd_ >= 0) ::close(tempFd_);
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    if (fd_ >= 0) ::close(fd_);  // also releases the lock
  }

  Opened Open(bool mayCreate) override {
    refused_ = MayWrite(target_, mayCreate);
    if (refused_ != FileCause::none) return Opened::failed;
    fd_ = ::open(target_.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) return errno == ENOENT && mayCreate ? Opened::missing : Opened::failed;
    if (::fstat(fd_, &stat_) != 0) return Opened::failed;
    if (!S_ISREG(stat_.st_mode)) {
      refused_ = FileCause::notAFile;
      return Opened::failed;
    }
    return ::flock(fd_, LOCK_EX | LOCK_NB) == 0 ? Opened::file : Opened::failed;
  }

  bool LinkCount(unsigned& links) override {
    links = static_cast<unsigned>(stat_.st_nlink);
    return true;
  }

  bool ReadFile(Bytes& out) override {
    unsigned char buffer[1 << 16];
    for (off_t at = 0;;) {
      ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) return true;
      out.insert(out.end(), buffer, buffer + n);
      at += n;
    }
  }

  bool WriteFile(std::size_t offset, const unsigned char* data, std::size_t size, std::size_t& wrote) override {
    return Write(fd_, offset, data, size, wrote);
  }
  bool CutFile(std::size_t size) override { return ::ftruncate(fd_, static_cast<off_t>(size)) == 0; }
  bool FlushFile() override { return ::fsync(fd_) == 0; }

  bool CreateTemp(bool& closedFolder) override {
    unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u ^ static_cast<unsigned>(std::time(nullptr));
    const std::u16string name = Units(name_);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string candidate = folder_ + Bytes8(TemporaryNameFor(name, seed + static_cast<unsigned>(attempt) * 7919u));
      // A new file gets the usual mode (0666 less the umask); the old file's
      // mode is given to it later.
      tempFd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, fd_ >= 0 ? 0600 : 0666);
      if (tempFd_ >= 0) {
        tempPath_ = candidate;
        ::flock(tempFd_, LOCK_EX | LOCK_NB);  // marks it as held by a running rewrite
        return true;
      }
      if (errno != EEXIST) break;
    }
    closedFolder = errno == EACCES || errno == EPERM;
    return false;
  }

  bool WriteTemp(std::size_t offset, const unsigned char* data, std::size_t size, std::size_t& wrote) override {
    return Write(tempFd_, offset, data, size, wrote);
  }
  bool FlushTemp() override { return ::fsync(tempFd_) == 0; }

  // The owner first: handing a file on clears its set-id bits, which the mode
  // then gives back. Only the owner's own files can be handed on (as root,
  // any); the mode is kept either way.
  bool KeepAttributesOpen() override {
    if (::fchown(tempFd_, stat_.st_uid, stat_.st_gid) != 0 &&
        ::fchown(tempFd_, static_cast<uid_t>(-1), stat_.st_gid) != 0) {
      // Another group's file: the new one keeps this user's group.
    }
    return ::fchmod(tempFd_, stat_.st_mode & 07777) == 0;
  }
  bool KeepAttributesClosed() override { return true; }  // all kept while open

  bool CloseTemp() override {
    // After a failed close the descriptor is gone too.
    int closed = ::close(tempFd_);
    tempFd_ = -1;
    return closed == 0;
  }

  bool Replace() override {
    if (::rename(tempPath_.c_str(), target_.c_str()) != 0) return false;
    tempPath_.clear();
    SyncFolder();
    return true;
  }

  std::u16string FileName() const override { return Units(name_); }

  std::vector<std::u16string> NamesBeside() override {
    std::vector<std::u16string> names;
    DIR* dir = ::opendir(folder_.empty() ? "." : folder_.c_str());
    if (!dir) return names;
    while (dirent* entry = ::readdir(dir)) names.push_back(Units(entry->d_name));
    ::closedir(dir);
    return names;
  }

  bool Unheld(const std::u16string& name) override {
    int fd = OpenUnheld(folder_ + Bytes8(name));
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }
  void RemoveUnheld(const std::u16string& name) override {
    // Removed under the lock, so that no rewrite takes it meanwhile.
    const std::string path = folder_ + Bytes8(name);
    int fd = OpenUnheld(path);
    if (fd < 0) return;
    ::unlink(path.c_str());
    ::close(fd);
  }
  std::string Utf8Name(const std::u16string& name) const override { return Bytes8(name); }

  void Fail() override {
    refused_ = FileCause::none;
    errno = EIO;
  }

  FileCause Cause() const override {
    if (refused_ != FileCause::none) return refused_;
    FileCause cause = CauseFromSystemError(errno);
    return cause == FileCause::none ? FileCause::generic : cause;
  }

 private:
  // The plain file at path opened and locked, when no running rewrite holds
  // it (a lock taken here says so); -1 otherwise.
  static int OpenUnheld(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    ::close(fd);
    return -1;
  }

  static bool Write(int fd, std::size_t offset, const unsigned char* data, std::size_t size, std::size_t& wrote) {
    ssize_t n = 0;
    do n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    wrote = static_cast<std::size_t>(n);
    return true;
  }

  // Makes the rename durable. The new content is already in place, so a
  // folder that cannot be synced (some file systems refuse) is not a failure.
  void SyncFolder() const {
    int dirFd = ::open(folder_.empty() ? "." : folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    ::fsync(dirFd);
    ::close(dirFd);
  }

  std::string target_, folder_, name_;
  FileCause refused_ = FileCause::none;  // the write decision's refusal, if it refused
  struct stat stat_{};
  int fd_ = -1;
  int tempFd_ = -1;
  std::string tempPath_;
};

}  // namespace

std::unique_ptr<RewriteSystem> RewriteSystemFor(const std::string& path, PathForm) {
  return std::make_unique<PosixRewrite>(path);
}
