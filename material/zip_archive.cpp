#include "material/zip_archive.h"

#include <unzip.h>

#include <cstring>

#include "material/material_files.h"

namespace {

// minizip's file functions over a buffer in memory.
struct MemoryFile {
  std::string_view bytes;
  std::uint64_t at = 0;
};

voidpf ZCALLBACK OpenMemory(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK ReadMemory(voidpf, voidpf stream, void* buf, uLong size) {
  auto* file = static_cast<MemoryFile*>(stream);
  const std::uint64_t left = file->at < file->bytes.size() ? file->bytes.size() - file->at : 0;
  const uLong n = static_cast<uLong>(std::min<std::uint64_t>(size, left));
  std::memcpy(buf, file->bytes.data() + file->at, n);
  file->at += n;
  return n;
}

uLong ZCALLBACK WriteMemory(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK TellMemory(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->at; }

long ZCALLBACK SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* file = static_cast<MemoryFile*>(stream);
  std::uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0
                       : origin == ZLIB_FILEFUNC_SEEK_CUR ? file->at
                                                          : file->bytes.size();
  if (offset > file->bytes.size() || base + offset > file->bytes.size()) return -1;
  file->at = base + offset;
  return 0;
}

int ZCALLBACK CloseMemory(voidpf, voidpf) { return 0; }
int ZCALLBACK ErrorMemory(voidpf, voidpf) { return 0; }

// minizip's stdio functions, but the file opened by its UTF-8 path (through
// the wide call on Windows, so a folder in any script works).
voidpf ZCALLBACK OpenUtf8(voidpf, const void* path, int) {
  return OpenForReadingUtf8(static_cast<const char*>(path));
}

}  // namespace

struct ZipArchive::State {
  MemoryFile file;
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
  state_->file = {bytes, 0};
  zlib_filefunc64_def functions{};
  functions.zopen64_file = OpenMemory;
  functions.zread_file = ReadMemory;
  functions.zwrite_file = WriteMemory;
  functions.ztell64_file = TellMemory;
  functions.zseek64_file = SeekMemory;
  functions.zclose_file = CloseMemory;
  functions.zerror_file = ErrorMemory;
  functions.opaque = &state_->file;
  state_->zip = unzOpen2_64("", &functions);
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
    entries_.push_back({std::string(name, strnlen(name, sizeof name)), info.uncompressed_size, info.compressed_size});
  }
  return true;
}

bool ZipArchive::Reopen(const std::string& path) {
  zlib_filefunc64_def functions{};
  fill_fopen64_filefunc(&functions);
  functions.zopen64_file = OpenUtf8;
  unzFile file = unzOpen2_64(path.c_str(), &functions);
  unz_global_info64 info;
  if (!file || unzGetGlobalInfo64(file, &info) != UNZ_OK || info.number_entry != entries_.size()) {
    if (file) unzClose(file);
    return false;
  }
  if (state_->zip) unzClose(state_->zip);
  state_->zip = file;
  state_->file = {};
  return true;
}

int ZipArchive::Find(std::string_view name) const {
  for (std::size_t k = 0; k < entries_.size(); ++k)
    if (entries_[k].name == name) return static_cast<int>(k);
  return -1;
}

bool ZipArchive::Read(int index, std::uint64_t cap, const ByteSink& sink, std::string& problem) {
  const std::string& name = entries_[static_cast<std::size_t>(index)].name;
  if (unzGoToFilePos64(state_->zip, &state_->positions[static_cast<std::size_t>(index)]) != UNZ_OK ||
      unzOpenCurrentFile(state_->zip) != UNZ_OK) {
    problem = "its entry \"" + name + "\" cannot be opened (damaged, encrypted, or packed in a way zip readers "
              "rarely know)";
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
