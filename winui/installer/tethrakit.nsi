; The Windows installer: both programs and the help in one folder, for every user under Program
; Files or for the current user alone without administrator rights, a Start-menu entry, an
; uninstaller registered with Windows in the 64-bit registry view. The build passes STAGE (the
; folder holding the files), ICON, WIZARD (164 x 314 picture), HEADER (150 x 57 picture),
; VERSION and OUTFILE.
;
; Silent use: setup.exe /S [/AllUsers | /CurrentUser]; Uninstall.exe /S [/RemoveSettings].
Unicode true
ManifestDPIAware true
ManifestSupportedOS all

!define PRODUCT "Corvane Kalix Tethra Kit"
!define PUBLISHER "Corvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\CorvaneTethraKit"
!define PRODUCT_KEY "Software\Corvane\Tethra Kit"
; Written by the window itself: its place, the class set's ports.
!define SETTINGS_KEY "Software\Corvane\Ferrow Tethra kit"
!define WINDOW_CLASS "TethraKitMainWindow"
!define START_MENU "$SMPROGRAMS\${PRODUCT}"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "Corvane\Tethra Kit"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${PRODUCT_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallDir"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${PRODUCT_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!include "MultiUser.nsh"
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WinVer.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"
!include "nsDialogs.nsh"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
SetCompressor /SOLID lzma

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WIZARD}"
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_RIGHT
!define MUI_HEADERIMAGE_BITMAP "${HEADER}"
!define MUI_HEADERIMAGE_UNBITMAP "${HEADER}"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TEXT "This installs the ${PRODUCT} ${VERSION}: the window that shows the \
  folders and objects of a Kalix calculator on a serial cable, and tethra.exe, its command-line \
  tool.$\r$\n$\r$\nInstall the driver of a USB serial adapter first (Device Manager lists it under \
  Ports (COM && LPT) once it is installed).$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start the ${PRODUCT}"
!define MUI_FINISHPAGE_RUN_FUNCTION StartWindowAsUser
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
UninstPage custom un.SettingsPage un.SettingsPageLeave
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_UNPAGE_FINISH
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} installer"

Var RemoveSettings
Var RemoveSettingsButton

; The window needs the per-monitor DPI calls of Windows 10 1607 (build 14393), and it is a
; 64-bit program.
Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "The ${PRODUCT} needs a 64-bit edition of Windows 10 (version \
      1607 or later) or Windows 11. This Windows is a 32-bit edition." /SD IDOK
    SetErrorLevel 3
    Quit
  ${EndIf}
  ${IfNot} ${AtLeastWin10}
  ${OrIfNot} ${AtLeastBuild} 14393
    MessageBox MB_OK|MB_ICONSTOP "The ${PRODUCT} needs Windows 10 version 1607 or later, or \
      Windows 11. Update Windows, then run this installer again." /SD IDOK
    SetErrorLevel 3
    Quit
  ${EndIf}
  SetRegView 64
  !insertmacro MULTIUSER_INIT
FunctionEnd

