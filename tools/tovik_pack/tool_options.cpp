/*
 * Turns the program's arguments into a ToolCommand, or into a CommandLineProblem that says what is
 * wrong. ParseCommandLine settles a request for help first, then a lone file name, then the
 * command word, and last the files and options. Each option is looked up in kOptions, whose row
 * says which commands take it and either names a setter or leaves the value to SetSetting. A
 * setter may store a value before it refuses it, so the ToolCommand is of use only when the parse
 * returns true. Checks that compare one option with another wait until all arguments are read.
 */
#include "tools/tovik_pack/tool_options.h"

#include "material/material_conversion.h"

#include <optional>

#include "material/material_files.h"

// The extern declaration in the header gives this constant and kToolHelp external linkage; without
// that include a const pointer would be local to this file. The options are written out separately
// here, in kToolHelp and in kOptions, so a new option has to be put into all three.
const char* const kToolUsage =
    "usage: tovik-pack create INPUT [-o PACK] [--title TEXT] [--label1 TEXT] [--label2 TEXT]\n"
    "                         [--min-time1 N] [--min-time2 N] [--iterations-a N] [--iterations-b N]\n"
    "                         [--images on|off] [--placement inRunA|inRunB|always]\n"
    "                         [--separator SEP] [--fields A,B[,C]] [--header-row] [--sheet NAME]\n"
    "                         [--furigana kanji|reading|both] [--media DIR] [--image-size WxH]\n"
    "                         [--deck NAME] [--tag TAG]... [--all] [--from N | --split]\n"
    "       tovik-pack FILE       (a word list or package: makes FILE's name .pac beside it)\n"
    "       tovik-pack dump PACK [-o OUTPUT]\n"
    "       tovik-pack info PACK\n"
    "       tovik-pack set PACK [--min-time1 N] [--min-time2 N] [--iterations-a N] [--iterations-b N]\n"
    "                           [--images on|off] [--placement inRunA|inRunB|always]\n"
    "       tovik-pack --help\n";

