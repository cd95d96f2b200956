/*
 * Tells packs and collections by a path's ending, ignoring case, and derives a pack's path from
 * its source's, working on the strings alone.
 */
#include "material/material_conversion.h"

#include <string_view>

#include "material/ascii_case.h"

namespace {
std::size_t NameStartOf(const std::string& path) {
  // The colon counts too, so "C:words.txt" gives 2.
  const std::size_t separator = path.find_last_of("\\/:");
  return separator == std::string::npos ? 0 : separator + 1;
}
}  // namespace

bool IsPackFileName(const std::string& path) {
  return EndsWithNoCase(path, ".pac");
}

bool IsCollectionFileName(const std::string& path) {
  constexpr std::string_view kCollection = ".anki2";
  // A shorter path would put the start of the comparison before the string.
  if (path.size() < kCollection.size()) return false;
  return std::equal(kCollection.begin(), kCollection.end(), path.end() - static_cast<std::ptrdiff_t>(kCollection.size()),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// The folder is joined as it stands, so it must bring its own separator: "out/" and "in/a.b.txt"
// give "out/a.b.pac".
std::string PackNameIn(const std::string& folder, const std::string& source) {
  std::string name = source.substr(NameStartOf(source));
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);  // ".list" is a name, not an extension
  return folder + name + ".pac";
}

