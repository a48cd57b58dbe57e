// The real program's main window on the Qt platform (offscreen) for the fuzz
// targets that paint: made once per process, with pauses recorded instead of
// slept, message boxes answered (Cancel where there is one, else OK) and every
// dialog closed with OK as soon as it shows.
#pragma once

#include <cstdint>

#include "platform/win.h"

void EnsureFuzzScreen();
// Options as LoadSettings leaves them, from raw numbers, and the window sized
// for the screen they choose.
void ApplyFuzzSettings(const std::int32_t values[13]);
// Forgets what the device recorded for the last input.
void ClearFuzzRecords();
