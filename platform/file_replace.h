#pragma once
// Safe rewrite of a file: the file is opened for writing with exclusive
// sharing (share mode 0 on Windows, an advisory lock on POSIX), so a
// write-protected, locked or missing file fails at once and nothing changes.
// The complete new file is then written beside it, flushed to disk and put in
// its place in one step (MoveFileExW with MOVEFILE_REPLACE_EXISTING |
// MOVEFILE_WRITE_THROUGH on Windows; rename and fsync of file and folder on
// POSIX), keeping what the user set on the file: its attributes, permissions
// and owner (POSIX), its security descriptor (Windows). A symbolic link's
// target is rewritten and the link stays. On any failure the file is as it
// was and the temporary file is gone.
//
// Two cases cannot take a new file and are rewritten in place, under the
// exclusive handle and flushed: a file with more than one hard link (a new
// file would break the links) and a file in a folder where no new file can
// be made (the only way to save there). The old bytes are kept in memory
// meanwhile and written back when a step fails, so a failure leaves the file
// as it was there too; only a rewrite killed while it writes in place can
// leave a mix.
//
// A rewrite killed midway leaves its temporary file; the next rewrite of the
// same file removes those of its temporaries that no running rewrite holds.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

// What the new file holds.
enum class RewriteMode {
  // The file exists; the new file holds exactly what writing the content over
  // the old file in place would have left: the content, then the old bytes
  // past its end. The pack's save.
  overlay,
  // The file may be missing; the new file is exactly the content. The tool's
  // outputs.
  wholeFile,
};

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
  writeInPlace,    // one write over the file itself (the in-place cases)
  cutInPlace,      // cut the file itself at the content's end (a whole-file write)
  flushInPlace,    // flush the file itself
};

// Consulted before each step; true makes that step fail as if the system had
// refused it. Tests use it to fail every step in turn, or to end the process
// at a step as a kill would.
using RewriteFault = std::function<bool(RewriteStep)>;

// The real rewrite. openCause is set when the file could not be opened for
// writing; writeCause when a later step failed.
WriteOutcome RewriteFile(const std::string& path, const Bytes& content, const RewriteFault& fault = {},
                         RewriteMode mode = RewriteMode::overlay);

// Writes content as the whole of the file at path, made or replaced
// (RewriteFile in wholeFile mode).
inline WriteOutcome WriteWholeFile(const std::string& path, const Bytes& content, const RewriteFault& fault = {}) {
  return RewriteFile(path, content, fault, RewriteMode::wholeFile);
}

// The whole of the file at path, made or replaced, its content written as
// content makes it, a piece at a time, with the same steps and guarantees as
// WriteWholeFile (in place too, where the old bytes are kept meanwhile). A
// failure of content's own fails the write with its cause.
WriteOutcome WriteWholeFile(const std::string& path, const ContentWriter& content, const RewriteFault& fault = {});
// The same for a path in UTF-8 whatever the ANSI code page.
WriteOutcome WriteWholeFileUtf8(const std::string& path, const ContentWriter& content,
                                const RewriteFault& fault = {});

// RewriteFile for a path in UTF-8 whatever the ANSI code page (see
// FileSystem::ReadAllUtf8): natively the same call, on Windows through the
// wide path.
WriteOutcome RewriteFileUtf8(const std::string& path, const Bytes& content, const RewriteFault& fault = {},
                             RewriteMode mode = RewriteMode::overlay);

// The seam the pack's save and the settings file's writes go through.
class FileRewriter {
 public:
  virtual ~FileRewriter() = default;
  virtual WriteOutcome Rewrite(const std::string& path, const Bytes& content) = 0;
  // The whole of the file at a UTF-8 path, made or replaced (the settings
  // file). By default the platform's rewrite.
  virtual WriteOutcome WriteWholeUtf8(const std::string& path, const Bytes& content) {
    return RewriteFileUtf8(path, content, {}, RewriteMode::wholeFile);
  }
};

// The platform's rewrite (RewriteFile without faults).
FileRewriter& RealFileRewriter();

// --- Temporary files ---
// A rewrite's temporary file lies beside the file and is named after it,
// "NAME.~XXXXXXXX.tmp" (eight hex digits), so that what it belongs to can be
// seen and the next rewrite finds it. Long names are cut to kTemporaryBaseLength.
inline constexpr std::size_t kTemporaryBaseLength = 200;
std::u16string TemporaryNameFor(std::u16string_view fileName, std::uint32_t number);
// True when candidate is a temporary file of fileName (ignoring ASCII case).
bool IsTemporaryNameFor(std::u16string_view candidate, std::u16string_view fileName);

// The names (UTF-8) of the temporary files beside path that belong to it and
// that no running rewrite holds: what interrupted rewrites left behind.
std::vector<std::string> LeftoverTemporaries(const std::string& path);
