// Making a pack as the dialog and the module ask for it (PackMaker over the
// real file system, in a folder of the test's own): a list with a picture,
// a pack already there whose preferences are kept, a failure that leaves it
// as it was, and a cancel that leaves nothing; and the pictures converted on
// any number of threads coming out as on one.
#include "material/pack_making.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "pack/pack_doc.h"
#include "support/picture_files.h"
#include "support/temp_dir.h"

namespace {

Bytes Photo(int width, int height, unsigned char shade) {
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3, shade);
  return picture_files::Jpeg(width, height, rgb);
}

void WriteBytes(const std::string& path, const Bytes& bytes) { TempDir::Write(path, std::string(bytes.begin(), bytes.end())); }

CPackDoc ReadPack(const std::string& path) {
  std::string bytes = TempDir::Read(path);
  CPackDoc doc;
  EXPECT_TRUE(doc.Read(Bytes(bytes.begin(), bytes.end()))) << path;
  return doc;
}

TEST(PackMaker, ListWithAPictureBecomesAPackBesideIt) {
  TempDir dir;
  WriteBytes(dir.File("photo.jpg"), Photo(800, 600, 200));
  TempDir::Write(dir.File("words.txt"), "the photo\tla photo\tphoto.jpg\nthe moon\tla lune\tmoon.jpg\n");
  PackMaker maker(RealFileSystem());
  std::atomic<bool> cancel{false};
  MaterialResult made = maker.Convert(dir.File("words.txt"), dir.File("words.pac"), cancel);
  ASSERT_EQ(made.outcome, MaterialResult::Outcome::made) << made.failure;
  EXPECT_EQ(made.pairs, 2u);
  EXPECT_EQ(made.pictures, 1u);
  ASSERT_EQ(made.warnings.size(), 1u);
  EXPECT_EQ(made.warnings[0].line, 2);
  EXPECT_NE(made.warnings[0].what.find("moon.jpg"), std::string::npos);
  CPackDoc doc = ReadPack(dir.File("words.pac"));
  ASSERT_NE(doc.FindPair(1), nullptr);
  EXPECT_EQ(doc.FindPair(1)->imageName, PackText("photo.bmp"));
  EXPECT_TRUE(std::filesystem::exists(dir.File("photo.bmp")));
}

TEST(PackMaker, PackThereKeepsItsPreferencesAndAFailureLeavesItAsItWas) {
  TempDir dir;
  TempDir::Write(dir.File("words.txt"), "#min-time1: 9\n#iterations-b: 7\nthe cat\tle chat\n");
  PackMaker maker(RealFileSystem());
  std::atomic<bool> cancel{false};
  ASSERT_EQ(maker.Convert(dir.File("words.txt"), dir.File("words.pac"), cancel).outcome,
            MaterialResult::Outcome::made);
  TempDir::Write(dir.File("words.txt"), "the dog\tle chien\nthe bird\tl'oiseau\n");
  MaterialResult again = maker.Convert(dir.File("words.txt"), dir.File("words.pac"), cancel);
  ASSERT_EQ(again.outcome, MaterialResult::Outcome::made) << again.failure;
  CPackDoc doc = ReadPack(dir.File("words.pac"));
  EXPECT_EQ(doc.FindHeader()->minTime1, 9);
  EXPECT_EQ(doc.FindHeader()->iterationsB, 7);
  EXPECT_EQ(doc.FindHeader()->pairCount, 2);

  const std::string before = TempDir::Read(dir.File("words.pac"));
  TempDir::Write(dir.File("words.txt"), "the dog\tle chien\nlonely\n");
  MaterialResult failed = maker.Convert(dir.File("words.txt"), dir.File("words.pac"), cancel);
  EXPECT_EQ(failed.outcome, MaterialResult::Outcome::failed);
  EXPECT_EQ(failed.failedLine, 2);
  EXPECT_NE(failed.failure.find("no pack was written"), std::string::npos) << failed.failure;
  EXPECT_EQ(TempDir::Read(dir.File("words.pac")), before);
}

