// POSIX rewrite: the file is locked (flock) for the whole rewrite; the new
// file is made beside it, synced, given the file's owner and mode and renamed
// over it, and the folder is synced so the rename itself is on disk. A
// temporary file is locked by its rewrite from the moment it exists, which
// tells a running rewrite's file from one a killed rewrite left.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/file_replace.h"

namespace {

constexpr std::size_t kWriteChunk = 1 << 16;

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

struct Place {
  std::string folder;  // with its trailing slash, or empty for the current folder
  std::string name;
};
Place PlaceOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {std::string(), path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The temporaries of the file at place; with remove, those no rewrite holds
// are removed, otherwise they are listed.
std::vector<std::string> Leftovers(const Place& place, bool remove) {
  std::vector<std::string> found;
  DIR* dir = ::opendir(place.folder.empty() ? "." : place.folder.c_str());
  if (!dir) return found;
  const std::u16string name = Units(place.name);
  while (dirent* entry = ::readdir(dir)) {
    if (!IsTemporaryNameFor(Units(entry->d_name), name)) continue;
    std::string path = place.folder + entry->d_name;
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st{};
    // A lock taken here means no running rewrite holds the file.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (!remove) found.push_back(entry->d_name);
      else ::unlink(path.c_str());
    }
    ::close(fd);
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end());
  return found;
}

class Rewrite {
 public:
  Rewrite(const RewriteFault& fault, RewriteMode mode) : fault_(fault), mode_(mode) {}
  ~Rewrite() {
    if (tempFd_ >= 0) ::close(tempFd_);
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    if (fd_ >= 0) ::close(fd_);  // also releases the lock
  }

  WriteOutcome Run(const std::string& path, const Bytes& content) {
    WriteOutcome outcome;
    // Work on the file a symbolic link points to, so the link stays a link.
    const std::string target = LinkTarget(path);
    bool exists = true;
    if (!Open(target, exists)) {
      outcome.openCause = Cause();
      return outcome;
    }
    Bytes next;
    struct stat st{};
    if (exists) {
      if (::fstat(fd_, &st) != 0) return Failed(outcome);
      if (mode_ == RewriteMode::overlay && !ReadCurrent(next)) return Failed(outcome);
    }
    if (next.size() < content.size()) next.resize(content.size());
    std::copy(content.begin(), content.end(), next.begin());  // the old bytes past the content stay
    Leftovers(PlaceOf(target), true);
    // More than one link: a new file would leave the others on the old content.
    if (exists && st.st_nlink > 1) return InPlace(outcome, content);
    if (!CreateTemp(target)) {
      // A folder that takes no new file still lets the file be written.
      if (exists && (errno == EACCES || errno == EPERM)) return InPlace(outcome, content);
      return Failed(outcome);
    }
    if (!WriteTemp(next) || !Step(RewriteStep::flushTemp, [&] { return ::fsync(tempFd_); })) return Failed(outcome);
    if (exists && !Step(RewriteStep::keepAttributes, [&] { return KeepOwnerAndMode(st); })) return Failed(outcome);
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

  FileCause Cause() const {
    if (refused_ != FileCause::none) return refused_;
    FileCause cause = CauseFromSystemError(errno);
    return cause == FileCause::none ? FileCause::generic : cause;
  }

  WriteOutcome& Failed(WriteOutcome& outcome) {
    outcome.writeCause = Cause();
    return outcome;
  }

  // Opens and locks the file; a missing file is fine for a whole-file write.
  bool Open(const std::string& target, bool& exists) {
    return Step(RewriteStep::openFile, [&] {
      refused_ = MayWrite(target, mode_ == RewriteMode::wholeFile);
      if (refused_ != FileCause::none) return -1;
      fd_ = ::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
      if (fd_ < 0 && errno == ENOENT && mode_ == RewriteMode::wholeFile) {
        exists = false;
        return 0;
      }
      if (fd_ < 0) return -1;
      struct stat st{};
      if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        refused_ = FileCause::notAFile;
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
    Place place = PlaceOf(target);
    return Step(RewriteStep::createTemp, [&] {
      unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u ^ static_cast<unsigned>(std::time(nullptr));
      const std::u16string name = Units(place.name);
      for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = place.folder + Bytes8(TemporaryNameFor(name, seed + static_cast<unsigned>(attempt) * 7919u));
        // A new file gets the usual mode (0666 less the umask); the old file's
        // mode is given to it later.
        tempFd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, fd_ >= 0 ? 0600 : 0666);
        if (tempFd_ >= 0) {
          tempPath_ = candidate;
          ::flock(tempFd_, LOCK_EX | LOCK_NB);  // marks it as held by a running rewrite
          return 0;
        }
        if (errno != EEXIST) return -1;
      }
      return -1;
    });
  }

  // Writes bytes to fd from its start, each write a step.
  bool WriteAll(int fd, RewriteStep step, const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      std::size_t chunk = std::min(bytes.size() - done, kWriteChunk);
      ssize_t wrote = 0;
      bool ok = Step(step, [&] {
        do wrote = ::pwrite(fd, bytes.data() + done, chunk, static_cast<off_t>(done));
        while (wrote < 0 && errno == EINTR);
        return wrote <= 0 ? -1 : 0;
      });
      if (!ok) return false;
      done += static_cast<std::size_t>(wrote);
    }
    return true;
  }

