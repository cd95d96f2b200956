/*
 * Reads a word list from raw bytes and hands its rows one at a time to a sink. ParseWordList
 * decodes the bytes to UTF-8 and runs a Parser over the text: first the header lines, then the
 * choice of the separator, then the rows, all moving one shared position and line number. The
 * first problem ends the run, while warnings gather in the notes and do not. Rows are views that
 * hold only during the sink's call. ParseFields and SeparatorNamed check the values that choose
 * columns and separator.
 */
#include "tools/tovik_pack/word_list.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <set>

#include "pack/utf8.h"
#include "tools/tovik_pack/text_encoding.h"

namespace {

// Bytes from 0x80 up are left alone, so UTF-8 text stays well-formed; letters outside ASCII keep
// their case.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// The result is a view into the same text. HeaderLine relies on this when it works out a position
// from the value's address.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Length of the UTF-8 character starting at s[0] (s is well-formed).
std::size_t CharLength(std::string_view s) {
  // Needs a non-empty s. A lead byte of 0xC3 gives 2, 0xE2 gives 3 and 0xF0 gives 4; a
  // continuation byte cannot come first in well-formed text.
  unsigned char b = static_cast<unsigned char>(s[0]);
  return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

// Offset of the first LF or stop byte in d from i on, or n when there is
// none; eight bytes at a time where it can.
std::size_t FindLineEndOr(const char* d, std::size_t i, std::size_t n, char stop) {
  // Little-endian only: there the first byte in memory is the lowest of the word, so the lowest
  // flag is the first match. Elsewhere the byte loop below does all the work.
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    // Multiplying by kOnes copies the byte into all eight places: 0x0A becomes 0x0A0A0A0A0A0A0A0A.
    const std::uint64_t lineEnds = kOnes * '\n', stops = kOnes * static_cast<unsigned char>(stop);
    // The subtraction is unsigned, so i must not be greater than n on entry. Fewer than eight
    // remaining bytes are left to the loop at the end.
    for (; n - i >= 8; i += 8) {
      std::uint64_t eight;
      // memcpy reads from an address of any alignment; a cast pointer would not be allowed to.
      std::memcpy(&eight, d + i, 8);
      // A byte of x is zero where eight holds the byte looked for; the lowest
      // flagged byte is exact.
      const std::uint64_t a = eight ^ lineEnds, b = eight ^ stops;
      // Subtracting 1 from a zero byte borrows and sets its high bit, and ~a keeps bytes that had
      // that bit already from counting. A borrow can raise a wrong flag only above a true one.
      const std::uint64_t found = (((a - kOnes) & ~a) | ((b - kOnes) & ~b)) & kHighs;
      // The flag is the high bit of its byte: a match in the third byte sets bit 23, and 23 / 8 =
      // 2 is its offset.
      if (found) return i + static_cast<std::size_t>(std::countr_zero(found)) / 8;
    }
  }
  while (i < n && d[i] != '\n' && d[i] != stop) ++i;
  return i;
}

// The header lines a flash-card export writes that a pack has no use for.
constexpr std::string_view kExportKeys[] = {"notetype", "deck", "tags", "columns", "if matches"};

// Column names a spreadsheet's first row often has.
constexpr std::string_view kColumnNames[] = {"front", "back", "word", "words", "translation", "question",
                                             "answer", "term", "definition", "meaning", "string #1",
                                             "string #2", "string 1", "string 2", "text", "picture", "image"};

struct Candidate {
  std::string_view separator;
  const char* name;
};
// In the order a tie is settled.
constexpr Candidate kCandidates[] = {{"\t", "tab"}, {";", "semicolon"}, {",", "comma"}, {"|", "pipe"}};

// How often separator stands in the line outside double-quoted parts.
std::size_t CountOutsideQuotes(std::string_view line, char separator) {
  std::size_t count = 0;
  bool quoted = false;
  for (char c : line) {
    // A doubled quote switches the state twice and so leaves it as it was. In "a;b";c with the
    // first field quoted, one semicolon is counted.
    if (c == '"') quoted = !quoted;
    else if (c == separator && !quoted) ++count;
  }
  return count;
}

// Good for one run, since the position is not set back. It holds a view of the text and references
// to everything else, so all of them must outlive it.
class Parser {
 public:
  // text is well-formed UTF-8 (as DecodeText makes it).
  Parser(std::string_view text, const WordListOptions& options, PackSettings& settings, const WordRowSink& sink,
         WordListNotes& notes, InputProblem& problem)
      : text_(text), options_(options), settings_(settings), sink_(sink), notes_(notes), problem_(problem) {}

