#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <sys/wait.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/failing_read.h"
#include "support/recording_messages.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

namespace {

// A read failure message is built as this opening, the sentence for the cause, then kDeleteHint.
// When the read is for a screen-saving session, a closing line about pressing Enter follows.
constexpr const char* kReadFailure = "While attempting to open Tovik.ini for reading,\n";
constexpr const char* kDeleteHint = "\n\nYou may need to delete Tovik.ini and then select a new pack.";

// A file system where the settings file is missing.
class NoFiles final : public FileSystem {
 public:
  // Reports a failed open with fileNotFound, which sends ReadSettingsFile on to create the file
  // instead of reporting a read error. The flag pointer may be null, so it is checked before it is
  // set.
  FileCause ReadAll(const std::string&, Bytes&, bool* openFailed) override {
    if (openFailed) *openFailed = true;
    return FileCause::fileNotFound;
  }
  WriteOutcome CreateAndWrite(const std::string&, const Bytes&) override { return {}; }
};

// A rewriter whose writes fail at a chosen step.
class FailingWrites final : public FileRewriter {
 public:
  // The first cause in the outcome stands for the open or create step, the second for the write.
  // Both kinds of rewrite return the same outcome, so one rewriter can fail a first-run creation
  // and a later save alike.
  explicit FailingWrites(WriteOutcome outcome) : outcome_(outcome) {}
  WriteOutcome Rewrite(const std::string&, const Bytes&) override { return outcome_; }
  WriteOutcome WriteWholeUtf8(const std::string&, const Bytes&) override { return outcome_; }

 private:
  WriteOutcome outcome_;
};

// The real whole-file rewrite with a fault at chosen steps.
class FaultyRewriter final : public FileRewriter {
 public:
  // The fault is called with each step the rewrite consults it on, and returning true makes that
  // step fail. Callers capture local counters by reference, so a rewriter must not outlive them.
  explicit FaultyRewriter(RewriteFault fault) : fault_(std::move(fault)) {}
  WriteOutcome Rewrite(const std::string& path, const Bytes& content) override {
    return RewriteFile(path, content, fault_);
  }
  WriteOutcome WriteWholeUtf8(const std::string& path, const Bytes& content) override {
    return RewriteFileUtf8(path, content, fault_, RewriteMode::wholeFile);
  }

 private:
  RewriteFault fault_;
};

// Both paths keep the program's folder and base name and swap only the last extension. Dots in the
// folder or earlier in the name stay, so Lingo.v2.scr gives Lingo.v2.bmp.
TEST(ProgramFiles, TakeTheProgramFilesBaseName) {
  EXPECT_EQ(ProgramFilesFor("C:\\Apps\\Tovik.scr").iniPath, "C:\\Apps\\Tovik.ini");
  EXPECT_EQ(ProgramFilesFor("C:\\Apps\\Tovik.scr").logoPath, "C:\\Apps\\Tovik.bmp");
  EXPECT_EQ(ProgramFilesFor("C:\\Apps\\Lingo.scr").iniPath, "C:\\Apps\\Lingo.ini");
  EXPECT_EQ(ProgramFilesFor("C:\\My.Apps\\Lingo.v2.scr").logoPath, "C:\\My.Apps\\Lingo.v2.bmp");
}

// The line ends before the first line feed, and a carriage return is dropped only as part of that
// ending. One in the middle of a line stays, as do leading and trailing spaces. Content with no
// line feed is taken whole.
TEST(FirstLine, ReadsUpToTheFirstLineFeed) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\a.pac\r\n", "C:\\a.pac"},
      {"C:\\a.pac\n", "C:\\a.pac"},
      {"C:\\a.pac", "C:\\a.pac"},
      {"", ""},
      {"\r\n", ""},
      {"first\r\nsecond\r\nthird\r\n", "first"},
      {"  padded path  \r\n", "  padded path  "},
      {"cr\ralone\n", "cr\ralone"},
  };
  for (const auto& [content, line] : cases) EXPECT_EQ(FirstLine(Bytes(content.begin(), content.end())), line);
}

class SettingsFileTest : public testing::Test {
 protected:
  // The file beside the program only, as natively.
  bool Read(const std::string& path, bool saving, FileSystem& files = RealFileSystem()) {
    return ReadSettingsFile(files, RealFileRewriter(), messages, {path, ""}, kSelectValidPack, saving, inUse,
                            packPath);
  }
  bool Save(const std::string& path, const std::string& line) {
    return SavePackPath(RealFileRewriter(), messages, path, line);
  }

