#pragma once
// X11PairWindow: the session on an X window, the module's counterpart of the
// Windows display window. It holds the pack, the fonts, the logo and the
// layout, drives the pair scheduler from a poll loop on the X connection with
// the scheduler's two timers, and draws what the scheduler asks through an
// Xft canvas made for each drawing.
//
// A module has no message boxes: a message of the session (a pack that cannot
// be used, a pair gone missing) is written on the window, and the module
// goes on running, drawing no pairs, until it is ended. It
// never grabs the keyboard or the pointer: the daemon handles input. Only a
// window of its own ends on Escape, q or Enter, or when it is closed.
#include <X11/Xlib.h>
#include <X11/Xft/Xft.h>

#include <csignal>
#include <memory>
#include <optional>
#include <string>

#include "display/layout.h"
#include "display/presentation.h"
#include "display/scheduler.h"
#include "display/title_logo.h"
#include "pack/pack_session.h"
#include "platform/messages.h"
#include "x11/module_options.h"
#include "x11/tick_timers.h"
#include "x11/x11_canvas.h"

class X11PairWindow final : public Presentation {
 public:
  // fontconfig: the configuration being loaded, which the fonts wait for.
  X11PairWindow(Display* display, FontconfigLoader& fontconfig);
  ~X11PairWindow() override;
  X11PairWindow(const X11PairWindow&) = delete;
  X11PairWindow& operator=(const X11PairWindow&) = delete;

  // Takes the window to draw on (the given one, the root, or a new window of
  // its own, mapped). False, with the reason on stderr, when it cannot.
  bool Attach(const ModuleOptions& options);
  // The session's set-up: the pack, the order, the scheduler; the layout and
  // the logo follow once the first title lines are drawn, so that the title
  // comes as soon as the pack has been read. A failure's message is written
  // on the window.
  void InitDisplay(const std::string& packPath, const std::string& logoPath);
  // Shows a message of the module's own (a settings file it cannot read) in
  // place of the session.
  void ShowMessage(const std::string& text) { ShowSessionMessage(text); }
  // Handles events and ticks until *stop is set (by a signal, which ppoll
  // lets through with waitMask, when not null) or the window goes. The exit
  // status.
  int Run(const volatile std::sig_atomic_t* stop, const sigset_t* waitMask);

  // What the scheduler asks for.
  bool NextPair() override;
  void LayoutPair() override;
  void DrawString(int nWhich) override;
  void ShowTitleText() override;
  void ShowLogo(bool bCentred) override;
  void WakeAt(std::int64_t calendarSecond) override;

  // The message written on the window, empty when none.
  const std::string& Message() const { return m_strMessage; }

 private:
  class SessionMessages final : public MessageSink {
   public:
    explicit SessionMessages(X11PairWindow& window) : m_window(window) {}
    void Show(const std::string& text, MessageIcon) override { m_window.ShowSessionMessage(text); }

   private:
    X11PairWindow& m_window;
  };
  void ShowSessionMessage(const std::string& text);
  void DrawMessage();

  void CompleteSetUp();  // the layout and the logo, once
  XftCanvas MakeCanvas();
  PairView CurrentPair() const;
  void HandleEvent(XEvent& event);
  void OnPaint(const CanvasRect& rect, bool bLast);
  void OnResize(int width, int height);
  void OnTimer(unsigned nIDEvent);

  static int OnXError(Display* display, XErrorEvent* error);

  Display* m_display;
  FontconfigLoader& m_fontconfig;
  X11Surface m_surface;
  bool m_bOwnWindow = false;
  bool m_bClosed = false;  // the window went, or was closed
  Atom m_wmDelete = 0;
  GC m_gc = nullptr;
  XftDraw* m_draw = nullptr;
  std::unique_ptr<X11Fonts> m_fonts;
  std::optional<X11Pixmap> m_logo;
  CanvasRect m_client;
  int m_nPixelsPerInch = 96;  // the fonts' resolution: the screen's, times the preview scale
  int m_nPreviewScale = 1000;  // below 1000 in a preview-sized window (display/preview_scale.h)

  PackSession m_pack;
  int m_nSeed;
  PairLayout m_layout;
  TitleScreen m_title;
  PairScheduler m_scheduler;
  TickTimers m_timers;
  bool m_bSetUp = false;     // the scheduler may run
  bool m_bComplete = false;  // the layout and the logo are set up
  std::string m_strLogoPath;
  SessionMessages m_messages{*this};
  std::string m_strMessage;
};