// The adjacent literals join into one string, so each line carries its own \n. The characters
// outside ASCII are in a narrow literal, so their bytes depend on the compiler's execution
// character set.
const char* const kToolHelp =
    "tovik-pack makes, inspects and edits Tovik packs (*.pac).\n"
    "\n"
    "Commands:\n"
    "  create INPUT [-o PACK] [options]\n"
    "      Makes PACK (without -o, INPUT's name with .pac, beside it) from INPUT: an Anki package (.apkg, .colpkg; see below), or a\n"
    "      word list, one pair per line: a spreadsheet saved as CSV or text, Anki's\n"
    "      \"Notes in Plain Text\" export, or a list typed by hand. UTF-8 (with or\n"
    "      without a byte order mark), UTF-16 with one (\"Unicode Text\") or without,\n"
    "      or else Windows-1252; lines end in LF, CR LF or CR. The columns are\n"
    "      separated by tabs, semicolons, commas or pipes, whichever gives the\n"
    "      first 50 records one column count, unless\n"
    "      a #separator: line or --separator says. String #1 and String #2 come\n"
    "      from the first two columns, the picture from a third where it names a\n"
    "      picture file or holds an <img> (see --fields); more columns are left\n"
    "      alone. Fields in double quotes may hold the separator, line breaks and\n"
    "      doubled quotes (\"\"). Blank rows are skipped; a first row of column\n"
    "      names (languages, Word/Meaning, ...) is left out and gives the labels.\n"
    "      A workbook (.xlsx, .ods) is read the same way, its first sheet or the\n"
    "      one --sheet names; .xls and .numbers must be saved as CSV first.\n"
    "      Header lines at the top:\n"
    "        #separator:Tab|Comma|Semicolon|Pipe|Space or one character\n"
    "        #html:true|false   (true: fields are shown as Anki shows a card)\n"
    "        #notetype column:N  #deck column:N  #tags column:N  #guid column:N\n"
    "                           (columns left out, counted from 1)\n"
    "        #title:  #label1:  #label2:  #min-time1:  #min-time2:\n"
    "        #iterations-a:  #iterations-b:  #images:  #placement:\n"
    "      Anki's other header lines (#columns:, #notetype:, #deck:, #tags:) are\n"
    "      read and ignored; unknown ones are warned about. Options on the command\n"
    "      line win over header lines.\n"
    "      With #html:true, as Anki shows a card: [sound:...] is dropped; a cloze\n"
    "      deletion {{c1::Paris::city}} is \"[city]\" (\"[…]\" without a hint) in\n"
    "      String #1 and \"Paris\" in String #2, which then also shows String #2's\n"
    "      column; furigana 漢字[かんじ] and <ruby> become 漢字(かんじ) (--furigana);\n"
    "      <div>, <p>, <li> and <br> are line breaks and white space is one blank;\n"
    "      table cells are separated by \" \u00B7 \"; MathJax's \\( \\) and \\[ \\] are dropped;\n"
    "      a note with several cloze numbers gives a pair for each;\n"
    "      the picture is the first <img> when no column gives one.\n"
    "      An Anki package (all three forms: collection.anki2, .anki21, .anki21b)\n"
    "      gives a pair per note from its note type's first two fields (or those\n"
    "      --fields names), a pair per cloze number, with its pictures; suspended\n"
    "      and buried cards are left out (see --deck, --tag, --all; info lists\n"
    "      the decks, the tags and the note types' fields). The pack's title is\n"
    "      the deck its pairs are in, its labels the fields' names. A side that\n"
    "      is only a picture gives the pair that picture, and its name as text.\n"
    "      Anki's own collection (collection.anki2 in a profile folder) is read\n"
    "      the same way, through a private copy, never written; while Anki holds\n"
    "      it exclusively it is refused at once. Beside a pack made of cards,\n"
    "      NAME.due keeps their scheduling facts, so that a session shows the\n"
    "      due cards first.\n"
    "      Pictures (JPEG, PNG, GIF, BMP) are looked up in --media and beside\n"
    "      INPUT and become 24-bit .bmp files beside PACK, scaled down to fit\n"
    "      --image-size. A picture that cannot be had is a warning, not a failure.\n"
    "      When PACK exists, its preferences (minimum times, iterations, images,\n"
    "      placement) are kept unless INPUT or the command line gives them.\n"
  "  dump PACK [-o OUTPUT]\n"
    "      Writes PACK as such a word list, header lines included (to standard\n"
    "      output without -o). create of that text gives the same pack back.\n"
    "  info PACK\n"
    "      Shows the header's values and the number of pairs, and every problem\n"
    "      a screen-saving session or the settings dialog would meet. Exit code\n"
    "      0 when a session runs through the pack, 1 when it would not. Given an\n"
    "      Anki package, lists its decks, note types with their fields, and counts.\n"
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
    "\n"
    "Reading options of create:\n"
    "  --separator SEP        Tab, Comma, Semicolon, Pipe, Space, \\t, or the characters\n"
    "                         between the columns as given (\" - \") [found from the\n"
    "                         first records]\n"
    "  --fields A,B[,C]       the columns of String #1, String #2 and the picture,\n"
    "                         counted from 1 after the left-out columns [1,2,3], or\n"
    "                         their names (a first row's, or a package's fields)\n"
    "  --header-row           the first row names the columns: leave it out\n"
    "  --sheet NAME           a workbook's sheet [the first]\n"
    "  --furigana kanji|reading|both\n"
    "                         what furigana show: 漢字, かんじ or 漢字(かんじ) [both]\n"
    "  --media DIR            the folder of the pictures (Anki's collection.media)\n"
    "  --image-size WxH       the box pictures are scaled down to fit [320x240]\n"
    "  --deck NAME            a package's deck, with its subdecks [all]\n"
    "  --tag TAG              the notes with this tag (or one below it); repeatable\n"
    "  --all                  suspended and buried cards too\n"
    "  --from N               the pack takes the pairs from the file's Nth on [1]\n"
    "  --split                all the pairs, in packs of at most 32767 each:\n"
    "                         PACK's name with -1, -2, ... (words-1.pac, words-2.pac)\n"
    "  -h, --help             this help\n"
    "\n"
    "Given just a word list or a package (a file dropped on tovik-pack.exe),\n"
    "tovik-pack makes the pack of its name beside it, as create does; given just\n"
    "a pack, info.\n"
    "\n"
    "Texts that Windows-1252 can hold are stored as 8-bit text, all others as\n"
    "UTF-16. A pack holds at most 32767 pairs, numbered in the order of INPUT; of a\n"
    "file that gives more, it takes the first 32767 with a warning (see --from,\n"
    "--split).\n"
    "\n"
    "Exit codes: 0 done; 1 info found a problem that stops a session;\n"
    "2 bad input, a bad command line, or a file that could not be read or written\n"
    "(no output file is then written, and an existing one is left as it was).\n";

