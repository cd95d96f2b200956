// Text from files in messages: well-formed UTF-8 is shown as it is; control
// characters and bytes that are not UTF-8 (Windows-1252 names, broken or
// overlong sequences, surrogates) are shown as \xNN, so no message carries
// raw bytes or terminal escapes.
#include <gtest/gtest.h>

#include <string>

#include "material/text_encoding.h"

namespace {

TEST(EscapedForMessage, KeepsUtf8AndEscapesEverythingElse) {
  const std::pair<std::string, std::string> cases[] = {
      {"cat.jpg", "cat.jpg"},
      {"caf\xC3\xA9 \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x90\x88", "caf\xC3\xA9 \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x90\x88"},
      {"caf\xE9.jpg", "caf\\xE9.jpg"},
      {"\x1B[31mred\x1B[0m", "\\x1B[31mred\\x1B[0m"},
      {"a\nb\tc\x7F", "a\\x0Ab\\x09c\\x7F"},
      {"\xC0\xAF", "\\xC0\\xAF"},            // an overlong slash
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},   // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
      {"\xE6\xBC", "\\xE6\\xBC"},            // cut short
      {"\\x41", "\\x41"},                    // escaped text stays as it is
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(EscapedForMessage(bytes), shown) << shown;
}

}  // namespace
