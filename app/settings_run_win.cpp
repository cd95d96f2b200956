#include <windows.h>
#include <commctrl.h>

#include "app/tovik_app_win.h"
#include "framework/dialog_win.h"
#include "settings/settings_dialog_win.h"

// The settings run: the dialog is prepared with the selected pack (its
// messages come before the dialog shows), then runs modally as the main
// window. A pack that cannot be read to its end has been reported by then;
// the dialog opens with the values it has.
void CTovikApp::RunSettings(HWND owner) {
  // The themed controls the manifest asks for.
  const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  CSettingsDlg dialog(owner);
  dialog.m_strPackPath = m_strPackPath;
  dialog.m_strIniPath = m_strIniPath;
  {
    CWaitCursor wait;
    dialog.LoadFromPack();
  }
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
}
