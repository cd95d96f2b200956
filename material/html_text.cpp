#include "material/html_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "material/ascii_case.h"
#include "pack/code_page.h"
#include "pack/utf8.h"

namespace {

struct Entity {
  std::string_view name;
  char32_t character;
};

// The named character references of HTML 4 and &apos;, sorted by name
// (byte order) for binary search.
constexpr Entity kEntityList[] = {
      {"AElig", 198},    {"Aacute", 193},  {"Acirc", 194},   {"Agrave", 192},  {"Alpha", 913},   {"Aring", 197},
      {"Atilde", 195},   {"Auml", 196},    {"Beta", 914},    {"Ccedil", 199},  {"Chi", 935},     {"Dagger", 8225},
      {"Delta", 916},    {"ETH", 208},     {"Eacute", 201},  {"Ecirc", 202},   {"Egrave", 200},  {"Epsilon", 917},
      {"Eta", 919},      {"Euml", 203},    {"Gamma", 915},   {"Iacute", 205},  {"Icirc", 206},   {"Igrave", 204},
      {"Iota", 921},     {"Iuml", 207},    {"Kappa", 922},   {"Lambda", 923},  {"Mu", 924},      {"Ntilde", 209},
      {"Nu", 925},       {"OElig", 338},   {"Oacute", 211},  {"Ocirc", 212},   {"Ograve", 210},  {"Omega", 937},
      {"Omicron", 927},  {"Oslash", 216},  {"Otilde", 213},  {"Ouml", 214},    {"Phi", 934},     {"Pi", 928},
      {"Prime", 8243},   {"Psi", 936},     {"Rho", 929},     {"Scaron", 352},  {"Sigma", 931},   {"THORN", 222},
      {"Tau", 932},      {"Theta", 920},   {"Uacute", 218},  {"Ucirc", 219},   {"Ugrave", 217},  {"Upsilon", 933},
      {"Uuml", 220},     {"Xi", 926},      {"Yacute", 221},  {"Yuml", 376},    {"Zeta", 918},    {"aacute", 225},
      {"acirc", 226},    {"acute", 180},   {"aelig", 230},   {"agrave", 224},  {"alefsym", 8501}, {"alpha", 945},
      {"amp", 38},       {"and", 8743},    {"ang", 8736},    {"apos", 39},     {"aring", 229},   {"asymp", 8776},
      {"atilde", 227},   {"auml", 228},    {"bdquo", 8222},  {"beta", 946},    {"brvbar", 166},  {"bull", 8226},
      {"cap", 8745},     {"ccedil", 231},  {"cedil", 184},   {"cent", 162},    {"chi", 967},     {"circ", 710},
      {"clubs", 9827},   {"cong", 8773},   {"copy", 169},    {"crarr", 8629},  {"cup", 8746},    {"curren", 164},
      {"dArr", 8659},    {"dagger", 8224}, {"darr", 8595},   {"deg", 176},     {"delta", 948},   {"diams", 9830},
      {"divide", 247},   {"eacute", 233},  {"ecirc", 234},   {"egrave", 232},  {"empty", 8709},  {"emsp", 8195},
      {"ensp", 8194},    {"epsilon", 949}, {"equiv", 8801},  {"eta", 951},     {"eth", 240},     {"euml", 235},
      {"euro", 8364},    {"exist", 8707},  {"fnof", 402},    {"forall", 8704}, {"frac12", 189},  {"frac14", 188},
      {"frac34", 190},   {"frasl", 8260},  {"gamma", 947},   {"ge", 8805},     {"gt", 62},       {"hArr", 8660},
      {"harr", 8596},    {"hearts", 9829}, {"hellip", 8230}, {"iacute", 237},  {"icirc", 238},   {"iexcl", 161},
      {"igrave", 236},   {"image", 8465},  {"infin", 8734},  {"int", 8747},    {"iota", 953},    {"iquest", 191},
      {"isin", 8712},    {"iuml", 239},    {"kappa", 954},   {"lArr", 8656},   {"lambda", 955},  {"lang", 9001},
      {"laquo", 171},    {"larr", 8592},   {"lceil", 8968},  {"ldquo", 8220},  {"le", 8804},     {"lfloor", 8970},
      {"lowast", 8727},  {"loz", 9674},    {"lrm", 8206},    {"lsaquo", 8249}, {"lsquo", 8216},  {"lt", 60},
      {"macr", 175},     {"mdash", 8212},  {"micro", 181},   {"middot", 183},  {"minus", 8722},  {"mu", 956},
      {"nabla", 8711},   {"nbsp", 160},    {"ndash", 8211},  {"ne", 8800},     {"ni", 8715},     {"not", 172},
      {"notin", 8713},   {"nsub", 8836},   {"ntilde", 241},  {"nu", 957},      {"oacute", 243},  {"ocirc", 244},
      {"oelig", 339},    {"ograve", 242},  {"oline", 8254},  {"omega", 969},   {"omicron", 959}, {"oplus", 8853},
      {"or", 8744},      {"ordf", 170},    {"ordm", 186},    {"oslash", 248},  {"otilde", 245},  {"otimes", 8855},
      {"ouml", 246},     {"para", 182},    {"part", 8706},   {"permil", 8240}, {"perp", 8869},   {"phi", 966},
      {"pi", 960},       {"piv", 982},     {"plusmn", 177},  {"pound", 163},   {"prime", 8242},  {"prod", 8719},
      {"prop", 8733},    {"psi", 968},     {"quot", 34},     {"rArr", 8658},   {"radic", 8730},  {"rang", 9002},
      {"raquo", 187},    {"rarr", 8594},   {"rceil", 8969},  {"rdquo", 8221},  {"real", 8476},   {"reg", 174},
      {"rfloor", 8971},  {"rho", 961},     {"rlm", 8207},    {"rsaquo", 8250}, {"rsquo", 8217},  {"sbquo", 8218},
      {"scaron", 353},   {"sdot", 8901},   {"sect", 167},    {"shy", 173},     {"sigma", 963},   {"sigmaf", 962},
      {"sim", 8764},     {"spades", 9824}, {"sub", 8834},    {"sube", 8838},   {"sum", 8721},    {"sup", 8835},
      {"sup1", 185},     {"sup2", 178},    {"sup3", 179},    {"supe", 8839},   {"szlig", 223},   {"tau", 964},
      {"there4", 8756},  {"theta", 952},   {"thetasym", 977}, {"thinsp", 8201}, {"thorn", 254},   {"tilde", 732},
      {"times", 215},    {"trade", 8482},  {"uArr", 8657},   {"uacute", 250},  {"uarr", 8593},   {"ucirc", 251},
      {"ugrave", 249},   {"uml", 168},     {"upsih", 978},   {"upsilon", 965}, {"uuml", 252},    {"weierp", 8472},
      {"xi", 958},       {"yacute", 253},  {"yen", 165},     {"yuml", 255},    {"zeta", 950},    {"zwj", 8205},
      {"zwnj", 8204},
};

constexpr auto kEntities = [] {
  auto table = std::to_array(kEntityList);
  std::sort(table.begin(), table.end(), [](const Entity& a, const Entity& b) { return a.name < b.name; });
  return table;
}();

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// A numeric reference as browsers read it: 0, surrogates and values past
// U+10FFFF give U+FFFD; 80 to 9F are taken as the Windows-1252 characters.
char32_t NumericCharacter(std::uint32_t value) {
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  if (value >= 0x80 && value <= 0x9F) return Windows1252ToUnicode(static_cast<unsigned char>(value));
  return value;
}

// The character of the reference that starts at html[i] ('&'), with its
// length; nothing when it is not a complete reference (then '&' is text).
bool DecodeReference(std::string_view html, std::size_t i, char32_t& character, std::size_t& length) {
  // References are short: look for the ';' within 40 bytes only.
  std::size_t end = html.substr(i + 1, 40).find(';');
  if (end == std::string_view::npos) return false;
  end += i + 1;
  std::string_view body = html.substr(i + 1, end - i - 1);
  length = end - i + 1;
  if (body.size() >= 2 && body[0] == '#') {
    bool hex = body[1] == 'x' || body[1] == 'X';
    std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
    std::uint32_t value = 0;
    for (char c : digits) {
      int d;
      if (IsAsciiDigit(c)) d = c - '0';
      else if (hex && AsciiLower(c) >= 'a' && AsciiLower(c) <= 'f') d = AsciiLower(c) - 'a' + 10;
      else return false;
      value = value * (hex ? 16u : 10u) + static_cast<std::uint32_t>(d);
      if (value > 0x10FFFF) value = 0x110000;  // stays out of range, never overflows
    }
    character = NumericCharacter(value);
    return true;
  }
  auto found = std::lower_bound(kEntities.begin(), kEntities.end(), body,
                                [](const Entity& e, std::string_view name) { return e.name < name; });
  if (found == kEntities.end() || found->name != body) return false;
  character = found->character;
  return true;
}

// The end (one past '>') of the tag or comment that starts at html[i] ('<'),
// or npos when '<' does not open one (then it is text).
std::size_t TagEnd(std::string_view html, std::size_t i) {
  if (i + 1 >= html.size()) return std::string_view::npos;
  char next = html[i + 1];
  if (html.substr(i, 4) == "<!--") {  // an unclosed comment runs to the end, as in a browser
    std::size_t close = html.find("-->", i + 4);
    return close == std::string_view::npos ? html.size() : close + 3;
  }
  if (!IsAsciiLetter(next) && next != '/' && next != '!' && next != '?') return std::string_view::npos;
  std::size_t close = html.find('>', i + 1);
  return close == std::string_view::npos ? close : close + 1;
}

bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool StartsWithNoCase(std::string_view s, std::size_t at, std::string_view word) {
  if (s.size() - at < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (AsciiLower(s[at + k]) != word[k]) return false;
  return true;
}

std::size_t FindNoCase(std::string_view s, std::string_view word, std::size_t from) {
  for (std::size_t at = s.find('<', from); at != std::string_view::npos; at = s.find('<', at + 1))
    if (StartsWithNoCase(s, at, word)) return at;
  return std::string_view::npos;
}

// The lower-case name of the tag html[i..end) ("br", "/div", "img").
std::string TagName(std::string_view tag) {
  std::string name;
  std::size_t k = 1;
  if (k < tag.size() && tag[k] == '/') name += tag[k++];
  while (k < tag.size() && (IsAsciiLetter(tag[k]) || IsAsciiDigit(tag[k]))) name += AsciiLower(tag[k++]);
  return name;
}

// Tags that stand on lines of their own as a browser shows them.
bool IsBlockTag(std::string_view name) {
  if (name.starts_with('/')) name.remove_prefix(1);
  static constexpr std::string_view kBlocks[] = {"address", "article", "aside", "blockquote", "dd",  "div",
                                                 "dl",      "dt",      "figure", "footer",    "h1",  "h2",
                                                 "h3",      "h4",      "h5",     "h6",        "header", "hr",
                                                 "li",      "ol",      "p",      "pre",       "section", "table",
                                                 "tr",      "ul"};
  return std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks);
}

// Character references decoded, tags and all else left as they are.
std::string DecodeReferences(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    char32_t character;
    std::size_t length;
    if (text[i] == '&' && DecodeReference(text, i, character, length)) {
      AppendUtf8(out, character);
      i += length;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// The value of attribute `name` in a tag, references decoded; nothing when
// the tag has none.
std::optional<std::string> AttributeOf(std::string_view tag, std::string_view name) {
  std::size_t k = 1;
  while (k < tag.size() && !IsHtmlSpace(tag[k]) && tag[k] != '>') ++k;  // the tag's name
  while (k < tag.size()) {
    while (k < tag.size() && (IsHtmlSpace(tag[k]) || tag[k] == '/')) ++k;
    std::size_t nameStart = k;
    while (k < tag.size() && !IsHtmlSpace(tag[k]) && tag[k] != '=' && tag[k] != '>' && tag[k] != '/') ++k;
    std::string attribute;
    for (std::size_t m = nameStart; m < k; ++m) attribute += AsciiLower(tag[m]);
    while (k < tag.size() && IsHtmlSpace(tag[k])) ++k;
    std::string_view value;
    if (k < tag.size() && tag[k] == '=') {
      ++k;
      while (k < tag.size() && IsHtmlSpace(tag[k])) ++k;
      if (k < tag.size() && (tag[k] == '"' || tag[k] == '\'')) {
        const char quote = tag[k++];
        std::size_t close = tag.find(quote, k);
        if (close == std::string_view::npos) close = tag.size();
        value = tag.substr(k, close - k);
        k = close + 1;
      } else {
        std::size_t end = k;
        while (end < tag.size() && !IsHtmlSpace(tag[end]) && tag[end] != '>') ++end;
        value = tag.substr(k, end - k);
        k = end;
      }
    }
    if (attribute.empty()) {
      if (k < tag.size() && tag[k] == '>') break;
      ++k;
      continue;
    }
    if (attribute == name) return DecodeReferences(value);
  }
  return std::nullopt;
}

// [sound:...] tags removed.
std::string WithoutSounds(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  for (std::size_t at = text.find("[sound:"); at != std::string_view::npos; at = text.find("[sound:", i)) {
    std::size_t close = text.find(']', at);
    if (close == std::string_view::npos) break;
    out.append(text, i, at - i);
    i = close + 1;
  }
  out.append(text, i);
  return out;
}

// MathJax's delimiters \\( \\) and \\[ \\] removed; the formula's text stays.
std::string WithoutMathDelimiters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\\' && at + 1 < text.size() && std::string_view("()[]").find(text[at + 1]) != std::string_view::npos) {
      ++at;
      continue;
    }
    out += text[at];
  }
  return out;
}

