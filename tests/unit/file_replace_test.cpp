/*
 * Checks that rewriting a file gives either the complete new content or the old file untouched,
 * with no temporary left beside it. The tests write old content through TempDir, call RewriteFile
 * or WriteWholeFile, then compare the outcome, the content read back and the sorted folder
 * listing. Overlay mode replaces the leading bytes and keeps a longer old tail, while wholeFile
 * leaves the new content alone. A hook consulted at the steps of a rewrite lets FailEachStep fail
 * one of them per run and lets KilledAt end a child process there.
 */
#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <set>

#include <gtest/gtest.h>

#include "support/small_disk.h"
#include "support/temp_dir.h"

namespace {

Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Gives bare names in sorted order, because directory_iterator yields entries in no fixed order
// and the tests compare complete lists to notice a stray file.
std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class Rewrite : public testing::Test {
 protected:
  // Must stay declared before path, whose initializer calls dir.File; members are initialized in
  // declaration order.
  TempDir dir;
  std::string path = dir.File("words.pac");
};

struct ContentCase {
  const char* old;
  const char* content;
  const char* result;
};

TEST_F(Rewrite, LeavesWhatAnInPlaceWriteWouldHaveLeft) {
  // With old 0123456789 and content abc, the first three bytes change and the seven after them
  // stay. Content at least as long as the file leaves nothing of the old, and empty content
  // changes nothing.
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
  // Had the rewrite put a new file under the name it was given, the link would have become a
  // regular file and its target would still read old content.
  ASSERT_TRUE(RewriteFile(link, BytesOf("new")).ok());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(TempDir::Read(path), "new content");
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(Rewrite, AWholeFileGoesThroughALinkToAFileNotMadeYet) {
  std::filesystem::create_directories(dir.path() / "packs");
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link -> where it points
    std::string written;
  } cases[] = {
      {"relative", {{"out.pac", "packs/new.pac"}}, "packs/new.pac"},
      {"absolute", {{"out.pac", dir.File("packs/abs.pac")}}, "packs/abs.pac"},
      {"a chain", {{"out.pac", "step.pac"}, {"step.pac", "packs/chain.pac"}}, "packs/chain.pac"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The links are made while their targets do not exist, so the final path has to come from the
    // link text. A relative target counts from the link's own folder; in the chain, out.pac leads
    // to step.pac and that to packs/chain.pac.
    for (const auto& [link, to] : c.links) std::filesystem::create_symlink(to, dir.File(link));
    ASSERT_TRUE(WriteWholeFile(dir.File("out.pac"), BytesOf("new")).ok());
    for (const auto& [link, to] : c.links) {
      EXPECT_TRUE(std::filesystem::is_symlink(dir.File(link)));
      // The next case makes out.pac again, and create_symlink throws if the name exists. With the
      // links gone, the read below also uses the target's own name.
      std::filesystem::remove(dir.File(link));
    }
    EXPECT_EQ(TempDir::Read(dir.File(c.written)), "new");
  }
}

TEST_F(Rewrite, FailsToOpenWhatCannotBeRewritten) {
  std::filesystem::create_directories(dir.path() / "folder.pac");
  struct Case {
    std::string path;
    FileCause cause;
  };
  // A missing file and a missing folder give the same cause, while a folder under the name counts
  // as access denied.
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
  // flock belongs to the open file description, not to the process, so this lock conflicts with a
  // descriptor that RewriteFile opens itself, even within one process.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  WriteOutcome outcome = RewriteFile(path, BytesOf("new"));
  ::close(held);
  EXPECT_EQ(outcome.openCause, FileCause::sharingViolation);
  EXPECT_EQ(TempDir::Read(path), "held");
}

TEST_F(Rewrite, FailingAnyStepLeavesTheFileAsItWasAndNoTemporaryFile) {
  // Large enough for several writes of the temporary file.
  std::string old(300000, 'o');
  // Every seventh byte gets a letter that depends on its position: i = 0 gives a, 7 gives h, 28
  // gives c. The pattern repeats after 182 bytes, so a tail copied from a slightly wrong offset
  // does not match.
  for (std::size_t i = 0; i < old.size(); i += 7) old[i] = static_cast<char>('a' + i % 26);
  Bytes content(200000, 'n');
  std::set<RewriteStep> failedSteps;
  // Each pass fails one consultation later than the one before. If a rewrite consults the hook 12
  // times, passes 0 to 11 each fail one, and pass 12 ends with consulted at 12, not above failAt,
  // which ends the loop.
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
    // openCause is set exactly when the failed step was the opening; a failure in a later step
    // must leave it at none.
    EXPECT_EQ(outcome.openCause != FileCause::none, failed == RewriteStep::openFile) << "step " << failAt;
    EXPECT_EQ(TempDir::Read(path), old) << "step " << failAt;
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"words.pac"}) << "step " << failAt;
  }
  // A step consulted several times is held once in the set. Equality also shows that a file with
  // one name in a writable folder reaches none of the in-place steps.
  EXPECT_EQ(failedSteps, (std::set<RewriteStep>{RewriteStep::openFile, RewriteStep::readFile,
                                                RewriteStep::createTemp, RewriteStep::writeTemp,
                                                RewriteStep::flushTemp, RewriteStep::keepAttributes,
                                                RewriteStep::closeTemp, RewriteStep::replace}));
}

