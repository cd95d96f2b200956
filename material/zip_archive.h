#pragma once
// A zip archive held in memory, or read on from its file through the file
// seam, with minizip: its entries' names and sizes, and an entry's bytes
// streamed out in pieces. The archive is a stranger's: names are only
// compared, never used as paths, and every entry is read against a cap on its
// unpacked bytes, counted as they come (a central directory's sizes can lie),
// so that a zip bomb stops at the cap.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

// True when bytes begin as a zip archive does (a local header, or the end
// record of an empty archive).
bool LooksLikeZip(std::string_view bytes);

struct ZipEntry {
  std::string name;          // as the archive spells it
  std::uint64_t size = 0;    // unpacked, as the directory says
  std::uint64_t packed = 0;  // as stored
};

// Takes the next piece of an entry's bytes; false stops the reading.
using ByteSink = std::function<bool(const char* data, std::size_t size)>;

class ZipArchive {
 public:
  ZipArchive();
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Opens the archive in bytes (kept alive by the caller) and lists at most
  // maxEntries entries; false with what is wrong.
  bool Open(std::string_view bytes, std::size_t maxEntries, std::string& problem);
  // Goes on reading the same archive from the file at path (UTF-8, any
  // script) through files, so that its bytes need not stay in memory; false
  // with what is wrong when the file cannot be read or is not the archive
  // read (the archive read so far is kept).
  bool Reopen(FileSystem& files, const std::string& path, std::string& problem);
  const std::vector<ZipEntry>& entries() const { return entries_; }
  // The index of the entry of that exact name, or -1.
  int Find(std::string_view name) const;

  // Streams entry `index` to sink, at most cap unpacked bytes; false with
  // what is wrong (also when the entry holds more than cap, or the sink
  // stops).
  bool Read(int index, std::uint64_t cap, const ByteSink& sink, std::string& problem);
  // The whole entry, at most cap bytes.
  bool ReadAll(int index, std::uint64_t cap, std::string& out, std::string& problem);

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::vector<ZipEntry> entries_;
};
