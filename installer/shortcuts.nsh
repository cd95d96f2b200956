; The ways in for a user who never opens a console, per user like the rest
; of the install: a Start-menu folder "Tovik" with "Tovik settings"
; (Tovik.scr /c), "Make a Tovik pack" (tovik-pack.exe, so that a file can be
; dropped on the shortcut) and "Tovik README"; and an Explorer verb "Make a
; Tovik pack" on word lists and decks, under
; HKCU\Software\Classes\SystemFileAssociations, whatever program opens them.
; A shortcut or a verb that cannot be written leaves the install as it is:
; the program works without them.

!define START_FOLDER "$SMPROGRAMS\Tovik"
!define VERB_KEY "shell\Tovik.MakePack"
!define SHCNE_ASSOCCHANGED 0x08000000

!macro TovikVerbOn EXTENSION
  WriteRegStr HKCU "Software\Classes\SystemFileAssociations\${EXTENSION}\${VERB_KEY}" "" "Make a Tovik pack"
  WriteRegStr HKCU "Software\Classes\SystemFileAssociations\${EXTENSION}\${VERB_KEY}" "Icon" '"$INSTDIR\Tovik.scr",0'
  WriteRegStr HKCU "Software\Classes\SystemFileAssociations\${EXTENSION}\${VERB_KEY}\command" "" '"$INSTDIR\tovik-pack.exe" "%1"'
!macroend

!macro TovikVerbOff EXTENSION
  DeleteRegKey HKCU "Software\Classes\SystemFileAssociations\${EXTENSION}\${VERB_KEY}"
  ; The extension's own keys go too when nothing else is in them.
  DeleteRegKey /ifempty HKCU "Software\Classes\SystemFileAssociations\${EXTENSION}\shell"
  DeleteRegKey /ifempty HKCU "Software\Classes\SystemFileAssociations\${EXTENSION}"
!macroend

!macro TovikAddShortcuts
  SetShellVarContext current
  CreateDirectory "${START_FOLDER}"
  CreateShortCut "${START_FOLDER}\Tovik settings.lnk" "$INSTDIR\Tovik.scr" "/c" "$INSTDIR\Tovik.scr" 0 \
    SW_SHOWNORMAL "" "Choose the pack and the preferences of the Tovik screen saver"
  CreateShortCut "${START_FOLDER}\Make a Tovik pack.lnk" "$INSTDIR\tovik-pack.exe" "" "$INSTDIR\Tovik.scr" 0 \
    SW_SHOWNORMAL "" "Drop a word list or a deck here to make a Tovik pack of it"
  CreateShortCut "${START_FOLDER}\Tovik README.lnk" "$INSTDIR\README.txt"
  !insertmacro TovikVerbOn ".csv"
  !insertmacro TovikVerbOn ".tsv"
  !insertmacro TovikVerbOn ".txt"
  !insertmacro TovikVerbOn ".apkg"
  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
  ClearErrors
!macroend

!macro TovikRemoveShortcuts
  SetShellVarContext current
  Delete "${START_FOLDER}\Tovik settings.lnk"
  Delete "${START_FOLDER}\Make a Tovik pack.lnk"
  Delete "${START_FOLDER}\Tovik README.lnk"
  RMDir "${START_FOLDER}"
  !insertmacro TovikVerbOff ".csv"
  !insertmacro TovikVerbOff ".tsv"
  !insertmacro TovikVerbOff ".txt"
  !insertmacro TovikVerbOff ".apkg"
  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
  ClearErrors
!macroend
