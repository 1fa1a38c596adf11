; The Windows installer: the client's folder (qovane.exe, Qt's DLLs and plugins, the mingw
; runtime) under Program Files, a start-menu entry and an uninstaller listed in Apps & features.
; makensis -DVERSION=... -DSTAGE=<folder to install> -DOUTFILE=<setup.exe> qovane.nsi
; A 64-bit installer for a 64-bit program (and it runs where only 64-bit wine is installed).
Target amd64-unicode
!include "MUI2.nsh"

Name "Qovane"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Qovane"
InstallDirRegKey HKLM "Software\Qovane" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductName" "Qovane"
VIAddVersionKey /LANG=2052 "FileDescription" "Qovane VPN-line client setup"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "Qovane"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Qovane"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\qovane.exe"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The first language is the one for systems that are none of these.
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "TradChinese"
!insertmacro MUI_LANGUAGE "English"

; Installed for every user of the computer: the start-menu entry too.
Function .onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "Qovane"
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateDirectory "$SMPROGRAMS\Qovane"
    CreateShortcut "$SMPROGRAMS\Qovane\Qovane.lnk" "$INSTDIR\qovane.exe"
    CreateShortcut "$SMPROGRAMS\Qovane\Uninstall Qovane.lnk" "$INSTDIR\uninstall.exe"
    WriteRegStr HKLM "Software\Qovane" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Qovane"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Qovane"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\qovane.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there goes: the folder is removed only when nothing else is left.
Section "Uninstall"
    !include "${STAGE_LIST}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Qovane\Qovane.lnk"
    Delete "$SMPROGRAMS\Qovane\Uninstall Qovane.lnk"
    RMDir "$SMPROGRAMS\Qovane"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "Software\Qovane"
SectionEnd
