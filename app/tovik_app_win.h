#pragma once
// The application object: one run per process, chosen by the command line.
#include <windows.h>

#include <string>

#include "framework/app_win.h"

class CTovikApp : public CWinApp {
 public:
  BOOL InitInstance() override;

  // Finds, or makes, the settings file in use and reads the selected pack.
  BOOL ReadSettingsFile();

  // The long runs: TRUE leaves their window as the main window.
  BOOL StartSession();
  BOOL StartPreview(const std::string& hostWindow);
  // The settings dialog, modal; owner is none or the foreground window.
  void RunSettings(HWND owner);

  BOOL m_bSaving = FALSE;
  std::string m_strIniPath;   // the settings file in use, UTF-8
  std::string m_strLogoPath;  // Tovik.bmp beside the program, UTF-8; the built-in logo when absent
  std::string m_strPackPath;  // ANSI, as the settings file holds it
};
