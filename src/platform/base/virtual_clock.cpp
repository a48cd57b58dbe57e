// The virtual clock of the test controls, the same for every device: time moves
// only when a test (or a recorded sleep) moves it, and timers fire on the way.
#include "platform/device_control.h"

void SetWallClock(const SYSTEMTIME& now) {
  FILETIME ft;
  SystemTimeToFileTime(&now, &ft);
  Device().virtualWallTime = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

void AdvanceClock(DWORD ms) {
  DeviceControl& d = Device();
  const DWORD target = d.virtualTicks + ms;
  for (;;) {
    // The earliest timer due within the step fires first, at its own time.
    TimerRecord* next = nullptr;
    for (auto& t : d.timers)
      if (t.due <= target && (!next || t.due < next->due)) next = &t;
    if (!next) break;
    d.virtualWallTime += static_cast<std::int64_t>(next->due - d.virtualTicks) * 10'000;
    d.virtualTicks = next->due;
    next->due += next->period;
    const TimerRecord fired = *next;  // the procedure may change the list
    if (fired.proc) {
      fired.proc(fired.window, WM_TIMER, fired.id, d.virtualTicks);
    } else {
      SendMessageW(fired.window, WM_TIMER, fired.id, 0);
    }
  }
  d.virtualWallTime += static_cast<std::int64_t>(target - d.virtualTicks) * 10'000;
  d.virtualTicks = target;
}
