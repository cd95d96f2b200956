#include "display/text_wrap.h"

#include <string>
#include <vector>

namespace {

template <class Unit>
bool IsBreak(Unit c) {
  return c == Unit('\r') || c == Unit('\n');
}

template <class Unit>
bool IsHighSurrogate(Unit c) {
  return sizeof(Unit) == 2 && c >= 0xD800 && c <= 0xDBFF;
}

// Characters that belong to the one before them: combining marks (accents,
// Hebrew points, Arabic vowels, the vowel signs and viramas of the Indic
// scripts, Thai marks), the vowels and finals of Hangul jamo, joiners,
// variation selectors and emoji modifiers.
constexpr char32_t kExtending[][2] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2}, {0x05C4, 0x05C5},
    {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x06DF, 0x06E4},
    {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0711, 0x0711}, {0x0730, 0x074A}, {0x07A6, 0x07B0}, {0x07EB, 0x07F3},
    {0x0816, 0x082D}, {0x0859, 0x085B}, {0x0898, 0x089F}, {0x08CA, 0x08E1}, {0x08E3, 0x0903}, {0x093A, 0x093C},
    {0x093E, 0x094F}, {0x0951, 0x0957}, {0x0962, 0x0963}, {0x0981, 0x0983}, {0x09BC, 0x09BC}, {0x09BE, 0x09CD},
    {0x09D7, 0x09D7}, {0x09E2, 0x09E3}, {0x09FE, 0x09FE}, {0x0A01, 0x0A03}, {0x0A3C, 0x0A51}, {0x0A70, 0x0A71},
    {0x0A75, 0x0A75}, {0x0A81, 0x0A83}, {0x0ABC, 0x0ABC}, {0x0ABE, 0x0ACD}, {0x0AE2, 0x0AE3}, {0x0AFA, 0x0AFF},
    {0x0B01, 0x0B03}, {0x0B3C, 0x0B3C}, {0x0B3E, 0x0B57}, {0x0B62, 0x0B63}, {0x0B82, 0x0B82}, {0x0BBE, 0x0BCD},
    {0x0BD7, 0x0BD7}, {0x0C00, 0x0C04}, {0x0C3C, 0x0C3C}, {0x0C3E, 0x0C56}, {0x0C62, 0x0C63}, {0x0C81, 0x0C83},
    {0x0CBC, 0x0CBC}, {0x0CBE, 0x0CD6}, {0x0CE2, 0x0CE3}, {0x0D00, 0x0D03}, {0x0D3B, 0x0D3C}, {0x0D3E, 0x0D4D},
    {0x0D57, 0x0D57}, {0x0D62, 0x0D63}, {0x0D81, 0x0D83}, {0x0DCA, 0x0DDF}, {0x0DF2, 0x0DF3}, {0x0E31, 0x0E31},
    {0x0E33, 0x0E3A}, {0x0E47, 0x0E4E}, {0x0EB1, 0x0EB1}, {0x0EB3, 0x0EBC}, {0x0EC8, 0x0ECE}, {0x0F18, 0x0F19},
    {0x0F35, 0x0F35}, {0x0F37, 0x0F37}, {0x0F39, 0x0F39}, {0x0F3E, 0x0F3F}, {0x0F71, 0x0F84}, {0x0F86, 0x0F87},
    {0x0F8D, 0x0FBC}, {0x0FC6, 0x0FC6}, {0x102B, 0x103E}, {0x1056, 0x1059}, {0x105E, 0x1060}, {0x1062, 0x1064},
    {0x1067, 0x106D}, {0x1071, 0x1074}, {0x1082, 0x108D}, {0x108F, 0x108F}, {0x109A, 0x109D}, {0x1160, 0x11FF},
    {0x135D, 0x135F}, {0x1712, 0x1715}, {0x1732, 0x1734}, {0x1752, 0x1753}, {0x1772, 0x1773}, {0x17B4, 0x17D3},
    {0x17DD, 0x17DD}, {0x180B, 0x180F}, {0x1885, 0x1886}, {0x18A9, 0x18A9}, {0x1920, 0x193B}, {0x1A17, 0x1A1B},
    {0x1A55, 0x1A7F}, {0x1AB0, 0x1AFF}, {0x1B00, 0x1B04}, {0x1B34, 0x1B44}, {0x1B6B, 0x1B73}, {0x1B80, 0x1B82},
    {0x1BA1, 0x1BAD}, {0x1BE6, 0x1BF3}, {0x1C24, 0x1C37}, {0x1CD0, 0x1CD2}, {0x1CD4, 0x1CE8}, {0x1CED, 0x1CED},
    {0x1CF4, 0x1CF4}, {0x1CF7, 0x1CF9}, {0x1DC0, 0x1DFF}, {0x200C, 0x200D}, {0x20D0, 0x20F0}, {0x2CEF, 0x2CF1},
    {0x2D7F, 0x2D7F}, {0x2DE0, 0x2DFF}, {0x302A, 0x302F}, {0x3099, 0x309A}, {0xA66F, 0xA672}, {0xA674, 0xA67D},
    {0xA69E, 0xA69F}, {0xA6F0, 0xA6F1}, {0xA802, 0xA802}, {0xA806, 0xA806}, {0xA80B, 0xA80B}, {0xA823, 0xA827},
    {0xA82C, 0xA82C}, {0xA880, 0xA881}, {0xA8B4, 0xA8C5}, {0xA8E0, 0xA8F1}, {0xA8FF, 0xA8FF}, {0xA926, 0xA92D},
    {0xA947, 0xA953}, {0xA980, 0xA983}, {0xA9B3, 0xA9C0}, {0xA9E5, 0xA9E5}, {0xAA29, 0xAA36}, {0xAA43, 0xAA43},
    {0xAA4C, 0xAA4D}, {0xAA7B, 0xAA7D}, {0xAAB0, 0xAAB0}, {0xAAB2, 0xAAB4}, {0xAAB7, 0xAAB8}, {0xAABE, 0xAABF},
    {0xAAC1, 0xAAC1}, {0xAAEB, 0xAAEF}, {0xAAF5, 0xAAF6}, {0xABE3, 0xABED}, {0xD7B0, 0xD7FF}, {0xFB1E, 0xFB1E},
    {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFF9E, 0xFF9F}, {0x101FD, 0x101FD}, {0x1D165, 0x1D169},
    {0x1D16D, 0x1D172}, {0x1D17B, 0x1D182}, {0x1D185, 0x1D18B}, {0x1D1AA, 0x1D1AD}, {0x1F3FB, 0x1F3FF},
    {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
};

