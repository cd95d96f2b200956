#include "settings/settings_dialog_win.h"

#include <commdlg.h>

#include <algorithm>
#include <iterator>

#include "platform/random_source.h"
#include "framework/app_win.h"
#include "framework/file_dialog_win.h"
#include "framework/message_box_win.h"
#include "material/material_files.h"
#include "material/pack_making.h"
#include "pack/ansi_path.h"
#include "pack/code_page.h"
#include "pack/pack_progress.h"
#include "platform/clock.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/wide_path_win.h"
#include "res/resource.h"
#include "settings/about_box_win.h"
#include "settings/image_settings.h"
#include "settings/material_choice.h"
#include "settings/material_prompts_win.h"
#include "settings/number_field.h"
#include "settings/settings_file.h"

namespace {

constexpr std::int16_t kLowest = 0;
constexpr std::int16_t kHighest = 999;

HINSTANCE ProgramInstance() {
  CWinApp* app = AfxGetApp();
  return app && app->m_hInstance ? app->m_hInstance : GetModuleHandleW(nullptr);
}

// True when the file can be opened for reading with exclusive sharing now.
bool CanOpenExclusively(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

std::wstring LoadResourceString(UINT id) {
  wchar_t buffer[256];
  int length = LoadStringW(ProgramInstance(), id, buffer, static_cast<int>(std::size(buffer)));
  return std::wstring(buffer, static_cast<std::size_t>(length > 0 ? length : 0));
}

// Centres the dialog on its owner when it has a visible one (the screen
// saver settings that asked for it), otherwise on the work area of the
// screen it is on.
void CentreDialog(HWND dialog) {
  RECT box{}, area{};
  GetWindowRect(dialog, &box);
  HWND owner = GetWindow(dialog, GW_OWNER);
  if (owner && IsWindowVisible(owner) && !IsIconic(owner)) {
    GetWindowRect(owner, &area);
  } else {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY), &monitor);
    area = monitor.rcWork;
  }
  const int width = box.right - box.left, height = box.bottom - box.top;
  int x = area.left + (area.right - area.left - width) / 2;
  int y = area.top + (area.bottom - area.top - height) / 2;
  // Kept whole on the screen the owner is on.
  MONITORINFO screen{};
  screen.cbSize = sizeof screen;
  GetMonitorInfoW(MonitorFromRect(&area, MONITOR_DEFAULTTONEAREST), &screen);
  const RECT& work = screen.rcWork;
  x = std::max<int>(work.left, std::min<int>(x, work.right - width));
  y = std::max<int>(work.top, std::min<int>(y, work.bottom - height));
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

CSettingsDlg::CSettingsDlg(HWND owner)
    : CDialog(IDD_SETTINGS, owner), m_hIcon(LoadIconW(ProgramInstance(), MAKEINTRESOURCEW(IDI_TOVIK))) {
  m_random = RandomSource(SeedFromMinute(SystemClock()));
}

PackFlowResult CSettingsDlg::LoadFromPack() {
  MessageBoxSink messages;
  return ::LoadFromPack(*this, RealFileSystem(), messages);
}

PackFlowResult CSettingsDlg::SaveToPack() {
  ImageControls controls =
      ImageControlsFromButtons(IsDlgButtonChecked(kImageDisplay), IsDlgButtonChecked(kAtTopInRunA),
                               IsDlgButtonChecked(kAtTopInRunB), IsDlgButtonChecked(kAlwaysAtTop));
  MessageBoxSink messages;
  return ::SaveToPack(*this, controls, RealFileSystem(), RealFileRewriter(), messages);
}

void CSettingsDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // The field is read-only: it shows the pack's long name (never the short
  // one the settings file may hold) and is never taken back.
  if (!pDX->m_bSaveAndValidate) {
    const bool path = m_strPackPath != kSelectValidPack && m_strPackPath != kNoValidPackYet;
    const std::string shown = path ? Utf8FromPackPath(m_strPackPath) : m_strPackPath;
    SetDlgItemTextW(m_hWnd, kPackPath, Utf8ToWide(shown).c_str());
  }
  DDX_Text(pDX, kExample1, m_strExample1);
  DDX_Text(pDX, kExample2, m_strExample2);
  DDX_Text(pDX, kLabel1, m_strLabel1);
  DDX_Text(pDX, kLabel2, m_strLabel2);
  DDX_Number(pDX, kMinTime1, m_preferences.minTime1, kLowest, kHighest);
  DDX_Number(pDX, kMinTime2, m_preferences.minTime2, kLowest, kHighest);
  DDX_Number(pDX, kIterationsA, m_preferences.iterationsA, kLowest, kHighest);
  DDX_Number(pDX, kIterationsB, m_preferences.iterationsB, kLowest, kHighest);
  // Only numbers that go into a pack: with no pack selected yet, OK records
  // just that.
  const bool packSelected = m_strPackPath != kSelectValidPack && m_strPackPath != kNoValidPackYet;
  if (pDX->m_bSaveAndValidate && !pDX->m_bFailed && packSelected &&
      NoRunShowsAPair(m_preferences.iterationsA, m_preferences.iterationsB)) {
    pDX->PrepareEditCtrl(kIterationsA);
    MessageBoxSink().Show(NoRunShowsAPairMessage(kHighest), MessageIcon::Exclamation);
    pDX->Fail();
  }
}