  // Members are initialised in the order they are declared, so dir must stay above ini, whose
  // initialiser calls it.
  TempDir dir;
  std::string ini = dir.File("Tovik.ini");
  RecordingMessages messages;
  // A marker value: tests of a failed read check that it is still here, which shows that the
  // caller's path is left alone.
  std::string packPath = "unchanged";
  std::string inUse;
};

// The stored line ends in CR LF while the returned path has no line ending. Creating the file on a
// first run is normal, so no message is shown.
TEST_F(SettingsFileTest, MissingFileIsCreatedWithThePlaceholder) {
  ASSERT_TRUE(Read(ini, false));
  EXPECT_EQ(packPath, "You need to select a valid pack!");
  EXPECT_EQ(TempDir::Read(ini), "You need to select a valid pack!\r\n");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SettingsFileTest, ExistingFileGivesItsFirstLineUntouched) {
  // The path is 309 characters long and ends in two spaces, so a fixed-size buffer or any trimming
  // would show. The bare line feed after it must also survive, since reading does not rewrite the
  // file.
  const std::string longPath = "C:\\" + std::string(300, 'x') + ".pac  ";
  TempDir::Write(ini, longPath + "\nsecond line\n");
  ASSERT_TRUE(Read(ini, true));
  EXPECT_EQ(packPath, longPath);
  EXPECT_EQ(TempDir::Read(ini), longPath + "\nsecond line\n");
}

// An empty file counts as present: it yields an empty path and does not get the placeholder that a
// missing file gets.
TEST_F(SettingsFileTest, EmptyFileIsKeptAndGivesAnEmptyPath) {
  TempDir::Write(ini, "");
  ASSERT_TRUE(Read(ini, false));
  EXPECT_EQ(packPath, "");
  EXPECT_EQ(TempDir::Read(ini), "");
}

TEST_F(SettingsFileTest, FolderInPlaceOfTheFileIsAccessDenied) {
  std::filesystem::create_directory(ini);
  for (bool saving : {false, true}) {
    // Cleared on each pass so that the count of one message below applies to this pass alone.
    messages.shown.clear();
    EXPECT_FALSE(Read(ini, saving));
    std::string expected = std::string(kReadFailure) + "the file could not be accessed." + kDeleteHint;
    if (saving) expected += "\n\n(Press Enter to exit the interrupted screen-saving session.)";
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], (ShownMessage{expected, MessageIcon::Exclamation}));
  }
  EXPECT_EQ(packPath, "unchanged");
}

TEST_F(SettingsFileTest, FileHeldByAnotherOpenerIsASharingViolation) {
  TempDir::Write(ini, "C:\\held.pac\r\n");
  // A flock lock belongs to the open file description, not to the process, so this descriptor
  // conflicts with the one opened by the code under test even though both are in one process. The
  // lock lasts until the descriptor is closed, which is why the save is tried before that.
  int holder = ::open(ini.c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  EXPECT_FALSE(Read(ini, true));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, std::string(kReadFailure) +
                                        "another program has it open." + kDeleteHint +
                                        "\n\n(Press Enter to exit the interrupted screen-saving session.)");
  // Saving meanwhile fails at the open and leaves the file as it was.
  EXPECT_FALSE(Save(ini, "C:\\other.pac"));
  EXPECT_EQ(messages.shown.back().text,
            "Tovik.scr could not save the path\nof the selected pack because\nit could not open Tovik.ini.");
  ::close(holder);
  EXPECT_EQ(TempDir::Read(ini), "C:\\held.pac\r\n");
}

TEST_F(SettingsFileTest, ReadErrorAfterTheOpenIsAnUnspecifiedError) {
  // The settings file is absent from the disk here, so the real file system would have led to its
  // creation. The error can come only from the substituted one.
  FailingRead files;
  EXPECT_FALSE(Read(ini, false, files));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, std::string(kReadFailure) + "an unspecified error occurred." + kDeleteHint);
}

