#include "display/pair_window_win.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "display/display_settings.h"
#include "display/palette.h"
#include "platform/random_source.h"
#include "display/shuffle_order.h"
#include "framework/message_box_win.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "res/resource.h"

namespace {

constexpr const char* kStringFace = "Times New Roman";
constexpr const char* kTitleFace = "Arial";
constexpr int kPitchAndFamily = 4;
constexpr const char* kLogoFailed = "Tovik.scr could not load Tovik.bmp.";
constexpr UINT_PTR kWakeTimer = 3;  // one-shot: the end of a title phase

// Milliseconds since the epoch of the calendar clock (time()'s).
std::int64_t CalendarMilliseconds() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const std::int64_t ticks = (static_cast<std::int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  constexpr std::int64_t kEpochTicks = 116444736000000000;  // 1601 to 1970 in 100 ns
  return (ticks - kEpochTicks) / 10000;
}

HFONT MakeFont(int points, int pixelsPerInch, int weight, const char* face) {
  return CreateFontA(-FontPixelHeight(points, pixelsPerInch), 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET,
                     OUT_TT_PRECIS, CLIP_TT_ALWAYS, DEFAULT_QUALITY, kPitchAndFamily, face);
}

// Colours the logo's header declares: its used-colour count, or 2 to the
// power of its bits per pixel.
std::uint64_t LogoColourCount(HBITMAP logo) {
  DIBSECTION section{};
  if (GetObjectA(logo, sizeof section, &section) != sizeof section) return 0;
  if (section.dsBmih.biClrUsed) return section.dsBmih.biClrUsed;
  return std::uint64_t{1} << section.dsBmih.biBitCount;
}

}  // namespace

CPairWnd::CPairWnd(BOOL bAutoDelete)
    : m_bAutoDelete(bAutoDelete), m_nSeed(SeedFromMinute(SystemClock())), m_scheduler(*this, SystemClock()) {}

CPairWnd::~CPairWnd() = default;

template <class Draw>
void CPairWnd::WithCanvas(Draw draw) {
  CClientDC dc(m_hWnd);
  GdiCanvas canvas(dc, m_hWnd, m_fontHandles, GetPalette(), m_bmpLogo.GetSafeHandle(), PresentationArea());
  draw(canvas, dc);
}

BOOL CPairWnd::Create(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, HWND hParent, UINT, void*) {
  static const char* className = nullptr;
  if (!className) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    className = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursorA(instance, MAKEINTRESOURCEA(IDC_BLANK)));
  }
  return CreateEx(dwExStyle, className, "", dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, hParent, nullptr, nullptr);
}

// The timers start with the window, ahead of the set-up: the first paint
// comes only after the window is shown and set up, so the first tick, which
// brings the title, falls due well within one period of that paint. No tick
// is handled before the set-up has returned: the message loop is not running
// yet, and a failure's message box ignores them and then stops them.
int CPairWnd::OnCreate(CREATESTRUCTA* create) {
  if (CWnd::OnCreate(create) == -1) return -1;
  SetTimer(kSecondTimer, kSecondTimerPeriodMs);
  SetTimer(kFastTimer, kFastTimerPeriodMs);
  return 0;
}

BOOL CPairWnd::LoadPack() { return m_pack.LoadPack(RealFileSystem(), m_messages); }

int CPairWnd::InitDisplay() {
  if (!LoadPack()) return -1;
  RandomFraction(&m_nSeed);  // seeds the random source from the minute
  ShuffleOrder(m_pack.m_order, m_pack.m_header.pairCount, &m_nSeed);
  m_pack.m_nPairPos = 0;

  // No palette and no logo yet: the canvas only measures the labels.
  WithCanvas([&](GdiCanvas& canvas, CClientDC& dc) {
    const CanvasRect client = canvas.ClientRect();
    m_nLabelPoints = kLabelPoints;
    dc.SetMapMode(MM_TEXT);
    const int pixelsPerInch = dc.GetDeviceCaps(LOGPIXELSY);
    m_fontLabel.Attach(MakeFont(kLabelPoints, pixelsPerInch, FW_NORMAL, kStringFace));
    m_fontHandles[kLabelFont] = m_fontLabel.GetSafeHandle();
    SetUpLayout(m_layout, client, pixelsPerInch, m_pack.m_header.label1, m_pack.m_header.label2, canvas);
    for (int i = 0; i < kStringFontCount; ++i) {
      m_fontString[i].Attach(MakeFont(StringFontPoints(i), dc.GetDeviceCaps(LOGPIXELSY), FW_NORMAL, kStringFace));
      m_fontHandles[i] = m_fontString[i].GetSafeHandle();
    }
  });

  m_nLogoInterval = kLogoInterval;
  m_nLogoSeconds = kLogoSeconds;
  m_scheduler.Init(m_pack.m_header, m_nLogoInterval, m_nLogoSeconds);

  m_bmpLogo.Attach(LoadLogoBitmap(m_strLogoPath));
  BITMAP logo{};
  if (!m_bmpLogo || !GetObjectA(m_bmpLogo.GetSafeHandle(), sizeof logo, &logo)) {
    m_messages.Show(kLogoFailed, MessageIcon::Stop);
    return -1;
  }
  m_title.m_nLogoWidth = logo.bmWidth;
  m_title.m_nLogoHeight = logo.bmHeight;

  CClientDC dc(m_hWnd);
  if (dc.GetDeviceCaps(RASTERCAPS) & RC_PALETTE) CreateWindowPalette(dc);

  m_title.m_bStandardCredits = kStandardCredits;
  m_title.m_strCustomiser = kCustomiserName;

  return 0;
}

