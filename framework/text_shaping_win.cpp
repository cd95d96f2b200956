/*
 * Splits text into runs of one script and direction with Uniscribe, shapes them, and finds
 * installed faces for what the current font lacks. ShapedLine itemises a line, turns each item
 * into one or more runs, puts them in display order, measures their ink and later draws them.
 * FallbackFontFor and FacesCovering instead look for single faces that have a whole text.
 * InstalledFaces keeps fonts and coverage for the whole process, while script caches live in a
 * LineCaches on the stack, which must exist before anything that shapes through t_caches is
 * called.
 */
#include "framework/text_shaping_win.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace {

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Characters that draw nothing of their own (joiners, direction marks,
// variation selectors...): a face need not have them to cover a text.
bool IsIgnorable(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || (c >= 0xFE00 && c <= 0xFE0F) ||
         c == 0xFEFF || (c >= 0xE0000 && c <= 0xE0FFF);
}

// Both are 16-bit UTF-16 units on Windows. The result is not terminated, so its length must always
// go along with it.
const wchar_t* Wide(std::u16string_view text) { return reinterpret_cast<const wchar_t*>(text.data()); }

// The code points of the text, surrogate pairs joined.
template <class Visit>
void ForEachCodePoint(std::u16string_view text, Visit visit) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // For example D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its
      // partner is visited as it stands.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    visit(c);
  }
}

// The system's faces for a script, in the order Windows falls back to them.
std::vector<std::wstring> PreferredFaces(std::u16string_view text, std::u16string_view line) {
  bool kana = false;
  // Kana is sought in the whole line, not just in the piece: Han characters alone do not tell
  // Japanese from Chinese, but their neighbours can.
  ForEachCodePoint(line, [&](char32_t c) { kana |= (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF); });
  // The first visible character beyond ASCII picks the script for the whole piece. When there is
  // none, first stays 0, no branch below matches and only the general faces at the end are
  // offered.
  char32_t first = 0;
  ForEachCodePoint(text, [&](char32_t c) {
    if (!first && !IsIgnorable(c) && c > 0x7F) first = c;
  });
  std::vector<std::wstring> faces;
  auto add = [&](std::initializer_list<const wchar_t*> names) {
    faces.insert(faces.end(), names.begin(), names.end());
  };
  const std::initializer_list<const wchar_t*> japanese = {L"Yu Gothic UI", L"Yu Gothic", L"Meiryo", L"MS Gothic"};
  const std::initializer_list<const wchar_t*> chinese = {L"Microsoft YaHei", L"Microsoft YaHei UI", L"SimSun"};
  const std::initializer_list<const wchar_t*> korean = {L"Malgun Gothic", L"Gulim"};
  // Halfwidth katakana must be tested here, since the Han branch below takes in the whole block
  // from 0xFF00 to 0xFFEF.
  if ((first >= 0x3040 && first <= 0x30FF) || (first >= 0x31F0 && first <= 0x31FF) ||
      (first >= 0xFF66 && first <= 0xFF9F)) {
    add(japanese);
  } else if ((first >= 0x1100 && first <= 0x11FF) || (first >= 0x3130 && first <= 0x318F) ||
             (first >= 0xAC00 && first <= 0xD7AF)) {
    add(korean);
  } else if ((first >= 0x2E80 && first <= 0x2FDF) || (first >= 0x3000 && first <= 0x303F) ||
             (first >= 0x3400 && first <= 0x9FFF) || (first >= 0xF900 && first <= 0xFAFF) ||
             (first >= 0xFF00 && first <= 0xFFEF) || (first >= 0x20000 && first <= 0x3FFFF)) {
    // Both lists are added either way; kana only decides which is tried first.
    if (kana) add(japanese);
    add(chinese);
    if (!kana) add(japanese);
  } else if (first >= 0x0E00 && first <= 0x0EFF) {
    add({L"Leelawadee UI", L"Leelawadee", L"Tahoma"});
  } else if (first >= 0x0900 && first <= 0x0DFF) {
    add({L"Nirmala UI", L"Mangal"});
  } else if (first >= 0x1F000 || (first >= 0x2600 && first <= 0x27BF)) {
    add({L"Segoe UI Emoji", L"Segoe UI Symbol"});
  }
  add({L"Segoe UI", L"Tahoma", L"Segoe UI Symbol", L"Arial Unicode MS"});
  return faces;
}

