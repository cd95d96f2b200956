#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/failing_read.h"
#include "support/recording_messages.h"
#include "support/temp_dir.h"

namespace {

constexpr const char* kReadFailure = "While attempting to open Tovik.ini for reading,\n";
constexpr const char* kDeleteHint = "\n\nYou may need to delete Tovik.ini and then select a new pack.";

// A file system whose writes fail at a chosen step.
class FailingWrites final : public FileSystem {
 public:
  explicit FailingWrites(WriteOutcome outcome) : outcome_(outcome) {}
  FileCause ReadAll(const std::string&, Bytes&, bool* openFailed) override {
    if (openFailed) *openFailed = true;
    return FileCause::fileNotFound;
  }
  WriteOutcome CreateAndWrite(const std::string&, const Bytes&) override { return outcome_; }

 private:
  WriteOutcome outcome_;
};

TEST(ProgramFiles, TakeTheProgramFilesBaseName) {
  EXPECT_EQ(ProgramFilesFor("C:\\Apps\\Tovik.scr").iniPath, "C:\\Apps\\Tovik.ini");
  EXPECT_EQ(ProgramFilesFor("C:\\Apps\\Tovik.scr").logoPath, "C:\\Apps\\Tovik.bmp");
  EXPECT_EQ(ProgramFilesFor("C:\\Apps\\Lingo.scr").iniPath, "C:\\Apps\\Lingo.ini");
  EXPECT_EQ(ProgramFilesFor("C:\\My.Apps\\Lingo.v2.scr").logoPath, "C:\\My.Apps\\Lingo.v2.bmp");
}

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
  TempDir dir;
  std::string ini = dir.File("Tovik.ini");
  RecordingMessages messages;
  std::string packPath = "unchanged";
};

TEST_F(SettingsFileTest, MissingFileIsCreatedWithThePlaceholder) {
  ASSERT_TRUE(ReadSettingsFile(RealFileSystem(), messages, ini, false, packPath));
  EXPECT_EQ(packPath, "You need to select a valid pack!");
  EXPECT_EQ(TempDir::Read(ini), "You need to select a valid pack!\r\n");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SettingsFileTest, ExistingFileGivesItsFirstLineUntouched) {
  const std::string longPath = "C:\\" + std::string(300, 'x') + ".pac  ";
  TempDir::Write(ini, longPath + "\nsecond line\n");
  ASSERT_TRUE(ReadSettingsFile(RealFileSystem(), messages, ini, true, packPath));
  EXPECT_EQ(packPath, longPath);
  EXPECT_EQ(TempDir::Read(ini), longPath + "\nsecond line\n");
}

TEST_F(SettingsFileTest, EmptyFileIsKeptAndGivesAnEmptyPath) {
  TempDir::Write(ini, "");
  ASSERT_TRUE(ReadSettingsFile(RealFileSystem(), messages, ini, false, packPath));
  EXPECT_EQ(packPath, "");
  EXPECT_EQ(TempDir::Read(ini), "");
}

TEST_F(SettingsFileTest, FolderInPlaceOfTheFileIsAccessDenied) {
  std::filesystem::create_directory(ini);
  for (bool saving : {false, true}) {
    messages.shown.clear();
    EXPECT_FALSE(ReadSettingsFile(RealFileSystem(), messages, ini, saving, packPath));
    std::string expected = std::string(kReadFailure) + "the file could not be accessed." + kDeleteHint;
    if (saving) expected += "\n\n(Press Enter to exit the interrupted screen-saving session.)";
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], (ShownMessage{expected, MessageIcon::Exclamation}));
  }
  EXPECT_EQ(packPath, "unchanged");
}

TEST_F(SettingsFileTest, FileHeldByAnotherOpenerIsASharingViolation) {
  TempDir::Write(ini, "C:\\held.pac\r\n");
  int holder = ::open(ini.c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  EXPECT_FALSE(ReadSettingsFile(RealFileSystem(), messages, ini, true, packPath));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, std::string(kReadFailure) +
                                        "SHARE.EXE was not loaded, or a shared region was locked." + kDeleteHint +
                                        "\n\n(Press Enter to exit the interrupted screen-saving session.)");
  // Saving meanwhile fails at the open and leaves the file as it was.
  EXPECT_FALSE(SavePackPath(RealFileSystem(), messages, ini, "C:\\other.pac"));
  EXPECT_EQ(messages.shown.back().text,
            "Tovik.scr could not save the path\nof the selected pack because\nit could not open Tovik.ini.");
  ::close(holder);
  EXPECT_EQ(TempDir::Read(ini), "C:\\held.pac\r\n");
}

