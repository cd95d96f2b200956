/*
 * Both write paths append to pending_ and pass it on through its last line feed. A flush goes
 * further, as far as WholeUtf8Prefix allows, and the destructor empties it.
 */
#include "tools/tovik_pack/console_lines.h"

std::size_t WholeUtf8Prefix(std::string_view text) {
  // Look back over at most three continuation bytes for the sequence's lead.
  std::size_t back = 0;
  while (back < 3 && back < text.size() &&
         (static_cast<unsigned char>(text[text.size() - 1 - back]) & 0xC0) == 0x80)
    ++back;
  // Empty text, or up to three continuation bytes with no lead, has nothing to wait for.
  if (back == text.size()) return text.size();
  const auto lead = static_cast<unsigned char>(text[text.size() - 1 - back]);
  // Bytes E2 82 at the end give back 1 and length 3, so both are held; once AC follows, back is 2
  // and nothing is held.
  std::size_t length = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (lead >= 0xF8) length = 1;
  // A sequence still short of its bytes waits for them.
  return length > back + 1 ? text.size() - 1 - back : text.size();
}

LineOutput::~LineOutput() {
  if (!pending_.empty()) sink_(pending_);
}

LineOutput::int_type LineOutput::overflow(int_type c) {
  // eof brings no character to store; not_eof turns it into a value that does not report failure.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  pending_ += traits_type::to_char_type(c);
  if (c == '\n') EmitLines();
  return c;
}

std::streamsize LineOutput::xsputn(const char* s, std::streamsize n) {
  pending_.append(s, static_cast<std::size_t>(n));
  if (std::string_view(s, static_cast<std::size_t>(n)).find('\n') != std::string_view::npos) EmitLines();
  return n;
}

int LineOutput::sync() {
  const std::size_t whole = WholeUtf8Prefix(pending_);
  if (whole > 0) {
    sink_(std::string_view(pending_).substr(0, whole));
    pending_.erase(0, whole);
  }
  return 0;
}

void LineOutput::EmitLines() {
  const std::size_t end = pending_.rfind('\n');
  if (end == std::string::npos) return;
  sink_(std::string_view(pending_).substr(0, end + 1));
  pending_.erase(0, end + 1);
}
