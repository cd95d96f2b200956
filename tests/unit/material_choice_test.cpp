/*
 * Runs PackForChosenFile against fakes for the converter, the places a pack can go and the user's
 * answers, and checks the returned pack path together with what was converted, asked and shown.
 * Choose passes the fixture's four fakes on, and each fake logs its calls in vectors that the
 * tests compare whole, so an extra or missing call fails as surely as a wrong one. A choice can
 * open several progress windows in turn: reading a collection's decks, making the whole file's
 * pack, then making each part of a split. The fakes act at once on the calling thread and touch no
 * disk, so a test must set them up before it calls Choose.
 */
#include "settings/material_choice.h"

#include <map>
#include <set>

#include <gtest/gtest.h>

#include "support/recording_messages.h"

namespace {

// The other fields keep their defaults, so a test sets only the counts, warnings or failure text
// it is about.
MaterialResult Ended(MaterialResult::Outcome outcome) {
  MaterialResult result;
  result.outcome = outcome;
  return result;
}

// Stands in for the converter without making a file. A conversion is logged before cancel is
// looked at, so one cancelled at once still appears in calls.
class FakeConverter final : public MaterialConverter {
 public:
  // Logged as part 0, which tells a whole-file conversion from the parts of a split, numbered from
  // 1. Without a cancel it gives back result, where tests put pair counts, warnings or a failure.
  MaterialResult Convert(const std::string& source, const std::string& pack, const std::atomic<bool>& cancel,
                         const std::string& deck) override {
    calls.push_back({source, pack, 0, deck});
    if (cancel) return Ended(MaterialResult::Outcome::cancelled);
    return result;
  }
  MaterialResult ConvertPart(const std::string& source, const std::string& pack, std::size_t part,
                             const std::atomic<bool>& cancel, const std::string& deck) override {
    calls.push_back({source, pack, part, deck});
    if (cancel) return Ended(MaterialResult::Outcome::cancelled);
    // A part without an entry in parts is simply made, with no warnings, so a test lists only the
    // parts that should behave differently.
    const auto given = parts.find(part);
    return given != parts.end() ? given->second : Ended(MaterialResult::Outcome::made);
  }
  struct Call {
    std::string source, pack;
    std::size_t part = 0;  // 0: the whole file's pack
    std::string deck;
    // Compares all four members, the deck included. A Call written as {source, pack} in a test
    // therefore also demands part 0 and the default deck.
    bool operator==(const Call&) const = default;
  };
  // The log shows whether decks were asked for at all, which a test needs for files that should
  // never get this far.
  std::vector<std::string> DecksOf(const std::string& source) override {
    decksAskedOf.push_back(source);
    return decks;
  }
  std::vector<Call> calls;
  std::vector<std::string> decks;  // a collection's
  std::vector<std::string> decksAskedOf;
  MaterialResult result = Ended(MaterialResult::Outcome::made);
  std::map<std::size_t, MaterialResult> parts;  // what a part gives, when not simply made
};

// Every folder takes files and no file exists until a test says otherwise. Strings are matched
// exactly, so a folder must be named with its trailing separator, as in "D:\\cdrom\\", for closed
// to have an effect.
class FakePlaces final : public MaterialPlaces {
 public:
  bool FolderTakesNewFile(const std::string& folder) override { return !closed.count(folder); }
  bool FileExists(const std::string& path) override { return existing.count(path) > 0; }
  std::string FallbackFolder() override { return fallback; }
  std::set<std::string> closed, existing;
  // Ends in a separator, so a pack's file name can be appended directly. Tests clear it to act as
  // a machine with no such folder.
  std::string fallback = "C:\\Users\\Ann\\Documents\\Tovik\\";
};

// Answers at once with what the test preset, and logs each question, deck choice and progress text
// so their number and wording can be checked.
class FakePrompts final : public MaterialPrompts {
 public:
  bool Ask(const std::string& question) override {
    questions.push_back(question);
    return answer;
  }
  MaterialResult RunWithProgress(const std::string& what,
                                 const std::function<MaterialResult(const std::atomic<bool>&)>& work) override {
    // Must come before the comparison with cancelAt: after the push, shown.size() is the number of
    // the window being opened, counted from 1. With cancelAt 2 the first window runs and the
    // second is cancelled; 0 never matches because the size is at least 1 here.
    shown.push_back(what);
    // As if Cancel had been clicked at once.
    std::atomic<bool> cancel{cancelled || shown.size() == cancelAt};
    return work(cancel);
  }
  std::optional<std::string> ChooseDeck(const std::string& collection, const std::vector<std::string>& decks) override {
    deckChoices.push_back({collection, decks});
    return deck;
  }
  bool answer = true;
  // No value at all means that the user cancelled the choice, which is different from choosing
  // every deck.
  std::optional<std::string> deck = "";  // all decks
  std::vector<std::pair<std::string, std::vector<std::string>>> deckChoices;
  bool cancelled = false;
  std::size_t cancelAt = 0;  // the progress window (from 1) cancelled, 0 for none
  std::vector<std::string> questions, shown;
};

// The fakes only ever add to their logs, so the tests build a new Fixture for each case; a shared
// one would carry calls and questions from one case into the next.
struct Fixture {
  FakeConverter converter;
  FakePlaces places;
  FakePrompts prompts;
  RecordingMessages messages;
  std::optional<std::string> Choose(const std::string& chosen) {
    return PackForChosenFile(chosen, converter, places, prompts, messages);
  }
};

TEST(MaterialChoice, PackIsTakenAsItIs) {
  // The extension is matched without regard to case, and the path comes back with its spelling
  // unchanged. Nothing is converted, because the file already is a pack.
  for (const char* pack : {"C:\\packs\\greek.pac", "C:\\packs\\GREEK.PAC", "/home/ann/words.Pac"}) {
    Fixture f;
    EXPECT_EQ(f.Choose(pack), pack);
    EXPECT_TRUE(f.converter.calls.empty());
    EXPECT_TRUE(f.messages.shown.empty());
  }
}

TEST(MaterialChoice, ListsAndDecksBecomePacksBesideThem) {
  // Only the last extension is replaced, so greek.verbs.tsv becomes greek.verbs.pac. In ".list"
  // the leading dot starts the name, not an extension, so .pac is added after the whole name.
  struct Case {
    const char* chosen;
    const char* pack;
  } cases[] = {
      {"C:\\words\\greek.csv", "C:\\words\\greek.pac"},
      {"C:\\words\\greek.verbs.tsv", "C:\\words\\greek.verbs.pac"},
      {"C:\\decks\\Japanese.apkg", "C:\\decks\\Japanese.pac"},
      {"C:\\decks\\all.colpkg", "C:\\decks\\all.pac"},
      {"C:\\words\\.list", "C:\\words\\.list.pac"},
      {"/home/ann/words.txt", "/home/ann/words.pac"},
  };
  for (const Case& c : cases) {
    Fixture f;
    EXPECT_EQ(f.Choose(c.chosen), c.pack) << c.chosen;
    ASSERT_EQ(f.converter.calls.size(), 1u);
    EXPECT_EQ(f.converter.calls[0], (FakeConverter::Call{c.chosen, c.pack}));
    EXPECT_TRUE(f.prompts.questions.empty());
    EXPECT_TRUE(f.messages.shown.empty()) << "no warnings, no message";
  }
}

TEST(MaterialChoice, ExistingPackIsMadeAgainOnlyAfterYes) {
  // Yes goes on to one conversion over the same path; No must return nothing before the converter
  // is reached, or the existing pack would be lost.
  for (bool yes : {true, false}) {
    Fixture f;
    f.places.existing.insert("C:\\words\\greek.pac");
    f.prompts.answer = yes;
    std::optional<std::string> pack = f.Choose("C:\\words\\greek.csv");
    ASSERT_EQ(f.prompts.questions.size(), 1u);
    // The question is searched for its two important facts, the pack's path and the promise about
    // preferences, so the rest of its wording can change without breaking this test.
    EXPECT_NE(f.prompts.questions[0].find("C:\\words\\greek.pac"), std::string::npos) << "names the pack";
    EXPECT_NE(f.prompts.questions[0].find("preferences are kept"), std::string::npos);
    if (yes) {
      EXPECT_EQ(pack, "C:\\words\\greek.pac");
      EXPECT_EQ(f.converter.calls.size(), 1u);
    } else {
      EXPECT_EQ(pack, std::nullopt);
      EXPECT_TRUE(f.converter.calls.empty()) << "No leaves the pack as it was";
    }
  }
}

TEST(MaterialChoice, FolderThatTakesNoFileSendsThePackToDocuments) {
  Fixture f;
  f.places.closed.insert("D:\\cdrom\\");
  EXPECT_EQ(f.Choose("D:\\cdrom\\greek.csv"), "C:\\Users\\Ann\\Documents\\Tovik\\greek.pac");
  ASSERT_EQ(f.converter.calls.size(), 1u);
  // Only the pack moves to the other folder; the list is still read from where the user chose it.
  EXPECT_EQ(f.converter.calls[0].source, "D:\\cdrom\\greek.csv");

  // The question is about the pack there.
  Fixture again;
  again.places.closed.insert("D:\\cdrom\\");
  // The check for an existing pack has to use the final path. If it looked for D:\cdrom\greek.pac
  // it would find nothing, ask nothing and replace the pack in Documents.
  again.places.existing.insert("C:\\Users\\Ann\\Documents\\Tovik\\greek.pac");
  again.prompts.answer = false;
  EXPECT_EQ(again.Choose("D:\\cdrom\\greek.csv"), std::nullopt);
  ASSERT_EQ(again.prompts.questions.size(), 1u);
  EXPECT_NE(again.prompts.questions[0].find("Documents\\Tovik\\greek.pac"), std::string::npos);
}

// A flash-card program's own collection: nothing is added to its profile's
// folder; the pack goes to Documents\Tovik, named after the profile.
TEST(MaterialChoice, ACollectionsPackGoesToDocumentsNamedAfterItsProfile) {
  // The profile is the last folder in the path, so "...\\User 1\\collection.anki2" gives "User
  // 1.pac". The file name is recognised in capitals too. A bare name has no folder to take a
  // profile from, and the pack is named after the file itself.
  const struct {
    const char* chosen;
    const char* pack;
  } cases[] = {
      {"C:\\Users\\Ann\\AppData\\Roaming\\Anki2\\User 1\\collection.anki2",
       "C:\\Users\\Ann\\Documents\\Tovik\\User 1.pac"},
      {"C:\\Users\\Ann\\AppData\\Roaming\\Anki2\\Greek\\COLLECTION.ANKI2", "C:\\Users\\Ann\\Documents\\Tovik\\Greek.pac"},
      {"collection.anki2", "C:\\Users\\Ann\\Documents\\Tovik\\collection.pac"},
  };
  for (const auto& c : cases) {
    Fixture f;
    EXPECT_EQ(f.Choose(c.chosen), c.pack) << c.chosen;
    ASSERT_EQ(f.converter.calls.size(), 1u);
    EXPECT_EQ(f.converter.calls[0], (FakeConverter::Call{c.chosen, c.pack}));
  }
  // With no fallback folder a collection fails with one message. Its own folder is not used
  // instead, although this fake would accept a file there.
  Fixture nowhere;
  nowhere.places.fallback.clear();
  EXPECT_EQ(nowhere.Choose("C:\\Anki2\\User 1\\collection.anki2"), std::nullopt);
  EXPECT_TRUE(nowhere.converter.calls.empty());
  EXPECT_EQ(nowhere.messages.shown.size(), 1u);
}

// A collection of several decks asks which one its pack takes; the choice
// goes to every conversion of it (the parts of a split too), and a cancel
// makes nothing. One deck, or none readable now, asks nothing.
TEST(MaterialChoice, ACollectionsDeckIsChosenBeforeItsPackIsMade) {
  const std::string chosen = "C:\\Anki2\\User 1\\collection.anki2";
  const std::string pack = "C:\\Users\\Ann\\Documents\\Tovik\\User 1.pac";
  const std::vector<std::string> decks = {"Default", "Spanish", "Spanish::Verbs"};
  // The last two rows preset a cancelled answer although no question is expected. If the prompt
  // were shown by mistake, the cancel would make the pack disappear and the row would fail.
  const struct {
    std::vector<std::string> decks;
    std::optional<std::string> answer;
    bool asked;
    std::optional<std::string> deckMade;  // nothing: no conversion
  } cases[] = {
      {decks, "Spanish", true, "Spanish"},
      {decks, "", true, ""},
      {decks, std::nullopt, true, std::nullopt},
      {{"Default"}, std::nullopt, false, ""},
      {{}, std::nullopt, false, ""},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.converter.decks = c.decks;
    f.prompts.deck = c.answer;
    const std::optional<std::string> taken = f.Choose(chosen);
    // The decks are read once in every row, since only their number decides whether there is
    // anything to ask.
    EXPECT_EQ(f.converter.decksAskedOf, std::vector<std::string>{chosen});
    ASSERT_EQ(f.prompts.deckChoices.size(), c.asked ? 1u : 0u);
    if (c.asked) EXPECT_EQ(f.prompts.deckChoices[0], std::make_pair(chosen, c.decks));
    if (!c.deckMade) {
      EXPECT_EQ(taken, std::nullopt);
      EXPECT_TRUE(f.converter.calls.empty()) << "cancelled: nothing made";
      // Only the reading window was opened. A cancelled deck choice ends the work before a window
      // for making the pack appears.
      EXPECT_EQ(f.prompts.shown, std::vector<std::string>{"Reading the decks of collection.anki2..."});
      EXPECT_TRUE(f.messages.shown.empty());
      continue;
    }
    EXPECT_EQ(taken, pack);
    EXPECT_EQ(f.converter.calls, (std::vector<FakeConverter::Call>{{chosen, pack, 0, *c.deckMade}}));
  }

  // Cancelled while its decks are read: nothing asked, nothing made.
  Fixture reading;
  reading.converter.decks = decks;
  // Window 1 is the one for reading the decks, so this cancel comes before ChooseDeck could be
  // called.
  reading.prompts.cancelAt = 1;
  EXPECT_EQ(reading.Choose(chosen), std::nullopt);
  EXPECT_TRUE(reading.prompts.deckChoices.empty());
  EXPECT_TRUE(reading.converter.calls.empty());

  // The deck's parts, when it holds more pairs than a pack.
  Fixture f;
  f.converter.decks = decks;
  f.prompts.deck = "Spanish";
  // 40000 pairs need two packs of at most 32767. The split question gets the default Yes, which
  // makes three conversions: the whole file's pack as part 0, then parts 1 and 2. All three must
  // carry the chosen deck, or the packs would hold different material.
  f.converter.result.pairs = 32767;
  f.converter.result.pairsInFile = 40000;
  f.Choose(chosen);
  ASSERT_EQ(f.converter.calls.size(), 3u);
  for (const FakeConverter::Call& call : f.converter.calls) EXPECT_EQ(call.deck, "Spanish") << call.part;

  // Word lists and packages have no decks to choose from.
  Fixture list;
  // The fake would offer three decks here, so the empty logs below show that an .apkg is never
  // asked for them.
  list.converter.decks = decks;
  list.Choose("C:\\decks\\Japanese.apkg");
  EXPECT_TRUE(list.converter.decksAskedOf.empty());
  EXPECT_TRUE(list.prompts.deckChoices.empty());
}

TEST(MaterialChoice, NowhereToWriteIsAFailure) {
  // Two ways to have no place left: there is no fallback folder, or there is one that takes no new
  // file either. Both must end before the converter runs, with one message naming the chosen file.
  for (bool noDocuments : {true, false}) {
    Fixture f;
    f.places.closed.insert("D:\\cdrom\\");
    if (noDocuments) f.places.fallback.clear();
    else f.places.closed.insert(f.places.fallback);
    EXPECT_EQ(f.Choose("D:\\cdrom\\greek.csv"), std::nullopt);
    EXPECT_TRUE(f.converter.calls.empty());
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].icon, MessageIcon::Stop);
    EXPECT_NE(f.messages.shown[0].text.find("D:\\cdrom\\greek.csv"), std::string::npos);
    EXPECT_NE(f.messages.shown[0].text.find("No pack was made."), std::string::npos);
  }
}

