#pragma once
// Device contexts that release what they take, and the GDI objects the
// program draws with, each owning its handle. A device context puts back the
// font, bitmap and palette it started with before it is released, so that the
// objects selected into it may be deleted afterwards. Methods forward to the
// GDI call of the same name.
#include <windows.h>

#include <utility>

// An owned GDI object (font, bitmap, palette, brush): deleted with the owner.
template <class Handle>
class CGdiObject {
 public:
  CGdiObject() = default;
  explicit CGdiObject(Handle handle) : m_handle(handle) {}
  ~CGdiObject() { DeleteObject(); }
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  void Attach(Handle handle) {
    DeleteObject();
    m_handle = handle;
  }
  void DeleteObject() {
    if (m_handle) ::DeleteObject(m_handle);
    m_handle = nullptr;
  }
  Handle GetSafeHandle() const { return m_handle; }
  explicit operator bool() const { return m_handle != nullptr; }

 private:
  Handle m_handle = nullptr;
};

using CFont = CGdiObject<HFONT>;
using CBitmap = CGdiObject<HBITMAP>;
using CPalette = CGdiObject<HPALETTE>;
using CBrush = CGdiObject<HBRUSH>;

// Common to every device context: selections undone before release.
class CDC {
 public:
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }

  HFONT SelectFont(HFONT font) { return Remember(m_oldFont, static_cast<HFONT>(::SelectObject(m_hDC, font))); }
  HBITMAP SelectBitmap(HBITMAP bitmap) {
    return Remember(m_oldBitmap, static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap)));
  }
  // As the foreground palette, and realised.
  void SelectAndRealizePalette(HPALETTE palette) {
    Remember(m_oldPalette, ::SelectPalette(m_hDC, palette, FALSE));
    ::RealizePalette(m_hDC);
  }
  int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
  int GetMapMode() const { return ::GetMapMode(m_hDC); }
  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
  COLORREF SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  int FillRect(const RECT& rect, HBRUSH brush) { return ::FillRect(m_hDC, &rect, brush); }
  BOOL BitBlt(int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop) {
    return ::BitBlt(m_hDC, x, y, width, height, source, sourceX, sourceY, rop);
  }
  int DrawTextA(const char* text, int length, RECT* rect, UINT format) {
    return ::DrawTextA(m_hDC, text, length, rect, format);
  }
  int DrawTextW(const wchar_t* text, int length, RECT* rect, UINT format) {
    return ::DrawTextW(m_hDC, text, length, rect, format);
  }

 protected:
  explicit CDC(HDC dc) : m_hDC(dc) {}
  ~CDC() = default;

  // Puts back what was selected first; each derived context calls it before
  // it releases or deletes the context.
  void RestoreSelections() {
    if (!m_hDC) return;
    if (m_oldFont) ::SelectObject(m_hDC, m_oldFont);
    if (m_oldBitmap) ::SelectObject(m_hDC, m_oldBitmap);
    if (m_oldPalette) ::SelectPalette(m_hDC, m_oldPalette, FALSE);
    m_oldFont = nullptr;
    m_oldBitmap = nullptr;
    m_oldPalette = nullptr;
  }

  HDC m_hDC = nullptr;

 private:
  template <class Handle>
  static Handle Remember(Handle& first, Handle previous) {
    if (!first) first = previous;
    return previous;
  }

  HFONT m_oldFont = nullptr;
  HBITMAP m_oldBitmap = nullptr;
  HPALETTE m_oldPalette = nullptr;
};

// BeginPaint in the constructor, EndPaint in the destructor.
class CPaintDC final : public CDC {
 public:
  explicit CPaintDC(HWND window) : CDC(nullptr), m_hWnd(window) { m_hDC = ::BeginPaint(window, &m_ps); }
  ~CPaintDC() {
    RestoreSelections();
    ::EndPaint(m_hWnd, &m_ps);
  }

 private:
  HWND m_hWnd;
  PAINTSTRUCT m_ps{};
};

// GetDC of the window's client area; ReleaseDC at the end.
class CClientDC final : public CDC {
 public:
  explicit CClientDC(HWND window) : CDC(::GetDC(window)), m_hWnd(window) {}
  ~CClientDC() {
    RestoreSelections();
    if (m_hDC) ::ReleaseDC(m_hWnd, m_hDC);
  }

 private:
  HWND m_hWnd;
};

// A memory context compatible with another; DeleteDC at the end.
class CMemoryDC final : public CDC {
 public:
  explicit CMemoryDC(HDC compatible) : CDC(::CreateCompatibleDC(compatible)) {}
  ~CMemoryDC() {
    RestoreSelections();
    if (m_hDC) ::DeleteDC(m_hDC);
  }
};
