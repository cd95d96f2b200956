#pragma once
// Safe rewrite of an existing file: the file is opened for writing with
// exclusive sharing (share mode 0 on Windows, an advisory lock on POSIX), so a
// write-protected, locked or missing file fails at once and nothing changes.
// The complete new file is then written beside it, flushed to disk and put in
// its place in one step (MoveFileExW with MOVEFILE_REPLACE_EXISTING |
// MOVEFILE_WRITE_THROUGH on Windows; rename and fsync of file and folder on
// POSIX), keeping the file's attributes. The new file holds exactly what
// writing the content over the old file in place would have left: the
// content, then the old bytes past its end. On any failure the file is as it
// was and the temporary file is gone.
#include <functional>
#include <string>

#include "platform/files.h"

// The steps of a rewrite, in order. Every write of the temporary file is a
// step of its own.
enum class RewriteStep {
  openFile,        // open the file for reading and writing, exclusively
  readFile,        // read its current bytes
  createTemp,      // create the temporary file beside it
  writeTemp,       // one write to the temporary file
  flushTemp,       // flush the temporary file to disk
  keepAttributes,  // give the temporary file the file's attributes
  closeTemp,       // close the temporary file
  replace,         // put the temporary file in the file's place
};

// Consulted before each step; true makes that step fail as if the system had
// refused it. Tests use it to fail every step in turn.
using RewriteFault = std::function<bool(RewriteStep)>;

// The real rewrite. openCause is set when the file could not be opened for
// writing; writeCause when a later step failed.
WriteOutcome RewriteFile(const std::string& path, const Bytes& content, const RewriteFault& fault = {});

// The seam the pack's save goes through.
class FileRewriter {
 public:
  virtual ~FileRewriter() = default;
  virtual WriteOutcome Rewrite(const std::string& path, const Bytes& content) = 0;
};

// The platform's rewrite (RewriteFile without faults).
FileRewriter& RealFileRewriter();