  // The header lines come first because they may name the separator and the left-out columns. The
  // separator option wins over a header line, and detection runs only when neither gave one.
  bool Run() {
    if (!HeaderLines()) return false;
    if (!options_.separator.empty()) {
      std::string problem;
      if (!SeparatorNamed(options_.separator, separator_, problem)) return Fail(0, "--separator " + problem);
      separatorName_ = options_.separator;
    } else if (!separatorGiven_) {
      DetectSeparator();
    }
    notes_.separator = separatorName_;
    notes_.html = html_;
    return Rows();
  }

 private:
  bool Fail(int line, std::string what) {
    problem_.line = line;
    problem_.what = std::move(what);
    return false;
  }

  void Warn(int line, std::string what) { notes_.warnings.push_back({line, std::move(what)}); }

  bool AtEnd() const { return pos_ >= text_.size(); }

  // The current line from pos_ on, without its line end.
  std::string_view RestOfLine() const { return LineFrom(pos_); }
  // Drops the CR of a CR LF, so callers see the same line for either line end. It does not move
  // the position.
  std::string_view LineFrom(std::size_t at) const {
    std::size_t end = text_.find('\n', at);
    std::string_view line = text_.substr(at, (end == std::string_view::npos ? text_.size() : end) - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
  }

  // Moves to the start of the next line.
  void NextLine() {
    // A last line without a line feed leads to the end of the text, where AtEnd becomes true.
    std::size_t end = text_.find('\n', pos_);
    pos_ = end == std::string_view::npos ? text_.size() : end + 1;
    ++line_;
  }

  // Stops at the first non-empty line that does not begin with '#' and leaves it unread for Rows.
  // A '#' line without a colon is passed over like a comment.
  bool HeaderLines() {
    while (!AtEnd()) {
      if (RestOfLine().empty()) {
        NextLine();
        continue;
      }
      if (text_[pos_] != '#') return true;
      std::string_view line = RestOfLine();
      std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) {
        NextLine();
        continue;
      }
      // Case and blanks around the key do not matter: "#Label1 : Word" gives the key "label1".
      std::string key = Lower(TrimBlanks(line.substr(1, colon - 1)));
      if (!HeaderLine(key, line.substr(colon + 1))) return false;
    }
    return true;
  }

