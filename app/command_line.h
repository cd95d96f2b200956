#pragma once
// The command-line decision: which one run this process makes. A pure
// function of the arguments (argument 0, the program, left out).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class RunKind {
  settings,        // no argument: the settings dialog with no owner
  defaultPack,     // d=PATH: record PATH as the default pack
  settingsOwned,   // c: the settings dialog owned by the foreground window
  session,         // s: a screen-saving session
  preview,         // p HWND: a preview in the host's window
  none,            // anything else: nothing is shown
};

struct RunChoice {
  RunKind kind = RunKind::none;
  std::string packPattern;  // defaultPack: the path after "d="
  std::string hostWindow;   // preview: argument 2, the host window's handle
};

// True when the argument's switch letter (its first character after one
// optional "-" or "/") equals letter, ignoring case.
bool MatchSwitch(const std::string& argument, const char* letter);

// True exactly when this run is a screen-saving session.
bool IsSavingRun(const std::vector<std::string>& arguments);

RunChoice ChooseRun(const std::vector<std::string>& arguments);

// A command line split into its arguments, argument 0 (the program) first, by
// the rules of the C runtime: blanks and tabs separate; double quotes group;
// 2n backslashes before a quote are n backslashes and the quote groups, 2n+1
// are n backslashes and a literal quote; other backslashes are themselves; a
// doubled quote inside quotes is a literal quote. Argument 0 ends at the
// first blank, or is the text between quotes, with no escapes.
std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine);

// The path of a default-pack run taken from the whole command line, so that
// a name in any script arrives whole; nothing when argument 1 is not "d=...".
std::optional<std::u16string> WideDefaultPackPattern(std::u16string_view commandLine);

// The host window handle of a preview, read as atol reads it: leading white
// space, an optional sign, decimal digits up to the first other character;
// the value wraps to 32 bits as Windows' long does (the preview start-up
// takes the handle from it).
long long ParseWindowHandle(const std::string& text);
