/*
 * Stands between the scheduler, which decides when something is shown, and the front end, which
 * lends a canvas for each drawing. Begin loads the pack and shuffles its order; CompleteSetUp adds
 * fonts, layout and logo, and the first title may be drawn between the two. Paints, ticks and
 * wake-ups go to m_scheduler, which calls back through the Presentation overrides to fetch and
 * draw. The flags m_bBegun, m_bComplete and m_bStopped decide which events are still passed on.
 */
#include "display/presenter.h"

#include <algorithm>

#include "display/display_settings.h"
#include "display/shuffle_order.h"
#include "pack/code_page.h"
#include "platform/random_source.h"

Presenter::Presenter(FrontEnd& frontEnd, const Clock& clock, FileSystem& files, ImageMeasurer& measurer,
                     PresenterSettings settings)
    : m_frontEnd(frontEnd),
      m_clock(clock),
      m_files(files),
      m_measurer(measurer),
      m_settings(settings),
      m_scheduler(*this, clock) {}

void Presenter::SessionMessages::Show(const std::string& text, MessageIcon icon) {
  // Nothing of the presenter is touched once the front end has the message:
  // it may end the run meanwhile.
  m_presenter.m_bStopped = true;
  m_presenter.m_frontEnd.ShowMessage(text, icon);
}

// Goes through Show, so that a wide message stops the presenter too.
void Presenter::SessionMessages::ShowWide(const std::u16string& text, MessageIcon icon) {
  Show(Utf16ToUtf8(text), icon);
}

bool Presenter::InitDisplay(const std::string& packPath, const std::string& logoPath, RandomSource& random,
                            ProgressStore* progress) {
  return Begin(packPath, logoPath, random, progress) && CompleteSetUp();
}

bool Presenter::Begin(const std::string& packPath, const std::string& logoPath, RandomSource& random,
                      ProgressStore* progress) {
  m_pack.m_strPackPath = packPath;
  m_pack.m_strPackDir = PackFolderOf(packPath);
  m_strLogoPath = logoPath;
  m_random = &random;
  if (!m_pack.LoadPack(m_files, m_messages)) return false;
  m_random->Skip();  // the order starts at the seed's second draw
  // The pair count comes from the header, so the pack has to be loaded before the shuffle.
  ShuffleOrder(m_pack.m_order, m_pack.m_header.pairCount, *m_random);
  m_pack.m_nPairPos = 0;
  // A later cycle is shuffled as the session's own order was, from the
  // session's source where it stands then.
  m_progress = std::make_unique<PairProgress>(
      progress, [this](std::vector<int>& order, int pairCount) { ShuffleOrder(order, pairCount, *m_random); });
  m_bProgressBegun = false;  // at the first pair: the title never waits for the store
  m_scheduler.Init(m_pack.m_header, kLogoInterval, kLogoSeconds);
  m_title.m_bStandardCredits = kStandardCredits;
  m_title.m_strCustomiser = kCustomiserName;
  // Set last: after a failed load, paints, ticks and wake-ups do not reach a scheduler without a
  // schedule.
  m_bBegun = true;
  return true;
}

bool Presenter::CompleteSetUp() {
  // The flag is set before the work, so the set-up runs once. After a failed logo load, later
  // calls do not try again but return false through m_bStopped.
  if (m_bComplete) return !m_bStopped;
  m_bComplete = true;
  const int pixelsPerInch = m_frontEnd.PixelsPerInch();
  m_frontEnd.MakeStringFonts(pixelsPerInch);
  m_frontEnd.Draw([&](Canvas& canvas) {
    SetUpLayout(m_layout, canvas.ClientRect(), pixelsPerInch, m_pack.m_header.label1, m_pack.m_header.label2,
                canvas);
  });
  const std::optional<CanvasPoint> logo = m_frontEnd.LoadLogo(m_strLogoPath);
  if (!logo) {
    m_messages.Show(m_frontEnd.LogoFailedText(m_strLogoPath), MessageIcon::Stop);
    return false;
  }
  m_title.m_nLogoWidth = logo->x;
  m_title.m_nLogoHeight = logo->y;
  m_title.m_nLogoLinesInset = m_frontEnd.LogoLinesInset(logo->x);
  return true;
}

PairView Presenter::CurrentPair() const {
  return {m_pack.m_strString1, m_pack.m_strString2, m_pack.m_strImage, m_pack.m_nImageWidth,
          m_pack.m_nImageHeight};
}

void Presenter::OnPaint(const CanvasRect& client) {
  // Kept even before the set-up is complete, because the first title is drawn in m_rcClient before
  // SetUpLayout has run.
  m_layout.m_rcClient = client;
  if (!m_bBegun || m_bStopped) return;
  m_scheduler.OnPaint();
}

