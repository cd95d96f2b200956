/*
 * Puts together the text for a start with nothing to do: a fixed introduction, one line about the
 * README chosen by whether its path is empty, and a blank line.
 */
#include "tools/tovik_pack/welcome.h"

#include <string_view>

namespace {

constexpr std::string_view kWhatItDoes =
    "tovik-pack makes packs for the Tovik screen saver from your own words:\n"
    "word lists and spreadsheets (.csv, .tsv, .txt) and flash-card decks\n"
    "(.apkg, .colpkg).\n"
    "\n"
    "To make a pack, drag the file onto tovik-pack.exe (or onto its shortcut\n"
    "\"Make a Tovik pack\" in the Start menu) and drop it there; or right-click\n"
    "the file in Explorer and choose \"Make a Tovik pack\". The pack is written\n"
    "beside the file, with the same name ending in .pac. Dropping a pack on it\n"
    "tells what is in the pack.\n"
    "\n"
    "The screen saver's settings (\"Tovik settings\" in the Start menu) take\n"
    "these files too: click \"Selected Pack:\" and choose one.\n"
    "\n"
    "In a console, \"tovik-pack --help\" lists its commands and options.\n";
constexpr std::string_view kReadmeIs = "The README: ";
constexpr std::string_view kNoReadme = "The README, README.txt, comes with Tovik's files.\n";

}  // namespace

std::string DoubleClickText(const std::string& readme) {
  std::string text;
  // The sum counts both README sentences though only one is used, and 2 for the line feeds, so the
  // appends need no second allocation.
  text.reserve(kWhatItDoes.size() + kReadmeIs.size() + readme.size() + kNoReadme.size() + 2);
  text.append(kWhatItDoes);
  if (readme.empty()) {
    text.append(kNoReadme);
  } else {
    text.append(kReadmeIs);
    text.append(readme);
    text.push_back('\n');
  }
  // Both branches have ended their line by now, so this leaves a blank one.
  text.push_back('\n');
  return text;
}
