// Fuzz target for the word-list reader: any bytes, in any encoding, either
// fail with a problem on a line of the text or give rows of well-formed
// UTF-8; the pack made of them dumps to a list that makes the same pack
// again (unless the dump says it will not).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pack/utf8.h"
#include "material/pack_build.h"
#include "tools/tovik_pack/pack_dump.h"
#include "material/word_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the reading options, as the command line would.
  WordListOptions options;
  const std::uint8_t pick = data[0];
  options.headerRow = pick & 1;
  options.furigana = static_cast<Furigana>((pick >> 1) % 3);
  if (pick & 8) options.fields = {2, 1, 3};
  if (pick & 16) options.separator = (pick & 32) ? "comma" : ";";
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  WordList list;
  InputProblem problem;
  if (!ParseWordList(bytes, options, list, problem)) {
    if (problem.what.empty() || problem.line < 0) std::abort();
    return 0;
  }
  for (const WordRow& row : list.rows)
    if (FirstInvalidUtf8(row.string1) || FirstInvalidUtf8(row.string2) || FirstInvalidUtf8(row.imageName))
      std::abort();
  if (list.rows.empty()) return 0;

  CPackDoc doc;
  BuildPack(list, {}, doc);
  const Bytes pack = doc.Write();
  std::vector<std::string> notes;
  const std::string text = DumpPack(doc, notes);
  if (!notes.empty()) return 0;
  WordList again;
  if (!ParseWordList(text, again, problem)) std::abort();
  CPackDoc redone;
  BuildPack(again, {}, redone);
  if (redone.Write() != pack) std::abort();
  return 0;
}
