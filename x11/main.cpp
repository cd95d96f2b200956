// tovik: the screen-saver module for X11 desktops. Started by a daemon
// (XScreenSaver and those that run its modules) with XSCREENSAVER_WINDOW or
// -window-id, by hand with -root or in a window of its own; ends on SIGTERM.
#include <X11/Xlib.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "x11/module_options.h"
#include "x11/pair_window_x11.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnEndSignal(int) { g_stop = 1; }

std::string ProgramPath(const char* argv0) {
  char path[PATH_MAX] = {};
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length > 0) return std::string(path, static_cast<std::size_t>(length));
  return argv0 ? argv0 : "tovik";
}

}  // namespace

int main(int argc, char** argv) {
  // The end signals are let through only while the loop waits, so that a
  // signal always wakes it and never lands between its check and its wait.
  sigset_t ending, waitMask;
  sigemptyset(&ending);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, signal);
  sigprocmask(SIG_BLOCK, &ending, &waitMask);
  struct sigaction action{};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
  FontconfigLoader fontconfig;  // blocks the end signals too, as it starts after

  std::string error;
  const std::optional<ModuleOptions> options =
      ParseModuleOptions(std::vector<std::string>(argv + 1, argv + argc), std::getenv("XSCREENSAVER_WINDOW"), &error);
  if (!options) {
    std::fprintf(stderr, "%s\n%s", error.c_str(), kModuleUsage);
    return 1;
  }

  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "tovik: cannot open display %s\n", XDisplayName(nullptr));
    return 1;
  }

  const std::string data = DataFolderFor(ProgramPath(argv[0]));
  const std::string packPath =
      ChoosePackPath(options->packPath, RealFileSystem(),
                     ConfigFilePath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")), data + kSamplePackName);
  const std::string logoPath = options->logoPath.empty() ? data + kLogoFileName : options->logoPath;

  int status = 1;
  {
    X11PairWindow window(display, fontconfig);
    if (window.Attach(*options)) {
      window.InitDisplay(packPath, logoPath);
      status = window.Run(&g_stop, &waitMask);
    }
  }
  XCloseDisplay(display);
  return status;
}
