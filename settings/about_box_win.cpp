/*
 * Fills in the version and the two paths as the dialog opens; the settings path was stored at
 * construction.
 */
#include "settings/about_box_win.h"

#include <utility>

#include "build_info.h"
#include "framework/app_win.h"
#include "platform/wide_path_win.h"
#include "res/resource.h"

CAboutBox::CAboutBox(std::string iniPath) : CDialog(IDD_ABOUTBOX), m_strIniPath(std::move(iniPath)) {}

BOOL CAboutBox::OnInitDialog() {
  CDialog::OnInitDialog();
  const CWinApp* app = AfxGetApp();
  SetDlgItemTextW(m_hWnd, IDC_ABOUT_VERSION, L"Version " TOVIK_VERSION_TEXT);
  // With no application object the path is empty and the label stands alone.
  SetDlgItemTextW(m_hWnd, IDC_ABOUT_PROGRAM, (L"Program: " + Utf8ToWide(app ? app->m_strModulePath : "")).c_str());
  SetDlgItemTextW(m_hWnd, IDC_ABOUT_SETTINGS, (L"Settings: " + Utf8ToWide(m_strIniPath)).c_str());
  return TRUE;
}
