/*
 * Carries out the default-pack run: the pattern is looked up, the name found is joined to the
 * pattern's own drive and directory, and the result is turned into a usable ANSI path before it is
 * saved. The confirmation comes last, so it appears only after a successful save.
 */
#include "app/default_pack.h"

#include "settings/settings_file.h"

DriveAndDirectory SplitDriveAndDirectory(std::u16string_view path) {
  DriveAndDirectory parts;
  std::size_t start = 0;
  if (path.size() >= 2 && path[1] == u':') {
    parts.drive = path.substr(0, 2);
    start = 2;
  }
  std::size_t separator = path.find_last_of(u"\\/");
  // A separator within the drive part does not count, so "C:a.pac" has an empty directory.
  std::size_t directoryEnd = separator == std::u16string_view::npos || separator < start ? start : separator + 1;
  parts.directory = path.substr(start, directoryEnd - start);
  return parts;
}

std::u16string DefaultPackConfirmation(const std::u16string& name) {
  return u"You have just set\n\n     " + name + u"     \n\nas the default Tovik pack.";
}

bool SetDefaultPack(const std::u16string& pattern, const FindFirstName& find, const ShortPathOf& shortPathOf,
                    FileSystem& files, MessageSink& messages, const std::string& iniPath, std::string& packPath) {
  std::optional<std::u16string> found = find(pattern);
  if (!found) {
    // A path the system cannot take is never found; say so rather than nothing.
    if (pattern.size() > kAnsiPathLimit) messages.ShowWide(AnsiPathMessage(AnsiPathProblem::tooLong, pattern));
    return false;
  }
  DriveAndDirectory parts = SplitDriveAndDirectory(pattern);
  // The look-up returns a bare name: "C:\packs\*.pac" finding "a.pac" becomes "C:\packs\a.pac".
  std::u16string path = parts.drive + parts.directory + *found;
  AnsiPath usable = AnsiPathFor(path, shortPathOf);
  if (usable.problem != AnsiPathProblem::none) {
    messages.ShowWide(AnsiPathMessage(usable.problem, path));
    return false;
  }
  packPath = usable.path;
  if (!SavePackPath(files, messages, iniPath, packPath)) return false;
  messages.ShowWide(DefaultPackConfirmation(*found));
  return true;
}
