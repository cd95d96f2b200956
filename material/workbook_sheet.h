#pragma once
// One sheet of a workbook as the text of a word list: its rows as lines,
// its cells separated by tabs, each cell's text in double quotes (so that
// tabs, line breaks, quotes and a leading '#' stay text), with the sheet's
// row of every line for messages. The sheet readers (xlsx_sheet.h,
// ods_sheet.h) hand it their cells; it holds the bounds every reader keeps.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct WorkbookLimits {
  std::uint64_t part = std::uint64_t{256} << 20;  // one XML part, unpacked
  std::size_t sharedStrings = std::size_t{1} << 20;
  std::size_t text = std::size_t{128} << 20;  // a sheet's text, and its shared strings'
  std::uint64_t rows = std::uint64_t{1} << 20;
  std::uint64_t columns = 16384;  // cells further right are left out
};

struct SheetText {
  std::string sheet;            // its name
  std::string text;             // as a word list
  std::vector<int> rowOfLine;   // the sheet's row (from 1) of each line (from 1) of text
  int RowOf(int line) const {
    return line >= 1 && static_cast<std::size_t>(line) <= rowOfLine.size() ? rowOfLine[line - 1] : line;
  }
};

// Every row with a cell is given as many columns as the first such row
// has, and at least minColumns: in a sheet an empty cell is there all the
// same, so that a row whose last cells are empty is not a short row.
class SheetWriter {
 public:
  SheetWriter(SheetText& out, const WorkbookLimits& limits, std::uint64_t minColumns)
      : out_(out), limits_(limits), width_(minColumns) {
    out_.text.clear();
    out_.rowOfLine.assign(1, 1);
  }
  // A cell's text at row and column (from 0), cells in the order of the
  // sheet; an empty one is nothing. False with problem past the bounds.
  bool Cell(std::uint64_t row, std::uint64_t column, std::string_view text, std::string& problem);
  // After the last cell.
  void Finish() { EndRow(); }

 private:
  void EndRow();

  SheetText& out_;
  const WorkbookLimits& limits_;
  std::uint64_t width_;                 // the columns a row is given
  bool widthKnown_ = false;             // from the first row with a cell
  std::uint64_t row_ = 0, column_ = 0;  // of the last cell written
  bool inRow_ = false;                  // a cell was written in row_
};
