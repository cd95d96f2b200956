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
  m_nIterationsA = header.iterationsA;
  m_nIterationsB = header.iterationsB;
  m_nLogoInterval = nLogoInterval;
  m_nLogoSeconds = nLogoSeconds;
  m_mode = ModeFor(m_nMinTime1, m_nMinTime2);

  m_nDoneA = 0;
  m_nDoneB = 0;
  m_bRunA = m_nIterationsA > 0;
  m_bRunB = !m_bRunA && m_nIterationsB > 0;
  m_nLogoTicks = 0;
  m_nShown = 0;
  m_nTickA = m_nTickB = Add16(m_nMinTime1, m_nMinTime2 - 1);
}

void PairScheduler::OnPaint() { m_bTitlePending = true; }

bool PairScheduler::OnTimer(unsigned nIDEvent) {
  if (nIDEvent != kSecondTimer && nIDEvent != kFastTimer) return false;
  if (m_title != TitlePhase::none) {
    if (!TitleEnds()) {
      (nIDEvent == kSecondTimer ? m_bWaiting1 : m_bWaiting2) = true;
      return true;
    }
    m_title = TitlePhase::none;
    if (!HandleTick(m_nTitleTick)) return true;
    if (m_bWaiting1) {
      m_bWaiting1 = false;
      if (!Deliver(kSecondTimer)) return true;
    }
    if (m_bWaiting2) {
      m_bWaiting2 = false;
      if (!Deliver(kFastTimer)) return true;
    }
  }
  Deliver(nIDEvent);
  return true;
}

// One tick as the window would receive it: held while a title stands, the
// start of a title when one is pending, otherwise the schedule's.
bool PairScheduler::Deliver(unsigned nIDEvent) {
  if (m_title != TitlePhase::none) {
    (nIDEvent == kSecondTimer ? m_bWaiting1 : m_bWaiting2) = true;
    return true;
  }
  if (m_bTitlePending) {
    StartTitle(nIDEvent);
    return true;
  }
  return HandleTick(nIDEvent);
}

void PairScheduler::StartTitle(unsigned nIDEvent) {
  m_bTitlePending = false;
  m_nTitleTick = nIDEvent;
  m_presentation.ShowTitleText();
  m_title = TitlePhase::text;
  m_nTitleSince = m_clock.CalendarSeconds();
}

bool PairScheduler::TitleEnds() {
  if (m_clock.CalendarSeconds() - m_nTitleSince < kTitlePhaseSeconds) return false;
  if (m_title == TitlePhase::logo) return true;
  m_presentation.ShowLogo(true);
  m_title = TitlePhase::logo;
  m_nTitleSince = m_clock.CalendarSeconds();
  return false;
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
  const std::int16_t cycle = Add16(m_nMinTime1, m_nMinTime2);
  if (m_bRunA) {
    if (m_mode == ScheduleMode::timed) {
      m_nTickA = Add16(m_nTickA, 1);
      if (m_nTickA == m_nMinTime1) {
        m_presentation.DrawString(2);
        CompletePair(Run::A);
      }
      if (m_nTickA == cycle) {
        m_nTickA = 0;
        return StartPair(Run::A);
      }
    } else if (m_mode == ScheduleMode::singleStep) {
      m_nTickA = Add16(m_nTickA, 1);
      if (m_nTickA == cycle) {
        m_nTickA = 0;
        if (!ShowWholePair(Run::A)) return false;
        CompletePair(Run::A);
      }
    }
  } else if (m_bRunB) {
    if (m_mode == ScheduleMode::timed) {
      m_nTickB = Add16(m_nTickB, 1);
      if (m_nTickB == m_nMinTime2) {
        m_presentation.DrawString(1);
        CompletePair(Run::B);
      }
      if (m_nTickB == cycle) {
        m_nTickB = 0;
        return StartPair(Run::B);
      }
    } else if (m_mode == ScheduleMode::singleStep) {
      m_nTickB = Add16(m_nTickB, 1);
      if (m_nTickB == cycle) {
        m_nTickB = 0;
        if (!ShowWholePair(Run::B)) return false;
        CompletePair(Run::B);
      }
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
  m_presentation.DrawString(run == Run::A ? 1 : 2);
  return true;
}

// Both strings at once, the run's first string on top.
bool PairScheduler::ShowWholePair(Run run) {
  if (!StartPair(run)) return false;
  m_presentation.DrawString(run == Run::A ? 2 : 1);
  return true;
}

void PairScheduler::CompletePair(Run run) {
  std::int16_t& done = run == Run::A ? m_nDoneA : m_nDoneB;
  const std::int16_t iterations = run == Run::A ? m_nIterationsA : m_nIterationsB;
  const std::int16_t otherIterations = run == Run::A ? m_nIterationsB : m_nIterationsA;
  done = Add16(done, 1);
  m_nShown = Add16(m_nShown, 1);
  if (done == iterations) {
    done = 0;
    // With no iterations for the other run, this run counts again from 0.
    if (otherIterations > 0) {
      m_bRunA = run == Run::B;
      m_bRunB = run == Run::A;
    }
  }
}