TEST(MaterialChoice, FailureNamesFileLineAndCause) {
  struct Case {
    int line;
    const char* expected;
  } cases[] = {
      {7, "C:\\words\\greek.csv\nLine 7: a quoted field is not closed; no pack was written"},
      {0, "C:\\words\\greek.csv\na quoted field is not closed; no pack was written"},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.converter.result = Ended(MaterialResult::Outcome::failed);
    f.converter.result.failedLine = c.line;
    f.converter.result.failure = "a quoted field is not closed; no pack was written";
    EXPECT_EQ(f.Choose("C:\\words\\greek.csv"), std::nullopt);
    // Compares the whole list, so the failure must be reported exactly once and with the Stop
    // icon.
    EXPECT_EQ(f.messages.shown, (std::vector<ShownMessage>{{c.expected, MessageIcon::Stop}}));
  }
}

TEST(MaterialChoice, CancelChangesNothingAndSaysNothing) {
  Fixture f;
  // Cancels every window, unlike cancelAt, which picks one.
  f.prompts.cancelled = true;
  EXPECT_EQ(f.Choose("C:\\decks\\photos.apkg"), std::nullopt);
  // The converter was entered and saw the cancel; the fake logs a call before it checks the flag.
  EXPECT_EQ(f.converter.calls.size(), 1u);
  EXPECT_EQ(f.prompts.shown, (std::vector<std::string>{"Making a pack from photos.apkg..."}));
  EXPECT_TRUE(f.messages.shown.empty());
}

