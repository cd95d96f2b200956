; Tovik's installer: a per-user install without administrator rights into
; %LOCALAPPDATA%\Programs\Tovik, a folder the program can write its settings
; file into. It makes Tovik the screen saver, records the English-French
; sample pack as the default pack with the program's own d= run, and
; registers an uninstaller under the user's Apps & features.
;
; Built by scripts/dist.sh, which stages the files and passes:
;   VERSION      the project's version (1.0.0), VERSION4 its four-part form
;   COMPANY, COPYRIGHT, DESCRIPTION   the texts of the executables' version information
;   STAGE        the folder of staged files, FILES the generated file list
;   ICON         the program's icon, WELCOME the picture of the first and last page
;   OUTFILE      the installer to write
; /S installs and uninstalls silently.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel user

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh
!include "${FILES}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tovik"
!define DESKTOP_KEY "Control Panel\Desktop"
!define SAMPLE_PACK "english-french.pac"
!define SPI_SETSCREENSAVEACTIVE 17
!define SPIF_UPDATE_AND_SEND 3

Name "Tovik ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tovik"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Tovik ${VERSION}"
ShowInstDetails hide
ShowUninstDetails hide

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WELCOME}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WELCOME}"

!define MUI_WELCOMEPAGE_TITLE "Tovik ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "Tovik is a flashcard screen saver: while the computer is idle it shows pairs of words from a pack, a word first and its translation a few seconds later.$\r$\n$\r$\nSetup installs Tovik for you alone (no administrator rights are needed), makes it your screen saver and chooses its English-French sample pack. Tovik itself uses no network and no registry.$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "Tovik is now your screen saver, showing the English-French sample pack.$\r$\n$\r$\nIn the screen saver settings, Settings... chooses another pack and its preferences, and Preview shows a session."
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Open the screen saver settings"
!define MUI_FINISHPAGE_RUN_FUNCTION OpenScreenSaverSettings
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show the README"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Tovik"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${DESCRIPTION} setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "OriginalFilename" "Tovik-${VERSION}-setup.exe"

Section "Tovik"
  SetOutPath "$INSTDIR"
  !insertmacro TovikInstallFiles
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The screen saver, named by its short path as the system's own settings do.
  GetFullPathName /SHORT $0 "$INSTDIR\Tovik.scr"
  ${If} $0 == ""
    StrCpy $0 "$INSTDIR\Tovik.scr"
  ${EndIf}
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $0
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i 1, p 0, i ${SPIF_UPDATE_AND_SEND})'

  ; An install over an earlier one keeps the pack the user chose.
  ${IfNot} ${FileExists} "$INSTDIR\Tovik.ini"
    Call RecordSamplePack
  ${EndIf}

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tovik"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tovik.scr,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Tovik.scr d=PACK writes Tovik.ini, then confirms with a message box, which
; is answered here: the finish page says the same.
Function RecordSamplePack
  Exec '"$INSTDIR\Tovik.scr" "d=$INSTDIR\${SAMPLE_PACK}"'
  StrCpy $1 0
  ${Do}
    FindWindow $2 "#32770" "Tovik"
    ${If} $2 <> 0
      SendMessage $2 ${WM_COMMAND} 1 0   ; IDOK
      ${Break}
    ${EndIf}
    Sleep 20
    IntOp $1 $1 + 1
  ${LoopUntil} $1 >= 1000
FunctionEnd

Function OpenScreenSaverSettings
  Exec '"$SYSDIR\control.exe" desk.cpl,,@screensaver'
FunctionEnd

Section "Uninstall"
  ; The screen saver goes back to none only while it is still this Tovik.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  GetFullPathName /SHORT $1 "$INSTDIR\Tovik.scr"
  ${If} $0 != ""
    ${If} $0 == $1
    ${OrIf} $0 == "$INSTDIR\Tovik.scr"
      DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${EndIf}
  ${EndIf}

  !insertmacro TovikRemoveFiles
  Delete "$INSTDIR\Tovik.ini"
  Delete "$INSTDIR\Uninstall.exe"
  ; Only when empty: packs the user put here stay, with their folder.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
