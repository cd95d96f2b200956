/*
 * Ties CWnd objects to their windows and delivers messages to them. CreateEx leaves the object in
 * a thread-local pointer, and StaticWindowProc attaches it as a window property at the first
 * message, so that later messages find it by handle. Each message is kept in m_current while
 * WindowProc runs, which is where Default() takes its arguments from. WM_NCDESTROY undoes the
 * link.
 */
#include "framework/window_win.h"

#include <cstdio>
#include <map>
#include <tuple>

#include "framework/app_win.h"

namespace {

constexpr const char* kObjectProperty = "TovikWindowObject";

// The object whose window is being created on this thread: attached at the
// first message, which arrives before CreateWindowEx returns.
thread_local CWnd* t_creating = nullptr;

}  // namespace

CWnd::~CWnd() {
  if (m_hWnd) {
    // With the property gone first, the messages sent during destruction find no object and go to
    // DefWindowProcA, so no virtual handler, nor PostNcDestroy, runs on a half-destroyed object.
    RemovePropA(m_hWnd, kObjectProperty);
    ::DestroyWindow(m_hWnd);
  }
}

CWnd* CWnd::FromHandlePermanent(HWND window) {
  return window ? static_cast<CWnd*>(GetPropA(window, kObjectProperty)) : nullptr;
}

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, void* param) {
  t_creating = this;
  HWND window = CreateWindowExA(exStyle, className, windowName, style, x, y, width, height, parent, menu,
                                AfxGetApp() ? AfxGetApp()->m_hInstance : GetModuleHandleA(nullptr), param);
  // Normally cleared by the first message already; this covers a creation that fails before any
  // message arrives, which would otherwise leave the object to be attached to the next window.
  t_creating = nullptr;
  return window != nullptr;
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

LRESULT CWnd::Default() {
  return DefWindowProcA(m_hWnd, m_current.message, m_current.wParam, m_current.lParam);
}

// Returning -1 makes the system destroy the window, and CreateEx then returns FALSE.
int CWnd::OnCreate(CREATESTRUCTA*) { return Default() == -1 ? -1 : 0; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: return OnCreate(reinterpret_cast<CREATESTRUCTA*>(lParam));
    case WM_PAINT: OnPaint(); return 0;
    case WM_TIMER: OnTimer(wParam); return 0;
    case WM_DESTROY: OnDestroy(); return 0;
    default: return Default();
  }
}

LRESULT CALLBACK CWnd::StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* object = FromHandlePermanent(window);
  if (!object && t_creating) {
    object = t_creating;
    // Cleared before the message is handled, so that a child window created inside OnCreate is not
    // attached to this same object.
    t_creating = nullptr;
    object->m_hWnd = window;
    SetPropA(window, kObjectProperty, object);
  }
  if (!object) return DefWindowProcA(window, message, wParam, lParam);

  // Messages nest when a handler sends another one; restoring the outer message afterwards lets a
  // later Default() in that handler still pass on the right arguments.
  Message saved = object->m_current;
  object->m_current = {message, wParam, lParam};
  LRESULT result = object->WindowProc(message, wParam, lParam);
  object->m_current = saved;

  if (message == WM_NCDESTROY) {
    RemovePropA(window, kObjectProperty);
    object->m_hWnd = nullptr;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == object) {
      PostQuitMessage(0);
      app->m_pMainWnd = nullptr;
    }
    // Must stay the last use of the object; the result returned below is a local copy.
    object->PostNcDestroy();  // may delete the object
  }
  return result;
}

const char* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
  static std::map<std::tuple<UINT, HCURSOR, HBRUSH, HICON>, std::string> registered;
  auto key = std::make_tuple(classStyle, cursor, background, icon);
  auto found = registered.find(key);
  if (found != registered.end()) return found->second.c_str();

  char name[96];
  std::snprintf(name, sizeof name, "Tvk:%p:%x:%p:%p:%p", static_cast<void*>(GetModuleHandleA(nullptr)),
                classStyle, static_cast<void*>(cursor), static_cast<void*>(background), static_cast<void*>(icon));
  WNDCLASSA wc{};
  wc.style = classStyle;
  wc.lpfnWndProc = &CWnd::StaticWindowProc;
  wc.hInstance = AfxGetApp() ? AfxGetApp()->m_hInstance : GetModuleHandleA(nullptr);
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.hIcon = icon;
  wc.lpszClassName = name;
  RegisterClassA(&wc);
  // The returned pointer stays valid for the run: entries are never erased, and a std::map does
  // not move its elements when others are added.
  return registered.emplace(key, name).first->second.c_str();
}
