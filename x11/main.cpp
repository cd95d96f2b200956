// tovik: the screen-saver module for X11 desktops. Started by a daemon
// (XScreenSaver and those that run its modules) with XSCREENSAVER_WINDOW or
// -window-id, by hand with -root or in a window of its own.
//
// SIGTERM, SIGINT and SIGHUP end the module by that signal, which the daemon
// counts as a normal end, once the session has written the learner's place
// (x11/end_signals.h). The module holds nothing else that needs tidying: the
// server frees its windows and pictures when the connection goes.
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "material/pack_making.h"
#include "pack/pack_progress.h"
#include "x11/end_signals.h"
#include "x11/module_messages.h"
#include "x11/module_options.h"
#include "x11/pack_cache.h"
#include "x11/pair_window_x11.h"

namespace {

std::string ProgramPath(const char* argv0) {
  char path[PATH_MAX] = {};
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length > 0) return std::string(path, static_cast<std::size_t>(length));
  return argv0 ? argv0 : "tovik";
}

// tovik.pack and tovik.logo from the server's resources (xrdb), for the
// options the command line left out.
void TakeResources(Display* display, ModuleOptions& options) {
  const char* resources = XResourceManagerString(display);
  if (!resources) return;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (!database) return;
  auto take = [database](const char* name, const char* className, std::string& value) {
    char* type = nullptr;
    XrmValue found{};
    if (value.empty() && XrmGetResource(database, name, className, &type, &found) && found.addr && found.size > 1)
      value.assign(found.addr, found.size - 1);
  };
  take("tovik.pack", "Tovik.Pack", options.packPath);
  take("tovik.deck", "Tovik.Deck", options.deck);
  take("tovik.logo", "Tovik.Logo", options.logoPath);
  std::string remember;
  take("tovik.remember", "Tovik.Remember", remember);
  if (!options.remember) options.remember = ParseResourceBool(remember);
  XrmDestroyDatabase(database);
}

int RunModule(int argc, char** argv, int endFd) {
  std::string error;
  std::optional<ModuleOptions> options =
      ParseModuleOptions(std::vector<std::string>(argv + 1, argv + argc), std::getenv("XSCREENSAVER_WINDOW"), &error);
  if (!options) {
    std::fprintf(stderr, "%s\n%s", error.c_str(), kModuleUsage);
    return 1;
  }
  if (options->help) {
    std::fputs(kModuleUsage, stdout);
    return 0;
  }
  FontconfigLoader fontconfig;

  const char* displayName = options->displayName.empty() ? nullptr : options->displayName.c_str();
  Display* display = XOpenDisplay(displayName);
  if (!display) {
    std::fprintf(stderr, "tovik: cannot open display %s\n", XDisplayName(displayName));
    return 1;
  }
  // Closed before the fonts' configuration goes, however the module ends.
  const std::unique_ptr<Display, int (*)(Display*)> connection(display, XCloseDisplay);
  TakeResources(display, *options);

  const HomeFolders homes = SystemHomeFolders();
  const std::string data = DataFolderFor(ProgramPath(argv[0]));
  PackChoice pack =
      ChoosePackPath(options->packPath, ConfigFilePath(std::getenv("XDG_CONFIG_HOME"), homes.home.c_str()),
                     data + kSamplePackName, homes);
  const std::string logoPath = options->logoPath.empty() ? data + kLogoFileName
                                                         : PathAsMeant(ExpandHome(options->logoPath, homes));

  X11PairWindow window(display, fontconfig);
  if (!window.Attach(*options)) return 1;
  window.EndWhenReadable(endFd);
  if (options->remember.value_or(true))
    window.RememberIn(ProgressFolderPosix(std::getenv("XDG_STATE_HOME"), homes.home.c_str()));
  if (!pack.problem.empty()) {
    window.ShowMessage(pack.problem);
  } else if (IsPackFileName(pack.path)) {
    window.InitDisplay(pack.path, logoPath);
  } else {
    // A word list, a spreadsheet or a deck is shown through a pack made of
    // it in the user's cache, while the window says so.
    const std::string cacheFolder = PackCacheFolder(std::getenv("XDG_CACHE_HOME"), homes.home.c_str());
    // A collection that changed since shows its last pack at once while the
    // new one is made for the sessions that follow.
    const auto making = [chosen = pack.path, cacheFolder, deck = options->deck](ChangedCollection changed) {
      return [chosen, cacheFolder, deck, changed](const std::atomic<bool>& cancel) {
        PackMaker converter(RealFileSystem());
        return PackForModule(chosen, cacheFolder, converter, cancel, changed, deck);
      };
    };
    window.InitDisplayWhenMade(MakingPackLine(pack.path), making(ChangedCollection::lastFirst), logoPath,
                               making(ChangedCollection::remadeBeside));
  }
  return window.Run();
}

}  // namespace

// Nothing escapes as an abort: running out of memory (or anything else
// thrown) ends the module with a message on stderr, as its other failures.
int main(int argc, char** argv) {
  const EndSignals& ends = EndSignals::Install();
  try {
    const int status = RunModule(argc, argv, ends.Fd());
    ends.EndIfSignalled();
    return status;
  } catch (const std::bad_alloc&) {
    std::fputs("tovik: out of memory\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tovik: stopped: %s\n", e.what());
  }
  return 1;
}
