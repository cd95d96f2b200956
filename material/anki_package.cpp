/*
 * Finds the collection in a flash-card package's zip, reads the table that maps media names to zip
 * entries, and unpacks both under size caps. Open comes first: it picks the collection entry and
 * sets latest_, which from then on decides whether an entry's bytes go through zstd a second time
 * after the zip layer. Entries are streamed through ReadEntry, which adds what it hands out to
 * unpacked_, so one total covers all the reads of a package together. UnpackCollectionMapped goes
 * round ReadEntry to write straight into a mapped file, and so keeps the same total by itself.
 */
#include "material/anki_package.h"

#include <sqlite3.h>
// For the stable output buffer, which lets a frame's window be the file
// written (an advanced parameter of the stable API).
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "material/protobuf_fields.h"
#include "platform/mapped_file.h"

namespace {

// Newest first, and Open depends on this order: it takes the first name found, so a package with
// both collection.anki21b and a stub collection.anki2 is read from the former.
constexpr std::string_view kCollections[] = {"collection.anki21b", "collection.anki21", "collection.anki2"};

}  // namespace

bool IsAnkiPackage(const ZipArchive& zip) {
  for (std::string_view name : kCollections)
    if (zip.Find(name) >= 0) return true;
  return false;
}

// Decompresses one buffer at a time and checks the cap before the sink is called, so the sink gets
// no byte of a piece that passes it. When the sink itself stops the work, the result is false and
// problem is left as it was; the caller has to know why its sink refused.
bool UnpackZstd(std::string_view data, std::uint64_t cap, const ByteSink& sink, std::string& problem) {
  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);
  if (!context) throw std::bad_alloc();
  // A frame may ask for a window of up to 128 MB, no more.
  ZSTD_DCtx_setParameter(context.get(), ZSTD_d_windowLogMax, 27);
  std::vector<char> buffer(ZSTD_DStreamOutSize());
  ZSTD_inBuffer in{data.data(), data.size(), 0};
  std::uint64_t total = 0;
  for (;;) {
    ZSTD_outBuffer out{buffer.data(), buffer.size(), 0};
    const std::size_t before = in.pos;
    // Not 0 while a frame is unfinished.
    const std::size_t pending = ZSTD_decompressStream(context.get(), &out, &in);
    if (ZSTD_isError(pending)) {
      problem = std::string("is damaged (zstd: ") + ZSTD_getErrorName(pending) + ")";
      return false;
    }
    total += out.pos;
    if (total > cap) {
      problem = "unpacks to more than " + std::to_string(cap >> 20) + " MB (a zstd bomb?)";
      return false;
    }
    if (out.pos > 0 && !sink(buffer.data(), out.pos)) return false;
    // Input left over means another turn even when pending is 0: the next call then starts the
    // following frame, which is how several frames in a row are read.
    if (in.pos < in.size) continue;
    if (pending == 0) break;
    // With all input taken, the decoder may still hold output, so the loop goes on until the frame
    // ends. A turn that neither wrote nor read anything shows that no more can come.
    if (out.pos == 0 && in.pos == before) {
      problem = "is cut short (its zstd data ends in the middle)";
      return false;
    }
  }
  return true;
}

// The limits are stored and latest_ is set before MediaMap runs, because MediaMap already reads
// through ReadEntry (which checks limits_.total) and picks protobuf or JSON by latest_.
bool AnkiPackage::Open(std::string_view bytes, std::string& problem, PackageLimits limits) {
  limits_ = limits;
  if (!zip_.Open(bytes, limits.entries, problem)) return false;
  for (std::string_view name : kCollections) {
    collection_ = zip_.Find(name);
    if (collection_ >= 0) {
      collectionName_ = name;
      break;
    }
  }
  if (collection_ < 0) {
    problem = "is a zip archive without a collection (collection.anki2, .anki21 or .anki21b)";
    return false;
  }
  latest_ = collectionName_ == "collection.anki21b";
  return MediaMap(problem);
}

