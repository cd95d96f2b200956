/*
 * Shows each message in an OK box, Stop with the hand icon.
 */
#include "framework/message_box.h"

#include "framework/app.h"

void MessageBoxSink::Show(const std::string& text, MessageIcon icon) {
  AfxMessageBox(text, MB_OK | m_extraStyle | (icon == MessageIcon::Stop ? MB_ICONHAND : MB_ICONEXCLAMATION));
}
