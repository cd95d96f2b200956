#pragma once
// The command line of tovik-pack: a command, its file arguments and options.
//   create INPUT -o PACK [header options]
//   dump PACK [-o OUTPUT]
//   info PACK
//   set PACK [preference options]
// Options take their value as the next argument or after '=' (--title=Words);
// "--" ends the options. --help (or -h, or the command help) asks for help.
#include <string>
#include <vector>

#include "tools/tovik_pack/pack_settings.h"

enum class ToolCommandName { help, create, dump, info, set };

struct ToolCommand {
  ToolCommandName name = ToolCommandName::help;
  std::string file;    // INPUT for create, PACK for the others (UTF-8)
  std::string output;  // -o; empty when not given
  PackSettings settings;
};

// What is wrong with a command line; usage is true when the usage text
// should follow the message (an unknown command or option, a missing or
// extra argument), false for a value an option does not take.
struct CommandLineProblem {
  std::string what;
  bool usage = true;
};

// args are the arguments after the program's name, as UTF-8.
bool ParseCommandLine(const std::vector<std::string>& args, ToolCommand& command, CommandLineProblem& problem);

// The short usage (for standard error) and the full help (for --help).
extern const char* const kToolUsage;
extern const char* const kToolHelp;
