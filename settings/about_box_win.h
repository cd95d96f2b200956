#pragma once
// The About box: four short texts on what the program does, where its legal
// information is, and how to select a pack and change its preferences; then
// the version and where the program and the settings file in use are. It
// belongs to the run's main window, the settings dialog, and changes nothing.
#include <string>

#include "framework/dialog_win.h"

class CAboutBox : public CDialog {
 public:
  // iniPath: the settings file in use (UTF-8).
  explicit CAboutBox(std::string iniPath);

 protected:
  BOOL OnInitDialog() override;

 private:
  std::string m_strIniPath;
};
