#include "framework/file_dialog_win.h"

#include <algorithm>

#include "framework/app_win.h"
#include "framework/dialog_win.h"

namespace {
// Room for the longest path the system's wide functions take.
constexpr std::size_t kFileNameRoom = 32768;
}  // namespace

CFileDialog::CFileDialog(const wchar_t* title, const wchar_t* defaultExtension, const std::wstring& fileName,
                         DWORD flags, const wchar_t* filter, HWND owner)
    : m_strTitle(title ? title : L""),
      m_strDefaultExtension(defaultExtension ? defaultExtension : L""),
      m_strFilter(filter ? filter : L""),
      m_fileName(kFileNameRoom, L'\0') {
  std::replace(m_strFilter.begin(), m_strFilter.end(), L'|', L'\0');
  std::copy_n(fileName.begin(), std::min(fileName.size(), m_fileName.size() - 1), m_fileName.begin());

  CWinApp* app = AfxGetApp();
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.hwndOwner = owner;
  m_ofn.hInstance = app && app->m_hInstance ? app->m_hInstance : GetModuleHandleW(nullptr);
  m_ofn.lpstrFilter = m_strFilter.empty() ? nullptr : m_strFilter.c_str();
  m_ofn.nFilterIndex = 1;
  m_ofn.lpstrFile = m_fileName.data();
  m_ofn.nMaxFile = static_cast<DWORD>(m_fileName.size());
  m_ofn.lpstrInitialDir = L"";
  m_ofn.lpstrTitle = m_strTitle.empty() ? nullptr : m_strTitle.c_str();
  m_ofn.lpstrDefExt = m_strDefaultExtension.empty() ? nullptr : m_strDefaultExtension.c_str();
  m_ofn.Flags = flags | OFN_EXPLORER;
}

// The common dialogs' library is loaded on first use, from the system folder
// only: linking it would load it, and the shell libraries behind it, at every
// start, sessions and previews included.
INT_PTR CFileDialog::DoModal() {
  using OpenFileName = BOOL(WINAPI*)(OPENFILENAMEW*);
  static OpenFileName getOpenFileName = [] {
    HMODULE library = LoadLibraryExW(L"comdlg32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return library ? reinterpret_cast<OpenFileName>(
                         reinterpret_cast<void*>(GetProcAddress(library, "GetOpenFileNameW")))
                   : nullptr;
  }();
  return getOpenFileName && getOpenFileName(&m_ofn) ? IDOK : IDCANCEL;
}

std::string CFileDialog::GetPathName() const { return WideToAnsi(m_fileName.data()); }
