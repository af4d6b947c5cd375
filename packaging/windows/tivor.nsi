; SPDX-License-Identifier: MIT
; The Windows installer: the portable folder with the install marker, a Start-menu entry and
; an uninstaller, for all users (Program Files, administrator rights) or for the user alone
; (%LOCALAPPDATA%\Programs, no administrator rights). Each user's words live in their own
; AppData\Local\tivor\Tivor.mdb, made by Tivor at its first start, and stay when Tivor is
; removed. Made by tools/windows/build.sh, which passes VERSION, SIZE_KB (the installed files'
; size), FILES and REMOVED (the lists it makes from the portable folder), MARKER, ICON,
; LICENSE and OUTFILE.
; A 64-bit installer, as Tivor is 64-bit only: a 32-bit one would need WOW64, which a
; Windows on ARM or a wine without 32-bit support may lack, and would see the 32-bit
; registry and Program Files (x86).
;
; Exit codes besides NSIS's own (0 done, 1 cancelled, 2 aborted): 3 Tivor is running,
; 4 a newer Tivor is installed (silent: give /DOWNGRADE to install over it), 5 Windows is
; older than Windows 10 version 1607, 6 some files could not be removed.
Target amd64-unicode

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "Tivor"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "Software\Tivor"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallDir"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "Software\Tivor"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallDir"
!define MULTIUSER_INSTALLMODE_FUNCTION KeepCommandLineFolder
; The uninstaller finds its mode from where it is (see un.onInit).
!define MULTIUSER_NOUNINSTALL
!include "MultiUser.nsh"
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WinVer.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"

Name "Tivor"
OutFile "${OUTFILE}"
BrandingText "Tivor ${VERSION}"
SetCompressor /SOLID lzma
; Sharp at 150 % and more rather than scaled as a bitmap.
ManifestDPIAware true
; A file that cannot be written (in use by a Tivor the checks below did not see) stops the
; installation rather than leaving an old file among new ones.
AllowSkipFiles off

VIProductVersion "1.0.0.0"
VIAddVersionKey "ProductName" "Tivor"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Tivor installer"
VIAddVersionKey "CompanyName" "Tivor developers"
VIAddVersionKey "LegalCopyright" "MIT licence; the bundled dictionary CC BY-SA 3.0"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tivor"
; Made by tivor.exe while it runs (app/main.cpp), in this session's namespace.
!define RUNNING_MUTEX "Local\org.tivor.Tivor.Running"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartTivor
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Indonesian"

LangString OldWindows ${LANG_ENGLISH} "Tivor needs Windows 10 version 1607 or later (64-bit). This Windows is older: Tivor cannot run on it, and nothing was installed."
LangString OldWindows ${LANG_INDONESIAN} "Tivor memerlukan Windows 10 versi 1607 atau yang lebih baru (64-bit). Windows ini lebih lama: Tivor tidak dapat berjalan di sini, dan tidak ada yang dipasang."
LangString TivorRunning ${LANG_ENGLISH} "Tivor is running. Close every Tivor window, then choose Retry.$\r$\n$\r$\nCancel changes nothing."
LangString TivorRunning ${LANG_INDONESIAN} "Tivor sedang berjalan. Tutuplah semua jendela Tivor, lalu pilih Retry.$\r$\n$\r$\nCancel tidak mengubah apa pun."
LangString Downgrade ${LANG_ENGLISH} "Tivor $R8 is installed, newer than this installer's Tivor ${VERSION}.$\r$\n$\r$\nInstall the older Tivor ${VERSION} over it?"
LangString Downgrade ${LANG_INDONESIAN} "Tivor $R8 sudah terpasang, lebih baru daripada Tivor ${VERSION} dari pemasang ini.$\r$\n$\r$\nPasang Tivor ${VERSION} yang lebih lama di atasnya?"
LangString NeedsAdmin ${LANG_ENGLISH} "Tivor was installed for all users: removing it needs administrator rights."
LangString NeedsAdmin ${LANG_INDONESIAN} "Tivor dipasang untuk semua pemakai: menghapusnya memerlukan hak administrator."
LangString NotAllRemoved ${LANG_ENGLISH} "$R0 of Tivor's files could not be removed (in use?). The uninstaller stays in $INSTDIR: close Tivor and run it again."
LangString NotAllRemoved ${LANG_INDONESIAN} "$R0 berkas Tivor tidak dapat dihapus (sedang dipakai?). Penghapus tetap ada di $INSTDIR: tutuplah Tivor dan jalankan lagi."

