#pragma once
// Messages: every message box of the program goes through one MessageSink.
// The Windows sink shows a modal box (caption = the program file's name
// without extension, OK button, the exclamation icon unless the stop icon is
// asked); tests use a sink that records what would have been shown.
#include <string>

enum class MessageIcon { Exclamation, Stop };

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void Show(const std::string& text, MessageIcon icon = MessageIcon::Exclamation) = 0;
};