TEST(MaterialChoice, WarningsComeInOneMessage) {
  Fixture f;
  for (int line = 1; line <= 8; ++line)
    f.converter.result.warnings.push_back({line * 10, "warning " + std::to_string(line)});
  f.converter.result.warnings.push_back({0, "a whole-file warning"});
  EXPECT_EQ(f.Choose("C:\\words\\greek.csv"), "C:\\words\\greek.pac");
  ASSERT_EQ(f.messages.shown.size(), 1u);
  EXPECT_EQ(f.messages.shown[0].text,
            "C:\\words\\greek.pac\nwas made from greek.csv, with 9 warnings:\n\n"
            "Line 10: warning 1\nLine 20: warning 2\nLine 30: warning 3\nLine 40: warning 4\nLine 50: warning 5"
            "\n\n... and 4 more. tovik-pack create lists them all.");

  // The learner's text in any script comes through whole.
  Fixture one;
  one.converter.result.warnings.push_back({0, "\"\u03BB\u03CC\u03B3\u03BF\u03C2\" has no partner"});
  one.Choose("C:\\words\\greek.csv");
  ASSERT_EQ(one.messages.shown.size(), 1u);
  EXPECT_EQ(one.messages.shown[0].text,
            "C:\\words\\greek.pac\nwas made from greek.csv, with 1 warning:\n\n\"\u03BB\u03CC\u03B3\u03BF\u03C2\" has no partner");
}