// Fails each step of a rewrite of path in turn, from old to content; returns
// what went wrong (empty when every failure left the file as it was and no
// other file beside it) and, in steps, which steps were failed.
std::string FailEachStep(const std::string& path, const std::string& old, const Bytes& content, RewriteMode mode,
                         std::set<RewriteStep>& steps) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // Collected as text and not as EXPECT failures, because one caller runs this in a forked child,
  // whose test failures the parent would not see.
  std::string problems;
  for (int failAt = 0;; ++failAt) {
    TempDir::Write(path, old);
    const std::vector<std::string> before = FilesIn(folder);
    int consulted = 0;
    RewriteStep failed{};
    WriteOutcome outcome = RewriteFile(path, content, [&](RewriteStep step) {
      if (consulted++ != failAt) return false;
      failed = step;
      return true;
    }, mode);
    const std::string now = TempDir::Read(path);
    const std::string at = "step " + std::to_string(failAt) + ": ";
    if (consulted <= failAt) {  // every step ran: the rewrite is complete
      std::string expected(content.begin(), content.end());
      // Over 300000 old bytes the 200000 new ones leave a tail of 100000; over 70000 they leave
      // none.
      if (mode == RewriteMode::overlay && old.size() > expected.size()) expected += old.substr(expected.size());
      if (!outcome.ok() || now != expected) problems += at + "the complete rewrite did not write the content\n";
      return problems;
    }
    steps.insert(failed);
    if (outcome.ok()) problems += at + "succeeded\n";
    if (now != old) problems += at + "the file was changed (" + std::to_string(now.size()) + " bytes)\n";
    if (FilesIn(folder) != before) problems += at + "another file was left\n";
  }
}

