#pragma once
// A dialog object over a dialog template, run modally with the wide dialog
// functions so its controls hold Unicode text. One static dialog procedure
// finds the object (kept in DWLP_USER from WM_INITDIALOG on) and routes its
// messages through the virtual DialogProc to virtual handlers named OnX; a
// handler that leaves a message to the dialog manager calls Default().
//
// Data exchange moves members to and from controls: UpdateData(FALSE) shows
// the members, UpdateData(TRUE) takes them back and stops at the first field
// that fails, after its message, with the focus and the whole text of that
// field selected. 8-bit text is the ANSI code page's, converted for the
// controls; wide pack text is shown as it is.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/window_win.h"
#include "platform/ansi_text_win.h"

class CDialog;

class CDataExchange {
 public:
  CDataExchange(CDialog* dialog, BOOL bSaveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(bSaveAndValidate) {}

  CDialog* m_pDlgWnd;
  BOOL m_bSaveAndValidate;  // TRUE: controls into members
  bool m_bFailed = false;   // a field failed: the rest of the exchange does nothing

  // The control about to be exchanged; a failure puts the focus there.
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  // Marks the exchange failed and puts the focus on the last prepared
  // control, with its whole text selected when it is an edit control.
  void Fail();

 private:
  HWND m_hWndLastControl = nullptr;
  bool m_bEditLastControl = false;
};

// The exchange of a text field, whatever the member's type: shows `shown`
// (what the member looks like in the control); taking back, returns the
// control's text only when it differs from `shown`, so that a member whose
// control still shows exactly its text is left alone and no conversion can
// alter it. Returns nothing after a failed field. The program's own member
// types (pack text) build on it, and numbers on PrepareEditCtrl, Fail and
// GetWindowTextWide.
std::optional<std::wstring> ExchangeText(CDataExchange* pDX, int id, const std::wstring& shown);

// Text members in the ANSI code page.
void DDX_Text(CDataExchange* pDX, int id, std::string& value);

class CDialog : public CWnd {
 public:
  // owner: the window the modal dialog belongs to; none means the main
  // window of the run, when there is one other than this dialog.
  explicit CDialog(UINT templateId, HWND owner = nullptr) : m_nIDTemplate(templateId), m_hWndOwner(owner) {}

  // Runs the dialog until EndDialog; returns its result, -1 when it could not
  // be created.
  virtual INT_PTR DoModal();
  void EndDialog(INT_PTR result) { ::EndDialog(m_hWnd, result); }
  // FALSE shows the members in the controls; TRUE takes them, FALSE back
  // when a field failed.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

  HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
  BOOL IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; }
  void CheckDlgButton(int id, BOOL check) { ::CheckDlgButton(m_hWnd, id, check ? BST_CHECKED : BST_UNCHECKED); }
  void CheckRadioButton(int first, int last, int checked) { ::CheckRadioButton(m_hWnd, first, last, checked); }
  void EnableDlgItem(int id, BOOL enable) { ::EnableWindow(GetDlgItem(id), enable); }
  void SetIcon(HICON icon, BOOL big) {
    ::SendMessageW(m_hWnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  // Repaints the whole dialog and its controls now.
  void RedrawNow() { ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW); }

 protected:
  virtual void DoDataExchange(CDataExchange*) {}

  // Handlers. The defaults: OnInitDialog shows the members and returns TRUE
  // (focus to the first tab stop); OnOK takes the members and closes with
  // IDOK when that worked; OnCancel closes with IDCANCEL; OnCommand sends
  // IDOK and IDCANCEL there; the others leave the message to the dialog
  // manager.
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual void OnSysCommand(UINT id, LPARAM lParam);
  void OnPaint() override { Default(); }
  virtual HCURSOR OnQueryDragIcon() { Default(); return nullptr; }

  // Leaves the message being handled to the dialog manager's default
  // processing (the dialog procedure then returns FALSE).
  LRESULT Default() {
    m_bDefault = true;
    return 0;
  }

  virtual INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  static INT_PTR CALLBACK StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  UINT m_nIDTemplate;
  HWND m_hWndOwner;
  bool m_bDefault = false;
};

// Shows the wait cursor for its lifetime, then the cursor that was there.
class CWaitCursor {
 public:
  CWaitCursor() : m_hPrevious(::SetCursor(::LoadCursorA(nullptr, IDC_WAIT))) {}
  ~CWaitCursor() { ::SetCursor(m_hPrevious); }
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;

 private:
  HCURSOR m_hPrevious;
};

// A window's whole text.
std::wstring GetWindowTextWide(HWND window);
