// Fuzz target for the package reader: any bytes are told apart as what they
// are, and a zip is read as a flash-card package (its zip, zstd frames,
// media map and SQLite collection, unpacked into a folder of the run's own)
// to the end, or refused with a problem; the pairs it gives are well-formed
// UTF-8. The caps are small so that a bomb is met quickly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "pack/utf8.h"
#include "material/anki_pairs.h"
#include "material/input_kind.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (KindOfInput(bytes) != InputKind::ankiPackage) return 0;
  PackageLimits limits;
  limits.collection = 8 << 20;
  limits.mediaFile = 1 << 20;
  limits.total = 16 << 20;
  AnkiPairs package(RealFileSystem());
  std::string problem;
  if (!package.Open(bytes, problem, limits)) {
    if (problem.empty()) std::abort();
    return 0;
  }
  std::ostringstream described;
  if (!package.Count(problem) && problem.empty()) std::abort();
  package.Describe(described);
  WordListNotes notes;
  PackSettings settings;
  AnkiChoice choice;
  choice.all = size % 2;
  const bool read = package.Rows(
      {}, choice,
      [](const WordRowView& row) {
        if (FirstInvalidUtf8(row.string1) || FirstInvalidUtf8(row.string2)) std::abort();
        if (row.string1.empty() || row.string2.empty()) std::abort();
      },
      settings, notes, problem);
  if (!read && problem.empty()) std::abort();
  return 0;
}
