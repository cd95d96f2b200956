; Tovik's installer: a per-user install without administrator rights into
; %LOCALAPPDATA%\Programs\Tovik, a folder the program can write its settings
; file into. A first install makes Tovik the screen saver; Tovik.scr's first
; run there records the English-French sample pack lying beside it. An
; uninstaller is registered under the user's Apps & features.
;
; Nothing is written before the folder is known to take files, and the
; registry only once every file is in place: any failure ends the install
; with exit code 2 (and the reason on the page, when not silent), taking back
; the files it wrote. A folder given with /D= that already holds files and is
; no Tovik install gets a Tovik folder of its own inside it; a name Windows
; cannot keep (a device name such as NUL, a part ending in a dot or a blank)
; is refused.
;
; The folder keeps the list of the files the installer wrote, each with its
; size and CRC-32 (Tovik.files). The uninstaller removes a listed file only
; while it is still the one installed, so a sample pack whose preferences the
; user saved stays, as does every file of the user's own; an upgrade replaces
; a sample pack only on the same condition.
;
; Built by scripts/dist.sh, which stages the files and passes:
;   VERSION      the project's version (1.0.0), VERSION4 its four-part form
;   COMPANY, COPYRIGHT, DESCRIPTION   the texts of the executables' version information
;   STAGE        the folder of staged files, FILES the generated file list
;   ICON         the program's icon, WELCOME the picture of the first and last page
;   OUTFILE      the installer to write
; /S installs silently; the registered uninstall commands run the
; uninstaller in place (_?=), so that they return once it has finished.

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
!include "${__FILEDIR__}/shortcuts.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tovik"
!define DESKTOP_KEY "Control Panel\Desktop"
!define SAMPLE_PACK "english-french.pac"
!define LIST_FILE "Tovik.files"
!define PLACEHOLDER "You need to select a valid pack!"
!define SPI_SETSCREENSAVEACTIVE 17
!define SPIF_UPDATE_AND_SEND 3

Name "Tovik ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tovik"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Tovik ${VERSION}"
ShowInstDetails hide
ShowUninstDetails hide
AllowSkipFiles off

Var FirstInstall  ; 1: no Tovik was installed for this user before
Var SameVersion   ; 1: this very version was installed before (a reinstall)
Var MadeFolder    ; 1: the install folder was made by this install
Var ListHandle    ; the new file list while the files are written
Var FinishText
Var CheckedFolder ; the folder name CheckFolderName looks at

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WELCOME}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WELCOME}"

!define MUI_WELCOMEPAGE_TITLE "Tovik ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "Tovik is a flashcard screen saver: while the computer is idle it shows pairs of words from a pack, a word first and its translation a few seconds later.$\r$\n$\r$\nSetup installs Tovik for you alone (no administrator rights are needed). A first install makes it your screen saver with its English-French sample pack; an update keeps your screen saver and your pack. Tovik itself uses no network and no registry.$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE LeaveFolderPage
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "$FinishText"
; The text over the two check boxes is kept whole.
!define MUI_FINISHPAGE_TEXT_LARGE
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
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${COPYRIGHT}"
; The uninstaller is built from the installer's own stub, resources and all,
; so it gets version information of its own in a pass of its own
; (UNINSTALLER_OUT), which copies out the uninstaller makensis makes; the
; installer's pass ships that file as it stands (UNINSTALLER).
!ifdef UNINSTALLER_OUT
  VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${DESCRIPTION} uninstaller"
  VIAddVersionKey /LANG=${LANG_ENGLISH} "OriginalFilename" "Uninstall.exe"
  !uninstfinalize 'cp "%1" "${UNINSTALLER_OUT}"'
!else
  VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${DESCRIPTION} setup"
  VIAddVersionKey /LANG=${LANG_ENGLISH} "OriginalFilename" "Tovik-${VERSION}-setup.exe"
!endif
!ifdef UNINSTALLER
  ; The uninstaller's code is here only for the pass that makes it.
  !pragma warning disable 6020
!endif

; ---- Functions of both the installer and the uninstaller ----

