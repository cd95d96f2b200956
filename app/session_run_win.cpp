#include "app/tovik_app.h"

// The screen-saving session and the preview are not built yet: their runs end at once.
BOOL CTovikApp::StartSession() { return FALSE; }
BOOL CTovikApp::StartPreview(const std::string&) { return FALSE; }