TEST_F(SettingsFileTest, ReadErrorAfterTheOpenIsAnUnspecifiedError) {
  FailingRead files;
  EXPECT_FALSE(ReadSettingsFile(files, messages, ini, false, packPath));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, std::string(kReadFailure) + "an unspecified error occurred." + kDeleteHint);
}

TEST_F(SettingsFileTest, SaveWritesOneLineWithCrLf) {
  TempDir::Write(ini, "one\r\ntwo\r\nthree\r\n");
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\packs\\my pack.pac", "C:\\packs\\my pack.pac\r\n"},
      {"", "\r\n"},
      {"You have not yet selected a valid pack.", "You have not yet selected a valid pack.\r\n"},
  };
  for (const auto& [path, content] : cases) {
    ASSERT_TRUE(SavePackPath(RealFileSystem(), messages, ini, path));
    EXPECT_EQ(TempDir::Read(ini), content);
  }
  EXPECT_TRUE(messages.shown.empty());
}

// A write-protected settings file is read as usual and never written, by
// any user; a first run in a write-protected folder makes no file.
TEST_F(SettingsFileTest, AWriteProtectedFileOrFolderIsNeverWritten) {
  TempDir::Write(ini, "C:\\kept.pac\r\n");
  ::chmod(ini.c_str(), 0444);
  ASSERT_TRUE(ReadSettingsFile(RealFileSystem(), messages, ini, false, packPath));
  EXPECT_EQ(packPath, "C:\\kept.pac");
  EXPECT_FALSE(SavePackPath(RealFileSystem(), messages, ini, "C:\\other.pac"));
  EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{
                                {"Tovik.scr could not save the path\nof the selected pack because\nit could not open "
                                 "Tovik.ini.",
                                 MessageIcon::Exclamation}}));
  EXPECT_EQ(TempDir::Read(ini), "C:\\kept.pac\r\n");

  TempDir closed;
  ::chmod(closed.path().c_str(), 0555);
  messages.shown.clear();
  std::string firstRun = closed.File("Tovik.ini");
  EXPECT_FALSE(ReadSettingsFile(RealFileSystem(), messages, firstRun, false, packPath));
  EXPECT_EQ(messages.shown,
            (std::vector<ShownMessage>{{"Tovik.scr could not create Tovik.ini.", MessageIcon::Exclamation}}));
  EXPECT_FALSE(std::filesystem::exists(firstRun));
}

// A settings file that is not a plain file is never read.
TEST_F(SettingsFileTest, ADeviceOrPipeInItsPlaceIsNotRead) {
  ASSERT_EQ(::mkfifo(ini.c_str(), 0644), 0);
  EXPECT_FALSE(ReadSettingsFile(RealFileSystem(), messages, ini, true, packPath));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, std::string(kReadFailure) + "the file could not be accessed." + kDeleteHint +
                                        "\n\n(Press Enter to exit the interrupted screen-saving session.)");
  EXPECT_EQ(packPath, "unchanged");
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
    FailingWrites files(c.outcome);
    RecordingMessages messages;
    std::string packPath;
    EXPECT_FALSE(ReadSettingsFile(files, messages, "Tovik.ini", false, packPath));
    EXPECT_FALSE(SavePackPath(files, messages, "Tovik.ini", "C:\\a.pac"));
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, c.createMessage);
    EXPECT_EQ(messages.shown[1].text, c.saveMessage);
  }
}

TEST(CauseSentence, NamesEveryCause) {
  EXPECT_STREQ(CauseSentence(FileCause::badPath), "all or part of the path was invalid.");
  EXPECT_STREQ(CauseSentence(FileCause::removeCurrentDir), "the current working directory could not be be removed.");
  EXPECT_STREQ(CauseSentence(FileCause::endOfFile), "the end of file was reached.");
  EXPECT_STREQ(CauseSentence(FileCause::fileNotFound), "an unidentifiable error occurred.");
  EXPECT_STREQ(CauseSentence(static_cast<FileCause>(99)), "an unidentifiable error occurred.");
}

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
