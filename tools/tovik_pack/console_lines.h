#pragma once
// Output a line at a time: a stream buffer that hands its sink whole lines,
// and, when flushed in the middle of a line, only whole UTF-8 characters. A
// console that decodes each write on its own then never sees a character
// cut in two (which it would show as a box per byte).
#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

// The length of text's longest prefix that does not end inside a UTF-8
// sequence: a lead byte whose continuation bytes are still to come is held
// back. Bytes that cannot start or end a sequence are not held.
std::size_t WholeUtf8Prefix(std::string_view text);

class LineOutput final : public std::streambuf {
 public:
  using Sink = std::function<void(std::string_view)>;
  explicit LineOutput(Sink sink) : sink_(std::move(sink)) {}
  // Hands over what is left, whole or not.
  ~LineOutput() override;
  LineOutput(const LineOutput&) = delete;
  LineOutput& operator=(const LineOutput&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  // Hands the sink every complete line in pending_ (in one piece).
  void EmitLines();

  Sink sink_;
  std::string pending_;
};
