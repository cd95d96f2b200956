#include "display/pair_window_win.h"

#include <cstdint>
#include <vector>

#include "display/palette.h"
#include "framework/message_box_win.h"
#include "pack/code_page.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "res/resource.h"

namespace {

constexpr const char* kStringFace = "Times New Roman";
constexpr const char* kTitleFace = "Arial";
constexpr int kPitchAndFamily = 4;
constexpr const char* kLogoFailed = "Tovik.scr could not load Tovik.bmp.";
constexpr UINT_PTR kWakeTimer = 3;  // one-shot: the end of a title phase

HFONT MakeFont(int points, int pixelsPerInch, int weight, const char* face) {
  return CreateFontA(-FontPixelHeight(points, pixelsPerInch), 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET,
                     OUT_TT_PRECIS, CLIP_TT_ALWAYS, DEFAULT_QUALITY, kPitchAndFamily, face);
}

}  // namespace

CPairWnd::CPairWnd(BOOL bAutoDelete)
    : m_random(SeedFromMinute(SystemClock())),
      m_presenter(*this, SystemClock(), RealFileSystem(), m_measurer),
      m_bAutoDelete(bAutoDelete) {}

CPairWnd::~CPairWnd() = default;

BOOL CPairWnd::Create(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, HWND hParent, UINT, void*) {
  static const char* const className = AfxRegisterWndClass(
      CS_HREDRAW | CS_VREDRAW, LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDC_BLANK)));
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

int CPairWnd::InitDisplay(const std::string& packPath, const std::string& logoPath,
                          const std::string& progressFolder) {
  if (!progressFolder.empty())
    m_progress = std::make_unique<ProgressStore>(progressFolder, RealFileSystem(), RealFileRewriter());
  return m_presenter.InitDisplay(packPath, logoPath, m_random, m_progress.get()) ? 0 : -1;
}

void CPairWnd::Draw(const std::function<void(Canvas&)>& draw) {
  CClientDC dc(m_hWnd);
  GdiCanvas canvas(dc, m_hWnd, m_fontHandles, GetPalette(), m_bmpLogo.GetSafeHandle(), PresentationArea());
  draw(canvas);
}

int CPairWnd::PixelsPerInch() {
  CClientDC dc(m_hWnd);
  dc.SetMapMode(MM_TEXT);
  return dc.GetDeviceCaps(LOGPIXELSY);
}

void CPairWnd::MakeStringFonts(int pixelsPerInch) {
  m_fontLabel.Attach(MakeFont(kLabelPoints, pixelsPerInch, FW_NORMAL, kStringFace));
  m_fontHandles[kLabelFont] = m_fontLabel.GetSafeHandle();
  CClientDC dc(m_hWnd);
  for (int i = 0; i < kStringFontCount; ++i) {
    m_fontString[i].Attach(MakeFont(StringFontPoints(i), dc.GetDeviceCaps(LOGPIXELSY), FW_NORMAL, kStringFace));
    m_fontHandles[i] = m_fontString[i].GetSafeHandle();
  }
}

void CPairWnd::MakeTitleFonts(int pixelsPerInch) {
  if (!m_fontCredits) m_fontCredits.Attach(MakeFont(kCreditsPoints, pixelsPerInch, FW_NORMAL, kTitleFace));
  if (!m_fontTitle) m_fontTitle.Attach(MakeFont(kTitlePoints, pixelsPerInch, FW_BOLD, kTitleFace));
  m_fontHandles[kCreditsFont] = m_fontCredits.GetSafeHandle();
  m_fontHandles[kTitleFont] = m_fontTitle.GetSafeHandle();
}

// The logo, and with it the palette on palette displays.
std::optional<CanvasPoint> CPairWnd::LoadLogo(const std::string& path) {
  std::uint64_t colours = 0;
  m_bmpLogo.Attach(LoadLogoBitmap(path, colours));
  BITMAP logo{};
  if (!m_bmpLogo || !GetObjectA(m_bmpLogo.GetSafeHandle(), sizeof logo, &logo)) return std::nullopt;
  CClientDC dc(m_hWnd);
  if (dc.GetDeviceCaps(RASTERCAPS) & RC_PALETTE) CreateWindowPalette(dc, colours);
  return CanvasPoint{logo.bmWidth, logo.bmHeight};
}

std::string CPairWnd::LogoFailedText(const std::string&) const { return kLogoFailed; }

// The colour table for logos of up to 256 colours, the halftone palette for
// logos of more.
void CPairWnd::CreateWindowPalette(CDC& dc, std::uint64_t logoColours) {
  if (logoColours <= kPaletteSize) {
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

// Blackens what needs repainting, on every monitor the window covers.
void CPairWnd::OnPaint() {
  CPaintDC dc(m_hWnd);
  {
    GdiCanvas whole(dc, m_hWnd, m_fontHandles, GetPalette(), m_bmpLogo.GetSafeHandle());
    whole.FillBlack(whole.ClientRect());  // only the part to repaint changes
  }
  GdiCanvas canvas(dc, m_hWnd, m_fontHandles, GetPalette(), m_bmpLogo.GetSafeHandle(), PresentationArea());
  m_presenter.OnPaint(canvas.ClientRect());
}

// A one-shot timer for the wake-up the presenter asked for.
void CPairWnd::WakeAfter(int milliseconds) { SetTimer(kWakeTimer, static_cast<UINT>(milliseconds)); }

void CPairWnd::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kWakeTimer) {
    KillTimer(kWakeTimer);
    m_presenter.OnWake();
    return;
  }
  if (!m_presenter.OnTimer(static_cast<unsigned>(nIDEvent))) Default();
}

void CPairWnd::ShowMessage(const std::string& text, MessageIcon icon) {
  // Every message of a session ends it; nothing more is drawn meanwhile.
  m_bMessageUp = true;
  StopTimers();
  MessageBoxSink box(MB_TOPMOST | MB_SETFOREGROUND);
  if (std::optional<std::u16string> wide = Utf8ToUtf16(text)) box.ShowWide(*wide, icon);
  else box.Show(text, icon);
  m_bMessageUp = false;
  PostMessage(WM_CLOSE);
}

void CPairWnd::StopTimers() {
  KillTimer(kSecondTimer);
  KillTimer(kFastTimer);
  KillTimer(kWakeTimer);
}

void CPairWnd::OnDestroy() {
  StopTimers();
  CWnd::OnDestroy();
}

void CPairWnd::PostNcDestroy() {
  if (m_bAutoDelete) delete this;
}
