/*
 * Puts failures of the file layer into words for messages, and reads a pack through that layer for
 * the tool. ReadPackForTool fetches the whole content first and parses it into the caller's
 * CPackDoc only when that succeeded. Its result therefore tells apart a file that did not open,
 * one that failed while it was read and one whose bytes end too soon; CauseText gives the cause in
 * brackets for the first two.
 */
#include "material/material_files.h"

#include <utility>

std::string CauseText(FileCause cause) {
  switch (cause) {
    case FileCause::none: return "no error";
    case FileCause::fileNotFound: return "no such file";
    case FileCause::badPath: return "the path is not valid or its folder does not exist";
    case FileCause::tooManyOpenFiles: return "too many open files";
    case FileCause::accessDenied: return "access denied";
    case FileCause::invalidFile: return "not a file that can be opened";
    case FileCause::removeCurrentDir: return "it is the current folder";
    case FileCause::directoryFull: return "the folder is full";
    case FileCause::badSeek: return "a seek failed";
    case FileCause::hardIO: return "an input or output error: a failing disk, or a file of the system that gives no bytes";
    case FileCause::sharingViolation: return "another program has it open";
    case FileCause::lockViolation: return "another program has it locked";
    case FileCause::diskFull: return "the disk is full";
    case FileCause::endOfFile: return "it ended early";
    case FileCause::notAFile: return "it is a device or another thing that is not a plain file";
    case FileCause::tooLarge:
      return std::string("it is larger than ") + kMaxFileBytesText + ", more than any pack or word list can be";
    // Leaves the switch instead of returning, so that a value outside the enumeration gets the
    // same sentence as generic.
    case FileCause::generic: break;
  }
  return "an error of the file system";
}

PackFileRead ReadPackForTool(FileSystem& files, const std::string& path, CPackDoc& doc) {
  PackFileRead result;
  Bytes content;
  bool openFailed = false;
  FileCause cause = files.ReadAll(path, content, &openFailed);
  if (openFailed) {
    result.state = PackFileState::openFailed;
    result.problem = "cannot be opened for reading (" + CauseText(cause) + ")";
  } else if (cause != FileCause::none) {
    result.state = PackFileState::readFailed;
    result.problem = "cannot be read (" + CauseText(cause) + ")";
  } else if (const std::size_t size = content.size(); !doc.Read(std::move(content))) {
    // size was taken in the condition above, before the move: content cannot be relied on for its
    // length afterwards.
    result.state = PackFileState::endedEarly;
    result.problem = "cannot be read to its end: the file stops inside its header or its pairs (" +
                     std::to_string(size) + " bytes)";
  }
  return result;
}
