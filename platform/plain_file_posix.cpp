// Plain files natively: lstat for what a name is, O_NONBLOCK so no open
// waits, fstat on the descriptor for what was opened, O_EXCL | O_NOFOLLOW for
// new files.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/plain_file.h"

// Looks at, reads, creates and removes files by name, with the outcome of a read or write given as
// a FileCause. Reading and writing share one shape: refuse device names, open, loop until the
// buffer is done, close, and on failure leave nothing partial behind. The Utf8 variants forward
// unchanged, as paths go to the system as plain bytes here. KindOfName reports a link as other,
// even one leading to a plain file, and calls a name missing on ENOENT alone.
NameKind KindOfName(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? NameKind::missing : NameKind::other;
  return S_ISREG(st.st_mode) ? NameKind::plainFile : NameKind::other;
}

FileCause ReadPlainFile(const std::string& path, Bytes& out, std::uint64_t maxBytes, bool followLinks) {
  out.clear();
  if (PathNamesDevice(path)) return FileCause::notAFile;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));
  // Under O_NOFOLLOW, ELOOP means the name itself is a link; when links are followed it means too
  // many of them, and is reported as a system error.
  if (fd < 0) return errno == ELOOP && !followLinks ? FileCause::notAFile : CauseFromSystemError(errno);
  struct stat st {};
  FileCause cause = FileCause::none;
  // Asked of the descriptor, so renaming the path after the open changes nothing. A directory can
  // be opened for reading and is turned away here.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) cause = FileCause::notAFile;
  else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) cause = FileCause::tooLarge;
  if (cause == FileCause::none) {
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < out.size()) {
      ssize_t n = ::read(fd, out.data() + done, out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        cause = CauseFromSystemError(errno);
        break;
      }
      if (n == 0) break;  // the file shrank meanwhile: what is there
      done += static_cast<std::size_t>(n);
    }
    // A file measured at 1000 bytes that ends after 600 yields those 600 and still counts as
    // success.
    out.resize(done);
  }
  ::close(fd);
  if (cause != FileCause::none) out.clear();
  return cause;
}

FileCause WriteNewFile(const std::string& path, const Bytes& bytes) {
  if (PathNamesDevice(path)) return FileCause::notAFile;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) return errno == EEXIST ? FileCause::accessDenied : CauseFromSystemError(errno);
  FileCause cause = FileCause::none;
  // A write may take fewer bytes than asked, so done moves on by what was taken; a result of 0
  // ends the loop as diskFull instead of spinning.
  for (std::size_t done = 0; done < bytes.size() && cause == FileCause::none;) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) cause = n < 0 ? CauseFromSystemError(errno) : FileCause::diskFull;
    else done += static_cast<std::size_t>(n);
  }
  // EINVAL means the file does not support syncing, which is not a lost write.
  if (cause == FileCause::none && ::fsync(fd) != 0 && errno != EINVAL) cause = CauseFromSystemError(errno);
  if (::close(fd) != 0 && cause == FileCause::none) cause = CauseFromSystemError(errno);
  // O_EXCL made this file here, so the unlink is not aimed at one that was there before.
  if (cause != FileCause::none) ::unlink(path.c_str());
  return cause == FileCause::none ? cause : (cause == FileCause::generic ? FileCause::hardIO : cause);
}

void RemoveMadeFile(const std::string& path) { ::unlink(path.c_str()); }

NameKind KindOfNameUtf8(const std::string& path) { return KindOfName(path); }

FileCause ReadPlainFileUtf8(const std::string& path, Bytes& out, std::uint64_t maxBytes, bool followLinks) {
  return ReadPlainFile(path, out, maxBytes, followLinks);
}

FileCause WriteNewFileUtf8(const std::string& path, const Bytes& bytes) { return WriteNewFile(path, bytes); }

void RemoveMadeFileUtf8(const std::string& path) { RemoveMadeFile(path); }
