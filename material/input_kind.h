#pragma once
// What a file given to create is, told by its bytes whatever its name says:
// a word list (text), a package of flash cards, a spreadsheet workbook
// (.xlsx, .ods, .numbers: zip archives of their own parts; .xls: a compound
// document with a workbook stream), or something else that is not text.
#include <string>
#include <string_view>

enum class InputKind { text, ankiPackage, workbook, otherZip, damagedZip, binary };

// zipProblem: for damagedZip, what is wrong with the archive (a limit it passes).
InputKind KindOfInput(std::string_view bytes, std::string* zipProblem = nullptr);
