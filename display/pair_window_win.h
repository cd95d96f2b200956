#pragma once
// CPairWnd: the display window of a screen-saving session, a front end of the
// session's presenter. It makes the GDI canvas, the fonts, the logo, the
// palette and the timers, forwards its paints and its timers to the
// presenter, and closes itself when a message has ended the session.
// CSessionWnd adds the input rules that end a session.
//
// Messages shown while the window exists (a pack that cannot be used, a
// missing logo, a pair that has gone missing) end the session: the box stands
// above the full-screen window and takes the keyboard, the window ignores its
// timers and input meanwhile, and once the box has been dismissed the window
// closes itself.
#include <windows.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "display/gdi_canvas_win.h"
#include "display/presenter.h"
#include "display/preview_scale.h"
#include "framework/dc_win.h"
#include "framework/window_win.h"

class CPairWnd : public CWnd, private FrontEnd {
  // First: the presenter draws on them.
  BitmapFileMeasurer m_measurer;
  RandomSource m_random;
  std::unique_ptr<ProgressStore> m_progress;  // the learner's, when the session remembers
  Presenter m_presenter;

 public:
  // bAutoDelete: delete the object once its window has been destroyed.
  explicit CPairWnd(BOOL bAutoDelete);
  ~CPairWnd() override;

  // Registers the window class on first use (blank cursor, no background
  // brush) and creates the window with an empty name. The id and the
  // creation context are accepted and not used.
  virtual BOOL Create(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, HWND hParent, UINT nID = 0,
                      void* pContext = nullptr);

  // The part of the client area the presentation uses (client coordinates),
  // set before the window is created; without one, the whole client area.
  // Paints blacken the whole window either way.
  void SetPresentationArea(const CanvasRect& area) { m_presentation = area; }

  // The session's set-up (the presenter's) for the pack (an ANSI path) and
  // the logo file (UTF-8): the order, the fonts, the logo, the palette. 0
  // when the session can run; -1 after a message. With a progress folder
  // (UTF-8) the session goes on with the learner's round there.
  int InitDisplay(const std::string& packPath, const std::string& logoPath, const std::string& progressFolder = {});
  // The window's palette, or none on displays without palettes.
  HPALETTE GetPalette() const { return m_palette.GetSafeHandle(); }

 protected:
  int OnCreate(CREATESTRUCTA* create) override;
  void OnPaint() override;
  void OnTimer(UINT_PTR nIDEvent) override;
  void OnDestroy() override;
  void PostNcDestroy() override;

  // A message box of the session is up: input and timers wait for it.
  bool MessageUp() const { return m_bMessageUp; }

  BOOL m_bAutoDelete;

 private:
  // What the presenter asks of the window.
  void Draw(const std::function<void(Canvas&)>& draw) override;
  int PixelsPerInch() override;
  void MakeStringFonts(int pixelsPerInch) override;
  void MakeTitleFonts(int pixelsPerInch) override;
  std::optional<CanvasPoint> LoadLogo(const std::string& path) override;
  // The logo lines keep a margin inside the logo's frame.
  int LogoLinesInset(int logoWidth) const override { return ::LogoLinesInset(logoWidth); }
  std::string LogoFailedText(const std::string& path) const override;
  void ShowMessage(const std::string& text, MessageIcon icon) override;
  void WakeAfter(int milliseconds) override;

  const CanvasRect* PresentationArea() const { return m_presentation ? &*m_presentation : nullptr; }
  void CreateWindowPalette(CDC& dc, std::uint64_t logoColours);
  void StopTimers();

  std::optional<CanvasRect> m_presentation;

  CFont m_fontTitle;
  CFont m_fontCredits;
  CFont m_fontLabel;
  std::array<CFont, kStringFontCount> m_fontString;
  WindowFonts m_fontHandles{};  // the fonts above by FontId, for the canvas
  CBitmap m_bmpLogo;
  CPalette m_palette;

  bool m_bMessageUp = false;
};
