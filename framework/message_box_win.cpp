#include "framework/message_box_win.h"

#include "framework/app_win.h"

void MessageBoxSink::Show(const std::string& text, MessageIcon icon) {
  AfxMessageBox(text, MB_OK | m_extraStyle | (icon == MessageIcon::Stop ? MB_ICONHAND : MB_ICONEXCLAMATION));
}
