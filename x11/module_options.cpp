/*
 * Settles where the module draws and which files it starts from, out of the arguments, the
 * environment and the settings file. ParseModuleOptions fills a ModuleOptions without opening a
 * display, and leaves strings empty for what was not given, so that the caller can fill them from
 * the X resources before ChoosePackPath runs. That one tries the given path, then the settings
 * file, then the sample, and reports a settings file it cannot read instead of passing over it. No
 * function here keeps state between calls, and the home folders are handed in as a value.
 */
#include "x11/module_options.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "pack/pack_messages.h"

const char* const kModuleUsage =
    "usage: tovik [-root | -window | -window-id ID] [-pack FILE] [-deck NAME]\n"
    "             [-logo FILE] [-remember | -no-remember] [-display DISPLAY]\n"
    "             [-geometry WxH+X+Y] [-install] [-visual V] [-fps] [-help]\n"
    "  Shows the pairs of a Tovik pack: in the window the screen-saver daemon names\n"
    "  (XSCREENSAVER_WINDOW or -window-id), on the root window (-root), or in a\n"
    "  window of its own (-window, the default; -geometry places it). The pack is\n"
    "  FILE, else the tovik.pack X resource, else the first line of\n"
    "  ~/.config/tovik/tovik.conf, else the bundled sample; a word list, a workbook\n"
    "  or a deck (.csv, .tsv, .txt, .xlsx, .ods, .apkg, .colpkg, collection.anki2)\n"
    "  there is made into a pack in ~/.cache/tovik first; of a collection, -deck\n"
    "  NAME (else the tovik.deck resource) takes only that deck and its subdecks\n"
    "  (levels joined by ::), and all decks without it. The logo is -logo FILE\n"
    "  (a .bmp), else the tovik.logo resource, else the bundled one. Each session\n"
    "  goes on where the last one stopped, so that every pair comes before any\n"
    "  comes twice (kept in ~/.local/state/tovik); -no-remember, or the\n"
    "  tovik.remember resource false, makes each session start afresh. -install,\n"
    "  -visual and -fps are accepted, as daemons may pass them, and change nothing.\n"
    "  Ends on SIGTERM, SIGINT or SIGHUP; its own window also on Escape, q or Enter.\n";

namespace {

// "-name" and "--name" are the same option, as the daemons' toolkits take them.
std::string OptionName(const std::string& arg) {
  // Drops one dash only: --pack becomes -pack, while ---pack becomes --pack and ends as an unknown
  // option.
  if (arg.rfind("--", 0) == 0) return arg.substr(1);
  return arg;
}

// The options that take a value, and those that change nothing here.
bool TakesValue(const std::string& name) {
  // A name listed here swallows the argument after it. -visual has no branch in
  // ParseModuleOptions, so its value is skipped.
  return name == "-window-id" || name == "-pack" || name == "-deck" || name == "-logo" || name == "-display" ||
         name == "-geometry" || name == "-visual";
}
bool AcceptedAlone(const std::string& name) { return name == "-install" || name == "-fps"; }

// Stops at one character, so that the root folder stays "/" and does not become empty.
std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// Copies the folder out at once, as a later getpwuid or getpwnam call may overwrite the entry. A
// null entry is an unknown user.
std::optional<std::string> PasswordHome(const passwd* entry) {
  if (!entry || !entry->pw_dir || !*entry->pw_dir) return std::nullopt;
  return std::string(entry->pw_dir);
}

}  // namespace

std::optional<bool> ParseResourceBool(const std::string& text) {
  std::string word;
  // Blanks and tabs are dropped wherever they stand. The cast to unsigned char is needed because
  // tolower is undefined for negative values, which bytes above 127 can be.
  for (char c : text)
    if (c != ' ' && c != '\t') word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (word == "true" || word == "on" || word == "yes" || word == "1") return true;
  if (word == "false" || word == "off" || word == "no" || word == "0") return false;
  return std::nullopt;
}

