// POSIX rewrite: the file is locked (flock) for the whole rewrite; the new
// file is made beside it, synced, given the file's mode and renamed over it,
// and the folder is synced so the rename itself is on disk.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/file_replace.h"

namespace {

constexpr std::size_t kWriteChunk = 1 << 16;

class Rewrite {
 public:
  Rewrite(const RewriteFault& fault) : fault_(fault) {}
  ~Rewrite() {
    if (tempFd_ >= 0) ::close(tempFd_);
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    if (fd_ >= 0) ::close(fd_);  // also releases the lock
  }

  WriteOutcome Run(const std::string& path, const Bytes& content) {
    WriteOutcome outcome;
    // Work on the file a symbolic link points to, so the link stays a link.
    char resolved[PATH_MAX];
    std::string target = ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    if (!Open(target)) {
      outcome.openCause = Cause();
      return outcome;
    }
    Bytes next;
    struct stat st{};
    if (!ReadCurrent(next) || ::fstat(fd_, &st) != 0) return Failed(outcome);
    if (next.size() < content.size()) next.resize(content.size());
    std::copy(content.begin(), content.end(), next.begin());  // the old bytes past the content stay
    if (!CreateTemp(target) || !WriteTemp(next) || !Step(RewriteStep::flushTemp, [&] { return ::fsync(tempFd_); }))
      return Failed(outcome);
    if (::fchown(tempFd_, st.st_uid, st.st_gid) != 0) {
      // Only the owner's own files can be handed on; the mode still is.
    }
    if (!Step(RewriteStep::keepAttributes, [&] { return ::fchmod(tempFd_, st.st_mode & 07777); })) return Failed(outcome);
    // Closed whatever happens: after a failed close the descriptor is gone too.
    int closed = ::close(tempFd_);
    tempFd_ = -1;
    if (!Step(RewriteStep::closeTemp, [&] { return closed; })) return Failed(outcome);
    if (!Step(RewriteStep::replace, [&] { return ::rename(tempPath_.c_str(), target.c_str()); })) return Failed(outcome);
    tempPath_.clear();
    SyncFolder(target);
    return outcome;
  }

 private:
  // Runs a system call unless the fault says to fail it; true when it worked.
  template <class Call>
  bool Step(RewriteStep step, Call call) {
    if (fault_ && fault_(step)) {
      errno = EIO;
      return false;
    }
    return call() == 0;
  }

  static FileCause Cause() {
    FileCause cause = CauseFromSystemError(errno);
    return cause == FileCause::none ? FileCause::generic : cause;
  }

  WriteOutcome& Failed(WriteOutcome& outcome) {
    outcome.writeCause = Cause();
    return outcome;
  }

  bool Open(const std::string& target) {
    return Step(RewriteStep::openFile, [&] {
      fd_ = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
      if (fd_ < 0) return -1;
      struct stat st{};
      if (::fstat(fd_, &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = EISDIR;
        return -1;
      }
      return ::flock(fd_, LOCK_EX | LOCK_NB);
    });
  }

  bool ReadCurrent(Bytes& out) {
    return Step(RewriteStep::readFile, [&] {
      unsigned char buffer[kWriteChunk];
      for (;;) {
        ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) return 0;
        out.insert(out.end(), buffer, buffer + n);
      }
    });
  }

  bool CreateTemp(const std::string& target) {
    std::size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    return Step(RewriteStep::createTemp, [&] {
      unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u ^ static_cast<unsigned>(std::time(nullptr));
      for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".tovik-%08x.tmp", seed + static_cast<unsigned>(attempt) * 7919u);
        std::string candidate = folder + name;
        tempFd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (tempFd_ >= 0) {
          tempPath_ = candidate;
          return 0;
        }
        if (errno != EEXIST) return -1;
      }
      return -1;
    });
  }

  bool WriteTemp(const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      std::size_t chunk = std::min(bytes.size() - done, kWriteChunk);
      ssize_t wrote = 0;
      bool ok = Step(RewriteStep::writeTemp, [&] {
        do wrote = ::write(tempFd_, bytes.data() + done, chunk);
        while (wrote < 0 && errno == EINTR);
        return wrote < 0 ? -1 : 0;
      });
      if (!ok) return false;
      done += static_cast<std::size_t>(wrote);
    }
    return true;
  }

  // Makes the rename durable. The new content is already in place, so a
  // folder that cannot be synced (some file systems refuse) is not a failure.
  static void SyncFolder(const std::string& target) {
    std::size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    ::fsync(dirFd);
    ::close(dirFd);
  }

  const RewriteFault& fault_;
  int fd_ = -1;
  int tempFd_ = -1;
  std::string tempPath_;
};

}  // namespace

WriteOutcome RewriteFile(const std::string& path, const Bytes& content, const RewriteFault& fault) {
  return Rewrite(fault).Run(path, content);
}