  // One header line; raw is its value as it stands, within text_.
  bool HeaderLine(const std::string& key, std::string_view raw) {
    // Kept because the position moves on below, while messages should name the line the header
    // began on.
    const int line = line_;
    std::string_view value = TrimBlanks(raw);
    std::string text(value);
    std::optional<SettingKey> setting = SettingKeyNamed(key);
    // Only text settings may be quoted. Such a value can run over several lines, so it is read
    // again from the text itself, starting just after its opening quote.
    if (setting && !IsPreference(*setting) && value.starts_with('"')) {
      pos_ = static_cast<std::size_t>(value.data() - text_.data()) + 1;
      text.clear();
      if (!QuotedText(text, line)) return false;
      if (!TrimBlanks(RestOfLine()).empty()) return Fail(line_, "text after the closing quote of a header value");
    }
    // Must come after the quoted value is read and before any return of true; HeaderLines would
    // otherwise meet the same line again without end. The views taken above still point into the
    // text.
    NextLine();
    if (key == "separator") {
      std::string problem;
      // A value of exactly one character is taken untrimmed, so that a blank or a tab can be the
      // separator. With "#separator: ;" the raw value has two characters and the trimmed ";" is
      // used.
      std::string_view given = !raw.empty() && CharLength(raw) == raw.size() ? raw : value;
      if (!SeparatorNamed(given, separator_, problem)) return Fail(line, "separator " + problem);
      separatorGiven_ = true;
      separatorName_ = Lower(given);
      return true;
    }
    if (key == "html") {
      std::string word = Lower(value);
      if (word != "true" && word != "false")
        return Fail(line, "html takes true or false, not \"" + std::string(value) + "\"");
      html_ = word == "true";
      return true;
    }
    if (key == "notetype column" || key == "deck column" || key == "tags column" || key == "guid column") {
      std::size_t column = 0;
      // Four digits at most keep the number to 9999, and with it the size of skipped_.
      bool digits = !value.empty() && value.size() <= 4;
      for (char c : value) {
        if (c < '0' || c > '9') digits = false;
        else column = column * 10 + static_cast<std::size_t>(c - '0');
      }
      if (!digits || column == 0)
        return Fail(line, key + " takes a column number from 1, not \"" + std::string(value) + "\"");
      // Grows only, so several such lines add up. "#tags column:3" makes three entries, of which
      // the third is true.
      if (skipped_.size() < column) skipped_.resize(column, false);
      skipped_[column - 1] = true;
      anySkipped_ = true;
      return true;
    }
    if (!setting) {
      // The keys of a flash-card export are passed over silently; any other unknown key gives a
      // warning and the list is still read.
      if (std::find(std::begin(kExportKeys), std::end(kExportKeys), key) == std::end(kExportKeys))
        Warn(line, "unknown header line \"#" + key + ":\", ignored; known: " + KnownHeaderLines());
      return true;
    }
    std::string problem;
    if (!SetSetting(settings_, *setting, text, &problem)) return Fail(line, problem);
    return true;
  }

  static std::string KnownHeaderLines() {
    std::string known;
    for (std::string_view name : {"title", "label1", "label2", "min-time1", "min-time2", "iterations-a",
                                  "iterations-b", "images", "placement", "separator", "html"})
      known += (known.empty() ? "#" : ", #") + std::string(name) + ":";
    return known;
  }

  // The separator of the first rows: the candidate that gives all of them
  // one column count of two or more; without one, a candidate every row
  // holds; else a tab.
  void DetectSeparator() {
    // Looks ahead from the first row without moving the position, at 20 lines that are not blank
    // at most.
    std::vector<std::string_view> lines;
    for (std::size_t at = pos_; at < text_.size() && lines.size() < 20;) {
      std::string_view line = LineFrom(at);
      if (!TrimBlanks(line).empty()) lines.push_back(line);
      std::size_t end = text_.find('\n', at);
      if (end == std::string_view::npos) break;
      at = end + 1;
    }
    std::vector<const Candidate*> consistent, everywhere;
    // With the lines "a;b,c" and "d;e" the semicolon counts 1 and 1 and is consistent; the comma
    // counts 1 and 0 and is out of both lists.
    for (const Candidate& c : kCandidates) {
      std::optional<std::size_t> count;
      bool same = !lines.empty(), inAll = !lines.empty();
      for (std::string_view line : lines) {
        std::size_t n = CountOutsideQuotes(line, c.separator[0]);
        if (n == 0) inAll = same = false;
        // Comparing with the line before is enough: if all neighbours are equal, all counts are.
        if (count && *count != n) same = false;
        count = n;
      }
      if (same) consistent.push_back(&c);
      if (inAll) everywhere.push_back(&c);
    }
    // Both lists keep the order of kCandidates, so the front element settles a tie, and the
    // remaining ones are named in the warning.
    const std::vector<const Candidate*>& found = !consistent.empty() ? consistent : everywhere;
    const Candidate& chosen = found.empty() ? kCandidates[0] : *found.front();
    separator_ = chosen.separator;
    separatorName_ = chosen.name;
    if (found.size() > 1) {
      std::string others;
      for (std::size_t k = 1; k < found.size(); ++k) others += (k > 1 ? " or " : "") + std::string(found[k]->name);
      Warn(0, std::string("the columns could be separated by ") + chosen.name + " or " + others + "; took " +
                  chosen.name + " (give --separator to choose)");
    }
  }

