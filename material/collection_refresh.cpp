#include "material/collection_refresh.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "material/anki_collection.h"
#include "material/material_files.h"
#include "material/pack_making.h"
#include "pack/ansi_path.h"
#include "pack/pack_doc.h"
#include "pack/pack_progress.h"

namespace {

bool SizeAndTime(const std::string& utf8Path, std::int64_t& size, std::int64_t& time) {
  const std::filesystem::path path(std::u8string(utf8Path.begin(), utf8Path.end()));
  std::error_code error;
  const auto bytes = std::filesystem::file_size(path, error);
  if (error) return false;
  const auto written = std::filesystem::last_write_time(path, error);
  if (error) return false;
  size = static_cast<std::int64_t>(bytes);
  time = std::chrono::duration_cast<std::chrono::seconds>(written.time_since_epoch()).count();
  return true;
}

}  // namespace

CollectionSource CollectionSourceNow(const std::string& utf8Path, std::int64_t stamp) {
  CollectionSource source;
  // Whole, so that a session started anywhere finds it.
  std::error_code error;
  const std::filesystem::path absolute =
      std::filesystem::absolute(std::filesystem::path(std::u8string(utf8Path.begin(), utf8Path.end())), error);
  const std::u8string whole = error ? std::u8string(utf8Path.begin(), utf8Path.end()) : absolute.u8string();
  source.path.assign(whole.begin(), whole.end());
  source.modified = stamp;
  SizeAndTime(utf8Path, source.size, source.time);
  return source;
}

bool CollectionChanged(const CollectionSource& source) {
  // Size and time say nothing sure: a change may still lie in the
  // collection's write-ahead log, and a copy or a backup tool touches it.
  if (source.path.empty()) return false;
  const std::optional<std::int64_t> stamp = CollectionStamp(source.path);
  return stamp && *stamp != source.modified;
}

std::optional<CollectionSource> PackCollectionSource(FileSystem& files, const std::string& packPath) {
  // Most packs have no schedule beside them: nothing more is read for them.
  Bytes scheduleFile;
  if (files.ReadAll(ScheduleFileFor(packPath), scheduleFile) != FileCause::none) return std::nullopt;
  CPackDoc doc;
  if (ReadPackFile(files, packPath, doc) != PackReadOutcome::read) return std::nullopt;
  const PackHeader* header = doc.FindHeader();
  if (!header || header->pairCount <= 0) return std::nullopt;
  const std::optional<PackSchedule> schedule =
      DecodeSchedule(std::string(scheduleFile.begin(), scheduleFile.end()), PackProgressKey(doc, header->pairCount));
  if (!schedule || schedule->source.path.empty()) return std::nullopt;
  return schedule->source;
}

bool RefreshPackFromCollection(FileSystem& files, const std::string& packPath, const std::atomic<bool>& cancel) {
  const std::optional<CollectionSource> source = PackCollectionSource(files, packPath);
  if (!source || !CollectionChanged(*source)) return false;
  // The maker takes UTF-8 paths: the collection's as recorded, the pack's
  // long name for the path the session opened it by.
  PackMaker maker(files);
  return maker.Convert(source->path, Utf8FromPackPath(packPath), cancel, source->deck).outcome ==
         MaterialResult::Outcome::made;
}
