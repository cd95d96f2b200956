#pragma once
// PairScheduler: what the session window shows and when. The window holds one,
// forwards its paints and its two timers' ticks to it, and implements the
// Presentation it draws through. It counts ticks, not elapsed time.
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
//   - Every later tick of either timer reads the clock. Once it shows 4 more
//     seconds than when the lines were drawn, that tick shows the centred logo
//     (ShowLogo(true)) and reads the clock again; once it shows 4 more than
//     that, that tick ends the title.
//   - Ticks that arrive while the title stands are not handled; each timer
//     keeps at most one of them waiting.
//   - The tick that ends the title handles, in this order: the deferred tick
//     that started it; one waiting tick of timer 1, if timer 1 ticked
//     meanwhile; one of timer 2, likewise; then itself. That is what the
//     message queue delivers after a title that holds the thread: the
//     starting tick finishes, then one queued tick of each timer, then the
//     next tick on time.
//   - A paint while the title stands sets it pending again: the first of
//     those handlings that comes through a tick (a waiting one or the ending
//     one) starts another title instead, and the rest wait for that one.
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

  ScheduleMode Mode() const { return m_mode; }
  TitlePhase Title() const { return m_title; }
  bool TitlePending() const { return m_bTitlePending; }
  bool RunA() const { return m_bRunA; }
  bool RunB() const { return m_bRunB; }
  std::int16_t TickA() const { return m_nTickA; }
  std::int16_t TickB() const { return m_nTickB; }
  std::int16_t DoneA() const { return m_nDoneA; }
  std::int16_t DoneB() const { return m_nDoneB; }
  std::int16_t Shown() const { return m_nShown; }
  std::int16_t LogoTicks() const { return m_nLogoTicks; }

 private:
  enum class Run { A, B };

  // Each returns false when the session is ending (NextPair said so); the
  // caller then returns at once without touching the object.
  bool Deliver(unsigned nIDEvent);
  bool HandleTick(unsigned nIDEvent);
  bool OnSecondTick();
  bool OnFastTick();
  bool StartPair(Run run);
  bool ShowWholePair(Run run);
  void CompletePair(Run run);

  void StartTitle(unsigned nIDEvent);
  bool TitleEnds();  // reads the clock; moves on to the logo when due

  Presentation& m_presentation;
  const Clock& m_clock;

  // From the pack and the build.
  std::int16_t m_nMinTime1 = 0;     // T1
  std::int16_t m_nMinTime2 = 0;     // T2
  std::int16_t m_nIterationsA = 0;  // IA
  std::int16_t m_nIterationsB = 0;  // IB
  int m_nLogoInterval = 1;          // N
  int m_nLogoSeconds = 1;           // D
  ScheduleMode m_mode = ScheduleMode::still;

  bool m_bTitlePending = false;
  bool m_bRunA = false;
  bool m_bRunB = false;
  std::int16_t m_nTickA = 0;
  std::int16_t m_nTickB = 0;
  std::int16_t m_nDoneA = 0;
  std::int16_t m_nDoneB = 0;
  std::int16_t m_nShown = 0;
  std::int16_t m_nLogoTicks = 0;

  // The title sequence under way.
  TitlePhase m_title = TitlePhase::none;
  std::int64_t m_nTitleSince = 0;  // calendar second the current phase began
  unsigned m_nTitleTick = 0;       // the tick that started it
  bool m_bWaiting1 = false;        // timer 1 ticked meanwhile
  bool m_bWaiting2 = false;        // timer 2 ticked meanwhile
};
