// Workbooks read directly: sheets of .xlsx and .ods as Excel and LibreOffice
// write them (zips put together here), the choice of a sheet, the word
// list's rules over their cells, and hostile workbooks with their bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "material/ods_sheet.h"
#include "material/workbook.h"
#include "material/xlsx_sheet.h"
#include "support/zip_bytes.h"

namespace {

using Row = std::vector<std::string>;  // line, String #1, String #2, image name

// What one call of ParseWorkbook gave, gathered in one value so that a test can check the rows,
// the notes and the labels in the settings together. problem is of use when ok is false.
struct Parsed {
  bool ok = false;
  std::vector<Row> rows;
  WordListNotes notes;
  PackSettings settings;
  InputProblem problem;
};

// Runs ParseWorkbook over the bytes of a whole workbook. fields gives the columns to read, counted
// from 1, as {2, 3} for B and C; left empty, the reader makes its own choice.
Parsed Parse(const std::string& bytes, const std::string& sheet = "", std::vector<int> fields = {}) {
  Parsed p;
  WordListOptions options;
  options.sheet = sheet;
  options.fields = std::move(fields);
  p.ok = ParseWorkbook(
      bytes, options, p.settings,
      [&](const WordRowView& r) {
        // Each field is copied into a string of its own, so the rows stay valid after the callback
        // returns. The line number becomes text so that a whole row compares as one vector of
        // strings.
        p.rows.push_back({std::to_string(r.line), std::string(r.string1), std::string(r.string2),
                          std::string(r.imageName)});
      },
      p.notes, p.problem);
  return p;
}

const char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
const char kMain[] = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

// An .xlsx as Excel writes it: sheets named in workbook.xml, found through
// its relations, with a table of shared strings.
std::string Xlsx(const std::vector<std::pair<std::string, std::string>>& sheets, const std::string& strings,
                 bool deflate = true) {
  std::string workbook = std::string(kXmlDeclaration) + "<workbook " + kMain +
                         " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                         "<bookViews><workbookView/></bookViews><sheets>";
  // The shared strings take rId9 while the sheets count up from rId1, so a book made here can have
  // at most eight sheets before two relations share an id.
  std::string relations = std::string(kXmlDeclaration) +
                          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                          "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                          "relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>";
  std::vector<zip_bytes::Entry> entries = {
      {"[Content_Types].xml", std::string(kXmlDeclaration) + "<Types/>", deflate},
      {"_rels/.rels", std::string(kXmlDeclaration) + "<Relationships/>", deflate}};
  for (std::size_t k = 0; k < sheets.size(); ++k) {
    // Sheets count from 1 in ids and part names: k = 0 gives rId1 and worksheets/sheet1.xml. The
    // id ties the sheet element in workbook.xml to its relation, and the relation's target leads
    // to the part, so all three must agree.
    const std::string id = "rId" + std::to_string(k + 1), part = "worksheets/sheet" + std::to_string(k + 1) + ".xml";
    workbook += "<sheet name=\"" + sheets[k].first + "\" sheetId=\"" + std::to_string(k + 1) + "\" r:id=\"" + id +
                "\"/>";
    // The second sheet's target is absolute, as some writers give it.
    relations += "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                 "relationships/worksheet\" Target=\"" + (k == 1 ? "/xl/" : "") + part + "\"/>";
    // A relative target counts from the xl folder, so the entry's name in the zip needs the prefix
    // that the target leaves out. The sheet's rows go in as given, which lets a test pass broken
    // XML.
    entries.push_back({"xl/" + part,
                       std::string(kXmlDeclaration) + "<worksheet " + kMain + "><dimension ref=\"A1:C9\"/><sheetData>" +
                           sheets[k].second + "</sheetData><pageMargins left=\"0.7\"/></worksheet>",
                       deflate});
  }
  // The workbook and its relations go in after the loop, which adds one element to each of them
  // for every sheet; their closing tags are put on only here.
  entries.push_back({"xl/workbook.xml", workbook + "</sheets></workbook>", deflate});
  entries.push_back({"xl/_rels/workbook.xml.rels", relations + "</Relationships>", deflate});
  // With no strings the part is left out, though the relation to it stays.
  if (!strings.empty())
    entries.push_back({"xl/sharedStrings.xml",
                       std::string(kXmlDeclaration) + "<sst " + kMain + " count=\"9\" uniqueCount=\"9\">" + strings +
                           "</sst>",
                       deflate});
  return zip_bytes::Zip(entries);
}

// An .ods as LibreOffice writes it: the stored mimetype first, its tables in
// content.xml.
std::string Ods(const std::string& tables) {
  // Only the tables differ from test to test. They go in unescaped, between the calculation
  // settings and the named expressions, so a reader has to pass over elements beside the tables.
  return zip_bytes::Zip(
      {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
       {"content.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" "
        "office:version=\"1.3\"><office:body><office:spreadsheet><table:calculation-settings/>" +
            tables + "<table:named-expressions/></office:spreadsheet></office:body></office:document-content>",
        true},
       {"META-INF/manifest.xml", "<manifest:manifest/>", true}});
}

// The value of a t="s" cell: an index into the shared strings, counted from 0. S(3) names the
// fourth entry of kStrings, "le chat".
std::string S(int k) { return "<v>" + std::to_string(k) + "</v>"; }

// Entries 0 to 5, named through S. Entry 3 is rich text whose two runs join to "le chat", the
// space kept at the end of the first. Entry 4 carries a phonetic reading that must not reach the
// text. Entry 5 has a line break, an escaped ampersand and quotes, all of which must come through
// as characters.
const std::string kStrings =
    "<si><t>English</t></si><si><t>French</t></si><si><t>the cat</t></si>"
    "<si><r><rPr><b/><sz val=\"11\"/></rPr><t xml:space=\"preserve\">le </t></r><r><t>chat</t></r></si>"
    "<si><t>漢字</t><rPh sb=\"0\" eb=\"2\"><t>かんじ</t></rPh><phoneticPr fontId=\"1\"/></si>"
    "<si><t xml:space=\"preserve\">two\nlines &amp; \"quotes\"</t></si>";

const std::string kWords =
    "<row r=\"1\" spans=\"1:2\"><c r=\"A1\" s=\"1\" t=\"s\">" + S(0) + "</c><c r=\"B1\" t=\"s\">" + S(1) + "</c></row>"
    "<row r=\"2\"><c r=\"A2\" t=\"s\">" + S(2) + "</c><c r=\"B2\" t=\"s\">" + S(3) + "</c></row>"
    "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>the dog</t></is></c>"
    "<c r=\"B4\" t=\"str\"><f>CONCAT(\"le \",\"chien\")</f><v>le chien</v></c></row>"
    "<row r=\"5\"><c r=\"A5\" t=\"s\">" + S(4) + "</c><c r=\"B5\" t=\"s\">" + S(5) + "</c></row>"
    "<row r=\"6\"><c r=\"A6\"><v>42</v></c><c r=\"B6\" t=\"b\"><v>1</v></c><c r=\"C6\" t=\"e\"><v>#N/A</v></c></row>"
    "<row r=\"7\"><c r=\"A7\" t=\"s\">" + S(2) + "</c><c r=\"B7\" s=\"3\"/></row>";

TEST(Xlsx, TheFirstSheetWithTheWordListsRules) {
  // No sheet is asked for, so the first is read; a row "a", "b" in the result would have come from
  // Other.
  const Parsed p = Parse(Xlsx({{"Words", kWords}, {"Other", "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t>"
                                                            "</is></c><c r=\"B1\" t=\"inlineStr\"><is><t>b</t></is>"
                                                            "</c></row>"}},
                              kStrings));
  ASSERT_TRUE(p.ok) << p.problem.what;
  // Row 1 is missing because its cells became the two labels, and row 7 because its String #2 is
  // empty. The boolean 1 reads as TRUE, as a sheet shows it. The error in C6 gives no image name,
  // only the last warning.
  EXPECT_EQ(p.rows, (std::vector<Row>{{"2", "the cat", "le chat", ""},
                                      {"4", "the dog", "le chien", ""},
                                      {"5", "漢字", "two\nlines & \"quotes\"", ""},
                                      {"6", "42", "TRUE", ""}}));
  EXPECT_EQ(p.settings.label1.value_or(""), "English");
  EXPECT_EQ(p.settings.label2.value_or(""), "French");
  std::vector<std::string> warnings;
  for (const InputProblem& w : p.notes.warnings) warnings.push_back(std::to_string(w.line) + ": " + w.what);
  // Lines are the sheet's rows; row 7 has no String #2.
  ASSERT_EQ(warnings.size(), 3u) << testing::PrintToString(warnings);
  // rfind with position 0 finds the text only at the very start, so this tests a prefix and leaves
  // the rest of the message free. The two checks below accept their text anywhere.
  EXPECT_EQ(warnings[0].rfind("1: the first row (\"English\", \"French\") names the columns", 0), 0u);
  EXPECT_NE(warnings[1].find("1 row was left out: String #1 or String #2 is empty"), std::string::npos);
  EXPECT_NE(warnings[2].find("column 3 holds text, not names of pictures (such as \"#N/A\")"), std::string::npos);
}

TEST(Xlsx, TheSheetNamedAndStoredEntries) {
  // The words start in column B and row 3, so the result shows that columns are counted from A,
  // not from the first cell present, and that the line is the sheet's own row number.
  const std::string other = "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>a</t></is></c>"
                            "<c r=\"C3\" t=\"inlineStr\"><is><t>b</t></is></c></row>";
  // The false stores the entries without compression, the other way a zip can hold them. Week 2 is
  // the second sheet, so reading it also follows the absolute target.
  const std::string book = Xlsx({{"Words", kWords}, {"Week 2", other}}, kStrings, false);
  // The second spelling differs only in case and must find the same sheet.
  for (const char* name : {"Week 2", "week 2"}) {
    const Parsed p = Parse(book, name, {2, 3});
    ASSERT_TRUE(p.ok) << p.problem.what;
    EXPECT_EQ(p.rows, (std::vector<Row>{{"3", "a", "b", ""}}));
  }
  const Parsed p = Parse(book, "Week 3");
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.problem.what, "has no sheet named \"Week 3\"; its sheets are \"Words\", \"Week 2\"");
}

