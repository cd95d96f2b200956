/*
 * Checks the two flows behind the settings dialog: LoadFromPack, which fills the dialog's values
 * from a pack, and SaveToPack, which writes the preferences back into it. Most tests use a real
 * file in a temporary folder and replace only the part that has to fail, such as the opening, the
 * reading or the rewriting. Each compares the flow's result, the messages shown and either the
 * values or the file's bytes, so a refused flow is also checked for what it left alone. Messages
 * and rewriter belong to the fixture and outlive a single case, so loops over cases must reset
 * what they compare.
 */
#include "settings/pack_dialog_flows.h"

#include <fcntl.h>
#ifndef _WIN32
#include <sys/file.h>
#endif
#include <unistd.h>

#include <utility>

#include <gtest/gtest.h>

#include "platform/random_source.h"
#include "pack/code_page.h"
#include "pack/pack_doc.h"
#include "support/failing_read.h"
#include "support/pack_bytes.h"
#include "support/recording_messages.h"
#include "support/temp_dir.h"

namespace {

// A rewriter that fails as told, or writes what it was asked to.
class FakeRewriter final : public FileRewriter {
 public:
  WriteOutcome Rewrite(const std::string& path, const Bytes& content) override {
    // Counted before the preset failure is returned, so a test can tell a rewrite that failed from
    // one that was never tried.
    ++calls;
    if (!failure.ok()) return failure;
    // Really writes, because the tests read the file back from disk afterwards.
    return RealFileRewriter().Rewrite(path, content);
  }
  WriteOutcome failure;
  int calls = 0;
};

// A file system whose opens fail for one cause.
class FailingOpen final : public FileSystem {
 public:
  explicit FailingOpen(FileCause cause) : cause_(cause) {}
  FileCause ReadAll(const std::string&, Bytes&, bool* openFailed) override {
    // Tells the caller that the open failed and not a later read. The pointer may be null, so it
    // is checked first.
    if (openFailed) *openFailed = true;
    return cause_;
  }
  // The first cause is for the open and the second for the write, which is never reached here.
  WriteOutcome CreateAndWrite(const std::string&, const Bytes&) override { return {cause_, FileCause::none}; }

 private:
  FileCause cause_;
};

// Values as a previous pack left them, to see what a flow changes.
PackDialogValues Previous(const std::string& path) {
  PackDialogValues v;
  v.m_strPackPath = path;
  // A fixed seed makes two calls of Previous alike. Shown leaves the random source out, so draws
  // made by a flow do not count as a change.
  v.m_random = RandomSource(-7);
  v.m_strExample1 = "old example 1";
  v.m_strExample2 = "old example 2";
  v.m_strLabel1 = "old label 1";
  v.m_strLabel2 = "old label 2";
  v.m_preferences.minTime1 = 11;
  v.m_preferences.minTime2 = 12;
  v.m_preferences.iterationsA = 13;
  v.m_preferences.iterationsB = 14;
  v.m_preferences.imageDisplay = "old display";
  v.m_preferences.imagePlacement = "old placement";
  return v;
}

// What the flows may change, compared at once.
std::string Shown(const PackDialogValues& v) {
  // All wide texts look the same here, so Shown cannot tell one from another. Tests of wide labels
  // compare the PackText values themselves.
  auto text = [](const PackText& t) { return t.wide ? std::string("(wide)") : t.bytes; };
  const PackPreferences& p = v.m_preferences;
  return v.m_strPackPath + " | " + text(v.m_strExample1) + " | " + text(v.m_strExample2) + " | " +
         text(v.m_strLabel1) + " | " + text(v.m_strLabel2) + " | " + std::to_string(p.minTime1) + " " +
         std::to_string(p.minTime2) + " " + std::to_string(p.iterationsA) + " " + std::to_string(p.iterationsB) +
         " | " + text(p.imageDisplay) + " | " + text(p.imagePlacement);
}

// Gives each test its own folder and a pack path in it. The file does not exist until WritePack is
// called, which the "no file" cases rely on.
class DialogFlows : public testing::Test {
 protected:
  void WritePack(const Bytes& bytes) { TempDir::Write(path, AsString(bytes)); }
  std::string FileContent() const { return TempDir::Read(path); }

