#pragma once
// A pack as word-list text (word_list.h): the header as header lines, then
// one row per pair, tab-separated, fields quoted where they need it. The
// text of a pack that create made gives that pack back byte for byte; so
// does the text of any pack whose content the text can hold. What it cannot
// hold is listed in notes, one line each.
#include <string>
#include <vector>

#include "pack/pack_doc.h"

std::string DumpPack(const CPackDoc& doc, std::vector<std::string>& notes);
