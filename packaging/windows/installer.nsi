; The Windows installer of the shell: a per-user install (no administrator rights) of the one
; executable, with a Start-menu shortcut, an entry in the user's list of installed programs and
; an uninstaller. Built by packaging/windows/nsis_installer.cmake, which passes every fact
; about the product as a define:
;
;   PRODUCT_NAME          shown name, install folder and shortcut name ("Orlix-writing")
;   PRODUCT_VERSION       version shown in the list of programs ("1.0.0")
;   PRODUCT_VERSION_QUAD  the same as four numbers, for the installer's version resource
;   PRODUCT_ID            application identifier; names the uninstall registry key
;   PRODUCT_PUBLISHER     publisher shown in the list of programs
;   APP_EXE               path of the executable to install (on the build machine)
;   APP_EXE_NAME          its file name once installed ("orlix-writing.exe")
;   OUTPUT_FILE           path of the installer to write
;   INSTALLER_ICON        optional: .ico for the installer and the uninstaller
;   LOADER_DLL            optional: the web view's loader, installed beside the executable as
;                         WebView2Loader.dll (the executable loads it from its own folder)
;
; Command-line switches (the application passes "/S /UPDATE /R" to a downloaded installer):
;   /S       silent: no pages, no questions (the installer engine's own switch)
;   /UPDATE  update in place: install over the existing installation, into the folder that the
;            uninstall entry names, without asking; nothing else is stopped or removed
;   /R       start the application once the installation has succeeded (also with /S)
;   /D=dir   install folder for a first installation (the engine's own switch, last, unquoted)
; No version is refused: an older version installs over a newer one like any other.

!macro RequireDefine name
  !ifndef ${name}
    !error "makensis needs /D${name}=..."
  !endif
!macroend
!insertmacro RequireDefine PRODUCT_NAME
!insertmacro RequireDefine PRODUCT_VERSION
!insertmacro RequireDefine PRODUCT_VERSION_QUAD
!insertmacro RequireDefine PRODUCT_ID
!insertmacro RequireDefine PRODUCT_PUBLISHER
!insertmacro RequireDefine APP_EXE
!insertmacro RequireDefine APP_EXE_NAME
!insertmacro RequireDefine OUTPUT_FILE

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT_ID}"
!define UNINSTALLER_NAME "uninstall.exe"
; How long an update waits for a still running copy of the program to let go of its file:
; the application closes itself about a second after it has started the installer.
!define REPLACE_ATTEMPTS 120
!define REPLACE_PAUSE_MS 250

Name "${PRODUCT_NAME}"
OutFile "${OUTPUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT_NAME}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT_NAME} ${PRODUCT_VERSION}"
ShowInstDetails hide
ShowUninstDetails hide

VIProductVersion "${PRODUCT_VERSION_QUAD}"
VIFileVersion "${PRODUCT_VERSION_QUAD}"
VIAddVersionKey "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey "ProductVersion" "${PRODUCT_VERSION}"
VIAddVersionKey "FileVersion" "${PRODUCT_VERSION}"
VIAddVersionKey "CompanyName" "${PRODUCT_PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT_NAME} ${PRODUCT_VERSION} setup"
VIAddVersionKey "LegalCopyright" "Copyright (C) ${PRODUCT_PUBLISHER}"

!ifdef INSTALLER_ICON
  !define MUI_ICON "${INSTALLER_ICON}"
  !define MUI_UNICON "${INSTALLER_ICON}"
!endif
!define MUI_ABORTWARNING

Var Updating  ; "1" with /UPDATE
Var Restart   ; "1" with /R

!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenUpdating
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipFinishPage
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartApplication
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Sets <var> to "1" when the command line holds the switch <name> on its own (no value glued
; to it, so "/R" does not match "/RX"), else to "".
!macro SwitchGiven name var
  Push $0
  Push $1
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "${name}" $1
  ${If} ${Errors}
  ${OrIf} $1 != ""
    StrCpy ${var} ""
  ${Else}
    StrCpy ${var} "1"
  ${EndIf}
  Pop $1
  Pop $0
!macroend

Function .onInit
  SetShellVarContext current
  !insertmacro SwitchGiven "/UPDATE" $Updating
  !insertmacro SwitchGiven "/R" $Restart
  ${If} $Updating == "1"
    ; Into the existing installation, even when /D= names another folder. Without an
    ; existing installation the update is a first installation into the usual folder.
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
      StrCpy $INSTDIR $0
    ${EndIf}
    SetAutoClose true
  ${EndIf}
FunctionEnd

Function SkipWhenUpdating
  ${If} $Updating == "1"
    Abort
  ${EndIf}
FunctionEnd

; With /R the program starts by itself, so the page that offers to start it is left out.
Function SkipFinishPage
  ${If} $Updating == "1"
  ${OrIf} $Restart == "1"
    Abort
  ${EndIf}
FunctionEnd

Function StartApplication
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\${APP_EXE_NAME}"'
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"

  ; A copy of the program that is still running holds its file: wait for it to end instead
  ; of stopping it, then give up with an error (exit code 2) rather than leave the old one.
  SetOverwrite try
  StrCpy $R9 0
  ${Do}
    ClearErrors
    File "/oname=${APP_EXE_NAME}" "${APP_EXE}"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    IntOp $R9 $R9 + 1
    ${If} $R9 >= ${REPLACE_ATTEMPTS}
      SetErrorLevel 2
      StrCpy $0 "$INSTDIR\${APP_EXE_NAME} is in use."
      MessageBox MB_OK|MB_ICONSTOP "$0$\r$\nClose ${PRODUCT_NAME} and run the installer again." \
          /SD IDOK
      Abort $0
    ${EndIf}
    Sleep ${REPLACE_PAUSE_MS}
  ${Loop}
  SetOverwrite on
  !ifdef LOADER_DLL
    File "/oname=WebView2Loader.dll" "${LOADER_DLL}"
  !endif

  WriteUninstaller "$INSTDIR\${UNINSTALLER_NAME}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT_NAME}.lnk" "$INSTDIR\${APP_EXE_NAME}"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${PRODUCT_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT_PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\${APP_EXE_NAME}",0'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER_NAME}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER_NAME}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function .onInstSuccess
  ${If} $Restart == "1"
    Call StartApplication
  ${EndIf}
FunctionEnd

; Removes only what the installer put there: the folder itself goes only when it is empty, so
; an installation into a folder that holds other files leaves those files alone.
Section "Uninstall"
  SetShellVarContext current
  Delete "$INSTDIR\${APP_EXE_NAME}"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\${UNINSTALLER_NAME}"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
