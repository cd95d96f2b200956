#include "settings/dialog_exchange_win.h"

#include <optional>
#include <string>

#include "framework/message_box_win.h"
#include "framework/text_shaping_win.h"
#include "platform/ansi_text_win.h"
#include "pack/code_page.h"
#include "settings/number_field.h"
#include "settings/pack_dialog_flows.h"

namespace {

// What the field shows for the text: line breaks as a visible mark.
std::wstring Shown(const PackText& text) {
  std::u16string units = text.wide ? text.units : AnsiToUtf16(text.bytes);
  std::u16string shown = WithLineBreakMarks(units);
  return std::wstring(shown.begin(), shown.end());
}

// The field in a face that has the text's characters: the dialog's own, or
// where it lacks some the fallback face the session would draw them in.
void UseFaceFor(HWND control, const std::wstring& text) {
  HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageW(GetParent(control), WM_GETFONT, 0, 0));
  if (!dialogFont) return;
  HDC dc = GetDC(control);
  const std::u16string_view units(reinterpret_cast<const char16_t*>(text.data()), text.size());
  HFONT fallback = FallbackFontFor(dc, dialogFont, units);
  ReleaseDC(control, dc);
  HFONT wanted = fallback ? fallback : dialogFont;
  if (reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)) != wanted)
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(wanted), TRUE);
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int id, PackText& value) {
  if (pDX->m_bFailed) return;
  const std::wstring shown = Shown(value);
  // A face that has the text's characters, where the dialog's lacks them.
  if (!pDX->m_bSaveAndValidate) UseFaceFor(pDX->PrepareEditCtrl(id), shown);
  std::optional<std::wstring> text = ExchangeText(pDX, id, shown);
  if (!text) return;
  if (value.wide)
    value.units.assign(text->begin(), text->end());
  else
    value.bytes = WideToAnsi(*text);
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
  // A number out of range is still stored before the exchange fails: with bounds 1 to 10, typing
  // 50 leaves value at 50.
  if (take.value) value = *take.value;
  if (!take.ok()) {
    MessageBoxSink().Show(take.failure, MessageIcon::Exclamation);
    pDX->Fail();
  }
}
