/*
 * Creates a randomly named directory under the system's temporary folder, hands out paths inside
 * it, and deletes the whole tree on destruction. Make has to succeed before the path methods are
 * used: until then path_ is empty and they give relative paths.
 */
#include "material/private_folder.h"

#include <chrono>
#include <random>
#include <system_error>

namespace {

std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  // char8_t input is read as UTF-8 on any platform, where plain char would follow the native
  // narrow encoding.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

PrivateFolder::~PrivateFolder() {
  // path_ is set only once Make has created the folder, so nothing else is ever removed.
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool PrivateFolder::Make(std::string& problem) {
  std::error_code error;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  if (error) {
    problem = "there is no temporary folder to unpack it in (" + error.message() + ")";
    return false;
  }
  std::random_device device;
  std::mt19937_64 random(device() ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = temporary / ("tovik-pack-" + std::to_string(random() % 1000000000000ull));
    // create_directory is false for a folder (or anything) already there.
    if (std::filesystem::create_directory(candidate, error)) {
      std::filesystem::permissions(candidate, std::filesystem::perms::owner_all, error);
      path_ = candidate;
      return true;
    }
    // A taken name leaves error clear, so another is drawn; a real failure, such as a denied
    // write, ends the loop.
    if (error) break;
  }
  problem = "no folder could be made in " + ::Utf8Of(temporary) + " to unpack it in" +
            (error ? " (" + error.message() + ")" : std::string());
  return false;
}

// Joining an empty name adds the trailing separator.
std::string PrivateFolder::Utf8() const { return ::Utf8Of(path_ / ""); }

std::string PrivateFolder::Utf8Of(std::string_view name) const { return ::Utf8Of(PathOf(name)); }

std::filesystem::path PrivateFolder::PathOf(std::string_view name) const { return path_ / PathFromUtf8(name); }
