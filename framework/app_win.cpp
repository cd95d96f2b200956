#include "framework/app_win.h"

#include <cstdlib>

#include "framework/window_win.h"
#include "platform/ansi_text_win.h"
#include "platform/wide_path_win.h"

namespace {
CWinApp* g_app = nullptr;

// Asked in UTF-16, so that a folder named in any script is found whole.
std::string ModulePath(HINSTANCE instance) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD got = GetModuleFileNameW(instance, path.data(), static_cast<DWORD>(path.size()));
    if (got < path.size()) {
      path.resize(got);
      return WideToUtf8(path);
    }
    path.resize(path.size() * 2);
  }
}
}  // namespace

CWinApp::CWinApp() { g_app = this; }

CWinApp::~CWinApp() {
  // An application constructed later may have taken over the pointer, and its registration must
  // survive this destructor.
  if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }

void CWinApp::InitModule(HINSTANCE instance, std::vector<std::string> arguments) {
  m_hInstance = instance;
  m_strModulePath = ModulePath(instance);
  std::size_t slash = m_strModulePath.find_last_of("\\/");
  std::string name = slash == std::string::npos ? m_strModulePath : m_strModulePath.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  m_strAppName = WideToAnsi(Utf8ToWide(dot == std::string::npos ? name : name.substr(0, dot)));
  m_arguments = std::move(arguments);
}

int CWinApp::Run() {
  MSG msg;
  // GetMessageA returns 0 for the quit message and -1 on an error; both end the loop.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return ExitInstance();
}

namespace {
// The owner and the type every box gets: the main window, if any, and the
// exclamation icon on a plain OK box.
HWND MessageBoxOwner(CWinApp* app) { return app && app->m_pMainWnd ? app->m_pMainWnd->GetSafeHwnd() : nullptr; }
UINT MessageBoxType(UINT type) {
  // MB_OK is 0, so it can only be recognised by comparing the masked type bits.
  if ((type & MB_ICONMASK) == 0 && (type & MB_TYPEMASK) == MB_OK) type |= MB_ICONEXCLAMATION;
  return type;
}
}  // namespace

int AfxMessageBox(const std::string& text, UINT type) {
  CWinApp* app = AfxGetApp();
  const char* caption = app ? app->m_strAppName.c_str() : "";
  return MessageBoxA(MessageBoxOwner(app), text.c_str(), caption, MessageBoxType(type));
}

int AfxMessageBox(const std::wstring& text, UINT type) {
  CWinApp* app = AfxGetApp();
  std::wstring caption = app ? AnsiToWide(app->m_strAppName) : std::wstring();
  return MessageBoxW(MessageBoxOwner(app), text.c_str(), caption.c_str(), MessageBoxType(type));
}

// The process entry: the runtime has split the command line into __argv.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  CWinApp* app = AfxGetApp();
  if (!app) return 1;
  std::vector<std::string> arguments;
  for (int i = 1; i < __argc; ++i) arguments.emplace_back(__argv[i]);
  app->InitModule(instance, std::move(arguments));
  if (!app->InitInstance()) {
    if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
    return app->ExitInstance();
  }
  return app->Run();
}
