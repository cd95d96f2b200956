#pragma once
// The About box: four short texts on what the program does, where its legal
// information is, and how to select a pack and change its preferences. It
// belongs to the run's main window, the settings dialog, and changes nothing.
#include "framework/dialog_win.h"

class CAboutBox : public CDialog {
 public:
  CAboutBox();
};
