/*
 * Loads a file's bytes into a pack document, telling a failed open apart from later failures.
 */
#include "pack/pack_doc.h"

#include <utility>

PackReadOutcome ReadPackFile(FileSystem& files, const std::string& path, CPackDoc& doc, FileCause* openCause) {
  Bytes content;
  bool openFailed = false;
  FileCause cause = files.ReadAll(path, content, &openFailed);
  // A read failure after the open leaves none here.
  if (openCause) *openCause = openFailed ? cause : FileCause::none;
  if (openFailed) return PackReadOutcome::openFailed;
  if (cause != FileCause::none) return PackReadOutcome::unreadable;
  return doc.Read(std::move(content)) ? PackReadOutcome::read : PackReadOutcome::unreadable;
}
