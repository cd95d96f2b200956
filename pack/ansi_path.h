#pragma once
// Paths as the program's files take them. Packs are opened, and recorded in
// the settings file, by paths in the ANSI code page of at most kAnsiPathLimit
// characters. A path chosen in the file dialog or given on the command line
// arrives as UTF-16: it is used as it is when the code page holds it and it
// fits, and otherwise by the file's short (8.3) path, which the file system
// keeps in plain letters. When neither will do, the message says why.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

// The longest path the system's ANSI file functions open (MAX_PATH less the
// terminating zero), counted in UTF-16 units as the system converts it.
inline constexpr std::size_t kAnsiPathLimit = 259;

enum class AnsiPathProblem {
  none,
  tooLong,        // longer than the limit, and no short path that fits
  notInCodePage,  // letters the code page lacks, and no short path without them
};

struct AnsiPath {
  std::string path;  // when problem is none: the path to open and record
  AnsiPathProblem problem = AnsiPathProblem::none;
};

// The file's short path, or nothing when the system gives none.
using ShortPathOf = std::function<std::optional<std::u16string>(const std::u16string& path)>;

// The path to use for a file named by UTF-16 text.
AnsiPath AnsiPathFor(const std::u16string& path, const ShortPathOf& shortPathOf);

// What the user is told about a path that cannot be used; it names the path
// (in any script) and what to do.
std::u16string AnsiPathMessage(AnsiPathProblem problem, const std::u16string& path);

// The platform's short path (GetShortPathNameW on Windows; nothing natively,
// where files have no short names).
std::optional<std::u16string> SystemShortPath(const std::u16string& path);

// A pack's path as a person reads it, in UTF-8: the long name of the path it
// is opened and recorded by, also where that is the short one, so every
// message and field names the file as its owner does (GetLongPathNameW on
// Windows; natively the path itself). A file not there (yet) gets its
// folder's long name and its own as spelled.
std::string Utf8FromPackPath(const std::string& path);
