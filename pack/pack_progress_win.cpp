// This user's progress folder on Windows: %APPDATA%\Tovik\progress, as the
// per-user settings file lies in %APPDATA%\Tovik.
#include <windows.h>
#include <shlobj.h>

#include "pack/pack_progress.h"
#include "platform/wide_path_win.h"

std::string UserProgressFolder() {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)) || !folder[0]) return {};
  return WideToUtf8(folder) + "\\Tovik\\progress";
}
