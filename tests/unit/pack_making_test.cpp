// Making a pack as the dialog and the module ask for it (PackMaker over the
// real file system, in a folder of the test's own): a list with a picture,
// a pack already there whose preferences are kept, a failure that leaves it
// as it was, and a cancel that leaves nothing; every read and write of a
// list's and a package's making failed in turn; and the pictures converted
// on any number of threads coming out as on one.
#include "material/pack_making.h"

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <set>

#include <gtest/gtest.h>

#include "material/material_files.h"
#include "pack/pack_doc.h"
#include "platform/file_replace.h"
#include "support/picture_files.h"
#include "support/temp_dir.h"
#include "support/zip_bytes.h"

namespace {

Bytes Photo(int width, int height, unsigned char shade) {
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3, shade);
  return picture_files::Jpeg(width, height, rgb);
}

// A photo of noise, whose file is about as large as a camera's for its
// size (what the pictures held at once are bounded by).
Bytes NoisyPhoto(int width, int height, unsigned char shade) {
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
  std::uint32_t noise = shade + 1u;
  for (unsigned char& c : rgb) c = static_cast<unsigned char>(shade + ((noise = noise * 1664525u + 1013904223u) >> 26));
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

// A package of basic notes, each with its picture, in the older generation
// (a collection.anki2 database beside a JSON media map), as its program
// lays it out.
std::string PackageOf(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& notes,
                      const std::vector<std::pair<std::string, Bytes>>& media) {
  const std::string database = dir.File("collection-made.anki2");
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
  std::string sql =
      "CREATE TABLE col (id integer primary key, crt integer not null, mod integer not null, scm integer not null,"
      "  ver integer not null, dty integer not null, usn integer not null, ls integer not null, conf text not null,"
      "  models text not null, decks text not null, dconf text not null, tags text not null);"
      "CREATE TABLE notes (id integer primary key, guid text not null, mid integer not null, mod integer not null,"
      "  usn integer not null, tags text not null, flds text not null, sfld integer not null, csum integer not null,"
      "  flags integer not null, data text not null);"
      "CREATE TABLE cards (id integer primary key, nid integer not null, did integer not null, ord integer not null,"
      "  mod integer not null, usn integer not null, type integer not null, queue integer not null,"
      "  due integer not null, ivl integer not null, factor integer not null, reps integer not null,"
      "  lapses integer not null, left integer not null, odue integer not null, odid integer not null,"
      "  flags integer not null, data text not null);"
      "INSERT INTO col VALUES (1, 0, 0, 0, 11, 0, 0, 0, '{}', '{\"1001\": {\"id\": 1001, \"name\": \"Basic\","
      "  \"type\": 0, \"flds\": [{\"name\": \"Front\", \"ord\": 0}, {\"name\": \"Back\", \"ord\": 1}]}}',"
      "  '{\"1\": {\"id\": 1, \"name\": \"Default\"}}', '{}', '{}');";
  for (std::size_t k = 0; k < notes.size(); ++k) {
    const std::string id = std::to_string(k + 1);
    sql += "INSERT INTO notes VALUES (" + id + ", 'g" + id + "', 1001, 0, 0, '', '" + notes[k].first + "\x1f" +
           notes[k].second + "', 0, 0, 0, '');";
    sql += "INSERT INTO cards VALUES (" + id + ", " + id + ", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '');";
  }
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
  std::vector<zip_bytes::Entry> entries = {{"collection.anki2", TempDir::Read(database)}};
  std::string map;
  for (std::size_t k = 0; k < media.size(); ++k) {
    map += (map.empty() ? "{" : ", ") + ("\"" + std::to_string(k) + "\": \"" + media[k].first + "\"");
    entries.push_back({std::to_string(k), std::string(media[k].second.begin(), media[k].second.end()), true});
  }
  entries.push_back({"media", map + "}"});
  std::filesystem::remove(database);
  return zip_bytes::Zip(entries);
}

// The real file system, but each write of what a pack is made of (a picture
// and each step of the pack's rewrite), each read and write of a package's
// file and of what it unpacks, and, when asked, each read of a picture is a
// step; the failAt-th fails, or the pack's write throws, as when memory runs
// out. Pictures are read on several threads, so the steps are counted under
// a lock.
class FaultyFiles final : public FileSystem {
 public:
  explicit FaultyFiles(int failAt, bool throwAtPack = false, bool failPictureReads = false)
      : failAt_(failAt), throwAtPack_(throwAtPack), failPictureReads_(failPictureReads) {}
  FileCause ReadAll(const std::string& path, Bytes& out, bool* openFailed) override {
    return real_.ReadAll(path, out, openFailed);
  }
  WriteOutcome CreateAndWrite(const std::string& path, const Bytes& bytes) override {
    return real_.CreateAndWrite(path, bytes);
  }
  FileCause ReadPlainFile(const std::string& path, Bytes& out, std::uint64_t maxBytes, bool followLinks) override {
    if (failPictureReads_ && Fails("picture read")) return FileCause::hardIO;
    return real_.ReadPlainFile(path, out, maxBytes, followLinks);
  }
  FileCause WriteNewFile(const std::string& path, const Bytes& bytes) override {
    const bool unpacked = !unpackedInto.empty() && path.starts_with(unpackedInto);
    if (Fails(unpacked ? "unpacked picture" : "picture")) return FileCause::diskFull;
    return real_.WriteNewFile(path, bytes);
  }
  WriteOutcome WriteWholeInPieces(const std::string& path, const ContentWriter& content) override {
    if (throwAtPack_) throw std::bad_alloc();
    return WriteWholeFile(path, content,
                          [&](RewriteStep step) { return Fails("pack step " + std::to_string(int(step))); });
  }
  std::unique_ptr<FileInParts> OpenInParts(const std::string& path, FileCause& cause) override {
    // The old pack's preferences are read as any file is, without a step.
    if (path.ends_with(".pac")) return real_.OpenInParts(path, cause);
    const std::string what = IsSpool(path) ? "pairs" : "package";
    if (Fails(IsSpool(path) ? "pairs reopen" : "package open")) {
      cause = FileCause::sharingViolation;
      return nullptr;
    }
    std::unique_ptr<FileInParts> real = real_.OpenInParts(path, cause);
    return real ? std::make_unique<Parts>(*this, std::move(real), what) : nullptr;
  }
  std::unique_ptr<FileInPieces> CreateInPieces(const std::string& path, FileCause& cause) override {
    const std::string what = IsSpool(path) ? "pairs" : "collection";
    (IsSpool(path) ? spooledInto : unpackedInto) = FolderOf(path);
    if (Fails(what + " open")) {
      cause = FileCause::accessDenied;
      return nullptr;
    }
    std::unique_ptr<FileInPieces> real = real_.CreateInPieces(path, cause);
    return real ? std::make_unique<Pieces>(*this, std::move(real), what) : nullptr;
  }
  int consulted = 0;
  std::string failed;        // the step that failed, empty for none
  std::string unpackedInto;  // the folder a package was unpacked into, empty for none
  std::string spooledInto;   // the folder the pairs waited in for the pack's write, empty for none

 private:
  class Parts final : public FileInParts {
   public:
    Parts(FaultyFiles& files, std::unique_ptr<FileInParts> real, std::string what)
        : files_(files), real_(std::move(real)), what_(std::move(what)) {}
    std::uint64_t Size() const override { return real_->Size(); }
    FileCause ReadAt(std::uint64_t offset, void* into, std::size_t size, std::size_t& got) override {
      got = 0;
      return files_.Fails(what_ + " read") ? FileCause::hardIO : real_->ReadAt(offset, into, size, got);
    }

   private:
    FaultyFiles& files_;
    std::unique_ptr<FileInParts> real_;
    std::string what_;
  };
  class Pieces final : public FileInPieces {
   public:
    Pieces(FaultyFiles& files, std::unique_ptr<FileInPieces> real, std::string what)
        : files_(files), real_(std::move(real)), what_(std::move(what)) {}
    FileCause Write(const void* data, std::size_t size) override {
      return files_.Fails(what_ + " write") ? FileCause::diskFull : real_->Write(data, size);
    }
    FileCause Finish() override {
      const FileCause real = real_->Finish();
      return files_.Fails(what_ + " finish") ? FileCause::diskFull : real;
    }

   private:
    FaultyFiles& files_;
    std::unique_ptr<FileInPieces> real_;
    std::string what_;
  };

  // The file MakePack keeps the pairs in until the pack is written.
  static bool IsSpool(const std::string& path) { return path.ends_with("/.pairs") || path.ends_with("\\.pairs"); }

  bool Fails(const std::string& step) {
    std::lock_guard<std::mutex> hold(lock_);
    if (consulted++ != failAt_) return false;
    failed = step;
    return true;
  }
  FileSystem& real_ = RealFileSystem();
  std::mutex lock_;
  int failAt_;
  bool throwAtPack_;
  bool failPictureReads_;
};

// Fails each write of a pack with pictures in turn, over a pack already there:
// a failed picture is a warning and its pair shows none; a failed step of the
// pack's write, or of keeping its pairs until then, leaves the folder as it
// was, old pack and all, and the temporary folder of the pairs is gone.
TEST(MakePack, FailingAnyWriteLeavesTheOldPackOrACompleteNewOne) {
  TempDir dir;
  for (const char* name : {"sun", "moon", "star"}) WriteBytes(dir.File(std::string(name) + ".jpg"), Photo(300, 200, 90));
  TempDir::Write(dir.File("words.txt"), "the sun\tle soleil\tsun.jpg\nthe moon\tla lune\tmoon.jpg\n"
                                        "the star\tl'\xC3\xA9toile\tstar.jpg\n");
  PackRecipe recipe;
  recipe.input = dir.File("words.txt");
  recipe.output = dir.File("words.pac");
  recipe.pairBytesInMemory = 0;  // every step of keeping the pairs on disk too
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
    ASSERT_FALSE(files.spooledInto.empty()) << at;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(files.spooledInto))) << at << files.spooledInto;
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
      // The pairs kept before anything is written, or the pack's write.
      const bool keeping = files.failed.starts_with("pairs ") && files.failed != "pairs read";
      EXPECT_NE(made.failure.find(keeping ? "its pairs could not be written into the temporary folder"
                                          : "; nothing was written"),
                std::string::npos)
          << at << ": " << made.failure;
      EXPECT_EQ(TempDir::Read(dir.File("words.pac")), oldPack) << at;
      EXPECT_EQ(FilesIn(dir.path()), before) << at;
    }
    TempDir::Write(dir.File("words.pac"), oldPack);
    for (const std::string& name : FilesIn(dir.path()))
      if (!before.count(name)) std::filesystem::remove(dir.File(name));
  }
  // Its pairs kept on disk, then a pack written whole over the old one from them:
  std::set<std::string> expectedSteps = {"pairs open", "pairs write", "pairs finish", "pairs reopen",
                                         "picture",    "pairs read"};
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

