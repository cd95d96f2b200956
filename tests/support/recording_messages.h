#pragma once
// A message sink that keeps what would have been shown, for tests.
#include <string>
#include <vector>

#include "pack/code_page.h"
#include "platform/messages.h"

struct ShownMessage {
  std::string text;
  MessageIcon icon;
  bool operator==(const ShownMessage&) const = default;
};

class RecordingMessages final : public MessageSink {
 public:
  void Show(const std::string& text, MessageIcon icon) override { shown.push_back({text, icon}); }
  // Wide texts are kept as UTF-8.
  void ShowWide(const std::u16string& text, MessageIcon icon) override { shown.push_back({Utf16ToUtf8(text), icon}); }
  std::vector<ShownMessage> shown;
};
