#pragma once
// The commands of tovik-pack on the program's file seams, writing what they
// report to the given streams. main() passes the real file system, the real
// safe rewrite and the standard streams; tests pass their own.
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/file_replace.h"
#include "platform/files.h"

// Exit codes.
inline constexpr int kExitDone = 0;
inline constexpr int kExitSessionStops = 1;  // info: a session would not run through
inline constexpr int kExitBadInput = 2;      // bad input, bad command line, a file not read or written

struct ToolContext {
  FileSystem& files;
  FileRewriter& rewriter;  // the settings dialog's rewrite, for set
  std::ostream& out;
  std::ostream& err;
  // The user's progress store (UTF-8): info says how far its round has come.
  // Empty: nothing is said of progress.
  std::string progressFolder = {};
};

// Runs the command line (the arguments after the program's name, UTF-8) and
// returns the exit code.
int RunTovikPack(const std::vector<std::string>& args, ToolContext& context);