// Fails each read and write of a package with pictures in turn, over a pack
// already there: the package's file read again, its collection unpacked, its
// pictures unpacked, read and converted, and the pack written. A failure
// that touches one picture is a warning and its pair shows none; any other
// names its cause and leaves the folder as it was, old pack and all. Either
// way the temporary folder the package was unpacked into is gone.
TEST(MakePack, FailingAnyReadOrWriteOfAPackageLeavesNothingBehind) {
  TempDir dir;
  const std::string package = PackageOf(dir,
                                        {{"the sun", "le soleil<img src=\"sun.jpg\">"},
                                         {"the moon", "la lune<img src=\"moon.jpg\">"},
                                         {"the star", "une \xC3\xA9toile<img src=\"star.jpg\">"}},
                                        {{"sun.jpg", Photo(300, 200, 90)},
                                         {"moon.jpg", Photo(300, 200, 120)},
                                         {"star.jpg", Photo(300, 200, 150)}});
  TempDir::Write(dir.File("sky.apkg"), package);
  TempDir::Write(dir.File("old.txt"), "the cat\tle chat\n");
  PackRecipe recipe;
  recipe.input = dir.File("sky.apkg");
  recipe.pairBytesInMemory = 0;  // every step of keeping the pairs on disk too
  recipe.output = dir.File("sky.pac");
  PackRecipe first = recipe;
  first.input = dir.File("old.txt");
  ASSERT_EQ(MakePack(RealFileSystem(), first, [](int, const std::string&) {}).outcome, MaterialResult::Outcome::made);
  const std::string oldPack = TempDir::Read(recipe.output);
  const std::set<std::string> before = FilesIn(dir.path());
  // What a failed step says: in the one warning when the pack is made
  // without that picture, else in the failure.
  const std::map<std::string, std::string> says = {
      {"package open", "cannot be opened again to unpack its pictures (another program has it open)"},
      {"package read", " be read "},  // again, or from the file
      {"collection open", "its collection could not be written into the temporary folder"},
      {"collection write", "its collection could not be written into the temporary folder"},
      {"collection finish", "its collection could not be written into the temporary folder"},
      {"pairs open", "its pairs could not be written into the temporary folder"},
      {"pairs write", "its pairs could not be written into the temporary folder"},
      {"pairs finish", "its pairs could not be written into the temporary folder"},
      {"pairs reopen", "its pairs could not be written into the temporary folder"},
      {"pairs read", "cannot be written (an input or output error"},
      {"unpacked picture", "could not take it (the disk is full); its pair is made without it"},
      {"picture read", "cannot be read ("},
      {"picture", "cannot be written (the disk is full); its pair shows none"},
  };
  std::set<std::string> failedSteps, warnedSteps;
  for (int failAt = 0;; ++failAt) {
    FaultyFiles files(failAt, false, true);
    std::vector<std::string> warnings;
    PackMade made = MakePack(files, recipe, [&](int, const std::string& what) { warnings.push_back(what); });
    const std::string at = "step " + std::to_string(failAt) + " (" + files.failed + ")";
    ASSERT_FALSE(files.unpackedInto.empty()) << at;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(files.unpackedInto))) << at << files.unpackedInto;
    if (files.failed.empty()) {  // nothing failed: the complete pack and its pictures
      ASSERT_EQ(made.outcome, MaterialResult::Outcome::made) << made.failure;
      EXPECT_EQ(made.pictures, 3);
      EXPECT_TRUE(warnings.empty());
      break;
    }
    failedSteps.insert(files.failed);
    const std::string said = says.count(files.failed) ? says.at(files.failed) : "; nothing was written";
    if (made.outcome == MaterialResult::Outcome::made) {
      warnedSteps.insert(files.failed);
      EXPECT_EQ(made.pictures, 2) << at;
      ASSERT_EQ(warnings.size(), 1u) << at;
      EXPECT_NE(warnings[0].find(said), std::string::npos) << at << ": " << warnings[0];
      // Every picture the new pack names is there, and nothing else is new.
      CPackDoc doc = ReadPack(recipe.output);
      std::set<std::string> expected = before;
      for (int key = 1; key <= 3; ++key)
        if (const PackPair* pair = doc.FindPair(key); pair && !pair->imageName.empty())
          expected.insert(pair->imageName.bytes);
      EXPECT_EQ(expected.size(), before.size() + 2) << at;
      EXPECT_EQ(FilesIn(dir.path()), expected) << at;
    } else {
      EXPECT_EQ(made.outcome, MaterialResult::Outcome::failed) << at;
      EXPECT_NE(made.failure.find(said), std::string::npos) << at << ": " << made.failure;
      EXPECT_NE(made.failure.find(" was written"), std::string::npos) << at << ": " << made.failure;
      EXPECT_EQ(TempDir::Read(recipe.output), oldPack) << at;
      EXPECT_EQ(FilesIn(dir.path()), before) << at;
    }
    TempDir::Write(recipe.output, oldPack);
    for (const std::string& name : FilesIn(dir.path()))
      if (!before.count(name)) std::filesystem::remove(dir.File(name));
  }
  std::set<std::string> expectedSteps;
  for (const auto& [step, what] : says) expectedSteps.insert(step);
  for (RewriteStep step : {RewriteStep::openFile, RewriteStep::createTemp, RewriteStep::writeTemp,
                           RewriteStep::flushTemp, RewriteStep::keepAttributes, RewriteStep::closeTemp,
                           RewriteStep::replace})
    expectedSteps.insert("pack step " + std::to_string(int(step)));
  EXPECT_EQ(failedSteps, expectedSteps);
  // The package's file failing as a picture is unpacked costs that picture only.
  EXPECT_EQ(warnedSteps, (std::set<std::string>{"package read", "unpacked picture", "picture read", "picture"}));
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
    else WriteBytes(name, NoisyPhoto(400 + 10 * k, 300, static_cast<unsigned char>(10 * k)));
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
  // A budget that holds about two pictures at a time: the same outcome, and
  // never more in flight than the budget (each picture's file, decoding and
  // scaling being about 0.7 MB here), however many threads.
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
