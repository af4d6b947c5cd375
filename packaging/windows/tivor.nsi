; SPDX-License-Identifier: MIT
; The Windows installer: the portable folder under Program Files with the install marker, a
; Start-menu entry and an uninstaller. Each user's words live in their own
; AppData\Local\tivor\Tivor.mdb, made by Tivor at its first start, and stay when Tivor is
; removed. Made by tools/windows/build.sh, which passes SOURCE, MARKER, ICON, LICENSE, OUTFILE.
; A 64-bit installer, as Tivor is 64-bit only: a 32-bit one would need WOW64, which a
; Windows on ARM or a wine without 32-bit support may lack, and would see the 32-bit
; registry and Program Files (x86).
Target amd64-unicode
!include "MUI2.nsh"

Name "Tivor"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tivor"
InstallDirRegKey HKLM "Software\Tivor" "InstallDir"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

VIProductVersion "1.0.0.0"
VIAddVersionKey "ProductName" "Tivor"
VIAddVersionKey "ProductVersion" "1.00"
VIAddVersionKey "FileVersion" "1.00"
VIAddVersionKey "FileDescription" "Tivor installer"
VIAddVersionKey "CompanyName" "Tivor developers"
VIAddVersionKey "LegalCopyright" "MIT licence; the bundled dictionary CC BY-SA 3.0"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Indonesian"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tivor"

Section "Tivor"
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File /r "${SOURCE}/*.*"
    File "${MARKER}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateDirectory "$SMPROGRAMS\Tivor"
    CreateShortcut "$SMPROGRAMS\Tivor\Tivor.lnk" "$INSTDIR\tivor.exe" "" "$INSTDIR\tivor.exe" 0
    WriteRegStr HKLM "Software\Tivor" "InstallDir" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tivor"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "1.00"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Tivor developers"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tivor.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there goes: the users' own dictionaries are elsewhere.
Section "Uninstall"
    SetShellVarContext all
    Delete "$SMPROGRAMS\Tivor\Tivor.lnk"
    RMDir "$SMPROGRAMS\Tivor"
    RMDir /r "$INSTDIR\platforms"
    RMDir /r "$INSTDIR\styles"
    RMDir /r "$INSTDIR\imageformats"
    RMDir /r "$INSTDIR\licences"
    Delete "$INSTDIR\*.exe"
    Delete "$INSTDIR\*.dll"
    Delete "$INSTDIR\Tivor.mdb"
    Delete "$INSTDIR\Tivor.installed"
    Delete "$INSTDIR\help.chm"
    Delete "$INSTDIR\*.txt"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "Software\Tivor"
SectionEnd
