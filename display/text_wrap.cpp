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
    if (fit < wordEnd && IsHighSurrogate(text_[fit - 1])) ++fit;  // keep a surrogate pair whole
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

bool HasLineBreak(const PackText& text) {
  if (text.wide) return text.units.find_first_of(u"\r\n") != std::u16string::npos;
  return text.bytes.find_first_of("\r\n") != std::string::npos;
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
