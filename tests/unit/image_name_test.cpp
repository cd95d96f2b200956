/*
 * Follows an image name from a pack to the file it stands for: the text is normalised, split into
 * parts that may not leave the pack's folder, matched against the names on disk, and the file
 * found is measured. The first two tests are plain tables of input and expected result. The file
 * look-up tests work on a real folder tree in a temporary directory, with a fake measurer that
 * records each path it is asked about. Those and the last test, on a pack's own folder, are not
 * built on Windows.
 */
#include "pack/image_name.h"

#include <gtest/gtest.h>

#include <map>

#include "support/temp_dir.h"

namespace {

struct NormaliseCase {
  PackText name;
  PackText normalised;
};

// Trimming has to come before the check for the extension: "cat.bmp   " becomes "cat.bmp", where
// the other order would give "cat.bmp   .bmp". Only a .bmp ending counts as the extension, so
// "cat.jpg" gains a second one.
TEST(NormaliseImageName, TrimsTheEndLowersAndAddsTheExtension) {
  const NormaliseCase cases[] = {
      {"Cat.BMP", "cat.bmp"},
      {"cat", "cat.bmp"},
      {"cat.bmp   ", "cat.bmp"},
      {"cat.bmp\t\n\v\f\r ", "cat.bmp"},
      {"cat.jpg", "cat.jpg.bmp"},
      {"none", "none.bmp"},
      {"bmp", "bmp.bmp"},
      {".bmp", ".bmp"},
      {"  cat", "  cat.bmp"},                    // leading blanks stay
      {"\tcat ", "\tcat.bmp"},
      {"Sub\\Dog.Bmp", "sub\\dog.bmp"},
      {"CAF\xC9", "caf\xE9.bmp"},                // lower case by the code page
      {"cat\xA0", "cat\xA0.bmp"},                // no-break space is not white space
      {"", ""},
      {"   ", ""},
      {"\t\r\n", ""},
      {PackText::Wide(u"\u00C9t\u00E9 "), PackText::Wide(u"\u00E9t\u00E9.bmp")},
      {PackText::Wide(u"\u043A\u043E\u0442.BMP"), PackText::Wide(u"\u043A\u043E\u0442.bmp")},
      {PackText::Wide(u" \t"), PackText::Wide(u"")},
  };
  for (const NormaliseCase& c : cases) {
    EXPECT_EQ(NormaliseImageName(c.name), c.normalised) << c.name.bytes;
    // Ties the two functions together: a name stands for no image exactly when it normalises to
    // nothing. "none" therefore counts as an image name here.
    EXPECT_EQ(NamesNoImage(c.name), c.normalised.empty()) << c.name.bytes;
  }
}

// The parts are UTF-16 for 8-bit and wide names alike, so both kinds share one form of expected
// result.
struct PartsCase {
  PackText name;
  std::optional<std::vector<std::u16string>> parts;  // nothing: refused
};

// In "sub\\..\\cat.bmp" the ".." takes back "sub" and leaves "cat.bmp"; with a second ".." there
// is nothing left to take back and the name is refused. A doubled separator inside a name is
// skipped, but one at the start makes the name absolute. A device name counts up to the first dot
// and in folders too, so "con.bmp.d\\x.bmp" is refused while "console.bmp" passes.
TEST(ImageNameParts, KeepsNamesInsideThePacksFolder) {
  using P = std::vector<std::u16string>;
  const PartsCase cases[] = {
      {"cat.bmp", P{u"cat.bmp"}},
      {"  cat.bmp", P{u"  cat.bmp"}},
      {"sub\\cat.bmp", P{u"sub", u"cat.bmp"}},
      {"sub/deeper\\cat.bmp", P{u"sub", u"deeper", u"cat.bmp"}},
      {"sub\\..\\cat.bmp", P{u"cat.bmp"}},
      {".\\cat.bmp", P{u"cat.bmp"}},
      {"sub\\\\cat.bmp", P{u"sub", u"cat.bmp"}},
      {"...bmp", P{u"...bmp"}},
      {"con.bmp.d\\x.bmp", std::nullopt},
      {"console.bmp", P{u"console.bmp"}},
      {"com10.bmp", P{u"com10.bmp"}},
      {"com0.bmp", P{u"com0.bmp"}},
      {"caf\xE9.bmp", P{u"caf\u00E9.bmp"}},
      {PackText::Wide(u"\u043A\u043E\u0442.bmp"), P{u"\u043A\u043E\u0442.bmp"}},
      // Climbing out of the folder.
      {"..\\cat.bmp", std::nullopt},
      {"../cat.bmp", std::nullopt},
      {"sub\\..\\..\\cat.bmp", std::nullopt},
      {"...\\cat.bmp", std::nullopt},   // Windows drops trailing dots: this is ".."
      {".. \\cat.bmp", std::nullopt},
      {". .\\cat.bmp", std::nullopt},
      // Absolute names, drives and UNC names.
      {"\\windows\\win.bmp", std::nullopt},
      {"/etc/passwd.bmp", std::nullopt},
      {"\\\\server\\share\\cat.bmp", std::nullopt},
      {"\\\\?\\C:\\cat.bmp", std::nullopt},
      {"C:\\cat.bmp", std::nullopt},
      {"C:cat.bmp", std::nullopt},
      {"c:..\\cat.bmp", std::nullopt},
      // Streams.
      {"cat.bmp:hidden", std::nullopt},
      {"cat.txt:stream.bmp", std::nullopt},
      {"cat.bmp::$data.bmp", std::nullopt},
      // Devices, with or without extension or trailing blanks, in any case.
      {"con.bmp", std::nullopt},
      {"CON.bmp", std::nullopt},
      {"nul.bmp", std::nullopt},
      {"prn.bmp", std::nullopt},
      {"aux.bmp", std::nullopt},
      {"com1.bmp", std::nullopt},
      {"com9.bmp", std::nullopt},
      {"lpt1.bmp", std::nullopt},
      {"LPT9.bmp", std::nullopt},
      {"com\xB9.bmp", std::nullopt},
      {"nul .bmp", std::nullopt},
      {"nul.txt.bmp", std::nullopt},
      {"sub\\aux.bmp", std::nullopt},
      {"conin$.bmp", std::nullopt},
      {"conout$.bmp", std::nullopt},
      {PackText::Wide(u"NUL.bmp"), std::nullopt},
      // A NUL character would cut the path short.
      {PackText(std::string("cat\0.bmp", 8)), std::nullopt},
      {"", std::nullopt},
  };
  for (const PartsCase& c : cases) EXPECT_EQ(ImageNameParts(c.name), c.parts) << c.name.bytes;
}

// A measurer that knows the sizes of some paths.
#ifndef _WIN32  // the native look-up of names in any case; on Windows the file system ignores case itself
class FakeMeasurer final : public ImageMeasurer {
 public:
  // An unknown path fails without touching width or height, so any zeros a test then sees come
  // from the caller.
  bool Measure(const PlatformPath& path, int& width, int& height) override {
    // Recorded before the look-up, so that failed requests are listed too.
    asked.push_back(path.bytes);
    auto found = sizes.find(path.bytes);
    if (found == sizes.end()) return false;
    width = found->second.first;
    height = found->second.second;
    return true;
  }
  std::map<std::string, std::pair<int, int>> sizes;
  std::vector<std::string> asked;
};

// Each test gets a tree of its own, so files added by one are not seen by another. Outside lies
// beside Pack and holds a real file: a name that climbs out would find something if it were not
// refused.
class ImageFiles : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.path() / "Pack" / "Sub Folder");
    std::filesystem::create_directories(dir.path() / "Outside");
    for (const char* file : {"Pack/Cat.BMP", "Pack/dog.bmp", "Pack/Sub Folder/Bird.bmp", "Pack/  Lead.bmp",
                             "Pack/Caf\xC3\xA9.bmp", "Pack/\xD0\x9A\xD0\xBE\xD1\x82.bmp", "Outside/secret.bmp"})
      TempDir::Write(dir.File(file), "x");
  }
  // Ends in a slash, as a folder from PackFolderOf does, so a relative name can be appended
  // directly.
  std::string PackDir() const { return dir.File("Pack") + "/"; }

  TempDir dir;
};

