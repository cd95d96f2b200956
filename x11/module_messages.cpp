/*
 * Words what is wrong with a file as the end of a sentence, and builds the texts for the window
 * and for standard error around it. The endings carry neither path nor full stop, so ModuleMessage
 * and LogoFallbackNote add both.
 */
#include "x11/module_messages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pack/pack_messages.h"

std::string FileProblem(const std::string& path) {
  if (path.empty()) return "is not named";
  struct stat facts {};
  if (::stat(path.c_str(), &facts) != 0) {
    if (errno == ENOENT) return "does not exist";
    return std::string("cannot be read: ") + std::strerror(errno);
  }
  if (S_ISDIR(facts.st_mode)) return "is a folder, not a file";
  if (!S_ISREG(facts.st_mode)) return "is not a plain file";
  // Non-blocking, as the file may have changed into a FIFO since the stat.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::string("cannot be read: ") + std::strerror(errno);
  ::close(fd);
  return {};
}

std::string ModuleMessage(const std::string& text, const std::string& packPath, bool bOwnWindow) {
  std::string shown = text;
  const std::string hint = kEnterHint;
  const bool hinted = shown.size() >= hint.size() && shown.compare(shown.size() - hint.size(), hint.size(), hint) == 0;
  // Cut before the comparison below, which matches the bare message only.
  if (hinted) shown.erase(shown.size() - hint.size());
  if (shown == kSelectValidPack) {
    const std::string problem = FileProblem(packPath);
    // No problem here means a plain file that opened, which leaves its content as the reason.
    shown += "\n\n" + packPath + "\n" + (problem.empty() ? "is not a pack" : problem) + ".";
  }
  if (hinted && bOwnWindow) shown += hint;
  return shown;
}

std::string MakingPackLine(const std::string& chosen) {
  // Only the name after the last slash is shown: /home/u/words.csv gives "Making a pack from
  // words.csv...".
  const std::size_t slash = chosen.rfind('/');
  return "Making a pack from " + (slash == std::string::npos ? chosen : chosen.substr(slash + 1)) + "...";
}

std::string LogoFallbackNote(const std::string& path) {
  std::string problem = FileProblem(path);
  if (problem.empty()) problem = "is not a bitmap that can be shown";
  return "the logo " + path + " " + problem + "; the built-in logo is shown instead.";
}
