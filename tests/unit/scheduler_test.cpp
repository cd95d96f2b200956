#include "display/scheduler.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Records what the scheduler asks for, one word per call.
class RecordingPresentation final : public Presentation {
 public:
  bool NextPair() override {
    calls_.push_back("pair");
    ++pairsFetched;
    return pairsFetched != failOnPair;
  }
  void LayoutPair() override { calls_.push_back("layout"); }
  void DrawString(int nWhich) override { calls_.push_back(nWhich == 1 ? "s1" : "s2"); }
  void ShowTitleText() override { calls_.push_back("title"); }
  void ShowLogo(bool bCentred) override { calls_.push_back(bCentred ? "logo-centred" : "logo-random"); }
  void WakeAt(std::int64_t second) override { wakes.push_back(second); }

  // The calls since the last Take, space-separated.
  std::string Take() {
    std::string joined;
    for (const auto& call : calls_) joined += (joined.empty() ? "" : " ") + call;
    calls_.clear();
    return joined;
  }

  int pairsFetched = 0;
  int failOnPair = 0;  // NextPair number that reports the session ending; 0 for none
  std::vector<std::int64_t> wakes;  // the seconds WakeAt asked for

 private:
  std::vector<std::string> calls_;
};

class SettableClock final : public Clock {
 public:
  int LocalMinute() const override { return 0; }
  std::int64_t CalendarSeconds() const override {
    ++reads;
    return seconds;
  }
  std::int64_t seconds = 1000;
  mutable int reads = 0;
};

struct Schedule {
  std::int16_t minTime1;
  std::int16_t minTime2;
  std::int16_t iterationsA;
  std::int16_t iterationsB;
  int logoInterval = 100;  // N
  int logoSeconds = 5;     // D
};

PackHeader HeaderFor(const Schedule& s) {
  PackHeader header;
  header.minTime1 = s.minTime1;
  header.minTime2 = s.minTime2;
  header.iterationsA = s.iterationsA;
  header.iterationsB = s.iterationsB;
  header.pairCount = 5;
  return header;
}

const char* const kStartA = "pair layout s1";
const char* const kStartB = "pair layout s2";
const char* const kWholeA = "pair layout s1 s2";
const char* const kWholeB = "pair layout s2 s1";

class SchedulerTest : public ::testing::Test {
 protected:
  void Start(const Schedule& s) {
    scheduler.Init(HeaderFor(s), s.logoInterval, s.logoSeconds);
    fast = ModeFor(s.minTime1, s.minTime2) == ScheduleMode::fast;
  }

  std::string Tick(unsigned id) {
    EXPECT_TRUE(scheduler.OnTimer(id));
    return presentation.Take();
  }

  // One tick of the driving timer, after ticks of the other timer, which
  // must do nothing (timer 1 drives all but the fast mode).
  std::string DrivingTick() {
    const unsigned driving = fast ? kFastTimer : kSecondTimer;
    const unsigned other = fast ? kSecondTimer : kFastTimer;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Tick(other), "") << "timer " << other;
    return Tick(driving);
  }

  // Paints, starts the title sequence with a tick of startTimer and runs it
  // with ticks of both timers until the calendar clock ends it on a tick of
  // endTimer, which asks for no wake-up (none is due any more). Returns what
  // that last tick did.
  std::string RunTitle(unsigned startTimer, unsigned endTimer) {
    scheduler.OnPaint();
    const std::int64_t t0 = clock.seconds;
    EXPECT_EQ(Tick(startTimer), "title");
    clock.seconds = t0 + 1;
    EXPECT_EQ(Tick(kSecondTimer), "");
    EXPECT_EQ(Tick(kFastTimer), "");
    clock.seconds = t0 + 4;
    EXPECT_EQ(Tick(kFastTimer), "logo-centred");
    clock.seconds = t0 + 5;
    EXPECT_EQ(Tick(kSecondTimer), "");
    EXPECT_EQ(Tick(kFastTimer), "");
    clock.seconds = t0 + 8;
    const std::size_t wakes = presentation.wakes.size();
    std::string last = Tick(endTimer);
    EXPECT_EQ(presentation.wakes.size(), wakes) << "the title is over";
    return last;
  }

  // Driving ticks until one draws something (0: none within 20), and what it drew.
  std::pair<int, std::string> NextDrawing() {
    for (int n = 1; n <= 20; ++n)
      if (std::string drawn = DrivingTick(); !drawn.empty()) return {n, drawn};
    return {0, ""};
  }

  RecordingPresentation presentation;
  SettableClock clock;
  PairScheduler scheduler{presentation, clock};
  bool fast = false;  // the fast mode: timer 2 drives it
};