// Only the opening tag, for cells whose content is more than one plain paragraph; whoever uses it
// writes the content and closes the cell.
const std::string kCell = "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\">";

// A whole text cell with one paragraph. The attributes follow a closing quote directly, so they
// must begin with a space, and the text goes in as XML, so it must already be escaped.
std::string Cell(const std::string& text, const std::string& attributes = "") {
  return "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\"" + attributes + "><text:p>" +
         text + "</text:p></table:table-cell>";
}

TEST(Ods, CellsSpannedRepeatedAndAsShown) {
  // Rows carry no numbers here, so lines come from counting, repeats included: the heading is row
  // 1, the repeated cat row is 2 and 3, the spanned dog is 4, "gleich" is 5, the house is 6 and
  // "three" is 7. The empty run after them must end quietly, without a row or an error for each of
  // its 1048560 rows.
  const std::string table =
      "<table:table table:name=\"Vocabulary\" table:style-name=\"ta1\"><office:forms/>"
      "<table:table-column table:style-name=\"co1\" table:number-columns-repeated=\"3\"/>"
      "<table:table-row>" + Cell("Deutsch") + Cell("English") + "</table:table-row>"
      "<table:table-row table:number-rows-repeated=\"2\">" + Cell("die Katze") + Cell("the cat") + "</table:table-row>"
      // A cell spanned over two columns, the covered one after it.
      "<table:table-row>" + Cell("der Hund", " table:number-columns-spanned=\"2\" table:number-rows-spanned=\"1\"") +
      "<table:covered-table-cell/>" + Cell("the dog") + "</table:table-row>"
      "<table:table-row>" + Cell("gleich", " table:number-columns-repeated=\"2\"") + "</table:table-row>"
      // Spaces, tabs, line breaks, spans and paragraphs as written; a note left out.
      "<table:table-row>" + kCell +
      "<office:annotation><dc:creator>me</dc:creator><text:p>a note</text:p></office:annotation>"
      "<text:p>das<text:s/>Haus<text:s text:c=\"2\"/>(n.)</text:p></table:table-cell>" + kCell +
      "<text:p><text:span text:style-name=\"T1\">the</text:span> house<text:tab/>home</text:p>"
      "<text:p>the<text:line-break/>building</text:p></table:table-cell></table:table-row>"
      // A number with no text shown but its value.
      "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"3\"/>" + Cell("three") +
      "</table:table-row>"
      // The empty rows and cells a sheet saves to its end.
      "<table:table-row table:number-rows-repeated=\"1048560\"><table:table-cell table:number-columns-repeated="
      "\"1024\"/></table:table-row>"
      "</table:table><table:table table:name=\"Other\"><table:table-row>" + Cell("a") + Cell("b") +
      "</table:table-row></table:table>";
  const Parsed p = Parse(Ods(table));
  ASSERT_TRUE(p.ok) << p.problem.what;
  // In row 6 a space element without a count is one space and the one with a count of 2 is two.
  // Both a line break and the start of a second paragraph become a newline, so the second cell
  // spans three lines. The annotation's "a note" must not appear.
  EXPECT_EQ(p.rows, (std::vector<Row>{{"2", "die Katze", "the cat", ""},
                                      {"3", "die Katze", "the cat", ""},
                                      {"5", "gleich", "gleich", ""},
                                      {"6", "das Haus  (n.)", "the house\thome\nthe\nbuilding", ""},
                                      {"7", "3", "three", ""}}));
  EXPECT_EQ(p.settings.label1.value_or(""), "Deutsch");
  // Row 4's String #2 is the covered cell: the row is left out; --fields takes
  // its third column (where the other rows are empty).
  const Parsed dog = Parse(Ods(table), "", {1, 3});
  ASSERT_TRUE(dog.ok) << dog.problem.what;
  EXPECT_EQ(dog.rows, (std::vector<Row>{{"4", "der Hund", "the dog", ""}}));
  const Parsed other = Parse(Ods(table), "other");
  ASSERT_TRUE(other.ok) << other.problem.what;
  // The name is found in spite of its small first letter, and the count of rows starts again at 1
  // in each table.
  EXPECT_EQ(other.rows, (std::vector<Row>{{"1", "a", "b", ""}}));
  EXPECT_EQ(Parse(Ods(table), "Sheet9").problem.what,
            "has no sheet named \"Sheet9\"; its sheets are \"Vocabulary\", \"Other\"");
}

