#include "tools/tovik_pack/word_list.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "tools/tovik_pack/html_text.h"

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Which of eight bytes loaded from memory is the first whose top bit is set
// (bits holds only top bits, at least one).
std::size_t FirstFlaggedByte(std::uint64_t bits) {
  const int zeros = std::endian::native == std::endian::little ? std::countr_zero(bits) : std::countl_zero(bits);
  return static_cast<std::size_t>(zeros) / 8;
}

// Offset of the first byte that is not part of well-formed UTF-8 (overlong
// forms, surrogates and values past U+10FFFF are not), or nothing.
std::optional<std::size_t> FirstInvalidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    // ASCII sixteen bytes at a time, up to the first byte that is not.
    while (n - i >= 16) {
      std::uint64_t low, high;
      std::memcpy(&low, p + i, 8);
      std::memcpy(&high, p + i + 8, 8);
      low &= 0x8080808080808080ull;
      high &= 0x8080808080808080ull;
      if ((low | high) == 0) {
        i += 16;
        continue;
      }
      i += low ? FirstFlaggedByte(low) : 8 + FirstFlaggedByte(high);
      break;
    }
    // Then character by character, back to the fast way at the next ASCII byte.
    while (i < n) {
      const unsigned char b = p[i];
      if (b < 0x80) {
        if (n - i >= 16) break;
        ++i;
        continue;
      }
      std::size_t extra;
      unsigned char lowest = 0x80, highest = 0xBF;  // bounds of the second byte
      if (b >= 0xC2 && b <= 0xDF) extra = 1;
      else if (b >= 0xE0 && b <= 0xEF) {
        extra = 2;
        if (b == 0xE0) lowest = 0xA0;
        if (b == 0xED) highest = 0x9F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        extra = 3;
        if (b == 0xF0) lowest = 0x90;
        if (b == 0xF4) highest = 0x8F;
      } else {
        return i;
      }
      if (n - i <= extra || p[i + 1] < lowest || p[i + 1] > highest) return i;
      for (std::size_t k = 2; k <= extra; ++k)
        if ((p[i + k] & 0xC0) != 0x80) return i;
      i += extra + 1;
    }
  }
  return std::nullopt;
}

int LineAt(std::string_view text, std::size_t offset) {
  int line = 1;
  for (std::size_t i = 0; i < offset; ++i) line += text[i] == '\n';
  return line;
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

class Parser {
 public:
  Parser(std::string_view text, PackSettings& settings, const WordRowSink& sink, InputProblem& problem)
      : text_(text), settings_(settings), sink_(sink), problem_(problem) {}

  bool Run() {
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    if (std::optional<std::size_t> bad = FirstInvalidUtf8(text_.substr(pos_)))
      return Fail(LineAt(text_, pos_ + *bad), "this line is not UTF-8 text");
    return HeaderLines() && Rows();
  }

 private:
  bool Fail(int line, std::string what) {
    problem_.line = line;
    problem_.what = std::move(what);
    return false;
  }

  bool AtEnd() const { return pos_ >= text_.size(); }

  // The current line from pos_ on, without its line end.
  std::string_view RestOfLine() const {
    std::size_t end = text_.find('\n', pos_);
    std::string_view line = text_.substr(pos_, (end == std::string_view::npos ? text_.size() : end) - pos_);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
  }

  // Moves to the start of the next line.
  void NextLine() {
    std::size_t end = text_.find('\n', pos_);
    pos_ = end == std::string_view::npos ? text_.size() : end + 1;
    ++line_;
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
      std::string key = Lower(TrimBlanks(line.substr(1, colon - 1)));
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
    if (key == "separator") return Separator(raw, value, line);
    if (key == "html") {
      std::string word = Lower(value);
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
    if (!setting) return true;  // a header line of the export that a pack has no use for
    std::string problem;
    if (!SetSetting(settings_, *setting, text, &problem)) return Fail(line, problem);
    return true;
  }

  bool Separator(std::string_view raw, std::string_view value, int line) {
    std::string_view separator;
    std::string name = Lower(value);
    if (!raw.empty() && CharLength(raw) == raw.size()) separator = raw;  // one character, a blank included
    else if (name == "tab") separator = "\t";
    else if (name == "comma") separator = ",";
    else if (name == "semicolon") separator = ";";
    else if (name == "pipe") separator = "|";
    else if (name == "space") separator = " ";
    else if (!value.empty() && CharLength(value) == value.size()) separator = value;
    else
      return Fail(line, "separator takes Tab, Comma, Semicolon, Pipe, Space or a single character, not \"" +
                            std::string(value) + "\"");
    if (separator == "\"" || separator == "\r")
      return Fail(line, "a double quote or a line break cannot separate columns");
    separator_.assign(separator.data(), separator.size());
    return true;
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

  bool Rows() {
    std::string buffers[4];  // quoted or HTML fields of the three columns; the rest
    std::string html[3];
    std::size_t rows = 0;
    while (!AtEnd()) {
      if (AtEmptyLine()) {
        NextLine();
        continue;
      }
      const int rowLine = line_;
      if (rows == kMaxPairs)
        return Fail(rowLine, "more than " + std::to_string(kMaxPairs) + " pairs; a pack holds at most that many");
      WordRowView row;
      row.line = rowLine;
      std::string_view* const columns[] = {&row.string1, &row.string2, &row.imageName};
      std::string_view leftOut;
      std::size_t kept = 0;
      for (std::size_t column = 0;; ++column) {
        const bool keep = column >= skipped_.size() || !skipped_[column];
        const std::size_t slot = keep && kept < 3 ? kept : 3;
        std::string_view& field = slot < 3 ? *columns[slot] : leftOut;
        if (!Field(buffers[slot], field)) return false;
        if (keep) {
          if (html_ && slot < 3) field = html[slot] = HtmlToText(field);
          ++kept;
        }
        if (AtRowEnd()) break;
        pos_ += separator_.size();
        if (pos_ >= text_.size()) {  // a separator ends the text: one more, empty field
          kept += column + 1 >= skipped_.size() || !skipped_[column + 1];
          break;
        }
      }
      PastRowEnd();
      if (kept < 2 || kept > 3) {
        std::string what = kept == 0   ? "a row with no columns"
                           : kept == 1 ? "a row with one column"
                                       : "a row with " + std::to_string(kept) + " columns";
        if (anySkipped_) what += " besides the left-out ones";
        return Fail(rowLine, what + "; a pair takes String #1, String #2 and an optional image name");
      }
      ++rows;
      sink_(row);
    }
    return true;
  }

  std::string_view text_;
  PackSettings& settings_;
  const WordRowSink& sink_;
  InputProblem& problem_;
  std::size_t pos_ = 0;
  int line_ = 1;  // the line pos_ is on
  std::string separator_ = "\t";
  bool html_ = false;
  std::vector<bool> skipped_;
  bool anySkipped_ = false;
};

}  // namespace

bool ParseWordList(std::string_view text, PackSettings& settings, const WordRowSink& sink, InputProblem& problem) {
  problem = InputProblem{};
  return Parser(text, settings, sink, problem).Run();
}

bool ParseWordList(std::string_view text, WordList& list, InputProblem& problem) {
  list = WordList{};
  return ParseWordList(
      text, list.settings,
      [&](const WordRowView& row) {
        list.rows.push_back({row.line, std::string(row.string1), std::string(row.string2), std::string(row.imageName)});
      },
      problem);
}
