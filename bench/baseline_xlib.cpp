// The start-up baseline of the X11 module: the least an Xlib program does to
// show a line of text: connect, map a window over the screen, wait for its
// first exposure and draw one line at the top-left corner with the server's
// own font. It then waits until it is ended, as a module does. Built with
// BASELINE_XFT it draws the line with Xft instead (fontconfig's "Arial"),
// which shows what any program with Xft text pays before its first line;
// with BASELINE_PANGO through Pango on Cairo, as the module draws its text.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#ifdef BASELINE_XFT
#include <X11/Xft/Xft.h>
#endif
#ifdef BASELINE_PANGO
#include <cairo-xlib.h>
#include <pango/pangocairo.h>
#endif

#include <csignal>
#include <cstring>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(display, screen);
  attributes.override_redirect = True;
  attributes.event_mask = ExposureMask;
  Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0,
                                static_cast<unsigned>(DisplayWidth(display, screen)),
                                static_cast<unsigned>(DisplayHeight(display, screen)), 0, CopyFromParent,
                                InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask,
                                &attributes);
  XMapWindow(display, window);
  const char* line = "Baseline: the first line";
  const int length = static_cast<int>(std::strlen(line));
#if defined(BASELINE_PANGO)
  cairo_surface_t* surface = cairo_xlib_surface_create(display, window, DefaultVisual(display, screen),
                                                       DisplayWidth(display, screen), DisplayHeight(display, screen));
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* description = pango_font_description_from_string("Arial Bold 13px");
  pango_layout_set_font_description(layout, description);
  pango_layout_set_text(layout, line, length);
#elif defined(BASELINE_XFT)
  XftFont* font = XftFontOpen(display, screen, XFT_FAMILY, XftTypeString, "Arial", XFT_PIXEL_SIZE, XftTypeDouble,
                              13.0, XFT_WEIGHT, XftTypeInteger, XFT_WEIGHT_BOLD, nullptr);
  XftDraw* draw = XftDrawCreate(display, window, DefaultVisual(display, screen), DefaultColormap(display, screen));
  XftColor yellow{};
  XftColorAllocName(display, DefaultVisual(display, screen), DefaultColormap(display, screen), "yellow", &yellow);
#else
  GC gc = XCreateGC(display, window, 0, nullptr);
  XColor yellow{};
  XAllocNamedColor(display, DefaultColormap(display, screen), "yellow", &yellow, &yellow);
  XSetForeground(display, gc, yellow.pixel);
#endif
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == Expose && event.xexpose.count == 0) {
#if defined(BASELINE_PANGO)
      cairo_set_source_rgb(cr, 1, 1, 0);
      cairo_move_to(cr, 0, 0);
      pango_cairo_show_layout(cr, layout);
      cairo_surface_flush(surface);
#elif defined(BASELINE_XFT)
      XftDrawString8(draw, &yellow, font, 0, 11, reinterpret_cast<const FcChar8*>(line), length);
#else
      XDrawString(display, window, gc, 0, 11, line, length);
#endif
      XFlush(display);
    }
  }
}
