// Fuzz target for workbooks read directly (.xlsx, .ods): any bytes either
// fail with a problem or give rows of well-formed UTF-8 on the sheet's rows,
// within the bounds the readers keep.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "material/workbook.h"
#include "pack/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the reading options, as the command line would.
  WordListOptions options;
  const std::uint8_t pick = data[0];
  if (pick & 1) options.sheet = "Week 2";
  if (pick & 2) options.fields = {2, 1, 3};
  options.headerRow = pick & 4;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  PackSettings settings;
  WordListNotes notes;
  InputProblem problem;
  // Smaller bounds than create's, so that an input stays within the run's
  // time and memory under the sanitizers.
  WorkbookLimits limits;
  limits.part = 4 << 20;
  limits.text = 4 << 20;
  limits.sharedStrings = 10000;
  std::size_t rows = 0;
  const bool parsed = ParseWorkbook(
      bytes, options, settings,
      [&](const WordRowView& row) {
        if (FirstInvalidUtf8(row.string1) || FirstInvalidUtf8(row.string2) || FirstInvalidUtf8(row.imageName) ||
            row.line < 1 || row.line > (1 << 20))
          std::abort();
        ++rows;
      },
      notes, problem, limits);
  if (!parsed && problem.what.empty()) std::abort();
  if (rows > kMaxPairs) std::abort();
  return 0;
}
