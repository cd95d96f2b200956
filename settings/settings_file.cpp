/*
 * Finds or makes the settings file, reads the pack path from its first line and writes a newly
 * chosen path back. ReadSettingsFile tries the place beside the program before the per-user one
 * and reports in iniPath which it used; SavePackPath writes to whatever path it is given, so it
 * needs that same one. Writing goes through LineInTextMode and reading through FirstLine, which
 * takes the line ending off again.
 */
#include "settings/settings_file.h"

#include <algorithm>

namespace {

// "%s\n" written in text mode: every line feed becomes CR LF.
Bytes LineInTextMode(const std::string& line) {
  Bytes out;
  out.reserve(line.size() + 2);
  for (char c : line) {
    // The CR goes in ahead of its LF; the two bytes after the loop end the line itself, so "a"
    // becomes three bytes.
    if (c == '\n') out.push_back('\r');
    out.push_back(static_cast<unsigned char>(c));
  }
  out.push_back('\r');
  out.push_back('\n');
  return out;
}

// Ends in a line feed so that the reason SavePackPath appends stands on a line of its own.
constexpr const char* kCannotSavePath = "Tovik.scr could not save the path\nof the selected pack because\n";

}  // namespace

// "C:\Tovik\Tovik.scr" gives "C:\Tovik\Tovik.ini" and "C:\Tovik\Tovik.bmp"; a path with no dot
// gets the endings appended whole.
ProgramFiles ProgramFilesFor(const std::string& modulePath) {
  std::size_t dot = modulePath.rfind('.');
  std::string base = dot == std::string::npos ? modulePath : modulePath.substr(0, dot);
  return {base + ".ini", base + ".bmp"};
}

// The sentences start in lower case because callers put their own lead-in before them, here and in
// PackNotSaved. Causes without a case, fileNotFound and none among them, get the default sentence.
const char* CauseSentence(FileCause cause) {
  switch (cause) {
    case FileCause::generic: return "an unspecified error occurred.";
    case FileCause::badPath: return "all or part of the path was invalid.";
    case FileCause::tooManyOpenFiles: return "the permitted number of open files was exceeded.";
    case FileCause::accessDenied:
    case FileCause::notAFile:  // a device or a pipe in the file's place is not opened
      return "the file could not be accessed.";
    case FileCause::invalidFile: return "there was an attempt to use an invalid file handle.";
    case FileCause::removeCurrentDir: return "the current working directory could not be be removed.";
    case FileCause::directoryFull: return "there were no more directory entries.";
    case FileCause::badSeek: return "there was an error trying to set the file pointer.";
    case FileCause::hardIO: return "there was a hardware error.";
    case FileCause::sharingViolation: return "another program has it open.";
    case FileCause::lockViolation: return "there was an attempt to lock a region that was already locked.";
    case FileCause::diskFull: return "the disk was full.";
    case FileCause::endOfFile: return "the end of file was reached.";
    default: return "an unidentifiable error occurred.";
  }
}

std::string FirstLine(const Bytes& content) {
  auto lf = std::find(content.begin(), content.end(), static_cast<unsigned char>('\n'));
  auto end = lf;
  // A CR is dropped only when an LF follows it: "a.pac", CR, LF gives "a.pac", but a CR at the end
  // of content without any LF stays. The test against begin keeps an LF in first position from
  // stepping back past the start; the line is then empty.
  if (lf != content.end() && end != content.begin() && *(end - 1) == '\r') --end;
  return std::string(content.begin(), end);
}

