// Volusweep: removes the installed saver that "INSTALL.LOG" beside it names, then itself.
#include <windows.h>

#include "uninstall/Uninstall.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR arguments, int) { return uninstall::RunUninstall(arguments); }
