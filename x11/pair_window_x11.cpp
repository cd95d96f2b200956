#include "x11/pair_window_x11.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>

#include "display/display_settings.h"
#include "display/preview_scale.h"
#include "display/shuffle_order.h"
#include "display/text_colors.h"
#include "pack/code_page.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/random_source.h"
#include "x11/bitmap_scale.h"
#include "x11/builtin_logo.h"
#include "x11/module_messages.h"
#include "x11/preview_canvas.h"

namespace {

// The window whose loss ends the module: X errors are reported to the window
// object through it, as Xlib's handler is a plain function.
Drawable g_watchedDrawable = 0;
unsigned long g_watchedPicture = 0;  // the Xft drawing's picture of that window
bool g_bWatchedGone = false;

// The path in a message is the file system's UTF-8; anything else is shown
// as Windows-1252.
PackText MessageText(const std::string& text) {
  if (std::optional<std::u16string> wide = Utf8ToUtf16(text)) return PackText::Wide(*wide);
  return PackText::Wide(Windows1252ToUtf16(text));
}

}  // namespace

X11PairWindow::X11PairWindow(Display* display, FontconfigLoader& fontconfig)
    : m_display(display), m_fontconfig(fontconfig), m_nSeed(SeedFromMinute(SystemClock())), m_scheduler(*this, SystemClock()) {}

X11PairWindow::~X11PairWindow() {
  if (m_draw) XftDrawDestroy(m_draw);
  m_fonts.reset();
  if (m_gc) XFreeGC(m_display, m_gc);
  // Errors for what went with a destroyed window are still known for what they are.
  XSync(m_display, False);
  g_watchedDrawable = 0;
  g_watchedPicture = 0;
  // A window of its own goes with the connection.
}

int X11PairWindow::OnXError(Display* display, XErrorEvent* error) {
  // The daemon destroys its window when it ends the module, and the server
  // frees the window's picture with it: stop quietly, and take what else
  // fails after that (the drawing still under way) as part of the loss.
  if (((error->error_code == BadWindow || error->error_code == BadDrawable) &&
       error->resourceid == g_watchedDrawable) ||
      (g_watchedPicture && error->resourceid == g_watchedPicture) || g_bWatchedGone) {
    g_bWatchedGone = true;
    return 0;
  }
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "tovik: X error: %s (request %d)\n", text, error->request_code);
  return 0;
}

bool X11PairWindow::Attach(const ModuleOptions& options) {
  m_surface.display = m_display;
  m_surface.screen = DefaultScreen(m_display);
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
  g_watchedDrawable = window;

  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(m_display, window, &attributes) || g_bWatchedGone) {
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
  m_draw = XftDrawCreate(m_display, window, m_surface.visual, m_surface.colormap);
  g_watchedPicture = XftDrawPicture(m_draw);
  // A preview-sized window draws everything smaller: its fonts at a lower resolution.
  m_nPreviewScale = PreviewScale(attributes.width, attributes.height);
  m_nPixelsPerInch = ScaledPixelsPerInch(ScreenPixelsPerInch(m_display, m_surface.screen), m_nPreviewScale);
  m_fonts = std::make_unique<X11Fonts>(m_display, m_surface.screen, m_nPixelsPerInch, &m_fontconfig);
  if (m_bOwnWindow) XMapWindow(m_display, window);
  return true;
}

XftCanvas X11PairWindow::MakeCanvas() { return XftCanvas(m_surface, m_gc, m_draw, *m_fonts, m_client, m_logo ? &*m_logo : nullptr);
}

void X11PairWindow::CompleteSetUp() {
  if (m_bComplete) return;
  m_bComplete = true;
  {
    XftCanvas canvas = MakeCanvas();
    SetUpLayout(m_layout, m_client, m_nPixelsPerInch, m_pack.m_header.label1, m_pack.m_header.label2, canvas);
  }
  // The logo decorates: one that does not load gives way to the built-in one.
  std::optional<DecodedBitmap> logo = LoadBitmapFile(PackText(std::string_view(m_strLogoPath)));
  if (!logo) {
    std::fprintf(stderr, "tovik: %s\n", LogoFallbackNote(m_strLogoPath).c_str());
    logo = BuiltInLogo();
  }
  // The logo grows with the fonts' resolution, so that its lines keep their place on it.
  const ScaledSize size = LogoSize(logo->width, logo->height, m_nPixelsPerInch, m_client.right, m_client.bottom);
  if (size.width != logo->width || size.height != logo->height) logo = ScaleBitmap(*logo, size.width, size.height);
  m_logo.emplace(m_surface, m_gc, *logo);
  m_title.m_nLogoWidth = m_logo->width();
  m_title.m_nLogoHeight = m_logo->height();
  m_title.m_nLogoLinesInset = LogoLinesInset(m_logo->width());
}

void X11PairWindow::InitDisplay(const std::string& packPath, const std::string& logoPath) {
  m_pack.m_strPackPath = packPath;
  const std::size_t slash = packPath.find_last_of('/');
  m_pack.m_strPackDir = slash == std::string::npos ? "" : packPath.substr(0, slash + 1);
  if (!m_pack.LoadPack(RealFileSystem(), m_messages)) return;
  RandomFraction(&m_nSeed);  // seeds the random source from the minute
  ShuffleOrder(m_pack.m_order, m_pack.m_header.pairCount, &m_nSeed);
  m_pack.m_nPairPos = 0;

  m_scheduler.Init(m_pack.m_header, kLogoInterval, kLogoSeconds);
  m_title.m_nTitleHeight = FontPixelHeight(kTitlePoints, m_nPixelsPerInch);
  m_title.m_nCreditsHeight = FontPixelHeight(kCreditsPoints, m_nPixelsPerInch);
  m_title.m_bStandardCredits = kStandardCredits;
  m_title.m_strCustomiser = kCustomiserName;
  m_strLogoPath = logoPath;
  m_bSetUp = true;
}

