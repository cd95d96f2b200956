// The start-up baseline of the X11 module: the least an Xlib program does to
// show a line of text: connect, map a window over the screen, wait for its
// first exposure and draw one line at the top-left corner with the server's
// own font. It then waits until it is ended, as a module does.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
  GC gc = XCreateGC(display, window, 0, nullptr);
  XColor yellow{};
  XAllocNamedColor(display, DefaultColormap(display, screen), "yellow", &yellow, &yellow);
  XSetForeground(display, gc, yellow.pixel);
  const char* line = "Baseline: the first line";
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == Expose && event.xexpose.count == 0) {
      XDrawString(display, window, gc, 0, 11, line, static_cast<int>(std::strlen(line)));
      XFlush(display);
    }
  }
}