BOOL CSettingsDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  std::wstring about = LoadResourceString(IDS_ABOUTBOX);
  if (!about.empty()) {
    if (HMENU menu = GetSystemMenu(m_hWnd, FALSE)) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuW(menu, MF_STRING, kAboutCommand, about.c_str());
    }
  }
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  // Three digits fill a number field: narrow inner margins keep the last one
  // from being clipped where a wider font stands in for MS Sans Serif.
  for (int id : {kMinTime1, kMinTime2, kIterationsA, kIterationsB})
    SendDlgItemMessageW(m_hWnd, id, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(1, 1));
  ShowImageSettings();
  m_strProgressFolder = UserProgressFolder();
  m_bRemembering = m_strProgressFolder.empty() || RememberingOn(m_strProgressFolder, RealFileSystem());
  CheckDlgButton(kRemember, m_bRemembering);
  EnableDlgItem(kRemember, !m_strProgressFolder.empty());
  ShowProgress();
  CentreDialog(m_hWnd);
  // The dialog starts on its first field, String #1's minimum display time,
  // with its text selected for typing over (OK stays the default button).
  HWND first = ::GetDlgItem(m_hWnd, kMinTime1);
  ::SetFocus(first);
  SendMessageW(first, EM_SETSEL, 0, -1);
  return FALSE;  // the focus is set
}

void CSettingsDlg::ShowImageSettings() {
  ImageControls controls = ImageControlsFor(m_preferences.imageDisplay, m_preferences.imagePlacement);
  CheckDlgButton(kImageDisplay, controls.displayChecked);
  int button = kAlwaysAtTop;
  if (controls.placement == ImagePlacementChoice::atTopInRunA) button = kAtTopInRunA;
  if (controls.placement == ImagePlacementChoice::atTopInRunB) button = kAtTopInRunB;
  CheckRadioButton(kAtTopInRunA, kAlwaysAtTop, button);
  OnImageDisplay();
}

void CSettingsDlg::OnImageDisplay() {
  BOOL enable = IsDlgButtonChecked(kImageDisplay);
  for (int id : {kAtTopInRunA, kAtTopInRunB, kAlwaysAtTop}) EnableDlgItem(id, enable);
}

