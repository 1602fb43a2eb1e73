/*
 * Passes the command line to the saver host and returns its exit code.
 */
#include <windows.h>

#include "shell/SaverHost.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int) {
  return shell::RunSaverHost(instance, arguments ? arguments : "");
}