TEST(ModeFor, FollowsTheSignsOfTheTwoTimes) {
  struct Case {
    std::int16_t t1, t2;
    ScheduleMode mode;
  };
  const Case cases[] = {
      {3, 5, ScheduleMode::timed},          {1, 1, ScheduleMode::timed},
      {32767, 32767, ScheduleMode::timed},  {0, 4, ScheduleMode::singleStep},
      {4, 0, ScheduleMode::singleStep},     {0, 0, ScheduleMode::fast},
      {-1, 5, ScheduleMode::still},         {5, -1, ScheduleMode::still},
      {0, -1, ScheduleMode::still},         {-1, 0, ScheduleMode::still},
      {-32768, 32767, ScheduleMode::still}, {-3, -3, ScheduleMode::still},
  };
  for (const auto& c : cases) EXPECT_EQ(ModeFor(c.t1, c.t2), c.mode) << c.t1 << ", " << c.t2;
}

// The run counters start at minTime1 + minTime2 - 1 (in 16 bits): a run's
// first tick starts a pair, no title is pending and no interlude is due.
TEST_F(SchedulerTest, StartValues) {
  struct Case {
    Schedule schedule;
    bool runA, runB;
    const char* first;  // what the first driving tick draws
  };
  const Case cases[] = {
      {{3, 5, 2, 1}, true, false, kStartA},
      {{3, 5, 0, 4}, false, true, kStartB},
      {{3, 5, -1, 2}, false, true, kStartB},
      {{3, 5, 0, 0}, false, false, ""},
      {{3, 5, -2, -2}, false, false, ""},
      {{0, 0, 1, 1}, true, false, kWholeA},
      {{32767, 32767, 1, 0}, true, false, kStartA},  // the sum, 65534, wraps in 16 bits
      {{-32768, 0, 1, 0}, true, false, ""},          // a negative time: never a pair
  };
  for (const auto& c : cases) {
    Start(c.schedule);
    EXPECT_EQ(scheduler.RunA(), c.runA) << c.schedule.minTime1 << " " << c.schedule.iterationsA;
    EXPECT_EQ(scheduler.RunB(), c.runB) << c.schedule.minTime1 << " " << c.schedule.iterationsA;
    EXPECT_EQ(DrivingTick(), c.first) << c.schedule.minTime1 << " " << c.schedule.iterationsA;
  }
}

TEST_F(SchedulerTest, OtherTimersAreLeftToTheWindow) {
  Start({0, 0, 1, 0});
  for (unsigned id : {0u, 3u, 100u}) {
    EXPECT_FALSE(scheduler.OnTimer(id)) << id;
    EXPECT_EQ(presentation.Take(), "") << id;
  }
}

// What each tick of the driving timer draws; ticks not listed draw nothing.
struct ScheduleCase {
  const char* name;
  Schedule schedule;
  int ticks;
  std::map<int, std::string> drawn;
};

