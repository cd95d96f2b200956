/*
 * Turns HTML into plain text in one pass from left to right. HtmlToText copies runs of ordinary
 * bytes and stops at each '<' or '&': TagEnd tells how far a tag or comment reaches,
 * DecodeReference which character a reference stands for. Markup is dropped, except that a line
 * break tag leaves kLineBreak. A '<' or '&' that opens nothing complete is kept as text, so
 * malformed input never makes the conversion fail. The helpers share no state but the constant
 * entity table.
 */
#include "tools/tovik_pack/html_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "pack/code_page.h"
#include "pack/utf8.h"

namespace {

// The name is kept without its '&' and ';', and its case counts: Dagger and dagger are two
// characters.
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

// Sorted again at compile time, so the binary search in DecodeReference has the order it needs
// even if an entry is added to the list out of place.
constexpr auto kEntities = [] {
  auto table = std::to_array(kEntityList);
  std::sort(table.begin(), table.end(), [](const Entity& a, const Entity& b) { return a.name < b.name; });
  return table;
}();

// Plain range tests keep the locale out of it, and a byte of 0x80 or more, negative where char is
// signed, is simply no letter.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

// A numeric reference as browsers read it: 0, surrogates and values past
// U+10FFFF give U+FFFD; 80 to 9F are taken as the Windows-1252 characters.
char32_t NumericCharacter(std::uint32_t value) {
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  // So &#150; (0x96) becomes an en dash and not a control character.
  if (value >= 0x80 && value <= 0x9F) return Windows1252ToUnicode(static_cast<unsigned char>(value));
  return value;
}

// The character of the reference that starts at html[i] ('&'), with its
// length; nothing when it is not a complete reference (then '&' is text).
bool DecodeReference(std::string_view html, std::size_t i, char32_t& character, std::size_t& length) {
  std::size_t end = html.find(';', i + 1);
  // A reference without its ';' stays text. The limit of 40 bytes keeps an ampersand in running
  // prose from being paired with a semicolon far behind it; the longest name in the table has
  // eight letters.
  if (end == std::string_view::npos || end - i > 40) return false;
  std::string_view body = html.substr(i + 1, end - i - 1);
  // Counts the '&' and the ';' too, 5 for "&amp;". It is set before the body is checked, so it has
  // a meaning for the caller only when true is returned.
  length = end - i + 1;
  // The size test makes body[1] readable. "&#;" goes on to the name search instead and fails
  // there, as no name starts with '#'.
  if (body.size() >= 2 && body[0] == '#') {
    bool hex = body[1] == 'x' || body[1] == 'X';
    std::string_view digits = body.substr(hex ? 2 : 1);
    // "&#x;" has no digits; without this test it would pass as the value 0 and give U+FFFD.
    if (digits.empty()) return false;
    std::uint32_t value = 0;
    for (char c : digits) {
      int d;
      if (IsAsciiDigit(c)) d = c - '0';
      else if (hex && AsciiLower(c) >= 'a' && AsciiLower(c) <= 'f') d = AsciiLower(c) - 'a' + 10;
      else return false;
      // For "&#x41;" the value is 4, then 4 * 16 + 1 = 65, the letter A. Held at 0x110000, the
      // next step gives at most 17825807, which fits 32 bits and is out of range again.
      value = value * (hex ? 16u : 10u) + static_cast<std::uint32_t>(d);
      if (value > 0x10FFFF) value = 0x110000;  // stays out of range, never overflows
    }
    character = NumericCharacter(value);
    return true;
  }
  // The search gives the first name not less than body, which on a miss is a neighbour or the end,
  // hence both tests after it. "&AMP;" is not found, since case counts, and stays text.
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
  // Comments come before the general case because they may hold a '>': "<!-- a > b -->" must end
  // at its "-->", not at the first '>'.
  if (html.substr(i, 4) == "<!--") {
    std::size_t close = html.find("-->", i + 4);
    // npos is handed on as it is; adding to it would wrap round to a small position and send the
    // caller back to the start of the text.
    return close == std::string_view::npos ? close : close + 3;
  }
  // This keeps "a < b" and "<3" as text.
  if (!IsAsciiLetter(next) && next != '/' && next != '!' && next != '?') return std::string_view::npos;
  std::size_t close = html.find('>', i + 1);
  return close == std::string_view::npos ? close : close + 1;
}

// <br>, <br/>, <br />, </br> in any case.
bool IsLineBreakTag(std::string_view tag) {
  std::size_t at = 1;
  if (at < tag.size() && tag[at] == '/') ++at;
  // The size test covers the character after "br" as well, which is read next: "<br>" has exactly
  // the 4 it needs, "</br>" its 5.
  if (tag.size() < at + 3 || AsciiLower(tag[at]) != 'b' || AsciiLower(tag[at + 1]) != 'r') return false;
  char after = tag[at + 2];
  // The name must end here, or a longer one such as "<bro>" would count as a line break.
  // Attributes may follow a space.
  return after == '>' || after == '/' || after == ' ' || after == '\t' || after == '\n' || after == '\r';
}

}  // namespace

std::string HtmlToText(std::string_view html) {
  std::string out;
  // A complete reference takes at least four bytes and its character at most four in UTF-8, so
  // references never make the text longer than html.
  out.reserve(html.size());
  std::size_t i = 0;
  while (i < html.size()) {
    // Both characters are ASCII and never occur inside a multi-byte UTF-8 sequence, so a run is
    // never cut within a character.
    std::size_t special = html.find_first_of("<&", i);
    if (special == std::string_view::npos) special = html.size();
    out.append(html, i, special - i);
    i = special;
    if (i == html.size()) break;
    if (html[i] == '<') {
      std::size_t end = TagEnd(html, i);
      if (end == std::string_view::npos) {
        out += '<';
        // Only the '<' is passed over; what follows it is scanned as usual, so references and tags
        // there still count. Every turn of the loop moves i on by at least one byte, which is what
        // ends it.
        ++i;
        continue;
      }
      // Other tags leave nothing in their place: "a<b>b</b>" gives "ab".
      if (IsLineBreakTag(html.substr(i, end - i))) out += kLineBreak;
      i = end;
    } else {
      char32_t character;
      std::size_t length;
      if (DecodeReference(html, i, character, length)) {
        AppendUtf8(out, character);
        // Going on behind the reference means its character is not read as markup again:
        // "&amp;lt;" gives the text "&lt;", not '<'.
        i += length;
      } else {
        out += '&';
        ++i;
      }
    }
  }
  return out;
}