// True when the text holds kana or a CJK ideograph: furigana read such text
// (or are kana), where brackets after Latin text are just brackets.
bool HasKanaOrKanji(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t c;
    if (!TakeUtf8(text, i, c)) return false;
    if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF)) return true;
  }
  return false;
}

// Furigana in brackets after the text they read ("漢字[かんじ]", also
// pinyin "中文[zhōngwén]"): the text runs back to a blank (which is dropped),
// a '>' or the start.
std::string WithFurigana(std::string_view text, Furigana mode) {
  std::string out;
  std::size_t i = 0;  // text[i..] not yet copied
  // Furigana and what they read are short: each is looked for within
  // kFuriganaReach bytes, so that no text takes more than a pass per bracket.
  constexpr std::size_t kFuriganaReach = 256;
  for (std::size_t open = text.find('['); open != std::string_view::npos; open = text.find('[', open + 1)) {
    std::size_t close = text.substr(open + 1, kFuriganaReach).find(']');
    if (close == std::string_view::npos) continue;
    close += open + 1;
    std::size_t base = open;
    const std::size_t least = std::max(i, open > kFuriganaReach ? open - kFuriganaReach : 0);
    while (base > least && text[base - 1] != ' ' && text[base - 1] != '>' && text[base - 1] != ']') --base;
    if (base == open || close == open + 1) continue;
    const std::size_t back = open > kFuriganaReach ? open - kFuriganaReach : 0;
    const std::string_view before = text.substr(back, open - back);
    const std::size_t tagOpen = before.rfind('<'), tagClose = before.rfind('>');
    if (tagOpen != std::string_view::npos && (tagClose == std::string_view::npos || tagClose < tagOpen))
      continue;  // inside a tag's attributes
    if (!HasKanaOrKanji(text.substr(base, open - base)) && !HasKanaOrKanji(text.substr(open + 1, close - open - 1)))
      continue;
    std::size_t copyEnd = base > i && text[base - 1] == ' ' ? base - 1 : base;
    out.append(text, i, copyEnd - i);
    std::string_view kanji = text.substr(base, open - base), reading = text.substr(open + 1, close - open - 1);
    if (mode != Furigana::reading) out.append(kanji);
    if (mode == Furigana::both) out += '(';
    if (mode != Furigana::kanji) out.append(reading);
    if (mode == Furigana::both) out += ')';
    i = close + 1;
    open = close;
  }
  out.append(text, i);
  return out;
}

