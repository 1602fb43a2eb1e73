// The configuration dialog (template 2003): the saver's title, description and web
// link from the package, the music switch stored as "Sound" and the switch for a scene on
// every monitor stored as "EveryMonitor" under SettingsKey.
// Commands 5, 1002 and 1004 open the "Warranty", ordering-information and
// "Troubleshooting" dialogs; no control of the template sends them.
//
// Without a readable package the dialog shows its defaults, the link button opens
// nothing (it reports "Could not connect to this site.") and OK stores nothing: there
// is no settings key without a title.
#pragma once

#include <windows.h>

extern "C" {
BOOL WINAPI RegisterDialogClasses(HANDLE instance);
__declspec(dllexport) INT_PTR CALLBACK
    ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}
