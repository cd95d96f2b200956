// Native file systems keep no short names.
#include "pack/ansi_path.h"

std::optional<std::u16string> SystemShortPath(const std::u16string&) { return std::nullopt; }