Var CommandLineFolder  ; what /D= gave, which MultiUser would replace with its default

; Pushes 1 when a Tivor runs that would hold the files in $INSTDIR open, else 0. The mutex
; finds one in this session; a program file that cannot be opened for writing finds one
; started from $INSTDIR in another user's session (Windows keeps a running program's file
; from being written). Uses $0, $1, $2 and $R9.
!macro TIVOR_IS_RUNNING UN
Function ${UN}TivorIsRunning
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${RUNNING_MUTEX}") p.r0 ?e'
    Pop $1  ; the last error
    ${If} $0 P<> 0
        System::Call 'kernel32::CloseHandle(p r0)'
        Push 1
        Return
    ${EndIf}
    ${If} $1 = 5  ; ERROR_ACCESS_DENIED: it is there, made by another account in this session
        Push 1
        Return
    ${EndIf}
    ${ForEach} $R9 1 3 + 1
        ${Select} $R9
        ${Case} 1
            StrCpy $0 "$INSTDIR\tivor.exe"
        ${Case} 2
            StrCpy $0 "$INSTDIR\tivor-makedb.exe"
        ${Case} 3
            StrCpy $0 "$INSTDIR\tivor-access-reader.exe"
        ${EndSelect}
        ${If} ${FileExists} $0
            ; Write access, sharing everything: a running program's file still refuses it,
            ; with ERROR_SHARING_VIOLATION; any other refusal (a folder the user may not
            ; write) is not Tivor running.
            System::Call 'kernel32::CreateFileW(w r0, i 0x40000000, i 7, p 0, i 3, i 0, p 0) p.r2 ?e'
            Pop $1
            ${If} $2 P<> -1
                System::Call 'kernel32::CloseHandle(p r2)'
            ${ElseIf} $1 = 32
                Push 1
                Return
            ${EndIf}
        ${EndIf}
    ${Next}
    Push 0
FunctionEnd

; Asks for Tivor to be closed until it is; Cancel, and a silent run, end here with exit
; code 3, before anything is changed.
Function ${UN}WaitUntilTivorCloses
    ${Do}
        Call ${UN}TivorIsRunning
        Pop $0
        ${IfThen} $0 = 0 ${|} Return ${|}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(TivorRunning)" /SD IDCANCEL IDRETRY retry
        SetErrorLevel 3
        Quit
        retry:
    ${Loop}
FunctionEnd
!macroend
!insertmacro TIVOR_IS_RUNNING ""
!insertmacro TIVOR_IS_RUNNING "un."

Function KeepCommandLineFolder
    ${If} $CommandLineFolder != ""
        StrCpy $INSTDIR $CommandLineFolder
    ${EndIf}
FunctionEnd

Function .onInit
    ; Qt's DLLs import functions that older Windows lack.
    ${IfNot} ${AtLeastWin10}
    ${OrIfNot} ${AtLeastBuild} 14393
        MessageBox MB_OK|MB_ICONSTOP "$(OldWindows)" /SD IDOK
        SetErrorLevel 5
        Quit
    ${EndIf}
    StrCpy $CommandLineFolder $INSTDIR
    !insertmacro MULTIUSER_INIT
    Call WaitUntilTivorCloses
FunctionEnd

