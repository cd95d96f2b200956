#pragma once
// One string per script as learners' packs hold them, with its reading
// direction: the table both front ends' text tests draw.
#include <string_view>

struct ScriptCase {
  const char* script;
  std::u16string_view text;
  bool rightToLeft;
};

inline constexpr ScriptCase kScripts[] = {
    {"Chinese", u"太阳从东方升起", false},
    {"Japanese", u"太陽(たいよう)が昇る", false},
    {"Korean", u"해가 동쪽에서 뜬다", false},
    {"Arabic", u"الشمس تشرق", true},
    {"Hebrew with points", u"הַשֶּׁמֶשׁ זוֹרַחַת", true},
    {"Thai", u"ดวงอาทิตย์ขึ้น", false},
    {"Devanagari", u"सूर्य उगता है", false},
    {"Latin then Arabic", u"the sun: الشمس", false},
    {"Arabic then Latin", u"الشمس: the sun", true},
    {"emoji outside the BMP", u"sun \U0001F31E", false},
};
