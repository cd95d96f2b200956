/*
 * Settles what the module starts with, without touching X: the target window, the pack and the
 * logo's folder. Arguments are first collected in one pass, and only then is the window chosen, so
 * the order of the options does not matter. Paths left empty there mean "not given". The pack path
 * then falls back through the settings file to the sample, and the data folder is found by probing
 * for the logo.
 */
#include "x11/module_options.h"

#include <cerrno>
#include <cstdlib>

#include <unistd.h>

#include "pack/pack_messages.h"
#include "settings/settings_file.h"

const char* const kModuleUsage =
    "usage: tovik [-root | -window-id ID] [-pack FILE] [-logo FILE]\n"
    "  Shows the pairs of a Tovik pack: in the window the screen-saver daemon names\n"
    "  (XSCREENSAVER_WINDOW or -window-id), on the root window (-root), or in a\n"
    "  window of its own. The pack is FILE, else the one in ~/.config/tovik/tovik.conf,\n"
    "  else the bundled sample.\n";

namespace {

// "-name" and "--name" are the same option, as the daemons' toolkits take them.
std::string OptionName(const std::string& arg) {
  if (arg.rfind("--", 0) == 0) return arg.substr(1);
  return arg;
}

}  // namespace

std::optional<unsigned long> ParseWindowId(const std::string& text) {
  // strtoul accepts a sign and would wrap "-1" to a huge id, so a leading sign is refused first.
  if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
  errno = 0;
  char* end = nullptr;
  unsigned long id = std::strtoul(text.c_str(), &end, 0);
  // errno tells overflow from a real ULONG_MAX, and *end refuses trailing text such as "12ab".
  // With base 0, "0x1a" gives 26. Zero is no window in X.
  if (errno != 0 || end == text.c_str() || *end != '\0' || id == 0) return std::nullopt;
  return id;
}

std::optional<ModuleOptions> ParseModuleOptions(const std::vector<std::string>& args, const char* daemonWindow,
                                                std::string* error) {
  ModuleOptions options;
  bool root = false;
  std::optional<unsigned long> given;
  auto fail = [error](const std::string& text) -> std::optional<ModuleOptions> {
    if (error) *error = text;
    return std::nullopt;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string name = OptionName(args[i]);
    const bool hasValue = i + 1 < args.size();
    if (name == "-root") {
      root = true;
    } else if (name == "-window-id" || name == "-pack" || name == "-logo") {
      if (!hasValue) return fail("tovik: " + args[i] + " needs a value");
      // The next argument is taken whatever it looks like: "-pack -root" names a file "-root".
      const std::string& value = args[++i];
      if (name == "-pack") {
        options.packPath = value;
      } else if (name == "-logo") {
        options.logoPath = value;
      } else {
        given = ParseWindowId(value);
        if (!given) return fail("tovik: not a window id: " + value);
      }
    } else {
      return fail("tovik: unknown option " + args[i]);
    }
  }
  std::optional<unsigned long> fromDaemon;
  // Unlike a bad -window-id, a bad value here is no error; the choice falls through to -root or an
  // own window.
  if (daemonWindow && *daemonWindow) fromDaemon = ParseWindowId(daemonWindow);
  if (given) {
    options.target = ModuleTarget::givenWindow;
    options.windowId = *given;
  } else if (fromDaemon) {
    options.target = ModuleTarget::givenWindow;
    options.windowId = *fromDaemon;
  } else if (root) {
    options.target = ModuleTarget::rootWindow;
  }
  return options;
}

std::string ConfigFilePath(const char* xdgConfigHome, const char* home) {
  // A relative XDG_CONFIG_HOME counts as unset.
  if (xdgConfigHome && *xdgConfigHome == '/') return std::string(xdgConfigHome) + "/tovik/tovik.conf";
  if (home && *home) return std::string(home) + "/.config/tovik/tovik.conf";
  return {};
}

std::string ChoosePackPath(const std::string& given, FileSystem& files, const std::string& configPath,
                           const std::string& bundledSample) {
  if (!given.empty()) return given;
  if (!configPath.empty()) {
    Bytes content;
    // A failed read is not reported; the sample is used instead.
    if (files.ReadAll(configPath, content) == FileCause::none) {
      std::string line = FirstLine(content);
      if (!line.empty() && line != kNoValidPackYet) return line;
    }
  }
  return bundledSample;
}

std::string DataFolderFor(const std::string& programPath) {
  const std::size_t slash = programPath.find_last_of('/');
  // The slash is kept, as names are appended directly: "/usr/libexec/xscreensaver/tovik" gives
  // "/usr/libexec/xscreensaver/", and "../../share/tovik/" from there is /usr/share/tovik/.
  const std::string folder = slash == std::string::npos ? "./" : programPath.substr(0, slash + 1);
  const std::string candidates[] = {folder + "../../share/tovik/", folder + "share/tovik/"};
  for (const std::string& candidate : candidates)
    if (::access((candidate + kLogoFileName).c_str(), R_OK) == 0) return candidate;
  return candidates[0];
}
