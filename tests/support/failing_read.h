#pragma once
// A file system whose every read fails after the file was opened (a hard I/O
// error), having delivered the given first bytes of the file, if any, for
// the code that reads to wrongly take as the file.
#include <string>
#include <utility>

#include "platform/files.h"

class FailingRead final : public FileSystem {
 public:
  FailingRead() = default;
  explicit FailingRead(Bytes firstBytes) : firstBytes_(std::move(firstBytes)) {}

  FileCause ReadAll(const std::string&, Bytes& out, bool* openFailed) override {
    out = firstBytes_;
    if (openFailed) *openFailed = false;
    return FileCause::hardIO;
  }
  WriteOutcome CreateAndWrite(const std::string&, const Bytes&) override { return {}; }

 private:
  Bytes firstBytes_;
};
