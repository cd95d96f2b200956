/*
 * Tells the format from the zip's entries, has the matching reader turn one sheet into
 * tab-separated text, and runs the word list parser over that text. Line numbers that come back
 * from the parser are turned into sheet rows through SheetText before the caller sees them.
 */
#include "material/workbook.h"

#include <algorithm>

#include "material/anki_package.h"
#include "material/ods_sheet.h"
#include "material/workbook_sheet.h"
#include "material/xlsx_sheet.h"
#include "material/zip_archive.h"

namespace {

enum class Format { xlsx, ods, other };

Format FormatOf(ZipArchive& zip) {
  if (zip.Find("xl/workbook.xml") >= 0) return Format::xlsx;
  const int mimetype = zip.Find("mimetype");
  std::string type, ignored;
  // The prefix match also takes longer types, such as the one ending in "spreadsheet-template".
  if (mimetype >= 0 && zip.ReadAll(mimetype, 256, type, ignored) &&
      type.starts_with("application/vnd.oasis.opendocument.spreadsheet") && zip.Find("content.xml") >= 0)
    return Format::ods;
  return Format::other;
}

bool OpenZip(std::string_view bytes, ZipArchive& zip) {
  std::string ignored;
  return LooksLikeZip(bytes) && zip.Open(bytes, PackageLimits{}.entries, ignored);
}

}  // namespace

bool IsReadableWorkbook(std::string_view bytes) {
  ZipArchive zip;
  return OpenZip(bytes, zip) && FormatOf(zip) != Format::other;
}

bool ParseWorkbook(std::string_view bytes, const WordListOptions& options, PackSettings& settings,
                   const WordRowSink& sink, WordListNotes& notes, InputProblem& problem,
                   const WorkbookLimits& limits) {
  problem = InputProblem{};
  notes = WordListNotes{};
  ZipArchive zip;
  // Bytes that do not open as a zip count as other, so they get the same message as an unknown
  // format.
  const Format format = OpenZip(bytes, zip) ? FormatOf(zip) : Format::other;
  SheetText sheet;
  std::string why;
  // Rows are given the columns --fields takes, empty cells and all.
  std::uint64_t columns = 3;
  // Fields 2 and 5 give 5 columns; fields 1 and 2 leave it at 3.
  for (int field : options.fields) columns = std::max<std::uint64_t>(columns, static_cast<std::uint64_t>(field));
  const bool read = format == Format::xlsx ? ReadXlsxSheet(zip, options.sheet, limits, sheet, why, columns)
                    : format == Format::ods ? ReadOdsSheet(zip, options.sheet, limits, sheet, why, columns)
                                            : (why = kUnreadWorkbookMessage, false);
  if (!read) {
    problem.what = why;
    return false;
  }
  // The sheet's text: tab-separated, every cell quoted.
  WordListOptions sheetOptions = options;
  // The readers write tabs, so a separator asked for by the caller must not reach the parser.
  sheetOptions.separator = "\t";
  const bool parsed = ParseWordList(
      sheet.text, sheetOptions, settings,
      [&](const WordRowView& row) {
        WordRowView onSheet = row;
        onSheet.line = sheet.RowOf(row.line);
        sink(onSheet);
      },
      notes, problem);
  for (InputProblem& w : notes.warnings) w.line = sheet.RowOf(w.line);
  // RowOf returns a number outside its table unchanged, so a line of 0 stays 0.
  problem.line = sheet.RowOf(problem.line);
  // Set after the parse, so that it replaces what the parser may have put there.
  notes.separator = "the cells of sheet \"" + sheet.sheet + "\"";
  return parsed;
}