const ScheduleCase kSchedules[] = {
    {"worked timeline", {3, 5, 2, 1, 3, 5}, 32,
     {{1, kStartA}, {4, "s2"}, {9, kStartA}, {12, "s2"}, {13, kStartB}, {18, "s1"}, {19, "logo-random"},
      {29, kStartA}, {32, "s2"}}},
    {"first switch one tick, later ones two", {2, 2, 1, 1}, 17,
     {{1, kStartA}, {3, "s2"}, {4, kStartB}, {6, "s1"}, {8, kStartA}, {10, "s2"}, {12, kStartB}, {14, "s1"},
      {16, kStartA}}},
    {"no Run B iterations: Run A throughout", {3, 5, 2, 0}, 25,
     {{1, kStartA}, {4, "s2"}, {9, kStartA}, {12, "s2"}, {17, kStartA}, {20, "s2"}, {25, kStartA}}},
    {"no Run A iterations: Run B throughout", {3, 5, 0, 4}, 14,
     {{1, kStartB}, {6, "s1"}, {9, kStartB}, {14, "s1"}}},
    {"single-step, String #1 time 0", {0, 4, 3, 0}, 14, {{1, kWholeA}, {5, kWholeA}, {9, kWholeA}, {13, kWholeA}}},
    {"single-step, String #2 time 0", {4, 0, 3, 0}, 14, {{1, kWholeA}, {5, kWholeA}, {9, kWholeA}, {13, kWholeA}}},
    {"single-step in Run B", {0, 2, 0, 2}, 8, {{1, kWholeB}, {3, kWholeB}, {5, kWholeB}, {7, kWholeB}}},
    {"single-step switching, with an interlude", {0, 1, 1, 1, 2, 2}, 7,
     {{1, kWholeA}, {2, kWholeB}, {3, "logo-random"}, {6, kWholeA}, {7, kWholeB}}},
    {"fast, interlude of L + 1 ticks", {0, 0, 2, 1, 3, 1}, 8,
     {{1, kWholeA}, {2, kWholeA}, {3, kWholeB}, {4, "logo-random"}, {7, kWholeA}, {8, kWholeA}}},
    {"no iterations, timed", {3, 5, 0, 0, 1, 1}, 40, {}},
    {"no iterations, fast", {0, 0, 0, 0, 1, 1}, 40, {}},
    {"negative String #1 time", {-1, 5, 2, 1, 1, 1}, 40, {}},
    {"negative String #2 time", {3, -5, 2, 1, 1, 1}, 40, {}},
    {"negative time beside 0", {0, -1, 2, 1, 1, 1}, 40, {}},
    {"timed, the pair reaching N shows String #2 one tick", {3, 5, 1, 0, 1, 2}, 12,
     {{1, kStartA}, {4, "s2"}, {5, "logo-random"}, {12, kStartA}}},
    {"single-step, the pair reaching N stands one tick", {0, 4, 1, 0, 1, 2}, 8,
     {{1, kWholeA}, {2, "logo-random"}, {8, kWholeA}}},
    {"fast, the pair reaching N stands one tick", {0, 0, 1, 0, 1, 1}, 5,
     {{1, kWholeA}, {2, "logo-random"}, {5, kWholeA}}},
    {"times whose sum passes 16 bits", {20000, 20000, 1, 0}, 40001,
     {{1, kStartA}, {20001, "s2"}, {40001, kStartA}}},
};

TEST_F(SchedulerTest, DrawsOnTheRightTicks) {
  for (const auto& c : kSchedules) {
    Start(c.schedule);
    for (int tick = 1; tick <= c.ticks; ++tick) {
      auto expected = c.drawn.find(tick);
      std::string drawn = DrivingTick();
      ASSERT_EQ(drawn, expected == c.drawn.end() ? "" : expected->second) << c.name << ", tick " << tick;
    }
  }
}

// Ticks 1 to 64 with T1 3, T2 5, IA 2, IB 1, N 3, D 5: the run of each tick
// and what it draws. The counters start again after each interlude, so the
// second cycle repeats the first, but for its switch to Run B, which takes
// two ticks where the first took one.
TEST_F(SchedulerTest, WorkedTimelineRunsAndDrawings) {
  const std::string runs = "AAAAAAAAAAABBBBBBAAAAAAAAAAAAAAAAAAAAAABBBBBBBBAAAAAAAAAAAAAAAAA";
  const std::map<int, std::string> drawn = {
      {1, kStartA},  {4, "s2"},  {9, kStartA},  {12, "s2"}, {13, kStartB}, {18, "s1"}, {19, "logo-random"},
      {29, kStartA}, {32, "s2"}, {37, kStartA}, {40, "s2"}, {43, kStartB}, {48, "s1"}, {49, "logo-random"},
      {59, kStartA}, {62, "s2"},
  };
  Start({3, 5, 2, 1, 3, 5});
  for (int tick = 1; tick <= static_cast<int>(runs.size()); ++tick) {
    const auto expected = drawn.find(tick);
    EXPECT_EQ(DrivingTick(), expected == drawn.end() ? "" : expected->second) << "tick " << tick;
    EXPECT_EQ(scheduler.RunA(), runs[tick - 1] == 'A') << "tick " << tick;
    EXPECT_EQ(scheduler.RunB(), runs[tick - 1] == 'B') << "tick " << tick;
  }
}

// With no Run B, Run A's count of pairs starts again from zero after IA
// pairs: its pairs go on at the same pace, with no switch between them.
TEST_F(SchedulerTest, RunWithoutPartnerCountsAgainFromZero) {
  Start({3, 5, 2, 0});
  std::vector<int> pairStarts;
  for (int tick = 1; tick <= 44; ++tick) {
    if (DrivingTick() == kStartA) pairStarts.push_back(tick);
    EXPECT_TRUE(scheduler.RunA());
    EXPECT_FALSE(scheduler.RunB());
  }
  EXPECT_EQ(pairStarts, (std::vector<int>{1, 9, 17, 25, 33, 41}));
}

