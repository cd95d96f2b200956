#pragma once
// The command line of tovik-pack: a command, its file arguments and options.
//   create INPUT [-o PACK] [header options] [reading options]   (PACK: NAME.pac beside INPUT)
//   dump PACK [-o OUTPUT]
//   info PACK
//   set PACK [preference options]
//   FILE          (an existing file dropped on the program) create FILE -o
//                 NAME.pac beside it, or info of a pack
// Options take their value as the next argument or after '=' (--title=Words);
// "--" ends the options. --help (or -h, or the command help) asks for help.
#include <functional>
#include <string>
#include <vector>

#include "material/anki_collection.h"
#include "material/pack_settings.h"
#include "material/picture.h"
#include "material/word_list.h"

enum class ToolCommandName { help, create, dump, info, set };

struct ToolCommand {
  ToolCommandName name = ToolCommandName::help;
  std::string file;    // INPUT for create, PACK for the others (UTF-8)
  std::string output;  // -o; empty when not given
  PackSettings settings;
  // create's reading of the list and its pictures.
  WordListOptions list;
  std::string media;  // --media: the folder of the list's pictures
  AnkiChoice anki;    // --deck, --tag, --all: the cards of a package
  PictureBox pictureBox;
  std::size_t fromPair = 1;  // --from N: the file's first pair the pack takes
  bool split = false;        // --split: all the pairs, in packs NAME-1.pac, NAME-2.pac, ...
  // The command line was just a file (one dropped on the program): the
  // command was chosen from it, and the console waits for Enter at the end.
  bool dropped = false;
};

// The pack a dropped word list becomes: its name with ".pac" in place of
// its extension, in its folder.
std::string PackNameFor(const std::string& list);

// What is wrong with a command line; usage is true when the usage text
// should follow the message (an unknown command or option, a missing or
// extra argument), false for a value an option does not take.
struct CommandLineProblem {
  std::string what;
  bool usage = true;
};

// Whether a name given on the command line is an existing file.
using FileTest = std::function<bool(const std::string& utf8)>;
// The real file system's answer.
bool FileIsThere(const std::string& utf8);

// True when the command line is just an existing file, as a file dropped
// on the program gives it.
bool IsDroppedFile(const std::vector<std::string>& args);

// args are the arguments after the program's name, as UTF-8. The options are
// one table (name, the commands that take it, whether it takes a value, what
// it sets). A lone argument that is not a command is a dropped file when
// isFile says it is there, else the usage follows.
bool ParseCommandLine(const std::vector<std::string>& args, ToolCommand& command, CommandLineProblem& problem,
                      const FileTest& isFile = FileIsThere);

// The short usage (for standard error) and the full help (for --help).
extern const char* const kToolUsage;
extern const char* const kToolHelp;