; An older installer over a newer Tivor asks first; a silent one refuses unless given
; /DOWNGRADE, with exit code 4.
Function RefuseDowngrade
    ReadRegStr $R8 SHCTX "${UNINSTALL_KEY}" "DisplayVersion"
    ${IfThen} $R8 == "" ${|} Return ${|}
    ${VersionCompare} $R8 "${VERSION}" $0
    ${IfThen} $0 <> 1 ${|} Return ${|}
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/DOWNGRADE" $1
    ${IfNotThen} ${Errors} ${|} Return ${|}
    MessageBox MB_YESNO|MB_ICONEXCLAMATION "$(Downgrade)" /SD IDNO IDYES keep
    SetErrorLevel 4
    Quit
    keep:
FunctionEnd

; An installer with administrator rights would start Tivor with them (and, for an
; administrator who is not the user, as that administrator): Explorer, which runs as the
; user, starts it instead.
Function StartTivor
    ${If} $MultiUser.Privileges == "Admin"
    ${OrIf} $MultiUser.Privileges == "Power"
        Exec '"$WINDIR\explorer.exe" "$INSTDIR\tivor.exe"'
    ${Else}
        Exec '"$INSTDIR\tivor.exe"'
    ${EndIf}
FunctionEnd

Section "Tivor"
    ; Again: the folder may have been chosen, and Tivor started, since .onInit.
    Call WaitUntilTivorCloses
    Call RefuseDowngrade
    !include "${FILES}"
    SetOutPath "$INSTDIR"
    File "/oname=Tivor.installed" "${MARKER}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateDirectory "$SMPROGRAMS\Tivor"
    CreateShortcut "$SMPROGRAMS\Tivor\Tivor.lnk" "$INSTDIR\tivor.exe" "" "$INSTDIR\tivor.exe" 0
    WriteRegStr SHCTX "Software\Tivor" "InstallDir" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Tivor"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Tivor developers"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tivor.exe"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "https://tivor.example/"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The mode Tivor was installed in: for all users when the machine's registry names this
; folder, for this user when the user's does.
Function un.onInit
    UserInfo::GetAccountType
    Pop $MultiUser.Privileges
    ReadRegStr $0 HKCU "Software\Tivor" "InstallDir"
    ReadRegStr $1 HKLM "Software\Tivor" "InstallDir"
    ${If} $0 != ""
    ${AndIf} $0 == $INSTDIR
        SetShellVarContext current
    ${ElseIf} $1 != ""
    ${AndIf} $1 == $INSTDIR
        ${If} $MultiUser.Privileges != "Admin"
        ${AndIf} $MultiUser.Privileges != "Power"
            MessageBox MB_OK|MB_ICONSTOP "$(NeedsAdmin)" /SD IDOK
            SetErrorLevel 2
            Quit
        ${EndIf}
        SetShellVarContext all
    ${Else}
        SetShellVarContext current
    ${EndIf}
    Call un.WaitUntilTivorCloses
FunctionEnd

; Removes one file the installer wrote, counting in $R0 those that stay.
!macro TIVOR_REMOVE_FILE NAME
    ClearErrors
    Delete "$INSTDIR\${NAME}"
    ${If} ${Errors}
        IntOp $R0 $R0 + 1
    ${EndIf}
!macroend
; A folder goes only when nothing is left in it: it may hold the user's own files.
!macro TIVOR_REMOVE_FOLDER NAME
    RMDir "$INSTDIR\${NAME}"
!macroend

; Only what the installer wrote goes (the list build.sh made of the portable folder): the
; folder may hold other files, and the users' own dictionaries are elsewhere.
Section "Uninstall"
    Call un.WaitUntilTivorCloses
    StrCpy $R0 0
    !include "${REMOVED}"
    !insertmacro TIVOR_REMOVE_FILE "Tivor.installed"
    ${If} $R0 <> 0
        ; The uninstaller and its entry stay, so that the rest can be removed later.
        MessageBox MB_OK|MB_ICONEXCLAMATION "$(NotAllRemoved)" /SD IDOK
        SetErrorLevel 6
        Quit
    ${EndIf}
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Tivor\Tivor.lnk"
    RMDir "$SMPROGRAMS\Tivor"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    DeleteRegKey SHCTX "Software\Tivor"
SectionEnd
