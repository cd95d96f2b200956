#include "material/word_list.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <set>

#include "material/ascii_case.h"
#include "pack/utf8.h"
#include "material/column_names.h"
#include "material/note_pairs.h"
#include "material/pack_build.h"
#include "material/picture_names.h"
#include "material/text_encoding.h"

namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Length of the UTF-8 character starting at s[0] (s is well-formed).
std::size_t CharLength(std::string_view s) {
  unsigned char b = static_cast<unsigned char>(s[0]);
  return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

// Offset of the first LF or stop byte in d from i on, or n when there is
// none; eight bytes at a time where it can.
std::size_t FindLineEndOr(const char* d, std::size_t i, std::size_t n, char stop) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    const std::uint64_t lineEnds = kOnes * '\n', stops = kOnes * static_cast<unsigned char>(stop);
    for (; n - i >= 8; i += 8) {
      std::uint64_t eight;
      std::memcpy(&eight, d + i, 8);
      // A byte of x is zero where eight holds the byte looked for; the lowest
      // flagged byte is exact.
      const std::uint64_t a = eight ^ lineEnds, b = eight ^ stops;
      const std::uint64_t found = (((a - kOnes) & ~a) | ((b - kOnes) & ~b)) & kHighs;
      if (found) return i + static_cast<std::size_t>(std::countr_zero(found)) / 8;
    }
  }
  while (i < n && d[i] != '\n' && d[i] != stop) ++i;
  return i;
}

// True when a cell shows nothing: only blanks, line ends, no-break spaces
// and "&nbsp;".
bool IsBlankCell(std::string_view cell) {
  for (std::size_t i = 0; i < cell.size();) {
    if (cell[i] == ' ' || cell[i] == '\t' || cell[i] == '\r' || cell[i] == '\n') ++i;
    else if (cell.compare(i, 2, "\xC2\xA0") == 0) i += 2;
    else if (AsciiLowered(cell.substr(i, 6)) == "&nbsp;") i += 6;
    else return false;
  }
  return true;
}