// A file that gives more pairs than a pack holds: its pack keeps the first
// 32 767, and the question offers packs of them all, named as create --split
// names them.
TEST(MaterialChoice, MorePairsThanAPackHoldsOffersTheSplit) {
  // The number of packs is the pair count divided by 32767, rounded up: 32768 gives 2, and 100000
  // gives 4, since three packs hold only 98301. Two packs are joined by "and", more are shown as a
  // range. A file of exactly 32767 fits, so nothing is asked.
  struct Case {
    std::size_t pairsInFile;
    bool yes;
    const char* offered;  // the packs the question names, or null for no question
    std::size_t parts;    // made after Yes
    const char* taken;
  } cases[] = {
      {32767, true, nullptr, 0, "C:\\words\\big.pac"},
      {32768, true, "big-1.pac and big-2.pac", 2, "C:\\words\\big-1.pac"},
      {100000, true, "big-1.pac to big-4.pac", 4, "C:\\words\\big-1.pac"},
      {100000, false, "big-1.pac to big-4.pac", 0, "C:\\words\\big.pac"},
  };
  for (const Case& c : cases) {
    Fixture f;
    // Reports what a converter would: the pack holds no more than 32767 pairs while pairsInFile
    // keeps the full count. The difference between the two is what brings up the question.
    f.converter.result.pairs = std::min<std::size_t>(c.pairsInFile, 32767);
    f.converter.result.pairsInFile = c.pairsInFile;
    f.prompts.answer = c.yes;
    EXPECT_EQ(f.Choose("C:\\words\\big.csv"), c.taken) << c.pairsInFile;
    // The whole file's pack is made before the question is asked, so this call comes first even
    // when the answer is Yes. It is also what No falls back on.
    std::vector<FakeConverter::Call> calls = {{"C:\\words\\big.csv", "C:\\words\\big.pac", 0}};
    for (std::size_t part = 1; part <= c.parts; ++part)
      calls.push_back({"C:\\words\\big.csv", "C:\\words\\big-" + std::to_string(part) + ".pac", part});
    EXPECT_EQ(f.converter.calls, calls) << c.pairsInFile;
    if (!c.offered) {
      EXPECT_TRUE(f.prompts.questions.empty());
      continue;
    }
    ASSERT_EQ(f.prompts.questions.size(), 1u);
    EXPECT_EQ(f.prompts.questions[0], "C:\\words\\big.pac\nholds the first 32767 of the " +
                                          std::to_string(c.pairsInFile) +
                                          " pairs that big.csv gives: a pack holds at most 32767.\n\nMake packs of "
                                          "them all, " + c.offered +
                                          ", and take the first? Packs there already keep their preferences.");
    // The last window must read "4 of 4" for 100000 pairs, so the count in the title is the number
    // of parts and not of conversions, which is five.
    if (c.parts > 0) {
      EXPECT_EQ(f.prompts.shown.back(),
                "Making pack " + std::to_string(c.parts) + " of " + std::to_string(c.parts) + " from big.csv...");
    }
  }
}

