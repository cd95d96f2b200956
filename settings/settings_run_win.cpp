#include "app/tovik_app.h"

// The settings dialog is not built yet: the settings run ends at once.
void CTovikApp::RunSettings(HWND) {}
