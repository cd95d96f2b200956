#include "material/text_encoding.h"

#include <algorithm>
#include <cstring>

#include "pack/code_page.h"
#include "pack/utf16.h"
#include "pack/utf8.h"

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Whether bytes look like UTF-16 without a mark, and which order: text of
// any script in UTF-16 has NUL high bytes for its ASCII (line ends,
// separators, digits), all on one side. Judged on the first 4 KiB.
std::optional<TextEncoding> Utf16ByItsNuls(std::string_view bytes) {
  const std::size_t n = std::min<std::size_t>(bytes.size(), 4096) & ~std::size_t{1};
  if (n < 4) return std::nullopt;
  std::size_t even = 0, odd = 0;
  for (std::size_t i = 0; i < n; i += 2) {
    even += bytes[i] == '\0';
    odd += bytes[i + 1] == '\0';
  }
  const std::size_t units = n / 2;
  // An eighth of the units (and at least four) with a NUL on one side, next
  // to none on the other.
  const auto oneSided = [&](std::size_t nuls, std::size_t others) { return nuls >= 4 && nuls * 8 >= units && others * 20 <= nuls; };
  if (oneSided(odd, even)) return TextEncoding::utf16le;
  if (oneSided(even, odd)) return TextEncoding::utf16be;
  return std::nullopt;
}

// The conversions size their output first, so that a large list takes the
// input and its UTF-8 only, never a copy in between or a doubled buffer.
std::string Utf16Text(std::string_view bytes, bool bigEndian) {
  const std::size_t n = bytes.size() / 2;
  const auto unit = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(bytes[2 * i]), b = static_cast<unsigned char>(bytes[2 * i + 1]);
    return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  };
  std::size_t length = bytes.size() % 2 ? 3 : 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t u = unit(i);
    length += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;  // a surrogate pair's four bytes are fewer than its two units' six
  }
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < n;) {
    const Utf16Char c = DecodeUtf16(unit(i), i + 1 < n ? unit(i + 1) : 0);
    AppendUtf8(out, c.value);
    i += c.units;
  }
  if (bytes.size() % 2) AppendUtf8(out, 0xFFFD);  // a last odd byte
  return out;
}

std::string Windows1252Text(std::string_view bytes) {
  std::size_t length = 0;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    length += b < 0x80 ? 1 : b < 0xA0 ? 3 : 2;
  }
  std::string out;
  out.reserve(length);
  for (char c : bytes) AppendUtf8(out, Windows1252ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

// True when the text's lines end in a lone CR: it has one, and every LF it
// has lies within double quotes (a spreadsheet on an old Mac writes a line
// break in a cell as LF, and its rows' ends as CR).
bool EndsLinesInLoneCarriageReturns(std::string_view t) {
  if (t.find('\r') == std::string_view::npos) return false;
  bool quoted = false, loneCr = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '"') quoted = !quoted;
    else if (t[i] == '\n' && !quoted) return false;
    else if (t[i] == '\r' && !quoted && (i + 1 == t.size() || t[i + 1] != '\n')) loneCr = true;
  }
  return loneCr;
}

// A text whose lines end in a lone CR gets LFs in their place (a CR LF in
// a quoted cell stays). Elsewhere a lone CR is text (a quoted field may hold
// one), as it stands.
void LoneCarriageReturnsToLineFeeds(DecodedText& decoded) {
  const std::string_view t = decoded.text;
  if (!EndsLinesInLoneCarriageReturns(t)) return;
  std::string out(t);
  for (std::size_t i = 0; i < out.size(); ++i)
    if (out[i] == '\r' && (i + 1 == out.size() || out[i + 1] != '\n')) out[i] = '\n';
  decoded.owned = std::move(out);
  decoded.text = decoded.owned;
}

}  // namespace

void DecodeText(std::string_view bytes, DecodedText& decoded) {
  decoded = DecodedText{};
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    const bool big = bytes[0] == '\xFE';
    decoded.encoding = big ? TextEncoding::utf16be : TextEncoding::utf16le;
    decoded.byteOrderMark = true;
    decoded.owned = Utf16Text(bytes.substr(2), big);
  } else if (std::optional<TextEncoding> utf16 = Utf16ByItsNuls(bytes)) {
    decoded.encoding = *utf16;
    decoded.owned = Utf16Text(bytes, *utf16 == TextEncoding::utf16be);
  }
  if (decoded.encoding != TextEncoding::utf8) {
    decoded.text = decoded.owned;
  } else {
    decoded.text = bytes;
    if (!FirstInvalidUtf8(bytes)) {
      decoded.byteOrderMark = bytes.starts_with(kUtf8Mark);
    } else {
      // Not UTF-8 after all, even where it starts with UTF-8's mark.
      std::string_view body = bytes;
      while (body.starts_with(kUtf8Mark)) body.remove_prefix(kUtf8Mark.size());
      decoded.encoding = TextEncoding::windows1252;
      decoded.owned = Windows1252Text(body);
      decoded.text = decoded.owned;
    }
  }
  // Every mark at the start: a file saved twice with one carries two.
  while (decoded.text.starts_with(kUtf8Mark)) decoded.text.remove_prefix(kUtf8Mark.size());
  LoneCarriageReturnsToLineFeeds(decoded);
}

std::string EncodingName(const DecodedText& decoded) {
  const char* mark = decoded.byteOrderMark ? " with a byte order mark" : " without a byte order mark";
  switch (decoded.encoding) {
    case TextEncoding::utf8: return std::string("UTF-8") + mark;
    case TextEncoding::utf16le: return std::string("UTF-16 LE") + mark;
    case TextEncoding::utf16be: return std::string("UTF-16 BE") + mark;
    case TextEncoding::windows1252: break;
  }
  return "Windows-1252";
}

bool LooksLikeText(std::string_view bytes) {
  DecodedText decoded;
  DecodeText(bytes.substr(0, 4096), decoded);
  if (decoded.encoding == TextEncoding::windows1252 && bytes.size() > 4096) {
    // The cut may have split a character: judge the whole as UTF-8 again.
    if (!FirstInvalidUtf8(bytes)) DecodeText(bytes.substr(0, 4096 - 3), decoded);
  }
  if (decoded.text.empty()) return false;
  for (char c : decoded.text)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

std::string EscapedForMessage(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  const auto escape = [&](unsigned char c) { out += {'\\', 'x', kHex[c >> 4], kHex[c & 15]}; };
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x20 || c == 0x7F) {
      escape(c);
      ++i;
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // The length of a well-formed UTF-8 sequence starting here, or 0.
    std::size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (length && i + length <= bytes.size()) {
      const auto second = static_cast<unsigned char>(bytes[i + 1]);
      const bool secondOk = c == 0xE0   ? second >= 0xA0 && second <= 0xBF
                            : c == 0xED ? second >= 0x80 && second <= 0x9F
                            : c == 0xF0 ? second >= 0x90 && second <= 0xBF
                            : c == 0xF4 ? second >= 0x80 && second <= 0x8F
                                        : (second & 0xC0) == 0x80;
      bool ok = secondOk;
      for (std::size_t k = 2; ok && k < length; ++k) ok = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
      if (ok) {
        out.append(bytes.substr(i, length));
        i += length;
        continue;
      }
    }
    escape(c);
    ++i;
  }
  return out;
}