  // The text of a quoted field or value up to its closing quote (pos_ is
  // just past the opening quote; afterwards just past the closing one).
  // startLine is where the quote opened.
  bool QuotedText(std::string& out, int startLine) {
    // Appends to out, so callers clear it first. After the opening quote, say ""hi"" and a closing
    // quote give the text say "hi": each doubled quote adds one and goes on, and a single one ends
    // the value.
    for (;;) {
      std::size_t quote = text_.find('"', pos_);
      // Reported at the opening quote, since the search has run to the end of the text by then.
      if (quote == std::string_view::npos) return Fail(startLine, "a quoted field or value is never closed");
      std::string_view chunk = text_.substr(pos_, quote - pos_);
      // Line feeds inside the quotes count too, or all later messages would name a line too early.
      for (char c : chunk) line_ += c == '\n';
      out.append(chunk);
      pos_ = quote + 1;
      if (pos_ < text_.size() && text_[pos_] == '"') {
        out += '"';
        ++pos_;
        continue;
      }
      return true;
    }
  }

  // The position must not be past the end of the text, where compare throws. A separator cut off
  // by the end compares unequal.
  bool AtSeparator() const { return text_.compare(pos_, separator_.size(), separator_) == 0; }

  // True when pos_ is at the end of a row: LF, CR LF, CR at the end, or the end.
  bool AtRowEnd() const {
    // A CR with anything else after it is part of the text, not a row end.
    if (pos_ >= text_.size() || text_[pos_] == '\n') return true;
    return text_[pos_] == '\r' && (pos_ + 1 == text_.size() || text_[pos_ + 1] == '\n');
  }

  // Parses one field, from pos_ to the separator or the row's end. An
  // unquoted field is a view of the text; a quoted one is put together in
  // buffer and viewed there.
  bool Field(std::string& buffer, std::string_view& field) {
    // Needs a position before the end of the text, as the first byte is read untested; Rows and
    // ReadColumns see to that. Afterwards the position is on the separator or the row end, not
    // past it.
    const char* d = text_.data();
    const std::size_t n = text_.size();
    // A quote opens a quoted field only as its very first byte. In 5" pipe it is an ordinary
    // character.
    if (d[pos_] == '"') {
      const int quoteLine = line_;
      ++pos_;
      buffer.clear();
      if (!QuotedText(buffer, quoteLine)) return false;
      if (!AtRowEnd() && !AtSeparator()) return Fail(line_, "text after the closing quote of a field");
      field = buffer;
      return true;
    }
    std::size_t i = pos_;
    // A separator of one byte takes the fast search. One character outside ASCII has two to four
    // bytes, and its first byte alone does not prove a match.
    if (separator_.size() == 1) {
      i = FindLineEndOr(d, i, n, separator_[0]);
    } else {
      const char first = separator_[0];
      while (i < n && d[i] != '\n' && !(d[i] == first && text_.compare(i, separator_.size(), separator_) == 0)) ++i;
    }
    std::size_t end = i;
    // The CR of a CR LF is cut from the field, but the position goes to the LF, which AtRowEnd
    // accepts. A CR in front of a separator stays in the field.
    if (end > pos_ && d[end - 1] == '\r' && (end == n || d[end] == '\n')) --end;
    field = text_.substr(pos_, end - pos_);
    pos_ = i;
    return true;
  }

  // Moves past the row end at pos_ (as AtRowEnd finds it) to the next line.
  void PastRowEnd() {
    if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
    if (pos_ < text_.size()) ++pos_;  // the LF
    ++line_;
  }

  // True when the line at pos_ holds nothing but its line end.
  bool AtEmptyLine() const {
    std::size_t i = pos_;
    if (i < text_.size() && text_[i] == '\r') ++i;
    return i >= text_.size() || text_[i] == '\n';
  }

