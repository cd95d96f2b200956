// POSIX file access: exclusive sharing is an advisory lock (flock) held for
// the one read or write, so two openers of the same file exclude each other.
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

FileCause CauseFromSystemError(int code) {
  switch (code) {
    case 0: return FileCause::none;
    case ENOENT: return FileCause::fileNotFound;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: case EINVAL: return FileCause::badPath;
    case EMFILE: case ENFILE: return FileCause::tooManyOpenFiles;
    case EACCES: case EPERM: case EISDIR: case EROFS: case ETXTBSY: return FileCause::accessDenied;
    case EBADF: return FileCause::invalidFile;
    case ESPIPE: return FileCause::badSeek;
    case EIO: case ENXIO: case ENODEV: return FileCause::hardIO;
    case EWOULDBLOCK: return FileCause::sharingViolation;
    case EDEADLK: return FileCause::lockViolation;
    case ENOSPC: case EDQUOT: case EFBIG: return FileCause::diskFull;
    default: return FileCause::generic;
  }
}

namespace {

// Opens and locks exclusively; -1 with errno set on failure.
int OpenExclusive(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat st{};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return -1;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

class PosixFileSystem final : public FileSystem {
 public:
  FileCause ReadAll(const std::string& path, Bytes& out, bool* openFailed) override {
    out.clear();
    if (openFailed) *openFailed = false;
    int fd = OpenExclusive(path, O_RDONLY);
    if (fd < 0) {
      if (openFailed) *openFailed = true;
      return CauseFromSystemError(errno);
    }
    unsigned char buffer[65536];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        FileCause cause = CauseFromSystemError(errno);
        ::close(fd);
        return cause == FileCause::none ? FileCause::generic : cause;
      }
      if (n == 0) break;
      out.insert(out.end(), buffer, buffer + n);
    }
    ::close(fd);
    return FileCause::none;
  }

  WriteOutcome CreateAndWrite(const std::string& path, const Bytes& bytes) override {
    WriteOutcome outcome;
    // Lock before emptying, so a file another opener holds is left untouched.
    int fd = OpenExclusive(path, O_WRONLY | O_CREAT);
    if (fd < 0) {
      outcome.openCause = CauseFromSystemError(errno);
      return outcome;
    }
    if (::ftruncate(fd, 0) != 0) {
      outcome.openCause = CauseFromSystemError(errno);
      ::close(fd);
      return outcome;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        outcome.writeCause = CauseFromSystemError(errno);
        ::close(fd);
        return outcome;
      }
      done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 && errno != EINVAL) outcome.writeCause = CauseFromSystemError(errno);
    if (::close(fd) != 0 && outcome.writeCause == FileCause::none) outcome.writeCause = CauseFromSystemError(errno);
    return outcome;
  }
};

}  // namespace

FileSystem& RealFileSystem() {
  static PosixFileSystem fs;
  return fs;
}
