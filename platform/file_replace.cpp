#include "platform/file_replace.h"

namespace {

class RealRewriter final : public FileRewriter {
 public:
  WriteOutcome Rewrite(const std::string& path, const Bytes& content) override { return RewriteFile(path, content); }
};

}  // namespace

FileRewriter& RealFileRewriter() {
  static RealRewriter rewriter;
  return rewriter;
}
