#pragma once
// The settings file (Tovik.ini beside the program): one line, the selected
// pack's path. Text mode: the line is written with CR LF; it is read up to the
// first LF, a CR right before it dropped; nothing is trimmed, no length limit.
#include <string>

#include "platform/file_replace.h"
#include "platform/files.h"
#include "pack/pack_messages.h"
#include "platform/messages.h"

// Paths of the program's own files are UTF-8 (the program's folder and the
// user's profile may be named in any script); the line they hold stays in
// the ANSI code page, as every pack path is.

// The settings and logo paths: the program file's path cut before its last
// "." followed by ".ini" and ".bmp".
struct ProgramFiles {
  std::string iniPath;
  std::string logoPath;
};
ProgramFiles ProgramFilesFor(const std::string& modulePath);

// The sample pack a first settings file records when it lies beside the
// program.
inline constexpr const char* kBesideSamplePack = "english-french.pac";

// Where the settings file may be: beside the program, or, when that folder
// takes no new file (Program Files, say, for a standard user), the per-user
// one, %APPDATA%\Tovik\Tovik.ini (empty where there is none).
struct SettingsPlaces {
  std::string besideProgram;
  std::string perUser;
};

// The sentence that names a cause in the settings file's failure message.
const char* CauseSentence(FileCause cause);

// Reads the line into packPath, and into iniPath the file it came from. The
// file beside the program is read; when it is missing it is made, holding
// firstLine (the sample pack beside the program, or the placeholder); when
// it cannot be made, the per-user file is read, and made when missing. False
// after its failure message (the run then ends); bSaving adds the Enter hint.
bool ReadSettingsFile(FileSystem& files, FileRewriter& rewriter, MessageSink& messages, const SettingsPlaces& places,
                      const std::string& firstLine, bool bSaving, std::string& iniPath, std::string& packPath);

// Makes the file (through the safe rewrite, so it is never left half made)
// holding firstLine; packPath becomes it. quiet: no message on failure.
bool CreateSettingsFile(FileRewriter& rewriter, MessageSink& messages, const std::string& iniPath,
                        const std::string& firstLine, std::string& packPath, bool quiet = false);

// Writes packPath as the file's one line through the safe rewrite: a crash
// or a full disk leaves the old file whole.
bool SavePackPath(FileRewriter& rewriter, MessageSink& messages, const std::string& iniPath,
                  const std::string& packPath);

// The file's first line, as text mode reads it.
std::string FirstLine(const Bytes& content);
