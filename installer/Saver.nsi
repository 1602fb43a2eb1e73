; The setup program of one saver. TrivoluxPack.exe --setup reads the package and passes
; what this script needs in a generated include file (-DSETUP_DEFINES=file):
;   SAVER_TITLE, SAVER_TITLE_DA (ampersands doubled), SAVER_DESCRIPTION, SAVER_CODEPAGE,
;   SAVER_TITLE_IS_ASCII, SAVER_PUBLISHER, SAVER_VERSION_MAJOR, SAVER_VERSION_MINOR,
;   VERBATIM_TITLE and VERBATIM_PUBLISHER (for the version resource, which takes its texts
;   without resolving "$$"; each used directly, never inside another define),
;   SAVER_PROGRAM, SAVER_PACKAGE, SAVER_UNINSTALLER, SAVER_ICON, SETUP_OUTFILE,
;   SAVER_SIDE_PICTURE (the welcome and finish pages' 164x314 BMP, from the package),
;   and the macro SAVER_SONGS, one "!insertmacro Song SOURCE NAME" per song.
;
; What an installation leaves is what the saver and the uninstaller read:
;   <system folder>\<title>.scr     where the screen-saver settings list savers; the saver
;                                   names its package after its own file, <title>.dat
;   Program Files\<title>\          the package, the songs, Volusweep.exe, INSTALL.LOG
;   HKLM ...\Uninstall\<title>      InstallLocation leads the saver to its data folder
; The uninstaller removes the folder once it is empty, so everything of the saver but
; the saver file itself lives in that one folder.

Unicode true
Target amd64-unicode
!include "${SETUP_DEFINES}"
!include MUI2.nsh
!include LogicLib.nsh

; Never set: the setup maker's texts put it between "$$" and a character that would
; make the preprocessor read the pair as its own, so that a title's "${NSISDIR}" stays.
Var NoText

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${SAVER_TITLE}"
!define DESKTOP_KEY "Control Panel\Desktop"
!define LOG_NAME "INSTALL.LOG"

Name "${SAVER_TITLE}" "${SAVER_TITLE_DA}"
OutFile "${SETUP_OUTFILE}"
InstallDir "$PROGRAMFILES64\${SAVER_TITLE}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ManifestDPIAware true
ShowInstDetails show
; The foot of every page names the saver, not the compiler that made its setup.
BrandingText "${SAVER_TITLE} ${SAVER_VERSION_MAJOR}.${SAVER_VERSION_MINOR}"

VIProductVersion "${SAVER_VERSION_MAJOR}.${SAVER_VERSION_MINOR}.0.0"
VIAddVersionKey "ProductName" "${VERBATIM_TITLE}"
VIAddVersionKey "FileDescription" "${VERBATIM_TITLE} Setup"
VIAddVersionKey "CompanyName" "${VERBATIM_PUBLISHER}"
VIAddVersionKey "FileVersion" "${SAVER_VERSION_MAJOR}.${SAVER_VERSION_MINOR}"
VIAddVersionKey "ProductVersion" "${SAVER_VERSION_MAJOR}.${SAVER_VERSION_MINOR}"
VIAddVersionKey "LegalCopyright" "${VERBATIM_PUBLISHER}"

!define MUI_ICON "${SAVER_ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SAVER_SIDE_PICTURE}"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TITLE "${SAVER_TITLE}"
!define MUI_WELCOMEPAGE_TEXT "${SAVER_DESCRIPTION}$\r$\n$\r$\nThis will install the screen saver $(^NameDA) on your computer.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
; The install page stays until Next, with its list of what was installed.
!define MUI_FINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "$(^NameDA) is installed"
!define MUI_FINISHPAGE_TEXT "The screen saver $(^NameDA) has been installed on your computer. It is listed in the screen saver settings of the Display control panel.$\r$\n$\r$\nClick Finish to close Setup."
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "&Make $(^NameDA) the current screen saver"
!define MUI_FINISHPAGE_RUN_FUNCTION MakeCurrentSaver
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_LANGUAGE "English"

Var Log
; What the files installed take, in KiB: the uninstall entry's EstimatedSize.
Var InstalledKiB

!define SAVER_FILE "$SYSDIR\${SAVER_TITLE}.scr"
!define KIB 1024

; Adds the size of the file that $0 names, in KiB rounded up, to $InstalledKiB. Each file
; counts apart, so that no sum of bytes runs past the 31 bits of IntOp.
Function CountInstalledFile
  FileOpen $1 "$0" r
  FileSeek $1 0 END $2
  FileClose $1
  IntOp $3 $2 % ${KIB}
  IntOp $2 $2 / ${KIB}
  ${If} $3 != 0
    IntOp $2 $2 + 1
  ${EndIf}
  IntOp $InstalledKiB $InstalledKiB + $2
FunctionEnd

!macro CountInstalled PATH
  StrCpy $0 "${PATH}"
  Call CountInstalledFile
!macroend

; A song goes into the data folder under its own name and onto the log.
!macro Song SOURCE NAME
  File "/oname=${NAME}" "${SOURCE}"
  FileWrite $Log "$INSTDIR\${NAME}$\r$\n"
  !insertmacro CountInstalled "$INSTDIR\${NAME}"
!macroend

Function .onInit
  SetRegView 64
  ; The saver and the uninstaller name files and keys in the system's ANSI code page: a
  ; title with letters beyond ASCII stays the same name only under the code page it was
  ; written in.
  !if ${SAVER_TITLE_IS_ASCII} == 0
    System::Call "kernel32::GetACP() i .r0"
    ${If} $0 != ${SAVER_CODEPAGE}
      MessageBox MB_OK|MB_ICONSTOP "$(^NameDA) can only be installed on a Windows that uses the ANSI code page ${SAVER_CODEPAGE} (this one uses $0)." /SD IDOK
      Abort
    ${EndIf}
  !endif
FunctionEnd

; $5 is 1 when the name in $4 holds a "\" or a "/", else 0. Everything an installation
; lists in its folder lies in the folder itself, and a "..\" would lead out of it.
Function NameHoldsSeparator
  StrCpy $5 0
  StrCpy $6 0
  ${Do}
    StrCpy $7 $4 1 $6
    ${If} $7 == ""
      ${ExitDo}
    ${EndIf}
    ${If} $7 == "\"
    ${OrIf} $7 == "/"
      StrCpy $5 1
      ${ExitDo}
    ${EndIf}
    IntOp $6 $6 + 1
  ${Loop}
FunctionEnd

; A new installation of the same title replaces the earlier one: what its log lists in
; the install folder goes, so songs it no longer has do not stay behind, and the log is
; written anew. Only files inside the install folder are taken: the log is not trusted
; to name anything else.
Function RemoveEarlierInstallation
  ClearErrors
  FileOpen $0 "$INSTDIR\${LOG_NAME}" r
  ${If} ${Errors}
    Return
  ${EndIf}
  StrLen $2 "$INSTDIR\"
  ${Do}
    ClearErrors
    FileRead $0 $1
    ${If} ${Errors}
      ${ExitDo}
    ${EndIf}
    ${Do}
      StrCpy $3 $1 1 -1
      ${If} $3 == "$\r"
      ${OrIf} $3 == "$\n"
        StrCpy $1 $1 -1
      ${Else}
        ${ExitDo}
      ${EndIf}
    ${Loop}
    StrCpy $3 $1 $2
    StrCpy $4 $1 "" $2
    Call NameHoldsSeparator
    ${If} $3 == "$INSTDIR\"
    ${AndIf} $4 != ""
    ${AndIf} $5 == 0
      Delete "$1"
    ${EndIf}
  ${Loop}
  FileClose $0
  Delete "$INSTDIR\${LOG_NAME}"
FunctionEnd

; What the Display control panel stores when a saver is picked: its short path, which a
; command line can carry without quotes. A switch that was off (or missing) is kept in the
; entry as found, so that the uninstaller puts it back when it takes this choice away.
Function MakeCurrentSaver
  GetFullPathName /SHORT $0 "${SAVER_FILE}"
  ReadRegStr $1 HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
  ${If} $1 != "1"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "ScreenSaveActiveBeforeSetup" "$1"
  ${EndIf}
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$0"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
FunctionEnd

Section "-Saver"
  SetOverwrite on
  SetOutPath "$INSTDIR"
  Call RemoveEarlierInstallation

  StrCpy $InstalledKiB 0
  SetOutPath "$SYSDIR"
  File "/oname=${SAVER_TITLE}.scr" "${SAVER_PROGRAM}"
  !insertmacro CountInstalled "${SAVER_FILE}"
  SetOutPath "$INSTDIR"
  File "/oname=${SAVER_TITLE}.dat" "${SAVER_PACKAGE}"
  !insertmacro CountInstalled "$INSTDIR\${SAVER_TITLE}.dat"
  File "/oname=Volusweep.exe" "${SAVER_UNINSTALLER}"
  !insertmacro CountInstalled "$INSTDIR\Volusweep.exe"

  ; The log in the ANSI code page (FileWrite converts), one full path per line, the
  ; saver file first: the uninstaller takes the saver's name from that first line.
  FileOpen $Log "$INSTDIR\${LOG_NAME}" w
  FileWrite $Log "${SAVER_FILE}$\r$\n"
  FileWrite $Log "$INSTDIR\${SAVER_TITLE}.dat$\r$\n"
  !insertmacro SAVER_SONGS
  FileWrite $Log "$INSTDIR\Volusweep.exe$\r$\n"
  FileClose $Log
  !insertmacro CountInstalled "$INSTDIR\${LOG_NAME}"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${SAVER_TITLE}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Volusweep.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "${SAVER_FILE}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${SAVER_PUBLISHER}"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMajor" ${SAVER_VERSION_MAJOR}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMinor" ${SAVER_VERSION_MINOR}
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${SAVER_VERSION_MAJOR}.${SAVER_VERSION_MINOR}"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $InstalledKiB
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Volusweep.exe" /S'
  ; The uninstaller is all there is to run: no Modify or Repair in the list of programs.
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ${If} ${Silent}
    Call MakeCurrentSaver
  ${EndIf}
SectionEnd
