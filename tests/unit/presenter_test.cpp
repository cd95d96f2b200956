#include "display/presenter.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/display_settings.h"
#include "display/shuffle_order.h"
#include "pack/pack_messages.h"
#include "pack/pack_progress.h"
#include "pack/pack_schedule.h"
#include "platform/random_source.h"
#include "support/fake_canvas.h"
#include "support/pack_bytes.h"
#include "support/temp_dir.h"

namespace {

// A calendar clock the test moves by hand.
class HandClock final : public Clock {
 public:
  int LocalMinute() const override { return minute; }
  std::int64_t CalendarSeconds() const override { return milliseconds / 1000; }
  std::int64_t CalendarMilliseconds() const override { return milliseconds; }
  int minute = 0;
  std::int64_t milliseconds = 1'000'000'300;  // 300 ms into a second
};

class NoImages final : public ImageMeasurer {
 public:
  bool Measure(const PlatformPath&, int&, int&) override { return false; }
};

// A front end on one fake canvas that keeps what the presenter asked of it.
class FakeFrontEnd final : public FrontEnd {
 public:
  void Draw(const std::function<void(Canvas&)>& draw) override { draw(canvas); }
  int PixelsPerInch() override { return 96; }
  void MakeStringFonts(int) override { calls.push_back("string fonts"); }
  void MakeTitleFonts(int) override { calls.push_back("title fonts"); }
  std::optional<CanvasPoint> LoadLogo(const std::string& path) override {
    calls.push_back("logo " + path);
    if (!logoLoads) return std::nullopt;
    return CanvasPoint{200, 100};
  }
  std::string LogoFailedText(const std::string& path) const override { return "no logo " + path; }
  void ShowMessage(const std::string& text, MessageIcon icon) override { messages.push_back({text, icon}); }
  void Flush() override { calls.push_back("flush (" + std::to_string(canvas.texts.size()) + " texts)"); }
  void WakeAfter(int milliseconds) override { wakes.push_back(milliseconds); }

  // What was drawn since the last call, one word each: "clear" (the whole
  // window blackened), "logo", "title" (a title line), and each string of a
  // pair with '_' for its blanks. Labels and logo lines are left out.
  std::string Drawn() {
    std::string out;
    auto add = [&](const std::string& word) { out += (out.empty() ? "" : " ") + word; };
    for (; order_ < canvas.order.size(); ++order_) {
      const std::string& kind = canvas.order[order_];
      if (kind == "fill") {
        if (canvas.fills[fills_++] == canvas.ClientRect()) add("clear");
      } else if (kind == "logo") {
        ++logos_;
        add("logo");
      } else if (kind == "text") {
        const DrawnText& text = canvas.texts[texts_++];
        if (text.font == kTitleFont) add("title");
        if (text.font < kStringFontCount) {
          std::string word = text.text;
          for (char& c : word) c = c == ' ' ? '_' : c;
          add(word);
        }
      }
    }
    return out;
  }

  FakeCanvas canvas;
  bool logoLoads = true;
  std::vector<std::string> calls;
  std::vector<std::pair<std::string, MessageIcon>> messages;
  std::vector<int> wakes;

 private:
  std::size_t order_ = 0, fills_ = 0, texts_ = 0, logos_ = 0;
};

const CanvasRect kClient{0, 0, 1024, 768};

class PresenterTest : public testing::Test {
 protected:
  // Pairs 1..count ("one k" / "two k"); a gap leaves that pair out.
  void WritePack(int count, std::int16_t minTime1, std::int16_t minTime2, int gap = 0) {
    PackHeader header = HeaderWithPairs(count);
    header.minTime1 = minTime1;
    header.minTime2 = minTime2;
    header.iterationsA = 2;
    header.iterationsB = 1;
    header.imageDisplay = "false";
    std::vector<std::pair<int, PackPair>> pairs;
    for (auto& pair : NumberedPairs(1, count))
      if (pair.first != gap) pairs.push_back(pair);
    TempDir::Write(packPath, AsString(BuildPack({{{1, header}}, pairs})));
  }

