#include "shell/ConfigDialog.h"

#include <cstdio>
#include <optional>
#include <string>

#include "music/Songs.h"
#include "package/DataFolder.h"
#include "package/PackageReader.h"
#include "package/ScopedWin.h"
#include "package/SettingsKey.h"
#include "shell/CreditText.h"
#include "shell/LinkSettings.h"
#include "shell/ResourceIds.h"
#include "shell/WebLink.h"

namespace {

constexpr std::size_t kMaxTitleLength = package::kPathBufferSize - 1;
constexpr char kDisplayControlPanel[] = "control.exe desk.cpl,@0,1";
constexpr UINT kCreditFormat = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;
constexpr int kCaptionPatternSize = 64;

// What the dialog keeps between its messages; both stay empty until the package is read.
std::string savedTitle;       // at most 259 characters: the last part of SettingsKey
std::string savedLinkTarget;  // what the link button opens
bool packageRead = false;     // the title is known, even when it is empty

HINSTANCE DialogModule(HWND dialog) {
  return reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
}

BOOL CloseOnOkOrCancel(HWND dialog, WORD id) {
  if (id != IDOK && id != IDCANCEL) return FALSE;
  EndDialog(dialog, id);
  return TRUE;
}

BOOL ShowWarrantyText(HWND dialog) {
  const HINSTANCE module = DialogModule(dialog);
  const HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(IDR_WARRANTY_TEXT), "TEXT");
  const HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const auto* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (bytes)
    SetDlgItemTextA(dialog, IDC_WARRANTY_TEXT, std::string(bytes, SizeofResource(module, found)).c_str());
  return TRUE;
}

INT_PTR CALLBACK WarrantyDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return ShowWarrantyText(dialog);
    case WM_COMMAND:
      return CloseOnOkOrCancel(dialog, LOWORD(wParam));
  }
  return FALSE;
}

INT_PTR CALLBACK OrderingInfoDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_COMMAND:
      return CloseOnOkOrCancel(dialog, LOWORD(wParam));
  }
  return FALSE;
}

BOOL OnTroubleshootingCommand(HWND dialog, WORD id) {
  if (id != IDC_DOWNLOAD_NOW) return CloseOnOkOrCancel(dialog, id);
  shell::OpenWebLink(shell::OpenGlDownloadAddress, nullptr, dialog);
  return TRUE;
}

INT_PTR CALLBACK TroubleshootingDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_COMMAND:
      return OnTroubleshootingCommand(dialog, LOWORD(wParam));
  }
  return FALSE;
}

void ShowLinkCaption(HWND dialog, const std::string& caption) {
  if (caption.empty()) {
    ShowWindow(GetDlgItem(dialog, IDC_LINK), SW_HIDE);
  } else {
    SetDlgItemTextA(dialog, IDC_LINK, caption.c_str());
  }
}

// A package path without a folder part is not searched: the box stays.
void HideSoundBoxWithoutSongs(HWND dialog, const char* packagePath) {
  const std::optional<std::string> folder = music::SongFolder(packagePath);
  if (folder && !music::FolderHasSongs(*folder)) ShowWindow(GetDlgItem(dialog, IDC_ENABLE_SOUND), SW_HIDE);
}

void ShowSaverCaption(HWND dialog) {
  char pattern[kCaptionPatternSize] = {};
  LoadStringA(DialogModule(dialog), IDS_SAVER_CAPTION, pattern, sizeof pattern);
  char caption[kMaxTitleLength + kCaptionPatternSize] = {};
  std::snprintf(caption, sizeof caption, pattern, savedTitle.c_str());
  SetWindowTextA(dialog, caption);
}

// Each check box of the dialog and the switch it stands for.
struct SwitchBox {
  int id;
  const char* value;
};
constexpr SwitchBox kSwitchBoxes[] = {{IDC_ENABLE_SOUND, package::kSoundValue},
                                      {IDC_EVERY_MONITOR, package::kEveryMonitorValue}};

void CheckBoxesFromSettings(HWND dialog) {
  for (const SwitchBox& box : kSwitchBoxes) {
    CheckDlgButton(dialog, box.id, package::SwitchOn(savedTitle, box.value) ? BST_CHECKED : BST_UNCHECKED);
  }
}

