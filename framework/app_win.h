#pragma once
// The application object and the process entry. One global object derived
// from CWinApp; WinMain fills in the module facts, calls InitInstance and,
// when it returns TRUE, runs the message loop until the quit message.
#include <windows.h>

#include <string>
#include <vector>

class CWnd;

class CWinApp {
 public:
  CWinApp();
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance() { return FALSE; }
  virtual int Run();
  virtual int ExitInstance() { return 0; }

  HINSTANCE m_hInstance = nullptr;
  CWnd* m_pMainWnd = nullptr;
  std::string m_strModulePath;           // the program file's full path, UTF-8 (any script)
  std::string m_strAppName;              // its name without extension: every box's caption
  std::vector<std::string> m_arguments;  // the split command line without argument 0

  // Fills in the module facts; WinMain calls it, tests may too.
  void InitModule(HINSTANCE instance, std::vector<std::string> arguments);
};

CWinApp* AfxGetApp();

// A modal message box with the application name as caption, owned by the main
// window when there is one. An OK box without an icon gets the exclamation.
int AfxMessageBox(const std::string& text, UINT type = MB_OK);
// The same for text in UTF-16.
int AfxMessageBox(const std::wstring& text, UINT type = MB_OK);
