// The names a row of column names is told by: every sampled language's name
// as each sampled locale writes it (from the build's iso-codes), the ISO 639
// codes, the column words, and cells that are pairs, not names.
#include <gtest/gtest.h>

#include <string>

#include "material/column_names.h"
#include "material/language_name_samples.h"
#include "material/word_list.h"

namespace {

TEST(ColumnNames, EveryLanguageAsEachLocaleWritesIt) {
  ASSERT_GT(std::size(kLanguageNameSamples), 300u);
  for (const LanguageNameSample& s : kLanguageNameSamples) {
    EXPECT_TRUE(IsColumnName(s.name)) << s.locale << " names " << s.code << " \"" << s.name << "\"";
    EXPECT_TRUE(IsColumnName(s.capitals)) << s.locale << " names " << s.code << " \"" << s.capitals << "\"";
    EXPECT_TRUE(IsColumnName(std::string(" ") + s.name + ": ")) << s.name;
  }
}

// A header row of two languages as one locale writes them is left out and
// gives the labels, for each sampled locale and each pair of its names.
TEST(ColumnNames, AHeaderRowOfAnyTwoLanguagesInAnyLocale) {
  for (const LanguageNameSample& a : kLanguageNameSamples)
    for (const LanguageNameSample& b : kLanguageNameSamples) {
      if (std::string(a.locale) != b.locale || std::string(a.code) == b.code) continue;
      WordList list;
      InputProblem problem;
      ASSERT_TRUE(ParseWordList(std::string(a.name) + "\t" + b.name + "\ncat\tchat\n", list, problem)) << problem.what;
      ASSERT_EQ(list.rows.size(), 1u) << a.locale << ": " << a.name << "," << b.name;
      EXPECT_EQ(list.settings.label1.value_or(""), a.name);
      EXPECT_EQ(list.settings.label2.value_or(""), b.name);
    }
}

TEST(ColumnNames, EveryTwoLetterCodeInEitherCase) {
  for (const char* code : kLanguageCodeSamples) {
    std::string capitals = code;
    for (char& c : capitals) c = static_cast<char>(c - 'a' + 'A');
    EXPECT_TRUE(IsLanguageCode(code)) << code;
    EXPECT_TRUE(IsLanguageCode(capitals)) << capitals;
  }
  for (const char* code : {"eng", "FRA", "deu", "ger", "spa", "zho", "jpn"}) EXPECT_TRUE(IsLanguageCode(code)) << code;
  for (const char* word : {"dog", "xx", "e", "english", "engl"}) EXPECT_FALSE(IsLanguageCode(word)) << word;
}

TEST(ColumnNames, HeaderRowsLearnersWrite) {
  for (const char* header :
       {"Türkçe,İngilizce", "Polski,Angielski", "Nederlands,Engels", "Ελληνικά,Αγγλικά", "ΕΛΛΗΝΙΚΑ,ΑΓΓΛΙΚΑ",
        "Svenska,Engelska", "Українська,Англійська", "Английский,Испанский", "영어,스페인어",
        "الإنجليزية,الإسبانية", "EN,FR", "en,es", "eng,fra", "English word,French word", "Source,Target", "Q,A",
        "Français,Anglais", "Francais,Ingles", "Englisch,Französisch", "日本語,英語", "中文,英文", "Deutsch:,English:",
        "Word,Translation", "Front,Back", "Question,Answer", "Term,Definition"}) {
    WordList list;
    InputProblem problem;
    ASSERT_TRUE(ParseWordList(std::string(header) + "\nthe cat,le chat\n", list, problem)) << problem.what;
    EXPECT_EQ(list.rows.size(), 1u) << header;
  }
}

TEST(ColumnNames, PairsAreNotNames) {
  for (const char* pair : {"cat,chat", "the cat,le chat", "house,Haus", "en,cat", "English,chat", "Hund,dog",
                           "to be,être", "en,en", "en,cat", "source,source",
                           "type,tipo", "number,Nummer", "nature,nature"}) {
    WordList list;
    InputProblem problem;
    ASSERT_TRUE(ParseWordList(std::string(pair) + "\nthe cat,le chat\n", list, problem)) << problem.what;
    EXPECT_EQ(list.rows.size(), 2u) << pair;
  }
}

}  // namespace
