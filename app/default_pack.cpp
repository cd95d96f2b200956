/*
 * Resolves, checks and records the default pack. SetDefaultPack works in a fixed order: find the
 * stored name, rebuild the full path, derive the ANSI path, make a pack if needed, check it, save,
 * confirm. A step that refuses the path returns false, and the later ones do not run. The system
 * is reached through the functions in PackLookup, and PackProblemOf is the check the application
 * supplies there.
 */
#include "app/default_pack.h"

#include "material/material_conversion.h"
#include "pack/code_page.h"
#include "pack/pack_doc.h"
#include "pack/pack_messages.h"
#include "settings/settings_file.h"

DriveAndDirectory SplitDriveAndDirectory(std::u16string_view path) {
  DriveAndDirectory parts;
  std::size_t start = 0;
  if (path.size() >= 2 && path[1] == u':') {
    parts.drive = path.substr(0, 2);
    start = 2;
  }
  std::size_t separator = path.find_last_of(u"\\/");
  // A separator before start can only be the character taken as the drive letter, as in "\:x"; the
  // directory is then empty and the length below cannot wrap.
  std::size_t directoryEnd = separator == std::u16string_view::npos || separator < start ? start : separator + 1;
  parts.directory = path.substr(start, directoryEnd - start);
  return parts;
}

std::u16string DefaultPackConfirmation(const std::u16string& name) {
  return u"You have just set\n\n     " + name + u"     \n\nas the default Tovik pack.";
}

std::u16string DefaultPackNotFound(const std::u16string& pattern) {
  return u"Tovik.scr could not find\n\n     " + pattern + u"     \n\nThe default Tovik pack is unchanged.";
}

std::optional<std::string> PackProblemOf(FileSystem& files, const std::string& path, const std::string& shown) {
  CPackDoc doc;
  switch (ReadPackFile(files, path, doc)) {
    case PackReadOutcome::openFailed: return std::string(kSelectValidPack);
    case PackReadOutcome::unreadable: return PackDefective(shown);
    case PackReadOutcome::read: break;
  }
  const PackHeader* header = doc.FindHeader();
  if (!header) return PackDefective(shown);
  if (header->pairCount <= 0) return PackHasNoPairs(shown);
  // The last pair is asked for by its number, 12 for a count of 12, so a file that stops short of
  // its declared count is caught without walking all pairs.
  if (!doc.FindPair(header->pairCount)) return PackIncomplete(shown);
  return std::nullopt;
}

bool SetDefaultPack(const std::u16string& pattern, const PackLookup& lookup, FileRewriter& rewriter,
                    MessageSink& messages, const std::string& iniPath, std::string& packPath) {
  std::optional<std::u16string> found = lookup.find(pattern);
  if (!found) {
    // A path the system cannot take is never found; say which it is.
    if (pattern.size() > kAnsiPathLimit)
      messages.ShowWide(AnsiPathMessage(AnsiPathProblem::tooLong, pattern));
    else
      messages.ShowWide(DefaultPackNotFound(pattern));
    return false;
  }
  DriveAndDirectory parts = SplitDriveAndDirectory(pattern);
  // The look-up returns a bare name, so the folder comes from the pattern: "D:\packs\sp*.pac" and
  // "Spanish.pac" give "D:\packs\Spanish.pac".
  std::u16string path = parts.drive + parts.directory + *found;
  if (std::optional<std::u16string> full = lookup.fullPath(path)) path = *full;
  std::u16string name = *found;
  AnsiPath usable = AnsiPathFor(path, lookup.shortPath);
  const bool packNamed = IsPackFileName(Utf16ToUtf8(path));
  // A learner's file: a pack under another name is taken as it is, any
  // other file is made into its pack, as the dialog does.
  if (!packNamed && lookup.makePack &&
      (usable.problem != AnsiPathProblem::none || lookup.problem(usable.path, Utf16ToUtf8(path)))) {
    // Also reached when the file's own ANSI path is unusable, since the pack made from it may have
    // a usable one.
    std::optional<std::string> made = lookup.makePack(Utf16ToUtf8(path));
    if (!made) return false;
    path = Utf8ToUtf16(*made).value_or(path);
    const DriveAndDirectory madeParts = SplitDriveAndDirectory(path);
    name = path.substr(madeParts.drive.size() + madeParts.directory.size());
    // The earlier value describes the learner's file; the checks and the save below must see the
    // made pack.
    usable = AnsiPathFor(path, lookup.shortPath);
  }
  if (usable.problem != AnsiPathProblem::none) {
    messages.ShowWide(AnsiPathMessage(usable.problem, path));
    return false;
  }
  if (std::optional<std::string> problem = lookup.problem(usable.path, Utf16ToUtf8(path))) {
    if (std::optional<std::u16string> wide = Utf8ToUtf16(*problem)) messages.ShowWide(*wide, MessageIcon::Stop);
    else messages.Show(*problem, MessageIcon::Stop);
    return false;
  }
  // packPath changes only after the save succeeds, so a false return leaves the caller's value as
  // it was.
  if (!SavePackPath(rewriter, messages, iniPath, usable.path)) return false;
  packPath = usable.path;
  messages.ShowWide(DefaultPackConfirmation(name), MessageIcon::Information);
  return true;
}