TEST_F(SchedulerTest, FastInterludeLastsOneTickMoreThanItsLength) {
  // L = D * 1000 / 350, integer division.
  const std::pair<int, int> cases[] = {{1, 3}, {5, 15}, {7, 21}};
  for (const auto& [seconds, interludeTicks] : cases) {
    Start({0, 0, 1, 0, 1, seconds});
    ASSERT_EQ(DrivingTick(), kWholeA);
    int ticks = 0;
    for (std::string drawn; (drawn = DrivingTick()) != kWholeA; ++ticks) {
      ASSERT_EQ(drawn, ticks == 0 ? "logo-random" : "") << "D " << seconds << ", tick " << ticks;
      ASSERT_LT(ticks, 100);
    }
    EXPECT_EQ(ticks, interludeTicks) << "D " << seconds;
  }
}

TEST_F(SchedulerTest, TitleStartsOnTheNextTickAfterAPaint) {
  Start({3, 5, 2, 1});
  scheduler.OnPaint();
  EXPECT_EQ(presentation.Take(), "") << "the paint itself draws nothing";
  EXPECT_EQ(Tick(kFastTimer), "title");
  EXPECT_EQ(presentation.wakes, std::vector<std::int64_t>{clock.seconds + kTitlePhaseSeconds});
  EXPECT_EQ(Tick(kSecondTimer), "") << "the title lines stand";
}

TEST_F(SchedulerTest, TitlePhasesFollowTheCalendarClock) {
  struct Step {
    std::int64_t seconds;  // after the title lines were drawn
    unsigned timer;
    const char* drawn;
    std::vector<std::int64_t> wakes;  // the ends of phases asked for so far
  };
  const std::vector<std::vector<Step>> sequences = {
      {
          {0, kFastTimer, "", {1004}},
          {3, kSecondTimer, "", {1004}},
          {3, kFastTimer, "", {1004}},
          {4, kFastTimer, "logo-centred", {1004, 1008}},
          {5, kSecondTimer, "", {1004, 1008}},
          {7, kFastTimer, "", {1004, 1008}},
          {8, kFastTimer, kStartA, {1004, 1008}},
      },
      {
          // A clock that jumps still leaves the logo its own 4 seconds.
          {30, kFastTimer, "logo-centred", {1004, 1034}},
          {33, kFastTimer, "", {1004, 1034}},
          {34, kSecondTimer, kStartA, {1004, 1034}},
      },
  };
  for (const auto& sequence : sequences) {
    Start({3, 5, 2, 1});
    presentation.wakes.clear();
    clock.seconds = 1000;
    scheduler.OnPaint();
    ASSERT_EQ(Tick(kSecondTimer), "title");
    for (const Step& step : sequence) {
      clock.seconds = 1000 + step.seconds;
      EXPECT_EQ(Tick(step.timer), step.drawn) << "second " << step.seconds;
      EXPECT_EQ(presentation.wakes, step.wakes) << "second " << step.seconds;
    }
  }
}

TEST_F(SchedulerTest, FirstTickAfterTheTitleInEachMode) {
  // At the title's end: the tick that started it, then one waiting tick of
  // each timer; the ending tick is its timer's waiting tick, not another.
  struct Case {
    const char* name;
    Schedule schedule;
    unsigned startTimer, endTimer;
    const char* drawn;
    // Then: the driving ticks until the next drawing (0: none), and what it
    // draws. The ticks the title's end handled count toward it.
    std::pair<int, std::string> next;
  };
  const std::pair<int, std::string> kNone{0, ""};
  const Case cases[] = {
      {"timed, started by timer 1", {3, 5, 2, 1}, kSecondTimer, kFastTimer, kStartA, {2, "s2"}},
      {"timed, started by timer 2", {3, 5, 2, 1}, kFastTimer, kFastTimer, kStartA, {3, "s2"}},
      {"timed, started by timer 2, ended by timer 1", {3, 5, 2, 1}, kFastTimer, kSecondTimer, kStartA, {3, "s2"}},
      {"timed, started and ended by timer 1", {3, 5, 2, 1}, kSecondTimer, kSecondTimer, kStartA, {2, "s2"}},
      {"single-step, started by timer 1", {0, 4, 2, 1}, kSecondTimer, kFastTimer, kWholeA, {3, kWholeA}},
      {"single-step, started by timer 2", {0, 4, 2, 1}, kFastTimer, kFastTimer, kWholeA, {4, kWholeA}},
      {"fast, started by timer 2", {0, 0, 9, 0}, kFastTimer, kFastTimer, "pair layout s1 s2 pair layout s1 s2",
       {1, kWholeA}},
      {"fast, started by timer 2, ended by timer 1", {0, 0, 9, 0}, kFastTimer, kSecondTimer,
       "pair layout s1 s2 pair layout s1 s2", {1, kWholeA}},
      {"fast, started by timer 1", {0, 0, 9, 0}, kSecondTimer, kFastTimer, kWholeA, {1, kWholeA}},
      {"fast, started and ended by timer 1", {0, 0, 9, 0}, kSecondTimer, kSecondTimer, kWholeA, {1, kWholeA}},
      {"still", {-1, 5, 2, 1}, kSecondTimer, kFastTimer, "", kNone},
      {"no run", {3, 5, 0, 0}, kSecondTimer, kSecondTimer, "", kNone},
  };
  for (const auto& c : cases) {
    Start(c.schedule);
    EXPECT_EQ(RunTitle(c.startTimer, c.endTimer), c.drawn) << c.name;
    EXPECT_EQ(NextDrawing(), c.next) << c.name;
  }
}