  bool InitDisplay() { return presenter.InitDisplay(packPath, logoPath, random); }

  // The strings of the pair at position pos of the order.
  std::string One(int pos) { return "one_" + std::to_string(presenter.Pack().m_order[pos]); }
  std::string Two(int pos) { return "two_" + std::to_string(presenter.Pack().m_order[pos]); }

  std::string Tick(unsigned id) {
    EXPECT_TRUE(presenter.OnTimer(id));
    return frontEnd.Drawn();
  }
  // The title after a paint, started by a tick of timer 2 and ended by the
  // wake-ups it asks for; what its end drew (the ticks it held).
  std::string RunTitle() {
    presenter.OnPaint(kClient);
    EXPECT_EQ(frontEnd.Drawn(), "") << "a paint draws nothing of its own";
    EXPECT_EQ(Tick(kFastTimer), "title title title");
    clock.milliseconds += frontEnd.wakes.back();
    presenter.OnWake();
    EXPECT_EQ(frontEnd.Drawn(), "clear logo");
    clock.milliseconds += frontEnd.wakes.back();
    const std::size_t wakes = frontEnd.wakes.size();
    presenter.OnWake();
    EXPECT_EQ(frontEnd.wakes.size(), wakes) << "the title is over: no wake-up asked";
    return frontEnd.Drawn();
  }

