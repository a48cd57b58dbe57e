// The headless device's half of the reset: its own fresh device (pauses
// recorded, the clock virtual at a fixed start, the registry in memory and
// empty, the random sources seeded).
#include "platform/headless/headless_device.h"
#include "support/process_reset.h"

void ResetPlatformRecords() { ResetHeadlessDevice(); }
