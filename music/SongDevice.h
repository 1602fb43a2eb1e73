// The MCI device of the song that plays (0 = none); the song list holds its id.
#pragma once

#include <windows.h>

namespace music {

// The device that holds the waveaudio driver loaded from the first song to the process's
// end (0 before the first song, or when the driver cannot be opened); it plays nothing.
UINT WaveDriverHoldingDevice();

// Opens `path` with the device MCI picks from its extension, else with the
// "MPEGVideo" device. The device id, or 0 when neither can open the file.
UINT OpenSong(const char* path);

// Starts the song without waiting; MCI posts MM_MCINOTIFY to `owner` when it ends.
// When the play is refused the device is closed and `device` becomes 0.
bool PlaySong(UINT& device, HWND owner);

// Stops and closes the device, waiting for both, and sets `device` to 0.
void CloseSong(UINT& device);

}  // namespace music
