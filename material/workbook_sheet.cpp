/*
 * Appends cells to the text as quoted fields, filling skipped columns with tabs and skipped rows
 * with blank lines; a row is padded to its width when a later row's cell or Finish closes it.
 */
#include "material/workbook_sheet.h"

#include <algorithm>

bool SheetWriter::Cell(std::uint64_t row, std::uint64_t column, std::string_view text, std::string& problem) {
  if (text.empty() || column >= limits_.columns) return true;
  if (row >= limits_.rows) {
    problem = "is refused: its sheet has text in row " + std::to_string(row + 1) + ", past the " +
              std::to_string(limits_.rows) + " rows a sheet holds";
    return false;
  }
  if (row < row_ || (row == row_ && inRow_ && column <= column_)) return true;  // out of order: not the sheet's
  // From row_ 0 to row 3 this adds three line ends and the sheet rows 2, 3 and 4.
  for (; row_ < row; ++row_) {
    EndRow();
    out_.text += '\n';
    out_.rowOfLine.push_back(static_cast<int>(row_ + 2));
    inRow_ = false;
  }
  out_.text.append(column - (inRow_ ? column_ : 0), '\t');
  out_.text += '"';
  for (char c : text) {
    out_.text += c;
    if (c == '"') out_.text += '"';
    // A line break inside a cell starts a new line of text that still belongs to the same sheet
    // row.
    if (c == '\n') out_.rowOfLine.push_back(static_cast<int>(row + 1));
  }
  out_.text += '"';
  column_ = column;
  inRow_ = true;
  if (out_.text.size() > limits_.text) {
    problem = "is refused: its sheet holds more than " + std::to_string(limits_.text >> 20) + " MB of text";
    return false;
  }
  return true;
}

void SheetWriter::EndRow() {
  if (!inRow_) return;
  if (!widthKnown_) width_ = std::max(width_, column_ + 1);
  widthKnown_ = true;
  if (column_ + 1 < width_) out_.text.append(width_ - column_ - 1, '\t');
  inRow_ = false;
}