// The installed faces and what they cover, learnt as they are asked about.
// The fonts made for fallback live as long as the process: the session's
// strings come back to them pair after pair.
class InstalledFaces {
 public:
  static InstalledFaces& Get() {
    static InstalledFaces faces;
    return faces;
  }

  const std::vector<std::wstring>& Names(HDC dc) {
    // The list is made once, with the first caller's dc, so a face installed later in the
    // process's life is not seen.
    if (!m_bEnumerated) {
      m_bEnumerated = true;
      LOGFONTW wanted{};
      wanted.lfCharSet = DEFAULT_CHARSET;
      ::EnumFontFamiliesExW(dc, &wanted, &InstalledFaces::OnFace, reinterpret_cast<LPARAM>(this), 0);
    }
    return m_names;
  }
  bool Exists(HDC dc, const std::wstring& name) {
    // Called for its effect: it fills m_known on first use.
    Names(dc);
    return m_known.count(name) != 0;
  }

  // A font of the face at the height and weight of like.
  HFONT Font(const std::wstring& face, const LOGFONTW& like) {
    // Only face, height and weight tell the cached fonts apart. The handle stays in m_fonts and is
    // handed out again, so callers must not delete it.
    const auto key = std::make_tuple(face, like.lfHeight, like.lfWeight);
    auto found = m_fonts.find(key);
    if (found != m_fonts.end()) return found->second;
    LOGFONTW logFont = like;
    logFont.lfCharSet = DEFAULT_CHARSET;
    // copy writes no terminator, and logFont still holds the name from like, so the next line ends
    // the string. At most 31 characters of the name fit.
    face.copy(logFont.lfFaceName, LF_FACESIZE - 1);
    logFont.lfFaceName[std::min<std::size_t>(face.size(), LF_FACESIZE - 1)] = 0;
    HFONT font = ::CreateFontIndirectW(&logFont);
    m_fonts.emplace(key, font);
    return font;
  }

  // Whether the face has a glyph for every character of the Basic
  // Multilingual Plane in the text; the rest is left to shaping to tell.
  bool MayCover(HDC dc, const std::wstring& face, const LOGFONTW& like, std::u16string_view text) {
    // Coverage belongs to the face, not to its size, so it is kept by name alone and like matters
    // only for the font used to ask.
    auto found = m_ranges.find(face);
    if (found == m_ranges.end()) {
      std::vector<WCRANGE> ranges;
      HFONT font = Font(face, like);
      HGDIOBJ previous = ::SelectObject(dc, font);
      // The first call gives the size in bytes, since a GLYPHSET ends in a variable number of
      // ranges. The font must stay selected in dc for both calls.
      if (const DWORD size = ::GetFontUnicodeRanges(dc, nullptr)) {
        std::vector<BYTE> buffer(size);
        auto* set = reinterpret_cast<GLYPHSET*>(buffer.data());
        if (::GetFontUnicodeRanges(dc, set)) ranges.assign(set->ranges, set->ranges + set->cRanges);
      }
      ::SelectObject(dc, previous);
      found = m_ranges.emplace(face, std::move(ranges)).first;
    }
    const std::vector<WCRANGE>& ranges = found->second;
    if (ranges.empty()) return true;  // the face does not say: shaping will
    bool covered = true;
    ForEachCodePoint(text, [&](char32_t c) {
      // WCRANGE limits are 16-bit, so characters above 0xFFFF cannot be looked up and are passed
      // over.
      if (!covered || c > 0xFFFF || IsIgnorable(c)) return;
      covered = std::any_of(ranges.begin(), ranges.end(), [&](const WCRANGE& r) {
        // The end is exclusive: wcLow 0x41 with 26 glyphs covers 0x41 to 0x5A.
        return c >= r.wcLow && c < static_cast<char32_t>(r.wcLow) + r.cGlyphs;
      });
    });
    return covered;
  }

 private:
  // A face can be reported once for each character set it has; m_known drops the repeats, while
  // m_names keeps the order of the system's listing.
  static int CALLBACK OnFace(const LOGFONTW* logFont, const TEXTMETRICW*, DWORD type, LPARAM self) {
    auto* faces = reinterpret_cast<InstalledFaces*>(self);
    const std::wstring name = logFont->lfFaceName;
    // Scalable faces only, and not the sideways variants of CJK faces.
    if (!(type & RASTER_FONTTYPE) && !name.empty() && name[0] != L'@' && faces->m_known.insert(name).second)
      faces->m_names.push_back(name);
    // A nonzero answer keeps the enumeration going.
    return 1;
  }

