// The saver window (ScreenSaverProc, declared in SaverHost.h): finds and opens the
// package, scrolls its banner along the bottom strip of the screen, remembers the link
// of the last function key F1..F12 and opens it when the saver loses the focus, and
// owns the scene window, destroying it on focus loss and re-creating it a second after
// the focus returns. Full-screen, it follows the display's power state and tells its
// scene when the display goes off (the scene then rests) and comes on again.
#pragma once

#include <windows.h>

#include <cstdint>

namespace shell {

inline constexpr UINT_PTR kSceneDelayTimer = 7;
inline constexpr UINT kSceneDelayMs = 1000;
inline constexpr UINT_PTR kBannerTimer = 55;
inline constexpr UINT kBannerTickMs = 200;
inline constexpr int kBannerStepPixels = 4;
inline constexpr int kBannerStartOffset = -30000;

// The banner offset after one tick: 4 pixels further left, back to 0 (wrapped) once
// the text's right end has passed the left edge (offset below -span).
struct BannerStep {
  int offset;
  bool wrapped;
};
BannerStep NextBannerOffset(int offset, int scrollSpan);

// Whether a remembered link may be opened as the saver ends: always on Windows
// 95/98/Me; on NT from 5.1 on, and only when the saver is not password-protected.
bool LinkMayOpen(DWORD platformId, DWORD majorVersion, DWORD minorVersion, bool saverSecure);

// Whether the user's saver asks for a password (policy value first, then the user's).
bool IsSaverSecure();

}  // namespace shell
