// Windows: a mapped file takes its whole capacity on disk, so none is made;
// the caller writes its file in pieces instead.
#include "platform/mapped_file.h"

std::unique_ptr<MappedNewFile> MapNewFileUtf8(const std::string&, std::uint64_t, FileCause& cause) {
  cause = FileCause::none;
  return nullptr;
}
