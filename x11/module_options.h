#pragma once
// The module's command line and the files it starts from, as screen-saver
// daemons run their modules: the window to draw into (-window-id ID, else the
// XSCREENSAVER_WINDOW the daemon sets, else the root window with -root, else
// a window of its own), the pack (-pack FILE, else the tovik.pack resource,
// else the one recorded in the user's tovik.conf, else the bundled sample)
// and the logo (-logo FILE, else the tovik.logo resource, else the bundled
// one). Paths may start with ~ or ~user, as the daemons' settings write them.
// A collection given as the pack shows one deck with its subdecks with -deck
// NAME (else the tovik.deck resource), all of its decks without.
// The learner's progress is kept in $XDG_STATE_HOME/tovik unless -no-remember
// (or the tovik.remember resource false) turns it off.
// Plain code, so that the decisions are tested without a display.
#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class ModuleTarget { ownWindow, rootWindow, givenWindow };

struct ModuleOptions {
  ModuleTarget target = ModuleTarget::ownWindow;
  unsigned long windowId = 0;  // for givenWindow
  std::string packPath;        // empty: not given
  std::string deck;            // -deck: a collection's deck (with its subdecks); empty: all
  std::string logoPath;        // empty: not given
  std::string displayName;     // -display; empty: $DISPLAY
  std::string geometry;        // -geometry of a window of its own; empty: the default
  bool help = false;           // -help: print the usage and end
  // -remember / -no-remember: whether the learner's round goes on from
  // session to session; unset: the tovik.remember resource, else on.
  std::optional<bool> remember;
};

// A boolean resource as X programs write them (true/false, on/off, yes/no,
// 1/0, in any case); nothing for anything else.
std::optional<bool> ParseResourceBool(const std::string& text);

// The options after the program name, and the daemon's XSCREENSAVER_WINDOW
// (null when unset). Nothing, with the reason in *error, for an unknown
// option, a missing value or a window id that is not a number. The options
// every module takes (-install, -visual V, -fps) are accepted; they change
// nothing here, as the module draws on the visual of the window it is given.
std::optional<ModuleOptions> ParseModuleOptions(const std::vector<std::string>& args, const char* daemonWindow,
                                                std::string* error);

// How to call the module: written by -help, and after a bad option.
extern const char* const kModuleUsage;

// A window id as the daemon writes it: decimal, or hexadecimal after 0x.
std::optional<unsigned long> ParseWindowId(const std::string& text);

// Where ~ and ~user lead: the user's home folder (empty when unknown) and the
// home of a user by name (nothing for an unknown user).
struct HomeFolders {
  std::string home;
  std::function<std::optional<std::string>(const std::string& user)> ofUser;
};
// $HOME, else the password database's entry of this user; others' from it too.
HomeFolders SystemHomeFolders();
// A path with a leading ~ (alone or before a slash) or ~user replaced by the
// home folder, as a shell would; anything else, and a ~ whose home is
// unknown, is kept as written.
std::string ExpandHome(const std::string& path, const HomeFolders& homes);

// XScreenSaver's settings program wraps a long programs: entry inside a
// quoted path: tabs, a backslash and a line break, then the indent of the
// next line, where the path had a blank; its daemon passes the tabs and
// blanks on. A path that does not exist and holds such a continuation (a run
// of blanks, tabs, backslashes before a line break and line breaks that is
// more than one blank) is tried with each continuation joined as one blank,
// then as nothing; the first that exists is the path meant. Anything else,
// and a path none of whose joins exists, is kept as written.
std::string PathAsMeant(const std::string& path);
// The given path with each continuation replaced by joint.
std::string JoinContinuations(const std::string& path, const std::string& joint);

// Where the user's settings file is: $XDG_CONFIG_HOME/tovik/tovik.conf, or
// ~/.config/tovik/tovik.conf (null arguments: unset). Empty when neither is set.
std::string ConfigFilePath(const char* xdgConfigHome, const char* home);

// The first line of a settings file, read without waiting on anything that
// is not a plain file and no further than kConfigLineLimit bytes.
inline constexpr std::size_t kConfigLineLimit = 64 * 1024;
struct ConfigLine {
  enum class Outcome { missing, read, failed };
  Outcome outcome = Outcome::missing;
  std::string line;    // read: the line without its line break
  std::string reason;  // failed: why, as a sentence's end ("is a folder")
};
ConfigLine ReadConfigLine(const std::string& path);

// The pack to show: the one given (as meant, see PathAsMeant), else the first line of the settings file
// when it names one (a missing file, an empty line and the placeholder name
// none), else the bundled sample. A settings file that is there but cannot be
// read gives no pack and, in problem, the message that says which and why.
struct PackChoice {
  std::string path;
  std::string problem;
};
PackChoice ChoosePackPath(const std::string& given, const std::string& configPath, const std::string& bundledSample,
                          const HomeFolders& homes);
// The message for a settings file that cannot be read.
std::string ConfigUnreadable(const std::string& configPath, const std::string& reason);

// The folder of the bundled logo and sample packs for a program at
// programPath: <prefix>/share/tovik for an installed module in
// <prefix>/libexec/xscreensaver, else share/tovik beside the program (the
// build tree), whichever holds the logo; the first when neither does.
std::string DataFolderFor(const std::string& programPath);

// Where a window of its own goes: the -geometry given (WIDTHxHEIGHT+X+Y, any
// part left out, negative offsets from the right and bottom), else 1024 x 768
// at the top-left corner, within a screen of the given size. userPlaced
// tells whether the user chose the size or the place (for the window manager).
struct WindowPlacement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool userPlaced = false;
};
std::optional<WindowPlacement> OwnWindowPlacement(const std::string& geometry, int screenWidth, int screenHeight);

inline constexpr const char* kLogoFileName = "Tovik.bmp";
inline constexpr const char* kSamplePackName = "english-french.pac";
inline constexpr int kOwnWindowWidth = 1024;
inline constexpr int kOwnWindowHeight = 768;