// <ruby>漢字<rt>かんじ</rt></ruby> as the furigana mode shows it; <rp>
// (the brackets for browsers without ruby) dropped.
std::string WithRuby(std::string_view html, Furigana mode) {
  std::string out;
  std::size_t i = 0;
  for (std::size_t open = FindNoCase(html, "<ruby", i); open != std::string_view::npos;
       open = FindNoCase(html, "<ruby", i)) {
    std::size_t innerStart = TagEnd(html, open);
    std::size_t close = innerStart == std::string_view::npos ? innerStart : FindNoCase(html, "</ruby", innerStart);
    if (close == std::string_view::npos) break;
    out.append(html, i, open - i);
    std::string_view inner = html.substr(innerStart, close - innerStart);
    // Base text up to each <rt>, the reading up to </rt>. The next </rt> is
    // kept, so that a ruby of many <rt> and no </rt> takes one pass.
    std::size_t k = 0, rtClose = 0;
    bool rtCloseFound = false;
    while (k < inner.size()) {
      std::size_t rt = FindNoCase(inner, "<rt", k);
      while (rt != std::string_view::npos && rt + 3 < inner.size() && IsAsciiLetter(inner[rt + 3]))
        rt = FindNoCase(inner, "<rt", rt + 1);  // not <rtc>
      std::string_view base = inner.substr(k, rt == std::string_view::npos ? std::string_view::npos : rt - k);
      std::string_view reading;
      if (rt != std::string_view::npos) {
        std::size_t readingStart = TagEnd(inner, rt);
        if (readingStart == std::string_view::npos) readingStart = inner.size();
        if (!rtCloseFound || (rtClose != std::string_view::npos && rtClose < readingStart)) {
          rtClose = FindNoCase(inner, "</rt", readingStart);
          rtCloseFound = true;
        }
        std::size_t readingEnd = rtClose;
        std::size_t next = FindNoCase(inner, "<rt", readingStart);
        if (readingEnd == std::string_view::npos || (next != std::string_view::npos && next < readingEnd))
          readingEnd = next == std::string_view::npos ? inner.size() : next;
        reading = inner.substr(readingStart, readingEnd - readingStart);
        std::size_t after = readingEnd < inner.size() && StartsWithNoCase(inner, readingEnd, "</rt")
                                ? TagEnd(inner, readingEnd)
                                : readingEnd;
        k = after == std::string_view::npos ? inner.size() : after;
      } else {
        k = inner.size();
      }
      // <rp>...</rp> out of both.
      auto withoutRp = [](std::string_view part) {
        std::string kept;
        std::size_t m = 0;
        for (std::size_t rp = FindNoCase(part, "<rp", m); rp != std::string_view::npos; rp = FindNoCase(part, "<rp", m)) {
          std::size_t end = FindNoCase(part, "</rp", rp);
          std::size_t endTag = end == std::string_view::npos ? std::string_view::npos : TagEnd(part, end);
          if (endTag == std::string_view::npos) break;
          kept.append(part, m, rp - m);
          m = endTag;
        }
        kept.append(part, m);
        return kept;
      };
      const std::string b = withoutRp(base), r = withoutRp(reading);
      if (rt == std::string_view::npos || r.empty()) {
        out += b;
        continue;
      }
      if (mode != Furigana::reading) out += b;
      if (mode == Furigana::both) out += '(';
      if (mode != Furigana::kanji) out += r;
      if (mode == Furigana::both) out += ')';
    }
    std::size_t after = TagEnd(html, close);
    i = after == std::string_view::npos ? html.size() : after;
  }
  out.append(html, i);
  return out;
}

