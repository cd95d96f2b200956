// Native file facts: paths are UTF-8 bytes; a new file replaces the old one
// by rename, and the folder is synced so that the rename is on disk too.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "tools/tovik_pack/tool_files.h"

std::optional<std::string> PlatformPathFromUtf8(const std::string& utf8) { return utf8; }

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A path held as wide units is refused outright. stat follows symbolic links, so a link to a
// regular file counts, while devices and pipes do not.
bool IsRegularFile(const PlatformPath& path) {
  struct stat st {};
  return !path.wide && ::stat(path.bytes.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

std::string TemporaryNameBeside(const std::string& path) {
  std::random_device seed;
  for (;;) {
    std::string name = path + ".new-" + std::to_string(seed()) + ".tmp";
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) return name;
  }
}

bool PutFileInPlace(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return false;
  std::string folder = FolderOf(to);
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);  // best effort: the file itself is on disk already
    ::close(fd);
  }
  return true;
}

void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }
