#include "app/default_pack.h"

#include "settings/settings_file.h"

DriveAndDirectory SplitDriveAndDirectory(const std::string& path, bool (*isLeadByte)(unsigned char)) {
  DriveAndDirectory parts;
  std::size_t start = 0;
  if (path.size() >= 2 && path[1] == ':') {
    parts.drive = path.substr(0, 2);
    start = 2;
  }
  std::size_t directoryEnd = start;  // one past the last separator
  for (std::size_t i = start; i < path.size(); ++i) {
    auto c = static_cast<unsigned char>(path[i]);
    if (isLeadByte && isLeadByte(c) && i + 1 < path.size()) {
      ++i;  // the trail byte is part of the character
      continue;
    }
    if (c == '\\' || c == '/') directoryEnd = i + 1;
  }
  parts.directory = path.substr(start, directoryEnd - start);
  return parts;
}

std::string DefaultPackConfirmation(const std::string& name) {
  return "You have just set\n\n     " + name + "     \n\nas the default Tovik pack.";
}

bool SetDefaultPack(const std::string& pattern, const FindFirstName& find, FileSystem& files,
                    MessageSink& messages, const std::string& iniPath, std::string& packPath,
                    bool (*isLeadByte)(unsigned char)) {
  std::optional<std::string> found = find(pattern);
  if (!found) return false;
  DriveAndDirectory parts = SplitDriveAndDirectory(pattern, isLeadByte);
  packPath = parts.drive + parts.directory + *found;
  if (!SavePackPath(files, messages, iniPath, packPath)) return false;
  messages.Show(DefaultPackConfirmation(*found));
  return true;
}
