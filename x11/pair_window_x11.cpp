#include "x11/pair_window_x11.h"

#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "display/preview_scale.h"
#include "display/text_colors.h"
#include "pack/code_page.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "x11/bitmap_scale.h"
#include "x11/builtin_logo.h"
#include "x11/module_messages.h"
#include "x11/preview_canvas.h"

namespace {

// Xlib's error handler is a plain function: it finds the window object of
// its display under this context of the display's default root window.
XContext WindowContext() { return XStringToContext("tovik window"); }

XID ContextKey(Display* display) { return DefaultRootWindow(display); }

// The path in a message is the file system's UTF-8; anything else is shown
// as Windows-1252.
PackText MessageText(const std::string& text) {
  if (std::optional<std::u16string> wide = Utf8ToUtf16(text)) return PackText::Wide(*wide);
  return PackText::Wide(Windows1252ToUtf16(text));
}

}  // namespace

// Each instance its own order: a daemon starts one module per monitor in the
// same minute. A partner string is never drawn alone on a title's logo.
X11PairWindow::X11PairWindow(Display* display, FontconfigLoader& fontconfig)
    : m_display(display),
      m_fontconfig(fontconfig),
      m_random(SeedFromMinute(SystemClock(), static_cast<unsigned>(::getpid()))),
      m_presenter(*this, SystemClock(), RealFileSystem(), m_measurer, {.bPartnerAfterTitle = false}),
      m_bTraceTicks(std::getenv("TOVIK_TRACE_TICKS") != nullptr) {}

X11PairWindow::~X11PairWindow() {
  if (m_making) {
    m_making->cancel = true;
    m_making->worker.join();
    ::close(m_making->doneFd);
  }
  if (m_remaking.joinable()) {
    m_remakingCancel = true;
    m_remaking.join();
  }
  // Everything of the display goes while its errors are still taken: a
  // logo made after the daemon destroyed the window was never made, and
  // freeing it fails too.
  m_logo.reset();
  m_fonts.reset();
  if (m_gc) XFreeGC(m_display, m_gc);
  // Errors for what went with a destroyed window are still known for what they are.
  XSync(m_display, False);
  XDeleteContext(m_display, ContextKey(m_display), WindowContext());
  // A window of its own goes with the connection.
}

int X11PairWindow::OnXError(Display* display, XErrorEvent* error) {
  XPointer found = nullptr;
  if (XFindContext(display, ContextKey(display), WindowContext(), &found) == 0 &&
      reinterpret_cast<X11PairWindow*>(found)->TakeError(*error))
    return 0;
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "tovik: X error: %s (request %d)\n", text, error->request_code);
  return 0;
}

// The daemon destroys its window when it ends the module: stop quietly, and
// take what else fails after that (the drawing still under way) as part of
// the loss.
bool X11PairWindow::TakeError(const XErrorEvent& error) {
  if (((error.error_code == BadWindow || error.error_code == BadDrawable) && error.resourceid == m_watchedDrawable) ||
      m_bWatchedGone) {
    m_bWatchedGone = true;
    return true;
  }
  return false;
}

bool X11PairWindow::Attach(const ModuleOptions& options) {
  m_surface.display = m_display;
  m_surface.screen = DefaultScreen(m_display);
  XSaveContext(m_display, ContextKey(m_display), WindowContext(), reinterpret_cast<XPointer>(this));
  XSetErrorHandler(&X11PairWindow::OnXError);

  Window window = 0;
  if (options.target == ModuleTarget::ownWindow) {
    const WindowPlacement place = OwnWindowPlacement(options.geometry, DisplayWidth(m_display, m_surface.screen),
                                                     DisplayHeight(m_display, m_surface.screen))
                                      .value_or(WindowPlacement{});
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(m_display, m_surface.screen);
    attributes.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask;
    window = XCreateWindow(m_display, RootWindow(m_display, m_surface.screen), place.x, place.y,
                           static_cast<unsigned>(place.width), static_cast<unsigned>(place.height), 0,
                           CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XSizeHints hints{};
    hints.flags = place.userPlaced ? USPosition | USSize : PSize;
    hints.x = place.x, hints.y = place.y, hints.width = place.width, hints.height = place.height;
    XSetWMNormalHints(m_display, window, &hints);
    XStoreName(m_display, window, "Tovik");
    XClassHint hint{const_cast<char*>("tovik"), const_cast<char*>("Tovik")};
    XSetClassHint(m_display, window, &hint);
    m_wmDelete = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(m_display, window, &m_wmDelete, 1);
    m_bOwnWindow = true;
  } else {
    window = options.target == ModuleTarget::rootWindow ? RootWindow(m_display, m_surface.screen)
                                                        : static_cast<Window>(options.windowId);
  }
  m_watchedDrawable = window;

  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(m_display, window, &attributes) || m_bWatchedGone) {
    std::fprintf(stderr, "tovik: no window 0x%lx to draw on\n", window);
    m_bClosed = true;
    return false;
  }
  m_surface.drawable = window;
  m_surface.visual = attributes.visual;
  m_surface.colormap = attributes.colormap;
  m_surface.depth = attributes.depth;
  m_surface.screen = XScreenNumberOfScreen(attributes.screen);
  m_client = {0, 0, attributes.width, attributes.height};
  // Paints and size changes only: the daemon's window keeps its own input.
  if (!m_bOwnWindow) XSelectInput(m_display, window, ExposureMask | StructureNotifyMask);

  XGCValues values{};
  values.graphics_exposures = False;
  m_gc = XCreateGC(m_display, window, GCGraphicsExposures, &values);
  // A preview-sized window draws everything smaller: its fonts at a lower resolution.
  m_nPreviewScale = PreviewScale(attributes.width, attributes.height);
  m_nPixelsPerInch = ScaledPixelsPerInch(ScreenPixelsPerInch(m_display, m_surface.screen), m_nPreviewScale);
  m_measurer.SetScale(m_nPreviewScale);
  m_fonts = std::make_unique<X11Fonts>(m_display, m_surface.screen, m_nPixelsPerInch, &m_fontconfig);
  if (m_bOwnWindow) XMapWindow(m_display, window);
  return true;
}

