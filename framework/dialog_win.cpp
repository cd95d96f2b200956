/*
 * Runs modal dialogs and moves text between their controls and members. StaticDialogProc finds the
 * CDialog behind a window and passes the message to the virtual DialogProc, which calls the
 * handlers; a handler's call of Default() sets m_bDefault, which the static procedure reads to
 * choose its answer. UpdateData makes one CDataExchange for each pass, and the field functions
 * share its m_bFailed, so fields after a failed one are skipped.
 */
#include "framework/dialog_win.h"

#include "framework/app_win.h"

std::wstring GetWindowTextWide(HWND window) {
  int length = GetWindowTextLengthW(window);
  // The reported length leaves out the terminator while GetWindowTextW counts it in its limit,
  // hence the extra one. The resize below trims to what was really copied, so a failed read gives
  // an empty string.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  int got = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

// --- Data exchange ---

HWND CDataExchange::PrepareCtrl(int id) {
  m_hWndLastControl = m_pDlgWnd->GetDlgItem(id);
  m_bEditLastControl = false;
  return m_hWndLastControl;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  // PrepareCtrl clears the edit flag, so it has to run before the flag is set.
  HWND control = PrepareCtrl(id);
  m_bEditLastControl = true;
  return control;
}

void CDataExchange::Fail() {
  m_bFailed = true;
  if (!m_hWndLastControl) return;
  // WM_NEXTDLGCTL moves the focus the way the dialog manager does, keeping
  // the default button right; the selection is made explicit all the same.
  SendMessageW(m_pDlgWnd->GetSafeHwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_hWndLastControl), TRUE);
  if (m_bEditLastControl) SendMessageW(m_hWndLastControl, EM_SETSEL, 0, -1);
}

std::optional<std::wstring> ExchangeText(CDataExchange* pDX, int id, const std::wstring& shown) {
  if (pDX->m_bFailed) return std::nullopt;
  HWND control = pDX->PrepareEditCtrl(id);
  if (!pDX->m_bSaveAndValidate) {
    SetWindowTextW(control, shown.c_str());
    return std::nullopt;
  }
  std::wstring text = GetWindowTextWide(control);
  if (text == shown) return std::nullopt;
  return text;
}

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
  if (pDX->m_bFailed) return;
  if (std::optional<std::wstring> text = ExchangeText(pDX, id, AnsiToWide(value))) value = WideToAnsi(*text);
}

// --- The dialog ---

INT_PTR CDialog::DoModal() {
  HWND owner = m_hWndOwner;
  CWinApp* app = AfxGetApp();
  if (!owner && app && app->m_pMainWnd && app->m_pMainWnd != this) owner = app->m_pMainWnd->GetSafeHwnd();
  HINSTANCE instance = app && app->m_hInstance ? app->m_hInstance : GetModuleHandleW(nullptr);
  // The object travels as lParam and comes back with WM_INITDIALOG. The call returns only once the
  // dialog has ended.
  return DialogBoxParamW(instance, MAKEINTRESOURCEW(m_nIDTemplate), owner, &CDialog::StaticDialogProc,
                         reinterpret_cast<LPARAM>(this));
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange exchange(this, bSaveAndValidate);
  DoDataExchange(&exchange);
  return !exchange.m_bFailed;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM) {
  // Enter and Escape arrive here too: the dialog manager sends them as IDOK and IDCANCEL with a
  // zero high word, which equals BN_CLICKED.
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDOK: OnOK(); return TRUE;
      case IDCANCEL: OnCancel(); return TRUE;
    }
  }
  Default();
  return FALSE;
}

void CDialog::OnSysCommand(UINT, LPARAM) { Default(); }

INT_PTR CDialog::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_COMMAND: return OnCommand(wParam, lParam);
    case WM_SYSCOMMAND: OnSysCommand(static_cast<UINT>(wParam), lParam); return TRUE;
    case WM_PAINT: OnPaint(); return TRUE;
    case WM_QUERYDRAGICON: return reinterpret_cast<INT_PTR>(OnQueryDragIcon());
    default: Default(); return FALSE;
  }
}

INT_PTR CALLBACK CDialog::StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CDialog* dialog;
  if (message == WM_INITDIALOG) {
    dialog = reinterpret_cast<CDialog*>(lParam);
    dialog->m_hWnd = window;
    // Stored before any handler runs, because filling controls in OnInitDialog already sends
    // messages back to this procedure.
    SetWindowLongPtrW(window, DWLP_USER, lParam);
  } else {
    dialog = reinterpret_cast<CDialog*>(GetWindowLongPtrW(window, DWLP_USER));
  }
  if (!dialog) return FALSE;  // the messages before WM_INITDIALOG

  // Handlers can cause nested messages: setting an edit's text sends a WM_COMMAND that ends in
  // Default(). Saving and restoring the flag keeps that inner answer out of the outer message's.
  bool saved = dialog->m_bDefault;
  dialog->m_bDefault = false;
  INT_PTR result = dialog->DialogProc(message, wParam, lParam);
  bool useDefault = dialog->m_bDefault;
  dialog->m_bDefault = saved;

  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, DWLP_USER, 0);
    dialog->m_hWnd = nullptr;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == dialog) app->m_pMainWnd = nullptr;
    return FALSE;
  }
  // These two answer with their value itself; every other message says
  // whether it was handled.
  if (message == WM_INITDIALOG || message == WM_QUERYDRAGICON) return useDefault ? FALSE : result;
  // DialogProc's own value is dropped here; only Default() yields FALSE.
  return useDefault ? FALSE : TRUE;
}