// The two cases that write the file itself: a second name for it, and a
// folder that takes no new file (binding only an ordinary user, so run as one).
TEST_F(Rewrite, FailingAnyStepOfAnInPlaceRewriteLeavesTheFileAsItWas) {
  const std::set<RewriteStep> inPlace = {RewriteStep::openFile, RewriteStep::readFile, RewriteStep::writeInPlace,
                                         RewriteStep::flushInPlace};
  std::set<RewriteStep> inPlaceWhole = inPlace;
  // A whole file may be shorter than what it replaces, so this mode has a further step that cuts
  // the length. It is expected even in the 70000-byte case, where the file grows.
  inPlaceWhole.insert(RewriteStep::cutInPlace);
  struct Case {
    const char* name;
    bool closedFolder;
    RewriteMode mode;
    std::size_t oldSize;
  } cases[] = {
      {"hard link, overlay", false, RewriteMode::overlay, 300000},
      {"hard link, whole file", false, RewriteMode::wholeFile, 300000},
      {"hard link, whole file longer than the old", false, RewriteMode::wholeFile, 70000},
      {"closed folder, overlay", true, RewriteMode::overlay, 300000},
      {"closed folder, whole file", true, RewriteMode::wholeFile, 300000},
      {"closed folder, overlay longer than the old", true, RewriteMode::overlay, 70000},
  };
  const Bytes content(200000, 'n');  // several writes
  for (const Case& c : cases) {
    std::string old(c.oldSize, 'o');
    for (std::size_t i = 0; i < old.size(); i += 7) old[i] = static_cast<char>('a' + i % 26);
    std::filesystem::path folder = dir.path() / "folder";
    // Works after a closed-folder case too, because the folder's mode is put back to 0755 once the
    // child has ended.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string pack = (folder / "words.pac").string();
    TempDir::Write(pack, old);
    std::set<RewriteStep> steps;
    std::string problems;
    if (!c.closedFolder) {
      // The second name lies in the parent folder, outside the one FailEachStep lists. Moving a
      // new file over pack would leave this name on the old content, so the file itself has to be
      // written.
      std::filesystem::create_hard_link(pack, dir.File("second name"));
      problems = FailEachStep(pack, old, content, c.mode, steps);
      std::filesystem::remove(dir.File("second name"));
    } else {
      ::chmod(pack.c_str(), 0666);
      ::chmod(folder.c_str(), 0555);
      ::chmod(dir.path().c_str(), 0755);
      // In a child as an ordinary user, whom the folder's permissions bind;
      // what it found comes back through a pipe (the failed steps' numbers,
      // then the problems).
      int channel[2];
      ASSERT_EQ(::pipe(channel), 0);
      pid_t child = ::fork();
      if (child == 0) {
        ::close(channel[0]);
        // The group is changed first, since after setuid the process no longer has the right to do
        // so. Status 2 tells the parent that no rewrite was tried.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(2);
        std::string report = FailEachStep(pack, old, content, c.mode, steps);
        std::string numbers;
        // A step of value 0 is sent as A and one of value 2 as C. None of them can be a newline,
        // so the first newline ends the list and the problems, which contain newlines themselves,
        // can follow.
        for (RewriteStep step : steps) numbers += static_cast<char>('A' + static_cast<int>(step));
        report = numbers + "\n" + report;
        if (::write(channel[1], report.data(), report.size()) != static_cast<ssize_t>(report.size())) _exit(3);
        _exit(0);
      }
      ::close(channel[1]);
      std::string report;
      char buffer[4096];
      // Read to the end before waiting, as a child whose report overfills the pipe blocks until it
      // is read. The end arrives only because the parent has closed its own writing end.
      for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(n));
      ::close(channel[0]);
      int status = 0;
      ::waitpid(child, &status, 0);
      ::chmod(folder.c_str(), 0755);
      // Comes before the parsing, which counts on the newline: after status 2 there is no report,
      // find gives npos and the loop would run past the text.
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
      const std::size_t end = report.find('\n');
      for (std::size_t i = 0; i < end; ++i) steps.insert(static_cast<RewriteStep>(report[i] - 'A'));
      problems = report.substr(end + 1);
    }
    EXPECT_EQ(problems, "") << c.name;
    // With a second name the rewrite is expected never to reach createTemp; in a closed folder it
    // does try for a temporary first, hence the extra step.
    std::set<RewriteStep> expected = c.mode == RewriteMode::wholeFile ? inPlaceWhole : inPlace;
    if (c.closedFolder) expected.insert(RewriteStep::createTemp);  // made to fail as the folder would
    EXPECT_EQ(steps, expected) << c.name;
  }
}

// Runs a rewrite in a child process that ends at the failAt-th step, as a
// kill would: nothing of the rewrite's own clean-up runs. Returns false when
// the rewrite had ended before that step.
bool KilledAt(int failAt, const std::string& path, const Bytes& content, RewriteMode mode) {
  pid_t child = ::fork();
  if (child == 0) {
    // Steps before failAt run as usual, so what they wrote stays on disk. Status 9 marks an end at
    // the wanted step, 0 a rewrite that returned by itself.
    int consulted = 0;
    RewriteFile(path, content, [&](RewriteStep) {
      if (consulted++ == failAt) _exit(9);
      return false;
    }, mode);
    _exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 9;
}

TEST_F(Rewrite, TheNextRewriteRemovesWhatAKilledOneLeft) {
  std::string old(300000, 'o');
  Bytes content(200000, 'n');
  // The finished overlay: 200000 n and the 100000 o beyond them. A finished whole-file rewrite
  // leaves the n alone, so the check below accepts that as well.
  const std::string result = std::string(content.begin(), content.end()) + old.substr(content.size());
  for (RewriteMode mode : {RewriteMode::overlay, RewriteMode::wholeFile}) {
    int killedWithTemporary = 0;
    for (int failAt = 0;; ++failAt) {
      TempDir::Write(path, old);
      if (!KilledAt(failAt, path, content, mode)) break;
      // Old or new, never a mix.
      std::string now = TempDir::Read(path);
      EXPECT_TRUE(now == old || now == result || now == std::string(content.begin(), content.end())) << failAt;
      std::vector<std::string> left = LeftoverTemporaries(path);
      // Counts kills that left something, however many names each left, so that the test cannot
      // pass without a temporary ever having been on disk.
      killedWithTemporary += !left.empty();
      EXPECT_EQ(FilesIn(dir.path()).size(), 1 + left.size()) << failAt;  // every leftover is listed
      ASSERT_TRUE(RewriteFile(path, BytesOf("next"), {}, mode).ok()) << failAt;
      EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"words.pac"}) << failAt;
      EXPECT_TRUE(LeftoverTemporaries(path).empty());
    }
    EXPECT_GT(killedWithTemporary, 3);  // killed while writing, flushing, closing and before the move
  }
}