  // The kept columns of the row at pos_ into fields_ (quoted ones in
  // buffers_); false on a problem.
  bool ReadColumns(std::size_t& kept) {
    // fields_ and buffers_ grow together and are used again for each row. Only the first kept
    // entries belong to the current row; later ones may be left from a longer one.
    kept = 0;
    std::string_view leftOut;
    std::string leftOutBuffer;
    for (std::size_t column = 0;; ++column) {
      const bool keep = column >= skipped_.size() || !skipped_[column];
      if (keep && kept == fields_.size()) {
        fields_.emplace_back();
        buffers_.emplace_back();
      }
      // A left-out column is parsed as well, because its quotes may hold separators and line
      // breaks.
      std::string_view& field = keep ? fields_[kept] : leftOut;
      if (!Field(keep ? buffers_[kept] : leftOutBuffer, field)) return false;
      kept += keep;
      if (AtRowEnd()) break;
      pos_ += separator_.size();
      // Field cannot be called at the end of the text, so the last field of a text ending in
      // "a;b;" is added here, giving three columns. Before a line feed the same row gets its empty
      // field from Field.
      if (pos_ >= text_.size()) {  // a separator ends the text: one more, empty field
        if (column + 1 >= skipped_.size() || !skipped_[column + 1]) {
          if (kept == fields_.size()) {
            fields_.emplace_back();
            buffers_.emplace_back();
          }
          fields_[kept++] = {};
        }
        break;
      }
    }
    PastRowEnd();
    return true;
  }

  static std::string ColumnCount(std::size_t kept) {
    return kept == 0 ? "no columns" : kept == 1 ? "one column" : std::to_string(kept) + " columns";
  }

  // True when the row's strings look like names of columns.
  bool LooksLikeColumnNames(std::string_view a, std::string_view b) const {
    // Compares with the labels of the command line and of the header lines, then with
    // kColumnNames. Both strings must match, so a pair with one such word is not suspected, and an
    // empty string does not match.
    std::vector<std::string> labels = options_.labels;
    if (settings_.label1) labels.push_back(*settings_.label1);
    if (settings_.label2) labels.push_back(*settings_.label2);
    const auto named = [&](std::string_view s) {
      std::string word = Lower(TrimBlanks(s));
      if (word.empty()) return false;
      for (const std::string& label : labels)
        if (!label.empty() && word == Lower(TrimBlanks(label))) return true;
      return std::find(std::begin(kColumnNames), std::end(kColumnNames), word) != std::end(kColumnNames);
    };
    return named(a) && named(b);
  }

