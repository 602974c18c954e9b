; The Windows installer: the game into Program Files, a Start-menu entry with its icon, and an
; uninstall entry with its name, version and icon. Players' saves live in their own folders
; (%APPDATA%\Lumora Veydrin), so neither installing nor uninstalling touches them.
; Defines given by scripts/package-windows: VERSION (x.y.z), STAGE (the folder of the portable
; game), ICON (lumora.ico), OUTFILE.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
ManifestSupportedOS Win10

!define NAME "Lumora: Veydrin"
!define FOLDER "Lumora Veydrin"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\LumoraVeydrin"
!define SOUNDS "Data\Bin\Sounds"

Name "${NAME}"
Caption "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\${FOLDER}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${NAME}"
VIAddVersionKey /LANG=1033 "FileDescription" "${NAME} installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Lumora Veydrin developers"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Game"
  SetOutPath "$INSTDIR"
  File "${STAGE}\lumora.exe"
  File "${STAGE}\installed.txt"
  File "${STAGE}\copyright.txt"
  SetOutPath "$INSTDIR\${SOUNDS}"
  File "${STAGE}\${SOUNDS}\Lumora - Intro.ogg"
  File "${STAGE}\${SOUNDS}\Lumora - Menu.ogg"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The shortcut starts the game in its own folder; the game moves to the player's folder.
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\${FOLDER}.lnk" "$INSTDIR\lumora.exe" "" "$INSTDIR\lumora.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\lumora.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Lumora Veydrin developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

; Removes what the installer put there, file by file, and the folders only once empty: a
; player's own files in the install folder (never the saves, which live elsewhere) stay.
Section "Uninstall"
  Delete "$SMPROGRAMS\${FOLDER}.lnk"
  Delete "$INSTDIR\${SOUNDS}\Lumora - Intro.ogg"
  Delete "$INSTDIR\${SOUNDS}\Lumora - Menu.ogg"
  RMDir "$INSTDIR\Data\Bin\Sounds"
  RMDir "$INSTDIR\Data\Bin"
  RMDir "$INSTDIR\Data"
  Delete "$INSTDIR\lumora.exe"
  Delete "$INSTDIR\installed.txt"
  Delete "$INSTDIR\copyright.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