namespace {

// Matches the exact lower-case word. ParseCommandLine and IsDroppedFile both ask here before they
// look for a file, so a file called "info" in the current folder is taken as the command.
std::optional<ToolCommandName> CommandNamed(const std::string& word) {
  if (word == "create") return ToolCommandName::create;
  if (word == "dump") return ToolCommandName::dump;
  if (word == "info") return ToolCommandName::info;
  if (word == "set") return ToolCommandName::set;
  if (word == "help") return ToolCommandName::help;
  return std::nullopt;
}

// Returns false so that a caller can set the problem and leave in one statement.
bool Fail(CommandLineProblem& problem, std::string what, bool usage = true) {
  problem.what = std::move(what);
  problem.usage = usage;
  return false;
}

// The commands an option belongs to.
enum Commands : unsigned { kCreate = 1, kDump = 2, kInfo = 4, kSet = 8 };

// The result is tested against OptionRow::commands. help gives 0, which matches no row;
// ParseCommandLine has returned for help before it comes to the options.
unsigned CommandBit(ToolCommandName name) {
  switch (name) {
    case ToolCommandName::create: return kCreate;
    case ToolCommandName::dump: return kDump;
    case ToolCommandName::info: return kInfo;
    case ToolCommandName::set: return kSet;
    case ToolCommandName::help: break;
  }
  return 0;
}

// Sets what an option sets from its value (empty for an option that takes
// none); false with what the value should be, which follows the option's name.
using OptionSetter = bool (*)(ToolCommand& command, const std::string& value, std::string& problem);

// A row without a setter must take a value, and its name without the two dashes must be a key
// SettingKeyNamed knows: ParseCommandLine dereferences both without a test.
struct OptionRow {
  std::string_view name;
  std::string_view shortName;  // "-o", or empty
  unsigned commands;
  bool takesValue;
  OptionSetter set;  // nullptr: a header value, by SettingKeyNamed(name)
};

// The problem text is filled in before the check, here and in the setters below; the caller reads
// it only when the setter returns false. An empty value comes from "--output=" or an empty
// argument.
bool SetOutput(ToolCommand& c, const std::string& value, std::string& problem) {
  c.output = value;
  problem = "needs a file name";
  return !value.empty();
}

// Keeps the value as typed and drops the separator worked out from it. The call serves to refuse a
// bad value at once, before any file is read.
bool SetSeparator(ToolCommand& c, const std::string& value, std::string& problem) {
  std::string separator;
  c.list.separator = value;
  return SeparatorNamed(value, separator, problem);
}

// ParseFields fills either the numbers or the names, depending on what the value holds.
bool SetFields(ToolCommand& c, const std::string& value, std::string& problem) {
  return ParseFields(value, c.list.fields, c.list.fieldNames, problem);
}

bool SetSheet(ToolCommand& c, const std::string& value, std::string& problem) {
  c.list.sheet = value;
  problem = "needs the name of a sheet";
  return !value.empty();
}

bool SetHeaderRow(ToolCommand& c, const std::string&, std::string&) {
  c.list.headerRow = true;
  return true;
}

// An unknown word stores both, but the return value refuses it, so that choice does not take
// effect.
bool SetFurigana(ToolCommand& c, const std::string& value, std::string& problem) {
  c.list.furigana = value == "kanji" ? Furigana::kanji : value == "reading" ? Furigana::reading : Furigana::both;
  problem = "takes kanji, reading or both, not \"" + value + "\"";
  return value == "kanji" || value == "reading" || value == "both";
}

bool SetMedia(ToolCommand& c, const std::string& value, std::string& problem) {
  c.media = value;
  problem = "needs a folder";
  return !value.empty();
}

bool SetImageSize(ToolCommand& c, const std::string& value, std::string& problem) {
  return ParsePictureBox(value, c.pictureBox, problem);
}

bool SetDeck(ToolCommand& c, const std::string& value, std::string& problem) {
  c.anki.deck = value;
  problem = "needs a deck's name";
  return !value.empty();
}

// Each --tag adds to the list, where other options overwrite their earlier value.
bool SetTag(ToolCommand& c, const std::string& value, std::string& problem) {
  c.anki.tags.push_back(value);
  // Anki splits what is typed as a tag at its blanks: no tag holds one.
  if (value.find_first_of(" \t") != std::string::npos) {
    // Shows the user the likely spelling of the tag: "irregular verbs" is suggested as
    // "irregular_verbs".
    std::string joined = value;
    for (char& c : joined)
      if (c == ' ' || c == '\t') c = '_';
    problem = "\"" + value + "\": an Anki tag holds no blanks (Anki makes each word typed into its tags a tag of its "
              "own); give --tag once for each word, or the tag as info lists it (such as " + joined + ")";
    return false;
  }
  problem = "needs a tag";
  return !value.empty();
}

// Digits only, because std::stoul would also accept leading blanks and a sign. At most 9 of them,
// because 999999999 still fits a 32-bit unsigned long and so std::stoul cannot throw. "0" and
// "000" pass these tests and are refused by the last line.
bool SetFrom(ToolCommand& c, const std::string& value, std::string& problem) {
  problem = "takes the number of the file's first pair the pack takes, from 1, not \"" + value + "\"";
  if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos) return false;
  c.fromPair = std::stoul(value);
  return c.fromPair > 0;
}

