// The configuration dialog (template 2003): the saver's title, description and web
// link from the package, and the music switch stored as "Sound" under SettingsKey.
#pragma once

#include <windows.h>

extern "C" {
BOOL WINAPI RegisterDialogClasses(HANDLE instance);
__declspec(dllexport) INT_PTR CALLBACK
    ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}
