#include "tools/tovik_pack/console_output_win.h"

#include <windows.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <string_view>

#include "tools/tovik_pack/console_lines.h"

namespace {

// Writes UTF-8 to a console as UTF-16, in pieces the console takes whole.
void WriteToConsole(HANDLE console, std::string_view utf8) {
  constexpr int kMostUnits = 8192;
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (units <= 0) return;
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), units);
  for (std::size_t at = 0; at < wide.size();) {
    std::size_t count = std::min<std::size_t>(kMostUnits, wide.size() - at);
    // A surrogate pair stays in one piece.
    if (count > 1 && at + count < wide.size() && IS_HIGH_SURROGATE(wide[at + count - 1])) --count;
    DWORD written = 0;
    if (!WriteConsoleW(console, wide.data() + at, static_cast<DWORD>(count), &written, nullptr) || written == 0)
      return;
    at += written;
  }
}

void WriteToFile(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20)), &written,
                   nullptr) ||
        written == 0)
      return;
    bytes.remove_prefix(written);
  }
}

LineOutput::Sink SinkFor(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return [](std::string_view) {};
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode))
    return [handle](std::string_view text) {
      // A write per line, as a console shows them.
      while (!text.empty()) {
        const std::size_t lineFeed = text.find('\n');
        const std::size_t end = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
        WriteToConsole(handle, text.substr(0, end));
        text.remove_prefix(end);
      }
    };
  return [handle](std::string_view text) { WriteToFile(handle, text); };
}

}  // namespace

struct ConsoleStreams::Stream {
  Stream(std::ostream& stream, DWORD which) : stream(stream), lines(SinkFor(which)), own(stream.rdbuf(&lines)) {}
  ~Stream() {
    stream.flush();
    stream.rdbuf(own);
  }
  std::ostream& stream;
  LineOutput lines;
  std::streambuf* own;
};

ConsoleStreams::ConsoleStreams()
    : out_(std::make_unique<Stream>(std::cout, STD_OUTPUT_HANDLE)),
      err_(std::make_unique<Stream>(std::cerr, STD_ERROR_HANDLE)) {
  // Messages to standard error go out a line at a time too, not a piece at a time.
  std::cerr.unsetf(std::ios::unitbuf);
}

ConsoleStreams::~ConsoleStreams() {
  // What is left goes out after the last whole lines (the buffers' destructors).
  out_.reset();
  err_.reset();
}

bool OwnsItsConsole() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}