  bool m_bEnumerated = false;
  std::vector<std::wstring> m_names;
  std::set<std::wstring> m_known;
  std::map<std::tuple<std::wstring, LONG, LONG>, HFONT> m_fonts;
  // An empty entry records a face that reported no ranges, so it is not asked again.
  std::map<std::wstring, std::vector<WCRANGE>> m_ranges;
};

LOGFONTW LogFontOf(HFONT font) {
  LOGFONTW logFont{};
  ::GetObjectW(font, sizeof logFont, &logFont);
  return logFont;
}

// Glyphs of a piece of text in the font selected into dc.
struct Shape {
  HRESULT result = E_FAIL;
  std::vector<WORD> glyphs;
  std::vector<WORD> clusters;  // per character: its cluster's first glyph
  std::vector<SCRIPT_VISATTR> attributes;
  WORD missingGlyph = 0;
};

// The dc must have the font selected that the cache belongs to. ScriptShape may change analysis,
// so callers that need the itemised one again pass a copy. On failure the glyphs are empty but
// clusters keeps its size, so result has to be checked first.
Shape ShapeText(HDC dc, SCRIPT_CACHE* cache, std::u16string_view text, SCRIPT_ANALYSIS* analysis) {
  Shape shape;
  const int count = static_cast<int>(text.size());
  shape.clusters.resize(text.size());
  // Ten characters start with room for 31 glyphs, and each E_OUTOFMEMORY doubles it to 62, 124 and
  // 248. As 248 is past 10 * 8 + 64 = 144, the loop then ends whatever the result.
  int capacity = count * 3 / 2 + 16, glyphs = 0;
  for (;;) {
    shape.glyphs.resize(capacity);
    shape.attributes.resize(capacity);
    shape.result = ::ScriptShape(dc, cache, Wide(text), count, capacity, analysis, shape.glyphs.data(),
                                 shape.clusters.data(), shape.attributes.data(), &glyphs);
    if (shape.result != E_OUTOFMEMORY || capacity > count * 8 + 64) break;
    capacity *= 2;
  }
  shape.glyphs.resize(SUCCEEDED(shape.result) ? glyphs : 0);
  shape.attributes.resize(shape.glyphs.size());
  SCRIPT_FONTPROPERTIES properties{};
  properties.cBytes = sizeof properties;
  if (SUCCEEDED(::ScriptGetFontProperties(dc, cache, &properties))) shape.missingGlyph = properties.wgDefault;
  return shape;
}

// Glyph 0 is the missing glyph by TrueType convention; the font may name another as its default,
// so both count.
bool IsMissing(const Shape& shape, WORD glyph) { return glyph == shape.missingGlyph || glyph == 0; }

// Per character of the shaped text: whether the face drew its cluster with
// real glyphs. Ignorable characters count as drawn.
std::vector<bool> CoveredCharacters(const Shape& shape, std::u16string_view text, bool rightToLeft) {
  const int count = static_cast<int>(text.size());
  std::vector<bool> covered(text.size(), false);
  // After a failed shaping the clusters mean nothing, so every character counts as lacking.
  if (FAILED(shape.result)) return covered;
  const int glyphCount = static_cast<int>(shape.glyphs.size());
  int start = 0;
  while (start < count) {
    int end = start + 1;
    while (end < count && shape.clusters[end] == shape.clusters[start]) ++end;
    // The cluster's glyphs run to the next cluster's first glyph, the other
    // way round in a right-to-left run.
    int from = shape.clusters[start], to = end < count ? shape.clusters[end] : (rightToLeft ? -1 : glyphCount);
    // Right to left, clusters 2, 0 over three glyphs first give from 2 and to 0. Swapped and moved
    // up by one, that is 1 up to 3, glyphs 1 and 2; the second character gets 0 up to 1, glyph 0.
    if (rightToLeft) std::swap(from, to), ++from, ++to;
    bool real = true;
    for (int g = std::max(0, from); g < std::min(to, glyphCount); ++g) real &= !IsMissing(shape, shape.glyphs[g]);
    bool ignorable = true;
    ForEachCodePoint(text.substr(start, end - start), [&](char32_t c) { ignorable &= IsIgnorable(c); });
    // The cluster is judged as one, so a base letter counts as lacking when only its mark has no
    // glyph.
    for (int i = start; i < end; ++i) covered[i] = real || ignorable;
    start = end;
  }
  return covered;
}

}  // namespace