!macro SharedFunctions UN
; $R0: a file name in $INSTDIR. $R1: its line in the file list,
; "NAME<TAB>SIZE<TAB>CRC-32 in hex", or "" when it cannot be read.
Function ${UN}FileLine
  Push $R2
  Push $R3
  Push $R4
  Push $R5
  Push $R6
  StrCpy $R1 ""
  System::Call 'kernel32::CreateFileW(w "$INSTDIR\$R0", i 0x80000000, i 1, p 0, i 3, i 0x80, p 0) p.R2'
  ${If} $R2 != -1
    System::Call 'kernel32::GetFileSize(p R2, p 0) i.R3'
    IntOp $R4 $R3 + 1
    System::Alloc $R4
    Pop $R4
    System::Call 'kernel32::ReadFile(p R2, p R4, i R3, *i .R5, p 0) i.R6'
    ${If} $R6 <> 0
    ${AndIf} $R5 = $R3
      System::Call 'ntdll::RtlComputeCrc32(i 0, p R4, i R5) i.R6'
      IntOp $R6 $R6 & 0xFFFFFFFF
      IntFmt $R6 "%08X" $R6
      StrCpy $R1 "$R0$\t$R3$\t$R6"
    ${EndIf}
    System::Free $R4
    System::Call 'kernel32::CloseHandle(p R2)'
  ${EndIf}
  Pop $R6
  Pop $R5
  Pop $R4
  Pop $R3
  Pop $R2
FunctionEnd

; Removes every file of the list $R8 that is still the one installed, then
; the list itself.
Function ${UN}RemoveListed
  Push $R0
  Push $R1
  Push $R2
  Push $R3
  Push $R7
  ClearErrors
  FileOpen $R7 "$R8" r
  ${IfNot} ${Errors}
    ${Do}
      ClearErrors
      FileRead $R7 $R2
      ${If} ${Errors}
        ${Break}
      ${EndIf}
      ; The name: the line up to its first tab.
      StrCpy $R3 0
      ${Do}
        StrCpy $R0 $R2 1 $R3
        ${If} $R0 == "$\t"
        ${OrIf} $R0 == ""
          ${Break}
        ${EndIf}
        IntOp $R3 $R3 + 1
      ${Loop}
      StrCpy $R0 $R2 $R3
      ${If} $R0 != ""
        Call ${UN}FileLine
        ${If} $R1 != ""
        ${AndIf} "$R1$\r$\n" == $R2
          Delete "$INSTDIR\$R0"
        ${EndIf}
      ${EndIf}
    ${Loop}
    FileClose $R7
  ${EndIf}
  Delete "$R8"
  Pop $R7
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $R0
FunctionEnd
!macroend
!insertmacro SharedFunctions ""
!insertmacro SharedFunctions "un."

; $R1: a line; $R8: a file list. $R9: 1 when the list holds the line.
Function ListHolds
  Push $R7
  Push $R6
  StrCpy $R9 0
  ClearErrors
  FileOpen $R7 "$R8" r
  ${IfNot} ${Errors}
    ${Do}
      ClearErrors
      FileRead $R7 $R6
      ${If} ${Errors}
        ${Break}
      ${EndIf}
      ${If} $R6 == "$R1$\r$\n"
        StrCpy $R9 1
        ${Break}
      ${EndIf}
    ${Loop}
    FileClose $R7
  ${EndIf}
  Pop $R6
  Pop $R7
FunctionEnd

; ---- The install folder ----