// Puts the running total between the unpacking and the caller's sink. The cap bounds this one
// entry, limits_.total all entries read so far, repeated reads included. For a zstd entry only the
// unpacked bytes count towards the total, not the packed ones. Once the total is passed it stays
// passed, so later reads fail at their first piece.
bool AnkiPackage::ReadEntry(int index, std::uint64_t cap, bool zstd, const ByteSink& sink, std::string& problem) {
  const auto counted = [&](const char* data, std::size_t size) {
    unpacked_ += size;
    if (unpacked_ > limits_.total) {
      problem = "unpacks to more than " + std::to_string(limits_.total >> 20) +
                " MB in all, more than a package of flash cards holds (a zip bomb?)";
      return false;
    }
    return sink(data, size);
  };
  const std::string& name = zip_.entries()[static_cast<std::size_t>(index)].name;
  if (!zstd) return zip_.Read(index, cap, counted, problem);
  // The packed entry itself is at most the cap; then its frames are unpacked.
  std::string packed;
  if (!zip_.ReadAll(index, cap, packed, problem)) return false;
  // Kept apart from problem because counted may have written the message about the total there
  // already; that one must not be replaced by the entry's.
  std::string why;
  if (!UnpackZstd(packed, cap, counted, why)) {
    if (problem.empty()) problem = "its entry \"" + name + "\" " + why;
    return false;
  }
  return true;
}

bool AnkiPackage::ReadCollection(const ByteSink& sink, std::string& problem) {
  return ReadEntry(collection_, limits_.collection, latest_, sink, problem);
}

AnkiPackage::Mapped AnkiPackage::UnpackCollectionMapped(const std::string& path, std::string& problem,
                                                        FileCause& cause) {
  cause = FileCause::none;
  if (!latest_) return Mapped::notMapped;
  // The smaller of the collection's own cap and what is left of the total. With a total of 2048 MB
  // and 1536 MB already unpacked, 512 MB remain, below the default 1024 MB. The inner min keeps
  // the unsigned subtraction from wrapping when the total is already passed.
  const std::uint64_t cap = std::min(limits_.collection, limits_.total - std::min(limits_.total, unpacked_));
  std::unique_ptr<MappedNewFile> file = MapNewFileUtf8(path, cap, cause);
  if (!file) return cause == FileCause::none ? Mapped::notMapped : Mapped::failed;
  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);
  if (!context) throw std::bad_alloc();
  ZSTD_DCtx_setParameter(context.get(), ZSTD_d_windowLogMax, 27);
  // The frame's window is the file itself: the decoder reads back from it.
  ZSTD_DCtx_setParameter(context.get(), ZSTD_d_stableOutBuffer, 1);
  // One out for the whole unpacking: with a stable output buffer, zstd requires the same address
  // and size at each call, and the bytes already written must stay unchanged, since later ones are
  // copied from them.
  ZSTD_outBuffer out{file->data(), file->capacity(), 0};
  // The input a step at a time, and the pages written (and those read
  // again since) let go whenever a few more were written.
  constexpr std::size_t kStep = 16 << 10;
  constexpr std::size_t kLetGoEvery = 256 << 10;
  std::size_t letGoAt = 0;
  // Not 0 at the start, so that an entry which hands over no data does not pass for a finished
  // frame.
  std::size_t pending = 1;
  std::string why;
  const auto unpack = [&](const char* data, std::size_t size) {
    ZSTD_inBuffer in{data, 0, 0};
    while (in.pos < size) {
      // The end of the input moves on while in.pos keeps its place: a 40 KiB piece is offered up
      // to 16, 32, then 40 KiB, with the pages written looked at after each call.
      in.size = std::min(size, in.pos + kStep);
      pending = ZSTD_decompressStream(context.get(), &out, &in);
      if (ZSTD_isError(pending)) {
        // The frame would go past the file's capacity, the cap.
        why = ZSTD_getErrorCode(pending) == ZSTD_error_dstSize_tooSmall
                  ? "unpacks to more than " + std::to_string(cap >> 20) + " MB (a zstd bomb?)"
                  : std::string("is damaged (zstd: ") + ZSTD_getErrorName(pending) + ")";
        return false;
      }
      if (out.pos - letGoAt >= kLetGoEvery) file->LetGo(letGoAt = out.pos);
    }
    return true;
  };
  const std::string& name = zip_.entries()[static_cast<std::size_t>(collection_)].name;
  // Read straight from the zip, so the packed bytes pass through in pieces and are not gathered in
  // a string as in ReadEntry. The limit here is on the packed size; the file's capacity bounds the
  // unpacked one.
  bool read = zip_.Read(collection_, limits_.collection, unpack, problem);
  if (read && pending != 0) {  // what the decoder holds yet, if anything
    ZSTD_inBuffer none{nullptr, 0, 0};
    pending = ZSTD_decompressStream(context.get(), &out, &none);
    if (ZSTD_isError(pending)) why = std::string("is damaged (zstd: ") + ZSTD_getErrorName(pending) + ")";
  }
  // A frame cut short ends with all its input taken and the frame unfinished.
  if (!read || !why.empty() || pending != 0) {
    if (problem.empty())
      problem = "its entry \"" + name + "\" " + (why.empty() ? "is cut short (its zstd data ends in the middle)" : why);
    return Mapped::failed;
  }
  // Added by hand, since counted did not see these bytes; media read later share the total with
  // them.
  unpacked_ += out.pos;
  // The mapping was made for the whole cap, so Finish is told the size really written. If it
  // fails, problem is left alone and cause carries the reason.
  cause = file->Finish(out.pos);
  return cause == FileCause::none ? Mapped::unpacked : Mapped::failed;
}

