#pragma once
// A window object over an HWND. One static window procedure finds the object
// of each window and routes its messages through the virtual WindowProc to
// virtual handlers named OnX; a handler that does not deal with a message
// calls Default(), the system's default processing of the current message.
// After WM_NCDESTROY the object is detached and PostNcDestroy is called; when
// the window was the main window the quit message is posted first.
#include <windows.h>

#include <string>

class CWnd {
 public:
  CWnd() = default;
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }

  BOOL CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                int width, int height, HWND parent, HMENU menu, void* param = nullptr);
  BOOL DestroyWindow();

  // The object attached to a window, or none.
  static CWnd* FromHandlePermanent(HWND window);

  void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
  }
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse) { return ::SetTimer(m_hWnd, id, elapse, nullptr); }
  BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

 protected:
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Default();
  virtual void PostNcDestroy() {}

  // Handlers; each default calls Default().
  virtual int OnCreate(CREATESTRUCTA* create);
  virtual void OnPaint() { Default(); }
  virtual void OnTimer(UINT_PTR id) { (void)id; Default(); }
  virtual void OnDestroy() { Default(); }

 public:
  // The window procedure of every class registered by AfxRegisterWndClass.
  static LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  struct Message {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
  };
  Message m_current;
};

// Registers (once per distinct set of values) a window class whose window
// procedure is the framework's own, and returns its name.
const char* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                                HICON icon = nullptr);
