/*
 * Drives a PackSession through loading a pack and stepping through its pairs, using real files in
 * a temporary folder. Messages are recorded and image sizes come from a table, so each test can
 * compare exactly what the user would be told and what the session holds afterwards. Most stepping
 * tests first load a built pack and then overwrite the session's order, which makes the sequence
 * of pairs known. Loading has to succeed before that, because it sizes the order.
 */
#include "pack/pack_session.h"

#include "pack/pack_messages.h"

#include <fcntl.h>
#ifndef _WIN32
#include <sys/file.h>
#endif
#include <unistd.h>

#include <map>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/failing_read.h"
#include "support/pack_bytes.h"
#include "support/recording_messages.h"
#include "support/temp_dir.h"

namespace {

// Held as a std::string so that it can be joined to string literals with +.
const std::string kHint = kEnterHint;

// Answers from a table instead of opening images, so the image files in these tests need no real
// picture data.
class FakeMeasurer final : public ImageMeasurer {
 public:
  // An unknown path returns false and leaves width and height as the caller set them.
  bool Measure(const PlatformPath& path, int& width, int& height) override {
    auto found = sizes.find(path.bytes);
    if (found == sizes.end()) return false;
    std::tie(width, height) = found->second;
    return true;
  }
  // Keyed by the exact path, letter case included, so a size that turns up in the session also
  // proves which path it asked for.
  std::map<std::string, std::pair<int, int>> sizes;
};

class Session : public testing::Test {
 protected:
  void SetUp() override {
    session.m_strPackPath = dir.File("words.pac");
    // The closing slash matters: the tests build image paths by putting the name straight after
    // this folder.
    session.m_strPackDir = dir.path().string() + "/";
  }
  void WritePack(const Bytes& bytes) { TempDir::Write(session.m_strPackPath, AsString(bytes)); }
  bool Load() { return session.LoadPack(RealFileSystem(), messages); }
  // Loads a pack and fills the order with the given pair numbers.
  void LoadWithOrder(const PackEntries& entries, const std::vector<int>& order) {
    WritePack(BuildPack(entries));
    ASSERT_TRUE(Load());
    // Slot 0 belongs to no pair, hence the extra element. The check also keeps the copy below
    // inside the vector; when it fails it leaves only this helper, not the calling test.
    ASSERT_EQ(session.m_order.size(), order.size() + 1);
    std::copy(order.begin(), order.end(), session.m_order.begin() + 1);
  }

