#pragma once
// The settings file (Tovik.ini beside the program): one line, the selected
// pack's path. Text mode: the line is written with CR LF; it is read up to the
// first LF, a CR right before it dropped; nothing is trimmed, no length limit.
#include <string>

#include "platform/files.h"
#include "pack/pack_messages.h"
#include "platform/messages.h"

// The settings and logo paths: the program file's path cut before its last
// "." followed by ".ini" and ".bmp".
struct ProgramFiles {
  std::string iniPath;
  std::string logoPath;
};
ProgramFiles ProgramFilesFor(const std::string& modulePath);

// The sentence that names a cause in the settings file's failure message.
const char* CauseSentence(FileCause cause);

// Reads the line into packPath; a missing file is created with the
// placeholder. False after its failure message (the run then ends); bSaving
// adds the Enter hint.
bool ReadSettingsFile(FileSystem& files, MessageSink& messages, const std::string& iniPath,
                      bool bSaving, std::string& packPath);

// Creates (or empties) the file with the placeholder line; packPath becomes it.
bool CreateSettingsFile(FileSystem& files, MessageSink& messages, const std::string& iniPath,
                        std::string& packPath);

// Creates (or empties) the file and writes packPath as its line.
bool SavePackPath(FileSystem& files, MessageSink& messages, const std::string& iniPath,
                  const std::string& packPath);

// The file's first line, as text mode reads it.
std::string FirstLine(const Bytes& content);