; An installer run by an administrator is elevated, and a window started from it would be too
; (Explorer's drag and drop does not reach an elevated window): the shell's own process starts
; it instead, with the user's rights.
Function StartWindowAsUser
  ${If} $MultiUser.Privileges == "Admin"
  ${OrIf} $MultiUser.Privileges == "Power"
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\tethrakit.exe"'
  ${Else}
    Exec '"$INSTDIR\tethrakit.exe"'
  ${EndIf}
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  File "${STAGE}\tethrakit.exe"
  File "${STAGE}\tethra.exe"
  File "${STAGE}\Corvane Kalix Tethra Kit Help.html"
  File "${STAGE}\README.txt"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateDirectory "${START_MENU}"
  CreateShortcut "${START_MENU}\${PRODUCT}.lnk" "$INSTDIR\tethrakit.exe"
  CreateShortcut "${START_MENU}\${PRODUCT} Help.lnk" "$INSTDIR\Corvane Kalix Tethra Kit Help.html"
  CreateShortcut "${START_MENU}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\Uninstall.exe" \
    "/$MultiUser.InstallMode"
  ; HKLM for every user, HKCU for the current one (SHCTX follows the install mode).
  WriteRegStr SHCTX "${PRODUCT_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr SHCTX "${PRODUCT_KEY}" "InstallMode" "$MultiUser.InstallMode"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tethrakit.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" \
    '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" \
    '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/RemoveSettings" $1
  ${If} ${Errors}
    StrCpy $RemoveSettings 0
  ${Else}
    StrCpy $RemoveSettings 1
  ${EndIf}
FunctionEnd

Function un.SettingsPage
  !insertmacro MUI_HEADER_TEXT "Your settings" "Keep them for a later install, or remove them."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 36u "The window keeps your settings in the registry: its place and \
    size, the font, the ports of the last class set. They belong to your user account only."
  Pop $0
  ${NSD_CreateRadioButton} 15u 44u -15u 12u "&Keep my settings"
  Pop $1
  ${NSD_CreateRadioButton} 15u 62u -15u 12u "&Remove my settings"
  Pop $RemoveSettingsButton
  ${If} $RemoveSettings == 1
    ${NSD_Check} $RemoveSettingsButton
  ${Else}
    ${NSD_Check} $1
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function un.SettingsPageLeave
  ${NSD_GetState} $RemoveSettingsButton $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $RemoveSettings 1
  ${Else}
    StrCpy $RemoveSettings 0
  ${EndIf}
FunctionEnd

; Each open window is asked to close as its own Close would (it may ask first whether to cancel
; what runs on the calculator); the uninstall goes on only once none is left.
Function un.CloseWindows
  StrCpy $1 0
  ${Do}
    FindWindow $0 "${WINDOW_CLASS}"
    ${If} $0 == 0
      Return
    ${EndIf}
    ${If} $1 == 0
      System::Call "user32::PostMessageW(p $0, i ${WM_CLOSE}, p 0, p 0)"
    ${EndIf}
    Sleep 100
    IntOp $1 $1 + 1
    ; 20 s, then the user says.
    ${If} $1 >= 200
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "The ${PRODUCT} window is still open. Close \
        it, then choose Retry." /SD IDCANCEL IDRETRY retry
      SetErrorLevel 2
      Quit
      retry:
      StrCpy $1 0
    ${EndIf}
  ${Loop}
FunctionEnd

; A program that has just closed its window may still hold its file for a moment; tethra.exe in
; a console holds its own until it ends.
Function un.DeleteProgram
  Pop $2
  StrCpy $1 0
  ${Do}
    ClearErrors
    Delete "$INSTDIR\$2"
    ${IfNotThen} ${FileExists} "$INSTDIR\$2" ${|} Return ${|}
    Sleep 100
    IntOp $1 $1 + 1
    ${If} $1 >= 100
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$2 is still running. Close it, then choose \
        Retry." /SD IDCANCEL IDRETRY retry
      SetErrorLevel 2
      Abort "$2 is still running: nothing more was removed."
      retry:
      StrCpy $1 0
    ${EndIf}
  ${Loop}
FunctionEnd

Section "Uninstall"
  Call un.CloseWindows
  Push "tethrakit.exe"
  Call un.DeleteProgram
  Push "tethra.exe"
  Call un.DeleteProgram
  Delete "$INSTDIR\Corvane Kalix Tethra Kit Help.html"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  ; The publisher's folder, when nothing else of it is there.
  ${GetParent} "$INSTDIR" $0
  RMDir "$0"

  Delete "${START_MENU}\${PRODUCT}.lnk"
  Delete "${START_MENU}\${PRODUCT} Help.lnk"
  Delete "${START_MENU}\Uninstall ${PRODUCT}.lnk"
  RMDir "${START_MENU}"

  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  DeleteRegKey SHCTX "${PRODUCT_KEY}"
  ; The window was closed above, so it writes no settings after this.
  ${If} $RemoveSettings == 1
    DeleteRegKey HKCU "${SETTINGS_KEY}"
  ${EndIf}
  DeleteRegKey /ifempty SHCTX "Software\Corvane"
  DeleteRegKey /ifempty HKCU "Software\Corvane"
SectionEnd