TEST(Workbooks, OthersGetTheMessageAndAreNotReadable) {
  EXPECT_TRUE(IsReadableWorkbook(Xlsx({{"Words", kWords}}, kStrings)));
  EXPECT_TRUE(IsReadableWorkbook(Ods("<table:table table:name=\"a\"/>")));
  // A zip with neither an .xlsx workbook nor an .ods content part. IsReadableWorkbook says no, and
  // parsing it all the same gives the fixed message and not a complaint about a damaged file.
  const std::string numbers = zip_bytes::Zip({{"Index/Document.iwa", "\1"}});
  EXPECT_FALSE(IsReadableWorkbook(numbers));
  EXPECT_EQ(Parse(numbers).problem.what, kUnreadWorkbookMessage);
  // An .ods whose content is sound but has no table at all is a different failure from an unknown
  // kind of workbook, with its own message.
  EXPECT_EQ(Parse(Ods("")).problem.what, "holds no sheet");
}

// Hostile workbooks stop at their bounds with a message, quickly.
TEST(Workbooks, HostileOnesAreRefusedWithTheirBound) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string what;  // the start of the message
  };
  // Each entity is ten of the one before: a is 10 letters, b 100, c 1000 and d 10000, so the
  // string's eight d's would come to 80000 letters. The expected message speaks of the document
  // type and not of size, so the refusal does not depend on how far the entities would grow.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
      "<sst><si><t>&d;&d;&d;&d;&d;&d;&d;&d;</t></si></sst>";
  std::string laughBook = Xlsx({{"Words", kWords}}, "");
  // Put together by hand, since Xlsx wraps the strings in its own sst element and leaves no place
  // for a document type. No relation names xl/sharedStrings.xml, yet it is the only part with a
  // document type, so the expected refusal must come from reading it.
  const std::vector<zip_bytes::Entry> withLaughs = {
      {"xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"W\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
                                     "</Relationships>"},
      {"xl/sharedStrings.xml", laughs},
      {"xl/worksheets/sheet1.xml", "<worksheet><sheetData/></worksheet>"}};
  // Two non-empty cells in a row repeated two billion times. Unlike the empty run in the Ods test,
  // these rows hold text, so the first one past the sheet's end, 1048577, must stop the reading.
  std::string manyRows = "<table:table table:name=\"a\"><table:table-row table:number-rows-repeated=\"2000000000\">" +
                         Cell("x") + Cell("y") + "</table:table-row></table:table>";
  // The messages keep two kinds apart: "is refused" for a workbook past a bound or with a document
  // type, "is damaged" for one that contradicts itself. Index 7 is damage because a table of one
  // string holds only index 0; the broken XML closes its row while a cell is still open.
  const Case cases[] = {
      {"billion_laughs", zip_bytes::Zip(withLaughs), "is refused: it declares a document type"},
      {"repeated_rows", Ods(manyRows), "is refused: its sheet has text in row 1048577, past the 1048576 rows"},
      {"shared_string_out_of_range",
       Xlsx({{"W", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>"}}, "<si><t>a</t></si>"),
       "is damaged: a cell in row 1 names shared string 7, which its table of 1 strings does not hold"},
      {"not_xml", Xlsx({{"W", "<row><c></row>"}}, ""), "is damaged: its xl/worksheets/sheet1.xml is not well-formed"},
      {"row_past_the_sheet",
       Xlsx({{"W", "<row r=\"2000000\"><c r=\"A2000000\" t=\"inlineStr\"><is><t>a</t></is></c></row>"}}, ""),
       "is refused: its sheet has text in row 2000000"},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.bytes);
    EXPECT_FALSE(p.ok) << c.name;
    // Only the start is compared, so a message may go on with further advice. The whole of it is
    // printed when the check fails.
    EXPECT_EQ(p.problem.what.rfind(c.what, 0), 0u) << c.name << ": " << p.problem.what;
  }
}

// Calls the two sheet readers directly instead of going through Parse, so that it can hand them
// limits of its own. Small bounds let small inputs reach them: 1 << 20 bytes for a part is the 1
// MB of the message, and the padding of 3 << 20 spaces is three times that.
TEST(Workbooks, TheirPartsStringsAndCellsAreBounded) {
  WorkbookLimits limits;
  limits.part = 1 << 20;
  limits.sharedStrings = 100;
  SheetText sheet;
  std::string problem;
  // A zip bomb: a sheet that unpacks past the cap.
  std::string padding(3 << 20, ' ');
  ZipArchive bomb;
  const std::string bombBytes = Xlsx({{"W", padding}}, "");
  ASSERT_TRUE(bomb.Open(bombBytes, 100, problem)) << problem;
  EXPECT_FALSE(ReadXlsxSheet(bomb, "", limits, sheet, problem));
  EXPECT_EQ(problem, "is refused: its xl/worksheets/sheet1.xml unpacks to more than 1 MB (a zip bomb?)");
  // A shared-string table past its bound.
  std::string strings;
  // 101 strings, one more than the limit of 100. They are empty, so it is their number that counts
  // and not their length.
  for (int k = 0; k < 101; ++k) strings += "<si/>";
  ZipArchive many;
  // The sheet has no cells, so the bound must hold for the table itself, whether or not a cell
  // names a string in it.
  const std::string manyBytes = Xlsx({{"W", ""}}, strings);
  ASSERT_TRUE(many.Open(manyBytes, 100, problem)) << problem;
  EXPECT_FALSE(ReadXlsxSheet(many, "", limits, sheet, problem));
  EXPECT_EQ(problem, "is refused: its table of shared strings holds more than 100 strings");
  // Cells repeated past a sheet's width stop at its last column.
  ZipArchive wide;
  const std::string wideBytes = Ods("<table:table table:name=\"a\"><table:table-row>" +
                                    Cell("x", " table:number-columns-repeated=\"2000000000\"") +
                                    "</table:table-row></table:table>");
  ASSERT_TRUE(wide.Open(wideBytes, 100, problem)) << problem;
  // This one succeeds: columns past the last are dropped, where text in rows past the last is
  // refused.
  ASSERT_TRUE(ReadOdsSheet(wide, "", WorkbookLimits{}, sheet, problem)) << problem;
  // 16384 columns of three characters and a tab, less the tab that the last column does not have:
  // 65535. No line break follows the row.
  EXPECT_EQ(sheet.text.size(), 16384u * 4 - 1);  // "x" in quotes and a tab, each column
}

}  // namespace
