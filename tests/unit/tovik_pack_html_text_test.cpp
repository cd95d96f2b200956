// Fields exported as HTML, shown as a card shows them: tags dropped, block
// tags and <br> line breaks, white space collapsed, references decoded, and
// the export's own markup (sound, cloze, furigana, ruby) rendered.
#include <gtest/gtest.h>

#include <string>

#include "material/html_text.h"
#include "material/note_pairs.h"

namespace {

struct HtmlCase {
  // Becomes part of the test's name, so it must be unique in the table and hold nothing but
  // letters, digits and underscores.
  const char* name;
  std::string html;
  std::string text;
};

class Html : public testing::TestWithParam<HtmlCase> {};

// Lines of the result are separated by CR LF, whichever tag or table row caused the break.
TEST_P(Html, BecomesPlainText) { EXPECT_EQ(HtmlToText(GetParam().html), GetParam().text); }

// References are decoded when complete and known; others, such as &amp without its semicolon, stay
// as typed. Numbers 128 and 150 give € and – as in Windows-1252, while 0, a surrogate or a value
// past 10FFFF gives U+FFFD. A < that starts no tag or is never closed remains text. Table cells
// are joined by a middle dot, and an empty cell adds none: a b, nothing and c give one dot, not
// two.
INSTANTIATE_TEST_SUITE_P(
    HtmlText, Html,
    testing::Values(
        HtmlCase{"plain", "le chat", "le chat"},
        HtmlCase{"tags_dropped", "<b>bold</b> and <span style=\"color: red\">red</span>", "bold and red"},
        HtmlCase{"br_forms", "a<br>b<BR/>c<br />d</br>e<br\n>f", "a\r\nb\r\nc\r\nd\r\ne\r\nf"},
        HtmlCase{"not_br", "<b>x</b><bra>y</bra>", "xy"},
        HtmlCase{"comment_dropped", "a<!-- <br> -->b", "ab"},
        HtmlCase{"divs_are_lines", "<div>one</div><div>two</div>", "one\r\ntwo"},
        HtmlCase{"markup_entities", "&lt;b&gt; &amp; &quot;q&quot; &apos;s&#39;", "<b> & \"q\" 's'"},
        HtmlCase{"latin_entities", "&eacute;t&eacute; &Agrave; &szlig; &nbsp;|", "été À ß \u00A0|"},
        HtmlCase{"greek_entities", "&alpha;&Omega;&sigmaf;", "αΩς"},
        HtmlCase{"symbols", "&euro;&hellip;&mdash;&trade;", "€…—™"},
        HtmlCase{"decimal_and_hex", "&#233;&#xE9;&#XE9;&#x3b1;&#128512;", "éééα😀"},
        HtmlCase{"cp1252_range_as_browsers_read_it", "&#150;&#128;", "–€"},
        HtmlCase{"invalid_numbers_replaced", "&#0;&#xD800;&#x110000;&#99999999999;", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        HtmlCase{"unknown_entity_kept", "&nosuch; &amp", "&nosuch; &amp"},
        HtmlCase{"entity_names_have_case", "&EACUTE;&Eacute;", "&EACUTE;É"},
        HtmlCase{"lone_ampersand", "fish & chips", "fish & chips"},
        HtmlCase{"empty_reference", "&#; &#x;", "&#; &#x;"},
        HtmlCase{"less_than_not_a_tag", "1 < 2 <3 <", "1 < 2 <3 <"},
        HtmlCase{"unclosed_tag_kept", "a <b unclosed", "a <b unclosed"},
        HtmlCase{"references_in_tags_not_decoded", "<a title=\"&amp;\">x</a>", "x"},
        HtmlCase{"white_space_collapsed", "  a\n  b  ", "a b"},
        HtmlCase{"table_cells_and_rows",
                 "<table><tr><th>je</th><th>suis</th></tr><tr><td>nous</td> <td>sommes</td></tr></table>after",
                 "je \u00B7 suis\r\nnous \u00B7 sommes\r\nafter"},
        HtmlCase{"table_cell_with_markup", "<table><tr><td><b>a</b> b</td><td></td><td>c</td></tr></table>",
                 "a b \u00B7 c"},
        HtmlCase{"mathjax_inline", "area \\(\\pi r^2\\)", "area \\pi r^2"},
        HtmlCase{"mathjax_display", "\\[x^2 + y^2\\] and \\ alone", "x^2 + y^2 and \\ alone"}),
    [](const auto& info) { return std::string(info.param.name); });

struct CardCase {
  const char* name;
  std::string field;
  // Chooses what is kept of a base with its reading: 漢字[かんじ] shows as 漢字(かんじ) for both, as 漢字 for
  // kanji and as かんじ for reading.
  Furigana furigana;
  std::string question;  // String #1's side
  std::string answer;    // String #2's side
  // Source of the first img tag with its references decoded and outer blanks removed, so
  // a&amp;b.png is expected as a&b.png; empty when there is no image or its source is blank.
  std::string image;
};

class Cards : public testing::TestWithParam<CardCase> {};

TEST_P(Cards, ShowAsTheCardDoes) {
  // No deletion number is passed, so the question hides all of them at once: un, deux with the
  // hint 2, and trois show as […], [2], […].
  FieldText text = RenderField(GetParam().field, GetParam().furigana);
  EXPECT_EQ(text.question, GetParam().question);
  EXPECT_EQ(text.answer, GetParam().answer);
  EXPECT_EQ(text.image, GetParam().image);
  // The flag is tested through its effect: a field without a deletion must read the same on both
  // sides. A new row whose hidden text equals its own placeholder would break this check although
  // the field has a cloze.
  EXPECT_EQ(text.hasCloze, text.question != text.answer);
}

constexpr Furigana kBoth = Furigana::both;

// Several rows differ in one detail. A blank before a base with a reading marks where the base
// starts and is dropped, while brackets after Latin letters stay text. Nested blocks give one line
// break, but each br gives its own, so a<br><br>b keeps an empty line. Breaks and blanks at either
// end are trimmed, though a no-break space counts as text. An outer cloze hides the inner one on
// the question side, and both are opened in the answer.
INSTANTIATE_TEST_SUITE_P(
    HtmlText, Cards,
    testing::Values(
        CardCase{"sound_dropped", "le soleil [sound:soleil.mp3]", kBoth, "le soleil", "le soleil", ""},
        CardCase{"sound_alone", "[sound:a.mp3][sound:b.ogg]", kBoth, "", "", ""},
        CardCase{"bracket_not_sound", "[noun] chat", kBoth, "[noun] chat", "[noun] chat", ""},
        CardCase{"cloze", "Paris is in {{c1::France}}.", kBoth, "Paris is in […].", "Paris is in France.", ""},
        CardCase{"cloze_with_hint", "{{c1::Paris::city}} is big", kBoth, "[city] is big", "Paris is big", ""},
        CardCase{"several_clozes", "{{c1::un}}, {{c2::deux::2}}, {{c1::trois}}", kBoth, "[…], [2], […]",
                 "un, deux, trois", ""},
        CardCase{"nested_cloze", "{{c1::a {{c2::b}} c}}", kBoth, "[…]", "a b c", ""},
        CardCase{"cloze_with_html", "{{c1::<b>Rome</b>}}<br>Italie", kBoth, "[…]\r\nItalie", "Rome\r\nItalie", ""},
        CardCase{"not_a_cloze", "{{c::x}} {{cx}}", kBoth, "{{c::x}} {{cx}}", "{{c::x}} {{cx}}", ""},
        CardCase{"unclosed_cloze", "{{c1::open", kBoth, "{{c1::open", "{{c1::open", ""},
        CardCase{"furigana_both", "漢字[かんじ]を 勉強[べんきょう]", kBoth, "漢字(かんじ)を勉強(べんきょう)",
                 "漢字(かんじ)を勉強(べんきょう)", ""},
        CardCase{"furigana_kanji", "日本[にほん]語[ご]", Furigana::kanji, "日本語", "日本語", ""},
        CardCase{"furigana_reading", " 日本[にほん]", Furigana::reading, "にほん", "にほん", ""},
        CardCase{"furigana_in_a_cloze", "{{c1::漢字[かんじ]}}", Furigana::kanji, "[…]", "漢字", ""},
        CardCase{"empty_brackets_kept", "a[] [b]", kBoth, "a[] [b]", "a[] [b]", ""},
        CardCase{"brackets_after_latin_kept", "chat[m] x[1]", kBoth, "chat[m] x[1]", "chat[m] x[1]", ""},
        CardCase{"pinyin", "中文[zhōngwén]", kBoth, "中文(zhōngwén)", "中文(zhōngwén)", ""},
        CardCase{"ruby_both", "<ruby>漢字<rt>かんじ</rt></ruby>です", kBoth, "漢字(かんじ)です", "漢字(かんじ)です", ""},
        CardCase{"ruby_kanji", "<ruby>漢<rp>(</rp><rt>かん</rt><rp>)</rp>字<rt>じ</rt></ruby>", Furigana::kanji,
                 "漢字", "漢字", ""},
        CardCase{"ruby_reading", "<RUBY>漢字<RT>かんじ</RT></RUBY>", Furigana::reading, "かんじ", "かんじ", ""},
        CardCase{"span_lang", "<span lang=\"ja\">猫</span> = <span lang='fr'>chat</span>", kBoth, "猫 = chat",
                 "猫 = chat", ""},
        CardCase{"nested_blocks_one_break", "<div><div><p>a</p></div></div><ul><li>b</li><li>c</li></ul>", kBoth,
                 "a\r\nb\r\nc", "a\r\nb\r\nc", ""},
        CardCase{"each_br_a_break", "a<br><br>b<div><br></div>", kBoth, "a\r\n\r\nb", "a\r\n\r\nb", ""},
        CardCase{"breaks_and_blanks_at_the_ends_trimmed", "<br> <div> a </div><br><br> \n", kBoth, "a", "a", ""},
        CardCase{"a_no_break_space_is_text", "&nbsp;a<br>", kBoth, "\u00A0a", "\u00A0a", ""},
        CardCase{"blanks_beside_breaks_dropped", "a <br> b", kBoth, "a\r\nb", "a\r\nb", ""},
        CardCase{"tab_is_a_blank", "a\tb\t\tc", kBoth, "a b c", "a b c", ""},
        CardCase{"entities", "caf&eacute; &amp; th&#233; &lt;3", kBoth, "café & thé <3", "café & thé <3", ""},
        CardCase{"style_and_script_content_dropped", "<style>.x{}</style>a<script>b()</script>", kBoth, "a", "a", ""},
        CardCase{"image_source", "<img src=\"chat.jpg\"> chat", kBoth, "chat", "chat", "chat.jpg"},
        CardCase{"first_image_only", "<IMG class=x SRC='a&amp;b.png'><img src=c.gif>", kBoth, "", "", "a&b.png"},
        CardCase{"image_source_without_its_blanks", "<img src=\"  chat.jpg \">", kBoth, "", "", "chat.jpg"},
        CardCase{"blank_image_source_names_none", "<img src=\"     \">", kBoth, "", "", ""},
        CardCase{"unclosed_comment_runs_to_the_end", "a<!-- b<br>c", kBoth, "a", "a", ""},
        CardCase{"clozes_nested_past_eight_are_text",
                 "{{c1::{{c1::{{c1::{{c1::{{c1::{{c1::{{c1::{{c1::{{c1::x}}}}}}}}}}}}}}}}}}", kBoth, "[…]", "{{c1::x}}", ""},
        CardCase{"brackets_in_attributes_kept", "<img src=\"a[1].png\">", kBoth, "", "", "a[1].png"}),
    [](const auto& info) { return std::string(info.param.name); });

// A cloze note's card of one deletion: that gap hidden, the others shown.
TEST(ClozeCards, HideOneDeletionEach) {
  // Deletion 1 occurs twice and deletion 2 has a hint, so this one field covers both grouping and
  // hints.
  const std::string field = "{{c1::Paris}} is in {{c2::France::country}}, like {{c1::Lyon}}";
  // Each number is listed once, so a note makes one card per number and not one per gap: three
  // gaps, two cards.
  EXPECT_EQ(ClozeNumbers(field), (std::vector<int>{1, 2}));
  // Both gaps numbered 1 are hidden together, while France is shown without its hint.
  EXPECT_EQ(RenderField(field, Furigana::both, 1).question, "[…] is in France, like […]");
  // The hint takes the place of the dots when its own deletion is the hidden one.
  EXPECT_EQ(RenderField(field, Furigana::both, 2).question, "Paris is in [country], like Lyon");
  // The answer shows all the deletions, whichever card is asked for.
  EXPECT_EQ(RenderField(field, Furigana::both, 2).answer, "Paris is in France, like Lyon");
  // The number is read with all its digits, 10 and not 1, and {{c::d}}, which has none, is no
  // deletion and adds nothing to the list.
  EXPECT_EQ(ClozeNumbers("{{c3::a}} {{c10::b}} {{c3::c}} {{c::d}}"), (std::vector<int>{3, 10}));
  // Plain text keeps its markup but for the deletions.
  EXPECT_EQ(RenderClozes("<b>{{c1::x}}</b>").question, "<b>[…]</b>");
}

}  // namespace

// A picture's name as a side's text, and the escapes of an <img>'s source.
TEST(PictureWord, IsTheNameAsALearnerReadsIt) {
  // Folder and last extension are removed and an underscore becomes a blank: img/red_flag.JPG
  // gives red flag, and a.b.gif gives a.b because only the last part goes. Both slashes separate
  // folders. %C3%BC decodes to ü, but %FF would not be valid UTF-8, so that name keeps its escape.
  // A name that is all extension, .png, is kept whole instead of becoming empty.
  const std::pair<const char*, const char*> cases[] = {
      {"sun.png", "sun"},           {"img/red_flag.JPG", "red flag"}, {"C:\\pics\\a.b.gif", "a.b"},
      {"space%20name.png", "space name"}, {"%C3%BCber.png", "über"},      {"100%.png", "100%"},
      {"%FF.png", "%FF"},           {".png", ".png"},                 {"noextension", "noextension"}};
  for (const auto& [name, word] : cases) EXPECT_EQ(PictureWord(name), word) << name;
  // An escape needs two hex digits: %2F becomes a slash, while %zz is copied unchanged.
  EXPECT_EQ(PercentDecoded("a%2Fb%zz"), "a/b%zz");
}