// The number of the deletion whose digits start at text[at].
int ClozeNumberAt(std::string_view text, std::size_t at) {
  int number = 0;
  for (; at < text.size() && IsAsciiDigit(text[at]) && number < 100000; ++at) number = number * 10 + (text[at] - '0');
  return number;
}

// The two sides of a text with cloze deletions {{c1::text::hint}}: the
// question shows "[hint]" or "[…]" in each gap, the answer the text.
// Nested deletions are taken apart the same way.
// With only, the deletions of other numbers are shown filled on both sides,
// as the card of deletion `only` shows them.
void SplitClozes(std::string_view text, std::string& question, std::string& answer, bool& any, int only,
                 int depth = 0) {
  constexpr int kDeepest = 8;  // deletions nested deeper are text
  std::size_t i = 0;
  for (;;) {
    std::size_t open = text.find("{{c", i);
    std::size_t digits = open == std::string_view::npos ? open : open + 3;
    std::size_t k = digits;
    while (k != std::string_view::npos && k < text.size() && IsAsciiDigit(text[k])) ++k;
    if (open == std::string_view::npos || depth >= kDeepest) break;
    if (k == digits || text.compare(k, 2, "::") != 0) {
      question.append(text, i, digits - i);
      answer.append(text, i, digits - i);
      i = digits;
      continue;
    }
    // The matching "}}", with the first "::" at the same depth as the hint's start.
    const std::size_t contentStart = k + 2;
    std::size_t level = 0, hint = std::string_view::npos, end = std::string_view::npos;
    for (std::size_t m = contentStart; m + 1 < text.size(); ++m) {
      if (text.compare(m, 2, "{{") == 0) {
        ++level;
        ++m;
      } else if (text.compare(m, 2, "}}") == 0) {
        if (level == 0) {
          end = m;
          break;
        }
        --level;
        ++m;
      } else if (level == 0 && hint == std::string_view::npos && text.compare(m, 2, "::") == 0) {
        hint = m;
        ++m;
      }
    }
    if (end == std::string_view::npos) break;
    question.append(text, i, open - i);
    answer.append(text, i, open - i);
    const std::size_t textEnd = hint == std::string_view::npos ? end : hint;
    std::string innerQuestion, innerAnswer;
    SplitClozes(text.substr(contentStart, textEnd - contentStart), innerQuestion, innerAnswer, any, only, depth + 1);
    answer += innerAnswer;
    any = true;
    i = end + 2;
    if (only != 0 && ClozeNumberAt(text, digits) != only) {
      question += innerQuestion;
      continue;
    }
    question += '[';
    if (hint != std::string_view::npos && hint + 2 < end) question.append(text, hint + 2, end - hint - 2);
    else question += "\u2026";
    question += ']';
  }
  question.append(text, i);
  answer.append(text, i);
}

