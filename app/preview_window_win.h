#pragma once
// CPreviewWnd: the preview in the host's small pane, a child window showing
// the emblem centred on black. It has no timers and takes no input; it lasts
// until the host destroys it.
#include <windows.h>

#include "framework/window_win.h"

class CPreviewWnd final : public CWnd {
 public:
  // bAutoDelete: delete the object once its window has been destroyed.
  explicit CPreviewWnd(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}

  // Registers the window class on first use (no cursor, no background brush)
  // and creates the window with an empty name. The id and the creation
  // context are accepted and not used.
  virtual BOOL Create(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, HWND hParent, UINT nID = 0,
                      void* pContext = nullptr);

  BOOL m_bAutoDelete;

 protected:
  void OnPaint() override;
  void PostNcDestroy() override;
};

// Where the emblem goes in a client area: half the difference, truncated
// toward zero (negative when the area is smaller than the emblem).
POINT EmblemCorner(const RECT& client, int width, int height);
