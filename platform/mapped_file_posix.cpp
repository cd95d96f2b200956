// A sparse file mapped shared: written pages go to the page cache, and
// madvise(MADV_DONTNEED) takes them out of the process without losing them.
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

namespace {

// MapNewFileUtf8 opens the file, stretches it to capacity and maps it, then hands descriptor and
// mapping to a PosixMappedFile, which owns both. The caller writes through data() and may call
// LetGo on the part it has passed. Finish unmaps, cuts and closes, and records that in data_ and
// fd_; an object destroyed before that unlinks its file.
class PosixMappedFile final : public MappedNewFile {
 public:
  PosixMappedFile(std::string path, int fd, unsigned char* data, std::size_t capacity)
      : path_(std::move(path)), fd_(fd), data_(data), capacity_(capacity) {}
  // A file never finished is not whole: it goes.
  ~PosixMappedFile() override {
    if (fd_ < 0) return;
    if (data_) ::munmap(data_, capacity_);
    ::close(fd_);
    ::unlink(path_.c_str());
  }

  unsigned char* data() override { return data_; }
  std::size_t capacity() const override { return capacity_; }

  // Rounds down to whole pages, so the page that end falls inside stays: with 4096-byte pages an
  // end of 10000 gives 8192, and one below 4096 does nothing.
  void LetGo(std::size_t end) override {
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // From the start each time: pages read again since come back.
    end = std::min(end, capacity_) / page * page;
    if (data_ && end > 0) ::madvise(data_, end, MADV_DONTNEED);
  }

  FileCause Finish(std::size_t size) override {
    errno = 0;
    const bool unmapped = ::munmap(data_, capacity_) == 0;
    data_ = nullptr;
    const bool cut = unmapped && ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
    // Kept before close can change errno; when just the close fails this is 0 and the cause
    // becomes hardIO.
    const int error = errno;
    const bool closed = ::close(fd_) == 0;
    // Tells the destructor that nothing is left to close or unlink.
    fd_ = -1;
    if (unmapped && cut && closed) return FileCause::none;
    ::unlink(path_.c_str());
    return error != 0 ? CauseFromSystemError(error) : FileCause::hardIO;
  }

 private:
  std::string path_;
  int fd_;
  unsigned char* data_;
  std::size_t capacity_;
};

}  // namespace

std::unique_ptr<MappedNewFile> MapNewFileUtf8(const std::string& path, std::uint64_t capacity, FileCause& cause) {
  cause = FileCause::none;
  // mmap refuses a length of zero.
  if (PathNamesDevice(path) || capacity == 0) {
    cause = PathNamesDevice(path) ? FileCause::notAFile : FileCause::generic;
    return nullptr;
  }
  errno = 0;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    cause = CauseFromSystemError(errno);
    return nullptr;
  }
  const auto size = static_cast<std::size_t>(capacity);
  // The length is set before mapping, since touching a mapped page past the file's end raises
  // SIGBUS.
  void* data = ::ftruncate(fd, static_cast<off_t>(capacity)) == 0
                   ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                   : MAP_FAILED;
  if (data == MAP_FAILED) {
    cause = errno != 0 ? CauseFromSystemError(errno) : FileCause::generic;
    ::close(fd);
    ::unlink(path.c_str());
    return nullptr;
  }
  return std::make_unique<PosixMappedFile>(path, fd, static_cast<unsigned char*>(data), size);
}