// A part that fails or is cancelled ends the split: the parts made so far
// stay, and the first is taken; the file's own pack when none was made.
TEST(MaterialChoice, SplitThatEndsEarlyTakesWhatWasMade) {
  struct Case {
    // 0 means none in both fields. Window 1 belongs to the whole file's pack, so part n has window
    // n + 1: cancelling window 3 stops part 2, and big-1.pac is already there to take.
    std::size_t failedPart, cancelledWindow;
    const char* taken;
    const char* message;  // the failure shown, or null
  } cases[] = {
      {3, 0, "C:\\words\\big-1.pac",
       "C:\\words\\big.csv\nC:\\words\\big-3.pac cannot be written (the disk is full); nothing was written"
       "\n\nbig-1.pac to big-2.pac were made."},
      {2, 0, "C:\\words\\big-1.pac",
       "C:\\words\\big.csv\nC:\\words\\big-2.pac cannot be written (the disk is full); nothing was written"
       "\n\nbig-1.pac was made."},
      {1, 0, "C:\\words\\big.pac",
       "C:\\words\\big.csv\nC:\\words\\big-1.pac cannot be written (the disk is full); nothing was written"},
      {0, 3, "C:\\words\\big-1.pac", nullptr},  // the window of part 2
      {0, 2, "C:\\words\\big.pac", nullptr},    // the window of part 1
  };
  for (const Case& c : cases) {
    Fixture f;
    f.converter.result.pairs = 32767;
    f.converter.result.pairsInFile = 100000;
    if (c.failedPart) {
      MaterialResult failed = Ended(MaterialResult::Outcome::failed);
      failed.failure = "C:\\words\\big-" + std::to_string(c.failedPart) +
                       ".pac cannot be written (the disk is full); nothing was written";
      // Only this part fails; the parts before it have no entry and are made normally.
      f.converter.parts[c.failedPart] = failed;
    }
    f.prompts.cancelAt = c.cancelledWindow;
    EXPECT_EQ(f.Choose("C:\\words\\big.csv"), c.taken) << c.failedPart << " " << c.cancelledWindow;
    // The last call logged must be the part that ended the split. For a cancel its number is the
    // window less one, so window 3 gives part 2.
    EXPECT_EQ(f.converter.calls.back().part, c.failedPart ? c.failedPart : c.cancelledWindow - 1) << "no part after it";
    if (c.message) {
      EXPECT_EQ(f.messages.shown, (std::vector<ShownMessage>{{c.message, MessageIcon::Stop}}));
    } else {
      EXPECT_TRUE(f.messages.shown.empty());
    }
  }
}

