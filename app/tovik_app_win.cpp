#include "app/tovik_app_win.h"

#include "app/command_line.h"
#include "app/default_pack.h"
#include "framework/message_box_win.h"
#include "settings/settings_file.h"

namespace {
bool IsLeadByte(unsigned char c) { return IsDBCSLeadByte(c) != FALSE; }
}  // namespace

BOOL CTovikApp::ReadSettingsFile() {
  ProgramFiles files = ProgramFilesFor(m_strModulePath);
  m_strIniPath = files.iniPath;
  m_strLogoPath = files.logoPath;
  MessageBoxSink messages;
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
  m_bSaving = IsSavingRun(m_arguments);
  if (!ReadSettingsFile()) return FALSE;

  RunChoice run = ChooseRun(m_arguments);
  switch (run.kind) {
    case RunKind::settings:
      RunSettings(nullptr);
      return FALSE;
    case RunKind::settingsOwned:
      RunSettings(GetForegroundWindow());
      return FALSE;
    case RunKind::defaultPack: {
      MessageBoxSink messages;
      SetDefaultPack(run.packPattern, FindFirstFileName, RealFileSystem(), messages, m_strIniPath, m_strPackPath,
                     IsLeadByte);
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
