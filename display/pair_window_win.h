#pragma once
// CPairWnd: the display window of a screen-saving session. It holds the
// session's pack, the fonts, the logo and the palette, forwards its paints
// and its two timers to the pair scheduler, and draws what the scheduler asks
// through a GDI canvas taken for each drawing. CSessionWnd adds the input
// rules that end a session.
//
// Messages shown while the window exists (a pack that cannot be used, a
// missing logo, a pair that has gone missing) end the session: the box stands
// above the full-screen window and takes the keyboard, the window ignores its
// timers and input meanwhile, and once the box has been dismissed the window
// closes itself.
#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "display/gdi_canvas_win.h"
#include "display/layout.h"
#include "display/presentation.h"
#include "display/scheduler.h"
#include "display/title_logo.h"
#include "framework/dc_win.h"
#include "framework/window_win.h"
#include "pack/pack_session.h"
#include "platform/messages.h"

class CPairWnd : public CWnd, public Presentation {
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

  // The session's set-up: the pack, the order, the fonts, the logo, the
  // palette, the timers. 0 when the session can run; -1 after a message.
  int InitDisplay();
  // The window's palette, or none on displays without palettes.
  HPALETTE GetPalette() const { return m_palette.GetSafeHandle(); }
  // Reads and checks the pack (m_pack.m_strPackPath); false after a message.
  BOOL LoadPack();

  // What the scheduler asks for.
  bool NextPair() override;
  void LayoutPair() override;
  void DrawString(int nWhich) override;
  void ShowTitleText() override;
  void ShowLogo(bool bCentred) override;
  void WakeAt(std::int64_t calendarSecond) override;

  std::string m_strLogoPath;  // Tovik.bmp beside the program (UTF-8); the built-in logo when absent
  PackSession m_pack;         // the pack, its order and the current pair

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
  // Shows a message of the session above the window; once it is dismissed
  // the window closes.
  class SessionMessages final : public MessageSink {
   public:
    explicit SessionMessages(CPairWnd& window) : m_window(window) {}
    void Show(const std::string& text, MessageIcon icon) override { m_window.ShowSessionMessage(text, icon); }

   private:
    CPairWnd& m_window;
  };
  void ShowSessionMessage(const std::string& text, MessageIcon icon);

  // Runs draw(canvas, dc) on a canvas over the presentation area of a
  // device context on the client area, taken for this one drawing.
  template <class Draw>
  void WithCanvas(Draw draw);
  const CanvasRect* PresentationArea() const { return m_presentation ? &*m_presentation : nullptr; }

  void MakeTitleFonts(int pixelsPerInch);
  void CreateWindowPalette(CDC& dc);
  PairView CurrentPair() const;

  int m_nSeed;
  std::optional<CanvasRect> m_presentation;
  PairLayout m_layout;  // client size, font heights, label width, the block
  TitleScreen m_title;  // title and logo heights, widths and credits
  short m_nLabelPoints = kLabelPoints;
  int m_nLogoInterval = 1;
  int m_nLogoSeconds = 1;

  CFont m_fontTitle;
  CFont m_fontCredits;
  CFont m_fontLabel;
  std::array<CFont, kStringFontCount> m_fontString;
  WindowFonts m_fontHandles{};  // the fonts above by FontId, for the canvas
  CBitmap m_bmpLogo;
  CPalette m_palette;

  PairScheduler m_scheduler;
  SessionMessages m_messages{*this};
  bool m_bMessageUp = false;
  bool m_bEnding = false;  // a message was shown: the window is closing
};