  // Has to stay above path, whose initialiser calls dir.File: members are initialised in the order
  // of their declaration.
  TempDir dir;
  std::string path = dir.File("words.pac");
  RecordingMessages messages;
  FakeRewriter rewriter;
};

// --- LoadFromPack ---

struct LoadCase {
  const char* name;
  // No value means that no file is written for the case, which differs from an empty file.
  std::optional<Bytes> file;
  PackFlowResult result;
  // A plain function pointer, so the lambdas in the table cannot capture the temporary path and
  // get it as an argument.
  std::vector<ShownMessage> (*messages)(const std::string& path);
  // The values afterwards, from those of Previous(path).
  void (*change)(PackDialogValues& v);
};

// Several values are unusual on purpose: a negative time, "TRUE" in capitals and a placement
// called "sometimes". Loading is expected to copy them as they stand, without correcting or
// refusing them.
PackHeader PlainHeader(int pairCount) {
  PackHeader h = HeaderWithPairs(pairCount);
  h.label1 = "Deutsch";
  h.label2 = "Dansk";
  h.minTime1 = -5;
  h.minTime2 = 1500;
  h.iterationsA = 0;
  h.iterationsB = 7;
  h.imageDisplay = "TRUE";
  h.imagePlacement = "sometimes";
  return h;
}

// The counterpart of PlainHeader on the dialog's side; a value changed in one must be changed in
// the other. The examples are not set here, because they come from a pair and not from the header.
void TakesHeader(PackDialogValues& v) {
  v.m_strLabel1 = "Deutsch";
  v.m_strLabel2 = "Dansk";
  v.m_preferences.minTime1 = -5;
  v.m_preferences.minTime2 = 1500;
  v.m_preferences.iterationsA = 0;
  v.m_preferences.iterationsB = 7;
  v.m_preferences.imageDisplay = "TRUE";
  v.m_preferences.imagePlacement = "sometimes";
}

TEST_F(DialogFlows, LoadFromPackChecksThePackAndCopiesWhatItReached) {
  Bytes good = BuildPack({{{1, PlainHeader(1)}}, {{1, PackPair{"", "Hund", "hund"}}}});
  // The rows follow the order of the checks: the file opens, reads to its end, has a header under
  // key 1, has a positive pair count and holds the example pair. The header is copied between the
  // third and fourth checks, so the rows refused for their count or missing pair still expect the
  // new labels and preferences, with the old examples.
  const LoadCase cases[] = {
      {"a good pack", good, PackFlowResult::done, [](const std::string&) { return std::vector<ShownMessage>{}; },
       [](PackDialogValues& v) {
         TakesHeader(v);
         v.m_strExample1 = "Hund";
         v.m_strExample2 = "hund";
       }},
      {"no file", std::nullopt, PackFlowResult::stopped,
       [](const std::string&) {
         // A pack that is not there also loses its place in the dialog: the path is replaced by a
         // sentence saying that none is selected.
         return std::vector<ShownMessage>{{"You need to select a valid pack!", MessageIcon::Exclamation}};
       },
       [](PackDialogValues& v) { v.m_strPackPath = "You have not yet selected a valid pack."; }},
      {"a cut pack", Bytes(good.begin(), good.end() - 3), PackFlowResult::endOfFile,
       [](const std::string&) {
         // Only the last three bytes are missing, yet no value may change. The whole pack
         // therefore has to be read before anything is copied from it.
         return std::vector<ShownMessage>{
             {"An attempt was made to access an unnamed file past its end.", MessageIcon::Stop}};
       },
       [](PackDialogValues&) {}},
      {"a double wide marker", PackBytes("01 00 01 00 FF FE FF FF FE FF 00"), PackFlowResult::endOfFile,
       [](const std::string&) {
         return std::vector<ShownMessage>{
             {"An attempt was made to access an unnamed file past its end.", MessageIcon::Stop}};
       },
       [](PackDialogValues&) {}},
      {"a header under key 2 only", BuildPack({{{2, PlainHeader(1)}}, NumberedPairs(1, 1)}), PackFlowResult::stopped,
       [](const std::string& p) { return std::vector<ShownMessage>{{p + "\nis defective!", MessageIcon::Stop}}; },
       [](PackDialogValues&) {}},
      {"pairCount 0", BuildPack({{{1, PlainHeader(0)}}, NumberedPairs(1, 1)}), PackFlowResult::stopped,
       [](const std::string& p) { return std::vector<ShownMessage>{{p + "\ncontains no pairs!", MessageIcon::Stop}}; },
       TakesHeader},
      {"pairCount -5", BuildPack({{{1, PlainHeader(-5)}}, NumberedPairs(1, 1)}), PackFlowResult::stopped,
       [](const std::string& p) { return std::vector<ShownMessage>{{p + "\ncontains no pairs!", MessageIcon::Stop}}; },
       TakesHeader},
      {"the example pair missing", BuildPack({{{1, PlainHeader(1)}}, {}}), PackFlowResult::stopped,
       [](const std::string& p) { return std::vector<ShownMessage>{{p + "\nis defective!", MessageIcon::Stop}}; },
       TakesHeader},
  };
  for (const LoadCase& c : cases) {
    // Clears away the previous case's pack, or the "no file" case would find one. Removing a file
    // that does not exist is not an error.
    std::filesystem::remove(path);
    if (c.file) WritePack(*c.file);
    messages.shown.clear();
    PackDialogValues values = Previous(path);
    EXPECT_EQ(LoadFromPack(values, RealFileSystem(), messages), c.result) << c.name;
    // Starts again from the same old values and applies only the expected changes, so a field the
    // flow should not have touched shows up as a difference.
    PackDialogValues expected = Previous(path);
    c.change(expected);
    EXPECT_EQ(Shown(values), Shown(expected)) << c.name;
    EXPECT_EQ(messages.shown, c.messages(path)) << c.name;
  }
}

// The same result and message as for a cut pack: the user is not told that the cause was reading.
// The values stay as they were.
TEST_F(DialogFlows, LoadFromPackReportsAReadErrorAsTheEndOfFile) {
  FailingRead files;
  PackDialogValues values = Previous(path);
  EXPECT_EQ(LoadFromPack(values, files, messages), PackFlowResult::endOfFile);
  EXPECT_EQ(Shown(values), Shown(Previous(path)));
  EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{
                                {"An attempt was made to access an unnamed file past its end.", MessageIcon::Stop}}));
}