  TempDir dir;
  HandClock clock;
  const std::string packPath = dir.File("words.pac");
  const std::string logoPath = dir.File("Tovik.bmp");
  RandomSource random{SeedFromMinute(clock)};
  NoImages measurer;
  FakeFrontEnd frontEnd;
  PresenterSettings settings;
  Presenter presenter{frontEnd, clock, RealFileSystem(), measurer, settings};
};

TEST_F(PresenterTest, AWholeSessionTitleRunsInterludeAndRepaint) {
  WritePack(3, 1, 2);
  ASSERT_TRUE(InitDisplay());
  EXPECT_EQ(frontEnd.Drawn(), "") << "nothing is drawn by the set-up";
  EXPECT_EQ(frontEnd.calls, (std::vector<std::string>{"string fonts", "logo " + dir.File("Tovik.bmp")}));
  EXPECT_EQ(presenter.Layout().m_nLabelWidth, 7 * 9);  // "English" in the label font
  EXPECT_EQ(presenter.Title().m_nLogoWidth, 200);

  // The title: its lines, 4 s later the centred logo, 4 s later the pairs.
  presenter.OnPaint(kClient);
  EXPECT_EQ(Tick(kFastTimer), "title title title");
  EXPECT_EQ(frontEnd.wakes, std::vector<int>{3700}) << "until the clock shows 4 more seconds";
  EXPECT_EQ(presenter.Title().m_nTitleHeight, 13);
  EXPECT_EQ(Tick(kSecondTimer), "") << "ticks wait for the title";
  clock.milliseconds += 3700;
  presenter.OnWake();
  EXPECT_EQ(frontEnd.Drawn(), "clear logo");
  EXPECT_EQ(frontEnd.canvas.logos.back(), (CanvasPoint{412, 334}));
  clock.milliseconds += frontEnd.wakes.back();
  presenter.OnWake();
  // The tick that waited during the title: Run A's first pair.
  EXPECT_EQ(frontEnd.Drawn(), "clear " + One(1));

  // Run A (two pairs, String #1 first), then Run B (one pair, String #2 first).
  const std::vector<std::string> ticks = {
      Two(1), "", "clear " + One(2), Two(2), "clear " + Two(3), "", One(3),
  };
  for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_EQ(Tick(kSecondTimer), ticks[i]) << "tick " << i + 2;
  EXPECT_EQ(Tick(kFastTimer), "") << "timer 2 drives only the fast mode";

  // Run A again (String #1 first); after kLogoInterval pairs in all, the
  // logo alone at a random place, for kLogoSeconds, then the pairs again.
  int pairs = 3;
  int guard = 0;
  std::string drawn;
  while ((drawn = Tick(kSecondTimer)) != "clear logo" && ++guard < 100) {
    if (!drawn.starts_with("clear ")) continue;
    if (pairs == 3) EXPECT_TRUE(drawn.starts_with("clear one_")) << drawn << ": Run A follows Run B";
    ++pairs;
  }
  EXPECT_EQ(drawn, "clear logo");
  EXPECT_EQ(pairs, kLogoInterval);
  const CanvasPoint logo = frontEnd.canvas.logos.back();
  EXPECT_TRUE(logo.x >= 0 && logo.x < 824 && logo.y >= 0 && logo.y < 668) << logo.x << ", " << logo.y;
  for (int i = 1; i <= kLogoSeconds; ++i) EXPECT_EQ(Tick(kSecondTimer), "") << "interlude tick " << i;
  std::string next;
  while (next.empty() && ++guard < 100) next = Tick(kSecondTimer);
  EXPECT_EQ(next.substr(0, 6), "clear ") << next;

  // A repaint: the title again, then the schedule goes on.
  EXPECT_EQ(RunTitle(), "") << "timer 2's tick does nothing in the timed mode";
  next.clear();
  guard = 0;
  while (next.empty() && ++guard < 10) next = Tick(kSecondTimer);
  EXPECT_FALSE(next.empty());
}

// After a repaint wiped a pair's first string, the title ends on the centred
// logo. The partner string that falls due is drawn on it where the front
// end keeps the pair going (Windows), and left out where nothing of a pair
// may stand on the logo (the X11 module); the next pair comes as usual.
TEST_F(PresenterTest, APartnerStringDueAfterARepaintsTitle) {
  for (bool partnerAfterTitle : {true, false}) {
    SCOPED_TRACE(partnerAfterTitle);
    FakeFrontEnd front;
    PresenterSettings own;
    own.bPartnerAfterTitle = partnerAfterTitle;
    Presenter session(front, clock, RealFileSystem(), measurer, own);
    RandomSource ownRandom(SeedFromMinute(clock));
    WritePack(3, 3, 2);
    ASSERT_TRUE(session.InitDisplay(packPath, logoPath, ownRandom));
    auto tick = [&] {
      EXPECT_TRUE(session.OnTimer(kSecondTimer));
      return front.Drawn();
    };
    auto title = [&] {
      session.OnPaint(kClient);
      EXPECT_TRUE(session.OnTimer(kFastTimer));
      EXPECT_EQ(front.Drawn(), "title title title");
      clock.milliseconds += front.wakes.back();
      session.OnWake();
      EXPECT_EQ(front.Drawn(), "clear logo");
      clock.milliseconds += front.wakes.back();
      session.OnWake();
      EXPECT_EQ(front.Drawn(), "") << "the title's own tick draws nothing";
    };
    auto string = [&](const char* which, int pos) {
      return std::string(which) + "_" + std::to_string(session.Pack().m_order[pos]);
    };
    title();
    EXPECT_EQ(tick(), "clear " + string("one", 1));
    EXPECT_EQ(tick(), "");
    title();  // the repaint
    EXPECT_EQ(tick(), "");
    EXPECT_EQ(tick(), partnerAfterTitle ? string("two", 1) : "");
    EXPECT_EQ(tick(), "");
    EXPECT_EQ(tick(), "clear " + string("one", 2));
    EXPECT_EQ(tick(), "");
    EXPECT_EQ(tick(), "");
    EXPECT_EQ(tick(), string("two", 2)) << "the next pair's partner is drawn either way";
  }
}

TEST_F(PresenterTest, APairGoneMissingStopsTheSessionAfterItsMessage) {
  // Pairs 1 and 3 of 3 in the fast mode: pair 2 comes up within three ticks.
  WritePack(3, 0, 0, /*gap=*/2);
  ASSERT_TRUE(InitDisplay());
  std::string drawn = RunTitle();
  int guard = 0;
  while (frontEnd.messages.empty() && ++guard < 10) drawn = Tick(kFastTimer);
  EXPECT_EQ(drawn, "") << "the tick stops at the missing pair";
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_EQ(frontEnd.messages[0].first, packPath + "\nis defective!" + kEnterHint);
  EXPECT_TRUE(presenter.Stopped());

  // Nothing more is drawn or asked for, whatever comes.
  const std::size_t wakes = frontEnd.wakes.size();
  presenter.OnPaint(kClient);
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(presenter.OnTimer(kFastTimer));
    EXPECT_TRUE(presenter.OnTimer(kSecondTimer));
    EXPECT_TRUE(presenter.OnTimer(7)) << "a stopped session takes every tick";
    presenter.OnWake();
    clock.milliseconds += 1000;
  }
  presenter.OnResize({0, 0, 640, 480});
  EXPECT_EQ(frontEnd.Drawn(), "");
  EXPECT_EQ(frontEnd.wakes.size(), wakes);
  EXPECT_EQ(frontEnd.messages.size(), 1u);
}

