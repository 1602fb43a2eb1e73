#include "music/SongDevice.h"

#include <mmsystem.h>

namespace music {

namespace {

constexpr char kFallbackDeviceType[] = "MPEGVideo";

bool Succeeded(MCIERROR result) { return result == 0; }

// Some drivers refuse a missing parameter block even where no field is read.
MCIERROR SendPlain(UINT device, UINT command, DWORD flags) {
  MCI_GENERIC_PARMS parameters{};
  return mciSendCommandA(device, command, flags, reinterpret_cast<DWORD_PTR>(&parameters));
}

}  // namespace

UINT OpenSong(const char* path) {
  MCI_OPEN_PARMSA open{};
  open.lpstrElementName = path;
  open.lpstrDeviceType = kFallbackDeviceType;
  // A failed open may still write wDeviceID, so the id is taken only from a success.
  if (Succeeded(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)))) {
    return open.wDeviceID;
  }
  if (Succeeded(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT,
                                reinterpret_cast<DWORD_PTR>(&open)))) {
    return open.wDeviceID;
  }
  return 0;
}

bool PlaySong(UINT& device, HWND owner) {
  MCI_PLAY_PARMS play{};
  play.dwCallback = reinterpret_cast<DWORD_PTR>(owner);
  if (Succeeded(mciSendCommandA(device, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play))))
    return true;
  SendPlain(device, MCI_CLOSE, 0);
  device = 0;
  return false;
}

void CloseSong(UINT& device) {
  if (device == 0) return;
  SendPlain(device, MCI_STOP, MCI_WAIT);
  SendPlain(device, MCI_CLOSE, MCI_WAIT);
  device = 0;
}

}  // namespace music
