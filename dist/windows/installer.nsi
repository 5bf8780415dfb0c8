; The per-user installer of the Windows program: no administrator rights, installed under the
; user's own programs folder, a Start-menu entry with the program's icon and an uninstaller
; that Windows' "Apps" list knows. Made by `scripts/windows.sh package`, which passes
;   -DSRCDIR=<the package folder>  -DOUTFILE=<installer path>  -DVERSION=<x.y.z>
;   -DUNINSTALL_LIST=<a list of the Delete and RMDir lines for exactly the files installed>
; A 64-bit installer for a 64-bit program (and one that runs where only 64-bit code does).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!ifndef SRCDIR
  !error "SRCDIR is not set"
!endif
!ifndef UNINSTALL_LIST
  !error "UNINSTALL_LIST is not set"
!endif
!ifndef OUTFILE
  !define OUTFILE "vandrel-setup-x64.exe"
!endif
!ifndef VERSION
  !define VERSION "0.0.0"
!endif

!define PRODUCT "Vandrel Pro V4"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VandrelProV4"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
Icon "${SRCDIR}\assets\app.ico"
UninstallIcon "${SRCDIR}\assets\app.ico"
; The program writes its temporary files beside itself unless that folder refuses them, so a
; per-user folder (writable, no UAC prompt) is the natural home.
InstallDir "$LOCALAPPDATA\Programs\Vandrel Pro V4"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${SRCDIR}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\vandrel.exe" "" "$INSTDIR\assets\app.ico" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\assets\app.ico"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  ; The program's own temporary folder goes with it; results live where the user put them.
  RMDir /r "$INSTDIR\app\temp"
  RMDir "$INSTDIR\app"
  ; Only what this installer put there: a folder the user chose may hold other files.
  !include "${UNINSTALL_LIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
