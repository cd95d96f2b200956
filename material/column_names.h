#pragma once
// Words a spreadsheet's first row names its columns with, so that such a row
// is told from a pair: the name of any language in any language (a table made
// at build time from iso-codes: "Türkçe", "Английский", "스페인어"), also as
// "<language> word" ("English word"), the languages' ISO 639 codes ("EN",
// "fra"), and the words for a column in the most-learned languages (word,
// translation, term, definition, source, target, question and answer, Q and
// A, front, back, picture and theirs). Case, accents on Latin, Greek and
// Cyrillic letters and blanks at a cell's ends do not matter.
#include <string_view>

// True when a cell names a language or a column (the words for an index or
// a part of speech aside: only their own columns are told by them).
bool IsColumnName(std::string_view cell);
// True when a cell is an ISO 639 code ("en", "FR", "deu"): a first row of
// two codes names columns, where one code beside a word may well be a pair.
bool IsLanguageCode(std::string_view cell);
// True when a cell names a column of pictures ("Picture", "Bild", "画像").
bool IsPictureColumnName(std::string_view cell);
// True when a cell names a column that numbers the rows ("No.", "#", "Nr").
bool IsIndexColumnName(std::string_view cell);
// True when a cell names a column of parts of speech ("Part of speech",
// "Type", "Wortart").
bool IsPartOfSpeechColumnName(std::string_view cell);
// True when a cell is a part of speech as word lists write it ("noun",
// "verb", "adj.", "n").
bool IsPartOfSpeech(std::string_view cell);
