/*
 * Picks a path that the ANSI file functions can open, trying the path as given and then its short
 * form, and words the message for when neither works.
 */
#include "pack/ansi_path.h"

#include "pack/code_page.h"

namespace {

// The length is tested on the UTF-16 units, before conversion: 259 pass, 260 do not.
std::optional<std::string> Usable(const std::u16string& path) {
  if (path.size() > kAnsiPathLimit) return std::nullopt;
  return Utf16ToAnsi(path);
}

}  // namespace

AnsiPath AnsiPathFor(const std::u16string& path, const ShortPathOf& shortPathOf) {
  if (std::optional<std::string> ansi = Usable(path)) return {*ansi};
  std::optional<std::u16string> shortPath = shortPathOf ? shortPathOf(path) : std::nullopt;
  if (shortPath && !shortPath->empty()) {
    if (std::optional<std::string> ansi = Usable(*shortPath)) return {*ansi};
  } else {
    // Without a short path the original decides the reason: 300 units give tooLong, 20 units with
    // letters outside the code page give notInCodePage. With one, the short path's length decides,
    // even if the original was too long.
    shortPath = path;
  }
  // Where the short path is still too long, no renaming of letters helps.
  return {std::string(), shortPath->size() > kAnsiPathLimit ? AnsiPathProblem::tooLong
                                                            : AnsiPathProblem::notInCodePage};
}

std::u16string AnsiPathMessage(AnsiPathProblem problem, const std::u16string& path) {
  switch (problem) {
    case AnsiPathProblem::tooLong:
      return u"The path of the pack\n" + path +
             u"\nis too long: Tovik.scr can open paths of up to 259 characters.\n\n"
             u"Move the pack into a folder with a shorter path, then choose it again.";
    case AnsiPathProblem::notInCodePage:
      return u"Tovik.scr cannot open the pack\n" + path +
             u"\nbecause its name holds letters this system's code page lacks, "
             u"and the disk keeps no short name for it.\n\n"
             u"Rename the pack (and its folder, if need be) with Latin letters, then choose it again.";
    case AnsiPathProblem::none:
      break;
  }
  return path;
}
