/*
 * Reads a sheet in passes over separate XML parts, each with its own handler: the list of sheets,
 * the relations that lead from a sheet's id to its part, the shared strings, and then the sheet
 * itself. The strings are loaded before the sheet because cells name them by index. Worksheet
 * works out each cell's place and text and hands them to SheetWriter, which builds the output. A
 * pass that fails ends the read with its problem.
 */
#include "material/xlsx_sheet.h"

#include <vector>

#include "material/ascii_case.h"
#include "material/workbook_xml.h"

namespace {

struct SheetEntry {
  std::string name, relation;
};

// xl/workbook.xml: the sheets' names and relations, in order.
class WorkbookSheets final : public XmlPartHandler {
 public:
  std::vector<SheetEntry> sheets;
  bool Start(std::string_view name, const XmlAttributes& a) override {
    // The relation is usually written r:id, which matches by its local name; sheetId is another
    // name and does not.
    if (name == "sheet") sheets.push_back({std::string(a.Get("name")), std::string(a.Get("id"))});
    return true;
  }
  bool Text(std::string_view) override { return true; }
  bool End(std::string_view) override { return true; }
};

// xl/_rels/workbook.xml.rels: the parts the workbook's relations point to.
class Relations final : public XmlPartHandler {
 public:
  struct Relation {
    std::string id, type, target;
  };
  std::vector<Relation> relations;
  bool Start(std::string_view name, const XmlAttributes& a) override {
    if (name == "Relationship")
      relations.push_back({std::string(a.Get("Id")), std::string(a.Get("Type")), std::string(a.Get("Target"))});
    return true;
  }
  bool Text(std::string_view) override { return true; }
  bool End(std::string_view) override { return true; }

  // The zip entry of a target, which is relative to xl/ unless absolute.
  static std::string Part(std::string_view target) {
    // "/xl/worksheets/sheet1.xml", "./worksheets/sheet1.xml" and "worksheets/sheet1.xml" all give
    // "xl/worksheets/sheet1.xml".
    if (target.starts_with('/')) return std::string(target.substr(1));
    while (target.starts_with("./")) target.remove_prefix(2);
    return "xl/" + std::string(target);
  }
};

// The text of <t> elements within the current element, phonetic runs
// (<rPh>, a reading over kanji) aside.
class RunText {
 public:
  void Start(std::string_view name) {
    // Counted rather than flagged, so that text is taken again only once the outermost <rPh> has
    // closed.
    if (name == "rPh") ++phonetic_;
    else if (name == "t" && phonetic_ == 0) inText_ = true;
  }
  void End(std::string_view name) {
    if (name == "rPh") --phonetic_;
    else if (name == "t") inText_ = false;
  }
  bool Taking() const { return inText_; }

 private:
  int phonetic_ = 0;
  bool inText_ = false;
};

// xl/sharedStrings.xml, kept in one buffer.
class SharedStrings final : public XmlPartHandler {
 public:
  explicit SharedStrings(const WorkbookLimits& limits) : limits_(limits) {}
  std::string pool;
  std::vector<std::size_t> ends;  // each string's end in pool

  // Strings "ab", "" and "cde" give the pool "abcde" and the ends 2, 2 and 5, so At(2) is the
  // three characters from 2. k must be below ends.size(), which CellEnd checks first.
  std::string_view At(std::size_t k) const {
    const std::size_t begin = k == 0 ? 0 : ends[k - 1];
    return std::string_view(pool).substr(begin, ends[k] - begin);
  }
  bool Start(std::string_view name, const XmlAttributes&) override {
    runs_.Start(name);
    return true;
  }
  bool Text(std::string_view text) override {
    if (!runs_.Taking()) return true;
    pool += text;
    if (pool.size() > limits_.text) {
      problem = "is refused: its shared strings hold more than " + std::to_string(limits_.text >> 20) + " MB";
      return false;
    }
    return true;
  }
  bool End(std::string_view name) override {
    runs_.End(name);
    // A string ends with its <si>, not with a <t>, so rich text in several runs stays one string.
    // An <si> without text still gets an entry, or the indexes after it would shift.
    if (name != "si") return true;
    if (ends.size() == limits_.sharedStrings) {
      problem = "is refused: its table of shared strings holds more than " + std::to_string(limits_.sharedStrings) +
                " strings";
      return false;
    }
    ends.push_back(pool.size());
    return true;
  }

