/*
 * Carries the session window from creation to quit. WindowProc offers each message to DecideInput
 * first, unless a message box is up, and passes what is not handled to CPairWnd. Destroying the
 * window posts the quit message that ends the message loop. The background refresh is decided
 * once, at the first paint, so m_strRefreshPack has to be set before then.
 */
#include "app/session_window_win.h"

#include <atomic>
#include <thread>

#include "display/screen_area.h"
#include "material/collection_refresh.h"

static_assert(input_message::kActivate == WM_ACTIVATE && input_message::kActivateApp == WM_ACTIVATEAPP &&
              input_message::kSetCursor == WM_SETCURSOR && input_message::kNcActivate == WM_NCACTIVATE &&
              input_message::kKeyDown == WM_KEYDOWN && input_message::kSysKeyDown == WM_SYSKEYDOWN &&
              input_message::kSysCommand == WM_SYSCOMMAND && input_message::kMouseMove == WM_MOUSEMOVE &&
              input_message::kLButtonDown == WM_LBUTTONDOWN && input_message::kRButtonDown == WM_RBUTTONDOWN &&
              input_message::kMButtonDown == WM_MBUTTONDOWN);
static_assert(input_message::kInactive == WA_INACTIVE && input_message::kScreenSave == SC_SCREENSAVE &&
              input_message::kClose == SC_CLOSE);

void CSessionWnd::CreateFullScreen() {
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  // Left and top are negative when a monitor lies left of or above the primary one: left -1920 and
  // width 3840 give right 1920.
  const CanvasRect virtualScreen{left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                                 top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  const SessionArea area =
      SessionAreaFor(virtualScreen, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  // Set before Create, because Windows sends a new window messages before its creation returns.
  SetPresentationArea(area.presentation);
  const RECT window = {area.window.left, area.window.top, area.window.right, area.window.bottom};
  CPairWnd::Create(WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE, window, nullptr, 0);
}

LRESULT CSessionWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // While a message box of the session is up, the box has the user's input
  // and the window may lose the activation to it.
  if (!MessageUp()) {
    const InputDecision decision = DecideInput(message, wParam, static_cast<std::int64_t>(lParam), m_ptFirstMouse);
    if (decision.handled) {
      m_ptFirstMouse = decision.firstMouse;
      // Posted rather than sent, so the window still exists when Default() runs below.
      if (decision.close) PostMessage(WM_CLOSE, 0, 0);
      if (decision.hideCursor) ::SetCursor(nullptr);
      return decision.callDefault ? Default() : static_cast<LRESULT>(decision.result);
    }
  }
  if (message == WM_PAINT && !m_bPainted) {
    // Set before painting, so that a WM_PAINT arriving during the base's work cannot start a
    // second refresh.
    m_bPainted = true;
    const LRESULT painted = CPairWnd::WindowProc(message, wParam, lParam);
    if (!m_strRefreshPack.empty()) {
      // Its own thread, never waited for: the session ends at once whatever
      // it is doing, and a rewrite cut short leaves the old pack.
      static const std::atomic<bool> never{false};
      // The thread holds its own copy of the path because it can outlive this window; the flag is
      // static, so it needs no capture.
      std::thread([pack = m_strRefreshPack] { RefreshPackFromCollection(RealFileSystem(), pack, never); }).detach();
    }
    return painted;
  }
  return CPairWnd::WindowProc(message, wParam, lParam);
}

void CSessionWnd::OnDestroy() {
  // This only requests the quit, so the base class still does its own clean-up before the loop
  // ends.
  PostQuitMessage(0);
  CPairWnd::OnDestroy();
}