TEST_F(SettingsFileTest, SaveWritesOneLineWithCrLf) {
  // The three lines show that a save replaces the whole file and not just its first line. The
  // cases run on the same file, so the second must also cut a longer line down to a bare CR LF.
  TempDir::Write(ini, "one\r\ntwo\r\nthree\r\n");
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\packs\\my pack.pac", "C:\\packs\\my pack.pac\r\n"},
      {"", "\r\n"},
      {"You have not yet selected a valid pack.", "You have not yet selected a valid pack.\r\n"},
  };
  for (const auto& [path, content] : cases) {
    ASSERT_TRUE(Save(ini, path));
    EXPECT_EQ(TempDir::Read(ini), content);
  }
  EXPECT_TRUE(messages.shown.empty());
}

// A write-protected settings file is read as usual and never written, by
// any user; a first run in a write-protected folder makes no file.
TEST_F(SettingsFileTest, AWriteProtectedFileOrFolderIsNeverWritten) {
  // Root is not stopped by permission bits, and replacing a file by rename needs rights on the
  // folder only. For the refusal to hold for any user, the mode itself has to be respected, not
  // just the result of an open.
  TempDir::Write(ini, "C:\\kept.pac\r\n");
  ::chmod(ini.c_str(), 0444);
  ASSERT_TRUE(Read(ini, false));
  EXPECT_EQ(packPath, "C:\\kept.pac");
  EXPECT_FALSE(Save(ini, "C:\\other.pac"));
  EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{
                                {"Tovik.scr could not save the path\nof the selected pack because\nit could not open "
                                 "Tovik.ini.",
                                 MessageIcon::Exclamation}}));
  EXPECT_EQ(TempDir::Read(ini), "C:\\kept.pac\r\n");

  TempDir closed;
  ::chmod(closed.path().c_str(), 0555);
  messages.shown.clear();
  std::string firstRun = closed.File("Tovik.ini");
  // The file is missing here, so the failure belongs to the creation step and has its own message,
  // without the read failure's opening or its hint to delete the file.
  EXPECT_FALSE(Read(firstRun, false));
  EXPECT_EQ(messages.shown,
            (std::vector<ShownMessage>{{"Tovik.scr could not create Tovik.ini.", MessageIcon::Exclamation}}));
  EXPECT_FALSE(std::filesystem::exists(firstRun));
}

// A settings file that is not a plain file is never read.
TEST_F(SettingsFileTest, ADeviceOrPipeInItsPlaceIsNotRead) {
  // Opening a pipe for reading normally blocks until something opens it for writing. Nothing does
  // so here, so a plain blocking open would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(ini.c_str(), 0644), 0);
  EXPECT_FALSE(Read(ini, true));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, std::string(kReadFailure) + "the file could not be accessed." + kDeleteHint +
                                        "\n\n(Press Enter to exit the interrupted screen-saving session.)");
  EXPECT_EQ(packPath, "unchanged");
}

// A program folder that takes no new file: the per-user settings file is
// made (with its folder), holding the first line, and used from then on.
TEST_F(SettingsFileTest, AProgramFolderThatTakesNoFileUsesThePerUserFile) {
  TempDir program;
  ::chmod(program.path().c_str(), 0555);
  // Neither profile nor the Tovik folder inside it exists yet, so the first read has to make both
  // levels before it can write the file.
  const SettingsPlaces places{program.File("Tovik.ini"), dir.File("profile/Tovik/Tovik.ini")};
  const std::string sample = "C:\\Tovik\\english-french.pac";
  ASSERT_TRUE(ReadSettingsFile(RealFileSystem(), RealFileRewriter(), messages, places, sample, false, inUse,
                               packPath));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(inUse, places.perUser);
  EXPECT_EQ(packPath, sample);
  EXPECT_EQ(TempDir::Read(places.perUser), sample + "\r\n");
  EXPECT_FALSE(std::filesystem::exists(places.besideProgram));

  // Saving goes to the path that the read reported in inUse. A caller that saved to the place
  // beside the program would fail in this folder.
  ASSERT_TRUE(Save(inUse, "C:\\mine.pac"));
  // The sample is passed again but must not be written, because the per-user file now exists and
  // its saved line wins.
  ASSERT_TRUE(ReadSettingsFile(RealFileSystem(), RealFileRewriter(), messages, places, sample, true, inUse,
                               packPath));
  EXPECT_EQ(packPath, "C:\\mine.pac");
  EXPECT_EQ(inUse, places.perUser);

  // A file beside the program, where there is one, comes first.
  ::chmod(program.path().c_str(), 0755);
  // The per-user file still holds mine.pac at this point, so getting beside.pac shows that the
  // order of the places decides and not which file was used last.
  TempDir::Write(places.besideProgram, "C:\\beside.pac\r\n");
  ASSERT_TRUE(ReadSettingsFile(RealFileSystem(), RealFileRewriter(), messages, places, sample, true, inUse,
                               packPath));
  EXPECT_EQ(packPath, "C:\\beside.pac");
  EXPECT_EQ(inUse, places.besideProgram);
}