  bool WriteTemp(const Bytes& bytes) { return WriteAll(tempFd_, RewriteStep::writeTemp, bytes); }

  // The owner first: handing a file on clears its set-id bits, which the mode
  // then gives back. Only the owner's own files can be handed on (as root,
  // any); the mode is kept either way.
  int KeepOwnerAndMode(const struct stat& st) {
    if (::fchown(tempFd_, st.st_uid, st.st_gid) != 0 && ::fchown(tempFd_, static_cast<uid_t>(-1), st.st_gid) != 0) {
      // Another group's file: the new one keeps this user's group.
    }
    return ::fchmod(tempFd_, st.st_mode & 07777);
  }

  // Writes the content over the file itself, through the locked descriptor;
  // a whole-file write then cuts off the old bytes past its end.
  WriteOutcome& InPlace(WriteOutcome& outcome, const Bytes& content) {
    if (!WriteAll(fd_, RewriteStep::writeInPlace, content)) return Failed(outcome);
    if (mode_ == RewriteMode::wholeFile && ::ftruncate(fd_, static_cast<off_t>(content.size())) != 0)
      return Failed(outcome);
    if (!Step(RewriteStep::flushInPlace, [&] { return ::fsync(fd_); })) return Failed(outcome);
    return outcome;
  }

  // Makes the rename durable. The new content is already in place, so a
  // folder that cannot be synced (some file systems refuse) is not a failure.
  static void SyncFolder(const std::string& target) {
    Place place = PlaceOf(target);
    int dirFd = ::open(place.folder.empty() ? "." : place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    ::fsync(dirFd);
    ::close(dirFd);
  }

  const RewriteFault& fault_;
  RewriteMode mode_;
  FileCause refused_ = FileCause::none;  // the write decision's refusal, if it refused
  int fd_ = -1;
  int tempFd_ = -1;
  std::string tempPath_;
};

}  // namespace

WriteOutcome RewriteFile(const std::string& path, const Bytes& content, const RewriteFault& fault, RewriteMode mode) {
  return Rewrite(fault, mode).Run(path, content);
}

WriteOutcome RewriteFileUtf8(const std::string& path, const Bytes& content, const RewriteFault& fault,
                             RewriteMode mode) {
  return RewriteFile(path, content, fault, mode);
}

std::vector<std::string> LeftoverTemporaries(const std::string& path) {
  return Leftovers(PlaceOf(LinkTarget(path)), false);
}
