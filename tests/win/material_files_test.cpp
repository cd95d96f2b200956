// A learner's files in folders the ANSI code page cannot spell, on the real
// file system: UTF-8 paths through the wide calls, a pack's short path for the
// settings file and its long name for a person.
#include <windows.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "material/material_files.h"
#include "pack/ansi_path.h"
#include "platform/files.h"
#include "platform/plain_file.h"
#include "platform/wide_path_win.h"
#include "support/temp_dir.h"

namespace {

const std::string kFolder = "\xD0\x9C\xD0\xBE\xD0\xB8 \xE6\x97\xA5";  // "Мои 日"
const std::string kList = "\xD0\xA1\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x80\xD1\x8C.csv";  // "Словарь.csv"

class FolderInAnyScript : public testing::Test {
 protected:
  void SetUp() override {
    folder = dir.File("") + kFolder + "\\";
    ASSERT_TRUE(MakeFolderUtf8(folder));
    list = folder + kList;
    ASSERT_EQ(WriteNewFileUtf8(list, Bytes{'a', ',', 'b', '\n'}), FileCause::none);
  }
  TempDir dir;
  std::string folder, list;
};

TEST_F(FolderInAnyScript, FilesAreReadWrittenAndComparedByTheirUtf8Paths) {
  EXPECT_TRUE(IsRegularFileUtf8(list));
  EXPECT_FALSE(IsRegularFileUtf8(folder + "missing.csv"));
  EXPECT_EQ(KindOfNameUtf8(list), NameKind::plainFile);
  Bytes read;
  EXPECT_EQ(ReadPlainFileUtf8(list, read, 100), FileCause::none);
  EXPECT_EQ(read, (Bytes{'a', ',', 'b', '\n'}));
  EXPECT_EQ(RealFileSystem().ReadAllUtf8(list, read), FileCause::none);
  EXPECT_TRUE(SameFileUtf8(list, folder + "." + "\\" + kList));
  EXPECT_EQ(MayWriteUtf8(folder + "new.pac", true), FileCause::none);
  FileCause cause = FileCause::generic;
  std::unique_ptr<FileInParts> parts = RealFileSystem().OpenInParts(list, cause);
  ASSERT_NE(parts, nullptr) << CauseText(cause);
  char second = 0;
  std::size_t got = 0;
  EXPECT_EQ(parts->ReadAt(1, &second, 1, got), FileCause::none);
  EXPECT_EQ(second, ',');
  parts.reset();
  RemoveMadeFileUtf8(list);
  EXPECT_EQ(KindOfNameUtf8(list), NameKind::missing);
}

// The settings file's form is the short path, where Wine and Windows keep
// one; a person reads the long name, also of a pack not made yet.
TEST_F(FolderInAnyScript, APacksShortPathIsRecordedAndItsLongNameShown) {
  const std::optional<std::string> recorded = PackPathFromUtf8(list);
  ASSERT_TRUE(recorded.has_value());
  EXPECT_EQ(recorded->find("\xD0"), std::string::npos);
  EXPECT_NE(GetFileAttributesA(recorded->c_str()), INVALID_FILE_ATTRIBUTES) << *recorded;
  EXPECT_EQ(Utf8FromPackPath(*recorded), list);
  const std::optional<std::string> shortFolder = PackPathFromUtf8(folder.substr(0, folder.size() - 1));
  ASSERT_TRUE(shortFolder.has_value());
  EXPECT_EQ(Utf8FromPackPath(*shortFolder + "\\new.pac"), folder + "new.pac");
  EXPECT_FALSE(PackPathFromUtf8(folder + "missing \xD0\xB9.pac").has_value()) << "no short name without a file";
}

}  // namespace
