#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class Rewrite : public testing::Test {
 protected:
  TempDir dir;
  std::string path = dir.File("words.pac");
};

struct ContentCase {
  const char* old;
  const char* content;
  const char* result;
};

TEST_F(Rewrite, LeavesWhatAnInPlaceWriteWouldHaveLeft) {
  const ContentCase cases[] = {
      {"0123456789", "abc", "abc3456789"},
      {"0123", "abcdefgh", "abcdefgh"},
      {"0123", "abcd", "abcd"},
      {"0123", "", "0123"},
      {"", "abc", "abc"},
  };
  for (const ContentCase& c : cases) {
    TempDir::Write(path, c.old);
    WriteOutcome outcome = RewriteFile(path, BytesOf(c.content));
    EXPECT_TRUE(outcome.ok()) << c.old << " <- " << c.content;
    EXPECT_EQ(TempDir::Read(path), c.result);
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"words.pac"});
  }
}

TEST_F(Rewrite, KeepsTheFilesModeAndWritesThroughALink) {
  TempDir::Write(path, "old content");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  std::string link = dir.File("link.pac");
  std::filesystem::create_symlink(path, link);
  ASSERT_TRUE(RewriteFile(link, BytesOf("new")).ok());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(TempDir::Read(path), "new content");
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(Rewrite, FailsToOpenWhatCannotBeRewritten) {
  std::filesystem::create_directories(dir.path() / "folder.pac");
  struct Case {
    std::string path;
    FileCause cause;
  };
  const Case cases[] = {
      {dir.File("missing.pac"), FileCause::fileNotFound},
      {dir.File("no folder/missing.pac"), FileCause::fileNotFound},
      {dir.File("folder.pac"), FileCause::accessDenied},
  };
  for (const Case& c : cases) {
    WriteOutcome outcome = RewriteFile(c.path, BytesOf("x"));
    EXPECT_EQ(outcome.openCause, c.cause) << c.path;
  }
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"folder.pac"});  // nothing was created
}

TEST_F(Rewrite, FailsWhileAnotherOpenerHoldsTheFile) {
  TempDir::Write(path, "held");
  int held = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  WriteOutcome outcome = RewriteFile(path, BytesOf("new"));
  ::close(held);
  EXPECT_EQ(outcome.openCause, FileCause::sharingViolation);
  EXPECT_EQ(TempDir::Read(path), "held");
}

TEST_F(Rewrite, FailingAnyStepLeavesTheFileAsItWasAndNoTemporaryFile) {
  // Large enough for several writes of the temporary file.
  std::string old(300000, 'o');
  for (std::size_t i = 0; i < old.size(); i += 7) old[i] = static_cast<char>('a' + i % 26);
  Bytes content(200000, 'n');
  std::set<RewriteStep> failedSteps;
  for (int failAt = 0;; ++failAt) {
    TempDir::Write(path, old);
    int consulted = 0;
    RewriteStep failed{};
    WriteOutcome outcome = RewriteFile(path, content, [&](RewriteStep step) {
      if (consulted++ != failAt) return false;
      failed = step;
      return true;
    });
    if (consulted <= failAt) {  // every step ran: the rewrite is complete
      ASSERT_TRUE(outcome.ok());
      EXPECT_EQ(TempDir::Read(path), std::string(content.begin(), content.end()) + old.substr(content.size()));
      break;
    }
    failedSteps.insert(failed);
    EXPECT_FALSE(outcome.ok()) << "step " << failAt;
    EXPECT_EQ(outcome.openCause != FileCause::none, failed == RewriteStep::openFile) << "step " << failAt;
    EXPECT_EQ(TempDir::Read(path), old) << "step " << failAt;
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"words.pac"}) << "step " << failAt;
  }
  EXPECT_EQ(failedSteps, (std::set<RewriteStep>{RewriteStep::openFile, RewriteStep::readFile,
                                                RewriteStep::createTemp, RewriteStep::writeTemp,
                                                RewriteStep::flushTemp, RewriteStep::keepAttributes,
                                                RewriteStep::closeTemp, RewriteStep::replace}));
}

TEST_F(Rewrite, TheRealRewriterIsTheRewriteWithoutFaults) {
  TempDir::Write(path, "0123456789");
  ASSERT_TRUE(RealFileRewriter().Rewrite(path, BytesOf("abc")).ok());
  EXPECT_EQ(TempDir::Read(path), "abc3456789");
}

}  // namespace
