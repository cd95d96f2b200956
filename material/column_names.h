#pragma once
// Words a spreadsheet's first row names its columns with, so that such a row
// is told from a pair: the names of the 60 most-learned languages (in
// English, in the language itself, and in the other most-learned languages
// where learners write them so, "Französisch", "anglais"), and the words for
// a column in the ten most-learned languages (word, translation, meaning,
// term, definition, front, back, example, picture, image and theirs).
#include <string_view>

// True when a cell names a language or a column (case and blanks at its
// ends aside).
bool IsColumnName(std::string_view cell);
// True when a cell names a column of pictures ("Picture", "Bild", "画像").
bool IsPictureColumnName(std::string_view cell);
