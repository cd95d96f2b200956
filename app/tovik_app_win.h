#pragma once
// The application object: one run per process, chosen by the command line.
#include <windows.h>

#include <string>

#include "framework/app_win.h"

class CTovikApp : public CWinApp {
 public:
  BOOL InitInstance() override;

  BOOL ReadSettingsFile();
  BOOL CreateSettingsFile();
  BOOL SavePackPath();

  // The long runs: TRUE leaves their window as the main window.
  BOOL StartSession();
  BOOL StartPreview(const std::string& hostWindow);
  // The settings dialog, modal; owner is none or the foreground window.
  void RunSettings(HWND owner);

  BOOL m_bSaving = FALSE;
  std::string m_strIniPath;
  std::string m_strLogoPath;
  std::string m_strPackPath;
};