TEST_F(SchedulerTest, TicksDuringTheTitleAreNotHandled) {
  Start({0, 0, 9, 0, 1, 1});  // the fast mode would show a pair on every tick
  scheduler.OnPaint();
  ASSERT_EQ(Tick(kFastTimer), "title");
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(Tick(kFastTimer), "");
    EXPECT_EQ(Tick(kSecondTimer), "");
  }
  EXPECT_EQ(presentation.pairsFetched, 0);
}

TEST_F(SchedulerTest, TitleNeverWaitsForTheClock) {
  // The clock never moves: every tick still returns at once, having read it
  // at most twice, and the title lines stand.
  Start({3, 5, 2, 1});
  scheduler.OnPaint();
  for (int i = 0; i < 50; ++i) {
    clock.reads = 0;
    scheduler.OnTimer(i % 2 ? kSecondTimer : kFastTimer);
    EXPECT_LE(clock.reads, 2) << "tick " << i;
  }
  EXPECT_EQ(presentation.Take(), "title");
  EXPECT_EQ(presentation.wakes.size(), 1u) << "the lines' phase never ended";
}

TEST_F(SchedulerTest, PaintDuringTheTitleBringsAnotherTitle) {
  Start({3, 5, 2, 1});
  const std::int64_t t0 = clock.seconds;
  scheduler.OnPaint();
  ASSERT_EQ(Tick(kSecondTimer), "title");
  clock.seconds = t0 + 2;
  scheduler.OnPaint();
  EXPECT_EQ(Tick(kFastTimer), "");
  clock.seconds = t0 + 4;
  EXPECT_EQ(Tick(kSecondTimer), "logo-centred");
  clock.seconds = t0 + 8;
  // The starting tick starts the pair; the waiting timer 1 tick starts the
  // second title, and the rest wait for it.
  EXPECT_EQ(Tick(kFastTimer), std::string(kStartA) + " title");
  EXPECT_EQ(presentation.wakes.back(), t0 + 12) << "the second title's lines until 4 s later";
  clock.seconds = t0 + 12;
  EXPECT_EQ(Tick(kFastTimer), "logo-centred");
  clock.seconds = t0 + 16;
  // Its starting tick (timer 1) and the waiting timer 2 ticks: only timer 1
  // counts here. Run A's pair stood one tick before; two more bring String #2.
  const std::size_t wakes = presentation.wakes.size();
  EXPECT_EQ(Tick(kFastTimer), "");
  EXPECT_EQ(presentation.wakes.size(), wakes) << "the title is over";
  EXPECT_EQ(Tick(kSecondTimer), "");
  EXPECT_EQ(Tick(kSecondTimer), "s2");
}

TEST_F(SchedulerTest, PaintDuringAPairDrawsItsSecondStringOnTheLogoScreen) {
  Start({2, 5, 2, 1});
  ASSERT_EQ(DrivingTick(), kStartA);  // tickA 0
  scheduler.OnPaint();
  // Started by the second tick (tickA 1 once handled); the waiting timer 1
  // tick brings tickA to 2 = T1 at the title's end: String #2 is drawn with
  // no new layout, on the cleared window with the centred logo.
  EXPECT_EQ(RunTitle(kSecondTimer, kFastTimer), "s2");
  // That pair counts as Run A's first: its second follows at the usual
  // distance, and Run B after it.
  EXPECT_EQ(NextDrawing(), std::make_pair(5, std::string(kStartA)));
  EXPECT_EQ(NextDrawing(), std::make_pair(2, std::string("s2")));
  EXPECT_EQ(NextDrawing(), std::make_pair(1, std::string(kStartB)));
}

