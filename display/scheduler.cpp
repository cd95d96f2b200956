#include "display/scheduler.h"

namespace {

// 16-bit sum, wrapping as a signed 16-bit counter does.
std::int16_t Add16(std::int16_t a, int b) { return static_cast<std::int16_t>(a + b); }

}  // namespace

ScheduleMode ModeFor(std::int16_t minTime1, std::int16_t minTime2) {
  if (minTime1 > 0 && minTime2 > 0) return ScheduleMode::timed;
  if ((minTime1 == 0 && minTime2 > 0) || (minTime1 > 0 && minTime2 == 0)) return ScheduleMode::singleStep;
  if (minTime1 == 0 && minTime2 == 0) return ScheduleMode::fast;
  return ScheduleMode::still;
}

PairScheduler::PairScheduler(Presentation& presentation, const Clock& clock)
    : m_presentation(presentation), m_clock(clock) {}

void PairScheduler::Init(const PackHeader& header, int nLogoInterval, int nLogoSeconds) {
  m_nMinTime1 = header.minTime1;
  m_nMinTime2 = header.minTime2;
  m_nLogoInterval = nLogoInterval;
  m_nLogoSeconds = nLogoSeconds;
  m_mode = ModeFor(m_nMinTime1, m_nMinTime2);

  const std::int16_t start = Add16(m_nMinTime1, m_nMinTime2 - 1);
  m_runs[0] = {start, 0, header.iterationsA, m_nMinTime1, 1};
  m_runs[1] = {start, 0, header.iterationsB, m_nMinTime2, 2};
  m_bRunA = header.iterationsA > 0;
  m_bRunB = !m_bRunA && header.iterationsB > 0;
  m_nLogoTicks = 0;
  m_nShown = 0;
}

void PairScheduler::OnPaint() { m_bTitlePending = true; }

bool PairScheduler::OnTimer(unsigned nIDEvent) {
  if (nIDEvent != kSecondTimer && nIDEvent != kFastTimer) return false;
  if (m_title != TitlePhase::none) {
    // Held; once the clock shows the end, this is the timer's waiting tick.
    HoldTick(nIDEvent);
    if (TitleEnds()) EndTitle();
    return true;
  }
  Deliver(nIDEvent);
  return true;
}

void PairScheduler::OnWake() {
  if (m_title == TitlePhase::none) return;  // a tick ended the title first
  if (TitleEnds())
    EndTitle();
  else
    m_presentation.WakeAt(m_nTitleSince + kTitlePhaseSeconds);  // early: ask again
}

// One tick as the window would receive it: held while a title stands, the
// start of a title when one is pending, otherwise the schedule's.
bool PairScheduler::Deliver(unsigned nIDEvent) {
  if (m_title != TitlePhase::none) {
    HoldTick(nIDEvent);
    return true;
  }
  if (m_bTitlePending) {
    StartTitle(nIDEvent);
    return true;
  }
  return HandleTick(nIDEvent);
}

void PairScheduler::HoldTick(unsigned nIDEvent) { (nIDEvent == kSecondTimer ? m_bWaiting1 : m_bWaiting2) = true; }

void PairScheduler::StartTitle(unsigned nIDEvent) {
  m_bTitlePending = false;
  m_nTitleTick = nIDEvent;
  m_presentation.ShowTitleText();
  m_title = TitlePhase::text;
  m_nTitleSince = m_clock.CalendarSeconds();
  m_presentation.WakeAt(m_nTitleSince + kTitlePhaseSeconds);
}

bool PairScheduler::TitleEnds() {
  if (m_clock.CalendarSeconds() - m_nTitleSince < kTitlePhaseSeconds) return false;
  if (m_title == TitlePhase::logo) return true;
  m_presentation.ShowLogo(true);
  m_title = TitlePhase::logo;
  m_nTitleSince = m_clock.CalendarSeconds();
  m_presentation.WakeAt(m_nTitleSince + kTitlePhaseSeconds);
  return false;
}