TEST_F(PresenterTest, SetUpFailuresShowTheirMessageAndDrawNothing) {
  struct Case {
    const char* name;
    bool packExists;
    bool logoLoads;
    std::string message;
    MessageIcon icon;
  };
  const Case cases[] = {
      {"no pack", false, true, "You need to select a valid pack!" + std::string(kEnterHint),
       MessageIcon::Exclamation},
      {"no logo", true, false, "no logo " + dir.File("Tovik.bmp"), MessageIcon::Stop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFrontEnd front;
    front.logoLoads = c.logoLoads;
    Presenter session(front, clock, RealFileSystem(), measurer);
    WritePack(2, 1, 1);
    EXPECT_FALSE(session.InitDisplay(c.packExists ? packPath : dir.File("missing.pac"), logoPath, random));
    ASSERT_EQ(front.messages.size(), 1u);
    EXPECT_EQ(front.messages[0], std::make_pair(c.message, c.icon));
    session.OnPaint(kClient);
    EXPECT_TRUE(session.OnTimer(kFastTimer));
    EXPECT_TRUE(session.OnTimer(kSecondTimer));
    EXPECT_EQ(front.Drawn(), "");
  }
}

// A front end that shows the title before it has the fonts and the logo
// (the X11 module) begins only: the first title lines come first, are put
// on the screen, and then the rest is set up.
TEST_F(PresenterTest, TheRestOfTheSetUpFollowsTheFirstTitleLines) {
  WritePack(2, 1, 1);
  ASSERT_TRUE(presenter.Begin(packPath, logoPath, random));
  EXPECT_TRUE(frontEnd.calls.empty());
  presenter.OnPaint(kClient);
  EXPECT_EQ(Tick(kFastTimer), "title title title");
  EXPECT_EQ(frontEnd.calls, (std::vector<std::string>{"title fonts", "flush (3 texts)", "string fonts",
                                                      "logo " + dir.File("Tovik.bmp")}));
  EXPECT_EQ(presenter.Layout().m_nClientWidth, 1024);
  presenter.OnResize({0, 0, 640, 480});
  EXPECT_EQ(presenter.Layout().m_nClientWidth, 640);
}

TEST_F(PresenterTest, OtherTimersAreLeftToTheFrontEnd) {
  WritePack(2, 1, 1);
  ASSERT_TRUE(InitDisplay());
  for (unsigned id : {0u, 3u, 100u}) EXPECT_FALSE(presenter.OnTimer(id)) << id;
}

// The seed comes from the minute; an instance number (the X11 module's
// process id) makes instances of the same minute differ. The session's
// order is drawn from the source it is given, from the seed's second draw on.
TEST_F(PresenterTest, TheOrderComesFromTheGivenSourceWhoseSeedMixesTheInstanceIntoTheMinute) {
  clock.minute = 7;
  struct Case {
    unsigned instance;
    int seed;
  };
  const Case cases[] = {{0, -8}, {1, -68}, {4242, ~(7 + 60 * 4242)}, {kSeedInstances + 1, -68}};
  constexpr int kPairs = 40;
  WritePack(kPairs, 1, 1);
  for (const Case& c : cases) {
    EXPECT_EQ(SeedFromMinute(clock, c.instance), c.seed) << c.instance;
    FakeFrontEnd front;
    Presenter session(front, clock, RealFileSystem(), measurer);
    RandomSource source(SeedFromMinute(clock, c.instance));
    ASSERT_TRUE(session.InitDisplay(packPath, logoPath, source));
    RandomSource reference(c.seed);
    reference.Skip();
    std::vector<int> expected;
    ShuffleOrder(expected, kPairs, reference);
    EXPECT_EQ(session.Pack().m_order, expected) << c.instance;
    EXPECT_EQ(source.Fraction(), reference.Fraction()) << c.instance << ": every draw came from the source";
  }
}

// Short sessions over one pack, each showing a few pairs, as a screen saver
// runs, with the learner's progress store or without.
class RememberingSessions : public PresenterTest {
 protected:
  static constexpr int kPairs = 37;

  struct Session {
    std::vector<int> pairs;  // the pairs shown, in order
    std::string texts;       // every string drawn, with its place and colour
  };

  // One session seeded from the minute, showing pairsShown pairs in the
  // fast mode, then ended as a session ends: its presenter goes.
  Session Run(int minute, int pairsShown, ProgressStore* store) {
    clock.minute = minute;
    FakeFrontEnd front;
    RandomSource source(SeedFromMinute(clock));
    Session session;
    {
      Presenter presenter(front, clock, RealFileSystem(), measurer);
      EXPECT_TRUE(presenter.InitDisplay(packPath, logoPath, source, store));
      presenter.OnPaint(kClient);
      presenter.OnTimer(kFastTimer);
      for (int wake = 0; wake < 2; ++wake) {
        clock.milliseconds += front.wakes.back();
        presenter.OnWake();
      }
      // Each pair draws its two strings, one after the other.
      std::size_t seen = 0;
      int strings = 0;
      for (int guard = 0; guard < 40 * pairsShown; ++guard) {
        for (; seen < front.canvas.texts.size(); ++seen) {
          const DrawnText& text = front.canvas.texts[seen];
          if (text.font < kStringFontCount && strings++ % 2 == 0) session.pairs.push_back(std::stoi(text.text.substr(4)));
        }
        if (static_cast<int>(session.pairs.size()) >= pairsShown) break;
        EXPECT_TRUE(presenter.OnTimer(kFastTimer));
      }
    }
    for (const DrawnText& text : front.canvas.texts) {
      session.texts += text.text + " " + std::to_string(text.rect.left) + "," + std::to_string(text.rect.top) + " " +
                       std::to_string(text.color.r) + "/" + std::to_string(text.color.g) + "/" +
                       std::to_string(text.color.b) + "\n";
    }
    return session;
  }

  // The order a session of that minute makes for itself.
  std::vector<int> OrderFor(int minute) {
    clock.minute = minute;
    RandomSource source(SeedFromMinute(clock));
    source.Skip();
    std::vector<int> order;
    ShuffleOrder(order, kPairs, source);
    return {order.begin() + 1, order.end()};
  }

  void SetUp() override { WritePack(kPairs, 0, 0); }

  ProgressStore store{dir.File("state/tovik"), RealFileSystem(), RealFileRewriter()};
};

TEST_F(RememberingSessions, ShowEveryPairOnceBeforeAnyTwice) {
  std::map<int, int> times;
  int round = 0;
  for (int session = 0; session < 200; ++session) {
    const std::vector<int> pairs = Run(session % 60, 1 + session % 7, &store).pairs;
    ASSERT_EQ(pairs.size(), 1u + session % 7);
    for (int number : pairs) {
      // Within a round no pair comes twice; a round ends when all came.
      ASSERT_EQ(++times[number], round + 1) << "session " << session << ", pair " << number;
      if (times.size() == kPairs &&
          std::all_of(times.begin(), times.end(), [&](const auto& t) { return t.second == round + 1; }))
        ++round;
    }
  }
  EXPECT_GE(round, 20);
}

TEST_F(RememberingSessions, EachRoundIsTheSeededOrderOfTheSessionThatBeginsIt) {
  // The first session of a pack draws exactly what it draws without a store.
  const Session first = Run(5, kPairs, &store);
  EXPECT_EQ(first.pairs, OrderFor(5));
  EXPECT_EQ(first.texts, Run(5, kPairs, nullptr).texts);

  // The round is over: the next session begins its own.
  const std::vector<int> seeded = OrderFor(9);
  EXPECT_EQ(Run(9, 5, &store).pairs, std::vector<int>(seeded.begin(), seeded.begin() + 5));

  // A session goes on from there; where the round ends within it, the next
  // is shuffled afresh from its source, not repeated.
  const std::vector<int> next = Run(11, kPairs, &store).pairs;
  EXPECT_EQ(std::vector<int>(next.begin(), next.begin() + kPairs - 5), std::vector<int>(seeded.begin() + 5, seeded.end()));
  const std::vector<int> fresh(next.begin() + kPairs - 5, next.end());
  EXPECT_EQ(std::set<int>(fresh.begin(), fresh.end()).size(), 5u);
  EXPECT_NE(fresh, std::vector<int>(seeded.begin(), seeded.begin() + 5));
}

// A store that is off, and no store at all, are today's sessions exactly:
// each its own seeded order, repeated for the whole session, drawn alike.
TEST_F(RememberingSessions, WithoutRememberingEachSessionIsItsOwn) {
  ProgressStore off(std::string(), RealFileSystem(), RealFileRewriter());
  const Session today = Run(5, kPairs + 3, nullptr);
  const std::vector<int> seeded = OrderFor(5);
  EXPECT_EQ(std::vector<int>(today.pairs.begin(), today.pairs.begin() + kPairs), seeded);
  EXPECT_EQ(std::vector<int>(today.pairs.begin() + kPairs, today.pairs.end()),
            std::vector<int>(seeded.begin(), seeded.begin() + 3))
      << "the same order repeats within a session";
  for (int session = 0; session < 3; ++session) {
    const Session again = Run(5, kPairs + 3, &off);
    EXPECT_EQ(again.pairs, today.pairs);
    EXPECT_EQ(again.texts, today.texts);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("state"))) << "nothing was written";
}

