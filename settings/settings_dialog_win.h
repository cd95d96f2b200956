#pragma once
// The settings dialog: the selected pack's path, an example pair with the
// pack's labels, and the pack's preferences to edit. OK writes the
// preferences into the pack and the path into the settings file; Cancel
// writes nothing. The system menu opens the About box.
#include <windows.h>

#include <string>

#include "settings/dialog_exchange_win.h"
#include "settings/pack_dialog_flows.h"

class CSettingsDlg : public CDialog, public PackDialogValues {
 public:
  // Control ids of dialog template 102.
  enum : int {
    kSelectedPack = 1015,
    kPackPath = 1026,
    kExample1 = 1013,
    kLabel1 = 1014,
    kExample2 = 1017,
    kLabel2 = 1018,
    kMinTime1 = 1020,
    kMinTime2 = 1023,
    kIterationsA = 1024,
    kIterationsB = 1025,
    kImageDisplay = 1000,
    kAtTopInRunA = 1009,
    kAtTopInRunB = 1010,
    kAlwaysAtTop = 1011,
    kRemember = 1051,
    kProgressLine = 1052,
  };
  // The About command appended to the system menu.
  static constexpr UINT kAboutCommand = 16;

  // owner: none, or the window in the foreground when the run started. The
  // seed comes from the local minute; the path reads as no valid pack yet.
  explicit CSettingsDlg(HWND owner = nullptr);

  // The pack flows on the dialog's values (messages shown as boxes).
  PackFlowResult LoadFromPack();
  PackFlowResult SaveToPack();

  std::string m_strIniPath;
  HICON m_hIcon;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnSysCommand(UINT id, LPARAM lParam) override;
  void OnPaint() override;
  HCURSOR OnQueryDragIcon() override { return m_hIcon; }

  void OnSelectedPack();
  void OnImageDisplay();

 private:
  // Check box and radio buttons from m_preferences.imageDisplay and
  // m_preferences.imagePlacement, and the radio buttons' enabling.
  void ShowImageSettings();
  // The line below the pack's name: how far the learner's round has come.
  void ShowProgress();

  std::string m_strProgressFolder;  // the learner's store, UTF-8; empty when the system names none
  bool m_bRemembering = true;       // the switch as the dialog found it
};
