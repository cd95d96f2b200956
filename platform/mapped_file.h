#pragma once
// A new file of the run's own written through memory mapped onto it: what
// is written lives in the file, and the process holds only the pages it
// touches until it lets them go, however large the file grows. For a
// decoder that reads back what it wrote: a zstd frame's window, which may
// be as large as the whole frame.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/files.h"

class MappedNewFile {
 public:
  virtual ~MappedNewFile() = default;
  // capacity() bytes, the file's first; they read as zero until written.
  virtual unsigned char* data() = 0;
  virtual std::size_t capacity() const = 0;
  // The pages wholly below end are let go (again, those touched since):
  // they stay in the file, and are read again from it when touched.
  virtual void LetGo(std::size_t end) = 0;
  // The mapping ended, the file cut at size and closed; the file is whole
  // only when this succeeds. A file ended without it is removed.
  virtual FileCause Finish(std::size_t size) = 0;
};

// A file made (or emptied) at the UTF-8 path, capacity bytes long until it
// is finished and taking no room on disk for what is not written; null,
// with the cause, when it cannot be made. The Windows build makes none (its
// files would take their capacity on disk): there the caller writes the
// file in pieces.
std::unique_ptr<MappedNewFile> MapNewFileUtf8(const std::string& path, std::uint64_t capacity, FileCause& cause);
