#pragma once
// The system's side of one rewrite: the few calls that file_replace.cpp puts
// in order, the same order on every system. Each call returns true when it
// worked; after a failure Cause() says why. The object owns what it opened:
// its end closes both files and removes the temporary file unless it took
// the file's place.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

class RewriteSystem {
 public:
  virtual ~RewriteSystem() = default;

  // --- The file ---
  enum class Opened { file, missing, failed };
  // The write decision (MayWrite), then the file opened for reading and
  // writing with exclusive sharing; a symbolic link is followed to the file
  // it names. missing only when mayCreate and there is no file.
  virtual Opened Open(bool mayCreate) = 0;
  // The number of names the open file has (hard links).
  virtual bool LinkCount(unsigned& links) = 0;
  // What the open file holds, read from its start.
  virtual bool ReadFile(Bytes& out) = 0;
  // One write to the open file at offset; wrote is how much was taken.
  virtual bool WriteFile(std::size_t offset, const unsigned char* data, std::size_t size, std::size_t& wrote) = 0;
  // Cuts the open file at size.
  virtual bool CutFile(std::size_t size) = 0;
  virtual bool FlushFile() = 0;

  // --- The temporary file beside it ---
  // closedFolder tells a failure because the folder takes no new file.
  virtual bool CreateTemp(bool& closedFolder) = 0;
  virtual bool WriteTemp(std::size_t offset, const unsigned char* data, std::size_t size, std::size_t& wrote) = 0;
  virtual bool FlushTemp() = 0;
  // What the user set on the file, given to the temporary file while it is
  // open, and after it is closed (whatever the system sets by name).
  virtual bool KeepAttributesOpen() = 0;
  virtual bool KeepAttributesClosed() = 0;
  // Closes the temporary file; it is closed even when this fails.
  virtual bool CloseTemp() = 0;
  // Puts the temporary file in the file's place, in one step, durably.
  virtual bool Replace() = 0;

  // --- Leftovers of killed rewrites ---
  // The file's own name, and the names of what lies beside it, in the
  // name scheme's units (file_replace.h).
  virtual std::u16string FileName() const = 0;
  virtual std::vector<std::u16string> NamesBeside() = 0;
  // Whether no running rewrite holds the file of that name beside it; and
  // its removal, unless one does.
  virtual bool Unheld(const std::u16string& name) = 0;
  virtual void RemoveUnheld(const std::u16string& name) = 0;
  // A name of the scheme's units in UTF-8.
  virtual std::string Utf8Name(const std::u16string& name) const = 0;

  // Makes the next Cause() that of a failure the system reported (an
  // injected fault).
  virtual void Fail() = 0;
  virtual FileCause Cause() const = 0;
};

// The system's rewrite of the file at path: an ANSI path (the pack's), or a
// UTF-8 one (the program's own files). Natively both are bytes.
enum class PathForm { ansi, utf8 };
std::unique_ptr<RewriteSystem> RewriteSystemFor(const std::string& path, PathForm form);
