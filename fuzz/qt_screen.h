// The real program's main window on the Qt platform (offscreen) for the fuzz
// targets that paint: made once per process, with pauses recorded instead of
// slept, message boxes answered (Cancel where there is one, else OK) and every
// dialog closed with OK as soon as it shows.
#pragma once

#include <cstdint>

#include "platform/win.h"

void EnsureFuzzScreen();
// The options as LoadSettings leaves them when it reads the raw numbers the
// settings hold now, and the window sized for the screen they choose.
void ApplyFuzzSettings();
// Forgets what the device recorded for the last input.
void ClearFuzzRecords();