bool Presenter::OnTimer(unsigned nIDEvent) {
  if (nIDEvent != kSecondTimer && nIDEvent != kFastTimer) return m_bStopped;
  if (!m_bBegun || m_bStopped) return true;
  return m_scheduler.OnTimer(nIDEvent);
}

void Presenter::OnWake() {
  if (!m_bBegun || m_bStopped) return;
  m_scheduler.OnWake();
}

void Presenter::OnResize(const CanvasRect& client) {
  // A size change before the set-up needs no work here: CompleteSetUp takes the canvas's client
  // rectangle when it runs.
  if (!m_bComplete || m_bStopped) return;
  m_frontEnd.Draw([&](Canvas& canvas) {
    SetUpLayout(m_layout, client, m_frontEnd.PixelsPerInch(), m_pack.m_header.label1, m_pack.m_header.label2,
                canvas);
  });
}

bool Presenter::NextPair() {
  if (m_bStopped) return false;
  if (!m_bProgressBegun) {
    m_bProgressBegun = true;
    m_progress->Begin(m_pack, m_files, m_clock.CalendarSeconds());
  }
  // The progress calls bracket the step to the next pair. When the step fails, AfterNextPair is
  // left out and nothing more of the presenter is touched, as it may be gone after the message.
  m_progress->BeforeNextPair(m_pack);
  if (!m_pack.NextPair(m_messages, m_measurer)) return false;
  m_progress->AfterNextPair(m_pack);
  return true;
}

void Presenter::LayoutPair() {
  if (!CompleteSetUp()) return;
  // The :: picks the free function; without it the name would find this member.
  m_frontEnd.Draw([&](Canvas& canvas) { ::LayoutPair(m_layout, CurrentPair(), canvas, *m_random); });
  m_bPairShown = true;
}

void Presenter::DrawString(int nWhich) {
  if (!CompleteSetUp()) return;
  // After a title the window shows the logo: a partner string left over from
  // before it would stand alone on it.
  if (!m_bPairShown && !m_settings.bPartnerAfterTitle) return;
  // The scheduler draws a pair's strings before it counts the pair as complete, so RunA and RunB
  // still name the run this pair belongs to.
  const StringContext context{m_pack.m_header, m_scheduler.RunA(), m_scheduler.RunB(), m_pack.m_strPackDir};
  m_frontEnd.Draw([&](Canvas& canvas) {
    ::DrawString(nWhich, m_layout, CurrentPair(), context, canvas, *m_random);
  });
}

void Presenter::ShowTitleText() {
  if (m_bStopped) return;
  // The title wipes the pair, so a partner string due later finds the flag false until the next
  // LayoutPair.
  m_bPairShown = false;
  const int pixelsPerInch = m_frontEnd.PixelsPerInch();
  m_frontEnd.MakeTitleFonts(pixelsPerInch);
  m_title.m_nCreditsHeight = FontPixelHeight(kCreditsPoints, pixelsPerInch);
  m_title.m_nTitleHeight = FontPixelHeight(kTitlePoints, pixelsPerInch);
  m_frontEnd.Draw(
      [&](Canvas& canvas) { ::ShowTitleText(m_title, m_pack.m_header.titleLine, m_layout.m_rcClient, canvas); });
  if (m_bComplete) return;
  m_frontEnd.Flush();  // the title shows while the rest is set up
  CompleteSetUp();
}

void Presenter::ShowLogo(bool bCentred) {
  if (!CompleteSetUp()) return;
  m_bPairShown = false;
  m_frontEnd.Draw([&](Canvas& canvas) {
    ::ShowLogo(bCentred, m_title, m_layout.m_nClientWidth, m_layout.m_nClientHeight, m_layout.m_rcClient, canvas,
               *m_random);
  });
}

// The scheduler wants to know when the clock shows this second: a one-shot
// wake-up for the rest of the time.
void Presenter::WakeAt(std::int64_t calendarSecond) {
  // The target is a whole second but the clock is read in milliseconds: for second 104 at 100.4 s
  // the wait is 104000 - 100400 = 3600 ms.
  const std::int64_t wait = calendarSecond * 1000 - m_clock.CalendarMilliseconds();
  // Clamped in 64 bits before narrowing to int. A second already past gives a negative wait and
  // becomes 10 ms; a wait cut to 10000 ms wakes early, and the scheduler's OnWake then asks again.
  m_frontEnd.WakeAfter(static_cast<int>(std::clamp<std::int64_t>(wait, kShortestWakeMs, kLongestWakeMs)));
}
