#include "app/default_pack.h"

#include <gtest/gtest.h>

#include "support/recording_messages.h"
#include "support/temp_dir.h"

namespace {

TEST(SplitDriveAndDirectory, SplitsAsSplitpathDoes) {
  struct Case {
    const char* path;
    const char* drive;
    const char* directory;
  };
  const Case cases[] = {
      {"C:\\some folder\\my pack.pac", "C:", "\\some folder\\"},
      {"C:my pack.pac", "C:", ""},
      {"\\\\server\\share\\a.pac", "", "\\\\server\\share\\"},
      {"packs/words/a.pac", "", "packs/words/"},
      {"a.pac", "", ""},
      {"C:\\mixed/slashes\\a.pac", "C:", "\\mixed/slashes\\"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    DriveAndDirectory parts = SplitDriveAndDirectory(c.path);
    EXPECT_EQ(parts.drive, c.drive) << c.path;
    EXPECT_EQ(parts.directory, c.directory) << c.path;
  }
}

TEST(SplitDriveAndDirectory, SkipsTrailBytesOfMultiByteCharacters) {
  // 0x95 0x5C is one character in a double-byte code page; its trail byte is no separator.
  auto leadByte = [](unsigned char c) { return c >= 0x81 && c <= 0x9F; };
  const std::string path = "C:\\dir\\\x95\\name.pac";
  EXPECT_EQ(SplitDriveAndDirectory(path, +leadByte).directory, "\\dir\\");
  EXPECT_EQ(SplitDriveAndDirectory(path).directory, "\\dir\\\x95\\");
}

TEST(DefaultPack, RecordsTheFoundNameAndConfirms) {
  TempDir dir;
  RecordingMessages messages;
  std::string packPath = "old";
  auto find = [](const std::string& pattern) -> std::optional<std::string> {
    EXPECT_EQ(pattern, "C:\\some folder\\MY*.pac");
    return std::string("my pack.pac");
  };
  ASSERT_TRUE(SetDefaultPack("C:\\some folder\\MY*.pac", find, RealFileSystem(), messages, dir.File("Tovik.ini"),
                             packPath));
  EXPECT_EQ(packPath, "C:\\some folder\\my pack.pac");
  EXPECT_EQ(TempDir::Read(dir.File("Tovik.ini")), "C:\\some folder\\my pack.pac\r\n");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "You have just set\n\n     my pack.pac     \n\nas the default Tovik pack.");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Exclamation);
}

TEST(DefaultPack, NothingFoundWritesNothingAndSaysNothing) {
  TempDir dir;
  TempDir::Write(dir.File("Tovik.ini"), "C:\\kept.pac\r\n");
  RecordingMessages messages;
  std::string packPath = "C:\\kept.pac";
  auto find = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
  EXPECT_FALSE(SetDefaultPack("C:\\missing.pac", find, RealFileSystem(), messages, dir.File("Tovik.ini"), packPath));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(packPath, "C:\\kept.pac");
  EXPECT_EQ(TempDir::Read(dir.File("Tovik.ini")), "C:\\kept.pac\r\n");
}

TEST(DefaultPack, SettingsFileThatCannotBeWrittenGivesNoConfirmation) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("Tovik.ini"));
  RecordingMessages messages;
  std::string packPath;
  auto find = [](const std::string&) -> std::optional<std::string> { return std::string("a.pac"); };
  EXPECT_FALSE(SetDefaultPack("a.pac", find, RealFileSystem(), messages, dir.File("Tovik.ini"), packPath));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            "Tovik.scr could not save the path\nof the selected pack because\nit could not open Tovik.ini.");
}

TEST(FindFirstFileName, FindsWildcardsAndPlainNames) {
  TempDir dir;
  TempDir::Write(dir.File("words.pac"), "x");
  EXPECT_EQ(FindFirstFileName(dir.File("words.pac")), "words.pac");
  EXPECT_EQ(FindFirstFileName(dir.File("w*.pac")), "words.pac");
  EXPECT_EQ(FindFirstFileName(dir.File("none*.pac")), std::nullopt);
  EXPECT_EQ(FindFirstFileName(dir.File("missing.pac")), std::nullopt);
}

}  // namespace
