#pragma once
// The word-list text a new pack is made from. UTF-8 (a byte order mark is
// allowed), one pair per row: String #1, String #2 and an optional image
// name, tab-separated unless a header line says otherwise. A field that
// starts with a double quote runs to the next lone double quote and may hold
// the separator, line breaks and doubled quotes (""). Rows end with LF or
// CR LF; empty lines are skipped.
//
// Header lines at the top, in the form a flash-card program's plain-text
// export writes them:
//   #separator:Tab|Comma|Semicolon|Pipe|Space or a single character
//   #html:true|false            with true, fields are HTML (see html_text.h)
//   #notetype column:N, #deck column:N, #tags column:N, #guid column:N
//                               1-based columns that are left out
// and the pack's own:
//   #title:, #label1:, #label2:  text; a value in double quotes is taken as
//                               it stands (blanks at its ends, line breaks,
//                               "" for a quote), otherwise blanks at its ends
//                               are dropped
//   #min-time1:, #min-time2:, #iterations-a:, #iterations-b:  0 to 999
//   #images:on|off, #placement:inRunA|inRunB|always
// Other lines starting with '#' at the top are ignored. The first line that
// does not start with '#' is the first row; a first String #1 that starts
// with '#' is written in quotes.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/tovik_pack/pack_settings.h"

// A pack numbers its pairs with signed 16-bit keys.
inline constexpr std::size_t kMaxPairs = 32767;

struct WordRow {
  int line = 0;  // the line the row starts on
  std::string string1;
  std::string string2;
  std::string imageName;  // empty for none
};

struct WordList {
  PackSettings settings;  // from the header lines
  std::vector<WordRow> rows;
};

// What is wrong with the text, and where.
struct InputProblem {
  int line = 0;
  std::string what;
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

// Parses the whole text: the header lines into settings, each row to sink.
// False, with the first problem met, when the text is not UTF-8, a header
// line has a value it does not take, a quoted field is not closed or is
// followed by other text, a row has fewer than two or more than three
// columns (after the left-out ones), or there are more than kMaxPairs rows.
// Rows before the problem have reached the sink.
bool ParseWordList(std::string_view text, PackSettings& settings, const WordRowSink& sink, InputProblem& problem);

// The same, collecting the rows in list.
bool ParseWordList(std::string_view text, WordList& list, InputProblem& problem);