TEST_F(DialogFlows, LoadFromPackDrawsTheExampleWithTheSecondOfTwoDraws) {
  // Large enough that two different draws are unlikely to name the same pair, which would hide a
  // mistake in the order of draws.
  constexpr int kPairs = 1000;
  WritePack(BuildPack({{{1, HeaderWithPairs(kPairs)}}, NumberedPairs(1, kPairs)}));
  // Known answers: the pair the second draw of each seed names (trunc(u *
  // 1000 + 1)); the first draw would name another (299, 464, 393), so taking
  // the wrong draw shows.
  const std::pair<int, int> cases[] = {{-1, 716}, {-30, 87}, {-60, 850}};
  for (const auto& [seed, second] : cases) {
    PackDialogValues values;
    values.m_strPackPath = path;
    // Seeds the source anew for each case, so the first load always uses draws one and two.
    values.m_random = RandomSource(seed);
    ASSERT_EQ(LoadFromPack(values, RealFileSystem(), messages), PackFlowResult::done);
    // NumberedPairs gives pair n the texts "one n" and "two n", so the example shows which pair
    // was drawn: seed -1 must give "one 716".
    EXPECT_EQ(values.m_strExample1, PackText("one " + std::to_string(second))) << seed;
    EXPECT_EQ(values.m_strExample2, PackText("two " + std::to_string(second))) << seed;
    // A later load draws on: its example is the fourth draw's, not the second's again.
    RandomSource reference(seed);
    // Each load uses up two draws, so the first load took one and two, and the second takes three
    // and four. Skipping three leaves the fourth as the next fraction. The source must live on in
    // values between loads for this to match.
    for (int i = 0; i < 3; ++i) reference.Skip();
    const int fourth = NumberFromFraction(reference.Fraction(), kPairs);
    ASSERT_EQ(LoadFromPack(values, RealFileSystem(), messages), PackFlowResult::done);
    EXPECT_EQ(values.m_strExample1, PackText("one " + std::to_string(fourth))) << seed;
  }
}

TEST_F(DialogFlows, LoadFromPackKeepsWideLabelsAndExamplesWide) {
  PackHeader header = HeaderWithPairs(1);
  // The label is Cyrillic and the pair below mixes a wide text with a plain one, so each text has
  // to keep its own kind.
  header.label1 = PackText::Wide(u"\u0420\u0443\u0441\u0441\u043A\u0438\u0439");
  WritePack(BuildPack({{{1, header}}, {{1, PackPair{"", PackText::Wide(u"\u043A\u043E\u0442"), "chat"}}}}));
  PackDialogValues values;
  values.m_strPackPath = path;
  ASSERT_EQ(LoadFromPack(values, RealFileSystem(), messages), PackFlowResult::done);
  // Compared as PackText, which would show a loss that Shown hides behind "(wide)".
  EXPECT_EQ(values.m_strLabel1, header.label1);
  EXPECT_EQ(values.m_strExample1, PackText::Wide(u"\u043A\u043E\u0442"));
}

