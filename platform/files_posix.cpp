// POSIX file access: exclusive sharing is an advisory lock (flock) held for
// the one read or write, so two openers of the same file exclude each other.
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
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

std::string FolderOfPath(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool NoWriteBits(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// Locks an open descriptor exclusively; closes it and gives -1 (errno kept)
// when another opener holds it.
int Locked(int fd) {
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// Opens an existing file for reading and locks it. Only a plain file is
// opened (a pipe too when allowed): the kind is looked at before the open, so
// no device is ever opened, and again on the descriptor, so nothing swapped
// in meanwhile is read.
// A pipe that a program holds the other end of (standard input, a shell's
// <(...)), as opposed to a FIFO in a folder, whose open would wait for a
// writer that may never come: the tool reads the first, never the second.
bool IsAnonymousPipe(const std::string& path) {
  constexpr long kPipeFsMagic = 0x50495045;
  struct statfs fs{};
  return ::statfs(path.c_str(), &fs) == 0 && static_cast<long>(fs.f_type) == kPipeFsMagic;
}

int OpenForReading(const std::string& path, ReadKinds kinds) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return -1;
  const bool pipe = kinds == ReadKinds::filesAndPipes && S_ISFIFO(st.st_mode) && IsAnonymousPipe(path);
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  if (!S_ISREG(st.st_mode) && !pipe) {
    errno = ENODEV;
    return -2;
  }
  // Nothing is opened waiting: a pipe has its writer already.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || (pipe && S_ISFIFO(st.st_mode)))) {
    ::close(fd);
    errno = ENODEV;
    return -2;
  }
  if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) {
    ::close(fd);
    errno = EFBIG;
    return -3;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return Locked(fd);
}

class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(ReadKinds kinds) : kinds_(kinds) {}

  FileCause ReadAll(const std::string& path, Bytes& out, bool* openFailed) override {
    out.clear();
    if (openFailed) *openFailed = true;
    if (PathNamesDevice(path)) return FileCause::notAFile;
    int fd = OpenForReading(path, kinds_);
    if (fd == -2) return FileCause::notAFile;
    if (fd == -3) return FileCause::tooLarge;
    if (fd < 0) return CauseFromSystemError(errno);
    if (openFailed) *openFailed = false;
    // Room for a file's bytes at once: growing would hold two copies.
    if (struct stat st{}; ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) out.reserve(static_cast<std::size_t>(st.st_size));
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
      if (out.size() + static_cast<std::size_t>(n) > kMaxFileBytes) {  // a pipe without end
        ::close(fd);
        out.clear();
        return FileCause::tooLarge;
      }
      out.insert(out.end(), buffer, buffer + n);
    }
    ::close(fd);
    return FileCause::none;
  }

  WriteOutcome CreateAndWrite(const std::string& path, const Bytes& bytes) override {
    WriteOutcome outcome;
    if (FileCause refused = MayWrite(path, true); refused != FileCause::none) {
      outcome.openCause = refused;
      return outcome;
    }
    // Lock before emptying, so a file another opener holds is left untouched.
    int fd = Locked(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
    struct stat st{};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(fd);
      fd = -1;
      errno = EISDIR;
    }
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

 private:
  ReadKinds kinds_;
};

}  // namespace

WriteFacts WriteFactsOf(const std::string& path) {
  WriteFacts facts;
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) {
    struct stat folder{};
    std::string folderPath = FolderOfPath(path);
    if (::stat(folderPath.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode))
      facts.folderReadOnly = NoWriteBits(folder) || ::access(folderPath.c_str(), W_OK) != 0;
    return facts;
  }
  if (S_ISDIR(st.st_mode)) {
    facts.kind = WriteFacts::Kind::folder;
  } else if (S_ISREG(st.st_mode)) {
    facts.kind = WriteFacts::Kind::regular;
    facts.readOnly = NoWriteBits(st);
    facts.denied = ::access(path.c_str(), W_OK) != 0;
  } else {
    facts.kind = WriteFacts::Kind::other;
  }
  return facts;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool SameFileUtf8(const std::string& a, const std::string& b) { return SameFile(a, b); }

FileCause MayWriteUtf8(const std::string& path, bool mayCreate) { return MayWrite(path, mayCreate); }

FileSystem& RealFileSystem(ReadKinds kinds) {
  static PosixFileSystem plain(ReadKinds::plainFiles);
  static PosixFileSystem withPipes(ReadKinds::filesAndPipes);
  return kinds == ReadKinds::plainFiles ? plain : withPipes;
}

bool MakeFolderUtf8(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolderUtf8(path.substr(0, slash))) return false;
  return ::mkdir(path.c_str(), 0777) == 0 || (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

bool PlainFileAtUtf8(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::FILE* OpenPlainFileForReadingUtf8(const std::string& path, FileCause& cause) {
  const int fd = OpenForReading(path, ReadKinds::plainFiles);
  cause = fd == -2 ? FileCause::notAFile : fd == -3 ? FileCause::tooLarge : fd < 0 ? CauseFromSystemError(errno) : FileCause::none;
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "rb");
  if (!file) {
    cause = CauseFromSystemError(errno);
    ::close(fd);
  }
  return file;
}

std::FILE* CreateFileForWritingUtf8(const std::string& path, FileCause& cause) {
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  cause = file ? FileCause::none : errno != 0 ? CauseFromSystemError(errno) : FileCause::generic;
  return file;
}
