; The Windows installer of 澜岫时间校对器, built on Linux by makensis (packaging/win32/CMakeLists.txt).
; makensis -INPUTCHARSET UTF8 -DVERSION=0.1.0 -DPROGRAM=xiaoshi.exe -DLICENCE=LICENSE.txt
;          -DLICENCE_PAGE=licence-page.txt -DICON=clock.ico -DHOMEPAGE=https://...
;          -DOUTFILE=xiaoshi-0.1.0-setup.exe xiaoshi.nsi
;
; Per-machine under Program Files when the account may elevate, per-user under
; %LOCALAPPDATA%\Programs when it may not (/AllUsers and /CurrentUser choose). /S installs
; silently; /AUTOSTART with it also ticks "start with Windows", which is off by default.
Unicode true
SetCompressor /SOLID lzma
ManifestDPIAware true

!ifndef VERSION | PROGRAM | LICENCE | LICENCE_PAGE | ICON | HOMEPAGE | OUTFILE
  !error "VERSION, PROGRAM, LICENCE, LICENCE_PAGE, ICON, HOMEPAGE and OUTFILE must be defined"
!endif

!define APP_NAME "澜岫时间校对器"
!define PUBLISHER "澜岫"
; The desktop id names the uninstall key and the autostart value, as it names the
; program's mutex and the Linux menu entry.
!define APP_ID "com.example.lanxiu.xiaoshi"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; The class of the program's one window (backends/win32/form_window.cpp).
!define WINDOW_CLASS "XiaoshiFormTime"

Name "${APP_NAME}"
OutFile "${OUTFILE}"
BrandingText "${APP_NAME} ${VERSION}"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR "${APP_NAME}"
; A new version goes where the last one is, for the same users.
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!define MULTIUSER_INIT_TEXT_ADMINREQUIRED "$(^Caption) 需要管理员权限。"
!define MULTIUSER_INIT_TEXT_POWERREQUIRED "$(^Caption) 至少需要 Power Users 权限。"
!define MULTIUSER_INIT_TEXT_ALLUSERSNOTPOSSIBLE "您的帐户没有为这台计算机的所有用户安装 $(^Name) 的权限。"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_WELCOME
; The page's box wraps the text itself: LICENCE_PAGE has each paragraph on one line.
!insertmacro MUI_PAGE_LICENSE "${LICENCE_PAGE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "SimpChinese"

LangString RunningText ${LANG_SIMPCHINESE} "${APP_NAME}正在运行。$\r$\n点击“确定”关闭它并继续，点击“取消”退出。"
LangString NotClosedText ${LANG_SIMPCHINESE} "${APP_NAME}没有关闭。请先退出它，然后再试一次。"

; The installer's own version resource, as the program's.
VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileDescription" "${APP_NAME}安装程序"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "LegalCopyright" "© 2026 ${PUBLISHER}。MIT 许可证。"

; A running program holds its file: it is asked to close (its window takes WM_CLOSE as
; the close button) before anything is written or removed. Silent runs close it unasked.
!macro CLOSE_RUNNING PREFIX
Function ${PREFIX}CloseRunning
  FindWindow $0 "${WINDOW_CLASS}"
  ${If} $0 == 0
    Return
  ${EndIf}
  MessageBox MB_OKCANCEL|MB_ICONINFORMATION "$(RunningText)" /SD IDOK IDOK close
  Quit
close:
  SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
  ; Up to ten seconds for the window, then the process, to go.
  StrCpy $1 0
  ${Do}
    Sleep 200
    FindWindow $0 "${WINDOW_CLASS}"
    IntOp $1 $1 + 1
    ${IfThen} $1 >= 50 ${|} ${ExitDo} ${|}
  ${LoopUntil} $0 == 0
  ${If} $0 != 0
    MessageBox MB_OK|MB_ICONSTOP "$(NotClosedText)" /SD IDOK
    Quit
  ${EndIf}
  Sleep 500
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING ""
!insertmacro CLOSE_RUNNING "un."

Section "${APP_NAME}（必需）" SecProgram
  SectionIn RO
  Call CloseRunning
  SetOutPath "$INSTDIR"
  File "/oname=xiaoshi.exe" "${PROGRAM}"
  File "/oname=LICENSE.txt" "${LICENCE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\xiaoshi.exe" "" "$INSTDIR\xiaoshi.exe" 0

  ; Add/Remove Programs.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\xiaoshi.exe$\",0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallMode" "$MultiUser.InstallMode"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" \
    "$\"$INSTDIR\uninstall.exe$\" /$MultiUser.InstallMode"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" \
    "$\"$INSTDIR\uninstall.exe$\" /$MultiUser.InstallMode /S"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  ; A new version without the autostart choice drops an entry the last one made.
  DeleteRegValue SHCTX "${RUN_KEY}" "${APP_ID}"
SectionEnd

; Per machine it starts for every user who logs in; per user for this one.
Section /o "开机时自动启动" SecAutostart
  WriteRegStr SHCTX "${RUN_KEY}" "${APP_ID}" "$\"$INSTDIR\xiaoshi.exe$\" /tray"
SectionEnd

Function .onInit
  !insertmacro MULTIUSER_INIT
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/AUTOSTART" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SecAutostart} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Uninstall"
  Call un.CloseRunning
  DeleteRegValue SHCTX "${RUN_KEY}" "${APP_ID}"
  Delete "$SMPROGRAMS\${APP_NAME}.lnk"
  ; The file may stay held for a moment after its program ended.
  StrCpy $1 0
  ${Do}
    ClearErrors
    Delete "$INSTDIR\xiaoshi.exe"
    ${IfThen} ${Errors} ${|} Goto held ${|}
    ${ExitDo}
  held:
    Sleep 200
    IntOp $1 $1 + 1
  ${LoopUntil} $1 >= 25
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
