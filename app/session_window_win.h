#pragma once
// CSessionWnd: the full-screen window of a screen-saving session. On top of
// the display window it ends the session at the user's first input (see
// input_rule.h), hides the pointer, refuses to look inactive, ignores the
// system's requests to start the screen saver or to close, and ends the
// process when it goes.
#include <windows.h>

#include <string>

#include "app/input_rule.h"
#include "display/pair_window_win.h"

class CSessionWnd final : public CPairWnd {
 public:
  CSessionWnd() : CPairWnd(TRUE) {}

  // A visible, topmost popup covering every monitor (the virtual screen),
  // presenting on the primary one. Whether it was made is for the caller to
  // check (GetSafeHwnd).
  void CreateFullScreen();

  MousePoint m_ptFirstMouse = kNoMouseYet;  // the first pointer position reported
  // A pack made from a learner's own collection is made again after the
  // first paint when the collection changed, for the sessions that follow;
  // this one shows the pack it began with. Empty: no refresh.
  std::string m_strRefreshPack;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnDestroy() override;

 private:
  bool m_bPainted = false;
};