  TempDir dir;
  PackSession session;
  RecordingMessages messages;
  FakeMeasurer measurer;
};

// One pack file and the outcome of loading it; the icon counts only when a message is expected.
struct LoadCase {
  const char* name;
  std::optional<Bytes> file;       // nothing: no file at all
  const char* message;             // nullptr: loads; otherwise the text after the path
  MessageIcon icon;
};

TEST_F(Session, LoadPackChecksThePack) {
  Bytes twoPairs = PackBytes(kTwoPairPack);
  Bytes cut(twoPairs.begin(), twoPairs.end() - 1);
  // Pairs 1 and 2 of 3 are refused but pairs 1 and 3 of 3 load: a gap before the last pair doesn't
  // stop the load and comes to light only when NextPair reaches it.
  const LoadCase cases[] = {
      {"the two-pair example", twoPairs, nullptr, MessageIcon::Stop},
      {"no file", std::nullopt, "", MessageIcon::Exclamation},
      {"the example cut short", cut, "\nis defective!", MessageIcon::Stop},
      {"an empty file", Bytes{}, "\nis defective!", MessageIcon::Stop},
      {"a double wide marker", PackBytes("01 00 01 00 FF FE FF FF FE FF 00"), "\nis defective!", MessageIcon::Stop},
      {"two empty maps", PackBytes("00 00 00 00"), "\nis defective!", MessageIcon::Stop},
      {"a header under key 2 only", BuildPack({{{2, HeaderWithPairs(2)}}, NumberedPairs(1, 2)}), "\nis defective!",
       MessageIcon::Stop},
      {"pairCount 0", BuildPack({{{1, HeaderWithPairs(0)}}, NumberedPairs(1, 2)}), "\ncontains no pairs!",
       MessageIcon::Stop},
      {"pairCount -5", BuildPack({{{1, HeaderWithPairs(-5)}}, NumberedPairs(1, 2)}), "\ncontains no pairs!",
       MessageIcon::Stop},
      {"pairs 1 and 2 of 3", BuildPack({{{1, HeaderWithPairs(3)}}, NumberedPairs(1, 2)}), "\nis incomplete!",
       MessageIcon::Stop},
      {"pairs 1 and 3 of 3", BuildPack({{{1, HeaderWithPairs(3)}}, {{1, PackPair{}}, {3, PackPair{}}}}), nullptr,
       MessageIcon::Stop},
  };
  for (const LoadCase& c : cases) {
    // All cases share one path, so without this the "no file" case would find the two-pair example
    // written just before it.
    std::filesystem::remove(session.m_strPackPath);
    if (c.file) WritePack(*c.file);
    messages.shown.clear();
    bool loaded = Load();
    // The document exists even after a failed load.
    EXPECT_NE(session.m_pPackDoc, nullptr) << c.name;
    if (!c.message) {
      EXPECT_TRUE(loaded) << c.name;
      EXPECT_TRUE(messages.shown.empty()) << c.name;
      continue;
    }
    EXPECT_FALSE(loaded) << c.name;
    // With no file the message leaves out the path, and the case's own text is unused.
    std::string text = c.file ? session.m_strPackPath + c.message + kHint : "You need to select a valid pack!" + kHint;
    EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{{text, c.icon}})) << c.name;
  }
}

// Nothing but a plain file is opened as a pack: a device would never end
// its read (a serial port), a pipe would wait for a writer.
#ifndef _WIN32  // POSIX locks and pipes; the Windows side is in tests/win/pack_files_test.cpp
TEST_F(Session, LoadPackOpensNothingButAPlainFile) {
  // Opening a pipe for reading normally blocks until a writer comes, so a load that tried it would
  // hang the test rather than fail it.
  ASSERT_EQ(::mkfifo(dir.File("pipe.pac").c_str(), 0644), 0);
  std::filesystem::create_directories(dir.path() / "folder.pac");
  for (const std::string& path : {std::string("COM1"), std::string("CON"), std::string("NUL"), dir.File("com1.pac"),
                                  std::string("/dev/zero"), std::string("/dev/tty"), dir.File("pipe.pac"),
                                  dir.File("folder.pac")}) {
    session.m_strPackPath = path;
    messages.shown.clear();
    EXPECT_FALSE(Load()) << path;
    // Devices, pipes and folders get the same message as a missing file, not the one for a
    // defective pack.
    EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{{"You need to select a valid pack!" + kHint,
                                                          MessageIcon::Exclamation}}))
        << path;
  }
}
#endif

TEST_F(Session, LoadPackCopiesTheHeaderAndSizesTheOrder) {
  WritePack(PackBytes(kTwoPairPack));
  ASSERT_TRUE(Load());
  EXPECT_EQ(session.m_header.label1, PackText("English"));
  EXPECT_EQ(session.m_header.minTime2, 5);
  EXPECT_TRUE(session.m_header.imagePlacement.Equals("inRunA"));
  EXPECT_EQ(session.m_header.pairCount, 2);
  EXPECT_EQ(session.m_order.size(), 3u);
  // Position 0 stands before the first pair; NextPair advances before it reads the order.
  EXPECT_EQ(session.m_nPairPos, 0);
}