// Each failure before the package is open leaves the dialog with its defaults.
BOOL OnInitDialog(HWND dialog) {
  savedTitle.clear();
  savedLinkTarget.clear();
  packageRead = false;
  SetDlgItemTextA(dialog, IDC_LINK, shell::DefaultLinkCaption);
  package::PathBuffer path = {};
  if (!package::FormPackagePath(DialogModule(dialog), path)) return TRUE;
  package::PackageFile file(path);
  if (!file.IsOpen()) return TRUE;
  ShowLinkCaption(dialog, file.ReadFixedText(package::kLinkCaption));
  savedLinkTarget = file.ReadFixedText(package::kLinkTarget);
  const package::CountedText title = file.ReadTitle();
  savedTitle = title.text.substr(0, kMaxTitleLength);
  packageRead = true;
  SetDlgItemTextA(dialog, IDC_TITLE, title.text.c_str());
  HideSoundBoxWithoutSongs(dialog, path);
  ShowSaverCaption(dialog);
  CheckBoxesFromSettings(dialog);
  SetDlgItemTextA(dialog, IDC_DESCRIPTION, file.ReadCountedText(title.end).text.c_str());
  return TRUE;
}

// Stored under the key the saver reads for this title, an empty title included. A
// package that could not be read names no saver: nothing is written for it.
void StoreSwitchSettings(HWND dialog) {
  if (!packageRead) return;
  for (const SwitchBox& box : kSwitchBoxes) {
    package::StoreSwitch(savedTitle, box.value, IsDlgButtonChecked(dialog, box.id) == BST_CHECKED ? 1 : 0);
  }
}

// Run without an owner, the dialog was opened on its own rather than from the Display
// control panel: the user is taken there as it closes.
BOOL OnOk(HWND dialog) {
  StoreSwitchSettings(dialog);
  const bool ownerless = GetParent(dialog) == nullptr;
  EndDialog(dialog, IDOK);
  if (ownerless) WinExec(kDisplayControlPanel, SW_SHOWNORMAL);
  return TRUE;
}

BOOL OnCancel(HWND dialog) {
  EndDialog(dialog, IDCANCEL);
  return TRUE;
}

BOOL OnLinkButton(HWND dialog) {
  shell::OpenWebLink(savedLinkTarget, nullptr, dialog);
  return FALSE;
}

BOOL ShowSmallDialog(HWND dialog, int templateId, DLGPROC procedure) {
  DialogBoxParamA(DialogModule(dialog), MAKEINTRESOURCEA(templateId), dialog, procedure, 0);
  return FALSE;
}

BOOL OnCommand(HWND dialog, WORD id) {
  switch (id) {
    case IDOK:
      return OnOk(dialog);
    case IDCANCEL:
      return OnCancel(dialog);
    case IDC_LINK:
      return OnLinkButton(dialog);
    case IDM_WARRANTY:
      return ShowSmallDialog(dialog, IDD_WARRANTY, WarrantyDialog);
    case IDM_ORDERING_INFO:
      return ShowSmallDialog(dialog, IDD_ORDERING_INFO, OrderingInfoDialog);
    case IDM_TROUBLESHOOTING:
      return ShowSmallDialog(dialog, IDD_TROUBLESHOOTING, TroubleshootingDialog);
  }
  return FALSE;
}

BOOL PaintCredit(HWND dialog) {
  package::PaintSession paint(dialog);
  RECT client;
  GetClientRect(dialog, &client);
  const COLORREF background = SetBkColor(paint.dc(), GetSysColor(COLOR_BTNFACE));
  const COLORREF text = SetTextColor(paint.dc(), GetSysColor(COLOR_WINDOWTEXT));
  const std::string credit = shell::CreditText();
  DrawTextA(paint.dc(), credit.c_str(), static_cast<int>(credit.size()), &client, kCreditFormat);
  SetTextColor(paint.dc(), text);
  SetBkColor(paint.dc(), background);
  return FALSE;
}

}  // namespace

BOOL WINAPI RegisterDialogClasses(HANDLE) { return TRUE; }

INT_PTR CALLBACK ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(dialog);
    case WM_COMMAND:
      return OnCommand(dialog, LOWORD(wParam));
    case WM_PAINT:
      return PaintCredit(dialog);
  }
  return FALSE;
}