// Plain text of HTML as a browser lays it out, on one line per block: tags
// dropped (the content of <script> and <style> too), block tags and <br> line
// breaks (a run of block boundaries one break, each <br> one), runs of white
// space one blank, breaks and blanks at the ends trimmed, references decoded.
// The first <img>'s source goes to *image when it is empty.
std::string LaidOut(std::string_view html, std::string* image) {
  std::string out;
  out.reserve(html.size());
  bool space = false;
  int breaks = 0;
  // Table cells of a row are separated by " · ", rows by line breaks.
  bool cellInRow = false, cellStarted = false;
  const auto put = [&](auto&& append) {
    if (!out.empty()) {
      for (int b = 0; b < breaks; ++b) out += kLineBreak;
      if (breaks == 0 && cellStarted) out += " \u00B7 ";
      else if (breaks == 0 && space) out += ' ';
    }
    space = false;
    breaks = 0;
    cellStarted = false;
    append();
  };
  const std::size_t lastClose = html.rfind('>');  // no tag closes after it
  std::size_t i = 0;
  while (i < html.size()) {
    const char c = html[i];
    if (IsHtmlSpace(c)) {
      space = true;
      ++i;
      continue;
    }
    if (c == '<' && lastClose != std::string_view::npos && i < lastClose) {
      std::size_t end = TagEnd(html, i);
      if (end != std::string_view::npos) {
        std::string_view tag = html.substr(i, end - i);
        std::string name = TagName(tag);
        if (name == "br" || name == "/br") {
          ++breaks;
        } else if (name == "td" || name == "th") {
          if (cellInRow) cellStarted = true;
          cellInRow = true;
        } else if (IsBlockTag(name)) {
          if (name == "tr" || name == "/tr" || name == "table" || name == "/table") cellInRow = cellStarted = false;
          breaks = std::max(breaks, 1);
        } else if (name == "img") {
          // A URL's blanks at either end are not part of it (and a blank
          // src names no picture), as a browser reads it.
          if (image && image->empty())
            if (std::optional<std::string> source = AttributeOf(tag, "src")) {
              const std::size_t first = source->find_first_not_of(" \t\r\n\f");
              if (first != std::string::npos)
                *image = source->substr(first, source->find_last_not_of(" \t\r\n\f") - first + 1);
            }
        } else if (name == "script" || name == "style") {
          std::size_t close = FindNoCase(html, "</" + name, end);
          std::size_t after = close == std::string_view::npos ? close : TagEnd(html, close);
          end = after == std::string_view::npos ? html.size() : after;
        }
        i = end;
        continue;
      }
    }
    if (c == '&') {
      char32_t character;
      std::size_t length;
      if (DecodeReference(html, i, character, length)) {
        put([&] { AppendUtf8(out, character); });
        i += length;
        continue;
      }
    }
    std::size_t run = i + 1;
    while (run < html.size() && !IsHtmlSpace(html[run]) && html[run] != '<' && html[run] != '&') ++run;
    put([&] { out.append(html, i, run - i); });
    i = run;
  }
  return out;
}

}  // namespace

