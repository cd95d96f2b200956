#include "x11/pack_cache.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <string_view>
#include <system_error>
#include <vector>

#include "material/anki_collection.h"
#include "material/collection_refresh.h"
#include "platform/files.h"

namespace {

// Between a version's key and the process id of the module making it.
constexpr std::string_view kMaking = ".making-";

std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string Hex(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Makes the folder and those above it; true when it is there.
bool MakeFolders(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  struct stat st{};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void RemoveFolder(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folders of earlier versions of the same file: same path, other size or time.
void RemoveOlderVersions(const std::string& cacheFolder, const std::string& pathKey, const std::string& keep) {
  DIR* folder = ::opendir(cacheFolder.c_str());
  if (!folder) return;
  std::vector<std::string> old;
  while (dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.starts_with(pathKey + "-") && name != keep && name.find(kMaking) == std::string::npos)
      old.push_back(name);
  }
  ::closedir(folder);
  for (const std::string& name : old) RemoveFolder(cacheFolder + name);
}

// The pack of the newest version of the file made so far (a folder named
// after its path and another size or time), or empty when none is there.
std::string LastVersion(const std::string& cacheFolder, const std::string& pathKey, const std::string& packName) {
  DIR* folder = ::opendir(cacheFolder.c_str());
  if (!folder) return {};
  std::string newest;
  std::int64_t newestTime = 0;
  while (dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (!name.starts_with(pathKey + "-") || name.find(kMaking) != std::string::npos) continue;
    const std::string pack = cacheFolder + name + "/" + packName;
    struct stat st{};
    if (::stat(pack.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (newest.empty() || st.st_mtime > newestTime)) {
      newest = pack;
      newestTime = st.st_mtime;
    }
  }
  ::closedir(folder);
  return newest;
}

// The conversion, with what it throws made a failure worded as the settings
// dialog words it.
MaterialResult Convert(MaterialConverter& converter, const std::string& chosen, const std::string& pack,
                       const std::atomic<bool>& cancel, const std::string& deck) {
  MaterialResult failed;
  failed.outcome = MaterialResult::Outcome::failed;
  try {
    return converter.Convert(chosen, pack, cancel, deck);
  } catch (const std::bad_alloc&) {
    failed.failure = "there was not enough memory to make the pack";
  } catch (const std::exception& e) {
    failed.failure = std::string("the conversion stopped: ") + e.what();
  }
  return failed;
}

// The process id of a making's folder (KEY.making-PID), or 0 for any other name.
pid_t MakerOf(const std::string& name) {
  const std::size_t at = name.rfind(kMaking);
  if (at == std::string::npos || at + kMaking.size() == name.size()) return 0;
  pid_t pid = 0;
  for (std::size_t i = at + kMaking.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || pid > 99999999) return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  return pid;
}

// The folders of makings whose process is no longer there.
void RemoveDeadMakings(const std::string& cacheFolder) {
  DIR* folder = ::opendir(cacheFolder.c_str());
  if (!folder) return;
  std::vector<std::string> dead;
  while (dirent* entry = ::readdir(folder)) {
    const pid_t maker = MakerOf(entry->d_name);
    if (maker > 0 && ::kill(maker, 0) != 0 && errno == ESRCH) dead.push_back(entry->d_name);
  }
  ::closedir(folder);
  for (const std::string& name : dead) RemoveFolder(cacheFolder + name);
}

// The conversion's words, without the tool's note that no pack was written
// (the module makes its packs in its cache; the file given is never written).
std::string Failed(const std::string& chosen, const MaterialResult& result) {
  std::string text = chosen + "\ncannot be shown: ";
  if (result.failedLine > 0) text += "line " + std::to_string(result.failedLine) + ": ";
  std::string_view failure = result.failure;
  for (std::string_view tail : {"; no pack was written", "; nothing was written"})
    if (failure.ends_with(tail)) failure.remove_suffix(tail.size());
  return text + std::string(failure);
}

}  // namespace

std::string PackCacheFolder(const char* xdgCacheHome, const char* home) {
  // As the base-directory rules say: a relative $XDG_CACHE_HOME is ignored.
  if (xdgCacheHome && xdgCacheHome[0] == '/') return std::string(xdgCacheHome) + "/tovik/";
  if (home && home[0]) return std::string(home) + "/.cache/tovik/";
  return {};
}

ModulePack PackForModule(const std::string& chosen, const std::string& cacheFolder, MaterialConverter& converter,
                         const std::atomic<bool>& cancel, ChangedCollection changed, const std::string& deck) {
  // A pack, and anything that is not a plain file (missing, a folder), go
  // to the pack's reader as they are, which says what is wrong with them.
  struct stat st{};
  if (IsPackFileName(chosen) || ::stat(chosen.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {chosen, {}};
  if (cacheFolder.empty())
    return {{}, chosen + "\ncannot be shown: there is no cache folder to make its pack in "
                         "($XDG_CACHE_HOME and $HOME are not set)."};

  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(chosen, error);
  // A collection's deck has packs of its own.
  const bool collection = IsCollectionFileName(chosen);
  const std::string pathKey =
      Hex(Fnv1a((error ? chosen : absolute.lexically_normal().string()) + (deck.empty() ? "" : "\n" + deck)));
  // A collection's version is its own stamp too: a change still in its
  // write-ahead log keeps the file's size and time.
  const std::optional<std::int64_t> stamp = collection ? CollectionStamp(chosen) : std::nullopt;
  const std::string key = pathKey + "-" + std::to_string(st.st_size) + "-" + std::to_string(st.st_mtim.tv_sec) +
                          "." + std::to_string(st.st_mtim.tv_nsec) + (stamp ? "-" + std::to_string(*stamp) : "");
  const std::string folder = cacheFolder + key + "/";
  const std::string packName = PackNameIn("", FileNameOf(chosen));
  if (::access((folder + packName).c_str(), R_OK) == 0) return {folder + packName, {}};
  RemoveFolder(folder);  // a folder whose pack was taken away is made again
  if (collection)
    if (std::string last = LastVersion(cacheFolder, pathKey, packName); !last.empty()) {
      // Touched but not changed (or held by its program now): its last
      // pack is today's, as the session's refresh decides.
      const std::optional<CollectionSource> source = PackCollectionSource(RealFileSystem(), last);
      if (source && !CollectionChanged(*source)) return {last, {}};
      if (changed == ChangedCollection::lastFirst) return {last, {}, true};
    }

  if (!MakeFolders(cacheFolder))
    return {{}, chosen + "\ncannot be shown: the cache folder " + cacheFolder + " cannot be made."};
  RemoveDeadMakings(cacheFolder);
  const std::string making = cacheFolder + key + std::string(kMaking) + std::to_string(::getpid()) + "/";
  RemoveFolder(making);
  if (::mkdir(making.c_str(), 0700) != 0)
    return {{}, chosen + "\ncannot be shown: no folder can be made in " + cacheFolder + "."};
  const MaterialResult result = Convert(converter, chosen, making + packName, cancel, deck);
  if (result.outcome != MaterialResult::Outcome::made) {
    RemoveFolder(making);
    // A collection its program holds now: the last pack made of it, with
    // nothing said.
    if (result.sourceBusy)
      if (std::string last = LastVersion(cacheFolder, pathKey, packName); !last.empty()) return {last, {}};
    return {{}, Failed(chosen, result)};
  }
  // Another module may have finished first: its folder is as good.
  if (::rename(making.substr(0, making.size() - 1).c_str(), folder.substr(0, folder.size() - 1).c_str()) != 0)
    RemoveFolder(making);
  if (::access((folder + packName).c_str(), R_OK) != 0)
    return {{}, chosen + "\ncannot be shown: its pack could not be kept in " + cacheFolder + "."};
  if (changed != ChangedCollection::remadeBeside) RemoveOlderVersions(cacheFolder, pathKey, key);
  return {folder + packName, {}};
}
