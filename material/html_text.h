#pragma once
// Plain text of a note field of a flash-card program's plain-text export
// (HTML), as that program shows it on a card:
//   - [sound:...] tags are dropped;
//   - cloze deletions {{c1::text::hint}} become "[hint]", or "[…]" without a
//     hint, on the question side and the text on the answer side;
//   - furigana "漢字[かんじ]" (brackets after kanji or holding kana, pinyin
//     too) and ruby <ruby>漢字<rt>かんじ</rt></ruby> become 漢字(かんじ),
//     漢字 or かんじ (the Furigana mode); other brackets stay;
//   - MathJax's delimiters \( \) and \[ \] are dropped, the formula kept;
//   - table cells are separated by " · ", and rows are lines;
//   - tags and comments are dropped (the content of <script> and <style>
//     too); block tags (<div>, <p>, <li>, ...) and <br> become line breaks
//     (CR LF): a run of block boundaries one break, each <br> one;
//   - runs of white space (a tab too) become one blank, and breaks and blanks
//     at the ends are trimmed, as a browser lays text out;
//   - character references (&amp;, &eacute;, &#233;, &#xE9;) are decoded;
//   - the first <img>'s source is kept apart, for the pair's picture.
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kLineBreak = "\r\n";

enum class Furigana { kanji, reading, both };

struct FieldText {
  std::string question;  // the gaps of cloze deletions shown as such
  std::string answer;    // the gaps filled in; the same as question without any
  std::string image;     // the first <img src>, references decoded; empty for none
  bool hasCloze = false;
};

// field and the results are UTF-8. With cloze, only the deletions of that
// number are gaps in the question (the card of that deletion); the others
// are shown filled.
FieldText RenderField(std::string_view field, Furigana furigana, int cloze = 0);

// The cloze deletions of plain text (not HTML) split the same way; nothing
// else is changed.
FieldText RenderClozes(std::string_view text, int cloze = 0);

// The numbers of the cloze deletions in a field, each once, in order.
std::vector<int> ClozeNumbers(std::string_view field);

// The answer side with furigana in brackets.
std::string HtmlToText(std::string_view html);