bool IsExtending(char32_t c) {
  for (const auto& range : kExtending) {
    if (c < range[0]) return false;
    if (c <= range[1]) return true;
  }
  return false;
}

// The viramas of the Indic scripts: a consonant after one joins it in a
// conjunct.
bool IsVirama(char32_t c) {
  switch (c) {
    case 0x094D: case 0x09CD: case 0x0A4D: case 0x0ACD: case 0x0B4D:
    case 0x0BCD: case 0x0C4D: case 0x0CCD: case 0x0D4D: case 0x0DCA:
      return true;
    default:
      return false;
  }
}

bool IsRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

// The code point that starts at pos, and the one that ends there.
char32_t CodePointAt(const std::u16string& s, std::size_t pos) {
  const char32_t c = s[pos];
  if (c >= 0xD800 && c <= 0xDBFF && pos + 1 < s.size() && s[pos + 1] >= 0xDC00 && s[pos + 1] <= 0xDFFF)
    return 0x10000 + ((c - 0xD800) << 10) + (s[pos + 1] - 0xDC00);
  return c;
}
std::size_t PreviousStart(const std::u16string& s, std::size_t pos) {
  if (pos >= 2 && s[pos - 1] >= 0xDC00 && s[pos - 1] <= 0xDFFF && s[pos - 2] >= 0xD800 && s[pos - 2] <= 0xDBFF)
    return pos - 2;
  return pos - 1;
}

// Whether a line may break before pos: between two grapheme clusters, never
// inside a surrogate pair, a combining sequence, a conjunct, an emoji joined
// by a zero-width joiner or a flag.
bool IsClusterBoundary(const std::string&, std::size_t) { return true; }  // 8-bit text: one character a byte
bool IsClusterBoundary(const std::u16string& s, std::size_t pos) {
  if (pos == 0 || pos >= s.size()) return true;
  if (s[pos] >= 0xDC00 && s[pos] <= 0xDFFF && s[pos - 1] >= 0xD800 && s[pos - 1] <= 0xDBFF) return false;
  const char32_t c = CodePointAt(s, pos);
  if (IsExtending(c)) return false;
  const std::size_t before = PreviousStart(s, pos);
  const char32_t previous = CodePointAt(s, before);
  if (previous == 0x200D) return false;
  if (IsVirama(previous) && (c & ~0x7Fu) == (previous & ~0x7Fu)) return false;  // same script block
  if (IsRegionalIndicator(c) && IsRegionalIndicator(previous)) {
    // Flags are pairs: no break inside one, counting from the first indicator.
    std::size_t count = 0;
    for (std::size_t at = pos; at > 0;) {
      at = PreviousStart(s, at);
      if (!IsRegionalIndicator(CodePointAt(s, at))) break;
      ++count;
    }
    return count % 2 == 0;
  }
  return true;
}

// Breaks the lines of one kind of text (bytes or UTF-16 units).
template <class String>
class Wrapper {
 public:
  using Unit = typename String::value_type;

  Wrapper(const String& text, int width, int maxLines, const std::function<int(const String&)>& measure)
      : text_(text), width_(width), maxLines_(maxLines), measure_(measure) {}