TEST_F(SchedulerTest, EndingSessionStopsTheTick) {
  struct Case {
    const char* name;
    Schedule schedule;
    int failOnPair;
    int ticksBefore;  // driving ticks that run before the failing one
  };
  const Case cases[] = {
      {"timed start", {3, 5, 2, 1}, 1, 0},
      {"timed, later pair", {3, 5, 2, 1}, 2, 8},
      {"single-step", {0, 4, 2, 1}, 1, 0},
      {"fast", {0, 0, 2, 1}, 3, 2},
  };
  for (const auto& c : cases) {
    presentation.pairsFetched = 0;
    presentation.failOnPair = c.failOnPair;
    Start(c.schedule);
    for (int i = 0; i < c.ticksBefore; ++i) DrivingTick();
    EXPECT_EQ(DrivingTick(), "pair") << c.name << ": nothing after the pair that ends it";
  }
  presentation.failOnPair = 0;
}

TEST_F(SchedulerTest, EndingSessionStopsTheTicksAfterATitle) {
  presentation.failOnPair = 1;
  Start({0, 0, 9, 0});
  EXPECT_EQ(RunTitle(kFastTimer, kFastTimer), "pair");
}

// A window that goes, taking its scheduler with it, while a pair is fetched.
class VanishingPresentation final : public Presentation {
 public:
  bool NextPair() override {
    scheduler.reset();
    return false;
  }
  void LayoutPair() override { ADD_FAILURE() << "LayoutPair after the session ended"; }
  void DrawString(int) override { ADD_FAILURE() << "DrawString after the session ended"; }
  void ShowTitleText() override {}
  void ShowLogo(bool) override {}
  void WakeAt(std::int64_t) override {}
  std::unique_ptr<PairScheduler> scheduler;
};

TEST(PairScheduler, MayBeDestroyedWhileAPairIsFetched) {
  const Schedule schedules[] = {{3, 5, 2, 1}, {0, 4, 2, 1}, {0, 0, 2, 1}};
  for (const auto& schedule : schedules) {
    for (bool title : {false, true}) {
      SettableClock clock;
      VanishingPresentation window;
      window.scheduler = std::make_unique<PairScheduler>(window, clock);
      PairScheduler* scheduler = window.scheduler.get();
      scheduler->Init(HeaderFor(schedule), 100, 5);
      if (title) {
        scheduler->OnPaint();
        scheduler->OnTimer(kFastTimer);
        scheduler->OnTimer(kSecondTimer);
        clock.seconds += 4;
        scheduler->OnTimer(kFastTimer);
        clock.seconds += 4;
      }
      for (int i = 0; i < 6 && window.scheduler; ++i) {
        EXPECT_TRUE(scheduler->OnTimer(i % 2 ? kSecondTimer : kFastTimer));
      }
      EXPECT_FALSE(window.scheduler) << schedule.minTime1 << " " << schedule.minTime2 << " " << title;
    }
  }
}


TEST_F(SchedulerTest, EachTitlePhaseEndsOnItsWakeUp) {
  // No tick at all after the one that starts it: the wake-ups alone bring
  // the logo when the clock shows 4 more seconds, then end the title.
  Start({3, 5, 2, 1});
  scheduler.OnPaint();
  ASSERT_EQ(Tick(kSecondTimer), "title");
  EXPECT_EQ(presentation.wakes, (std::vector<std::int64_t>{1004}));
  clock.seconds = 1003;  // a wake-up that comes early asks again
  scheduler.OnWake();
  EXPECT_EQ(presentation.Take(), "");
  EXPECT_EQ(presentation.wakes.back(), 1004);
  clock.seconds = 1004;
  scheduler.OnWake();
  EXPECT_EQ(presentation.Take(), "logo-centred");
  EXPECT_EQ(presentation.wakes.back(), 1008);
  clock.seconds = 1008;
  scheduler.OnWake();
  EXPECT_EQ(presentation.Take(), kStartA) << "the starting tick finishes";
  EXPECT_EQ(presentation.wakes.back(), 1008) << "no wake-up after the title";
  scheduler.OnWake();  // a late one after a tick ended the title does nothing
  EXPECT_EQ(presentation.Take(), "");
}

// ---- The title against real time ------------------------------------------
// Both timers tick at their periods from their own phases, the calendar clock
// follows the milliseconds, and a wake-up comes `wakeLate` ms after the
// second it asked for. After the title, the driving timer's ticks must come
// as a title that holds the thread gives them: the tick that started it (if
// it was the driving timer's), one queued tick, then each tick on time.
struct RealTimeCase {
  const char* name;
  Schedule schedule;
  int ticks;         // of the driving timer after the title
  int phase1;        // ms of timer 1's first tick
  int phase2;        // ms of timer 2's first tick
  int wakeLate;      // ms
  unsigned starter;  // the timer whose tick starts the title
  unsigned ender;    // 0: the wake-up ends it; otherwise that timer's tick
};