  bool Rows() {
    // Columns of String #1, String #2 and the image, from 0; the image's is
    // npos when only <img> tags give one.
    const std::size_t npos = std::string_view::npos;
    std::size_t first = 0, second = 1, imageColumn = 2;
    const bool fieldsGiven = !options_.fields.empty();
    if (fieldsGiven) {
      // Options count columns from 1, and only among the kept ones, since these index fields_.
      // When fields are given there must be at least two, as ParseFields ensures.
      first = static_cast<std::size_t>(options_.fields[0] - 1);
      second = static_cast<std::size_t>(options_.fields[1] - 1);
      imageColumn = options_.fields.size() > 2 ? static_cast<std::size_t>(options_.fields[2] - 1) : npos;
    }
    // The image column is left out of this, so a row may lack it.
    const std::size_t needed = std::max(first, second) + 1;
    std::string rendered[2], imageText;
    std::size_t rows = 0;
    bool skipHeaderRow = options_.headerRow;
    while (!AtEnd()) {
      if (AtEmptyLine()) {
        NextLine();
        continue;
      }
      const int rowLine = line_;
      // Reached only when another non-empty line follows, so a list of exactly kMaxPairs pairs
      // passes, also with empty lines after it.
      if (rows == kMaxPairs && !skipHeaderRow)
        return Fail(rowLine, "more than " + std::to_string(kMaxPairs) + " pairs; a pack holds at most that many");
      if (rows > 0 && text_[pos_] == '#') HeaderLineAmongRows(rowLine);
      std::size_t kept;
      if (!ReadColumns(kept)) return false;
      if (kept < needed) {
        // With the fields 2 and 3 and a row of two columns, first is 1 and kept is 2, so the
        // message names String #2 and column 3.
        std::string what = "a row with " + ColumnCount(kept);
        if (anySkipped_) what += " besides the left-out ones";
        if (fieldsGiven)
          return Fail(rowLine, what + "; --fields takes String #" + (kept <= first ? "1 from column " +
                                   std::to_string(first + 1) : "2 from column " + std::to_string(second + 1)));
        return Fail(rowLine, what + "; a pair takes String #1, String #2 and an optional image name");
      }
      // The row is dropped only after it has been read and its columns counted, so it must be a
      // well-formed row too. It does not count as a pair.
      if (skipHeaderRow) {
        skipHeaderRow = false;
        continue;
      }
      WordRowView row;
      row.line = rowLine;
      if (rows == 0 && LooksLikeColumnNames(fields_[first], fields_[second]))
        Warn(rowLine, "the first row (\"" + std::string(fields_[first]) + "\", \"" + std::string(fields_[second]) +
                          "\") looks like names of columns; it is taken as a pair (give --header-row to leave it "
                          "out)");
      if (html_) {
        HtmlRow(row, kept, first, second, imageColumn, fieldsGiven, rendered, imageText);
      } else {
        // These views point into the text or into buffers_. Without an image column in the row the
        // name keeps its default.
        row.string1 = fields_[first];
        row.string2 = fields_[second];
        if (imageColumn < kept) row.imageName = fields_[imageColumn];
      }
      if (row.string1.empty() || row.string2.empty())
        Warn(rowLine, std::string(row.string1.empty() && row.string2.empty() ? "String #1 and String #2 are"
                                  : row.string1.empty()                     ? "String #1 is"
                                                                            : "String #2 is") +
                          " empty");
      ++rows;
      // The sink must copy what it wants to keep: the next row overwrites the buffers behind these
      // views. A row with an empty string is passed on as well, after its warning.
      sink_(row);
    }
    return true;
  }

  // The strings and image of a row of HTML fields, as a card shows them: a
  // cloze deletion in String #1's field is a gap there and filled in String
  // #2, ahead of String #2's own field (the extra text on the back).
  void HtmlRow(WordRowView& row, std::size_t kept, std::size_t first, std::size_t second, std::size_t imageColumn,
               bool fieldsGiven, std::string (&rendered)[2], std::string& imageText) {
    const FieldText front = RenderField(fields_[first], options_.furigana);
    const FieldText back = RenderField(fields_[second], options_.furigana);
    rendered[0] = front.question;
    // For {{c1::Paris::city}} the first string shows "[city]" and the second "Paris". Without a
    // cloze the second string is simply the second field.
    rendered[1] = front.hasCloze ? front.answer : back.answer;
    if (front.hasCloze && !back.answer.empty() && second != first) {
      if (!rendered[1].empty()) rendered[1] += kLineBreak;
      rendered[1] += back.answer;
    }
    // Taken after the last append, because appending may move the string's storage and leave a
    // view behind.
    row.string1 = rendered[0];
    row.string2 = rendered[1];
    imageText.clear();
    if (imageColumn < kept) {
      // The image column's <img>, or its text when it names a file.
      FieldText image = RenderField(fields_[imageColumn], options_.furigana);
      // A column the user chose with --fields is taken by its text as it is. The default third
      // column may hold anything, so its text must look like a picture's name.
      imageText = !image.image.empty() ? image.image : fieldsGiven || LooksLikePictureName(image.answer) ? image.answer : "";
    }
    if (imageText.empty()) imageText = !front.image.empty() ? front.image : back.image;
    // Last choice, after the image column, String #1 and String #2: the remaining kept columns
    // from left to right, ending at the first that gives a picture. The search for "<img" spares
    // rendering the others.
    for (std::size_t k = 0; imageText.empty() && k < kept; ++k)
      if (k != first && k != second && fields_[k].find("<img") != std::string_view::npos)
        imageText = RenderField(fields_[k], options_.furigana).image;
    row.imageName = imageText;
  }