// After a failure out may hold the part that was read before it.
bool AnkiPackage::ReadMedia(const std::string& name, Bytes& out, std::string& problem) {
  out.clear();
  auto found = media_.find(name);
  if (found == media_.end()) {
    problem = "the package has no media file \"" + name + "\"";
    return false;
  }
  return ReadEntry(
      found->second, limits_.mediaFile, latest_,
      [&](const char* data, std::size_t size) {
        out.insert(out.end(), data, data + size);
        return true;
      },
      problem);
}

bool AnkiPackage::MediaMap(std::string& problem) {
  const int index = zip_.Find("media");
  if (index < 0) return true;  // a package without media
  constexpr std::uint64_t kMapCap = std::uint64_t{64} << 20;
  std::string map;
  if (!ReadEntry(
          index, kMapCap, latest_,
          [&](const char* data, std::size_t size) {
            map.append(data, size);
            return true;
          },
          problem))
    return false;
  // Names whose entry the zip lacks are dropped, so HasMedia answers true only for entries that
  // exist. If two entries carry the same name, the first stays.
  const auto add = [&](std::string zipName, std::string name) {
    const int entry = zip_.Find(zipName);
    if (entry >= 0 && !name.empty()) media_.emplace(std::move(name), entry);
  };
  if (latest_) {
    // MediaEntries: repeated entries = 1 { name = 1, size = 2, sha1 = 3,
    // legacy_zip_filename = 255 }; an entry's file is its number in the
    // list unless it names another.
    std::string_view data = map;
    ProtoField field;
    for (std::uint64_t number = 0; !data.empty(); ) {
      if (!TakeField(data, field)) {
        problem = "has a media map that is damaged";
        return false;
      }
      if (field.number != 1 || !field.delimited) continue;
      std::string_view entry = field.bytes;
      std::string name;
      // The number advances even when the entry names another file: if the second of three entries
      // gives 7 in field 255, the zip names are 0, 7 and 2.
      std::uint64_t zipName = number++;
      ProtoField inner;
      while (!entry.empty()) {
        if (!TakeField(entry, inner)) {
          problem = "has a media map that is damaged";
          return false;
        }
        if (inner.number == 1 && inner.delimited) name = inner.bytes;
        if (inner.number == 255 && !inner.delimited) zipName = inner.varint;
      }
      add(std::to_string(zipName), std::move(name));
    }
    return true;
  }
  // {"0": "cat.jpg", ...}, read with SQLite's JSON functions.
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    // SQLite can hand out a handle even when opening fails, so it is closed here too.
    sqlite3_close(db);
    throw std::bad_alloc();
  }
  sqlite3_stmt* query = nullptr;
  // Values that are not strings are passed over. The map is bound without a copy, so it must
  // outlive the query, and kMapCap keeps its size within an int.
  bool good = sqlite3_prepare_v2(db, "SELECT key, value FROM json_each(?1) WHERE type = 'text'", -1, &query,
                                 nullptr) == SQLITE_OK &&
              sqlite3_bind_text(query, 1, map.data(), static_cast<int>(map.size()), SQLITE_STATIC) == SQLITE_OK;
  int step = SQLITE_ERROR;
  while (good && (step = sqlite3_step(query)) == SQLITE_ROW) {
    const auto text = [&](int column) {
      const unsigned char* value = sqlite3_column_text(query, column);
      return value ? std::string(reinterpret_cast<const char*>(value),
                                 static_cast<std::size_t>(sqlite3_column_bytes(query, column)))
                   : std::string();
    };
    add(text(0), text(1));
  }
  // Text that is not valid JSON makes a step return an error instead of SQLITE_DONE, so it is
  // found here, not at the prepare.
  good = good && step == SQLITE_DONE;
  sqlite3_finalize(query);
  sqlite3_close(db);
  if (!good) problem = "has a media map that is not the JSON one it should be";
  return good;
}
