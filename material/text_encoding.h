#pragma once
// The encoding of a word list as learners' programs save it, and its text as
// UTF-8: UTF-8 with or without byte order marks (a doubled mark too), UTF-16
// LE or BE with a byte order mark (a spreadsheet's "Unicode Text") or without
// one (told by its many NUL bytes), and anything else that is not UTF-8 as
// Windows-1252 (the ANSI code page a spreadsheet's "CSV (Comma delimited)"
// is saved in). A text whose lines end in CR alone (old spreadsheet exports;
// it has no LF but within quoted cells) gets LF line ends; elsewhere a lone
// CR is text.
#include <string>
#include <string_view>

enum class TextEncoding { utf8, utf16le, utf16be, windows1252 };

struct DecodedText {
  TextEncoding encoding = TextEncoding::utf8;
  bool byteOrderMark = false;
  std::string_view text;  // UTF-8: a view of the input, or of owned
  std::string owned;      // the converted text, when it had to be converted
};

// Decodes bytes into decoded (whose text may view bytes: keep them alive).
void DecodeText(std::string_view bytes, DecodedText& decoded);

// Words for the encoding, as a message names it ("UTF-16 LE without a byte
// order mark", "Windows-1252").
std::string EncodingName(const DecodedText& decoded);

// True when bytes read as text (in one of these encodings) with no control
// characters but tabs and line ends in their first 4 KiB: a word list, say,
// rather than a pack or a picture.
bool LooksLikeText(std::string_view bytes);

// Text for a message from bytes that came from a file or a library: valid
// UTF-8 stays, control characters and bytes that are not UTF-8 are shown as
// \xNN, so a message never carries raw bytes to the terminal.
std::string EscapedForMessage(std::string_view bytes);
