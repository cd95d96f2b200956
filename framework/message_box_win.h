#pragma once
// The program's message sink on Windows: every message is an AfxMessageBox
// with an OK button and the icon asked for.
#include <windows.h>

#include "platform/messages.h"

class MessageBoxSink final : public MessageSink {
 public:
  // extraStyle is added to every box (a session asks for a topmost box).
  explicit MessageBoxSink(UINT extraStyle = 0) : m_extraStyle(extraStyle) {}
  void Show(const std::string& text, MessageIcon icon) override;
  void ShowWide(const std::u16string& text, MessageIcon icon) override;

 private:
  UINT m_extraStyle;
};
