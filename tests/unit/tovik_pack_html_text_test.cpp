// Fields exported as HTML: tags dropped, <br> a line break, references decoded.
#include <gtest/gtest.h>

#include <string>

#include "tools/tovik_pack/html_text.h"

namespace {

struct HtmlCase {
  const char* name;
  std::string html;
  std::string text;
};

class Html : public testing::TestWithParam<HtmlCase> {};

TEST_P(Html, BecomesPlainText) { EXPECT_EQ(HtmlToText(GetParam().html), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    HtmlText, Html,
    testing::Values(
        HtmlCase{"plain", "le chat", "le chat"},
        HtmlCase{"tags_dropped", "<b>bold</b> and <span style=\"color: red\">red</span>", "bold and red"},
        HtmlCase{"br_forms", "a<br>b<BR/>c<br />d</br>e<br\n>f", "a\r\nb\r\nc\r\nd\r\ne\r\nf"},
        HtmlCase{"not_br", "<b>x</b><bra>y</bra>", "xy"},
        HtmlCase{"comment_dropped", "a<!-- <br> -->b", "ab"},
        HtmlCase{"div_dropped", "<div>one</div><div>two</div>", "onetwo"},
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
        HtmlCase{"white_space_kept", "  a\n  b  ", "  a\n  b  "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