bool FirstStrongIsRightToLeft(std::u16string_view text) {
  if (text.empty()) return false;
  std::vector<WORD> types(text.size());
  if (!::GetStringTypeW(CT_CTYPE2, Wide(text), static_cast<int>(text.size()), types.data())) return false;
  // Digits, spaces and punctuation have other types and are passed over, so "12" before a Hebrew
  // word still answers true. Text without any strong character counts as left to right.
  for (WORD type : types) {
    if (type == C2_LEFTTORIGHT) return false;
    if (type == C2_RIGHTTOLEFT) return true;
  }
  return false;
}

bool NeedsShaping(HDC dc, std::u16string_view text) {
  if (text.empty()) return false;
  const int count = static_cast<int>(text.size());
  // Compared with S_OK itself because the answer for simple text, S_FALSE, is a success code too.
  if (::ScriptIsComplex(Wide(text), count, SIC_COMPLEX) == S_OK) return true;
  // Surrogates are settled here because GetGlyphIndicesW below looks up single 16-bit units and
  // cannot judge a pair.
  if (std::any_of(text.begin(), text.end(), IsSurrogate) || FirstStrongIsRightToLeft(text)) return true;
  std::vector<WORD> glyphs(text.size());
  // This asks the font selected in dc, so the caller must select the one it means. Characters
  // without a glyph come back as 0xFFFF.
  if (::GetGlyphIndicesW(dc, Wide(text), count, glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) return false;
  for (int i = 0; i < count; ++i)
    if (glyphs[i] == 0xFFFF && !IsIgnorable(text[i])) return true;
  return false;
}

namespace {

// The caches Uniscribe keeps per font, for one line's shaping and drawing.
class ScriptCaches {
 public:
  ~ScriptCaches() {
    for (auto& [font, cache] : m_caches) ::ScriptFreeCache(&cache);
  }
  SCRIPT_CACHE* For(HFONT font) {
    for (auto& [f, cache] : m_caches)
      if (f == font) return &cache;
    // Adding an entry may move the others, so a pointer returned earlier holds only until For is
    // called with a new font.
    m_caches.emplace_back(font, nullptr);
    return &m_caches.back().second;
  }

 private:
  std::vector<std::pair<HFONT, SCRIPT_CACHE>> m_caches;
};

// The caches of the line being shaped or drawn; one line at a time, on the
// user-interface thread.
thread_local ScriptCaches* t_caches = nullptr;

class LineCaches {
 public:
  // The previous pointer is kept so that a LineCaches made inside another's lifetime hands back to
  // the outer one.
  LineCaches() : m_previous(t_caches) { t_caches = &m_caches; }
  ~LineCaches() { t_caches = m_previous; }

 private:
  ScriptCaches m_caches;
  ScriptCaches* m_previous;
};

// A face that covers the whole of text, shaped as analysis says, or null.
HFONT FindFallback(HDC dc, HFONT base, std::u16string_view text, std::u16string_view line,
                   const SCRIPT_ANALYSIS& analysis) {
  InstalledFaces& faces = InstalledFaces::Get();
  const LOGFONTW like = LogFontOf(base);
  std::vector<std::wstring> candidates;
  for (const std::wstring& name : PreferredFaces(text, line))
    if (faces.Exists(dc, name)) candidates.push_back(name);
  // Every installed face follows the preferred ones, so a script without a list of its own can
  // still find a face.
  for (const std::wstring& name : faces.Names(dc)) candidates.push_back(name);
  // The base face starts as tried, since it has already been found lacking. The set also drops
  // preferred names when they come up again in the full list.
  std::set<std::wstring> tried{like.lfFaceName};
  for (const std::wstring& name : candidates) {
    // MayCover is a cheap look at cached ranges that spares most unsuitable faces the costly
    // shaping below; shaping has the last word.
    if (!tried.insert(name).second || !faces.MayCover(dc, name, like, text)) continue;
    HFONT font = faces.Font(name, like);
    HGDIOBJ previous = ::SelectObject(dc, font);
    SCRIPT_ANALYSIS a = analysis;
    const Shape shape = ShapeText(dc, t_caches->For(font), text, &a);
    ::SelectObject(dc, previous);
    const std::vector<bool> covered = CoveredCharacters(shape, text, analysis.fRTL);
    if (SUCCEEDED(shape.result) && std::all_of(covered.begin(), covered.end(), [](bool b) { return b; }))
      return font;
  }
  return nullptr;
}

// The line's runs of one script and direction, as Uniscribe itemises it,
// with the end marker after the last.
std::vector<SCRIPT_ITEM> Itemize(std::u16string_view line, bool rightToLeft) {
  const int count = static_cast<int>(line.size());
  SCRIPT_CONTROL control{};
  SCRIPT_STATE state{};
  // An embedding level of 1 makes the line's base direction right to left.
  state.uBidiLevel = rightToLeft ? 1 : 0;
  std::vector<SCRIPT_ITEM> items(16);
  int itemCount = 0;
  // One entry is held back from the limit passed, leaving room for the end marker. The list
  // doubles until everything fits or it has grown well past what the line's length calls for.
  while (::ScriptItemize(Wide(line), count, static_cast<int>(items.size()) - 1, &control, &state, items.data(),
                         &itemCount) == E_OUTOFMEMORY && items.size() < line.size() * 2 + 16)
    items.resize(items.size() * 2);
  // The count leaves out the marker, hence one more: two runs give three entries, and a run's
  // length is the next entry's iCharPos minus its own. No items at all gives an empty list, which
  // callers treat as failure.
  items.resize(itemCount > 0 ? itemCount + 1 : 0);
  return items;
}

// Whether the font draws every run of the text, each shaped as its script
// is (a face may have a script's characters without what shaping them
// takes), with real glyphs.
bool CoversWhole(HDC dc, HFONT font, std::u16string_view text, const std::vector<SCRIPT_ITEM>& items) {
  HGDIOBJ previous = ::SelectObject(dc, font);
  // Text that could not be itemised counts as not covered. items must come from this same text, as
  // their positions index into it.
  bool whole = !items.empty();
  for (std::size_t i = 0; whole && i + 1 < items.size(); ++i) {
    const int first = items[i].iCharPos, count = items[i + 1].iCharPos - first;
    if (count <= 0) continue;
    const std::u16string_view run = text.substr(first, count);
    SCRIPT_ANALYSIS analysis = items[i].a;
    const Shape shape = ShapeText(dc, t_caches->For(font), run, &analysis);
    const std::vector<bool> covered = CoveredCharacters(shape, run, items[i].a.fRTL);
    whole = SUCCEEDED(shape.result) && std::all_of(covered.begin(), covered.end(), [](bool b) { return b; });
  }
  ::SelectObject(dc, previous);
  return whole;
}

}  // namespace

std::vector<std::wstring> FacesCovering(HDC dc, std::u16string_view text, const std::vector<std::wstring>& preferred) {
  LineCaches caches;
  InstalledFaces& faces = InstalledFaces::Get();
  HFONT base = static_cast<HFONT>(::GetCurrentObject(dc, OBJ_FONT));
  const LOGFONTW like = LogFontOf(base);
  std::vector<std::wstring> candidates;
  for (const std::wstring& name : preferred)
    if (faces.Exists(dc, name)) candidates.push_back(name);
  for (const std::wstring& name : faces.Names(dc)) candidates.push_back(name);
  std::vector<std::wstring> covering;
  // Unlike in FindFallback, the current font's face is not ruled out and may appear in the result.
  std::set<std::wstring> tried;
  // The zeroed analysis shapes the text as one left-to-right piece of script 0, SCRIPT_UNDEFINED,
  // without itemising it.
  SCRIPT_ANALYSIS analysis{};
  for (const std::wstring& name : candidates) {
    if (!tried.insert(name).second || !faces.MayCover(dc, name, like, text)) continue;
    HFONT font = faces.Font(name, like);
    HGDIOBJ previous = ::SelectObject(dc, font);
    const Shape shape = ShapeText(dc, t_caches->For(font), text, &analysis);
    ::SelectObject(dc, previous);
    const std::vector<bool> covered = CoveredCharacters(shape, text, false);
    if (SUCCEEDED(shape.result) && std::all_of(covered.begin(), covered.end(), [](bool b) { return b; }))
      covering.push_back(name);
  }
  return covering;
}

// Null means keep the font, either because it suffices or because no installed face does better. A
// font returned belongs to InstalledFaces and must not be deleted.
HFONT FallbackFontFor(HDC dc, HFONT font, std::u16string_view text) {
  HGDIOBJ previous = ::SelectObject(dc, font);
  // NeedsShaping looks at the selected font, which may not be the one asked about, hence the
  // selection around it.
  const bool lacking = NeedsShaping(dc, text);
  ::SelectObject(dc, previous);
  if (!lacking) return nullptr;
  // The control shapes and draws the whole text in the one face it is given:
  // the face must have every run as the session shapes it.
  LineCaches caches;
  const std::vector<SCRIPT_ITEM> items = Itemize(text, FirstStrongIsRightToLeft(text));
  // NeedsShaping also says yes to complex or right-to-left text that the font draws perfectly
  // well; only a full shaping shows whether another face is needed.
  if (CoversWhole(dc, font, text, items)) return nullptr;
  InstalledFaces& faces = InstalledFaces::Get();
  const LOGFONTW like = LogFontOf(font);
  std::vector<std::wstring> candidates;
  for (const std::wstring& name : PreferredFaces(text, text))
    if (faces.Exists(dc, name)) candidates.push_back(name);
  for (const std::wstring& name : faces.Names(dc)) candidates.push_back(name);
  std::set<std::wstring> tried{like.lfFaceName};
  for (const std::wstring& name : candidates) {
    if (!tried.insert(name).second || !faces.MayCover(dc, name, like, text)) continue;
    HFONT candidate = faces.Font(name, like);
    if (CoversWhole(dc, candidate, text, items)) return candidate;
  }
  return nullptr;
}

// The font selected in dc becomes the line's base font. Runs keep its handle and Draw selects it
// again, so it must outlive the line.
ShapedLine::ShapedLine(HDC dc, std::u16string_view line, bool rightToLeft)
    : m_hFont(static_cast<HFONT>(::GetCurrentObject(dc, OBJ_FONT))) {
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  // The base font's metrics are the least height, so an empty line still has one.
  m_nAbove = metrics.tmAscent;
  m_nBelow = metrics.tmDescent;
  if (line.empty()) return;
  LineCaches caches;
  const std::vector<SCRIPT_ITEM> items = Itemize(line, rightToLeft);
  if (items.empty()) return;
  for (std::size_t i = 0; i + 1 < items.size(); ++i) ShapeItem(dc, line, items[i], items[i + 1].iCharPos);

  // Display order: the runs' embedding levels, reordered as bidi text is.
  const int runs = static_cast<int>(m_runs.size());
  std::vector<BYTE> levels(runs);
  for (int i = 0; i < runs; ++i) levels[i] = static_cast<BYTE>(m_runs[i].analysis.s.uBidiLevel);
  std::vector<int> visualToLogical(runs);
  // Levels 0, 1, 1 give the order 0, 2, 1: the two right-to-left runs trade places. If the call
  // fails, the runs stay in logical order.
  if (runs && SUCCEEDED(::ScriptLayout(runs, levels.data(), visualToLogical.data(), nullptr))) {
    std::vector<ShapedRun> ordered;
    ordered.reserve(runs);
    for (int index : visualToLogical) ordered.push_back(std::move(m_runs[index]));
    m_runs = std::move(ordered);
  }
  for (const ShapedRun& run : m_runs) m_nWidth += run.width;
  MeasureBox(dc);
}

// Needs the runs in display order and m_nWidth already summed, because x walks the line from its
// left edge as Draw does.
void ShapedLine::MeasureBox(HDC dc) {
  int right = m_nWidth, left = 0;
  HGDIOBJ previous = ::GetCurrentObject(dc, OBJ_FONT);
  // A FIXED holds its fraction first, so {0, 1} is 1.0 and the matrix leaves glyphs unscaled.
  static const MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  int x = 0;
  for (const ShapedRun& run : m_runs) {
    m_nAbove = std::max(m_nAbove, run.ascent);
    m_nBelow = std::max(m_nBelow, run.descent);
    ::SelectObject(dc, run.font);
    int pen = x;
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
      GLYPHMETRICS glyph{};
      if (::GetGlyphOutlineW(dc, run.glyphs[i], GGO_METRICS | GGO_GLYPH_INDEX, &glyph, 0, nullptr, &kIdentity) !=
              GDI_ERROR &&
          glyph.gmBlackBoxX > 1 && glyph.gmBlackBoxY > 1) {
        // The ink's box, y counted upward from the baseline as the offsets are.
        const int inkLeft = pen + run.offsets[i].du + glyph.gmptGlyphOrigin.x;
        const int inkTop = run.offsets[i].dv + glyph.gmptGlyphOrigin.y;
        left = std::min(left, inkLeft);
        right = std::max(right, inkLeft + static_cast<int>(glyph.gmBlackBoxX));
        m_nAbove = std::max(m_nAbove, inkTop);
        // A box 12 high whose top is 9 above the baseline reaches 3 below it.
        m_nBelow = std::max(m_nBelow, static_cast<int>(glyph.gmBlackBoxY) - inkTop);
      }
      pen += run.advances[i];
    }
    x += run.width;
  }
  ::SelectObject(dc, previous);
  // With a width of 100 and ink from -3 to 104, the indent is 3 and the box 107 wide, so no
  // measured ink falls outside it.
  m_nIndent = -left;
  m_nBoxWidth = m_nIndent + right;
}