// --- SaveToPack ---

PackDialogValues Confirmed(const std::string& path) {
  PackDialogValues v;
  v.m_strPackPath = path;
  v.m_preferences.minTime1 = 7;
  v.m_preferences.minTime2 = 0;
  v.m_preferences.iterationsA = 999;
  v.m_preferences.iterationsB = 4;
  // The save takes the display and placement from the image controls. These two texts appear in no
  // expected header, so using them by mistake would show in the file's bytes.
  v.m_preferences.imageDisplay = "not used by the save";
  v.m_preferences.imagePlacement = "not used either";
  return v;
}

// Pairs a state of the controls with the two words that must end up in the pack's header.
struct ImageCase {
  ImageControls controls;
  const char* display;
  const char* placement;
};

TEST_F(DialogFlows, SaveToPackWritesThePreferencesAndKeepsTheRest) {
  // The placement is written even when images are off, so the choice is not lost. With no
  // placement chosen the pack gets "inRunA", whether images are shown or not.
  const ImageCase cases[] = {
      {{true, ImagePlacementChoice::atTopInRunA}, "true", "inRunA"},
      {{true, ImagePlacementChoice::atTopInRunB}, "true", "inRunB"},
      {{true, ImagePlacementChoice::alwaysAtTop}, "true", "always"},
      {{true, ImagePlacementChoice::none}, "true", "inRunA"},
      {{false, ImagePlacementChoice::atTopInRunB}, "false", "inRunB"},
      {{false, ImagePlacementChoice::none}, "false", "inRunA"},
  };
  PackHeader header = HeaderWithPairs(2);
  header.titleLine = PackText::Wide(u"\u0422\u0438\u0442\u0443\u043B");
  // The header under key 5 and the pair under key -3 play no part in the preferences. They are
  // there to show that a save carries over entries it has no use for.
  PackEntries entries{{{1, header}, {5, HeaderWithPairs(9)}}, NumberedPairs(1, 2)};
  entries.pairs.push_back({-3, PackPair{"x", "beyond", "the count"}});
  for (const ImageCase& c : cases) {
    // Puts the original pack back for each case; otherwise a case would start from the header
    // saved by the one before.
    WritePack(BuildPack(entries));
    PackDialogValues values = Confirmed(path);
    ASSERT_EQ(SaveToPack(values, c.controls, RealFileSystem(), rewriter, messages), PackFlowResult::done);
    EXPECT_TRUE(messages.shown.empty());

    PackEntries expected = entries;
    // The first entry is the header under key 1, the only one a save may change.
    PackHeader& h = expected.headers[0].second;
    h.minTime1 = 7;
    h.minTime2 = 0;
    h.iterationsA = 999;
    h.iterationsB = 4;
    h.imageDisplay = c.display;
    h.imagePlacement = c.placement;
    // What reading the old file and writing the changed document gives,
    // followed by any old bytes past its end.
    Bytes old = BuildPack(entries);
    CPackDoc wanted;
    Bytes wantedInput = BuildPack(expected);
    // The expected entries go through CPackDoc as the saved pack does, so both sides have the form
    // that its writer gives them.
    ASSERT_TRUE(wanted.Read(wantedInput));
    Bytes file = wanted.Write();
    // The rewrite does not shorten the file. If the new content has 100 bytes and the old had 103,
    // the last three old bytes remain and belong in the expected file.
    if (file.size() < old.size()) file.insert(file.end(), old.begin() + file.size(), old.end());
    EXPECT_EQ(FileContent(), AsString(file)) << c.display << " " << c.placement;
  }
}

