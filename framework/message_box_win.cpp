/*
 * Shows messages as AfxMessageBox boxes, joining the icon's style bits with the sink's own extra
 * ones.
 */
#include "framework/message_box_win.h"

#include "framework/app_win.h"

namespace {
UINT IconStyle(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Stop: return MB_ICONHAND;
    case MessageIcon::Information: return MB_ICONINFORMATION;
    default: return MB_ICONEXCLAMATION;
  }
}
}  // namespace

void MessageBoxSink::Show(const std::string& text, MessageIcon icon) {
  AfxMessageBox(text, MB_OK | m_extraStyle | IconStyle(icon));
}

void MessageBoxSink::ShowWide(const std::u16string& text, MessageIcon icon) {
  // Both character types are 16 bits wide on Windows, so surrogate pairs survive the copy.
  AfxMessageBox(std::wstring(text.begin(), text.end()), MB_OK | m_extraStyle | IconStyle(icon));
}