class RealTimeSession {
 public:
  explicit RealTimeSession(const RealTimeCase& c) : c_(c) {}

  struct Drawing {
    std::int64_t ms;
    std::string drawn;
  };

  void Run(std::int64_t untilMs) {
    scheduler_.Init(HeaderFor(c_.schedule), c_.schedule.logoInterval, c_.schedule.logoSeconds);
    scheduler_.OnPaint();
    std::int64_t next1 = c_.phase1, next2 = c_.phase2;
    std::size_t wakesSeen = 0;
    std::int64_t wakeMs = -1;
    for (;;) {
      if (presentation_.wakes.size() > wakesSeen) {
        wakesSeen = presentation_.wakes.size();
        wakeMs = presentation_.wakes.back() * 1000 + c_.wakeLate;
      }
      std::int64_t now = std::min(next1, next2);
      const bool wake = wakeMs >= 0 && wakeMs <= now;
      if (wake) now = wakeMs;
      if (now > untilMs) break;
      clock_.seconds = now / 1000;
      unsigned timer = 0;
      if (wake) {
        wakeMs = -1;
        scheduler_.OnWake();
      } else {
        timer = next1 <= next2 ? kSecondTimer : kFastTimer;
        (timer == kSecondTimer ? next1 : next2) += timer == kSecondTimer ? 1000 : 350;
        scheduler_.OnTimer(timer);
        if (timer == Driving()) drivingTicks.push_back(now);
      }
      // The phases as the window sees them: the title lines drawn, the
      // centred logo drawn, and the first tick or wake-up once the clock
      // shows the second the logo asked to be woken at.
      const std::string drawn = presentation_.Take();
      if (drawn == "title" && titleStart.ms < 0) titleStart = {now, timer};
      if (drawn == "logo-centred" && logoAt < 0) {
        logoAt = now;
        logoEnds = presentation_.wakes.back();
      } else if (logoAt >= 0 && titleEnd.ms < 0 && clock_.seconds >= logoEnds) {
        titleEnd = {now, timer};
      }
      if (!drawn.empty()) drawings.push_back({now, drawn});
    }
  }

  unsigned Driving() const { return ModeFor(c_.schedule.minTime1, c_.schedule.minTime2) == ScheduleMode::fast
                                        ? kFastTimer : kSecondTimer; }

  struct Event {
    std::int64_t ms = -1;
    unsigned timer = 0;  // 0: the wake-up
  };
  Event titleStart, titleEnd;
  std::int64_t logoAt = -1;
  std::int64_t logoEnds = -1;  // the calendar second the logo's phase ends
  std::vector<std::int64_t> drivingTicks;  // when the driving timer ticked
  std::vector<Drawing> drawings;

 private:
  const RealTimeCase& c_;
  RecordingPresentation presentation_;
  SettableClock clock_;
  PairScheduler scheduler_{presentation_, clock_};
};

const RealTimeCase kRealTime[] = {
    {"timed, started by timer 1, ended by its wake-up", {3, 5, 2, 1, 3, 5}, 32, 1500, 1600, 2, kSecondTimer, 0},
    {"timed, started by timer 2, ended by its wake-up", {3, 5, 2, 1, 3, 5}, 32, 1700, 1200, 2, kFastTimer, 0},
    {"timed, started by timer 1, ended by timer 1", {3, 5, 2, 1, 3, 5}, 32, 1010, 1100, 600, kSecondTimer,
     kSecondTimer},
    {"timed, started by timer 2, ended by timer 1", {3, 5, 2, 1, 3, 5}, 32, 1010, 1005, 600, kFastTimer,
     kSecondTimer},
    {"timed, started by timer 1, ended by timer 2", {3, 5, 2, 1, 3, 5}, 32, 1500, 1600, 600, kSecondTimer,
     kFastTimer},
    {"timed, started by timer 2, ended by timer 2", {3, 5, 2, 1, 3, 5}, 32, 1700, 1200, 600, kFastTimer,
     kFastTimer},
    {"timed 2/2, started by timer 2, ended by timer 1", {2, 2, 1, 1}, 17, 1010, 1005, 600, kFastTimer,
     kSecondTimer},
    {"timed 1/1 in Run B, ended by timer 1", {1, 1, 0, 3}, 10, 1010, 1005, 600, kFastTimer, kSecondTimer},
    {"single-step, started by timer 1, ended by timer 1", {0, 4, 3, 0}, 14, 1010, 1100, 600, kSecondTimer,
     kSecondTimer},
    {"single-step, started by timer 2, ended by timer 2", {0, 4, 3, 0}, 14, 1700, 1200, 600, kFastTimer,
     kFastTimer},
    {"single-step, ended by its wake-up", {0, 4, 3, 0}, 14, 1500, 1600, 2, kSecondTimer, 0},
    {"fast, started by timer 2, ended by timer 2", {0, 0, 2, 1, 3, 1}, 8, 1700, 1200, 600, kFastTimer, kFastTimer},
    {"fast, started by timer 2, ended by timer 1", {0, 0, 2, 1, 3, 1}, 8, 1010, 1005, 600, kFastTimer,
     kSecondTimer},
    {"fast, started by timer 1, ended by its wake-up", {0, 0, 2, 1, 3, 1}, 8, 1500, 1600, 2, kSecondTimer, 0},
};

