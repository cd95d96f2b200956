// Prints the session's text colours, one a line: "string1 R G B" for each
// entry of g_string1Colors, "string2 R G B" likewise, then "label" and
// "title". The X11 tests read the colours from here rather than from the
// sources.
#include <cstdio>

#include "display/palette.h"
#include "display/text_colors.h"

namespace {

void Print(const char* name, int entry) {
  const Rgb& c = g_paletteEntries[entry];
  std::printf("%s %d %d %d\n", name, c.r, c.g, c.b);
}

}  // namespace

int main() {
  for (int entry : g_string1Colors) Print("string1", entry);
  for (int entry : g_string2Colors) Print("string2", entry);
  Print("label", kLabelColorEntry);
  Print("title", kTitleColorEntry);
  return 0;
}