// The parts' warnings come in one message, each once; the warning of the
// pairs left out, which the question replaces, is not among them.
TEST(MaterialChoice, SplitWarningsComeOnceForAllParts) {
  Fixture f;
  f.converter.result.pairs = 32767;
  f.converter.result.pairsInFile = 40000;
  // Comes with the whole file's pack, before the split. If it were carried over, the final message
  // would count four warnings and complain of pairs that the parts do contain.
  f.converter.result.warnings = {{0, "the file gives 40000 pairs and a pack holds at most 32767"}};
  for (std::size_t part : {1, 2}) {
    f.converter.parts[part] = Ended(MaterialResult::Outcome::made);
    // Both parts report row 3 and each has a picture of its own. The four warnings merge to three,
    // listed in the order in which they first appeared.
    f.converter.parts[part].warnings = {{3, "row 3 has one cell"}, {0, "picture " + std::to_string(part) + " is missing"}};
  }
  EXPECT_EQ(f.Choose("C:\\words\\big.csv"), "C:\\words\\big-1.pac");
  ASSERT_EQ(f.messages.shown.size(), 1u);
  EXPECT_EQ(f.messages.shown[0].text,
            "C:\\words\\big-1.pac to big-2.pac\nwere made from big.csv, with 3 warnings:\n\n"
            "Line 3: row 3 has one cell\npicture 1 is missing\npicture 2 is missing");
  // Packs were made, so the icon is the milder one; Stop is kept for failures.
  EXPECT_EQ(f.messages.shown[0].icon, MessageIcon::Exclamation);
}

}  // namespace