PairView X11PairWindow::CurrentPair() const {
  return {m_pack.m_strString1, m_pack.m_strString2, m_pack.m_strImage, m_pack.m_nImageWidth,
          m_pack.m_nImageHeight};
}

bool X11PairWindow::NextPair() {
  BitmapFileMeasurer files;
  ScaledImageMeasurer measurer(files, m_nPreviewScale);
  return m_pack.NextPair(m_messages, measurer);
}

void X11PairWindow::LayoutPair() {
  CompleteSetUp();
  if (!m_bSetUp) return;
  XftCanvas canvas = MakeCanvas();
  ::LayoutPair(m_layout, CurrentPair(), canvas, &m_nSeed);
}

void X11PairWindow::DrawString(int nWhich) {
  CompleteSetUp();
  if (!m_bSetUp) return;
  XftCanvas window = MakeCanvas();
  PreviewCanvas canvas(window, m_surface, m_gc, m_nPreviewScale);
  const StringContext context{m_pack.m_header, m_scheduler.RunA(), m_scheduler.RunB(), m_pack.m_strPackDir};
  ::DrawString(nWhich, m_layout, CurrentPair(), context, canvas, &m_nSeed);
}

void X11PairWindow::ShowTitleText() {
  {
    XftCanvas canvas = MakeCanvas();
    ::ShowTitleText(m_title, m_pack.m_header.titleLine, m_layout.m_rcClient, canvas);
  }
  if (m_bComplete) return;
  XFlush(m_display);  // the title shows while the rest is set up  // the title shows while the rest is set up
  CompleteSetUp();
}

void X11PairWindow::ShowLogo(bool bCentred) {
  CompleteSetUp();
  if (!m_bSetUp) return;
  XftCanvas canvas = MakeCanvas();
  ::ShowLogo(bCentred, m_title, m_layout.m_nClientWidth, m_layout.m_nClientHeight, m_layout.m_rcClient, canvas,
             &m_nSeed);
}

// Every message stops the session's drawing; the text stays on the window,
// drawn again whenever the window is painted.
void X11PairWindow::ShowSessionMessage(const std::string& text) {
  m_strMessage = ModuleMessage(text, m_pack.m_strPackPath, m_bOwnWindow);
  m_bSetUp = false;
  std::fprintf(stderr, "tovik: %s\n", m_strMessage.c_str());
  DrawMessage();
}

// The message centred on a black window, in the logo lines' font and the
// title lines' colour.
void X11PairWindow::DrawMessage() {
  XftCanvas canvas = MakeCanvas();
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
    XftCanvas canvas = MakeCanvas();
    canvas.FillBlack(rect);
  }
  if (!bLast) return;
  m_layout.m_rcClient = m_client;
  if (!m_strMessage.empty()) {
    DrawMessage();
    return;
  }
  if (!m_bSetUp) return;
  m_scheduler.OnPaint();
  if (!m_timers.Started()) m_timers.Start(MonotonicMs());
}

// The daemon's window or the own one changed size: the layout is set up
// again for the new client area.
void X11PairWindow::OnResize(int width, int height) {
  if (width == m_client.right && height == m_client.bottom) return;
  m_client = {0, 0, width, height};
  if (!m_bSetUp || !m_bComplete) return;
  XftCanvas canvas = MakeCanvas();
  SetUpLayout(m_layout, m_client, m_nPixelsPerInch, m_pack.m_header.label1, m_pack.m_header.label2, canvas);
}

void X11PairWindow::OnTimer(unsigned nIDEvent) {
  if (!m_bSetUp) return;
  m_scheduler.OnTimer(nIDEvent);
}

// The scheduler wants to know when the clock shows this second: a one-shot
// wake-up for the rest of the time (the scheduler asks again if it comes early).
void X11PairWindow::WakeAt(std::int64_t calendarSecond) {
  const std::int64_t wait = std::clamp<std::int64_t>(calendarSecond * 1000 - CalendarMs(), 10, 10000);
  m_timers.WakeAt(MonotonicMs() + wait);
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

int X11PairWindow::Run(const volatile std::sig_atomic_t* stop, const sigset_t* waitMask) {
  // The daemon's window and the root are shown already: paint them once now.
  // A window of its own is painted when the server first exposes it.
  if (!m_bOwnWindow) OnPaint(m_client, true);
  const int connection = ConnectionNumber(m_display);
  while (!*stop && !m_bClosed && !g_bWatchedGone) {
    while (XPending(m_display) && !m_bClosed && !g_bWatchedGone) {
      XEvent event;
      XNextEvent(m_display, &event);
      HandleEvent(event);
    }
    if (m_bClosed || g_bWatchedGone) break;
    for (unsigned id : m_timers.TakeDue(MonotonicMs())) OnTimer(id);
    if (m_timers.TakeWake(MonotonicMs()) && m_bSetUp) m_scheduler.OnWake();
    if (XPending(m_display)) continue;  // flushes the drawing; events that came meanwhile first
    const int timeout = m_timers.TimeoutMs(MonotonicMs());
    if (timeout == 0) continue;
    pollfd connectionFd{connection, POLLIN, 0};
    timespec wait{timeout / 1000, (timeout % 1000) * 1000000L};
    if (ppoll(&connectionFd, 1, timeout < 0 ? nullptr : &wait, waitMask) > 0 &&
        (connectionFd.revents & (POLLHUP | POLLERR)))
      break;
  }
  return 0;
}