TEST(PackMaker, CancelLeavesNoPackAndNoPictures) {
  TempDir dir;
  WriteBytes(dir.File("photo.jpg"), Photo(800, 600, 200));
  TempDir::Write(dir.File("words.txt"), "the photo\tla photo\tphoto.jpg\n");
  PackMaker maker(RealFileSystem());
  std::atomic<bool> cancel{true};
  EXPECT_EQ(maker.Convert(dir.File("words.txt"), dir.File("words.pac"), cancel).outcome,
            MaterialResult::Outcome::cancelled);
  EXPECT_FALSE(std::filesystem::exists(dir.File("words.pac")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("photo.bmp")));

  // Cancelled while it reads the list (a warning is the moment): the same.
  std::atomic<bool> later{false};
  PackRecipe recipe;
  recipe.input = dir.File("words.txt");
  recipe.output = dir.File("words.pac");
  TempDir::Write(dir.File("words.txt"), "the photo\tla photo\tphoto.jpg\nthe moon\tla lune\tmoon.jpg\n");
  PackMade made = MakePack(RealFileSystem(), recipe, [&](int, const std::string&) { later = true; }, &later);
  EXPECT_EQ(made.outcome, MaterialResult::Outcome::cancelled);
  EXPECT_FALSE(std::filesystem::exists(dir.File("words.pac")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("photo.bmp")));
}

TEST(PackPictures, AnyNumberOfThreadsGivesWhatOneGives) {
  TempDir dir;
  constexpr int kPictures = 23;
  for (int k = 0; k < kPictures; ++k) {
    const std::string name = dir.File("p" + std::to_string(k) + ".jpg");
    if (k % 5 == 3) TempDir::Write(name, "\xFF\xD8 not a photo");  // a warning in its place
    else WriteBytes(name, Photo(400 + 10 * k, 300, static_cast<unsigned char>(10 * k)));
  }
  struct Outcome {
    std::vector<std::string> names, warnings, files;
    int converted = 0;
  };
  const auto convert = [&](std::size_t threads) {
    const std::string packDir = dir.File("pack" + std::to_string(threads)) + "/";
    std::filesystem::create_directories(packDir);
    PackPictures pictures(packDir, "", dir.path().string() + "/", {});
    Outcome out;
    for (int k = 0; k < kPictures; ++k) out.names.push_back(pictures.ForRow("p" + std::to_string(k) + ".jpg", k + 1));
    pictures.SetThreads(threads);
    pictures.Convert();
    for (const auto& w : pictures.warnings()) {
      // The warning names the picture's folder, which is the same for both.
      out.warnings.push_back(std::to_string(w.line) + ": " + w.what);
    }
    for (const std::string& name : out.names) out.files.push_back(TempDir::Read(packDir + name));
    out.converted = pictures.converted();
    return out;
  };
  const Outcome one = convert(1), many = convert(8);
  EXPECT_EQ(one.converted, kPictures - 4);
  EXPECT_EQ(many.converted, one.converted);
  EXPECT_EQ(many.names, one.names);
  EXPECT_EQ(many.warnings, one.warnings);
  ASSERT_EQ(one.warnings.size(), 4u);
  EXPECT_EQ(one.warnings.front().substr(0, 3), "4: ") << "in the rows' order";
  EXPECT_EQ(one.warnings.back().substr(0, 4), "19: ");
  EXPECT_EQ(many.files, one.files);

  // Cancelled before it begins, nothing is converted nor written.
  const std::string packDir = dir.File("cancelled") + "/";
  std::filesystem::create_directories(packDir);
  PackPictures pictures(packDir, "", dir.path().string() + "/", {});
  for (int k = 0; k < kPictures; ++k) pictures.ForRow("p" + std::to_string(k) + ".jpg", k + 1);
  std::atomic<bool> cancel{true};
  pictures.Convert(&cancel);
  EXPECT_EQ(pictures.converted(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(packDir));
}

}  // namespace
