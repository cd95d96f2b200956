#pragma once
// Messages: every message box of the program goes through one MessageSink.
// The Windows sink shows a modal box (caption = the program file's name
// without extension, OK button, the exclamation icon unless the stop or the
// information icon is asked); tests use a sink that records what would have been shown.
#include <string>

enum class MessageIcon { Exclamation, Stop, Information };

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void Show(const std::string& text, MessageIcon icon = MessageIcon::Exclamation) = 0;
  // A text in UTF-16, for the few messages that name a file the ANSI code
  // page cannot spell. The message box shows it whole; a sink that keeps only
  // 8-bit text gets it with every character beyond ASCII as "?".
  virtual void ShowWide(const std::u16string& text, MessageIcon icon = MessageIcon::Exclamation) {
    std::string narrow;
    for (char16_t unit : text) narrow += unit < 0x80 ? static_cast<char>(unit) : '?';
    Show(narrow, icon);
  }
};
