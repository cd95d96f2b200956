#pragma once
// The default-pack run (d=PATH): look the path up (wildcards allowed, the
// first match, its name as the file system stores it), record drive +
// directory + that name in the settings file, and confirm it.
#include <functional>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/messages.h"

// Finds the first file or folder matching a path whose last part may hold
// wildcards; returns its name alone, as stored, or nothing.
using FindFirstName = std::function<std::optional<std::string>(const std::string& pattern)>;

// Splits a path as _splitpath does into its drive ("C:" when the second
// character is a colon) and directory (up to and including the last "\" or
// "/"). isLeadByte tells the lead bytes of a multi-byte code page, whose
// trail bytes are never separators.
struct DriveAndDirectory {
  std::string drive;
  std::string directory;
};
DriveAndDirectory SplitDriveAndDirectory(const std::string& path,
                                         bool (*isLeadByte)(unsigned char) = nullptr);

// The confirmation text for a recorded pack of the given name.
std::string DefaultPackConfirmation(const std::string& name);

// Records the pack; packPath is updated. Shows the confirmation, or the
// settings file's failure message. Returns whether a pack was recorded.
bool SetDefaultPack(const std::string& pattern, const FindFirstName& find, FileSystem& files,
                    MessageSink& messages, const std::string& iniPath, std::string& packPath,
                    bool (*isLeadByte)(unsigned char) = nullptr);

// The platform's look-up (FindFirstFileA on Windows).
std::optional<std::string> FindFirstFileName(const std::string& pattern);