  String Run() {
    std::size_t pos = 0;
    const std::size_t n = text_.size();
    while (lines_ < maxLines_) {
      std::size_t end = pos;
      while (end < n && !IsBreak(text_[end])) ++end;
      Paragraph(pos, end);
      if (end == n) break;
      const std::size_t breakLength = text_[end] == Unit('\r') && end + 1 < n && text_[end + 1] == Unit('\n') ? 2 : 1;
      out_.append(text_, end, breakLength);
      pos = end + breakLength;
    }
    return out_;
  }

 private:
  bool Fits(std::size_t from, std::size_t to) { return measure_(text_.substr(from, to - from)) <= width_; }

  void Paragraph(std::size_t begin, std::size_t end) {
    if (Fits(begin, end)) {
      out_.append(text_, begin, end - begin);
      ++lines_;
      return;
    }
    std::size_t pos = begin;
    bool first = true;
    while (pos < end && lines_ < maxLines_) {
      if (!first) {
        while (pos < end && text_[pos] == Unit(' ')) ++pos;  // the space at a break goes
        if (pos == end) break;
        out_ += Unit('\n');
      }
      first = false;
      const std::size_t lineEnd = LongestLine(pos, end);
      out_.append(text_, pos, lineEnd - pos);
      ++lines_;
      pos = lineEnd;
    }
  }

  // The end of the longest run of whole words from pos that fits; inside
  // the first word when even it does not fit (at least one character).
  std::size_t LongestLine(std::size_t pos, std::size_t end) {
    // Word ends from pos, taken as needed: 1, 2, 4, ... until one does not
    // fit, then halving between the last that fits and the first that does not.
    std::vector<std::size_t> ends;
    std::size_t scan = pos;
    auto nextEnd = [&]() -> bool {
      while (scan < end && text_[scan] == Unit(' ')) ++scan;
      if (scan == end) return false;
      while (scan < end && text_[scan] != Unit(' ')) ++scan;
      ends.push_back(scan);
      return true;
    };
    std::size_t fit = 0, tooWide = 0;  // counts of word ends: the largest that fits, the smallest that does not
    for (std::size_t want = 1;; want *= 2) {
      while (ends.size() < want && nextEnd()) {
      }
      const std::size_t count = std::min(want, ends.size());
      if (count == 0) return end;
      if (!Fits(pos, ends[count - 1])) {
        tooWide = count;
        break;
      }
      fit = count;
      if (ends.size() < want) return ends[count - 1];  // the rest of the paragraph fits
    }
    while (tooWide - fit > 1) {
      const std::size_t mid = fit + (tooWide - fit) / 2;
      (Fits(pos, ends[mid - 1]) ? fit : tooWide) = mid;
    }
    if (fit > 0) return ends[fit - 1];
    return WithinWord(pos, ends[0]);
  }

  std::size_t WithinWord(std::size_t pos, std::size_t wordEnd) {
    // Doubling from one character (at least one goes on the line), then
    // halving, so that a long word costs measures of about a line each.
    std::size_t fit = pos + 1, tooWide = wordEnd;
    for (std::size_t step = 2; pos + step < wordEnd; step *= 2) {
      if (!Fits(pos, pos + step)) {
        tooWide = pos + step;
        break;
      }
      fit = pos + step;
    }
    while (tooWide - fit > 1) {
      const std::size_t mid = fit + (tooWide - fit) / 2;
      (Fits(pos, mid) ? fit : tooWide) = mid;
    }
    // A character cluster (a surrogate pair, a letter with its marks, a
    // conjunct) goes whole to the line.
    while (fit < wordEnd && !IsClusterBoundary(text_, fit)) ++fit;
    return fit;
  }

  const String& text_;
  const int width_;
  const int maxLines_;
  const std::function<int(const String&)>& measure_;
  String out_;
  int lines_ = 0;
};

}  // namespace

PackText CutForDisplay(const PackText& text, bool* pCut) {
  *pCut = text.size() > kDisplayLimit;
  if (!*pCut) return text;
  if (!text.wide) return PackText(std::string_view(text.bytes).substr(0, kDisplayLimit));
  std::size_t length = kDisplayLimit;
  if (IsHighSurrogate(text.units[length - 1])) --length;
  return PackText::Wide(std::u16string_view(text.units).substr(0, length));
}

PackText WrapToWidth(const PackText& text, int width, int maxLines,
                     const std::function<int(const PackText&)>& measure) {
  if (text.wide) {
    const std::function<int(const std::u16string&)> units = [&](const std::u16string& s) {
      return measure(PackText::Wide(s));
    };
    return PackText::Wide(Wrapper<std::u16string>(text.units, width, maxLines, units).Run());
  }
  const std::function<int(const std::string&)> bytes = [&](const std::string& s) {
    return measure(PackText(std::string_view(s)));
  };
  return PackText(std::string_view(Wrapper<std::string>(text.bytes, width, maxLines, bytes).Run()));
}