// A pack made from a flash-card collection, with its cards' facts beside
// it: a session that remembers shows the due cards first (most overdue
// first), then those lapsed most recently, then the round's own order; one
// that does not remember shows its own order.
TEST_F(RememberingSessions, DueCardsComeFirstThenTheLapsedThenTheRound) {
  CPackDoc doc;
  ASSERT_EQ(ReadPackFile(RealFileSystem(), packPath, doc), PackReadOutcome::read);
  const std::int64_t now = clock.CalendarSeconds();
  PackSchedule schedule{now - 100 * 86400 - 3600, {}};  // today is the collection's day 100
  schedule.pairs[5] = {2, 2, 95, 10, 0, 0};            // five days overdue
  schedule.pairs[9] = {2, 2, 100, 10, 0, 0};           // due today
  schedule.pairs[2] = {1, 1, now - 7200, 0, 0, 0};     // learning, due two hours ago
  schedule.pairs[12] = {2, 2, 130, 10, 3, now - 1000};  // lapsed, not due
  schedule.pairs[20] = {2, 2, 140, 10, 1, now - 90000};
  schedule.pairs[30] = {0, 0, 30, 0, 0, 0};             // new
  TempDir::Write(ScheduleFileFor(packPath), EncodeSchedule(PackProgressKey(doc, kPairs), schedule));

  std::vector<int> expected = {5, 2, 9, 12, 20};
  for (int number : OrderFor(5))
    if (std::find(expected.begin(), expected.begin() + 5, number) == expected.begin() + 5) expected.push_back(number);
  EXPECT_EQ(Run(5, kPairs, &store).pairs, expected);
  EXPECT_EQ(Run(5, kPairs, nullptr).pairs, OrderFor(5)) << "without remembering, the session's own order";

  // A schedule of other pairs is left unused.
  TempDir::Write(ScheduleFileFor(packPath), EncodeSchedule(PackProgressKey(doc, kPairs) + 1, schedule));
  ProgressStore fresh(dir.File("other state"), RealFileSystem(), RealFileRewriter());
  EXPECT_EQ(Run(5, kPairs, &fresh).pairs, OrderFor(5));
}

}  // namespace
