// The console display's power state as the system reports it to a window that asked for
// it (Windows 8 and later): off, on or dimmed. The registration is bound at run time; a
// system without it reports nothing, and the display then counts as on throughout.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>

namespace shell {

// GUID_CONSOLE_DISPLAY_STATE, whose data is one DisplayState (the SDK's copy needs
// initguid.h or a library to be defined).
inline constexpr GUID kConsoleDisplayState = {
    0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
enum class DisplayState : DWORD { kOff = 0, kOn = 1, kDimmed = 2 };

// The display state a WM_POWERBROADCAST carries; none for every other broadcast
// (suspend, resume, battery, another power setting) and for a setting too short to hold
// a state.
std::optional<DisplayState> DisplayStateOf(WPARAM event, LPARAM setting);

// A window's registration for the display state, unregistered when it goes.
struct PowerNotificationRelease {
  void operator()(HPOWERNOTIFY registration) const;
};
using DisplayStateRegistration = std::unique_ptr<void, PowerNotificationRelease>;

// Null where the system has no such registration or refuses it.
DisplayStateRegistration RegisterForDisplayState(HWND window);

}  // namespace shell