void ShapedLine::ShapeItem(HDC dc, std::u16string_view line, const SCRIPT_ITEM& item, int itemEnd) {
  const int first = item.iCharPos, count = itemEnd - item.iCharPos;
  if (count <= 0) return;
  const std::u16string_view text = line.substr(first, count);
  SCRIPT_ANALYSIS analysis = item.a;
  const Shape shape = ShapeText(dc, t_caches->For(m_hFont), text, &analysis);
  const std::vector<bool> covered = CoveredCharacters(shape, text, item.a.fRTL);
  const auto firstLacking = std::find(covered.begin(), covered.end(), false);
  if (firstLacking == covered.end()) {
    // Passes the itemised analysis rather than the copy, which shaping may have changed.
    AddRun(dc, m_hFont, line, first, count, item.a);
    return;
  }
  // The stretch from the first character the face lacks to the last goes
  // into one fallback face when one has it all, so that a word is shaped
  // whole; otherwise each cluster finds its own.
  const int stretchBegin = static_cast<int>(firstLacking - covered.begin());
  const int lastLacking = static_cast<int>(std::find(covered.rbegin(), covered.rend(), false) - covered.rbegin());
  // With characters 1 and 3 of five lacking, the stretch begins at 1 and ends before 4, so it
  // takes in character 2 although the base face has it.
  const int stretchEnd = count - lastLacking;
  if (HFONT whole = FindFallback(dc, m_hFont, text.substr(stretchBegin, stretchEnd - stretchBegin), line, item.a)) {
    // The pieces are added in logical order, even in a right-to-left item; the constructor sorts
    // them for display afterwards. Their positions count from the line's start, hence first in
    // each.
    if (stretchBegin > 0) AddRun(dc, m_hFont, line, first, stretchBegin, item.a);
    AddRun(dc, whole, line, first + stretchBegin, stretchEnd - stretchBegin, item.a);
    if (stretchEnd < count) AddRun(dc, m_hFont, line, first + stretchEnd, count - stretchEnd, item.a);
    return;
  }
  std::vector<SCRIPT_LOGATTR> attributes(text.size());
  SCRIPT_ANALYSIS breakAnalysis = item.a;
  // fCharStop marks where a caret may stand, so the loop below keeps a base and its marks
  // together. If the call fails, only surrogate pairs are held together.
  const bool breaks = SUCCEEDED(::ScriptBreak(Wide(text), count, &breakAnalysis, attributes.data()));
  int runStart = 0;
  HFONT runFont = nullptr;
  for (int start = 0; start < count;) {
    int end = start + 1;
    while (end < count && (breaks ? !attributes[end].fCharStop : IsSurrogate(text[end]) && text[end] >= 0xDC00)) ++end;
    bool have = true;
    for (int i = start; i < end; ++i) have &= covered[i];
    HFONT font = have ? m_hFont : FindFallback(dc, m_hFont, text.substr(start, end - start), line, item.a);
    if (!font) font = m_hFont;  // no installed face has it: the face's own box
    // Neighbours with the same font share a run, so fonts A, A, B, A make runs of two, one and one
    // clusters. A run is added only when the font changes, and the last one after the loop.
    if (font != runFont) {
      if (runFont) AddRun(dc, runFont, line, first + runStart, start - runStart, item.a);
      runFont = font;
      runStart = start;
    }
    start = end;
  }
  AddRun(dc, runFont, line, first + runStart, count - runStart, item.a);
}