std::optional<unsigned long> ParseWindowId(const std::string& text) {
  // strtoul accepts a minus sign and returns the negated value as a huge unsigned number, so text
  // that starts with a sign is turned away first.
  if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
  // strtoul sets errno on overflow but does not clear it on success, so an older error would be
  // taken for one of its own.
  errno = 0;
  char* end = nullptr;
  // Base 0 goes by the prefix: 0x1a and 26 both give 26. Zero is refused below, as X uses it for
  // no window.
  unsigned long id = std::strtoul(text.c_str(), &end, 0);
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
    if (name == "-help" || name == "-h") {
      // Parsing goes on, so an unknown option after -help still makes the whole call fail.
      options.help = true;
    } else if (name == "-root" || name == "-window") {
      root = name == "-root";  // the later of the two counts
    } else if (name == "-remember" || name == "-no-remember") {
      options.remember = name == "-remember";
    } else if (AcceptedAlone(name)) {
    } else if (TakesValue(name)) {
      if (i + 1 >= args.size()) return fail("tovik: " + args[i] + " needs a value");
      // The next argument is taken whatever it looks like: after -pack, even -root is a file name.
      // Moving i on keeps it from being read as an option.
      const std::string& value = args[++i];
      if (name == "-pack") {
        options.packPath = value;
      } else if (name == "-deck") {
        options.deck = value;
      } else if (name == "-logo") {
        options.logoPath = value;
      } else if (name == "-display") {
        options.displayName = value;
      } else if (name == "-geometry") {
        // The screen's size is not known yet, so the default window size stands in for it. Only
        // whether the text is a usable geometry counts here, and the text itself is kept.
        if (!OwnWindowPlacement(value, kOwnWindowWidth, kOwnWindowHeight))
          return fail("tovik: not a geometry (WIDTHxHEIGHT+X+Y): " + value);
        options.geometry = value;
      } else if (name == "-window-id") {
        given = ParseWindowId(value);
        if (!given) return fail("tovik: not a window id: " + value);
      }
    } else {
      return fail("tovik: unknown option " + args[i]);
    }
  }
  std::optional<unsigned long> fromDaemon;
  // Unlike a bad -window-id, a malformed value from the environment is no error: the choice falls
  // through to -root or to a window of its own.
  if (daemonWindow && *daemonWindow) fromDaemon = ParseWindowId(daemonWindow);
  // The order of these tests is the precedence, wherever the options stood: an explicit id beats
  // the daemon's, and the daemon's beats -root.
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

HomeFolders SystemHomeFolders() {
  HomeFolders homes;
  // An empty HOME counts as unset, and the password database is asked instead.
  if (const char* home = std::getenv("HOME"); home && *home) {
    homes.home = home;
  } else if (std::optional<std::string> own = PasswordHome(::getpwuid(::getuid()))) {
    homes.home = *own;
  }
  homes.ofUser = [](const std::string& user) { return PasswordHome(::getpwnam(user.c_str())); };
  return homes;
}

std::string ExpandHome(const std::string& path, const HomeFolders& homes) {
  if (path.empty() || path[0] != '~') return path;
  const std::size_t slash = path.find('/');
  // In ~user/x.pac the slash is at 5, so four characters from index 1 give "user". In ~/x.pac it
  // is at 1, which gives an empty name and so the user's own home.
  const std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  std::optional<std::string> home;
  if (user.empty()) {
    if (!homes.home.empty()) home = homes.home;
  } else if (homes.ofUser) {
    home = homes.ofUser(user);
  }
  if (!home) return path;
  const std::string rest = slash == std::string::npos ? "" : path.substr(slash);
  const std::string folder = WithoutTrailingSlash(*home);
  // With "/" as the home, joining would give //x.pac, so the rest stands alone. A bare ~ has no
  // rest and gives "/" itself.
  return folder == "/" && !rest.empty() ? rest : folder + rest;
}

std::string JoinContinuations(const std::string& path, const std::string& joint) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  // A backslash belongs to a continuation when only blanks and tabs stand
  // between it and a line break.
  auto endsALine = [&path](std::size_t at) {
    std::size_t next = at + 1;
    while (next < path.size() && (path[next] == ' ' || path[next] == '\t')) ++next;
    return next < path.size() && (path[next] == '\n' || path[next] == '\r');
  };
  std::string joined;
  for (std::size_t i = 0; i < path.size();) {
    std::size_t end = i;
    while (end < path.size() && (isSpace(path[end]) || (path[end] == '\\' && endsALine(end)))) ++end;
    if (end == i) {
      joined += path[i++];
      continue;
    }
    const std::string run = path.substr(i, end - i);
    // A run of exactly one blank is an ordinary space in a name and stays, even when the joint is
    // empty. Two blanks, or a single tab, become the joint. A backslash that ends no line never
    // enters a run and is copied as it is.
    joined += run == " " ? run : joint;
    i = end;
  }
  return joined;
}

std::string PathAsMeant(const std::string& path) {
  struct stat facts {};
  // A path that exists is never altered, even if its name really holds two blanks or a tab.
  if (::stat(path.c_str(), &facts) == 0) return path;
  // The blank goes first, as a wrapped entry usually had one there. If both joins exist, the one
  // with the blank is chosen.
  for (const char* joint : {" ", ""}) {
    const std::string joined = JoinContinuations(path, joint);
    if (joined != path && ::stat(joined.c_str(), &facts) == 0) return joined;
  }
  return path;
}

std::string ConfigFilePath(const char* xdgConfigHome, const char* home) {
  // A relative $XDG_CONFIG_HOME is ignored, as the base-directory rules say, and the home folder
  // is used.
  if (xdgConfigHome && *xdgConfigHome == '/') return std::string(xdgConfigHome) + "/tovik/tovik.conf";
  if (home && *home) return std::string(home) + "/.config/tovik/tovik.conf";
  return {};
}