; $R0: one part of a path. $R9: "" when Windows keeps it as a name, else why not.
Function CheckPathPart
  Push $R1
  Push $R2
  StrCpy $R9 ""
  StrCpy $R1 $R0 "" -1
  ${If} $R1 == "."
  ${OrIf} $R1 == " "
    StrCpy $R9 "a part of it ends in a dot or a blank"
  ${Else}
    ; The name before its first dot (and any blanks after it) is what Windows
    ; compares with its device names, whatever the case.
    StrCpy $R2 0
    ${Do}
      StrCpy $R1 $R0 1 $R2
      ${If} $R1 == "."
      ${OrIf} $R1 == ""
        ${Break}
      ${EndIf}
      IntOp $R2 $R2 + 1
    ${Loop}
    StrCpy $R1 $R0 $R2
    ${Do}
      StrCpy $R2 $R1 "" -1
      ${If} $R2 != " "
        ${Break}
      ${EndIf}
      StrCpy $R1 $R1 -1
    ${Loop}
    ${Switch} $R1
      ${Case} "CON"
      ${Case} "PRN"
      ${Case} "AUX"
      ${Case} "NUL"
      ${Case} "CONIN$$"
      ${Case} "CONOUT$$"
        StrCpy $R9 "$R1 is a device name"
        ${Break}
      ${Default}
        StrCpy $R2 $R1 3
        ${If} $R2 == "COM"
        ${OrIf} $R2 == "LPT"
          StrCpy $R2 $R1 "" 3
          ${Switch} $R2
            ${Case} "1"
            ${Case} "2"
            ${Case} "3"
            ${Case} "4"
            ${Case} "5"
            ${Case} "6"
            ${Case} "7"
            ${Case} "8"
            ${Case} "9"
            ${Case} "¹"
            ${Case} "²"
            ${Case} "³"
              StrCpy $R9 "$R1 is a device name"
              ${Break}
          ${EndSwitch}
        ${EndIf}
    ${EndSwitch}
  ${EndIf}
  Pop $R2
  Pop $R1
FunctionEnd

; $R9: "" when $CheckedFolder is a folder path Windows can keep, else why not.
Function CheckFolderName
  Push $R0
  Push $R3
  Push $R4
  Push $R5
  StrCpy $R9 ""
  StrCpy $R0 $CheckedFolder 3
  StrCpy $R3 $R0 1 1
  StrCpy $R4 $R0 1 2
  ${If} $R3 != ":"
  ${OrIf} $R4 != "\"
    StrCpy $R9 "it is not a full path such as C:\Tovik"
  ${Else}
    StrCpy $R3 3
    StrCpy $R5 ""
    ${Do}
      StrCpy $R4 $CheckedFolder 1 $R3
      ${If} $R4 == "\"
      ${OrIf} $R4 == "/"
      ${OrIf} $R4 == ""
        StrCpy $R0 $R5
        ${If} $R0 != ""
          Call CheckPathPart
        ${EndIf}
        ${If} $R9 != ""
        ${OrIf} $R4 == ""
          ${Break}
        ${EndIf}
        StrCpy $R5 ""
      ${ElseIf} $R4 == ":"
      ${OrIf} $R4 == "*"
      ${OrIf} $R4 == "?"
      ${OrIf} $R4 == '"'
      ${OrIf} $R4 == "<"
      ${OrIf} $R4 == ">"
      ${OrIf} $R4 == "|"
        StrCpy $R9 "a name holds $R4"
        ${Break}
      ${Else}
        StrCpy $R5 "$R5$R4"
      ${EndIf}
      IntOp $R3 $R3 + 1
    ${Loop}
  ${EndIf}
  Pop $R5
  Pop $R4
  Pop $R3
  Pop $R0
FunctionEnd

; $R0: a folder. $R9: 1 when it holds a Tovik install (its file list, or the
; program and uninstaller of an install made before the list was kept).
Function IsTovikInstall
  StrCpy $R9 0
  ${If} ${FileExists} "$R0\${LIST_FILE}"
    StrCpy $R9 1
  ${ElseIf} ${FileExists} "$R0\Tovik.scr"
  ${AndIf} ${FileExists} "$R0\Uninstall.exe"
    StrCpy $R9 1
  ${EndIf}
FunctionEnd