FieldText RenderField(std::string_view field, Furigana furigana, int cloze) {
  FieldText result;
  std::string text = WithRuby(WithFurigana(WithoutMathDelimiters(WithoutSounds(field)), furigana), furigana);
  std::string question, answer;
  SplitClozes(text, question, answer, result.hasCloze, cloze);
  result.answer = LaidOut(answer, &result.image);
  result.question = result.hasCloze ? LaidOut(question, nullptr) : result.answer;
  return result;
}

FieldText RenderClozes(std::string_view text, int cloze) {
  FieldText result;
  SplitClozes(text, result.question, result.answer, result.hasCloze, cloze);
  return result;
}

std::vector<int> ClozeNumbers(std::string_view field) {
  std::vector<int> numbers;
  for (std::size_t at = field.find("{{c"); at != std::string_view::npos; at = field.find("{{c", at + 3)) {
    std::size_t k = at + 3;
    while (k < field.size() && IsAsciiDigit(field[k])) ++k;
    if (k == at + 3 || field.compare(k, 2, "::") != 0) continue;
    const int number = ClozeNumberAt(field, at + 3);
    if (number > 0 && std::find(numbers.begin(), numbers.end(), number) == numbers.end()) numbers.push_back(number);
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

std::string HtmlToText(std::string_view html) { return RenderField(html, Furigana::both).answer; }
