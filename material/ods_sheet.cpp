/*
 * Reads one table of a spreadsheet's content.xml in a single pass. ReadOdsSheet gives ReadXmlPart
 * a Content handler, which receives start tags, text and end tags in file order. The handler
 * gathers a cell's text, then a row's cells, and hands them to the SheetWriter at the row's end,
 * when the repeats of both are known. Its flags and depths decide which text counts, so they rely
 * on each start tag being matched by an end tag. Table names are gathered even outside the table
 * read, for the message that lists them when none matched.
 */
#include "material/ods_sheet.h"

#include <algorithm>
#include <vector>

#include "material/ascii_case.h"
#include "material/workbook_xml.h"

namespace {

// A repeat count that is missing, malformed, zero or longer than ten digits counts as 1. Ten
// digits reach 9999999999, so n cannot overflow.
std::uint64_t Count(std::string_view text) {
  if (text.empty() || text.size() > 10) return 1;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 1;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n == 0 ? 1 : n;
}

class Content final : public XmlPartHandler {
 public:
  Content(std::string_view wanted, const WorkbookLimits& limits, SheetWriter& writer)
      : wanted_(wanted), limits_(limits), writer_(writer) {}

  std::vector<std::string> names;  // every table's
  std::string chosen;              // the one read
  bool found = false;

  bool Start(std::string_view name, const XmlAttributes& a) override {
    if (name == "table") {
      if (reading_) {
        ++nestedTables_;  // a table within a cell: its text is not the sheet's
        return true;
      }
      names.emplace_back(a.Get("name"));
      if (!found && Wanted(names.back())) {
        found = reading_ = true;
        chosen = names.back();
      }
      return true;
    }
    if (!reading_ || nestedTables_ > 0) return true;
    // Once inside a note, each start tag adds one and each end tag takes one off, so reading
    // resumes at the note's own end tag. Its paragraphs thus leave the cell's text and paragraph
    // count alone.
    if (skipped_ > 0 || name == "annotation" || name == "note") {
      ++skipped_;
      return true;
    }
    if (name == "table-row") {
      rowRepeats_ = Count(a.Get("number-rows-repeated"));
      cells_.clear();
      column_ = 0;
    } else if (name == "table-cell" || name == "covered-table-cell") {
      inCell_ = true;
      covered_ = name == "covered-table-cell";
      cellRepeats_ = Count(a.Get("number-columns-repeated"));
      text_.clear();
      paragraphs_ = 0;
      // Kept for a cell that turns out to have no paragraph; End then takes it as the text.
      value_ = a.Get("string-value");
      if (value_.empty()) value_ = a.Get("value");
    } else if (inCell_ && name == "p") {
      // The break goes before each paragraph but the first: "a" and "b" give "a\nb", with none at
      // the end.
      if (paragraphs_++ > 0) text_ += '\n';
      inParagraph_ = true;
    } else if (inParagraph_ && name == "s") {
      // The count is the file's own claim; the cap keeps one short tag from adding billions of
      // blanks.
      text_.append(std::min<std::uint64_t>(Count(a.Get("c")), 1024), ' ');
    } else if (inParagraph_ && name == "tab") {
      text_ += '\t';
    } else if (inParagraph_ && name == "line-break") {
      text_ += '\n';
    }
    return true;
  }

  bool Text(std::string_view text) override {
    if (reading_ && nestedTables_ == 0 && skipped_ == 0 && inParagraph_) {
      text_ += text;
      if (text_.size() > limits_.text) {
        problem = "is refused: a cell holds more than " + std::to_string(limits_.text >> 20) + " MB of text";
        return false;
      }
    }
    return true;
  }

  bool End(std::string_view name) override {
    if (!reading_) return true;
    if (name == "table") {
      if (nestedTables_ > 0) --nestedTables_;
      else reading_ = false;
      return true;
    }
    if (nestedTables_ > 0) return true;
    if (skipped_ > 0) {
      --skipped_;
      return true;
    }
    if (name == "p") {
      inParagraph_ = false;
    } else if (name == "table-cell" || name == "covered-table-cell") {
      inCell_ = false;
      if (paragraphs_ == 0 && !covered_) text_ = value_;
      // Cells further right than a sheet holds are not kept, however many
      // a repeat claims.
      if (!text_.empty() && !covered_)
        for (std::uint64_t k = 0; k < cellRepeats_ && column_ + k < limits_.columns; ++k)
          cells_.push_back({column_ + k, text_});
      // Moves on by the full repeat for empty and covered cells too, so that later cells keep
      // their columns: after a cell at column 0 repeated 3 times, the next is at 3.
      column_ += cellRepeats_;
    } else if (name == "table-row") {
      return RowEnd();
    }
    return true;
  }

 private:
  struct Cell {
    std::uint64_t column;
    std::string text;
  };

  bool Wanted(const std::string& name) const {
    return wanted_.empty() || name == wanted_ || AsciiLowered(name) == AsciiLowered(wanted_);
  }

  // A row's cells, as many times as it repeats; empty rows only move on.
  bool RowEnd() {
    // Only rows with text are held to the row bound, so a long run of empty rows at the sheet's
    // end is no error.
    if (!cells_.empty()) {
      if (row_ + rowRepeats_ > limits_.rows) {
        // row_ counts from 0 and the message from 1. With a bound of 100, a row at 98 repeated 5
        // times is reported as row 101, the first one past the bound.
        problem = "is refused: its sheet has text in row " + std::to_string(std::max(row_, limits_.rows) + 1) +
                  ", past the " + std::to_string(limits_.rows) + " rows a sheet holds";
        return false;
      }
      for (std::uint64_t k = 0; k < rowRepeats_; ++k)
        for (const Cell& cell : cells_)
          if (!writer_.Cell(row_ + k, cell.column, cell.text, problem)) return false;
    }
    row_ += rowRepeats_;
    return true;
  }

  std::string wanted_;
  const WorkbookLimits& limits_;
  SheetWriter& writer_;
  bool reading_ = false, inCell_ = false, covered_ = false, inParagraph_ = false;
  // The first two are depths, so that nested elements close in turn; paragraphs_ starts again at 0
  // with each cell.
  int nestedTables_ = 0, skipped_ = 0, paragraphs_ = 0;
  std::uint64_t row_ = 0, rowRepeats_ = 1, column_ = 0, cellRepeats_ = 1;
  std::string text_, value_;
  std::vector<Cell> cells_;
};

}  // namespace

bool ReadOdsSheet(ZipArchive& zip, std::string_view sheetName, const WorkbookLimits& limits, SheetText& out,
                  std::string& problem, std::uint64_t minColumns) {
  SheetWriter writer(out, limits, minColumns);
  Content content(sheetName, limits, writer);
  if (!ReadXmlPart(zip, "content.xml", limits.part, content, problem)) return false;
  writer.Finish();
  if (!content.found) {
    if (content.names.empty()) {
      problem = "holds no sheet";
      return false;
    }
    problem = "has no sheet named \"" + std::string(sheetName) + "\"; its sheets are ";
    for (std::size_t k = 0; k < content.names.size(); ++k) problem += (k ? ", \"" : "\"") + content.names[k] + "\"";
    return false;
  }
  // The name as the file spells it, which may differ in case from sheetName.
  out.sheet = content.chosen;
  return true;
}