TEST_F(SettingsFileTest, AFirstFileRecordsTheFirstLineItIsGiven) {
  ASSERT_TRUE(ReadSettingsFile(RealFileSystem(), RealFileRewriter(), messages, {ini, ""}, "C:\\x\\english-french.pac",
                               false, inUse, packPath));
  EXPECT_EQ(packPath, "C:\\x\\english-french.pac");
  EXPECT_EQ(TempDir::Read(ini), "C:\\x\\english-french.pac\r\n");
  EXPECT_EQ(inUse, ini);
}

// A save that fails at any step of the rewrite, or is killed there, leaves
// the old line or the new one, never an empty or half-written file.
TEST_F(SettingsFileTest, ASaveFailedOrKilledAtAnyStepLeavesAWholeFile) {
  // The two lines differ in length as well as in letters, so a cut or mixed file matches neither.
  // With CR LF they take 100,013 and 150,013 bytes, which makes the size printed on a failure
  // telling.
  const std::string old = "C:\\old " + std::string(100000, 'o') + ".pac";
  const std::string next = "C:\\new " + std::string(150000, 'n') + ".pac";
  // The loop needs no step count. If a rewrite consults the fault four times, passes 0 to 3 each
  // fail at one step; in pass 4 the fault never fires, consulted ends at 4, and the save must
  // succeed before the loop breaks.
  for (int failAt = 0;; ++failAt) {
    TempDir::Write(ini, old + "\r\n");
    int consulted = 0;
    FaultyRewriter failing([&](RewriteStep) { return consulted++ == failAt; });
    messages.shown.clear();
    bool saved = SavePackPath(failing, messages, ini, next);
    if (consulted <= failAt) {
      ASSERT_TRUE(saved);
      EXPECT_EQ(TempDir::Read(ini), next + "\r\n");
      break;
    }
    EXPECT_FALSE(saved) << failAt;
    EXPECT_EQ(messages.shown.size(), 1u) << failAt;
    EXPECT_EQ(TempDir::Read(ini), old + "\r\n") << failAt;

    TempDir::Write(ini, old + "\r\n");
    // The same step is now hit by a sudden death in a child process. _exit skips destructors, so
    // the child neither tidies up its half-done rewrite nor deletes the temporary folder it shares
    // with the parent.
    pid_t child = ::fork();
    if (child == 0) {
      int steps = 0;
      FaultyRewriter killing([&](RewriteStep) {
        if (steps++ == failAt) _exit(9);
        return false;
      });
      RecordingMessages quiet;
      SavePackPath(killing, quiet, ini, next);
      // The child must end here. Returning would let it carry on with the loop and the rest of the
      // test run as a second process.
      _exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Either line is allowed, because the death may fall before or after the new content takes the
    // old one's place. The parent has waited for the child, so the file no longer changes.
    std::string now = TempDir::Read(ini);
    EXPECT_TRUE(now == old + "\r\n" || now == next + "\r\n") << failAt << ": " << now.size() << " bytes";
    // The next run reads a whole line and the next save clears what the kill left.
    ASSERT_TRUE(Read(ini, false));
    EXPECT_TRUE(packPath == old || packPath == next) << failAt;
    ASSERT_TRUE(Save(ini, "C:\\after.pac"));
    EXPECT_TRUE(LeftoverTemporaries(ini).empty()) << failAt;
  }
}

TEST(SettingsFileFullDisk, SaysSoAndKeepsTheOldLine) {
  SmallDisk disk("128k");
  if (!disk.ok()) GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
  RecordingMessages messages;
  const std::string ini = disk.File("Tovik.ini");
  const std::string old = "C:\\old " + std::string(60000, 'o') + ".pac";
  TempDir::Write(ini, old + "\r\n");
  // The old file takes 60,013 bytes and the new one needs 100,005. Either fits in 128k alone, but
  // not both, so the save fails as long as the old line is kept until the new one is complete.
  EXPECT_FALSE(SavePackPath(RealFileRewriter(), messages, ini, "C:\\" + std::string(100000, 'n')));
  EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{{"Tovik.scr could not save the path\nof the selected pack "
                                                        "because\nit could not write to Tovik.ini.",
                                                        MessageIcon::Exclamation}}));
  EXPECT_EQ(TempDir::Read(ini), old + "\r\n");
  // A first file that does not fit is not left behind half made.
  std::string inUse, packPath;
  // The old settings file still fills part of the disk, so another 100,005 bytes cannot fit beside
  // it.
  const std::string fresh = disk.File("Other.ini");
  messages.shown.clear();
  EXPECT_FALSE(ReadSettingsFile(RealFileSystem(), RealFileRewriter(), messages, {fresh, ""},
                                "C:\\" + std::string(100000, 'f'), false, inUse, packPath));
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST(SettingsFileFailures, EachStepHasItsMessage) {
  struct Case {
    WriteOutcome outcome;
    const char* createMessage;
    const char* saveMessage;
  };
  const Case cases[] = {
      {{FileCause::accessDenied, FileCause::none}, "Tovik.scr could not create Tovik.ini.",
       "Tovik.scr could not save the path\nof the selected pack because\nit could not open Tovik.ini."},
      {{FileCause::none, FileCause::diskFull}, "Tovik.scr could not write to its new Tovik.ini.",
       "Tovik.scr could not save the path\nof the selected pack because\nit could not write to Tovik.ini."},
  };
  for (const Case& c : cases) {
    // NoFiles makes the read fall through to creation, and FailingWrites then decides which step
    // fails. Neither touches the disk, so the relative name Tovik.ini is only a label.
    NoFiles files;
    FailingWrites rewriter(c.outcome);
    RecordingMessages messages;
    std::string packPath, inUse;
    EXPECT_FALSE(ReadSettingsFile(files, rewriter, messages, {"Tovik.ini", ""}, kSelectValidPack, false, inUse,
                                  packPath));
    EXPECT_FALSE(SavePackPath(rewriter, messages, "Tovik.ini", "C:\\a.pac"));
    // One message comes from the failed creation and one from the failed save, in that order.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, c.createMessage);
    EXPECT_EQ(messages.shown[1].text, c.saveMessage);
  }
}

