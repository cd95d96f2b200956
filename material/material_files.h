#pragma once
// The tool's file work on top of the program's file seam: reading a pack
// with a clear account of what went wrong, and the few platform facts the
// tool needs (paths from UTF-8, the pack's folder, whether a file exists).
// Outputs are written by the platform's safe rewrite (WriteWholeFile), so a
// failure leaves the old file as it was.
#include <optional>
#include <string>

#include "pack/image_name.h"
#include "pack/pack_doc.h"
#include "platform/files.h"

// Words for a file failure ("no such file", "access denied", ...).
std::string CauseText(FileCause cause);

// How reading a pack for the tool ended.
enum class PackFileState { read, openFailed, readFailed, endedEarly };
struct PackFileRead {
  PackFileState state = PackFileState::read;
  std::string problem;  // what went wrong, for a message; empty when read
};
PackFileRead ReadPackForTool(FileSystem& files, const std::string& path, CPackDoc& doc);

// --- Platform parts ---
// A learner's file, the pack made of it and its pictures are named in UTF-8
// and opened through the calls that take UTF-8 (the wide calls on Windows),
// so a file in any folder of any user works whatever the code page. Only a
// pack opened as a session opens it (the tool's dump, info and set) takes
// the settings file's form.

// The form the session and the settings file open a pack by: the ANSI code
// page's path, or the file's short (8.3) path where the code page cannot
// spell it (UTF-8 natively); nothing when neither will do.
std::optional<std::string> PackPathFromUtf8(const std::string& utf8);
// The folder of a file path up to and including its last separator; empty
// for a bare name.
std::string FolderOf(const std::string& path);
// True when the UTF-8 path names an existing file that is not a folder.
bool IsRegularFileUtf8(const std::string& path);
// The same for the path of a pack's picture (pack/image_name.h).
bool IsRegularFile(const PlatformPath& path);