void CSettingsDlg::OnSelectedPack() {
  // The name box starts on the pack's long name, never a short one.
  const std::wstring initial =
      CanOpenExclusively(m_strPackPath) ? Utf8ToWide(Utf8FromPackPath(m_strPackPath)) : std::wstring();
  // Packs, and what learners make packs of: word lists, spreadsheets, decks,
  // and a flash-card program's own collection (collection.anki2).
  CFileDialog chooser(L"Select a Tovik\u2122 pack...", L"pac", initial,
                      OFN_HIDEREADONLY | OFN_NONETWORKBUTTON | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                      L"Packs, word lists and decks (*.pac; *.csv; *.tsv; *.txt; *.xlsx; *.ods; *.apkg; *.colpkg; *.anki2)|"
                      L"*.pac;*.csv;*.tsv;*.txt;*.xlsx;*.ods;*.apkg;*.colpkg;*.anki2|Packs (*.pac)|*.pac|All Files (*.*)|*.*||",
                      m_hWnd);
  if (chooser.DoModal() != IDOK) return;

  // A word list or a deck is made into a pack first, named after the file's
  // long name, in any script; nothing changes when none is made (the
  // question answered No, a failure shown, a cancel).
  const std::u16string chosen(reinterpret_cast<const char16_t*>(chooser.m_ofn.lpstrFile));
  std::optional<std::string> pack = Utf16ToUtf8(chosen);  // the file dialog gives well-formed UTF-16
  if (!IsPackFileName(*pack)) {
    ConversionProgress progress;
    PackMaker converter(RealFileSystem(), &progress);
    WindowsMaterialPlaces places;
    WindowsMaterialPrompts prompts(m_hWnd, &progress);
    MessageBoxSink messages;
    CWaitCursor wait;
    pack = PackForChosenFile(*pack, converter, places, prompts, messages);
  }
  if (!pack) return;
  // The pack is opened and recorded by its ANSI path, or its short path
  // where the code page cannot spell it; the field shows its long name.
  const std::u16string packPath = Utf8ToUtf16(*pack).value_or(chosen);
  AnsiPath usable = AnsiPathFor(packPath, SystemShortPath);
  if (usable.problem != AnsiPathProblem::none) {
    MessageBoxSink().ShowWide(AnsiPathMessage(usable.problem, packPath), MessageIcon::Exclamation);
    // As for a pack that cannot be opened: only the path changes.
    m_strPackPath = kNoValidPackYet;
    UpdateData(FALSE);
    return;
  }
  m_strPackPath = usable.path;
  // Every field shows its member again: numbers typed since the last read go.
  UpdateData(FALSE);
  RedrawNow();  // the new path stays visible while the pack is read

  CWaitCursor wait;
  if (LoadFromPack() == PackFlowResult::endOfFile) return;
  ShowImageSettings();
  UpdateData(FALSE);
  ShowProgress();
}

void CSettingsDlg::ShowProgress() {
  ProgressStore store(m_strProgressFolder, RealFileSystem(), RealFileRewriter());
  const std::string line = PackProgressLine(RealFileSystem(), m_strPackPath, store, SystemClock().CalendarSeconds());
  SetDlgItemTextW(m_hWnd, kProgressLine, Utf8ToWide(line).c_str());
}

void CSettingsDlg::OnOK() {
  if (!UpdateData(TRUE)) return;  // the failing field has the focus
  CWaitCursor wait;
  // A pack that cannot be read to its end, or that is there but cannot be
  // written now (held open by another program, read-only, a full disk),
  // stops everything: nothing more is written, so the settings file keeps
  // naming the pack, and the dialog stays open for another try. Any other
  // failure has been reported and the path is recorded all the same.
  PackFlowResult saved = SaveToPack();
  if (saved == PackFlowResult::endOfFile || saved == PackFlowResult::notSaved) return;
  MessageBoxSink messages;
  ::SavePackPath(RealFileRewriter(), messages, m_strIniPath, m_strPackPath);
  // The switch is the learner's own, kept beside their progress; written
  // only when it changed.
  const bool remember = IsDlgButtonChecked(kRemember) != FALSE;
  if (!m_strProgressFolder.empty() && remember != m_bRemembering)
    SetRemembering(m_strProgressFolder, remember, RealFileRewriter());
  EndDialog(IDOK);
}

BOOL CSettingsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case kSelectedPack: OnSelectedPack(); return TRUE;
      case kImageDisplay: OnImageDisplay(); return TRUE;
      case kAtTopInRunA:
      case kAtTopInRunB:
      case kAlwaysAtTop: return TRUE;  // automatic buttons select themselves
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CSettingsDlg::OnSysCommand(UINT id, LPARAM lParam) {
  if ((id & 0xFFF0) == kAboutCommand) {
    CAboutBox about(m_strIniPath);
    about.DoModal();
    return;
  }
  CDialog::OnSysCommand(id, lParam);
}

void CSettingsDlg::OnPaint() {
  if (!IsIconic()) {
    CDialog::OnPaint();
    return;
  }
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(m_hWnd, &paint);
  SendMessageW(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client;
  GetClientRect(&client);
  int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(dc, x, y, m_hIcon);
  EndPaint(m_hWnd, &paint);
}
