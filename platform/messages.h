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

// The hint that ends the messages shown during a screen-saving session.
inline constexpr const char* kEnterHint =
    "\n\n(Press Enter to exit the interrupted screen-saving session.)";