ConfigLine ReadConfigLine(const std::string& path) {
  ConfigLine result;
  auto failed = [&result](std::string reason) {
    result.outcome = ConfigLine::Outcome::failed;
    result.reason = std::move(reason);
    return result;
  };
  // Non-blocking, so that a FIFO in its place is refused rather than waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // Only a file that is not there keeps the outcome "missing", which lets ChoosePackPath go on
    // to the sample. Other errors, such as a denied permission, are reported.
    if (errno == ENOENT) return result;
    return failed(std::string("cannot be read: ") + std::strerror(errno));
  }
  struct stat facts {};
  // Asked of the open descriptor, so the file checked is the very one that is read below.
  if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
    const bool folder = S_ISDIR(facts.st_mode);
    ::close(fd);
    return failed(folder ? "is a folder, not a file" : "is not a plain file");
  }
  std::string content;
  char buffer[8192];
  // At exactly the limit one more read is made, since the line break may be the very next byte. A
  // line of 65536 bytes is thus accepted and one of 65537 is not.
  while (content.size() <= kConfigLineLimit) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Saved before close, which may change errno.
      const int code = errno;
      ::close(fd);
      return failed(std::string("cannot be read: ") + std::strerror(code));
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
    // Searches only the bytes just added, as the earlier ones are known to hold no line break.
    if (content.find('\n', content.size() - static_cast<std::size_t>(got)) != std::string::npos) break;
  }
  ::close(fd);
  std::size_t end = content.find('\n');
  // Without a line break, either the file ended, and its whole content is the line, or the limit
  // was passed.
  if (end == std::string::npos) {
    if (content.size() > kConfigLineLimit) return failed("has a first line longer than 64 KiB");
    end = content.size();
  } else if (end > kConfigLineLimit) {
    return failed("has a first line longer than 64 KiB");
  }
  // For "a.pac" with a CR LF ending, end goes from 6 to 5, so the carriage return does not become
  // part of the file name.
  if (end > 0 && content[end - 1] == '\r') --end;
  result.outcome = ConfigLine::Outcome::read;
  result.line = content.substr(0, end);
  return result;
}

std::string ConfigUnreadable(const std::string& configPath, const std::string& reason) {
  return "The settings file\n" + configPath + "\n" + reason + ".";
}

PackChoice ChoosePackPath(const std::string& given, const std::string& configPath, const std::string& bundledSample,
                          const HomeFolders& homes) {
  // Only a path given by option or resource is checked for wrapped lines; the settings file's line
  // just has its ~ expanded.
  if (!given.empty()) return {PathAsMeant(ExpandHome(given, homes)), {}};
  if (!configPath.empty()) {
    const ConfigLine config = ReadConfigLine(configPath);
    // The empty path goes with a filled problem, which callers must test first: RunModule shows it
    // in place of any pack.
    if (config.outcome == ConfigLine::Outcome::failed) return {{}, ConfigUnreadable(configPath, config.reason)};
    if (config.outcome == ConfigLine::Outcome::read && !config.line.empty() && config.line != kNoValidPackYet)
      return {ExpandHome(config.line, homes), {}};
  }
  return {bundledSample, {}};
}

std::string DataFolderFor(const std::string& programPath) {
  const std::size_t slash = programPath.find_last_of('/');
  // The slash stays on the folder, so candidates are simply appended:
  // /usr/libexec/xscreensaver/tovik leads to /usr/libexec/xscreensaver/../../share/tovik/, which
  // is /usr/share/tovik/.
  const std::string folder = slash == std::string::npos ? "./" : programPath.substr(0, slash + 1);
  const std::string candidates[] = {folder + "../../share/tovik/", folder + "share/tovik/"};
  for (const std::string& candidate : candidates)
    if (::access((candidate + kLogoFileName).c_str(), R_OK) == 0) return candidate;
  return candidates[0];
}

std::optional<WindowPlacement> OwnWindowPlacement(const std::string& geometry, int screenWidth, int screenHeight) {
  WindowPlacement placement;
  // Only the default size is cut to the screen. A size given in the geometry may exceed it, up to
  // 32767.
  placement.width = std::min(kOwnWindowWidth, screenWidth);
  placement.height = std::min(kOwnWindowHeight, screenHeight);
  if (geometry.empty()) return placement;
  int x = 0, y = 0;
  unsigned width = 0, height = 0;
  const int parts = XParseGeometry(geometry.c_str(), &x, &y, &width, &height);
  if (parts == NoValue) return std::nullopt;
  if (parts & WidthValue) placement.width = static_cast<int>(std::min(width, 32767u));
  if (parts & HeightValue) placement.height = static_cast<int>(std::min(height, 32767u));
  // Catches a geometry such as 0x300, whose zero width parses without complaint.
  if (placement.width <= 0 || placement.height <= 0) return std::nullopt;
  // The width must be settled by now, as a negative offset counts from the right edge. With
  // 800x600-10+0 on a screen 1920 wide, x is -10 and the result 1920 - 800 - 10 = 1110. The flag
  // is tested and not the sign, because -0 gives x = 0 and still means flush right.
  if (parts & XValue) placement.x = (parts & XNegative) ? screenWidth - placement.width + x : x;
  if (parts & YValue) placement.y = (parts & YNegative) ? screenHeight - placement.height + y : y;
  // Set for a size alone as well, as only an empty geometry returns earlier with a placement.
  placement.userPlaced = true;
  return placement;
}
