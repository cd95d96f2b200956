#pragma once
// PairScheduler: what the session window shows and when. The presenter holds
// one, forwards the window's paints and its two timers' ticks to it, and
// implements the Presentation it draws through. It counts ticks, not elapsed time.
//
// Timer 1 ticks every second and drives the timed and single-step modes and
// their logo interludes; timer 2 ticks every 350 ms and drives the fast mode
// and its interludes. All counters are signed 16-bit and wrap as such; the
// sum minTime1 + minTime2 is taken in 16 bits too, so the counters meet it
// after the right number of ticks whatever the times.
//
// The title sequence runs on the next tick after every paint, without
// holding the thread:
//   - The tick that starts it shows the title lines (ShowTitleText) and reads
//     the calendar clock; its own schedule work is deferred to the end.
//   - Each phase ends when the calendar clock shows 4 more seconds than when
//     it began (3 to 4 s of real time for the lines, 4 s for the logo). The
//     scheduler asks the window to wake it then (WakeAt); a tick of either
//     timer that finds the clock there ends the phase as well, whichever
//     comes first. The end of the lines shows the centred logo
//     (ShowLogo(true)); the end of the logo ends the title.
//   - Ticks that arrive while the title stands are not handled; each timer
//     keeps at most one of them waiting, and a tick that arrives once the
//     clock shows the end is that timer's waiting tick, not another one.
//   - When the title ends, in this order: the deferred tick that started it;
//     the waiting tick of timer 1, if timer 1 ticked meanwhile; that of timer
//     2, likewise. Later ticks are handled as they come. That is what the
//     message queue delivers after a title that holds the thread: the
//     starting tick finishes, then one queued tick of each timer, then the
//     next ticks on time.
//   - A paint while the title stands sets it pending again: the first of
//     those handlings that comes through a tick (a waiting one) starts
//     another title instead, and the rest wait for that one.
// Input is never held up: nothing here blocks.
//
// When NextPair reports the session ending, the tick stops there, and so do
// any ticks still to be handled in the same call; nothing of the scheduler is
// touched afterwards, so the window may already have destroyed it.
#include <cstdint>

#include "display/presentation.h"
#include "pack/pack_records.h"
#include "platform/clock.h"

inline constexpr unsigned kSecondTimer = 1;        // timer 1
inline constexpr unsigned kSecondTimerPeriodMs = 1000;
inline constexpr unsigned kFastTimer = 2;          // timer 2
inline constexpr unsigned kFastTimerPeriodMs = 350;
inline constexpr int kTitlePhaseSeconds = 4;

// What minTime1 and minTime2 make of a session.
enum class ScheduleMode {
  timed,       // both positive: the run's first string, then both (timer 1)
  singleStep,  // one 0, the other positive: whole pairs every T1 + T2 seconds
  fast,        // both 0: a whole pair on every timer 2 tick
  still,       // a negative time: no pair is ever shown
};
ScheduleMode ModeFor(std::int16_t minTime1, std::int16_t minTime2);

enum class TitlePhase { none, text, logo };

class PairScheduler {
 public:
  PairScheduler(Presentation& presentation, const Clock& clock);
  PairScheduler(const PairScheduler&) = delete;
  PairScheduler& operator=(const PairScheduler&) = delete;

  // Start values: times and iterations from the pack's header, and the two
  // build-time settings, pairs per logo interlude and its length in seconds
  // (each at least 1). Run A is current when iterationsA > 0, otherwise Run B
  // when iterationsB > 0, otherwise none; both run counters start at
  // minTime1 + minTime2 - 1 so that a run's first tick starts a pair.
  void Init(const PackHeader& header, int nLogoInterval, int nLogoSeconds);

  // A paint happened (the window has blackened what it repaints): the title
  // sequence is due on the next tick.
  void OnPaint();

  // A tick of timer nIDEvent. False for a timer that is not the scheduler's:
  // the window gives it default processing.
  bool OnTimer(unsigned nIDEvent);

  // The wake-up the scheduler asked for with WakeAt has come (early or late:
  // the clock decides what it ends).
  void OnWake();

  // The run under way (where an image goes depends on it).
  bool RunA() const { return m_bRunA; }
  bool RunB() const { return m_bRunB; }

 private:
  enum class Run { A, B };

  // What Run A and Run B each keep and how they differ: the string each
  // shows first, and the time that string stands alone.
  struct RunRecord {
    std::int16_t tick = 0;        // second counter (tickA, tickB)
    std::int16_t done = 0;        // pairs completed in the current run
    std::int16_t iterations = 0;  // pairs per run (IA, IB)
    std::int16_t firstTime = 0;   // T1 in Run A, T2 in Run B
    int firstString = 1;          // 1 in Run A, 2 in Run B
  };
  RunRecord& Record(Run run) { return m_runs[run == Run::A ? 0 : 1]; }
  const RunRecord& Record(Run run) const { return m_runs[run == Run::A ? 0 : 1]; }
  static int PartnerOf(int nWhich) { return 3 - nWhich; }

  // Each returns false when the session is ending (NextPair said so); the
  // caller then returns at once without touching the object.
  bool Deliver(unsigned nIDEvent);
  bool HandleTick(unsigned nIDEvent);
  bool OnSecondTick();
  bool SecondTickOfRun(Run run);
  bool OnFastTick();
  bool StartPair(Run run);
  bool ShowWholePair(Run run);
  void CompletePair(Run run);

  void StartTitle(unsigned nIDEvent);
  void HoldTick(unsigned nIDEvent);
  bool TitleEnds();  // reads the clock; moves on to the logo when due
  void EndTitle();

  Presentation& m_presentation;
  const Clock& m_clock;

  // From the pack and the build.
  std::int16_t m_nMinTime1 = 0;     // T1
  std::int16_t m_nMinTime2 = 0;     // T2
  int m_nLogoInterval = 1;          // N
  int m_nLogoSeconds = 1;           // D
  ScheduleMode m_mode = ScheduleMode::still;

  bool m_bTitlePending = false;
  bool m_bRunA = false;
  bool m_bRunB = false;
  RunRecord m_runs[2];  // Run A, Run B
  std::int16_t m_nShown = 0;
  std::int16_t m_nLogoTicks = 0;

  // The title sequence under way.
  TitlePhase m_title = TitlePhase::none;
  std::int64_t m_nTitleSince = 0;  // calendar second the current phase began
  unsigned m_nTitleTick = 0;       // the tick that started it
  bool m_bWaiting1 = false;        // timer 1 ticked meanwhile
  bool m_bWaiting2 = false;        // timer 2 ticked meanwhile
};
