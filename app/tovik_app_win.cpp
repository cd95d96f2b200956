/*
 * Starts the application: InitInstance reads the settings file, lets ChooseRun pick the run and
 * starts it. The settings and default-pack runs finish inside InitInstance and return FALSE, while
 * a session or preview returns TRUE once its window is up. The paths stored by ReadSettingsFile
 * are shared by the later steps, so it must come first.
 */
#include "app/tovik_app_win.h"

#include "app/command_line.h"
#include "app/default_pack.h"
#include "framework/message_box_win.h"
#include "pack/ansi_path.h"
#include "pack/code_page.h"
#include "settings/settings_file.h"

BOOL CTovikApp::ReadSettingsFile() {
  ProgramFiles files = ProgramFilesFor(m_strModulePath);
  m_strIniPath = files.iniPath;
  m_strLogoPath = files.logoPath;
  MessageBoxSink messages;
  // The leading :: is needed, since the member of the same name hides the free function.
  return ::ReadSettingsFile(RealFileSystem(), messages, m_strIniPath, m_bSaving != FALSE, m_strPackPath);
}

BOOL CTovikApp::CreateSettingsFile() {
  MessageBoxSink messages;
  return ::CreateSettingsFile(RealFileSystem(), messages, m_strIniPath, m_strPackPath);
}

BOOL CTovikApp::SavePackPath() {
  MessageBoxSink messages;
  return ::SavePackPath(RealFileSystem(), messages, m_strIniPath, m_strPackPath);
}

BOOL CTovikApp::InitInstance() {
  // Set before the settings are read, because ReadSettingsFile passes it on.
  m_bSaving = IsSavingRun(m_arguments);
  if (!ReadSettingsFile()) return FALSE;

  RunChoice run = ChooseRun(m_arguments);
  switch (run.kind) {
    case RunKind::settings:
      RunSettings(nullptr);
      return FALSE;
    case RunKind::settingsOwned:
      // The foreground window is fetched before the dialog exists, so the dialog cannot become its
      // own owner.
      RunSettings(GetForegroundWindow());
      return FALSE;
    case RunKind::defaultPack: {
      // The path as typed, in any script; the 8-bit argument has lost every
      // letter the code page lacks (and may have turned it into a wildcard).
      std::optional<std::u16string> pattern =
          WideDefaultPackPattern(reinterpret_cast<const char16_t*>(GetCommandLineW()));
      MessageBoxSink messages;
      // Falls back to the 8-bit path when the wide line gives none. The result is not needed, as
      // the run ends either way.
      SetDefaultPack(pattern ? *pattern : AnsiToUtf16(run.packPattern), FindFirstFileName, SystemShortPath,
                     RealFileSystem(), messages, m_strIniPath, m_strPackPath);
      return FALSE;
    }
    case RunKind::session:
      return StartSession();
    case RunKind::preview:
      return StartPreview(run.hostWindow);
    case RunKind::none:
      return FALSE;
  }
  return FALSE;
}