; Settles $INSTDIR: a valid name; a folder that holds files and is no Tovik
; install gets a Tovik folder inside it. $R9: "" or why the folder cannot be used.
Function ChooseFolder
  Push $R0
  Push $R1
  StrCpy $CheckedFolder $INSTDIR
  Call CheckFolderName
  ${If} $R9 == ""
    StrCpy $R0 $INSTDIR
    Call IsTovikInstall
    ${DirState} "$INSTDIR" $R1
    ${If} $R9 == 0
    ${AndIf} $R1 == 1
      StrCpy $INSTDIR "$INSTDIR\Tovik"
      StrCpy $R0 $INSTDIR
      Call IsTovikInstall
      ${DirState} "$INSTDIR" $R1
      ${If} $R9 == 0
      ${AndIf} $R1 == 1
        StrCpy $R9 "it already holds files, and so does its folder Tovik"
      ${Else}
        StrCpy $R9 ""
      ${EndIf}
    ${Else}
      StrCpy $R9 ""
    ${EndIf}
  ${EndIf}
  Pop $R1
  Pop $R0
FunctionEnd

; $R0: the folder given with /D= on the command line as typed, or "". (The
; installer itself cuts /D= from $CMDLINE and drops or trims a folder it
; cannot use, so the process's own command line is read here to refuse it.)
Function GivenFolder
  Push $R1
  Push $R2
  Push $R3
  StrCpy $R0 ""
  System::Call 'kernel32::GetCommandLineW() w.R3'
  StrLen $R1 $R3
  ${Do}
    IntOp $R1 $R1 - 1
    ${If} $R1 < 0
      ${Break}
    ${EndIf}
    StrCpy $R2 $R3 4 $R1
    ${If} $R2 == " /D="
      IntOp $R1 $R1 + 4
      StrCpy $R0 $R3 "" $R1
      ${Break}
    ${EndIf}
  ${Loop}
  Pop $R3
  Pop $R2
  Pop $R1
FunctionEnd

Function .onInit
  ; Checked as given: the installer would quietly drop the characters it
  ; cannot use from $INSTDIR.
  Call GivenFolder
  ${If} $R0 != ""
    StrCpy $CheckedFolder $R0
    Call CheckFolderName
    ${If} $R9 != ""
    ${AndIf} ${Silent}
      SetErrorLevel 2
      Quit
    ${EndIf}
    StrCpy $INSTDIR $R0
  ${EndIf}
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == ""
    StrCpy $FirstInstall 1
  ${Else}
    StrCpy $FirstInstall 0
  ${EndIf}
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $FirstInstall == 0
  ${AndIf} $0 == "${VERSION}"
    StrCpy $SameVersion 1
  ${Else}
    StrCpy $SameVersion 0
  ${EndIf}
  ${If} ${Silent}
    Call ChooseFolder
    ${If} $R9 != ""
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

Function .onVerifyInstDir
  StrCpy $CheckedFolder $INSTDIR
  Call CheckFolderName
  ${If} $R9 != ""
    Abort
  ${EndIf}
FunctionEnd

Function LeaveFolderPage
  Call ChooseFolder
  ${If} $R9 != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "Tovik cannot be installed in$\r$\n$INSTDIR$\r$\nbecause $R9.$\r$\nPlease choose another folder."
    Abort
  ${EndIf}
FunctionEnd

; ---- Installing ----

; Ends the install with exit code 2 after saying why ($R0), taking back the
; files it wrote.
Function Fail
  DetailPrint "$R0"
  SetDetailsView show
  ${IfNot} ${Silent}
    MessageBox MB_OK|MB_ICONSTOP "$R0"
  ${EndIf}
  ${If} $ListHandle != ""
    FileClose $ListHandle
    StrCpy $ListHandle ""
    StrCpy $R8 "$INSTDIR\${LIST_FILE}.new"
    Call RemoveListed
    ${IfNot} ${FileExists} "$INSTDIR\${LIST_FILE}"
      Delete "$INSTDIR\Uninstall.exe"
      Delete "$INSTDIR\Tovik.ini"
    ${EndIf}
  ${EndIf}
  SetOutPath "$TEMP"
  ${If} $MadeFolder == 1
    RMDir "$INSTDIR"
  ${EndIf}
  SetErrorLevel 2
  Abort
FunctionEnd

; Adds $R0, just written, to the new file list.
Function ListInstalled
  Call FileLine
  ${If} $R1 == ""
    StrCpy $R0 "Setup could not read back $INSTDIR\$R0."
    Call Fail
  ${EndIf}
  FileWrite $ListHandle "$R1$\r$\n"
FunctionEnd

; A file that every install replaces.
!macro TovikFile NAME
  ClearErrors
  File "${STAGE}/${NAME}"
  ${If} ${Errors}
    StrCpy $R0 "Setup could not write $INSTDIR\${NAME}."
    Call Fail
  ${EndIf}
  StrCpy $R0 "${NAME}"
  Call ListInstalled
!macroend

; A sample pack, which keeps the preferences the user saves into it: it is
; written when missing or still as an earlier install wrote it, and kept
; (and no longer listed) once the user has changed it.
!macro TovikSamplePack NAME
  StrCpy $R9 1
  ${If} ${FileExists} "$INSTDIR\${NAME}"
    StrCpy $R0 "${NAME}"
    Call FileLine
    StrCpy $R8 "$INSTDIR\${LIST_FILE}"
    Call ListHolds
  ${EndIf}
  ${If} $R9 == 1
    !insertmacro TovikFile "${NAME}"
  ${Else}
    DetailPrint "Kept ${NAME}, which holds your own preferences."
  ${EndIf}
!macroend

; What Tovik.ini says: $R0 becomes its first line, or "" when there is none.
Function ReadSettingsLine
  StrCpy $R0 ""
  ClearErrors
  FileOpen $R1 "$INSTDIR\Tovik.ini" r
  ${IfNot} ${Errors}
    FileRead $R1 $R0
    FileClose $R1
    ${Do}
      StrCpy $R1 $R0 1 -1
      ${If} $R1 != "$\r"
      ${AndIf} $R1 != "$\n"
        ${Break}
      ${EndIf}
      StrCpy $R0 $R0 -1
    ${Loop}
  ${EndIf}
FunctionEnd

Section "Tovik"
  StrCpy $ListHandle ""
  StrCpy $MadeFolder 0
  ; The folder has to take files before anything goes in.
  ${IfNot} ${FileExists} "$INSTDIR\*.*"
    ClearErrors
    CreateDirectory "$INSTDIR"
    ${If} ${Errors}
      StrCpy $R0 "Setup could not make the folder $INSTDIR. Choose a folder you can write to."
      Call Fail
    ${EndIf}
    StrCpy $MadeFolder 1
  ${EndIf}
  SetOutPath "$INSTDIR"
  ClearErrors
  FileOpen $ListHandle "$INSTDIR\${LIST_FILE}.new" w
  ${If} ${Errors}
    StrCpy $ListHandle ""
    StrCpy $R0 "Setup cannot write into $INSTDIR. Choose a folder you can write to."
    Call Fail
  ${EndIf}

  !insertmacro TovikInstallFiles
  ClearErrors
!ifdef UNINSTALLER
  File "/oname=Uninstall.exe" "${UNINSTALLER}"
!else
  WriteUninstaller "$INSTDIR\Uninstall.exe"
!endif
  ${If} ${Errors}
    StrCpy $R0 "Setup could not write $INSTDIR\Uninstall.exe."
    Call Fail
  ${EndIf}

  ; Tovik.scr's first run in its folder makes Tovik.ini naming the sample
  ; pack beside it; an install over an earlier one keeps the pack chosen.
  ; (Any switch other than c, s and p makes that run and shows nothing.)
  ${IfNot} ${FileExists} "$INSTDIR\Tovik.ini"
    ExecWait '"$INSTDIR\Tovik.scr" /i' $0
    Call ReadSettingsLine
    ${If} $R0 == ""
    ${OrIf} $R0 == "${PLACEHOLDER}"
      StrCpy $R0 "Tovik could not record its sample pack in $INSTDIR\Tovik.ini."
      Call Fail
    ${EndIf}
  ${EndIf}

  FileClose $ListHandle
  StrCpy $ListHandle ""
  Delete "$INSTDIR\${LIST_FILE}"
  Rename "$INSTDIR\${LIST_FILE}.new" "$INSTDIR\${LIST_FILE}"

  ; Every file is in place: now the registry. Only a first install makes
  ; Tovik the screen saver; an update leaves the user's choice alone.
  ${If} $FirstInstall == 1
    ; Named by its short path, as the system's own settings do.
    GetFullPathName /SHORT $0 "$INSTDIR\Tovik.scr"
    ${If} $0 == ""
      StrCpy $0 "$INSTDIR\Tovik.scr"
    ${EndIf}
    WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $0
    WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
    System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i 1, p 0, i ${SPIF_UPDATE_AND_SEND})'
  ${EndIf}

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tovik"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tovik.scr,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe" _?=$INSTDIR'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S _?=$INSTDIR'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  ; The Start menu's entries and Explorer's "Make a Tovik pack" (shortcuts.nsh).
  !insertmacro TovikAddShortcuts

  ; The finish page says what is showing now.
  Call ReadSettingsLine
  StrCpy $R1 "$INSTDIR\${SAMPLE_PACK}"
  GetFullPathName /SHORT $R2 "$INSTDIR\${SAMPLE_PACK}"
  ${If} $SameVersion == 1
    StrCpy $R3 "Tovik ${VERSION} has been reinstalled."
  ${Else}
    StrCpy $R3 "Tovik has been updated to ${VERSION}."
  ${EndIf}
  ${If} $FirstInstall == 1
    StrCpy $FinishText "Tovik is now your screen saver, showing the English-French sample pack."
  ${ElseIf} $R0 == $R1
  ${OrIf} $R0 == $R2
    StrCpy $FinishText "$R3 It shows the English-French sample pack; your screen saver setting is as it was."
  ${Else}
    StrCpy $FinishText "$R3 It shows the pack you chose; your screen saver setting is as it was."
  ${EndIf}
  StrCpy $FinishText "$FinishText$\r$\n$\r$\nSettings... in the screen saver settings chooses another pack, or a word list or deck of your own. The Start menu's Tovik folder has the settings, Make a Tovik pack and the README."