struct LookupCase {
  PackText name;
  std::optional<std::string> found;  // relative to the pack's folder
};

TEST_F(ImageFiles, FindsEachPartWithoutRegardToCase) {
  const LookupCase cases[] = {
      {"cat.bmp", "Cat.BMP"},
      {"dog.bmp", "dog.bmp"},
      {"sub folder\\bird.bmp", "Sub Folder/Bird.bmp"},
      {"sub folder/../cat.bmp", "Cat.BMP"},
      {"  lead.bmp", "  Lead.bmp"},
      {"lead.bmp", std::nullopt},                    // leading blanks are part of the name
      {"caf\xE9.bmp", "Caf\xC3\xA9.bmp"},            // an 8-bit name in the code page
      {PackText::Wide(u"\u043A\u043E\u0442.bmp"), std::nullopt},  // Cyrillic capitals are not lowered here
      {PackText::Wide(u"\u041A\u043E\u0442.bmp"), "\xD0\x9A\xD0\xBE\xD1\x82.bmp"},
      {"missing.bmp", std::nullopt},
      {"..\\outside\\secret.bmp", std::nullopt},
      {"nothere\\cat.bmp", std::nullopt},
  };
  for (const LookupCase& c : cases) {
    std::optional<PlatformPath> path = ImageFilePath(PackDir(), c.name);
    if (!c.found) {
      EXPECT_FALSE(path.has_value()) << c.name.bytes;
      continue;
    }
    // Stops the test here on failure, since the next lines dereference the path.
    ASSERT_TRUE(path.has_value()) << c.name.bytes;
    EXPECT_FALSE(path->wide);
    EXPECT_EQ(path->bytes, PackDir() + *c.found);
  }
}

