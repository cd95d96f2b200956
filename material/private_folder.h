#pragma once
// A folder of the run's own in the system's temporary folder, for what a
// package unpacks (its collection database, the media its pairs show): made
// new (never one that was there), readable by its owner only, and removed
// with all it holds when the run is done with it.
#include <filesystem>
#include <string>
#include <string_view>

class PrivateFolder {
 public:
  PrivateFolder() = default;
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // Makes the folder; false with why not.
  bool Make(std::string& problem);
  // The folder as UTF-8, ending in its separator.
  std::string Utf8() const;
  // A file in it of that plain name (no folders), as UTF-8.
  std::string Utf8Of(std::string_view name) const;
  // The path of a file in it of that plain name.
  std::filesystem::path PathOf(std::string_view name) const;

 private:
  std::filesystem::path path_;
};
