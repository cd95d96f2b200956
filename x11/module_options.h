#pragma once
// The module's command line and the files it starts from, as screen-saver
// daemons run their modules: the window to draw into (-window-id ID, else the
// XSCREENSAVER_WINDOW the daemon sets, else the root window with -root, else
// a window of its own), the pack (-pack FILE, else the one recorded in the
// user's tovik.conf, else the bundled sample) and the logo (-logo FILE, else
// the bundled one). Plain code, so that the decisions are tested without X.
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

enum class ModuleTarget { ownWindow, rootWindow, givenWindow };

struct ModuleOptions {
  ModuleTarget target = ModuleTarget::ownWindow;
  unsigned long windowId = 0;  // for givenWindow
  std::string packPath;        // empty: not given
  std::string logoPath;        // empty: not given
};

// The options after the program name, and the daemon's XSCREENSAVER_WINDOW
// (null when unset). Nothing, with the reason in *error, for an unknown
// option, a missing value or a window id that is not a number.
std::optional<ModuleOptions> ParseModuleOptions(const std::vector<std::string>& args, const char* daemonWindow,
                                                std::string* error);

// How to call the module, for its error output.
extern const char* const kModuleUsage;

// A window id as the daemon writes it: decimal, or hexadecimal after 0x.
std::optional<unsigned long> ParseWindowId(const std::string& text);

// Where the user's settings file is: $XDG_CONFIG_HOME/tovik/tovik.conf, or
// ~/.config/tovik/tovik.conf (null arguments: unset). Empty when neither is set.
std::string ConfigFilePath(const char* xdgConfigHome, const char* home);

// The pack to show: the one given, else the first line of the settings file
// when it names one (a missing or unreadable file, an empty line and the
// placeholder name none), else the bundled sample.
std::string ChoosePackPath(const std::string& given, FileSystem& files, const std::string& configPath,
                           const std::string& bundledSample);

// The folder of the bundled logo and sample packs for a program at
// programPath: <prefix>/share/tovik for an installed module in
// <prefix>/libexec/xscreensaver, else share/tovik beside the program (the
// build tree), whichever holds the logo; the first when neither does.
std::string DataFolderFor(const std::string& programPath);

inline constexpr const char* kLogoFileName = "Tovik.bmp";
inline constexpr const char* kSamplePackName = "english-french.pac";
