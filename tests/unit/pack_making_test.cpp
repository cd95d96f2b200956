// Making a pack as the dialog and the module ask for it (PackMaker over the
// real file system, in a folder of the test's own): a list with a picture,
// a pack already there whose preferences are kept, a failure that leaves it
// as it was, and a cancel that leaves nothing; and the pictures converted on
// any number of threads coming out as on one.
#include "material/pack_making.h"

#include <filesystem>
#include <new>
#include <set>

#include <gtest/gtest.h>

#include "pack/pack_doc.h"
#include "platform/file_replace.h"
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

std::set<std::string> FilesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The real file system, but each write of what a pack is made of (a picture
// and each step of the pack's rewrite) is a step; the failAt-th fails, or
// the pack's write throws, as when memory runs out.
class FaultyFiles final : public FileSystem {
 public:
  explicit FaultyFiles(int failAt, bool throwAtPack = false) : failAt_(failAt), throwAtPack_(throwAtPack) {}
  FileCause ReadAll(const std::string& path, Bytes& out, bool* openFailed) override {
    return real_.ReadAll(path, out, openFailed);
  }
  WriteOutcome CreateAndWrite(const std::string& path, const Bytes& bytes) override {
    return real_.CreateAndWrite(path, bytes);
  }
  FileCause WriteNewFile(const std::string& path, const Bytes& bytes) override {
    if (Fails("picture")) return FileCause::diskFull;
    return real_.WriteNewFile(path, bytes);
  }
  WriteOutcome WriteWhole(const std::string& path, const Bytes& bytes) override {
    if (throwAtPack_) throw std::bad_alloc();
    return WriteWholeFile(path, bytes, [&](RewriteStep step) { return Fails("pack step " + std::to_string(int(step))); });
  }
  int consulted = 0;
  std::string failed;  // the step that failed, empty for none

 private:
  bool Fails(const std::string& step) {
    if (consulted++ != failAt_) return false;
    failed = step;
    return true;
  }
  FileSystem& real_ = RealFileSystem();
  int failAt_;
  bool throwAtPack_;
};

// Fails each write of a pack with pictures in turn, over a pack already there:
// a failed picture is a warning and its pair shows none; a failed step of the
// pack's write leaves the folder as it was, old pack and all.
TEST(MakePack, FailingAnyWriteLeavesTheOldPackOrACompleteNewOne) {
  TempDir dir;
  for (const char* name : {"sun", "moon", "star"}) WriteBytes(dir.File(std::string(name) + ".jpg"), Photo(300, 200, 90));
  TempDir::Write(dir.File("words.txt"), "the sun\tle soleil\tsun.jpg\nthe moon\tla lune\tmoon.jpg\n"
                                        "the star\tl'\xC3\xA9toile\tstar.jpg\n");
  PackRecipe recipe;
  recipe.input = dir.File("words.txt");
  recipe.output = dir.File("words.pac");
  PackRecipe first = recipe;
  first.input = dir.File("old.txt");
  TempDir::Write(dir.File("old.txt"), "the cat\tle chat\n");
  ASSERT_EQ(MakePack(RealFileSystem(), first, [](int, const std::string&) {}).outcome, MaterialResult::Outcome::made);
  const std::string oldPack = TempDir::Read(dir.File("words.pac"));
  const std::set<std::string> before = FilesIn(dir.path());
  std::set<std::string> failedSteps;
  for (int failAt = 0;; ++failAt) {
    FaultyFiles files(failAt);
    std::vector<std::string> warnings;
    PackMade made = MakePack(files, recipe, [&](int, const std::string& what) { warnings.push_back(what); });
    const std::string at = "step " + std::to_string(failAt) + " (" + files.failed + ")";
    if (files.failed.empty()) {  // nothing failed: the complete pack and its pictures
      ASSERT_EQ(made.outcome, MaterialResult::Outcome::made) << made.failure;
      EXPECT_EQ(made.pictures, 3);
      break;
    }
    failedSteps.insert(files.failed);
    if (files.failed == "picture") {
      ASSERT_EQ(made.outcome, MaterialResult::Outcome::made) << at << made.failure;
      EXPECT_EQ(made.pictures, 2) << at;
      ASSERT_EQ(warnings.size(), 1u) << at;
      EXPECT_NE(warnings[0].find("cannot be written (the disk is full); its pair shows none"), std::string::npos)
          << warnings[0];
      // Every picture the new pack names is there, and nothing else is new.
      CPackDoc doc = ReadPack(dir.File("words.pac"));
      std::set<std::string> expected = before;
      for (int key = 1; key <= 3; ++key)
        if (const PackPair* pair = doc.FindPair(key); pair && !pair->imageName.empty())
          expected.insert(pair->imageName.bytes);
      EXPECT_EQ(expected.size(), before.size() + 2) << at;
      EXPECT_EQ(FilesIn(dir.path()), expected) << at;
    } else {
      EXPECT_EQ(made.outcome, MaterialResult::Outcome::failed) << at;
      EXPECT_NE(made.failure.find("; nothing was written"), std::string::npos) << made.failure;
      EXPECT_EQ(TempDir::Read(dir.File("words.pac")), oldPack) << at;
      EXPECT_EQ(FilesIn(dir.path()), before) << at;
    }
    TempDir::Write(dir.File("words.pac"), oldPack);
    for (const std::string& name : FilesIn(dir.path()))
      if (!before.count(name)) std::filesystem::remove(dir.File(name));
  }
  std::set<std::string> expectedSteps = {"picture"};  // a pack written whole over the old one:
  for (RewriteStep step : {RewriteStep::openFile, RewriteStep::createTemp, RewriteStep::writeTemp,
                           RewriteStep::flushTemp, RewriteStep::keepAttributes, RewriteStep::closeTemp,
                           RewriteStep::replace})
    expectedSteps.insert("pack step " + std::to_string(int(step)));
  EXPECT_EQ(failedSteps, expectedSteps);

  // A throw after the pictures were written takes them back too.
  TempDir::Write(dir.File("words.pac"), oldPack);
  for (const std::string& name : FilesIn(dir.path()))
    if (!before.count(name)) std::filesystem::remove(dir.File(name));
  FaultyFiles throwing(-1, true);
  EXPECT_THROW(MakePack(throwing, recipe, [](int, const std::string&) {}), std::bad_alloc);
  EXPECT_EQ(TempDir::Read(dir.File("words.pac")), oldPack);
  EXPECT_EQ(FilesIn(dir.path()), before);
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

// A list of more pairs than a pack holds: the whole file's pack says how
// many the file gives and warns of those left out; each part takes its own
// pairs, as create --split does, without that warning.
TEST(PackMaker, PartsOfALongListTakeTheirOwnPairs) {
  TempDir dir;
  std::string list;
  for (int k = 1; k <= 32767 + 3; ++k) list += "word " + std::to_string(k) + "\tmot " + std::to_string(k) + "\n";
  TempDir::Write(dir.File("words.txt"), list);
  PackMaker maker(RealFileSystem());
  std::atomic<bool> cancel{false};
  MaterialResult whole = maker.Convert(dir.File("words.txt"), dir.File("words.pac"), cancel);
  ASSERT_EQ(whole.outcome, MaterialResult::Outcome::made) << whole.failure;
  EXPECT_EQ(whole.pairs, 32767u);
  EXPECT_EQ(whole.pairsInFile, 32770u);
  ASSERT_EQ(whole.warnings.size(), 1u);
  EXPECT_NE(whole.warnings[0].what.find("3 are left out"), std::string::npos) << whole.warnings[0].what;

  struct Case {
    std::size_t part, pairs;
    const char* first;
  } cases[] = {{1, 32767, "word 1"}, {2, 3, "word 32768"}};
  for (const Case& c : cases) {
    const std::string pack = dir.File("words-" + std::to_string(c.part) + ".pac");
    MaterialResult part = maker.ConvertPart(dir.File("words.txt"), pack, c.part, cancel);
    ASSERT_EQ(part.outcome, MaterialResult::Outcome::made) << part.failure;
    EXPECT_EQ(part.pairs, c.pairs);
    EXPECT_EQ(part.pairsInFile, 32770u);
    EXPECT_TRUE(part.warnings.empty()) << part.warnings[0].what;
    CPackDoc doc = ReadPack(pack);
    EXPECT_EQ(doc.FindHeader()->pairCount, static_cast<std::int16_t>(c.pairs));
    ASSERT_NE(doc.FindPair(1), nullptr);
    EXPECT_EQ(doc.FindPair(1)->string1, PackText(c.first));
  }
  EXPECT_EQ(TempDir::Read(dir.File("words-1.pac")), TempDir::Read(dir.File("words.pac")));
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
    std::uint64_t peak = 0;
  };
  const auto convert = [&](std::size_t threads, std::uint64_t budget = kPictureMemoryBudget) {
    const std::string packDir = dir.File("pack" + std::to_string(threads) + "-" + std::to_string(budget)) + "/";
    std::filesystem::create_directories(packDir);
    PackPictures pictures(packDir, "", dir.path().string() + "/", {});
    Outcome out;
    for (int k = 0; k < kPictures; ++k) out.names.push_back(pictures.ForRow("p" + std::to_string(k) + ".jpg", k + 1));
    pictures.SetThreads(threads);
    pictures.SetMemoryBudget(budget);
    pictures.Convert();
    out.peak = pictures.peakBytes();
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
  // A budget that holds about one picture at a time: the same outcome, and
  // never more in flight than the budget (each picture's file, decoding and
  // scaling being about 1.5 MB here), however many threads.
  constexpr std::uint64_t kTight = 2u << 20;
  const Outcome tight = convert(8, kTight);
  EXPECT_EQ(tight.names, one.names);
  EXPECT_EQ(tight.warnings, one.warnings);
  EXPECT_EQ(tight.files, one.files);
  EXPECT_GT(tight.peak, 0u);
  EXPECT_LE(tight.peak, kTight - kTight / 5);
  EXPECT_GT(many.peak, tight.peak) << "with room, pictures decode side by side";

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
