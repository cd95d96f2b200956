#include "tools/tovik_pack/tool_options.h"

#include <optional>

const char* const kToolUsage =
    "usage: tovik-pack create INPUT -o PACK [--title TEXT] [--label1 TEXT] [--label2 TEXT]\n"
    "                         [--min-time1 N] [--min-time2 N] [--iterations-a N] [--iterations-b N]\n"
    "                         [--images on|off] [--placement inRunA|inRunB|always]\n"
    "       tovik-pack dump PACK [-o OUTPUT]\n"
    "       tovik-pack info PACK\n"
    "       tovik-pack set PACK [--min-time1 N] [--min-time2 N] [--iterations-a N] [--iterations-b N]\n"
    "                           [--images on|off] [--placement inRunA|inRunB|always]\n"
    "       tovik-pack --help\n";

const char* const kToolHelp =
    "tovik-pack makes, inspects and edits Tovik packs (*.pac).\n"
    "\n"
    "Commands:\n"
    "  create INPUT -o PACK [options]\n"
    "      Makes PACK from the word list INPUT: UTF-8 text, one pair per line,\n"
    "      the columns String #1, String #2 and an optional image name, separated\n"
    "      by tabs. Fields in double quotes may hold the separator, line breaks\n"
    "      and doubled quotes (\"\"). Header lines at the top:\n"
    "        #separator:Tab|Comma|Semicolon|Pipe|Space or one character\n"
    "        #html:true|false   (true: tags dropped, <br> a line break, entities decoded)\n"
    "        #notetype column:N  #deck column:N  #tags column:N  #guid column:N\n"
    "                           (columns left out, counted from 1)\n"
    "        #title:  #label1:  #label2:  #min-time1:  #min-time2:\n"
    "        #iterations-a:  #iterations-b:  #images:  #placement:\n"
    "      Other header lines are ignored, so a flash-card export in plain text\n"
    "      imports as it is. Options on the command line win over header lines.\n"
    "  dump PACK [-o OUTPUT]\n"
    "      Writes PACK as such a word list, header lines included (to standard\n"
    "      output without -o). create of that text gives the same pack back.\n"
    "  info PACK\n"
    "      Shows the header's values and the number of pairs, and every problem\n"
    "      a screen-saving session or the settings dialog would meet. Exit code\n"
    "      0 when a session runs through the pack, 1 when it would not.\n"
    "  set PACK [preference options]\n"
    "      Changes the preferences inside PACK exactly as the settings dialog's\n"
    "      OK does; values not given stay as they are.\n"
    "\n"
    "Options (defaults for a new pack in brackets):\n"
    "  -o, --output FILE      the file to write\n"
    "  --title TEXT           the title line of the title screen [empty]\n"
    "  --label1 TEXT          the label under String #1 [empty]\n"
    "  --label2 TEXT          the label under String #2 [empty]\n"
    "  --min-time1 N          String #1 stays at least N seconds, 0 to 999 [5]\n"
    "  --min-time2 N          String #2 stays at least N seconds, 0 to 999 [5]\n"
    "  --iterations-a N       pairs per run showing String #1 first, 0 to 999 [5]\n"
    "  --iterations-b N       pairs per run showing String #2 first, 0 to 999 [5]\n"
    "  --images on|off        whether pair images are shown [on]\n"
    "  --placement inRunA|inRunB|always\n"
    "                         where images are shown: at the top in Run A, in\n"
    "                         Run B, or always at the top [inRunA]\n"
    "  -h, --help             this help\n"
    "\n"
    "Texts that Windows-1252 can hold are stored as 8-bit text, all others as\n"
    "UTF-16. A pack holds at most 32767 pairs, numbered in the order of INPUT.\n"
    "\n"
    "Exit codes: 0 done; 1 info found a problem that stops a session;\n"
    "2 bad input, a bad command line, or a file that could not be read or written\n"
    "(no output file is then written, and an existing one is left as it was).\n";

namespace {

std::optional<ToolCommandName> CommandNamed(const std::string& word) {
  if (word == "create") return ToolCommandName::create;
  if (word == "dump") return ToolCommandName::dump;
  if (word == "info") return ToolCommandName::info;
  if (word == "set") return ToolCommandName::set;
  if (word == "help") return ToolCommandName::help;
  return std::nullopt;
}

bool Fail(CommandLineProblem& problem, std::string what, bool usage = true) {
  problem.what = std::move(what);
  problem.usage = usage;
  return false;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, ToolCommand& command, CommandLineProblem& problem) {
  command = ToolCommand{};
  problem = CommandLineProblem{};
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") return true;  // help whatever else is there
  }
  if (args.empty()) return Fail(problem, "no command given");
  std::optional<ToolCommandName> name = CommandNamed(args[0]);
  if (!name) return Fail(problem, "unknown command \"" + args[0] + "\"");
  command.name = *name;
  if (command.name == ToolCommandName::help) return true;
  const std::string& commandWord = args[0];

  std::vector<std::string> files;
  bool outputGiven = false;
  bool optionsEnded = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string option = arg;
    std::optional<std::string> value;
    if (std::size_t equals = arg.find('='); arg.starts_with("--") && equals != std::string::npos) {
      option = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    auto takeValue = [&]() -> bool {
      if (value) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    if (option == "-o" || option == "--output") {
      if (command.name == ToolCommandName::info || command.name == ToolCommandName::set)
        return Fail(problem, commandWord + " writes no other file; " + option + " is not one of its options");
      if (!takeValue()) return Fail(problem, option + " needs a file name");
      if (value->empty()) return Fail(problem, option + " needs a file name");
      command.output = *value;
      outputGiven = true;
      continue;
    }
    std::optional<SettingKey> key = option.starts_with("--") ? SettingKeyNamed(option.substr(2)) : std::nullopt;
    if (!key) return Fail(problem, "unknown option \"" + option + "\"");
    bool allowed = command.name == ToolCommandName::create || (command.name == ToolCommandName::set && IsPreference(*key));
    if (!allowed) return Fail(problem, option + " is not an option of " + commandWord);
    if (!takeValue()) return Fail(problem, option + " needs a value");
    std::string what;
    if (!SetSetting(command.settings, *key, *value, &what)) return Fail(problem, "--" + what, false);
  }

  const char* fileName = command.name == ToolCommandName::create ? "INPUT" : "PACK";
  if (files.empty()) return Fail(problem, commandWord + " needs " + fileName);
  if (files.size() > 1) return Fail(problem, commandWord + " takes one " + fileName + ", not also \"" + files[1] + "\"");
  command.file = files[0];
  if (command.name == ToolCommandName::create && !outputGiven) return Fail(problem, "create needs -o PACK");
  return true;
}
