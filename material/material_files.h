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

// A path given as UTF-8 in the form the file functions take (the ANSI code
// page on Windows, UTF-8 natively); nothing when it cannot be put so.
std::optional<std::string> PlatformPathFromUtf8(const std::string& utf8);
// The other way: a path the file functions took, in UTF-8.
std::string Utf8FromPlatformPath(const std::string& path);
// The folder of a file path up to and including its last separator; empty
// for a bare name.
std::string FolderOf(const std::string& path);
// True when the path names an existing file that is not a folder.
bool IsRegularFile(const PlatformPath& path);