SectionEnd

Function OpenScreenSaverSettings
  Exec '"$SYSDIR\control.exe" desk.cpl,,@screensaver'
FunctionEnd

; ---- Uninstalling ----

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

  StrCpy $R8 "$INSTDIR\${LIST_FILE}"
  Call un.RemoveListed
  Delete "$INSTDIR\Tovik.ini"
  Delete "$INSTDIR\Tovik.ini.~*.tmp"
  SetOutPath "$TEMP"
  ; Only when empty: files the user put or changed here stay, with their folder.
  RMDir "$INSTDIR"
  ; Run in place (_?=, so that the uninstall commands return once it is
  ; done), the uninstaller holds its own file open: a hidden command removes
  ; it, and then the folder when nothing else is left, as soon as it ends.
  ${If} ${FileExists} "$INSTDIR\Uninstall.exe"
    System::Call 'kernel32::GetCurrentProcessId() i.r2'
    StrCpy $3 "$TEMP\Tovik-cleanup-$2.cmd"
    FileOpen $4 "$3" w
    ; The folder comes as its argument: the command line keeps any script,
    ; which the file itself, in the console's code page, might not.
    FileWrite $4 '@echo off$\r$\nset n=0$\r$\n:again$\r$\ndel /f /q "%~1\Uninstall.exe" >nul 2>&1$\r$\n'
    FileWrite $4 'if not exist "%~1\Uninstall.exe" goto done$\r$\nset /a n=n+1$\r$\nif %n% geq 300 goto done$\r$\n'
    FileWrite $4 'ping -n 2 127.0.0.1 >nul$\r$\ngoto again$\r$\n:done$\r$\nrmdir "%~1" >nul 2>&1$\r$\ndel "%~f0"$\r$\n'
    FileClose $4
    ExecShell "" "$SYSDIR\cmd.exe" '/c ""$3" "$INSTDIR""' SW_HIDE
  ${EndIf}
  !insertmacro TovikRemoveShortcuts
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