TEST(CauseSentence, NamesEveryCause) {
  EXPECT_STREQ(CauseSentence(FileCause::badPath), "all or part of the path was invalid.");
  EXPECT_STREQ(CauseSentence(FileCause::removeCurrentDir), "the current working directory could not be be removed.");
  EXPECT_STREQ(CauseSentence(FileCause::endOfFile), "the end of file was reached.");
  // A missing file has no sentence of its own and shares the fallback with 99, a value that names
  // no cause.
  EXPECT_STREQ(CauseSentence(FileCause::fileNotFound), "an unidentifiable error occurred.");
  EXPECT_STREQ(CauseSentence(static_cast<FileCause>(99)), "an unidentifiable error occurred.");
}

// Several codes may share a cause: EACCES and EISDIR both become accessDenied, the cause reported
// for a folder in the file's place. EWOULDBLOCK, which a non-blocking flock gives when the lock is
// held, becomes sharingViolation.
TEST(CauseFromSystemError, SortsErrnoLikeTheWindowsCodes) {
  const std::pair<int, FileCause> cases[] = {
      {ENOENT, FileCause::fileNotFound}, {ENOTDIR, FileCause::badPath},    {EMFILE, FileCause::tooManyOpenFiles},
      {EACCES, FileCause::accessDenied}, {EISDIR, FileCause::accessDenied}, {EBADF, FileCause::invalidFile},
      {ESPIPE, FileCause::badSeek},      {EIO, FileCause::hardIO},          {EWOULDBLOCK, FileCause::sharingViolation},
      {EDEADLK, FileCause::lockViolation}, {ENOSPC, FileCause::diskFull},   {EPIPE, FileCause::generic},
  };
  for (const auto& [code, cause] : cases) EXPECT_EQ(CauseFromSystemError(code), cause) << code;
}

}  // namespace
