#pragma once
// The default-pack run (d=PATH): look the path up (wildcards allowed, the
// first match, its name as the file system stores it), make drive +
// directory + that name a full path (a bare name typed in the pack's folder
// is recorded with that folder, so sessions started from anywhere find it),
// check that it is a pack a session can show, record it in the settings file
// and confirm it. The path comes as UTF-16 from the command line, so a name
// in any script is found; it is recorded as the ANSI path the program opens
// (pack/ansi_path.h), or refused with a message that says why. A path that
// matches nothing is refused with a message too.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pack/ansi_path.h"
#include "platform/file_replace.h"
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
// The text for a path that matches no file.
std::u16string DefaultPackNotFound(const std::u16string& pattern);

// A path made absolute against the current folder, or nothing.
using FullPathOf = std::function<std::optional<std::u16string>(const std::u16string& path)>;
// Why the file at an ANSI path is no pack a session can show (the pack's own
// message, in UTF-8, naming the file by `shown`: its long name in UTF-8), or
// nothing when it is one.
using PackProblem = std::function<std::optional<std::string>(const std::string& path, const std::string& shown)>;
// The pack made of a learner's file (a word list, a spreadsheet, a deck) at a
// UTF-8 path, as the settings dialog makes it (settings/material_choice.h):
// its UTF-8 path, or nothing when none was made (what happened has been
// shown).
using PackMaking = std::function<std::optional<std::string>(const std::string& utf8)>;

// What the run asks of the system. Without makePack a file of any name is
// taken as a pack.
struct PackLookup {
  FindFirstName find;
  FullPathOf fullPath;
  ShortPathOf shortPath;
  PackProblem problem;
  PackMaking makePack;
};

// Records the pack; packPath is updated. A file not named .pac that is no
// pack is a learner's file: its pack is made (as the dialog makes it) and
// recorded. Shows the confirmation (with the information icon), or why the
// path cannot be used, or the settings file's failure message. Every path
// shown is the long one. Returns whether a pack was recorded.
bool SetDefaultPack(const std::u16string& pattern, const PackLookup& lookup, FileRewriter& rewriter,
                    MessageSink& messages, const std::string& iniPath, std::string& packPath);

// The pack's check as a session makes it: it can be opened and read, has a
// header, pairs and its last pair. The message names the file by shown.
std::optional<std::string> PackProblemOf(FileSystem& files, const std::string& path, const std::string& shown);

// The platform's full path (GetFullPathNameW on Windows).
std::optional<std::u16string> SystemFullPath(const std::u16string& path);

// The platform's look-up (FindFirstFileW on Windows).
std::optional<std::u16string> FindFirstFileName(const std::u16string& pattern);
