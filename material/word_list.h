#pragma once
// The word-list text a new pack is made from: a spreadsheet's CSV or text,
// a flash-card program's plain-text export, or a list typed by hand, in any
// of the encodings of text_encoding.h. One pair per row: String #1, String #2
// and an optional image, from the columns --fields names (by number, or by
// the names in a first row; the first two and the third by default; more
// columns are left alone). The separator is what a header line or
// --separator says (several characters kept as given), else the one of
// tab, semicolon, comma and pipe that gives the first 50 records one column
// count, records read quote-aware. A field that starts with a double quote
// runs to the next lone double quote and may hold the separator, line
// breaks and doubled quotes (""); in a tab-separated file a field that only
// begins with a quote is text. Rows end with LF, CR LF or CR; empty lines
// and blank rows (separators and blanks only: counted in one warning) are
// skipped. A first row of column names (column_names.h, or the labels
// given) is left out and gives the labels when none are given. The third
// column is a picture only where it names a picture file or holds an <img>;
// otherwise it is left out, with one warning. A cloze deletion in String #1
// is shown as a card shows it, a pair per deletion number.
//
// A list that gives the pack's own header lines (#title:, #label1:, ...,
// as dump writes a pack) is written for the tool and taken as it stands: no
// header row, blank row, picture or plain-text cloze is guessed at, so that
// a dump makes the same pack again.
//
// Header lines at the top, in the form a flash-card program's plain-text
// export writes them:
//   #separator:Tab|Comma|Semicolon|Pipe|Space or a single character
//   #html:true|false            with true, fields are HTML and the export's
//                               markup (sound, cloze, furigana) is rendered as
//                               a card shows it (see html_text.h); the image
//                               is the first <img> when no column gives one
//   #columns:NAMES              names of the columns (read as a remark)
//   #notetype column:N, #deck column:N, #tags column:N, #guid column:N
//                               1-based columns that are left out
// and the pack's own:
//   #title:, #label1:, #label2:  text; a value in double quotes is taken as
//                               it stands (blanks at its ends, line breaks,
//                               "" for a quote), otherwise blanks at its ends
//                               are dropped
//   #min-time1:, #min-time2:, #iterations-a:, #iterations-b:  0 to 999
//   #images:on|off, #placement:inRunA|inRunB|always
// The export's other header lines (#notetype:, #deck:, #tags:, #if matches:)
// and remarks without a colon are ignored; any other "#name:" line at the
// top is warned about. The first line that does not start with '#' is the
// first row (left out with --header-row); a first String #1 that starts with
// '#' is written in quotes.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "material/html_text.h"
#include "material/pack_settings.h"

// A pack numbers its pairs with signed 16-bit keys, so it holds at most
// this many.
inline constexpr std::size_t kMaxPairs = 32767;

struct WordRow {
  int line = 0;  // the line the row starts on
  std::string string1;
  std::string string2;
  std::string imageName;  // empty for none
};

// What is wrong with the text, and where (line 0: the whole text).
struct InputProblem {
  int line = 0;
  std::string what;
};

// How to read a list, from the command line.
struct WordListOptions {
  std::string separator;    // --separator: a name or one character; empty to detect
  // --fields: String #1, String #2[, image], from 1. Without an image column,
  // or where its field is empty, HTML rows take the first <img> of any field.
  std::vector<int> fields;
  // --fields by names (a package's note fields, or a header row's cells), in
  // place of numbers.
  std::vector<std::string> fieldNames;
  bool headerRow = false;   // --header-row: the first row names the columns
  Furigana furigana = Furigana::both;
  // Labels given on the command line, for telling a row of column names.
  std::vector<std::string> labels;
  std::string sheet;  // --sheet: a workbook's sheet by name; empty for the first
};

// What reading found besides the rows: the encoding and separator it took,
// and what create warns about.
struct WordListNotes {
  std::string encoding;   // EncodingName of the text
  bool notUtf8 = false;   // read as Windows-1252
  std::string separator;  // its name ("tab", "comma", ...) or the character
  bool html = false;
  std::vector<InputProblem> warnings;
};

// --fields A,B[,C]; false with what is wrong. Numbers from 1 go to fields;
// when any part is not a number, all parts go to names instead.
bool ParseFields(std::string_view text, std::vector<int>& fields, std::vector<std::string>& names,
                 std::string& problem);
bool ParseFields(std::string_view text, std::vector<int>& fields, std::string& problem);
// The separator a name (Tab, Comma, Semicolon, Pipe, Space, any case) or a
// single character stands for; false with what is wrong.
bool SeparatorNamed(std::string_view text, std::string& separator, std::string& problem);

struct WordList {
  PackSettings settings;  // from the header lines
  std::vector<WordRow> rows;
  WordListNotes notes;
};

// A row as the parser hands it over: its texts lie in the parsed text or in
// the parser's own buffers, and last only until the next row.
struct WordRowView {
  int line = 0;
  std::string_view string1;
  std::string_view string2;
  std::string_view imageName;
};

// Takes the rows one by one, in order, as the parser finds them.
using WordRowSink = std::function<void(const WordRowView& row)>;

// Parses the whole file: the header lines into settings, each row to sink.
// False, with the first problem met, when a header line has a value it does
// not take, a quoted field is not closed or is followed by other text, a row
// lacks a column that String #1 or String #2 is taken from. Rows before the
// problem have reached the sink. Every pair is handed over, however many:
// the pack takes the first kMaxPairs (pack_build.h).
bool ParseWordList(std::string_view bytes, const WordListOptions& options, PackSettings& settings,
                   const WordRowSink& sink, WordListNotes& notes, InputProblem& problem);
bool ParseWordList(std::string_view bytes, PackSettings& settings, const WordRowSink& sink, InputProblem& problem);

// The same, collecting the rows in list.
bool ParseWordList(std::string_view bytes, const WordListOptions& options, WordList& list, InputProblem& problem);
bool ParseWordList(std::string_view bytes, WordList& list, InputProblem& problem);