// The colour table for logos of up to 256 colours, the halftone palette for
// logos of more.
void CPairWnd::CreateWindowPalette(CDC& dc) {
  if (LogoColourCount(m_bmpLogo.GetSafeHandle()) <= kPaletteSize) {
    std::vector<unsigned char> buffer(sizeof(LOGPALETTE) + (kPaletteSize - 1) * sizeof(PALETTEENTRY));
    auto* palette = reinterpret_cast<LOGPALETTE*>(buffer.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = kPaletteSize;
    for (int i = 0; i < kPaletteSize; ++i)
      palette->palPalEntry[i] = {g_paletteEntries[i].r, g_paletteEntries[i].g, g_paletteEntries[i].b, 0};
    m_palette.Attach(CreatePalette(palette));
  } else {
    m_palette.Attach(CreateHalftonePalette(dc));
  }
}

void CPairWnd::MakeTitleFonts(int pixelsPerInch) {
  if (!m_fontCredits) m_fontCredits.Attach(MakeFont(kCreditsPoints, pixelsPerInch, FW_NORMAL, kTitleFace));
  if (!m_fontTitle) m_fontTitle.Attach(MakeFont(kTitlePoints, pixelsPerInch, FW_BOLD, kTitleFace));
  m_fontHandles[kCreditsFont] = m_fontCredits.GetSafeHandle();
  m_fontHandles[kTitleFont] = m_fontTitle.GetSafeHandle();
  m_title.m_nCreditsHeight = FontPixelHeight(kCreditsPoints, pixelsPerInch);
  m_title.m_nTitleHeight = FontPixelHeight(kTitlePoints, pixelsPerInch);
}

PairView CPairWnd::CurrentPair() const {
  return {m_pack.m_strString1, m_pack.m_strString2, m_pack.m_strImage, m_pack.m_nImageWidth,
          m_pack.m_nImageHeight};
}

bool CPairWnd::NextPair() {
  BitmapFileMeasurer measurer;
  return m_pack.NextPair(m_messages, measurer);
}

void CPairWnd::LayoutPair() {
  WithCanvas([&](GdiCanvas& canvas, CClientDC&) { ::LayoutPair(m_layout, CurrentPair(), canvas, &m_nSeed); });
}

void CPairWnd::DrawString(int nWhich) {
  const StringContext context{m_pack.m_header, m_scheduler.RunA(), m_scheduler.RunB(), m_pack.m_strPackDir};
  WithCanvas([&](GdiCanvas& canvas, CClientDC&) {
    ::DrawString(nWhich, m_layout, CurrentPair(), context, canvas, &m_nSeed);
  });
}

void CPairWnd::ShowTitleText() {
  WithCanvas([&](GdiCanvas& canvas, CClientDC& dc) {
    dc.SetMapMode(MM_TEXT);
    MakeTitleFonts(dc.GetDeviceCaps(LOGPIXELSY));
    ::ShowTitleText(m_title, m_pack.m_header.titleLine, m_layout.m_rcClient, canvas);
  });
}

void CPairWnd::ShowLogo(bool bCentred) {
  WithCanvas([&](GdiCanvas& canvas, CClientDC&) {
    ::ShowLogo(bCentred, m_title, m_layout.m_nClientWidth, m_layout.m_nClientHeight, m_layout.m_rcClient, canvas,
               &m_nSeed);
  });
}

// Blackens what needs repainting, on every monitor the window covers.
void CPairWnd::OnPaint() {
  CPaintDC dc(m_hWnd);
  {
    GdiCanvas whole(dc, m_hWnd, m_fontHandles, GetPalette(), m_bmpLogo.GetSafeHandle());
    whole.FillBlack(whole.ClientRect());  // only the part to repaint changes
  }
  GdiCanvas canvas(dc, m_hWnd, m_fontHandles, GetPalette(), m_bmpLogo.GetSafeHandle(), PresentationArea());
  m_layout.m_rcClient = canvas.ClientRect();
  m_scheduler.OnPaint();
}

// The scheduler wants to know when the clock shows this second: a one-shot
// timer for the rest of the time (the scheduler asks again if it comes early).
void CPairWnd::WakeAt(std::int64_t calendarSecond) {
  const std::int64_t wait = calendarSecond * 1000 - CalendarMilliseconds();
  SetTimer(kWakeTimer, static_cast<UINT>(std::clamp<std::int64_t>(wait, USER_TIMER_MINIMUM, 10000)));
}

void CPairWnd::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kWakeTimer) KillTimer(kWakeTimer);
  if (m_bMessageUp || m_bEnding) return;
  if (nIDEvent == kWakeTimer) {
    m_scheduler.OnWake();
    return;
  }
  if (!m_scheduler.OnTimer(static_cast<unsigned>(nIDEvent))) Default();
}

void CPairWnd::ShowSessionMessage(const std::string& text, MessageIcon icon) {
  // Every message of a session ends it; nothing more is drawn meanwhile.
  m_bMessageUp = true;
  KillTimer(kSecondTimer);
  KillTimer(kFastTimer);
  KillTimer(kWakeTimer);
  MessageBoxSink(MB_TOPMOST | MB_SETFOREGROUND).Show(text, icon);
  m_bMessageUp = false;
  m_bEnding = true;
  PostMessage(WM_CLOSE);
}

void CPairWnd::OnDestroy() {
  KillTimer(kSecondTimer);
  KillTimer(kFastTimer);
  KillTimer(kWakeTimer);
  CWnd::OnDestroy();
}

void CPairWnd::PostNcDestroy() {
  if (m_bAutoDelete) delete this;
}