PangoCanvas X11PairWindow::MakeCanvas() {
  return PangoCanvas(m_surface, m_gc, *m_fonts, m_client, m_logo ? &*m_logo : nullptr);
}

void X11PairWindow::Draw(const std::function<void(Canvas&)>& draw) {
  PangoCanvas window = MakeCanvas();
  PreviewCanvas canvas(window, m_surface, m_gc, m_nPreviewScale);
  draw(canvas);
}

// The logo decorates: one that does not load gives way to the built-in one.
// It grows with the fonts' resolution, so that its lines keep their place on it.
std::optional<CanvasPoint> X11PairWindow::LoadLogo(const std::string& path) {
  std::optional<DecodedBitmap> logo = LoadBitmapFile(PackText(std::string_view(path)));
  if (!logo) {
    std::fprintf(stderr, "tovik: %s\n", LogoFallbackNote(path).c_str());
    logo = BuiltInLogo();
  }
  const ScaledSize size = LogoSize(logo->width, logo->height, m_nPixelsPerInch, m_client.right, m_client.bottom);
  if (size.width != logo->width || size.height != logo->height) logo = ScaleBitmap(*logo, size.width, size.height);
  m_logo.emplace(m_surface, m_gc, *logo);
  return CanvasPoint{m_logo->width(), m_logo->height()};
}

int X11PairWindow::LogoLinesInset(int logoWidth) const { return ::LogoLinesInset(logoWidth); }

std::string X11PairWindow::LogoFailedText(const std::string& path) const {
  return "tovik could not load " + path + ".";
}

void X11PairWindow::RememberIn(const std::string& progressFolder) {
  // A preview (the settings program's small pane) shows the pack without
  // moving the learner's round on.
  m_progress = progressFolder.empty() || m_nPreviewScale < 1000
                   ? nullptr
                   : std::make_unique<ProgressStore>(progressFolder, RealFileSystem(), RealFileRewriter());
}

void X11PairWindow::InitDisplay(const std::string& packPath, const std::string& logoPath) {
  m_presenter.Begin(packPath, logoPath, m_random, m_progress.get());
}

void X11PairWindow::InitDisplayWhenMade(const std::string& line, PackMaking make, const std::string& logoPath,
                                        PackMaking remake) {
  const int doneFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (doneFd < 0) {  // no way to wait on a worker: made here, then
    const std::atomic<bool> never{false};
    const ModulePack made = make(never);
    if (made.problem.empty())
      InitDisplay(made.path, logoPath);
    else
      ShowMessage(made.problem);
    return;
  }
  m_making = std::make_unique<Making>();
  m_making->doneFd = doneFd;
  m_making->logoPath = logoPath;
  m_making->remake = std::move(remake);
  std::packaged_task<ModulePack()> task([make = std::move(make), &cancel = m_making->cancel] { return make(cancel); });
  m_making->made = task.get_future();
  m_making->worker = std::thread([task = std::move(task), doneFd]() mutable {
    task();
    ::eventfd_write(doneFd, 1);
  });
  m_strMessage = line;
  DrawMessage();
}

// The worker is done: the line gives way to the session, or to the reason
// there is none. What the worker threw is thrown here.
void X11PairWindow::FinishMaking() {
  m_making->worker.join();
  ::close(m_making->doneFd);
  const std::string logoPath = m_making->logoPath;
  PackMaking remake = std::move(m_making->remake);
  std::future<ModulePack> made = std::move(m_making->made);
  m_making.reset();
  m_strMessage.clear();
  const ModulePack pack = made.get();
  if (!pack.problem.empty()) {
    ShowMessage(pack.problem);
    return;
  }
  InitDisplay(pack.path, logoPath);
  if (pack.stale && remake && !m_remaking.joinable())
    m_remaking = std::thread([remake = std::move(remake), this] {
      try {
        remake(m_remakingCancel);
      } catch (...) {  // the next session tries again
      }
    });
  // A window painted already is painted again: the title comes next. One
  // not painted yet brings it with its first paint.
  if (m_timers.Started()) OnPaint(m_client, true);
}

