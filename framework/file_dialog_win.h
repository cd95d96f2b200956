#pragma once
// The system's file-open dialog. The filter is written in the framework's
// notation: description and pattern separated by "|", the list ended by "||";
// the first filter is selected. The chosen path comes back in the ANSI code
// page, as the program's file access takes it.
#include <windows.h>
#include <commdlg.h>

#include <string>
#include <vector>

class CFileDialog {
 public:
  // defaultExtension is added to a name typed without one; fileName is the
  // initial name (empty for none); flags are the OFN_ flags.
  CFileDialog(const wchar_t* title, const wchar_t* defaultExtension, const std::wstring& fileName, DWORD flags,
              const wchar_t* filter, HWND owner);
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  // IDOK when a file was chosen, IDCANCEL when the user cancelled (or the
  // dialog could not be shown).
  INT_PTR DoModal();
  // The chosen file's full path.
  std::string GetPathName() const;

  OPENFILENAMEW m_ofn{};

 private:
  std::wstring m_strTitle;
  std::wstring m_strDefaultExtension;
  std::wstring m_strFilter;  // '\0'-separated, as the system wants it
  std::vector<wchar_t> m_fileName;
};