// What the driving timer's tick n draws, from the tick-by-tick table.
std::map<int, std::string> TimelineOf(const Schedule& s) {
  for (const auto& c : kSchedules)
    if (c.schedule.minTime1 == s.minTime1 && c.schedule.minTime2 == s.minTime2 &&
        c.schedule.iterationsA == s.iterationsA && c.schedule.iterationsB == s.iterationsB &&
        c.schedule.logoInterval == s.logoInterval && c.schedule.logoSeconds == s.logoSeconds)
      return c.drawn;
  return {};
}

TEST(PairSchedulerInRealTime, AfterTheTitleEachTickComesOnTimeWhicheverTimerEndsIt) {
  std::map<std::pair<int, int>, std::map<int, std::string>> extra = {
      // Not in the tick table: 1/1 in Run B, and 2/2 switching.
      {{1, 1}, {{1, kStartB}, {2, "s1"}, {3, kStartB}, {4, "s1"}, {5, kStartB}, {6, "s1"}, {7, kStartB},
                {8, "s1"}, {9, kStartB}, {10, "s1"}}},
  };
  for (const RealTimeCase& c : kRealTime) {
    SCOPED_TRACE(c.name);
    std::map<int, std::string> timeline = TimelineOf(c.schedule);
    if (timeline.empty()) timeline = extra[{c.schedule.minTime1, c.schedule.minTime2}];
    ASSERT_FALSE(timeline.empty());
    RealTimeSession session(c);
    session.Run(60000);

    // The title started on the intended timer; its phases took 3 to 4 s and
    // then 4 s, to the millisecond when the wake-ups came on time.
    ASSERT_EQ(session.titleStart.timer, c.starter);
    const std::int64_t boundary = (session.titleStart.ms / 1000 + 4) * 1000;
    ASSERT_EQ(session.titleEnd.timer, c.ender);
    if (c.ender == 0) {
      EXPECT_EQ(session.logoAt, boundary + c.wakeLate);
      EXPECT_EQ(session.titleEnd.ms, boundary + 4000 + c.wakeLate);
      EXPECT_GE(session.logoAt - session.titleStart.ms, 3000);
      EXPECT_LE(session.logoAt - session.titleStart.ms, 4000 + c.wakeLate);
    }

    // When each tick of the driving timer is handled after the title.
    const std::int64_t end = session.titleEnd.ms;
    std::vector<std::int64_t> handled;
    if (c.starter == session.Driving()) handled.push_back(end);  // the starting tick
    handled.push_back(end);                                       // the queued tick
    for (std::int64_t t : session.drivingTicks)
      if (t > end) handled.push_back(t);
    ASSERT_GE(static_cast<int>(handled.size()), c.ticks);

    std::vector<std::pair<std::int64_t, std::string>> expected;
    for (int tick = 1; tick <= c.ticks; ++tick) {
      auto drawn = timeline.find(tick);
      if (drawn == timeline.end()) continue;
      const std::int64_t at = handled[static_cast<std::size_t>(tick - 1)];
      if (!expected.empty() && expected.back().first == at)
        expected.back().second += " " + drawn->second;
      else
        expected.push_back({at, drawn->second});
    }
    std::vector<std::pair<std::int64_t, std::string>> got;
    for (const auto& d : session.drawings)
      if (d.ms >= end && d.ms <= handled[static_cast<std::size_t>(c.ticks - 1)] && d.drawn != "title" &&
          d.drawn != "logo-centred")
        got.push_back({d.ms, d.drawn});
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