// Every message stops the session's drawing; the text stays on the window,
// drawn again whenever the window is painted.
void X11PairWindow::ShowMessage(const std::string& text, MessageIcon) {
  m_strMessage = ModuleMessage(text, m_presenter.Pack().m_strPackPath, m_bOwnWindow);
  std::fprintf(stderr, "tovik: %s\n", m_strMessage.c_str());
  DrawMessage();
}

// The message centred on a black window, in the logo lines' font and the
// title lines' colour.
void X11PairWindow::DrawMessage() {
  PangoCanvas canvas = MakeCanvas();
  canvas.FillBlack(m_client);
  const PackText text = MessageText(m_strMessage);
  const int width = canvas.MeasureText(kCreditsFont, text, m_client);
  const int height = static_cast<int>(TextLines(text).size()) * m_fonts->LineHeight(kCreditsFont);
  CanvasRect rect = m_client;
  rect.left = std::max(0, (m_client.right - m_client.left - width) / 2);
  rect.top = std::max(0, (m_client.bottom - m_client.top - height) / 2);
  canvas.SelectFont(kCreditsFont);
  canvas.SetTextColor(g_paletteEntries[kTitleColorEntry]);
  canvas.DrawText(text, rect);
}

// A paint blackens what it repaints; the last rectangle of one exposure
// brings the title sequence (or the message) again.
void X11PairWindow::OnPaint(const CanvasRect& rect, bool bLast) {
  {
    PangoCanvas canvas = MakeCanvas();
    canvas.FillBlack(rect);
  }
  if (!bLast) return;
  if (!m_timers.Started()) m_timers.Start(SystemClock().MonotonicMilliseconds());
  m_presenter.OnPaint(m_client);
  if (!m_strMessage.empty()) DrawMessage();
}

// The daemon's window or the own one changed size: the layout is set up
// again for the new client area.
void X11PairWindow::OnResize(int width, int height) {
  if (width == m_client.right && height == m_client.bottom) return;
  m_client = {0, 0, width, height};
  m_presenter.OnResize(m_client);
}

void X11PairWindow::OnTimer(unsigned nIDEvent) {
  if (m_bTraceTicks) std::fprintf(stderr, "tovik: tick %u\n", nIDEvent);
  m_presenter.OnTimer(nIDEvent);
}

void X11PairWindow::WakeAfter(int milliseconds) {
  m_timers.WakeAt(SystemClock().MonotonicMilliseconds() + milliseconds);
}

void X11PairWindow::HandleEvent(XEvent& event) {
  switch (event.type) {
    case Expose: {
      const XExposeEvent& e = event.xexpose;
      OnPaint({e.x, e.y, e.x + e.width, e.y + e.height}, e.count == 0);
      break;
    }
    case ConfigureNotify:
      OnResize(event.xconfigure.width, event.xconfigure.height);
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == m_surface.drawable) m_bClosed = true;
      break;
    case ClientMessage:
      if (m_bOwnWindow && static_cast<Atom>(event.xclient.data.l[0]) == m_wmDelete) m_bClosed = true;
      break;
    case KeyPress: {
      const KeySym key = XLookupKeysym(&event.xkey, 0);
      if (m_bOwnWindow && (key == XK_Escape || key == XK_q || key == XK_Return || key == XK_KP_Enter))
        m_bClosed = true;
      break;
    }
    default:
      break;
  }
}

int X11PairWindow::Run() {
  // The daemon's window and the root are shown already: paint them once now.
  // A window of its own is painted when the server first exposes it.
  if (!m_bOwnWindow) OnPaint(m_client, true);
  const int connection = ConnectionNumber(m_display);
  while (!m_bClosed && !m_bWatchedGone) {
    while (XPending(m_display) && !m_bClosed && !m_bWatchedGone) {
      XEvent event;
      XNextEvent(m_display, &event);
      HandleEvent(event);
    }
    if (m_bClosed || m_bWatchedGone) break;
    const Clock& clock = SystemClock();
    for (unsigned id : m_timers.TakeDue(clock.MonotonicMilliseconds())) OnTimer(id);
    if (m_timers.TakeWake(clock.MonotonicMilliseconds())) m_presenter.OnWake();
    if (XPending(m_display)) continue;  // flushes the drawing; events that came meanwhile first
    const int timeout = m_timers.TimeoutMs(clock.MonotonicMilliseconds());
    if (timeout == 0) continue;
    // A negative fd is passed over by poll.
    pollfd waits[3] = {{connection, POLLIN, 0}, {m_endFd, POLLIN, 0}, {m_making ? m_making->doneFd : -1, POLLIN, 0}};
    timespec wait{timeout / 1000, (timeout % 1000) * 1000000L};
    if (ppoll(waits, 3, timeout < 0 ? nullptr : &wait, nullptr) <= 0) continue;
    if ((waits[0].revents & (POLLHUP | POLLERR)) || waits[1].revents) break;
    if (m_making && (waits[2].revents & POLLIN)) FinishMaking();
  }
  return 0;
}