TEST_F(Rewrite, LeavesATemporaryFileThatARunningRewriteHolds) {
  TempDir::Write(path, "old");
  // The first two names both belong to words.pac and differ in their hex digits; the third belongs
  // to other.pac. Only the lock taken below tells the running one from the stale one.
  std::string running = dir.File("words.pac.~00c0ffee.tmp");
  std::string stale = dir.File("words.pac.~0000beef.tmp");
  std::string another = dir.File("other.pac.~0000beef.tmp");
  for (const std::string& file : {running, stale, another}) TempDir::Write(file, "part");
  int held = ::open(running.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  EXPECT_EQ(LeftoverTemporaries(path), std::vector<std::string>{"words.pac.~0000beef.tmp"});
  ASSERT_TRUE(RewriteFile(path, BytesOf("new")).ok());
  ::close(held);
  EXPECT_EQ(FilesIn(dir.path()),
            (std::vector<std::string>{"other.pac.~0000beef.tmp", "words.pac", "words.pac.~00c0ffee.tmp"}));
}

TEST(TemporaryNames, SayWhichFileTheyBelongTo) {
  // The number is written as eight lower-case hex digits with leading zeros, between .~ and .tmp.
  EXPECT_EQ(TemporaryNameFor(u"words.pac", 0x0123abcd), u"words.pac.~0123abcd.tmp");
  // Letter case does not matter, but a missing digit, an x among the digits, a cut ending or a
  // letter too few or too many in the base name is enough to be refused.
  struct Case {
    std::u16string_view candidate;
    bool belongs;
  } cases[] = {
      {u"words.pac.~0123abcd.tmp", true},  {u"WORDS.PAC.~0123abcd.tmp", true},
      {u"words.pac.~0123abc.tmp", false},  {u"words.pac.~0123abcx.tmp", false},
      {u"words.pac.~0123abcd.tm", false},  {u"words.pac", false},
      {u"words.pa.~0123abcd.tmp", false},  {u"xwords.pac.~0123abcd.tmp", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsTemporaryNameFor(c.candidate, u"words.pac"), c.belongs) << std::string(c.candidate.begin(), c.candidate.end());
  // A long base name is cut, since 250 plus 14 characters would pass the common limit of 255. The
  // 14 are two for .~, eight digits and four for .tmp. The result must still be recognised from
  // the uncut name.
  std::u16string longName(250, u'a');
  EXPECT_TRUE(IsTemporaryNameFor(TemporaryNameFor(longName, 7), longName));
  EXPECT_EQ(TemporaryNameFor(longName, 7).size(), kTemporaryBaseLength + 14);
}

// What a rewrite keeps of what the user set on the file.
TEST_F(Rewrite, KeepsModeOwnerAndLinks) {
  struct Case {
    const char* name;
    mode_t mode;
    bool chown;      // owned by another user (root only)
    bool hardLink;
  } cases[] = {
      {"private", 0600, false, false},
      {"group", 0640, false, false},
      {"setgid", 02750, false, false},
      {"owner", 0644, true, false},
      {"hard link", 0600, false, true},
  };
  for (const Case& c : cases) {
    for (RewriteMode mode : {RewriteMode::overlay, RewriteMode::wholeFile}) {
      TempDir::Write(path, "old content");
      // Giving a file away needs root, so the case is passed over otherwise. It comes before chmod
      // because chown can clear the set-ID bits.
      if (c.chown && (::geteuid() != 0 || ::chown(path.c_str(), 1234, 2345) != 0)) continue;
      ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
      std::string link = dir.File("second name");
      std::filesystem::remove(link);
      if (c.hardLink) std::filesystem::create_hard_link(path, link);
      struct stat before{};
      ::stat(path.c_str(), &before);
      ASSERT_TRUE(RewriteFile(path, BytesOf("new"), {}, mode).ok()) << c.name;
      struct stat after{};
      ASSERT_EQ(::stat(path.c_str(), &after), 0);
      EXPECT_EQ(after.st_mode & 07777, c.mode) << c.name;
      EXPECT_EQ(after.st_uid, before.st_uid) << c.name;
      EXPECT_EQ(after.st_gid, before.st_gid) << c.name;
      const std::string expected = mode == RewriteMode::overlay ? "new content" : "new";
      EXPECT_EQ(TempDir::Read(path), expected) << c.name;
      if (c.hardLink) {
        // A file moved into place would have another inode and a link count of 1, and the second
        // name would still read old content.
        EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten in place";
        EXPECT_EQ(after.st_nlink, 2u);
        EXPECT_EQ(TempDir::Read(link), expected);
      }
      std::filesystem::remove(link);
    }
  }
}

TEST_F(Rewrite, WritesInPlaceWhereTheFolderTakesNoNewFile) {
  std::filesystem::path folder = dir.path() / "closed";
  std::filesystem::create_directories(folder);
  std::string pack = (folder / "words.pac").string();
  // The file's mode 0666 lets the other user write it, while the folder's 0555 refuses a new name
  // in it, so the temporary file is not possible.
  TempDir::Write(pack, "0123456789");
  ::chmod(pack.c_str(), 0666);
  ::chmod(folder.c_str(), 0555);
  ::chmod(dir.path().c_str(), 0755);
  pid_t child = ::fork();
  if (child == 0) {
    // As an ordinary user, whom the folder's permissions bind.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(2);
    // A failed EXPECT in the child would not reach the parent, so the result travels as the exit
    // status: 1 for a failed rewrite, 2 for privileges not dropped.
    _exit(RewriteFile(pack, BytesOf("abc")).ok() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(TempDir::Read(pack), "abc3456789");
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"words.pac"});
}

TEST(FullDisk, SaysSoAndLeavesTheFileAndNoTemporary) {
  // 128k is 131072 bytes: the 60000 old bytes fit, and 100000 alone would too, but a 100000-byte
  // temporary beside the old file needs 160000.
  SmallDisk disk("128k");
  if (!disk.ok()) GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
  std::string pack = disk.File("words.pac");
  const std::string old(60000, 'o');
  for (RewriteMode mode : {RewriteMode::overlay, RewriteMode::wholeFile}) {
    TempDir::Write(pack, old);
    WriteOutcome outcome = RewriteFile(pack, Bytes(100000, 'n'), {}, mode);
    EXPECT_EQ(outcome.writeCause, FileCause::diskFull);
    EXPECT_EQ(TempDir::Read(pack), old);
    EXPECT_EQ(FilesIn(disk.path()), std::vector<std::string>{"words.pac"});
  }
  // words.pac still takes up its 60000 bytes, so this does not fit either. As new.pac did not
  // exist, neither that name nor a temporary may remain.
  WriteOutcome fresh = WriteWholeFile(disk.File("new.pac"), Bytes(100000, 'n'));
  EXPECT_EQ(fresh.writeCause, FileCause::diskFull);
  EXPECT_EQ(FilesIn(disk.path()), std::vector<std::string>{"words.pac"});
}

// A whole file written as its content is made, in pieces: through a new
// file and, for a file with a second name, in place. Content that stops
// with a cause of its own fails the write with that cause and leaves the
// file as it was (a shorter or longer one alike), with no temporary file.
TEST_F(Rewrite, AWholeFileMadeInPiecesIsWrittenOrLeftAsItWas) {
  struct Case {
    const char* name;
    bool secondName;
    std::size_t oldSize;
    int stopAfter;  // pieces given before the content fails; -1 for none
  } cases[] = {
      {"new file", false, 0, -1},
      {"over a longer file", false, 500000, -1},
      {"over a shorter file", false, 1000, -1},
      {"over a longer file, the content failing", false, 500000, 2},
      {"no file, the content failing at once", false, 0, 0},
      {"in place, over a longer file", true, 500000, -1},
      {"in place, over a shorter file", true, 1000, -1},
      {"in place, the content failing", true, 500000, 2},
      {"in place, the content failing at once", true, 1000, 0},
  };
  // Pieces of unequal sizes, each with bytes of its own, larger than one
  // write and smaller.
  const std::size_t sizes[] = {70000, 10, 130001, 1};
  // 70000 A, 10 B, 130001 C and one D, 200012 bytes together, so a lost, repeated or swapped piece
  // shows in the comparison.
  std::string whole;
  for (std::size_t k = 0; k < std::size(sizes); ++k) whole += std::string(sizes[k], static_cast<char>('A' + k));
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
    std::string old(c.oldSize, 'o');
    // Size 0 without a second name means no file at all, not an empty one.
    if (c.oldSize > 0 || c.secondName) TempDir::Write(path, old);
    if (c.secondName) std::filesystem::create_hard_link(path, dir.File("second name"));
    // With stopAfter 2 the callback gives pieces 0 and 1, 70010 bytes, then returns diskFull. The
    // cause is the callback's own choice, so finding it in the outcome shows that it was passed
    // through.
    const WriteOutcome outcome = WriteWholeFile(path, [&](const PieceSink& put) {
      std::size_t at = 0;
      for (std::size_t k = 0; k < std::size(sizes); ++k) {
        if (static_cast<int>(k) == c.stopAfter) return FileCause::diskFull;
        if (!put(reinterpret_cast<const unsigned char*>(whole.data()) + at, sizes[k])) return FileCause::generic;
        at += sizes[k];
      }
      return FileCause::none;
    });
    std::vector<std::string> names = {"words.pac"};
    if (c.secondName) names.insert(names.begin(), "second name");
    if (c.stopAfter < 0) {
      EXPECT_TRUE(outcome.ok()) << c.name;
      EXPECT_EQ(TempDir::Read(path), whole) << c.name;
    } else {
      EXPECT_EQ(outcome.writeCause, FileCause::diskFull) << c.name;
      // Where no file existed before, a failed write must leave nothing, so the expected list
      // becomes empty.
      if (c.oldSize > 0 || c.secondName) EXPECT_EQ(TempDir::Read(path), old) << c.name;
      else names.clear();
    }
    EXPECT_EQ(FilesIn(dir.path()), names) << c.name;
  }
}

TEST_F(Rewrite, RefusesWhatMayNotBeWritten) {
  TempDir::Write(path, "kept");
  ::chmod(path.c_str(), 0444);
  ::mkfifo(dir.File("fifo.pac").c_str(), 0644);
  // Moving a new file over an old one needs rights on the folder only, and root can open a 0444
  // file for writing, so the refusal has to come from the file's mode. nul.pac does not exist, yet
  // gives notAFile: its name decides.
  struct Case {
    std::string path;
    RewriteMode mode;
    FileCause cause;
  } cases[] = {
      {path, RewriteMode::overlay, FileCause::accessDenied},
      {path, RewriteMode::wholeFile, FileCause::accessDenied},
      {dir.File("fifo.pac"), RewriteMode::wholeFile, FileCause::notAFile},
      {"/dev/null", RewriteMode::wholeFile, FileCause::notAFile},
      {dir.File("nul.pac"), RewriteMode::wholeFile, FileCause::notAFile},
      {dir.File("missing.pac"), RewriteMode::overlay, FileCause::fileNotFound},
  };
  for (const Case& c : cases) EXPECT_EQ(RewriteFile(c.path, BytesOf("x"), {}, c.mode).openCause, c.cause) << c.path;
  EXPECT_EQ(TempDir::Read(path), "kept");
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"fifo.pac", "words.pac"}));
}

TEST_F(Rewrite, TheRealRewriterIsTheRewriteWithoutFaults) {
  TempDir::Write(path, "0123456789");
  // Called without a mode or hook, it gives the overlay result.
  ASSERT_TRUE(RealFileRewriter().Rewrite(path, BytesOf("abc")).ok());
  EXPECT_EQ(TempDir::Read(path), "abc3456789");
}

}  // namespace