  static bool LooksLikePictureName(std::string_view name) {
    // "cat.JPG" passes; "see cat.jpg" does not, as a blank suggests a sentence.
    std::string lower = Lower(name);
    for (std::string_view ending : {".jpg", ".jpeg", ".png", ".gif", ".bmp", ".webp"})
      if (lower.ends_with(ending) && lower.find_first_of(" \t\r\n") == std::string::npos) return true;
    return false;
  }

  // A line among the rows that reads like a header line is taken as a row,
  // and said so.
  void HeaderLineAmongRows(int line) {
    // Does not move the position, so the line is still read as a row. Only keys that would have
    // had an effect at the top are warned about.
    std::string_view text = RestOfLine();
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return;
    std::string key = Lower(TrimBlanks(text.substr(1, colon - 1)));
    if (SettingKeyNamed(key) || key == "separator" || key == "html")
      Warn(line, "the header line \"#" + key + ":\" comes after the first pair and is taken as a pair; move it to "
                                            "the top");
  }

  std::string_view text_;
  const WordListOptions& options_;
  PackSettings& settings_;
  const WordRowSink& sink_;
  WordListNotes& notes_;
  InputProblem& problem_;
  std::size_t pos_ = 0;
  int line_ = 1;  // the line pos_ is on
  // Must not be empty: Field reads its first byte, and ReadColumns moves on by its length.
  // SeparatorNamed gives no empty one.
  std::string separator_ = "\t";
  std::string separatorName_ = "tab";
  bool separatorGiven_ = false;
  bool html_ = false;
  // Indexed by column from 0, true for a left-out one. Columns beyond its end are kept.
  std::vector<bool> skipped_;
  bool anySkipped_ = false;
  std::vector<std::string_view> fields_;  // the kept columns of the current row
  // A short std::string may hold its characters inside itself, so moving one, as a growing vector
  // would, could break the views in fields_.
  std::deque<std::string> buffers_;       // their quoted texts (a deque: growing moves none)
};

}  // namespace

// Fills numbers or names and leaves the other list empty. One part that is not all digits makes
// every part a name: in "1,Back" the "1" is a field's name too.
bool ParseFields(std::string_view text, std::vector<int>& fields, std::vector<std::string>& names,
                 std::string& problem) {
  fields.clear();
  names.clear();
  std::vector<std::string> parts;
  bool anyName = false;
  for (std::size_t at = 0;;) {
    std::size_t comma = text.find(',', at);
    std::string_view part = TrimBlanks(text.substr(at, comma == std::string_view::npos ? comma : comma - at));
    parts.emplace_back(part);
    if (!part.empty() && part.find_first_not_of("0123456789") != std::string_view::npos) anyName = true;
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  // Empty parts do not count as names, so "1,,2" and an empty text come here and are refused as
  // numbers.
  if (!anyName) return ParseFields(text, fields, problem);
  if (parts.size() < 2 || parts.size() > 3 ||
      std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return p.empty(); })) {
    problem = "takes 2 or 3 field names or column numbers (String #1, String #2 and the picture), such as "
              "Front,Back, not \"" + std::string(text) + "\"";
    return false;
  }
  // Names that differ only in the case of ASCII letters count as the same field.
  for (std::size_t a = 0; a < parts.size(); ++a)
    for (std::size_t b = a + 1; b < parts.size(); ++b)
      if (Lower(parts[a]) == Lower(parts[b])) {
        problem = "names a field twice: \"" + std::string(text) + "\"";
        return false;
      }
  names = std::move(parts);
  return true;
}

