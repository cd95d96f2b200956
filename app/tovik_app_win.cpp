#include "app/tovik_app_win.h"

#include <shlobj.h>

#include "app/command_line.h"
#include "app/default_pack.h"
#include "framework/message_box_win.h"
#include "material/pack_making.h"
#include "pack/ansi_path.h"
#include "pack/code_page.h"
#include "platform/file_replace.h"
#include "platform/wide_path_win.h"
#include "settings/material_choice.h"
#include "settings/material_prompts_win.h"
#include "settings/settings_file.h"

namespace {

// %APPDATA%\Tovik\ with the settings file's name, or empty.
std::string PerUserSettingsPath(const std::string& iniPath) {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)) || !folder[0]) return {};
  std::size_t separator = iniPath.find_last_of("\\/");
  return WideToUtf8(folder) + "\\Tovik\\" + iniPath.substr(separator == std::string::npos ? 0 : separator + 1);
}

// What a first settings file records: the sample pack when it lies beside
// the program (by a path the ANSI code page can spell), the placeholder
// otherwise.
std::string FirstSettingsLine(const std::string& modulePath) {
  std::size_t separator = modulePath.find_last_of("\\/");
  std::string sample = modulePath.substr(0, separator + 1) + kBesideSamplePack;
  std::optional<std::u16string> wide = Utf8ToUtf16(sample);
  if (!wide || !PlainFileAtUtf8(sample)) return kSelectValidPack;
  AnsiPath usable = AnsiPathFor(*wide, SystemShortPath);
  return usable.problem == AnsiPathProblem::none ? usable.path : std::string(kSelectValidPack);
}

}  // namespace

BOOL CTovikApp::ReadSettingsFile() {
  ProgramFiles files = ProgramFilesFor(m_strModulePath);
  m_strLogoPath = files.logoPath;
  const SettingsPlaces places{files.iniPath, PerUserSettingsPath(files.iniPath)};
  MessageBoxSink messages;
  return ::ReadSettingsFile(RealFileSystem(), RealFileRewriter(), messages, places,
                            FirstSettingsLine(m_strModulePath), m_bSaving != FALSE, m_strIniPath, m_strPackPath);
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
      // The path as typed, in any script; the 8-bit argument has lost every
      // letter the code page lacks (and may have turned it into a wildcard).
      std::optional<std::u16string> pattern =
          WideDefaultPackPattern(reinterpret_cast<const char16_t*>(GetCommandLineW()));
      MessageBoxSink messages;
      // A word list, spreadsheet or deck is made into its pack as the
      // settings dialog makes it, with the same question and messages.
      const auto makePack = [&messages](const std::string& utf8) {
        ConversionProgress progress;
        PackMaker converter(RealFileSystem(), &progress);
        WindowsMaterialPlaces places;
        WindowsMaterialPrompts prompts(nullptr, &progress);
        return PackForChosenFile(utf8, converter, places, prompts, messages);
      };
      const PackLookup lookup{FindFirstFileName, SystemFullPath, SystemShortPath,
                              [](const std::string& path, const std::string& shown) {
                                return PackProblemOf(RealFileSystem(), path, shown);
                              },
                              makePack};
      SetDefaultPack(pattern ? *pattern : AnsiToUtf16(run.packPattern), lookup, RealFileRewriter(), messages,
                     m_strIniPath, m_strPackPath);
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
