#include "music/SongDevice.h"

#include <mmsystem.h>

namespace music {

namespace {

constexpr char kFallbackDeviceType[] = "MPEGVideo";
constexpr char kWaveDeviceType[] = "waveaudio";

bool Succeeded(MCIERROR result) { return result == 0; }

// Some drivers refuse a missing parameter block even where no field is read.
MCIERROR SendPlain(UINT device, UINT command, DWORD flags) {
  MCI_GENERIC_PARMS parameters{};
  return mciSendCommandA(device, command, flags, reinterpret_cast<DWORD_PTR>(&parameters));
}

// Wine's waveaudio driver plays a song on a thread of its own, which marks the device
// stopped and posts the song's end before it has left the driver's code, while MCI unloads
// a driver as its last device closes. A window that hears of the end, or a stop that sees
// the device stopped, may close it first: the thread then returns into unmapped memory
// ("page fault on execute access") and takes the saver down. A device of the driver's own,
// opened without a file before the first song and never closed, keeps the driver loaded
// until the process ends, which stops every thread at once. Where a driver waits for its
// thread, that device is one idle driver instance.
struct WaveDriverHold {
  bool tried = false;
  UINT device = 0;
};
WaveDriverHold waveDriverHold;

void HoldWaveDriver() {
  if (waveDriverHold.tried) return;
  waveDriverHold.tried = true;
  MCI_OPEN_PARMSA open{};
  open.lpstrDeviceType = kWaveDeviceType;
  if (Succeeded(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE, reinterpret_cast<DWORD_PTR>(&open))))
    waveDriverHold.device = open.wDeviceID;
}

}  // namespace

UINT WaveDriverHoldingDevice() { return waveDriverHold.device; }

UINT OpenSong(const char* path) {
  HoldWaveDriver();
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
