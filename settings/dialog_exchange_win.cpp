#include "settings/dialog_exchange_win.h"

#include <string>

#include "framework/message_box_win.h"
#include "platform/ansi_text_win.h"
#include "settings/number_field.h"

namespace {

std::wstring Shown(const PackText& text) {
  if (text.wide) return std::wstring(text.units.begin(), text.units.end());
  return AnsiToWide(text.bytes);
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int id, PackText& value) {
  if (pDX->m_bFailed) return;
  HWND control = pDX->PrepareEditCtrl(id);
  std::wstring shown = Shown(value);
  if (!pDX->m_bSaveAndValidate) {
    SetWindowTextW(control, shown.c_str());
    return;
  }
  std::wstring text = GetWindowTextWide(control);
  if (text == shown) return;
  if (value.wide)
    value.units.assign(text.begin(), text.end());
  else
    value.bytes = WideToAnsi(text);
}

void DDX_Number(CDataExchange* pDX, int id, std::int16_t& value, std::int16_t low, std::int16_t high) {
  if (pDX->m_bFailed) return;
  HWND control = pDX->PrepareEditCtrl(id);
  if (!pDX->m_bSaveAndValidate) {
    SetWindowTextW(control, std::to_wstring(value).c_str());
    return;
  }
  std::wstring text = GetWindowTextWide(control);
  NumberTake take = TakeNumberField(std::u16string(text.begin(), text.end()), low, high);
  if (take.value) value = *take.value;
  if (!take.ok()) {
    MessageBoxSink().Show(take.failure, MessageIcon::Exclamation);
    pDX->Fail();
  }
}