// True when a cell is a whole number, as a column that numbers rows holds.
bool IsWholeNumber(std::string_view cell, long& value) {
  cell = TrimBlanks(cell);
  if (cell.ends_with('.')) cell.remove_suffix(1);
  if (cell.empty() || cell.size() > 9) return false;
  value = 0;
  for (char c : cell) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// The header lines a flash-card export writes that a pack has no use for.
constexpr std::string_view kExportKeys[] = {"notetype", "deck", "tags", "columns", "if matches"};

struct Candidate {
  std::string_view separator;
  const char* name;
};
// In the order a tie is settled.
constexpr Candidate kCandidates[] = {{"\t", "tab"}, {";", "semicolon"}, {",", "comma"}, {"|", "pipe"}};

bool EndsInPictureExtension(std::string_view name) {
  name = TrimBlanks(name);
  return name.find_first_of("\r\n") == std::string_view::npos && NamesPictureFile(name);
}

// How many records the separator is found from.
constexpr std::size_t kRecordsLookedAt = 50;

class Parser {
 public:
  // text is well-formed UTF-8 (as DecodeText makes it).
  Parser(std::string_view text, const WordListOptions& options, PackSettings& settings, const WordRowSink& sink,
         WordListNotes& notes, InputProblem& problem)
      : text_(text), options_(options), settings_(settings), sink_(sink), notes_(notes), problem_(problem) {}

  bool Run() {
    SeparatorLine();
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
  std::string_view LineFrom(std::size_t at) const {
    std::size_t end = text_.find('\n', at);
    std::string_view line = text_.substr(at, (end == std::string_view::npos ? text_.size() : end) - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
  }

  // Moves to the start of the next line.
  void NextLine() {
    std::size_t end = text_.find('\n', pos_);
    pos_ = end == std::string_view::npos ? text_.size() : end + 1;
    ++line_;
  }

  // A first line "sep=;" (as Excel writes it to name the separator) names
  // the separator, unless --separator does; it is never a pair.
  void SeparatorLine() {
    std::string_view line = RestOfLine();
    if (line.size() > 2 && line.front() == '"' && line.back() == '"') line = line.substr(1, line.size() - 2);
    if (line.size() < 5 || AsciiLowered(line.substr(0, 4)) != "sep=") return;
    const std::string_view given = line.substr(4);
    if (CharLength(given) != given.size() || given == "\"") return;
    NextLine();
    if (!options_.separator.empty()) return;
    separator_ = given;
    separatorName_ = given;
    for (const Candidate& c : kCandidates)
      if (c.separator == given) separatorName_ = c.name;
    separatorGiven_ = true;
  }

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
      std::string key = AsciiLowered(TrimBlanks(line.substr(1, colon - 1)));
      if (!HeaderLine(key, line.substr(colon + 1))) return false;
    }
    return true;
  }

  // One header line; raw is its value as it stands, within text_.
  bool HeaderLine(const std::string& key, std::string_view raw) {
    const int line = line_;
    std::string_view value = TrimBlanks(raw);
    std::string text(value);
    std::optional<SettingKey> setting = SettingKeyNamed(key);
    if (setting && !IsPreference(*setting) && value.starts_with('"')) {
      pos_ = static_cast<std::size_t>(value.data() - text_.data()) + 1;
      text.clear();
      if (!QuotedText(text, line)) return false;
      if (!TrimBlanks(RestOfLine()).empty()) return Fail(line_, "text after the closing quote of a header value");
    }
    NextLine();
    if (key == "separator") {
      std::string problem;
      std::string_view given = !raw.empty() && CharLength(raw) == raw.size() ? raw : value;
      if (!SeparatorNamed(given, separator_, problem)) return Fail(line, "separator " + problem);
      separatorGiven_ = true;
      separatorName_ = AsciiLowered(given);
      return true;
    }
    if (key == "html") {
      std::string word = AsciiLowered(value);
      if (word != "true" && word != "false")
        return Fail(line, "html takes true or false, not \"" + std::string(value) + "\"");
      html_ = word == "true";
      return true;
    }
    if (key == "notetype column" || key == "deck column" || key == "tags column" || key == "guid column") {
      std::size_t column = 0;
      bool digits = !value.empty() && value.size() <= 4;
      for (char c : value) {
        if (c < '0' || c > '9') digits = false;
        else column = column * 10 + static_cast<std::size_t>(c - '0');
      }
      if (!digits || column == 0)
        return Fail(line, key + " takes a column number from 1, not \"" + std::string(value) + "\"");
      if (skipped_.size() < column) skipped_.resize(column, false);
      skipped_[column - 1] = true;
      anySkipped_ = true;
      return true;
    }
    if (!setting) {
      if (std::find(std::begin(kExportKeys), std::end(kExportKeys), key) == std::end(kExportKeys))
        Warn(line, "unknown header line \"#" + key + ":\", ignored; known: " + KnownHeaderLines());
      return true;
    }
    std::string problem;
    if (!SetSetting(settings_, *setting, text, &problem)) return Fail(line, problem);
    fromDump_ = true;
    return true;
  }

  static std::string KnownHeaderLines() {
    std::string known;
    for (std::string_view name : {"title", "label1", "label2", "min-time1", "min-time2", "iterations-a",
                                  "iterations-b", "images", "placement", "separator", "html"})
      known += (known.empty() ? "#" : ", #") + std::string(name) + ":";
    return known;
  }

  // The end (just past its closing quote) of the quoted field that opens at
  // text_[open], when it is well-formed: closed, and followed by the
  // separator, the row's end or the text's end; npos otherwise.
  std::size_t QuotedFieldEnd(std::size_t open, std::string_view separator) const {
    for (std::size_t at = open + 1;;) {
      const std::size_t quote = text_.find('"', at);
      if (quote == std::string_view::npos) return quote;
      if (quote + 1 < text_.size() && text_[quote + 1] == '"') {
        at = quote + 2;
        continue;
      }
      const std::size_t after = quote + 1;
      if (after >= text_.size() || text_[after] == '\n' || text_.compare(after, separator.size(), separator) == 0 ||
          (text_[after] == '\r' && (after + 1 == text_.size() || text_[after + 1] == '\n')))
        return after;
      return std::string_view::npos;
    }
  }

  // The number of fields of the record at `at` when separator separates
  // them (quoted fields may hold it and line breaks), and whether they are
  // all blank; at moves to the next record.
  std::size_t RecordFields(std::size_t& at, std::string_view separator, bool& blank) const {
    std::size_t fields = 1;
    blank = true;
    const std::size_t n = text_.size();
    for (;;) {
      std::size_t fieldEnd;
      if (at < n && text_[at] == '"' && (fieldEnd = QuotedFieldEnd(at, separator)) != std::string_view::npos) {
        if (fieldEnd > at + 2) blank = false;
        at = fieldEnd;
      } else {
        while (at < n && text_[at] != '\n' && text_.compare(at, separator.size(), separator) != 0) {
          if (text_[at] != ' ' && text_[at] != '\t' && text_[at] != '\r') blank = false;
          ++at;
        }
      }
      if (at >= n) return fields;
      if (text_[at] == '\r') ++at;
      if (at >= n) return fields;
      if (text_[at] == '\n') {
        ++at;
        return fields;
      }
      if (text_.compare(at, separator.size(), separator) == 0) {
        at += separator.size();
        ++fields;
        continue;
      }
    }
  }

  // The separator of the first records: the candidate that gives all of
  // them one column count of two or more; without one, a candidate every
  // record holds; else a tab. Records are read quote-aware, so that a cell
  // with a line break or a separator in it counts as one.
  void DetectSeparator() {
    std::vector<const Candidate*> consistent, everywhere, blanksOnly;
    // Without one in every record, the one in most (a ragged row is then
    // refused on its own line).
    const Candidate* most = nullptr;
    std::size_t mostRecords = 0;
    for (const Candidate& c : kCandidates) {
      std::optional<std::size_t> count;
      bool same = true, inAll = true, splitsBlanks = false;
      std::size_t records = 0, split = 0;
      for (std::size_t at = pos_; at < text_.size() && records < kRecordsLookedAt;) {
        bool blank;
        const std::size_t n = RecordFields(at, c.separator, blank);
        if (blank) {
          splitsBlanks = splitsBlanks || n >= 2;
          continue;
        }
        ++records;
        split += n >= 2;
        if (n < 2) inAll = same = false;
        if (count && *count != n) same = false;
        count = n;
      }
      if (records == 0) same = inAll = false;
      if (same) consistent.push_back(&c);
      if (inAll) everywhere.push_back(&c);
      if (records == 0 && splitsBlanks) blanksOnly.push_back(&c);  // rows of separators only
      if (split > mostRecords) {
        most = &c;
        mostRecords = split;
      }
    }
    const std::vector<const Candidate*>& found = !consistent.empty() ? consistent
                                                 : !everywhere.empty() ? everywhere
                                                                       : blanksOnly;
    const Candidate& chosen = !found.empty() ? *found.front() : most ? *most : kCandidates[0];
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
    for (;;) {
      std::size_t quote = text_.find('"', pos_);
      if (quote == std::string_view::npos) return Fail(startLine, "a quoted field or value is never closed");
      std::string_view chunk = text_.substr(pos_, quote - pos_);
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

  bool AtSeparator() const { return text_.compare(pos_, separator_.size(), separator_) == 0; }

  // True when pos_ is at the end of a row: LF, CR LF, CR at the end, or the end.
  bool AtRowEnd() const {
    if (pos_ >= text_.size() || text_[pos_] == '\n') return true;
    return text_[pos_] == '\r' && (pos_ + 1 == text_.size() || text_[pos_ + 1] == '\n');
  }

  // Parses one field, from pos_ to the separator or the row's end. An
  // unquoted field is a view of the text; a quoted one is put together in
  // buffer and viewed there.
  bool Field(std::string& buffer, std::string_view& field) {
    const char* d = text_.data();
    const std::size_t n = text_.size();
    // In a tab-separated file a field that only begins with a quote, as
    // "Bonjour", dit-il. does, is text.
    if (d[pos_] == '"' && (separator_ != "\t" || QuotedFieldEnd(pos_, separator_) != std::string_view::npos)) {
      const int quoteLine = line_;
      ++pos_;
      buffer.clear();
      if (!QuotedText(buffer, quoteLine)) return false;
      if (!AtRowEnd() && !AtSeparator()) return Fail(line_, "text after the closing quote of a field");
      field = buffer;
      return true;
    }
    std::size_t i = pos_;
    if (separator_.size() == 1) {
      i = FindLineEndOr(d, i, n, separator_[0]);
    } else {
      const char first = separator_[0];
      while (i < n && d[i] != '\n' && !(d[i] == first && text_.compare(i, separator_.size(), separator_) == 0)) ++i;
    }
    std::size_t end = i;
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

  // Reads the row at pos_: of its kept columns the first wanted_ go to
  // fields_ (quoted ones in buffers_), the first other one holding "<img" to
  // otherImage_; kept counts them all and blank tells whether every field
  // is blank. Nothing else of a row is held, however many columns it has.
  bool ReadColumns(std::size_t& kept, bool& blank) {
    kept = 0;
    blank = true;
    otherImage_ = {};
    std::string_view leftOut;
    for (std::size_t column = 0;; ++column) {
      const bool keep = column >= skipped_.size() || !skipped_[column];
      const bool held = keep && kept < wanted_;
      if (held && kept == fields_.size()) {
        fields_.emplace_back();
        buffers_.emplace_back();
      }
      std::string_view& field = held ? fields_[kept] : leftOut;
      if (!Field(held ? buffers_[kept] : scratch_, field)) return false;
      if (!TrimBlanks(field).empty()) blank = false;
      if (keep && !held && otherImage_.empty() && field.find("<img") != std::string_view::npos) {
        otherImageBuffer_.assign(field);
        otherImage_ = otherImageBuffer_;
      }
      kept += keep;
      if (AtRowEnd()) break;
      pos_ += separator_.size();
      if (pos_ >= text_.size()) {  // a separator ends the text: one more, empty field
        if (column + 1 >= skipped_.size() || !skipped_[column + 1]) {
          if (kept < wanted_) {
            if (kept == fields_.size()) {
              fields_.emplace_back();
              buffers_.emplace_back();
            }
            fields_[kept] = {};
          }
          ++kept;
        }
        break;
      }
    }
    for (std::size_t k = kept; k < fields_.size() && k < wanted_; ++k) fields_[k] = {};
    PastRowEnd();
    return true;
  }

  static std::string ColumnCount(std::size_t kept) {
    return kept == 0 ? "no columns" : kept == 1 ? "one column" : std::to_string(kept) + " columns";
  }

  // True when the row's strings look like names of columns.
  bool LooksLikeColumnNames(std::string_view a, std::string_view b) const {
    std::vector<std::string> labels = options_.labels;
    if (settings_.label1) labels.push_back(*settings_.label1);
    if (settings_.label2) labels.push_back(*settings_.label2);
    const auto named = [&](std::string_view s) {
      std::string word = AsciiLowered(TrimBlanks(s));
      if (word.empty()) return false;
      for (const std::string& label : labels)
        if (!label.empty() && word == AsciiLowered(TrimBlanks(label))) return true;
      return IsColumnName(s);
    };
    // Two codes of one length name columns when they differ ("en,es", "eng,fra");
    // "en,en" or "en,cat" is a pair.
    const std::string codeA = AsciiLowered(TrimBlanks(a)), codeB = AsciiLowered(TrimBlanks(b));
    if (IsLanguageCode(codeA) && IsLanguageCode(codeB)) return codeA.size() == codeB.size() && codeA != codeB;
    // A row of names names two columns ("source,source" is a pair of cognates).
    return named(a) && named(b) && AsciiLowered(TrimBlanks(a)) != AsciiLowered(TrimBlanks(b));
  }

  // The columns --fields names by their header-row names: the first row is
  // read whole (up to a bound) and left out.
  bool ColumnsNamed(std::vector<std::size_t>& columns) {
    while (!AtEnd() && AtEmptyLine()) NextLine();
    const int line = line_;
    wanted_ = 4096;
    std::size_t kept;
    bool blank;
    if (!ReadColumns(kept, blank)) return false;
    std::string names;
    for (std::size_t k = 0; k < kept && k < wanted_; ++k)
      names += (k ? ", " : "") + std::string("\"") + std::string(fields_[k]) + "\"";
    for (const std::string& name : options_.fieldNames) {
      std::size_t found = std::string_view::npos;
      for (std::size_t k = 0; k < kept && k < wanted_ && found == std::string_view::npos; ++k)
        if (AsciiLowered(TrimBlanks(fields_[k])) == AsciiLowered(TrimBlanks(name))) found = k;
      if (found == std::string_view::npos)
        return Fail(line, "--fields names the column \"" + name + "\", which the first row does not name; it names " +
                              names);
      columns.push_back(found);
    }
    return true;
  }

  // The first records' first `columns` kept fields, and how many each has,
  // without moving on (blank ones skipped; a record that does not read ends
  // them: the rows report it where it is).
  struct Peeked {
    std::vector<std::string> cells;
    std::size_t kept = 0;
  };
  std::vector<Peeked> PeekRecords(std::size_t records, std::size_t columns) {
    const std::size_t pos = pos_, wanted = wanted_;
    const int line = line_;
    const InputProblem problem = problem_;
    wanted_ = columns;
    std::vector<Peeked> peeked;
    while (!AtEnd() && peeked.size() < records) {
      if (AtEmptyLine()) {
        NextLine();
        continue;
      }
      Peeked record;
      bool blank;
      if (!ReadColumns(record.kept, blank)) break;
      if (blank) continue;
      for (std::size_t k = 0; k < record.kept && k < columns; ++k) record.cells.emplace_back(fields_[k]);
      peeked.push_back(std::move(record));
    }
    pos_ = pos;
    line_ = line;
    wanted_ = wanted;
    problem_ = problem;
    return peeked;
  }

  // Columns that a sheet has besides its pairs, by default: a first column
  // that numbers the rows ("No.", or 1, 2, 3, ...) and a part-of-speech column
  // after String #1 ("noun", "verb") are left out, each with a warning.
  void SheetLayout(std::size_t& first, std::size_t& second, std::size_t& imageColumn) {
    const std::vector<Peeked> records = PeekRecords(20, 5);
    if (records.empty()) return;
    const auto cell = [&](std::size_t r, std::size_t k) {
      return k < records[r].cells.size() ? std::string_view(records[r].cells[k]) : std::string_view();
    };
    // An index: numbers that count up by one from the first record on, or
    // from the second under a header ("No." or nothing), with text in the
    // third column of most rows (a sheet's rows all have a third column).
    const bool indexHeader = IsIndexColumnName(cell(0, 0)) || IsBlankCell(cell(0, 0));
    std::size_t numbered = 0, thirds = 0;
    long value = 0, previous = 0;
    bool index = true;
    for (std::size_t r = 0; r < records.size() && index; ++r) {
      if (records[r].kept < 3) index = false;
      else if (r == 0 && indexHeader) continue;
      else if (!IsWholeNumber(cell(r, 0), value) || (numbered > 0 && value != previous + 1)) index = false;
      previous = value;
      ++numbered;
      thirds += !IsBlankCell(cell(r, 2));
    }
    if (index && 2 * thirds >= numbered && thirds > 0 &&
        (numbered >= 2 || (indexHeader && !IsBlankCell(cell(0, 0))))) {
      Warn(0, "column 1 numbers the rows (\"" + std::string(TrimBlanks(cell(0, 0))) +
                  "\", ...), so it is left out; --fields 1,2 takes it as String #1");
      ++first;
      ++second;
      if (imageColumn != std::string_view::npos) ++imageColumn;
    }
    // A part of speech in the column after String #1: under such a header,
    // or in every row (a header row aside) that has one, with text after it.
    const std::size_t column = first + 1;
    if (second != column) return;
    const bool header = IsPartOfSpeechColumnName(cell(0, column)) && records[0].kept > column + 1;
    std::string example;
    bool partsOnly = true;
    for (std::size_t r = 0; r < records.size() && partsOnly; ++r) {
      const std::string_view part = cell(r, column);
      if (r == 0 && (header || (!IsPartOfSpeech(part) && IsColumnName(part)))) continue;
      if (IsBlankCell(part)) continue;
      partsOnly = IsPartOfSpeech(part) && records[r].kept > column + 1 && !IsBlankCell(cell(r, column + 1));
      if (example.empty()) example = TrimBlanks(part);
    }
    if (!partsOnly || (!header && example.empty())) return;
    Warn(0, "column " + std::to_string(column + 1) + " holds parts of speech (\"" +
                (example.empty() ? std::string(TrimBlanks(cell(0, column))) : example) + "\", ...), so it is left out "
                "and String #2 is column " + std::to_string(column + 2) + "; --fields " + std::to_string(first + 1) +
                "," + std::to_string(column + 1) + " takes it as String #2");
    second = column + 1;
    if (imageColumn != std::string_view::npos) imageColumn = column + 2;
  }

  // Hands one pair to the sink (which keeps the pair limit), its texts cut
  // to their bound.
  bool Put(const WordRowView& given) {
    WordRowView row = given;
    for (auto [text, what] : {std::pair{&row.string1, "String #1"}, {&row.string2, "String #2"},
                              {&row.imageName, "The picture's name"}})
      if (std::string cut = CutToBound(*text, what); !cut.empty()) Warn(row.line, cut);
    ++rows_;
    sink_(row);
    return true;
  }

  bool Rows() {
    // Columns of String #1, String #2 and the image, from 0; the image's is
    // npos when only <img> tags give one.
    const std::size_t npos = std::string_view::npos;
    std::size_t first = 0, second = 1, imageColumn = 2;
    const bool fieldsGiven = !options_.fields.empty() || !options_.fieldNames.empty();
    bool headerRowDone = false;
    if (!options_.fieldNames.empty()) {
      std::vector<std::size_t> named;
      if (!ColumnsNamed(named)) return false;
      first = named[0];
      second = named[1];
      imageColumn = named.size() > 2 ? named[2] : npos;
      headerRowDone = true;
    } else if (!options_.fields.empty()) {
      first = static_cast<std::size_t>(options_.fields[0] - 1);
      second = static_cast<std::size_t>(options_.fields[1] - 1);
      imageColumn = options_.fields.size() > 2 ? static_cast<std::size_t>(options_.fields[2] - 1) : npos;
    }
    if (!fieldsGiven && !fromDump_ && !html_) SheetLayout(first, second, imageColumn);
    const std::size_t needed = std::max(first, second) + 1;
    wanted_ = std::max(needed, imageColumn == npos ? 0 : imageColumn + 1);
    // The third column is pictures when --fields says so, in a list written
    // for the tool (with the pack's own header lines, as dump writes it), or
    // under a header cell that names pictures; else only where a cell names
    // a picture file or holds an <img>.
    bool picturesAsGiven = fieldsGiven || fromDump_;
    std::string imageText;
    std::size_t blankRows = 0, emptyPairs = 0, emptyCells = 0, textNotPictures = 0, picturesUsed = 0;
    std::string textNotPicture;
    bool skipHeaderRow = options_.headerRow && !headerRowDone;
    while (!AtEnd()) {
      if (AtEmptyLine()) {
        NextLine();
        continue;
      }
      const int rowLine = line_;
      if (rows_ > 0 && text_[pos_] == '#') HeaderLineAmongRows(rowLine);
      std::size_t kept;
      bool blank;
      if (!ReadColumns(kept, blank)) return false;
      if (blank && !fromDump_) {
        ++blankRows;
        continue;
      }
      if (kept < needed) {
        std::string what = "a row with " + ColumnCount(kept);
        if (anySkipped_) what += " besides the left-out ones";
        if (fieldsGiven)
          return Fail(rowLine, what + "; --fields takes String #" + (kept <= first ? "1 from column " +
                                   std::to_string(first + 1) : "2 from column " + std::to_string(second + 1)));
        return Fail(rowLine, what + "; a pair takes String #1, String #2 and an optional image name");
      }
      if (skipHeaderRow) {
        skipHeaderRow = false;
        headerRowDone = true;
        continue;
      }
      if (!headerRowDone) {
        headerRowDone = true;
        if (fromDump_ && LooksLikeColumnNames(fields_[first], fields_[second])) {
          Warn(rowLine, "the first row (\"" + std::string(fields_[first]) + "\", \"" + std::string(fields_[second]) +
                            "\") looks like names of columns; it is taken as a pair (give --header-row to leave it "
                            "out)");
        } else if (LooksLikeColumnNames(fields_[first], fields_[second])) {
          if (imageColumn < kept && IsPictureColumnName(fields_[imageColumn])) picturesAsGiven = true;
          HeaderRow(rowLine, fields_[first], fields_[second]);
          continue;
        }
      }
      WordRowView row;
      row.line = rowLine;
      if (html_) {
        if (!HtmlRows(row, kept, first, second, imageColumn, fieldsGiven, imageText, emptyPairs))
          return false;
        continue;
      }
      if (imageColumn < kept && !TrimBlanks(fields_[imageColumn]).empty()) {
        const std::string_view cell = fields_[imageColumn];
        if (picturesAsGiven || EndsInPictureExtension(cell)) {
          row.imageName = cell;
          ++picturesUsed;
        } else if (cell.find("<img") != npos) {
          imageText = RenderField(cell, options_.furigana).image;
          row.imageName = imageText;
          ++picturesUsed;
        } else if (textNotPictures++ == 0) {
          textNotPicture = cell;
        }
      }
      // A cloze deletion is shown as a card shows it, HTML or not.
      MakeNotePairs({fields_[first], fields_[second], {}, false, !fromDump_, options_.furigana}, notePairs_);
      for (const NotePair& pair : notePairs_.pairs) {
        row.string1 = pair.string1;
        row.string2 = pair.string2;
        // A card with nothing on a side is left out, as a package leaves it
        // out; a list for the tool keeps it, as the pack it was dumped from did.
        if (!fromDump_ && (IsBlankCell(row.string1) || IsBlankCell(row.string2))) {
          ++emptyCells;
          continue;
        }
        if (row.string1.empty() || row.string2.empty())
          Warn(rowLine, std::string(row.string1.empty() && row.string2.empty() ? "String #1 and String #2 are"
                                    : row.string1.empty()                     ? "String #1 is"
                                                                              : "String #2 is") +
                            " empty");
        if (!Put(row)) return false;
      }
    }
    if (blankRows > 0)
      Warn(0, std::to_string(blankRows) + (blankRows == 1 ? " blank row (only separators and blanks) was"
                                                          : " blank rows (only separators and blanks) were") +
                  " skipped");
    if (emptyCells > 0)
      Warn(0, std::to_string(emptyCells) + (emptyCells == 1 ? " row was" : " rows were") +
                  " left out: String #1 or String #2 is empty (or only blanks)");
    if (textNotPictures > 0 && picturesUsed > 0)
      Warn(0, std::to_string(textNotPictures) + (textNotPictures == 1 ? " cell" : " cells") + " of column " +
                  std::to_string(imageColumn + 1) + ", whose other cells name pictures, " +
                  (textNotPictures == 1 ? "holds" : "hold") + " text (such as \"" +
                  std::string(TrimBlanks(textNotPicture)) + "\"), left out");
    else if (textNotPictures > 0)
      Warn(0, "column " + std::to_string(imageColumn + 1) + " holds text, not names of pictures (such as \"" +
                  std::string(TrimBlanks(textNotPicture)) + "\"), so it is left out; --fields 1," +
                  std::to_string(imageColumn + 1) + " takes it as String #2, --fields 1,2," +
                  std::to_string(imageColumn + 1) + " as the pictures");
    if (pictureSides_ > 0) Warn(0, PictureSidesWarning(pictureSides_, "row", pictureSideExample_));
    if (emptyPairs > 0)
      Warn(0, std::to_string(emptyPairs) + (emptyPairs == 1 ? " row was" : " rows were") +
                  " left out: String #1 or String #2 would be empty as a card shows it (a card of sound only?)");
    return true;
  }

  // A first row of column names is left out; it gives the labels when
  // neither the list nor the command line gives them.
  void HeaderRow(int line, std::string_view a, std::string_view b) {
    const std::string names = "(\"" + std::string(a) + "\", \"" + std::string(b) + "\")";
    if (options_.labels.empty() && !settings_.label1 && !settings_.label2) {
      settings_.label1 = std::string(TrimBlanks(a));
      settings_.label2 = std::string(TrimBlanks(b));
      Warn(line, "the first row " + names + " names the columns: it is left out, and gives the labels of String #1 "
                 "and String #2");
    } else {
      Warn(line, "the first row " + names + " names the columns: it is left out");
    }
  }

  // The pairs of a row of HTML fields, as cards show them (note_pairs.h);
  // the picture from the image column (its <img>, or its text when it names
  // a file), else the note's, else any other field's first <img>. A pair
  // that would show an empty string is left out and counted in empty.
  bool HtmlRows(WordRowView& row, std::size_t kept, std::size_t first, std::size_t second, std::size_t imageColumn,
                bool fieldsGiven, std::string& imageText, std::size_t& empty) {
    imageText.clear();
    if (imageColumn < kept) {
      FieldText image = RenderField(fields_[imageColumn], options_.furigana);
      imageText = !image.image.empty() ? image.image : fieldsGiven || LooksLikePictureName(image.answer) ? image.answer : "";
    }
    MakeNotePairs({fields_[first], fields_[second], imageText, true, true, options_.furigana}, notePairs_);
    if (notePairs_.pictureSide != 0 && pictureSides_++ == 0) pictureSideExample_ = notePairs_.picture;
    imageText = notePairs_.picture;
    for (std::size_t k = 0; imageText.empty() && k < kept && k < wanted_; ++k)
      if (k != first && k != second && fields_[k].find("<img") != std::string_view::npos)
        imageText = RenderField(fields_[k], options_.furigana).image;
    if (imageText.empty() && !otherImage_.empty()) imageText = RenderField(otherImage_, options_.furigana).image;
    row.imageName = imageText;
    for (const NotePair& pair : notePairs_.pairs) {
      row.string1 = pair.string1;
      row.string2 = pair.string2;
      if (IsBlankCell(row.string1) || IsBlankCell(row.string2)) {
        ++empty;
        continue;
      }
      if (!Put(row)) return false;
    }
    return true;
  }

  static bool LooksLikePictureName(std::string_view name) {
    return name.find_first_of(" \t\r\n") == std::string_view::npos && NamesPictureFile(name);
  }

  // A line among the rows that reads like a header line is taken as a row,
  // and said so.
  void HeaderLineAmongRows(int line) {
    std::string_view text = RestOfLine();
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return;
    std::string key = AsciiLowered(TrimBlanks(text.substr(1, colon - 1)));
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
  std::string separator_ = "\t";
  std::string separatorName_ = "tab";
  bool separatorGiven_ = false;
  bool html_ = false;
  std::vector<bool> skipped_;
  bool anySkipped_ = false;
  // The list gives the pack's own header lines (as dump writes it): it is
  // taken as it stands, with no guessing at header rows, blank rows,
  // pictures or cloze deletions in plain text.
  bool fromDump_ = false;
  std::size_t rows_ = 0;          // pairs handed to the sink
  std::size_t wanted_ = 3;        // the kept columns a row's fields_ hold
  std::vector<std::string_view> fields_;  // the first wanted_ kept columns of the current row
  std::deque<std::string> buffers_;       // their quoted texts (a deque: growing moves none)
  std::string scratch_;                   // a quoted field that is not held
  std::string_view otherImage_;           // the first other field with an <img>
  std::string otherImageBuffer_;
  NotePairs notePairs_;             // the current row's pairs
  std::size_t pictureSides_ = 0;    // rows with a side of only a picture
  std::string pictureSideExample_;  // the first of their pictures
};

}  // namespace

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
  if (!anyName) return ParseFields(text, fields, problem);
  if (parts.size() < 2 || parts.size() > 3 ||
      std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return p.empty(); })) {
    problem = "takes 2 or 3 field names or column numbers (String #1, String #2 and the picture), such as "
              "Front,Back, not \"" + std::string(text) + "\"";
    return false;
  }
  for (std::size_t a = 0; a < parts.size(); ++a)
    for (std::size_t b = a + 1; b < parts.size(); ++b)
      if (AsciiLowered(parts[a]) == AsciiLowered(parts[b])) {
        problem = "names a field twice: \"" + std::string(text) + "\"";
        return false;
      }
  names = std::move(parts);
  return true;
}

bool ParseFields(std::string_view text, std::vector<int>& fields, std::string& problem) {
  fields.clear();
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t comma = text.find(',', at);
    std::string_view part = TrimBlanks(text.substr(at, comma == std::string_view::npos ? comma : comma - at));
    int value = 0;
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

bool SeparatorNamed(std::string_view text, std::string& separator, std::string& problem) {
  std::string_view trimmed = TrimBlanks(text);
  const bool letters = !trimmed.empty() && std::all_of(trimmed.begin(), trimmed.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
  if (!text.empty() && CharLength(text) == text.size()) separator = text;  // one character, a blank included
  else if (AsciiLowered(trimmed) == "tab" || text == "\\t") separator = "\t";
  else if (AsciiLowered(trimmed) == "comma") separator = ",";
  else if (AsciiLowered(trimmed) == "semicolon") separator = ";";
  else if (AsciiLowered(trimmed) == "pipe") separator = "|";
  else if (AsciiLowered(trimmed) == "space") separator = " ";
  else if (!text.empty() && !letters) separator = text;  // " - ", " :: ": kept as given
  else {
    problem = "takes Tab, Comma, Semicolon, Pipe, Space, \\t, or the characters between the columns (such as \" - \"), "
              "not \"" + std::string(text) + "\"";
    return false;
  }
  if (separator.find_first_of("\"\r\n") != std::string::npos) {
    problem = "cannot hold a double quote or a line break: they cannot separate columns";
    return false;
  }
  return true;
}

bool ParseWordList(std::string_view bytes, const WordListOptions& options, PackSettings& settings,
                   const WordRowSink& sink, WordListNotes& notes, InputProblem& problem) {
  problem = InputProblem{};
  notes = WordListNotes{};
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

bool ParseWordList(std::string_view bytes, PackSettings& settings, const WordRowSink& sink, InputProblem& problem) {
  WordListNotes notes;
  return ParseWordList(bytes, WordListOptions{}, settings, sink, notes, problem);
}

bool ParseWordList(std::string_view bytes, const WordListOptions& options, WordList& list, InputProblem& problem) {
  list = WordList{};
  return ParseWordList(
      bytes, options, list.settings,
      [&](const WordRowView& row) {
        list.rows.push_back({row.line, std::string(row.string1), std::string(row.string2), std::string(row.imageName)});
      },
      list.notes, problem);
}

bool ParseWordList(std::string_view bytes, WordList& list, InputProblem& problem) {
  return ParseWordList(bytes, WordListOptions{}, list, problem);
}