TEST_F(Session, LoadPackTakesPacksOfMoreThanAThousandPairs) {
  // 32767 is the largest signed 16-bit number, so the order's 32768 slots are one more than that
  // type can count.
  WritePack(BuildPack({{{1, HeaderWithPairs(32767)}}, NumberedPairs(1, 32767)}));
  ASSERT_TRUE(Load());
  EXPECT_EQ(session.m_order.size(), 32768u);
}

TEST_F(Session, LoadPackReportsAReadErrorAsADefectivePack) {
  FailingRead files(PackBytes("01 00"));
  EXPECT_FALSE(session.LoadPack(files, messages));
  // A failed read is reported as a defective pack, unlike a failed open, which asks for a valid
  // one.
  EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{{session.m_strPackPath + "\nis defective!" + kHint,
                                                         MessageIcon::Stop}}));
}

#ifndef _WIN32  // POSIX locks and pipes; the Windows side is in tests/win/pack_files_test.cpp
TEST_F(Session, LoadPackCannotOpenAPackAnotherOpenerHolds) {
  WritePack(PackBytes(kTwoPairPack));
  int held = ::open(session.m_strPackPath.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  // A flock lock belongs to the open file description, so it conflicts with a second open even
  // within this process. It is advisory: a plain open would still succeed, and the load fails only
  // if it asks for a lock itself.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  EXPECT_FALSE(Load());
  ::close(held);
  EXPECT_EQ(messages.shown,
            (std::vector<ShownMessage>{{"You need to select a valid pack!" + kHint, MessageIcon::Exclamation}}));
}
#endif

TEST_F(Session, NextPairFollowsTheOrderAndWrapsWithoutRenewingIt) {
  LoadWithOrder({{{1, HeaderWithPairs(3)}}, NumberedPairs(1, 3)}, {3, 1, 2});
  std::vector<std::string> seen;
  std::vector<int> positions;
  for (int i = 0; i < 7; ++i) {
    session.NextPair(messages, measurer);
    seen.push_back(session.m_strString1.bytes + "/" + session.m_strString2.bytes);
    positions.push_back(session.m_nPairPos);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"one 3/two 3", "one 1/two 1", "one 2/two 2", "one 3/two 3",
                                            "one 1/two 1", "one 2/two 2", "one 3/two 3"}));
  // After the last position, 3, the count returns to 1 and not to 0, the slot without a pair.
  EXPECT_EQ(positions, (std::vector<int>{1, 2, 3, 1, 2, 3, 1}));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Session, NextPairOfAOnePairPackAlwaysYieldsThatPair) {
  LoadWithOrder({{{1, HeaderWithPairs(1)}}, NumberedPairs(1, 1)}, {1});
  for (int i = 0; i < 3; ++i) {
    session.NextPair(messages, measurer);
    // With a single pair every step wraps from 1 back to 1.
    EXPECT_EQ(session.m_nPairPos, 1);
    EXPECT_EQ(session.m_strString2, PackText("two 1"));
  }
}