TEST_F(DialogFlows, SaveToPackLeavesTheOldBytesPastAShorterContent) {
  PackHeader header = HeaderWithPairs(2);
  // Chosen so that the saved content shrinks by a known amount: "always" and "inRunA" are equally
  // long, which leaves "false" to "true" as the only change in length.
  header.imageDisplay = "false";
  header.imagePlacement = "always";
  Bytes old = BuildPack({{{1, header}}, NumberedPairs(1, 2)});
  WritePack(old);
  PackDialogValues values = Confirmed(path);
  ASSERT_EQ(SaveToPack(values, {true, ImagePlacementChoice::atTopInRunA}, RealFileSystem(), rewriter, messages),
            PackFlowResult::done);
  CPackDoc doc;
  ASSERT_TRUE(doc.Read(old));
  PackHeader* h = doc.FindHeader();
  // The same numbers as in Confirmed, since the expected content is built here by hand.
  h->minTime1 = 7, h->minTime2 = 0, h->iterationsA = 999, h->iterationsB = 4;
  h->imageDisplay = "true";
  h->imagePlacement = "inRunA";
  Bytes content = doc.Write();
  ASSERT_EQ(content.size() + 1, old.size());  // "true" is one byte shorter than "false"
  // One byte shorter means that exactly one old byte, the last, is still in the file.
  content.push_back(old.back());
  EXPECT_EQ(FileContent(), AsString(content));
}

struct SaveFailureCase {
  const char* name;
  std::optional<Bytes> file;
  WriteOutcome rewrite;  // how the rewrite fails, if it is reached
  PackFlowResult result;
  std::vector<ShownMessage> (*messages)(const std::string& path);
  // True only when the pack is missing. In the other cases the user can put things right and press
  // OK again, which needs the path.
  bool pathReplaced;
};

// Spells the message out in full instead of calling PackNotSaved, so these cases check the wording
// itself.
std::string NotSaved(const std::string& path, const std::string& why) {
  return "Tovik.scr failed to open\n" + path + "\nexclusively, for writing.\n\n" + why + "\nNothing was saved.";
}

TEST_F(DialogFlows, SaveToPackWritesNothingWhenItCannot) {
  Bytes good = BuildPack({{{1, HeaderWithPairs(2)}}, NumberedPairs(1, 2)});
  // The first three rows are refused while the old pack is read and leave the rewrite's outcome at
  // its default. The others have a good pack and fail only in the rewrite, either on opening the
  // file or on writing to it.
  const SaveFailureCase cases[] = {
      {"no file", std::nullopt, {}, PackFlowResult::stopped,
       [](const std::string&) {
         return std::vector<ShownMessage>{{"You need to select a valid pack!", MessageIcon::Exclamation}};
       },
       true},
      {"a cut pack", Bytes(good.begin(), good.end() - 1), {}, PackFlowResult::endOfFile,
       [](const std::string&) {
         return std::vector<ShownMessage>{
             {"An attempt was made to access an unnamed file past its end.", MessageIcon::Stop}};
       },
       false},
      {"no header", BuildPack({{{2, HeaderWithPairs(2)}}, NumberedPairs(1, 2)}), {}, PackFlowResult::stopped,
       [](const std::string& p) { return std::vector<ShownMessage>{{p + "\nis defective!", MessageIcon::Stop}}; },
       false},
      {"a read-only pack", good, {FileCause::accessDenied, FileCause::none}, PackFlowResult::notSaved,
       [](const std::string& p) {
         return std::vector<ShownMessage>{
             {NotSaved(p, "The pack is read-only, or you may not change it."), MessageIcon::Exclamation}};
       },
       false},
      {"opened by another program in between", good, {FileCause::sharingViolation, FileCause::none},
       PackFlowResult::notSaved,
       [](const std::string& p) {
         return std::vector<ShownMessage>{
             {NotSaved(p, "Another program has the pack open. Close it there, then click OK again."),
              MessageIcon::Exclamation}};
       },
       false},
      {"a full disk", good, {FileCause::none, FileCause::diskFull}, PackFlowResult::notSaved,
       [](const std::string& p) {
         return std::vector<ShownMessage>{{NotSaved(p, "The disk is full."), MessageIcon::Exclamation}};
       },
       false},
      {"a hardware error", good, {FileCause::none, FileCause::hardIO}, PackFlowResult::notSaved,
       [](const std::string& p) {
         return std::vector<ShownMessage>{
             {NotSaved(p, "The reason: there was a hardware error."), MessageIcon::Exclamation}};
       },
       false},
  };
  for (const SaveFailureCase& c : cases) {
    std::filesystem::remove(path);
    if (c.file) WritePack(*c.file);
    messages.shown.clear();
    // The rewriter is shared by all rows, so both its failure and its count have to be set again,
    // or a row would inherit those of the last.
    rewriter.failure = c.rewrite;
    rewriter.calls = 0;
    PackDialogValues values = Confirmed(path);
    // Default image controls will do, because no row gets as far as writing them.
    EXPECT_EQ(SaveToPack(values, {}, RealFileSystem(), rewriter, messages), c.result) << c.name;
    EXPECT_EQ(messages.shown, c.messages(path)) << c.name;
    EXPECT_EQ(values.m_strPackPath, c.pathReplaced ? "You have not yet selected a valid pack." : path) << c.name;
    // A row without a rewrite failure must stop before the rewriter is called. The rest call it
    // once, so a failed save is not tried again.
    EXPECT_EQ(rewriter.calls, c.rewrite.ok() ? 0 : 1) << c.name;
    if (c.file) {
      // Whatever stopped the save, the pack must still have its old bytes.
      EXPECT_EQ(FileContent(), AsString(*c.file)) << c.name;
    }
  }
}