void ShapedLine::AddRun(HDC dc, HFONT font, std::u16string_view line, int first, int count,
                        SCRIPT_ANALYSIS analysis) {
  ShapedRun run;
  run.font = font;
  run.firstChar = first;
  run.charCount = count;
  HGDIOBJ previous = ::SelectObject(dc, font);
  SCRIPT_CACHE* cache = t_caches->For(font);
  const std::u16string_view text = line.substr(first, count);
  Shape shape = ShapeText(dc, cache, text, &analysis);
  // analysis is this function's own copy, so giving up the script here affects this run alone.
  if (shape.result == USP_E_SCRIPT_NOT_IN_FONT) {
    analysis.eScript = SCRIPT_UNDEFINED;  // unshaped, as the face's own glyphs
    shape = ShapeText(dc, cache, text, &analysis);
  }
  run.analysis = analysis;
  run.missingGlyph = shape.missingGlyph;
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  run.ascent = metrics.tmAscent;
  run.descent = metrics.tmDescent;
  // If shaping or placing fails, the run is still added, with no glyphs and no width, and Draw
  // passes over it.
  if (SUCCEEDED(shape.result) && !shape.glyphs.empty()) {
    const int glyphs = static_cast<int>(shape.glyphs.size());
    run.advances.resize(glyphs);
    run.offsets.resize(glyphs);
    ABC abc{};
    if (SUCCEEDED(::ScriptPlace(dc, cache, shape.glyphs.data(), glyphs, shape.attributes.data(), &analysis,
                                run.advances.data(), run.offsets.data(), &abc))) {
      // Glyphs are taken over only once placed, so glyphs, advances and offsets have equal lengths
      // or are all empty. MeasureBox and Draw index all three by the glyph count.
      run.glyphs = std::move(shape.glyphs);
      for (int advance : run.advances) run.width += advance;
    } else {
      run.advances.clear();
      run.offsets.clear();
    }
  }
  ::SelectObject(dc, previous);
  m_runs.push_back(std::move(run));
}

