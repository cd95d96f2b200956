#pragma once
// tovik-pack's standard output and error on Windows, whole lines at a time:
// to a console as UTF-16 through WriteConsoleW, so that Greek, Cyrillic or
// CJK show as text whatever the console's code page; to a file or a pipe as
// the UTF-8 bytes, unchanged.
#include <iosfwd>
#include <memory>

class ConsoleStreams {
 public:
  // Puts std::cout and std::cerr on the process's standard handles.
  ConsoleStreams();
  // Hands over what is left and gives the streams back their own buffers.
  ~ConsoleStreams();
  ConsoleStreams(const ConsoleStreams&) = delete;
  ConsoleStreams& operator=(const ConsoleStreams&) = delete;

 private:
  struct Stream;
  std::unique_ptr<Stream> out_, err_;
};

// True when this process has a console of its own: started by a double-click
// or a drop in Explorer, not from a console window that stays open after it.
bool OwnsItsConsole();