TEST_F(Session, NextPairReportsAMissingPairAndLeavesTheCurrentPairEmpty) {
  PackPair withImage{"Cat", "cat", "chat"};
  LoadWithOrder({{{1, HeaderWithPairs(3)}}, {{1, withImage}, {3, PackPair{"", "three", "trois"}}}}, {1, 2, 3});
  // The pack says "Cat", but the session looks for the lower-case name with .bmp added, so the
  // table and the file use that form.
  measurer.sizes[session.m_strPackDir + "cat.bmp"] = {40, 30};
  TempDir::Write(dir.File("cat.bmp"), "x");

  EXPECT_TRUE(session.NextPair(messages, measurer));
  EXPECT_EQ(session.m_strImage, PackText("cat.bmp"));
  EXPECT_EQ(session.m_nImageWidth, 40);
  EXPECT_EQ(session.m_nImageHeight, 30);

  EXPECT_FALSE(session.NextPair(messages, measurer));  // pair 2 is missing
  EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{{session.m_strPackPath + "\nis defective!" + kHint,
                                                         MessageIcon::Stop}}));
  // "none" marks a missing pair, while an empty name, as for pair 3 below, marks a pair without an
  // image.
  EXPECT_EQ(session.m_strImage, PackText("none"));
  EXPECT_TRUE(session.m_strString1.empty());
  EXPECT_TRUE(session.m_strString2.empty());
  // The 40 by 30 of the pair before must not linger.
  EXPECT_EQ(session.m_nImageWidth, 0);
  EXPECT_EQ(session.m_nImageHeight, 0);

  // The failed step still used up its position, so this one goes on to pair 3 and adds no message.
  session.NextPair(messages, measurer);
  EXPECT_EQ(session.m_strString1, PackText("three"));
  EXPECT_EQ(session.m_strImage, PackText(""));  // no image named
  EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(Session, NextPairTreatsPairNumbersNoPairCanHaveAsMissing) {
  // The first two numbers don't fit the 16-bit keys of the pair map; 0 fits, but no pair has it.
  LoadWithOrder({{{1, HeaderWithPairs(3)}}, NumberedPairs(1, 3)}, {70000, -70000, 0});
  for (int i = 0; i < 3; ++i) session.NextPair(messages, measurer);
  // Each failed step reports again, even when the one before it failed too.
  EXPECT_EQ(messages.shown.size(), 3u);
  EXPECT_EQ(session.m_strImage, PackText("none"));
}

#ifndef _WIN32  // the native look-up of a name in any case; the Windows side is the file system's
// The stored name is in lower case, without trailing blanks and with .bmp added, and keeps its own
// kind of slash. The file is then found whatever its case on disk: "Pictures\DOG  " becomes
// "pictures\dog.bmp" and is measured as Pictures/Dog.BMP. A name of blanks alone becomes empty and
// gets no extension.
TEST_F(Session, NextPairMeasuresTheNormalisedImageName) {
  std::filesystem::create_directories(dir.path() / "Pictures");
  TempDir::Write(dir.File("Pictures/Dog.BMP"), "x");
  TempDir::Write(dir.File("outside.bmp"), "x");
  const std::string packs = dir.File("Packs");
  std::filesystem::create_directories(packs);
  struct Case {
    PackText imageName;
    PackText image;
    int width;
  };
  const Case cases[] = {
      {"Pictures\\DOG  ", "pictures\\dog.bmp", 64},
      {"pictures/dog.bmp", "pictures/dog.bmp", 64},
      {"missing", "missing.bmp", 0},
      {"   ", "", 0},
  };
  session.m_strPackDir = dir.path().string() + "/";
  measurer.sizes[dir.File("Pictures/Dog.BMP")] = {64, 32};
  // The table does know the outside picture, so a width of 0 at the end shows that the session
  // never got its size, not that the fake lacked it.
  measurer.sizes[packs + "/../outside.bmp"] = {1, 1};
  for (const Case& c : cases) {
    LoadWithOrder({{{1, HeaderWithPairs(1)}}, {{1, PackPair{c.imageName, "a", "b"}}}}, {1});
    session.NextPair(messages, measurer);
    EXPECT_EQ(session.m_strImage, c.image) << c.imageName.bytes;
    EXPECT_EQ(session.m_nImageWidth, c.width) << c.imageName.bytes;
  }
  // From a pack one folder down, a file in the folder above is out of reach.
  session.m_strPackDir = packs + "/";
  // Only the image folder has moved; the pack itself is still written to the path set at the
  // start.
  LoadWithOrder({{{1, HeaderWithPairs(1)}}, {{1, PackPair{"..\\outside", "a", "b"}}}}, {1});
  session.NextPair(messages, measurer);
  EXPECT_EQ(session.m_nImageWidth, 0);
  // An image that can't be found leaves the size at 0 without telling the user.
  EXPECT_TRUE(messages.shown.empty());
}
#endif

}  // namespace
