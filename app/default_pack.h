#pragma once
// The default-pack run (d=PATH): look the path up (wildcards allowed, the
// first match, its name as the file system stores it), record drive +
// directory + that name in the settings file, and confirm it. The path comes
// as UTF-16 from the command line, so a name in any script is found; it is
// recorded as the ANSI path the program opens (pack/ansi_path.h), or refused
// with a message that says why.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pack/ansi_path.h"
#include "platform/files.h"
#include "platform/messages.h"

// Finds the first file or folder matching a path whose last part may hold
// wildcards; returns its name alone, as stored, or nothing.
using FindFirstName = std::function<std::optional<std::u16string>(const std::u16string& pattern)>;

// Splits a path as _splitpath does into its drive ("C:" when the second
// character is a colon) and directory (up to and including the last "\" or
// "/").
struct DriveAndDirectory {
  std::u16string drive;
  std::u16string directory;
};
DriveAndDirectory SplitDriveAndDirectory(std::u16string_view path);

// The confirmation text for a recorded pack of the given name.
std::u16string DefaultPackConfirmation(const std::u16string& name);

// Records the pack; packPath is updated. Shows the confirmation, or why the
// path cannot be used, or the settings file's failure message. Returns
// whether a pack was recorded.
bool SetDefaultPack(const std::u16string& pattern, const FindFirstName& find, const ShortPathOf& shortPathOf,
                    FileSystem& files, MessageSink& messages, const std::string& iniPath, std::string& packPath);

// The platform's look-up (FindFirstFileW on Windows).
std::optional<std::u16string> FindFirstFileName(const std::u16string& pattern);
