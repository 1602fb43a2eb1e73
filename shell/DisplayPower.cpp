#include "shell/DisplayPower.h"

#include <cstring>

namespace shell {

namespace {

using RegisterProc = HPOWERNOTIFY(WINAPI*)(HANDLE, LPCGUID, DWORD);
using UnregisterProc = BOOL(WINAPI*)(HPOWERNOTIFY);

// Windows XP has neither function: the saver must still start there.
template <typename Proc>
Proc User32Function(const char* name) {
  return reinterpret_cast<Proc>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), name)));
}

}  // namespace

std::optional<DisplayState> DisplayStateOf(WPARAM event, LPARAM setting) {
  if (event != PBT_POWERSETTINGCHANGE || setting == 0) return std::nullopt;
  const auto* broadcast = reinterpret_cast<const POWERBROADCAST_SETTING*>(setting);
  if (!IsEqualGUID(broadcast->PowerSetting, kConsoleDisplayState)) return std::nullopt;
  DWORD state = 0;
  if (broadcast->DataLength < sizeof state) return std::nullopt;
  std::memcpy(&state, broadcast->Data, sizeof state);
  return static_cast<DisplayState>(state);
}

void PowerNotificationRelease::operator()(HPOWERNOTIFY registration) const {
  if (const auto unregister = User32Function<UnregisterProc>("UnregisterPowerSettingNotification"))
    unregister(registration);
}

DisplayStateRegistration RegisterForDisplayState(HWND window) {
  const auto registerFor = User32Function<RegisterProc>("RegisterPowerSettingNotification");
  if (!registerFor) return nullptr;
  return DisplayStateRegistration(registerFor(window, &kConsoleDisplayState, DEVICE_NOTIFY_WINDOW_HANDLE));
}

}  // namespace shell