// Whether this goes together with --from is checked after the loop in ParseCommandLine, so the
// order of the two options does not matter.
bool SetSplit(ToolCommand& c, const std::string&, std::string&) {
  c.split = true;
  return true;
}

bool SetAll(ToolCommand& c, const std::string&, std::string&) {
  c.anki.all = true;
  return true;
}

// The settings that can be changed in an existing pack. The title and the labels are left to
// create alone.
constexpr unsigned kPreferenceCommands = kCreate | kSet;

// Rows with nullptr go to SetSetting under the name without its dashes, so "--min-time1" becomes
// the key "min-time1", the same key a header line of a word list uses.
constexpr OptionRow kOptions[] = {
    {"--output", "-o", kCreate | kDump, true, SetOutput},
    {"--title", "", kCreate, true, nullptr},
    {"--label1", "", kCreate, true, nullptr},
    {"--label2", "", kCreate, true, nullptr},
    {"--min-time1", "", kPreferenceCommands, true, nullptr},
    {"--min-time2", "", kPreferenceCommands, true, nullptr},
    {"--iterations-a", "", kPreferenceCommands, true, nullptr},
    {"--iterations-b", "", kPreferenceCommands, true, nullptr},
    {"--images", "", kPreferenceCommands, true, nullptr},
    {"--placement", "", kPreferenceCommands, true, nullptr},
    {"--separator", "", kCreate, true, SetSeparator},
    {"--fields", "", kCreate, true, SetFields},
    {"--header-row", "", kCreate, false, SetHeaderRow},
    {"--sheet", "", kCreate, true, SetSheet},
    {"--furigana", "", kCreate, true, SetFurigana},
    {"--media", "", kCreate, true, SetMedia},
    {"--image-size", "", kCreate, true, SetImageSize},
    {"--deck", "", kCreate, true, SetDeck},
    {"--tag", "", kCreate, true, SetTag},
    {"--all", "", kCreate, false, SetAll},
    {"--from", "", kCreate, true, SetFrom},
    {"--split", "", kCreate, false, SetSplit},
};

// The test for an empty short name keeps rows without one from matching an empty name. The pointer
// is into the constant table and stays valid.
const OptionRow* OptionNamed(std::string_view name) {
  for (const OptionRow& option : kOptions)
    if (option.name == name || (!option.shortName.empty() && option.shortName == name)) return &option;
  return nullptr;
}

}  // namespace