namespace {

// The message for a settings file that is there and cannot be read.
void ShowReadFailure(MessageSink& messages, FileCause cause, bool bSaving) {
  std::string text = "While attempting to open Tovik.ini for reading,\n";
  text += CauseSentence(cause);
  text += "\n\nYou may need to delete Tovik.ini and then select a new pack.";
  if (bSaving) text += kEnterHint;
  messages.Show(text);
}

// Missing and failed are kept apart because only a missing file may be created; creating one after
// a failed read would write over a file that is there.
enum class ReadResult { read, missing, failed };

ReadResult ReadLine(FileSystem& files, MessageSink& messages, const std::string& iniPath, bool bSaving,
                    std::string& packPath) {
  Bytes content;
  bool openFailed = false;
  FileCause cause = files.ReadAllUtf8(iniPath, content, &openFailed);
  if (cause == FileCause::none) {
    packPath = FirstLine(content);
    return ReadResult::read;
  }
  // Only a not-found from the open itself counts as missing. Any other cause shows its message,
  // and packPath is left unchanged.
  if (openFailed && cause == FileCause::fileNotFound) return ReadResult::missing;
  // A failure after the open is reported as an unspecified error.
  ShowReadFailure(messages, openFailed ? cause : FileCause::generic, bSaving);
  return ReadResult::failed;
}

// The folder part of a path, without its last separator.
std::string FolderOf(const std::string& path) {
  std::size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

}  // namespace

bool ReadSettingsFile(FileSystem& files, FileRewriter& rewriter, MessageSink& messages, const SettingsPlaces& places,
                      const std::string& firstLine, bool bSaving, std::string& iniPath, std::string& packPath) {
  iniPath = places.besideProgram;
  switch (ReadLine(files, messages, iniPath, bSaving, packPath)) {
    case ReadResult::read: return true;
    // A file that is there but cannot be read ends the search with its message shown; the per-user
    // place is not tried.
    case ReadResult::failed: return false;
    case ReadResult::missing: break;
  }
  const bool fallBack = !places.perUser.empty();
  // The first attempt is quiet only when there is a second place to try, so the user sees no error
  // for a failure the fallback may make good.
  if (CreateSettingsFile(rewriter, messages, iniPath, firstLine, packPath, fallBack)) return true;
  if (!fallBack) return false;

  // The program's folder takes no file: the user's own settings file, in a
  // folder made for it.
  iniPath = places.perUser;
  // Nothing is checked here; trouble with the folder is left to the read and the creation below,
  // which show their own messages.
  MakeFolderUtf8(FolderOf(iniPath));
  switch (ReadLine(files, messages, iniPath, bSaving, packPath)) {
    case ReadResult::read: return true;
    case ReadResult::failed: return false;
    case ReadResult::missing: break;
  }
  return CreateSettingsFile(rewriter, messages, iniPath, firstLine, packPath);
}

bool CreateSettingsFile(FileRewriter& rewriter, MessageSink& messages, const std::string& iniPath,
                        const std::string& firstLine, std::string& packPath, bool quiet) {
  WriteOutcome outcome = rewriter.WriteWholeUtf8(iniPath, LineInTextMode(firstLine));
  if (outcome.ok()) {
    // Set only after the write succeeded, so a failed attempt leaves the caller's path as it was.
    packPath = firstLine;
    return true;
  }
  if (!quiet)
    messages.Show(outcome.openCause != FileCause::none ? "Tovik.scr could not create Tovik.ini."
                                                       : "Tovik.scr could not write to its new Tovik.ini.");
  return false;
}

// At most one message is shown, as an open failure returns before the write cause is looked at.
// The dialog's OK ignores the result and closes anyway, which makes this message the user's only
// notice.
bool SavePackPath(FileRewriter& rewriter, MessageSink& messages, const std::string& iniPath,
                  const std::string& packPath) {
  WriteOutcome outcome = rewriter.WriteWholeUtf8(iniPath, LineInTextMode(packPath));
  if (outcome.openCause != FileCause::none) {
    messages.Show(std::string(kCannotSavePath) + "it could not open Tovik.ini.");
    return false;
  }
  if (outcome.writeCause != FileCause::none) {
    messages.Show(std::string(kCannotSavePath) + "it could not write to Tovik.ini.");
    return false;
  }
  return true;
}