bool ParseFields(std::string_view text, std::vector<int>& fields, std::string& problem) {
  fields.clear();
  std::size_t at = 0;
  // The test includes the end of the text, so that "1,2," yields a last empty part and is refused,
  // as is an empty text.
  while (at <= text.size()) {
    std::size_t comma = text.find(',', at);
    std::string_view part = TrimBlanks(text.substr(at, comma == std::string_view::npos ? comma : comma - at));
    int value = 0;
    // Four digits at most, so the sum cannot overflow an int. Zero is refused below, because
    // columns count from 1.
    bool digits = !part.empty() && part.size() <= 4;
    for (char c : part) {
      if (c < '0' || c > '9') digits = false;
      else value = value * 10 + (c - '0');
    }
    if (!digits || value == 0) {
      problem = "takes 2 or 3 column numbers from 1, such as 1,2 or 2,3,5, not \"" + std::string(text) + "\"";
      return false;
    }
    fields.push_back(value);
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  if (fields.size() < 2 || fields.size() > 3) {
    problem = "takes 2 or 3 column numbers (String #1, String #2 and the image), not " + std::to_string(fields.size());
    return false;
  }
  if (fields[0] == fields[1] || (fields.size() == 3 && (fields[2] == fields[0] || fields[2] == fields[1]))) {
    problem = "names a column twice: \"" + std::string(text) + "\"";
    return false;
  }
  return true;
}

// Tries one character as given, then the names in any case, then one character with blanks around
// it. The first test has to come before trimming, or a blank or tab could not be chosen. On
// failure separator may already have been changed.
bool SeparatorNamed(std::string_view text, std::string& separator, std::string& problem) {
  std::string name = Lower(text);
  std::string_view trimmed = TrimBlanks(text);
  if (!text.empty() && CharLength(text) == text.size()) separator = text;  // one character, a blank included
  else if (name == "tab") separator = "\t";
  else if (name == "comma") separator = ",";
  else if (name == "semicolon") separator = ";";
  else if (name == "pipe") separator = "|";
  else if (name == "space") separator = " ";
  else if (!trimmed.empty() && CharLength(trimmed) == trimmed.size()) separator = trimmed;
  else {
    problem = "takes Tab, Comma, Semicolon, Pipe, Space or a single character, not \"" + std::string(text) + "\"";
    return false;
  }
  // Field gives these characters a meaning of their own, so they could not be told from a quote or
  // a row end.
  if (separator == "\"" || separator == "\r" || separator == "\n") {
    problem = "cannot be a double quote or a line break: they cannot separate columns";
    return false;
  }
  return true;
}

// Sets problem and notes back but not settings: header lines write over the caller's values, and
// those they do not name stay. On failure, settings and rows already passed on are not taken back.
bool ParseWordList(std::string_view bytes, const WordListOptions& options, PackSettings& settings,
                   const WordRowSink& sink, WordListNotes& notes, InputProblem& problem) {
  problem = InputProblem{};
  notes = WordListNotes{};
  // Holds the text the Parser only views, so it must live until Run returns.
  DecodedText decoded;
  DecodeText(bytes, decoded);
  notes.encoding = EncodingName(decoded);
  notes.notUtf8 = decoded.encoding == TextEncoding::windows1252;
  if (notes.notUtf8)
    notes.warnings.push_back({0, "the text is not UTF-8; it was read as Windows-1252 (the code page of a "
                                 "spreadsheet's \"CSV (Comma delimited)\"). Save it as \"CSV UTF-8\" if its "
                                 "letters come out wrong"});
  else if (!decoded.byteOrderMark && decoded.encoding != TextEncoding::utf8)
    notes.warnings.push_back({0, "the text was read as " + notes.encoding});
  return Parser(decoded.text, options, settings, sink, notes, problem).Run();
}

// Reads with default options and drops the notes, warnings included.
bool ParseWordList(std::string_view bytes, PackSettings& settings, const WordRowSink& sink, InputProblem& problem) {
  WordListNotes notes;
  return ParseWordList(bytes, WordListOptions{}, settings, sink, notes, problem);
}

// Collects the rows in a list that is emptied first. When this returns false the list holds the
// rows read before the problem.
bool ParseWordList(std::string_view bytes, const WordListOptions& options, WordList& list, InputProblem& problem) {
  list = WordList{};
  return ParseWordList(
      bytes, options, list.settings,
      [&](const WordRowView& row) {
        // Copies each view into a string of its own, since the views end with this call.
        list.rows.push_back({row.line, std::string(row.string1), std::string(row.string2), std::string(row.imageName)});
      },
      list.notes, problem);
}

bool ParseWordList(std::string_view bytes, WordList& list, InputProblem& problem) {
  return ParseWordList(bytes, WordListOptions{}, list, problem);
}