// Returns true with the command filled in, or false with the problem. isFile is asked only about a
// lone argument that is neither a command nor begins with a dash, so a test can stand in for the
// file system there.
bool ParseCommandLine(const std::vector<std::string>& args, ToolCommand& command, CommandLineProblem& problem,
                      const FileTest& isFile) {
  // Starts from the defaults, so nothing is left from an earlier call. The default command is
  // help, which is why the early return in the loop below need not set a name.
  command = ToolCommand{};
  problem = CommandLineProblem{};
  // Runs ahead of all other checks, so help is given even when the rest of the line is wrong, and
  // also where "-h" stands as another option's value. After "--" the word is an ordinary file
  // name.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") return true;  // help whatever else is there
  }
  if (args.empty()) return Fail(problem, "no command given");
  std::optional<ToolCommandName> name = CommandNamed(args[0]);
  // With a second argument this branch is not taken, and an unknown first word is reported as an
  // unknown command even if it names a file.
  if (args.size() == 1 && !name && !args[0].starts_with('-')) {
    // A file on its own, as Explorer passes a file dropped on the program;
    // a name that is no file is a mistyped command.
    if (!isFile(args[0]))
      return Fail(problem, args[0].find_first_of("/\\.") == std::string::npos
                               ? "unknown command \"" + args[0] + "\""
                               : "\"" + args[0] + "\" is not a command, nor a file that is there");
    command.dropped = true;
    command.file = args[0];
    if (IsPackFileName(args[0])) {
      command.name = ToolCommandName::info;
    } else {
      // The output is set here because this branch returns before the default for create further
      // down is reached.
      command.name = ToolCommandName::create;
      command.output = PackNameFor(args[0]);
    }
    return true;
  }
  if (!name) return Fail(problem, "unknown command \"" + args[0] + "\"");
  command.name = *name;
  // Whatever follows the word help is not looked at.
  if (command.name == ToolCommandName::help) return true;
  const std::string& commandWord = args[0];

  std::vector<std::string> files;
  bool optionsEnded = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A single "-" and an empty argument count as files, being too short for an option. "--" has
    // two characters and goes on to the test below.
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
    // Only long options are split, and at the first equals sign: "--title=a=b" gives the value
    // "a=b", while "-o=x" is looked up whole and is unknown. "--title=" gives an empty value,
    // which differs from none and so does not take the next argument.
    if (std::size_t equals = arg.find('='); arg.starts_with("--") && equals != std::string::npos) {
      option = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    const OptionRow* row = OptionNamed(option);
    if (!row) return Fail(problem, "unknown option \"" + option + "\"");
    // For example, --output has the bits 1 and 2, together 3; with set, which is 8, the result is
    // 0 and the option is refused.
    if (!(row->commands & CommandBit(command.name))) {
      if (row->name == "--output")
        return Fail(problem, commandWord + " writes no other file; " + option + " is not one of its options");
      return Fail(problem, option + " is not an option of " + commandWord);
    }
    if (!row->takesValue && value) return Fail(problem, option + " takes no value", false);
    // The next argument is taken as the value whatever it looks like, so "--title --all" sets the
    // title to "--all". The increment keeps the loop from reading it again as a file or an option.
    if (row->takesValue && !value) {
      if (i + 1 >= args.size())
        return Fail(problem, option + (row->name == "--output" ? " needs a file name" : " needs a value"));
      value = args[++i];
    }
    std::string what;
    // An option without a value passes an empty string, which its setter ignores.
    if (row->set) {
      // A missing file name is a usage slip; any other value one to correct.
      if (!row->set(command, value.value_or(""), what))
        return Fail(problem, option + " " + what, row->name == "--output");
    } else if (!SetSetting(command.settings, *SettingKeyNamed(row->name.substr(2)), *value, &what)) {
      // Only the dashes are put ahead of the message here, where a setter's message follows the
      // whole option name.
      return Fail(problem, "--" + what, false);
    }
  }

  // Used in the messages only. Exactly one file must be left: none and a second one are both usage
  // errors.
  const char* fileName = command.name == ToolCommandName::create ? "INPUT" : "PACK";
  if (files.empty()) return Fail(problem, commandWord + " needs " + fileName);
  if (files.size() > 1) return Fail(problem, commandWord + " takes one " + fileName + ", not also \"" + files[1] + "\"");
  command.file = files[0];
  // Without -o, the pack of the file's name beside it, as a dropped file makes.
  if (command.name == ToolCommandName::create && command.output.empty()) command.output = PackNameFor(command.file);
  // "--from 1" together with --split passes, since 1 is also the default and the two cannot be
  // told apart here.
  if (command.split && command.fromPair > 1)
    return Fail(problem, "--split makes packs of all the pairs; give --from without it", false);
  // Copies the labels that were given into the reading options as well, where the word list parser
  // compares a first row with them. Only create accepts label options, so for the other commands
  // the list stays empty.
  for (const std::optional<std::string>* label : {&command.settings.label1, &command.settings.label2})
    if (*label) command.list.labels.push_back(**label);
  return true;
}

// The default for ParseCommandLine's isFile; it takes the path as UTF-8 on every platform.
bool FileIsThere(const std::string& utf8) {
  return IsRegularFileUtf8(utf8);
}

// Repeats the test of the lone-argument branch in ParseCommandLine, always with the real file
// system. The two conditions have to stay alike, or this answer and ToolCommand::dropped would
// disagree.
bool IsDroppedFile(const std::vector<std::string>& args) {
  return args.size() == 1 && !args[0].starts_with('-') && !CommandNamed(args[0]) && FileIsThere(args[0]);
}

// The folder part keeps its last separator: for "lists/words.csv" the slash is at 5, so "lists/"
// is passed on with the whole path, and the pack is "lists/words.pac". A colon counts too, so
// "C:words.csv" stays on its drive. Without any of the three the folder is empty.
std::string PackNameFor(const std::string& list) {
  // The rule the settings dialog and the module name their packs by.
  const std::size_t folder = list.find_last_of("/\\:");
  return PackNameIn(list.substr(0, folder == std::string::npos ? 0 : folder + 1), list);
}
