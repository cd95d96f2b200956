#pragma once
// X11PairWindow: the session on an X window, the module's counterpart of the
// Windows display window and like it a front end of the session's presenter.
// It makes the Pango canvas for each drawing, the fonts and the logo, runs a
// poll loop on the X connection with the presenter's two timers and its
// wake-up, and forwards the window's exposures, size changes and ticks.
//
// With TOVIK_TRACE_TICKS set in the environment it writes "tovik: tick N"
// to stderr for every tick of timer N it forwards, for tests that wait for
// the ticks that prove nothing more is drawn.
//
// A module has no message boxes: a message of the session (a pack that cannot
// be used, a pair gone missing) is written on the window, and the module
// goes on running, drawing no pairs, until it is ended. It
// never grabs the keyboard or the pointer: the daemon handles input. Only a
// window of its own ends on Escape, q or Enter, or when it is closed.
#include <X11/Xlib.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "display/presenter.h"
#include "display/preview_scale.h"
#include "x11/module_options.h"
#include "x11/pack_cache.h"
#include "x11/tick_timers.h"
#include "x11/x11_canvas.h"

class X11PairWindow final : private FrontEnd {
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
  // the logo follow once the first title lines are drawn (the presenter does
  // that), so that the title comes as soon as the pack has been read. A
  // failure's message is written on the window.
  void InitDisplay(const std::string& packPath, const std::string& logoPath);
  // Before InitDisplay: the session goes on with the learner's round kept in
  // that folder (UTF-8; empty remembers nothing).
  void RememberIn(const std::string& progressFolder);
  // The same once the pack has been made: make runs on a worker thread while
  // line stays on the window and Run's loop goes on (paints, size changes,
  // the window's loss); when it is done, the session begins with the pack it
  // gave, or its problem is shown. A window that goes first sets make's
  // cancel flag and waits for it to stop.
  // When make gives a stale pack (an older version shown while a newer one
  // is due), remake makes the new one on a thread of its own for the
  // sessions that follow; this window's end cancels it and waits for it.
  using PackMaking = std::function<ModulePack(const std::atomic<bool>& cancel)>;
  void InitDisplayWhenMade(const std::string& line, PackMaking make, const std::string& logoPath,
                           PackMaking remake = {});
  // Shows a message of the module's own (a settings file it cannot read) in
  // place of the session.
  void ShowMessage(const std::string& text) { ShowMessage(text, MessageIcon::Exclamation); }
  // Run's loop ends, as when the window goes, once fd is readable (an end
  // signal came); -1 watches nothing.
  void EndWhenReadable(int fd) { m_endFd = fd; }
  // Handles events and ticks until the window goes or the end fd is
  // readable. The exit status.
  int Run();

  // The message written on the window, empty when none.
  const std::string& Message() const { return m_strMessage; }

 private:
  // What the presenter asks of the window.
  void Draw(const std::function<void(Canvas&)>& draw) override;
  int PixelsPerInch() override { return m_nPixelsPerInch; }
  std::optional<CanvasPoint> LoadLogo(const std::string& path) override;
  int LogoLinesInset(int logoWidth) const override;
  std::string LogoFailedText(const std::string& path) const override;
  void ShowMessage(const std::string& text, MessageIcon icon) override;
  void Flush() override { XFlush(m_display); }
  void WakeAfter(int milliseconds) override;

  void DrawMessage();
  void FinishMaking();
  PangoCanvas MakeCanvas();
  void HandleEvent(XEvent& event);
  void OnPaint(const CanvasRect& rect, bool bLast);
  void OnResize(int width, int height);
  void OnTimer(unsigned nIDEvent);

  // X errors: those of the window's loss end the module quietly, others are
  // written to stderr.
  static int OnXError(Display* display, XErrorEvent* error);
  // True for an error that comes of the window's loss.
  bool TakeError(const XErrorEvent& error);

  Display* m_display;
  FontconfigLoader& m_fontconfig;
  X11Surface m_surface;
  bool m_bOwnWindow = false;
  bool m_bClosed = false;  // the window went, or was closed
  int m_endFd = -1;        // readable when the module is to end
  Drawable m_watchedDrawable = 0;  // the window whose loss ends the module
  bool m_bWatchedGone = false;
  Atom m_wmDelete = 0;
  GC m_gc = nullptr;
  std::unique_ptr<X11Fonts> m_fonts;
  std::optional<X11Pixmap> m_logo;
  CanvasRect m_client;
  int m_nPixelsPerInch = 96;  // the fonts' resolution: the screen's, times the preview scale
  int m_nPreviewScale = 1000;  // below 1000 in a preview-sized window (display/preview_scale.h)

  BitmapFileMeasurer m_fileMeasurer;
  ScaledImageMeasurer m_measurer{m_fileMeasurer, 1000};  // at the preview scale, set when attached
  RandomSource m_random;  // each instance its own: seeded from the minute and the process id
  std::unique_ptr<ProgressStore> m_progress;  // the learner's, when the session remembers
  Presenter m_presenter;
  TickTimers m_timers;
  bool m_bTraceTicks = false;
  std::string m_strMessage;

  // The pack being made for the session, while it is.
  struct Making {
    std::future<ModulePack> made;
    std::thread worker;
    std::atomic<bool> cancel{false};
    int doneFd = -1;  // an eventfd the worker signals when it is done
    std::string logoPath;
    PackMaking remake;
  };
  std::unique_ptr<Making> m_making;
  // The newer pack being made while an older one is shown.
  std::thread m_remaking;
  std::atomic<bool> m_remakingCancel{false};
};