void ShapedLine::Draw(HDC dc, int x, int top, const RECT& clip) const {
  if (m_runs.empty()) return;
  const UINT alignment = ::SetTextAlign(dc, TA_LEFT | TA_BASELINE | TA_NOUPDATECP);
  HGDIOBJ previous = ::GetCurrentObject(dc, OBJ_FONT);
  const int baseline = top + m_nAbove;
  // Moves the pen right by the ink that hangs out on the left, so the box measured by MeasureBox
  // starts at the x asked for.
  x += m_nIndent;
  std::vector<INT> spacing;
  for (const ShapedRun& run : m_runs) {
    const int count = static_cast<int>(run.glyphs.size());
    if (count) {
      // The glyphs at their placed advances, each moved by its offset (a
      // mark over its base): pairs of x and y steps from one to the next,
      // y counted upward as the offsets are.
      spacing.assign(2 * static_cast<std::size_t>(count), 0);
      for (int i = 0; i < count; ++i) {
        const GOFFSET next = i + 1 < count ? run.offsets[i + 1] : GOFFSET{};
        // Advances 10 and 0 with x offsets 0 and -4 give steps 10 - 4 - 0 = 6 and 0 + 0 + 4 = 4.
        // They still add up to 10, as the offsets cancel out along the run.
        spacing[2 * i] = run.advances[i] + next.du - run.offsets[i].du;
        spacing[2 * i + 1] = next.dv - run.offsets[i].dv;
      }
      ::SelectObject(dc, run.font);
      ::ExtTextOutW(dc, x + run.offsets[0].du, baseline - run.offsets[0].dv, ETO_GLYPH_INDEX | ETO_CLIPPED | ETO_PDY,
                    &clip, reinterpret_cast<LPCWSTR>(run.glyphs.data()), static_cast<UINT>(count), spacing.data());
    }
    // The next run starts from the summed advances, whatever offsets the glyphs had; a run without
    // glyphs adds nothing.
    x += run.width;
  }
  ::SelectObject(dc, previous);
  ::SetTextAlign(dc, alignment);
}