// With Cat.BMP from SetUp, three files now match, which needs a file system that tells case apart.
// "CAt.bmp" equals none of them exactly, and "CAT.bmp" sorts first because capitals come before
// small letters in byte order.
TEST_F(ImageFiles, PrefersTheExactNameAmongSeveralMatches) {
  TempDir::Write(dir.File("Pack/cat.bmp"), "y");
  TempDir::Write(dir.File("Pack/CAT.bmp"), "z");
  EXPECT_EQ(ImageFilePath(PackDir(), "cat.bmp")->bytes, PackDir() + "cat.bmp");
  EXPECT_EQ(ImageFilePath(PackDir(), "CAt.bmp")->bytes, PackDir() + "CAT.bmp");  // first in byte order
}

TEST_F(ImageFiles, MeasuresFoundFilesAndNothingElse) {
  FakeMeasurer measurer;
  measurer.sizes[PackDir() + "Cat.BMP"] = {64, 48};
  // Has a size on purpose: if the refused name were measured after all, the result would be 1 by 1
  // instead of 0 by 0.
  measurer.sizes[dir.File("Outside/secret.bmp")] = {1, 1};
  struct Case {
    PackText name;
    int width, height;
  };
  const Case cases[] = {
      {"cat.bmp", 64, 48},
      {"dog.bmp", 0, 0},                       // exists but does not load
      {"missing.bmp", 0, 0},
      {"..\\outside\\secret.bmp", 0, 0},       // refused before any look-up
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that MeasureImage itself writes the zeros on failure.
    int width = -1, height = -1;
    MeasureImage(PackDir(), c.name, measurer, width, height);
    EXPECT_EQ(width, c.width) << c.name.bytes;
    EXPECT_EQ(height, c.height) << c.name.bytes;
  }
  EXPECT_EQ(measurer.asked, (std::vector<std::string>{PackDir() + "Cat.BMP", PackDir() + "dog.bmp"}));
}

TEST_F(ImageFiles, AnEmptyFolderMeansTheCurrentOne) {
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path() / "Pack");
  std::optional<PlatformPath> path = ImageFilePath("", "cat.bmp");
  // The current directory belongs to the whole process, so it is put back before the assertion
  // that could leave the test early.
  std::filesystem::current_path(previous);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->bytes, "Cat.BMP");
}

TEST(PackFolderOf, IsThePathUpToItsLastSlashOrEmptyForABareName) {
  const std::pair<const char*, const char*> cases[] = {
      {"/home/ann/packs/words.pac", "/home/ann/packs/"},
      {"packs/words.pac", "packs/"},
      {"/words.pac", "/"},
      {"words.pac", ""},
      {"", ""},
  };
  for (const auto& [path, folder] : cases) EXPECT_EQ(PackFolderOf(path), folder) << path;
}

#endif
}  // namespace