// Only a pack that is not there gives up the path; one that cannot be opened
// just now keeps it, and the message says why.
TEST_F(DialogFlows, SaveToPackKeepsThePathOfAPackItCannotOpenNow) {
  struct Case {
    FileCause cause;
    PackFlowResult result;
    const char* message;  // nullptr: the pack's own "not saved" message
  };
  // Only the two causes that mean there is no such pack give the general message and drop the
  // path. The rest may pass, so they count as not saved and keep it.
  const Case cases[] = {
      {FileCause::fileNotFound, PackFlowResult::stopped, "You need to select a valid pack!"},
      {FileCause::badPath, PackFlowResult::stopped, "You need to select a valid pack!"},
      {FileCause::sharingViolation, PackFlowResult::notSaved, nullptr},
      {FileCause::lockViolation, PackFlowResult::notSaved, nullptr},
      {FileCause::accessDenied, PackFlowResult::notSaved, nullptr},
      {FileCause::tooManyOpenFiles, PackFlowResult::notSaved, nullptr},
  };
  for (const Case& c : cases) {
    FailingOpen files(c.cause);
    messages.shown.clear();
    PackDialogValues values = Confirmed(path);
    EXPECT_EQ(SaveToPack(values, {}, files, rewriter, messages), c.result) << int(c.cause);
    // PackNotSaved supplies the text here because this test is about which causes lead to it; its
    // wording is checked in the cases above.
    std::string text = c.message ? c.message : PackNotSaved(path, c.cause);
    EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{{text, MessageIcon::Exclamation}})) << int(c.cause);
    EXPECT_EQ(values.m_strPackPath, c.message ? "You have not yet selected a valid pack." : path) << int(c.cause);
  }
}

#ifndef _WIN32  // POSIX locks and pipes; the Windows side is in tests/win/pack_files_test.cpp
TEST_F(DialogFlows, SaveToPackCannotRewriteAPackAnotherOpenerHolds) {
  Bytes good = BuildPack({{{1, HeaderWithPairs(2)}}, NumberedPairs(1, 2)});
  WritePack(good);
  int held = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  // A flock lock belongs to the open file, not to the process, so this descriptor conflicts with
  // the one SaveToPack opens and the test can play the other program by itself.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  PackDialogValues values = Confirmed(path);
  // Uses the real rewriter, so nothing but the lock can keep the pack from being changed.
  EXPECT_EQ(SaveToPack(values, {}, RealFileSystem(), RealFileRewriter(), messages), PackFlowResult::notSaved);
  ::close(held);
  // The read meets the lock first.
  EXPECT_EQ(messages.shown,
            (std::vector<ShownMessage>{
                {NotSaved(path, "Another program has the pack open. Close it there, then click OK again."),
                 MessageIcon::Exclamation}}));
  EXPECT_EQ(values.m_strPackPath, path);
  EXPECT_EQ(FileContent(), AsString(good));
}
#endif

// --- The example fields ---

TEST(WithLineBreakMarks, ShowsEveryKindOfLineBreak) {
  // CR LF counts as one break, while LF CR is two. Each mark brings a space on both sides, so two
  // breaks in a row leave two spaces between their marks.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"Many happy\r\nreturns!", u"Many happy \u00B6 returns!"},
      {u"one\ntwo\rthree", u"one \u00B6 two \u00B6 three"},
      {u"\r\n\r\n", u" \u00B6  \u00B6 "},
      {u"\n\r", u" \u00B6  \u00B6 "},  // LF then CR: two breaks
      {u"no break", u"no break"},
      {u"", u""},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(WithLineBreakMarks(text), shown) << Utf16ToUtf8(text);
}

}  // namespace
