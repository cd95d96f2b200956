// Fuzz target for the pack reader: any bytes either fail cleanly with the
// end-of-file error or read as two maps; maps that were read write out as a
// file that reads back to the same maps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pack/pack_format.h"

namespace {

template <class Record>
bool SameMaps(const PackMap<Record>& a, const PackMap<Record>& b, void (PackWriter::*write)(const Record&)) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const Record* other = b.Find(a.entries()[i].key);
    if (!other) return false;
    Bytes x, y;
    PackWriter wx(x), wy(y);
    (wx.*write)(a.RecordAt(i));
    (wy.*write)(*other);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PackMap<PackHeader> headers;
  PackMap<PackPair> pairs;
  if (!ReadPackMaps({data, size}, headers, pairs)) return 0;
  Bytes written = WritePackMaps(headers, pairs);
  PackMap<PackHeader> headersBack;
  PackMap<PackPair> pairsBack;
  if (!ReadPackMaps(written, headersBack, pairsBack)) std::abort();
  if (!SameMaps(headers, headersBack, &PackWriter::WriteRecord<PackHeader>)) std::abort();
  if (!SameMaps(pairs, pairsBack, &PackWriter::WriteRecord<PackPair>)) std::abort();
  // Written counts and lengths are the shortest forms: never longer than read.
  if (written.size() > size) std::abort();
  return 0;
}