// The starting tick finishes, then one waiting tick of each timer.
void PairScheduler::EndTitle() {
  m_title = TitlePhase::none;
  if (!HandleTick(m_nTitleTick)) return;
  if (m_bWaiting1) {
    m_bWaiting1 = false;
    if (!Deliver(kSecondTimer)) return;
  }
  if (m_bWaiting2) {
    m_bWaiting2 = false;
    Deliver(kFastTimer);
  }
}

bool PairScheduler::HandleTick(unsigned nIDEvent) {
  return nIDEvent == kSecondTimer ? OnSecondTick() : OnFastTick();
}

bool PairScheduler::OnSecondTick() {
  if (m_nShown == m_nLogoInterval) {
    if (m_mode == ScheduleMode::fast) return true;  // timer 2 runs this interlude
    if (m_nLogoTicks == 0) {
      m_presentation.ShowLogo(false);
      m_nLogoTicks = 1;
    } else if (m_nLogoTicks < m_nLogoSeconds) {
      m_nLogoTicks = Add16(m_nLogoTicks, 1);
    } else if (m_nLogoTicks == m_nLogoSeconds) {
      // The logo stays on screen until the next pair clears the window.
      m_nShown = 0;
      m_nLogoTicks = 0;
    }
    return true;
  }
  if (m_bRunA) return SecondTickOfRun(Run::A);
  if (m_bRunB) return SecondTickOfRun(Run::B);
  return true;
}

// Timed: the partner joins once the first string has stood its time, and a
// new pair starts once both have. Single-step: a whole pair every cycle.
bool PairScheduler::SecondTickOfRun(Run run) {
  RunRecord& r = Record(run);
  const std::int16_t cycle = Add16(m_nMinTime1, m_nMinTime2);
  if (m_mode == ScheduleMode::timed) {
    r.tick = Add16(r.tick, 1);
    if (r.tick == r.firstTime) {
      m_presentation.DrawString(PartnerOf(r.firstString));
      CompletePair(run);
    }
    if (r.tick == cycle) {
      r.tick = 0;
      return StartPair(run);
    }
  } else if (m_mode == ScheduleMode::singleStep) {
    r.tick = Add16(r.tick, 1);
    if (r.tick == cycle) {
      r.tick = 0;
      if (!ShowWholePair(run)) return false;
      CompletePair(run);
    }
  }
  return true;
}

bool PairScheduler::OnFastTick() {
  if (m_nShown == m_nLogoInterval) {
    if (m_mode != ScheduleMode::fast) return true;  // timer 1 runs this interlude
    const int ticks = m_nLogoSeconds * 1000 / static_cast<int>(kFastTimerPeriodMs);
    if (m_nLogoTicks == 0) {
      m_presentation.ShowLogo(false);
      m_nLogoTicks = 1;
    } else if (m_nLogoTicks < ticks) {
      m_nLogoTicks = Add16(m_nLogoTicks, 1);
    } else {
      m_nShown = 0;
      m_nLogoTicks = 0;
    }
    return true;
  }
  if (m_mode != ScheduleMode::fast) return true;
  if (m_bRunA || m_bRunB) {
    const Run run = m_bRunA ? Run::A : Run::B;
    if (!ShowWholePair(run)) return false;
    CompletePair(run);
  }
  return true;
}

// The run's first string alone: String #1 in Run A, String #2 in Run B.
bool PairScheduler::StartPair(Run run) {
  if (!m_presentation.NextPair()) return false;
  m_presentation.LayoutPair();
  m_presentation.DrawString(Record(run).firstString);
  return true;
}

// Both strings at once, the run's first string on top.
bool PairScheduler::ShowWholePair(Run run) {
  if (!StartPair(run)) return false;
  m_presentation.DrawString(PartnerOf(Record(run).firstString));
  return true;
}

void PairScheduler::CompletePair(Run run) {
  RunRecord& r = Record(run);
  const Run other = run == Run::A ? Run::B : Run::A;
  r.done = Add16(r.done, 1);
  m_nShown = Add16(m_nShown, 1);
  if (r.done == r.iterations) {
    r.done = 0;
    // With no iterations for the other run, this run counts again from 0.
    if (Record(other).iterations > 0) {
      m_bRunA = other == Run::A;
      m_bRunB = other == Run::B;
    }
  }
}
