#pragma once
// A flash-card program's package (.apkg, or .colpkg for a whole collection):
// a zip holding the collection, an SQLite database, in one of three
// generations (collection.anki21b, zstd-compressed, in the newest packages,
// with a stub collection.anki2 beside it that older programs show; else
// collection.anki21 or collection.anki2), the media map from the numbered
// media entries to the files' names (JSON in the older packages,
// zstd-compressed protobuf in the newest, whose media are zstd-compressed
// too), and the media. Every size is capped as it is unpacked.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "material/zip_archive.h"

struct PackageLimits {
  std::uint64_t collection = std::uint64_t{1} << 30;  // the database, unpacked
  std::uint64_t mediaFile = std::uint64_t{64} << 20;  // one media file, unpacked
  std::uint64_t total = std::uint64_t{2} << 30;       // all that one reading unpacks
  std::size_t entries = 200000;
};

// True when a zip holds a collection by one of its names.
bool IsAnkiPackage(const ZipArchive& zip);

// Unpacks a zstd frame (or frames) from data to sink, at most cap bytes;
// false with what is wrong (cut short, damaged, over the cap).
bool UnpackZstd(std::string_view data, std::uint64_t cap, const ByteSink& sink, std::string& problem);

class AnkiPackage {
 public:
  // Opens the package in bytes (kept alive by the caller) and reads its
  // media map; false with what is wrong, in words that follow the file's name.
  bool Open(std::string_view bytes, std::string& problem, PackageLimits limits = {});

  // Reads the media from the package's file at path from now on (see
  // ZipArchive::Reopen).
  bool Reopen(FileSystem& files, const std::string& path, std::string& problem) {
    return zip_.Reopen(files, path, problem);
  }

  // The collection entry read: "collection.anki21b", ...
  const std::string& collectionName() const { return collectionName_; }
  // Streams the collection's database to sink.
  bool ReadCollection(const ByteSink& sink, std::string& problem);
  // The newest generation's collection unpacked into a new file at path
  // through a mapping of it (platform/mapped_file.h), so that its zstd
  // window lies on disk, not in memory. notMapped: another generation, or a
  // system that maps no file (ReadCollection then); failed: problem says what
  // is wrong with the package, or, when it is empty, cause why the file
  // could not be written.
  enum class Mapped { notMapped, unpacked, failed };
  Mapped UnpackCollectionMapped(const std::string& path, std::string& problem, FileCause& cause);

  // The media files by name; true when the package has one of that name.
  bool HasMedia(const std::string& name) const { return media_.count(name) != 0; }
  std::size_t mediaCount() const { return media_.size(); }
  // The media file of that name, whole.
  bool ReadMedia(const std::string& name, Bytes& out, std::string& problem);

 private:
  bool ReadEntry(int index, std::uint64_t cap, bool zstd, const ByteSink& sink, std::string& problem);
  bool MediaMap(std::string& problem);

  ZipArchive zip_;
  PackageLimits limits_;
  std::uint64_t unpacked_ = 0;
  std::string collectionName_;
  int collection_ = -1;
  bool latest_ = false;                 // the newest generation: zstd inside the zip
  std::map<std::string, int> media_;  // name -> entry
};