 private:
  const WorkbookLimits& limits_;
  RunText runs_;
};

// "B12" as a column and a row from 0; false when it is not a reference.
bool CellReference(std::string_view ref, std::uint64_t& column, std::uint64_t& row) {
  std::size_t i = 0;
  column = 0;
  // Letters are digits in base 26 with A as 1: "AB12" gives 1 * 26 + 2 = 28, which becomes column
  // 27 from 0, and row 11. A fifth letter is left for the digit loop, which refuses it.
  for (; i < ref.size() && i < 4 && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) column = column * 26 + (ref[i] - 'A' + 1);
  if (i == 0 || i == ref.size()) return false;
  row = 0;
  for (std::size_t d = i; d < ref.size(); ++d) {
    if (ref[d] < '0' || ref[d] > '9' || d - i > 9) return false;
    row = row * 10 + static_cast<std::uint64_t>(ref[d] - '0');
  }
  // Rows are written from 1; a 0 would wrap round in the decrement below.
  if (row == 0) return false;
  --column;
  --row;
  return true;
}

bool Number(std::string_view text, std::uint64_t& value) {
  // Twelve digits cannot overflow 64 bits. A sign, a space or a decimal point is refused too.
  if (text.empty() || text.size() > 12) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

// A worksheet's cells, to the writer.
class Worksheet final : public XmlPartHandler {
 public:
  Worksheet(const SharedStrings& strings, SheetWriter& writer) : strings_(strings), writer_(writer) {}

  bool Start(std::string_view name, const XmlAttributes& a) override {
    if (name == "row") {
      std::uint64_t r;
      // A row without a usable number follows the one before it: after r="5", which is row_ 4, a
      // bare <row> is row_ 5. The first one is row 0.
      row_ = Number(a.Get("r"), r) && r > 0 ? r - 1 : started_ ? row_ + 1 : 0;
      started_ = true;
      // One before the first column, so that a cell without a reference lands on column 0.
      column_ = -1;
    } else if (name == "c") {
      std::uint64_t column, row;
      // Parsed into locals because CellReference may change them before it fails. Without a
      // reference the cell goes right of the last one: after C2, column 2, comes column 3.
      if (CellReference(a.Get("r"), column, row)) {
        column_ = static_cast<std::int64_t>(column);
        row_ = row;
      } else {
        ++column_;
      }
      type_ = a.Get("t");
      // Cleared for each cell, as one with neither <v> nor <is> would otherwise repeat the text
      // before it.
      value_.clear();
      inValue_ = false;
    } else if (name == "v") {
      inValue_ = true;
    } else if (name == "is") {
      inInline_ = true;
    }
    if (inInline_) runs_.Start(name);
    return true;
  }
  bool Text(std::string_view text) override {
    // Expat may deliver one text in several pieces, so they are appended. A formula's <f> sets
    // neither flag, so its text is left out.
    if (inValue_ || (inInline_ && runs_.Taking())) value_ += text;
    return true;
  }
  bool End(std::string_view name) override {
    if (inInline_) runs_.End(name);
    if (name == "v") inValue_ = false;
    else if (name == "is") inInline_ = false;
    else if (name == "c") return CellEnd();
    return true;
  }

 private:
  // Runs at the end of <c>, when the value is complete. Type "s" holds an index into the shared
  // strings and "b" a 0 or 1; other types go out as they are stored.
  bool CellEnd() {
    const auto column = static_cast<std::uint64_t>(column_ < 0 ? 0 : column_);
    if (type_ == "s") {
      std::uint64_t k;
      // A shared-string cell without an index is taken as empty, not as damage.
      if (value_.empty()) return true;
      if (!Number(value_, k) || k >= strings_.ends.size()) {
        problem = "is damaged: a cell in row " + std::to_string(row_ + 1) + " names shared string " + value_ +
                  ", which its table of " + std::to_string(strings_.ends.size()) + " strings does not hold";
        return false;
      }
      return writer_.Cell(row_, column, strings_.At(k), problem);
    }
    if (type_ == "b") return writer_.Cell(row_, column, value_ == "1" ? "TRUE" : value_ == "0" ? "FALSE" : value_, problem);
    return writer_.Cell(row_, column, value_, problem);
  }

  const SharedStrings& strings_;
  SheetWriter& writer_;
  RunText runs_;
  std::uint64_t row_ = 0;
  std::int64_t column_ = -1;
  bool started_ = false, inValue_ = false, inInline_ = false;
  std::string type_, value_;
};

}  // namespace

bool ReadXlsxSheet(ZipArchive& zip, std::string_view sheetName, const WorkbookLimits& limits, SheetText& out,
                   std::string& problem, std::uint64_t minColumns) {
  WorkbookSheets workbook;
  if (!ReadXmlPart(zip, "xl/workbook.xml", limits.part, workbook, problem)) return false;
  Relations relations;
  // A missing relations part is passed over here; the sheet then finds no target and is reported
  // below as having no part.
  if (zip.Find("xl/_rels/workbook.xml.rels") >= 0 &&
      !ReadXmlPart(zip, "xl/_rels/workbook.xml.rels", limits.part, relations, problem))
    return false;
  if (workbook.sheets.empty()) {
    problem = "holds no sheet";
    return false;
  }
  const SheetEntry* chosen = &workbook.sheets.front();
  if (!sheetName.empty()) {
    // The exact pass goes first, so that with sheets "data" and "Data" asking for "Data" gives the
    // second.
    chosen = nullptr;
    for (const SheetEntry& s : workbook.sheets)
      if (!chosen && s.name == sheetName) chosen = &s;
    for (const SheetEntry& s : workbook.sheets)
      if (!chosen && AsciiLowered(s.name) == AsciiLowered(sheetName)) chosen = &s;
    if (!chosen) {
      problem = "has no sheet named \"" + std::string(sheetName) + "\"; its sheets are ";
      for (std::size_t k = 0; k < workbook.sheets.size(); ++k)
        problem += (k ? ", \"" : "\"") + workbook.sheets[k].name + "\"";
      return false;
    }
  }
  // This name for the strings holds unless a relation of that type gives another.
  std::string sheetPart, stringsPart = "xl/sharedStrings.xml";
  for (const Relations::Relation& r : relations.relations) {
    if (r.id == chosen->relation) sheetPart = Relations::Part(r.target);
    if (r.type.ends_with("/sharedStrings")) stringsPart = Relations::Part(r.target);
  }
  if (sheetPart.empty()) {
    problem = "is damaged: its sheet \"" + chosen->name + "\" has no part";
    return false;
  }
  SharedStrings strings(limits);
  // The strings part is optional, as a sheet may hold just numbers or inline text. The table is
  // then empty, and a cell that names a shared string is reported as damage.
  if (zip.Find(stringsPart) >= 0 && !ReadXmlPart(zip, stringsPart, limits.part, strings, problem)) return false;
  out.sheet = chosen->name;
  SheetWriter writer(out, limits, minColumns);
  Worksheet sheet(strings, writer);
  if (!ReadXmlPart(zip, sheetPart, limits.part, sheet, problem)) return false;
  // No later cell closes the last row, so this is what pads it.
  writer.Finish();
  return true;
}
