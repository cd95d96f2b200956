// Native file systems keep no short names: a path is its own long name.
#include "pack/ansi_path.h"

std::optional<std::u16string> SystemShortPath(const std::u16string&) { return std::nullopt; }

std::string Utf8FromPackPath(const std::string& path) { return path; }
