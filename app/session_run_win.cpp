// The two long runs: a screen-saving session and the preview in the host's pane.
#include <cstdint>

#include "app/command_line.h"
#include "app/preview_window_win.h"
#include "app/session_window_win.h"
#include "app/tovik_app_win.h"
#include "pack/pack_progress.h"

BOOL CTovikApp::StartSession() {
  auto* window = new CSessionWnd;
  window->CreateFullScreen();
  // A window that could not be made ends the run. (The object is left to the
  // process's end: a creation that failed late has already deleted it.)
  if (!window->GetSafeHwnd()) return FALSE;

  // The learner's round goes on unless they turned remembering off.
  std::string progressFolder = UserProgressFolder();
  if (!RememberingOn(progressFolder, RealFileSystem())) progressFolder.clear();
  if (window->InitDisplay(m_strPackPath, m_strLogoPath, progressFolder) == -1) return FALSE;  // it has said why
  window->m_strRefreshPack = m_strPackPath;

  m_pMainWnd = window;
  return TRUE;
}

BOOL CTovikApp::StartPreview(const std::string& hostWindow) {
  HWND host = reinterpret_cast<HWND>(static_cast<std::intptr_t>(ParseWindowHandle(hostWindow)));
  auto* preview = new CPreviewWnd(TRUE);
  RECT client{};
  ::GetClientRect(host, &client);
  // A handle that names no window (or one already gone) makes no preview.
  if (!preview->Create(0, WS_CHILD | WS_VISIBLE, client, host, 0)) return FALSE;
  m_pMainWnd = preview;
  return TRUE;
}
