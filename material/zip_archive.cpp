/*
 * Lists the entries of a zip once, then unpacks them on demand, with minizip reading through
 * callbacks rather than opening a file. Open reads from memory and fills two lists in step, the
 * names and sizes in entries_ and minizip's positions in the state; Reopen swaps the memory for a
 * file and keeps both lists. Read jumps to a stored position and passes on pieces under the cap,
 * and ReadAll gathers those pieces. The callbacks share one Source, whose recorded failure lets
 * messages tell an unreadable file from a damaged archive. Open has to succeed before Read.
 */
#include "material/zip_archive.h"

#include <unzip.h>

#include <algorithm>
#include <cstring>

#include "material/material_files.h"

namespace {

// The archive's bytes in memory, read as a file is.
class BytesInParts final : public FileInParts {
 public:
  explicit BytesInParts(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  FileCause ReadAt(std::uint64_t offset, void* into, std::size_t size, std::size_t& got) override {
    // An offset at or past the end gives no bytes and no failure, and the test keeps the
    // subtraction from wrapping. With 100 bytes, a read of 64 at offset 90 gets 10.
    got = offset < bytes_.size() ? static_cast<std::size_t>(std::min<std::uint64_t>(size, bytes_.size() - offset)) : 0;
    if (got > 0) std::memcpy(into, bytes_.data() + offset, got);
    return FileCause::none;
  }

 private:
  std::string_view bytes_;
};

// What minizip reads the archive from: its bytes in memory or its file, and
// the first failure of a read, for the message.
struct Source {
  std::unique_ptr<FileInParts> parts;
  std::uint64_t at = 0;
  FileCause failure = FileCause::none;
};

// The opaque pointer is the Source set in OpenZip; handing it back makes it the stream that the
// other callbacks receive.
voidpf ZCALLBACK OpenSource(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK ReadSource(voidpf, voidpf stream, void* buf, uLong size) {
  auto* source = static_cast<Source*>(stream);
  std::size_t got = 0;
  const FileCause cause = source->parts->ReadAt(source->at, buf, size, got);
  if (cause != FileCause::none) {
    if (source->failure == FileCause::none) source->failure = cause;
    return 0;
  }
  source->at += got;
  return static_cast<uLong>(got);
}

uLong ZCALLBACK WriteSource(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK TellSource(voidpf, voidpf stream) { return static_cast<Source*>(stream)->at; }

long ZCALLBACK SeekSource(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* source = static_cast<Source*>(stream);
  const std::uint64_t size = source->parts->Size();
  const std::uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0
                             : origin == ZLIB_FILEFUNC_SEEK_CUR ? source->at
                                                                : size;
  // Testing offset alone first keeps the sum from wrapping. At 90 of 100 bytes, 20 more from the
  // current place is refused; from the end only offset 0 passes, which minizip uses to learn the
  // length.
  if (offset > size || base + offset > size) return -1;
  source->at = base + offset;
  return 0;
}

int ZCALLBACK CloseSource(voidpf, voidpf) { return 0; }
int ZCALLBACK ErrorSource(voidpf, voidpf stream) { return static_cast<Source*>(stream)->failure != FileCause::none; }

// Opens a zip over source; null when its directory cannot be read.
unzFile OpenZip(Source& source) {
  zlib_filefunc64_def functions{};
  functions.zopen64_file = OpenSource;
  functions.zread_file = ReadSource;
  functions.zwrite_file = WriteSource;
  functions.ztell64_file = TellSource;
  functions.zseek64_file = SeekSource;
  functions.zclose_file = CloseSource;
  functions.zerror_file = ErrorSource;
  functions.opaque = &source;
  return unzOpen2_64("", &functions);
}

}  // namespace

struct ZipArchive::State {
  std::unique_ptr<Source> source;  // at an address of its own, which minizip keeps
  unzFile zip = nullptr;
  std::vector<unz64_file_pos> positions;
};

bool LooksLikeZip(std::string_view bytes) {
  return bytes.starts_with(std::string_view("PK\x03\x04", 4)) || bytes.starts_with(std::string_view("PK\x05\x06", 4));
}

ZipArchive::ZipArchive() : state_(std::make_unique<State>()) {}

ZipArchive::~ZipArchive() {
  if (state_->zip) unzClose(state_->zip);
}

bool ZipArchive::Open(std::string_view bytes, std::size_t maxEntries, std::string& problem) {
  state_->source = std::make_unique<Source>();
  state_->source->parts = std::make_unique<BytesInParts>(bytes);
  state_->zip = OpenZip(*state_->source);
  if (!state_->zip) {
    problem = "is a damaged zip archive (its directory at the end cannot be read)";
    return false;
  }
  for (int status = unzGoToFirstFile(state_->zip); status != UNZ_END_OF_LIST_OF_FILE;
       status = unzGoToNextFile(state_->zip)) {
    if (status != UNZ_OK) {
      problem = "is a damaged zip archive (its directory cannot be read)";
      return false;
    }
    if (entries_.size() >= maxEntries) {
      problem = "is a zip archive of more than " + std::to_string(maxEntries) + " files, more than a package holds";
      return false;
    }
    unz_file_info64 info;
    char name[1024];
    if (unzGetCurrentFileInfo64(state_->zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
      problem = "is a damaged zip archive (an entry cannot be read)";
      return false;
    }
    unz64_file_pos position;
    unzGetFilePos64(state_->zip, &position);
    state_->positions.push_back(position);
    // A name that fills the buffer comes without a terminating zero, so strnlen bounds it and
    // longer names are cut at 1024 bytes.
    entries_.push_back({std::string(name, strnlen(name, sizeof name)), info.uncompressed_size, info.compressed_size});
  }
  return true;
}

bool ZipArchive::Reopen(FileSystem& files, const std::string& path, std::string& problem) {
  // The archive read so far stays until the file is known to hold it.
  auto source = std::make_unique<Source>();
  FileCause cause = FileCause::none;
  source->parts = files.OpenInParts(path, cause);
  if (!source->parts) {
    problem = "cannot be opened again to unpack its pictures (" + CauseText(cause) + ")";
    return false;
  }
  unzFile file = OpenZip(*source);
  unz_global_info64 info;
  // The null test comes first, as otherwise there would be no handle to ask. The positions from
  // Open go on being used with the new handle, so the number of entries has to agree.
  if (!file || unzGetGlobalInfo64(file, &info) != UNZ_OK || info.number_entry != entries_.size() ||
      source->failure != FileCause::none) {
    if (file) unzClose(file);
    problem = source->failure != FileCause::none
                  ? "cannot be read again to unpack its pictures (" + CauseText(source->failure) + ")"
                  : "changed while it was read";
    return false;
  }
  // The old handle goes before its source does. Moving the unique_ptr leaves the new Source at the
  // address minizip holds.
  if (state_->zip) unzClose(state_->zip);
  state_->zip = file;
  state_->source = std::move(source);
  return true;
}

// The first match wins when a name occurs twice; the later one can still be read by its index.
int ZipArchive::Find(std::string_view name) const {
  for (std::size_t k = 0; k < entries_.size(); ++k)
    if (entries_[k].name == name) return static_cast<int>(k);
  return -1;
}

// The index must be one of entries(), so a -1 from Find has to be caught before. When the sink
// stops the reading, problem is left as it was, unless a read of the file failed too.
bool ZipArchive::Read(int index, std::uint64_t cap, const ByteSink& sink, std::string& problem) {
  const std::string& name = entries_[static_cast<std::size_t>(index)].name;
  Source& source = *state_->source;
  // A failure left over from an earlier entry would be blamed on this one.
  source.failure = FileCause::none;
  const auto unread = [&] {
    return "its entry \"" + name + "\" could not be read from the file (" + CauseText(source.failure) + ")";
  };
  if (unzGoToFilePos64(state_->zip, &state_->positions[static_cast<std::size_t>(index)]) != UNZ_OK ||
      unzOpenCurrentFile(state_->zip) != UNZ_OK) {
    problem = source.failure != FileCause::none
                  ? unread()
                  : "its entry \"" + name + "\" cannot be opened (damaged, encrypted, or packed in a way zip "
                    "readers rarely know)";
    return false;
  }
  std::uint64_t total = 0;
  char buffer[1 << 16];
  bool good = true;
  for (;;) {
    const int n = unzReadCurrentFile(state_->zip, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      problem = "its entry \"" + name + "\" is damaged (it does not unpack)";
      good = false;
      break;
    }
    total += static_cast<std::uint64_t>(n);
    // Tested before the sink is called, so the sink never gets more than cap bytes. With a cap of
    // 100000, a first full piece of 65536 goes out, and a second makes 131072 and stops.
    if (total > cap) {
      problem = "its entry \"" + name + "\" unpacks to more than " + std::to_string(cap >> 20) +
                " MB, more than a package of flash cards holds (a zip bomb?)";
      good = false;
      break;
    }
    if (!sink(buffer, static_cast<std::size_t>(n))) {
      good = false;
      break;
    }
  }
  // A damaged entry's check (its CRC) fails on closing.
  if (unzCloseCurrentFile(state_->zip) != UNZ_OK && good) {
    problem = "its entry \"" + name + "\" is damaged (its check sum does not match)";
    good = false;
  }
  // A read of the file that failed is the cause, whatever minizip made of it.
  if (source.failure != FileCause::none) {
    problem = unread();
    good = false;
  }
  return good;
}

bool ZipArchive::ReadAll(int index, std::uint64_t cap, std::string& out, std::string& problem) {
  out.clear();
  return Read(
      index, cap,
      [&](const char* data, std::size_t size) {
        out.append(data, size);
        return true;
      },
      problem);
}
