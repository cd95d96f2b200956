/*
 * Creates the preview's child window and paints it. Each paint fills the client area with black,
 * then copies the emblem over it at the corner EmblemCorner works out. The object can own itself:
 * PostNcDestroy deletes it when the flag given at construction is set.
 */
#include "app/preview_window_win.h"

#include <utility>

#include "framework/dc_win.h"
#include "res/resource.h"

BOOL CPreviewWnd::Create(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, HWND hParent, UINT, void*) {
  static const char* className = nullptr;
  // The name is kept in a static, so later windows reuse the registered class.
  if (!className) className = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW);
  return CreateEx(dwExStyle, className, "", dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, hParent, nullptr, nullptr);
}

POINT EmblemCorner(const RECT& client, int width, int height) {
  RECT r = client;
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  // A side of 100 with an emblem of 40 starts at 30; with an emblem of 140 it starts at -20,
  // cropping both edges equally.
  return {(r.right - width - r.left) / 2, (r.bottom - height - r.top) / 2};
}

void CPreviewWnd::OnPaint() {
  CPaintDC dc(m_hWnd);
  RECT client{};
  GetClientRect(&client);
  CBrush black(CreateSolidBrush(RGB(0, 0, 0)));
  dc.FillRect(client, black.GetSafeHandle());

  // Loaded for every paint; released after the memory context.
  CBitmap emblem(LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_EMBLEM)));
  BITMAP info{};
  // Without the emblem the pane simply stays black.
  if (!emblem || !GetObjectA(emblem.GetSafeHandle(), sizeof info, &info)) return;
  CMemoryDC memory(dc);
  memory.SelectBitmap(emblem.GetSafeHandle());
  const POINT at = EmblemCorner(client, info.bmWidth, info.bmHeight);
  dc.BitBlt(at.x, at.y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
}

void CPreviewWnd::PostNcDestroy() {
  // An object built with TRUE must come from new, and nothing may use it after this.
  if (m_bAutoDelete) delete this;
}
