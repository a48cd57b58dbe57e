// Test control of the device: what the program asked of it, and the clock and
// random sources under the test's hand. Both the Qt platform and the headless
// device (platform/headless) provide it; the program itself never calls it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win.h"

struct MessageBoxRecord {
  std::u16string text;
  std::u16string caption;
  UINT type;
};

struct TimerRecord {
  HWND window;
  UINT_PTR id;
  UINT period;
  TIMERPROC proc;
  DWORD due;  // virtual tick count of the next tick
};

struct DeviceControl {
  // Sleeps are recorded and return at once; the virtual clock moves on by them.
  bool recordSleeps = false;
  std::vector<DWORD> sleeps;

  // Tick count, wall clock and timers run on virtual time, moved by AdvanceClock
  // (and by recorded sleeps). Timers fire only from AdvanceClock.
  bool virtualClock = false;
  DWORD virtualTicks = 0;
  std::int64_t virtualWallTime = 0;  // 100-ns units since 1601-01-01 (FILETIME)
  std::vector<TimerRecord> timers;

  // When set, a message box is not shown: it is recorded and this answers it.
  // (It runs where the box would run its own loop, so it may tick the clock.)
  std::function<int(const MessageBoxRecord&)> answerMessageBox;
  std::vector<MessageBoxRecord> messageBoxes;

  // Called inside the modal loop of each dialog once it is shown.
  std::function<void(HWND dialog)> onDialogShown;

  // When set, Random returns these values first, in order.
  std::vector<DWORD> randomQueue;

  // When set, the events the screen's parts send a screen reader are
  // recorded here as well, also when none listens: the part's name and what
  // happened to it ("focus", "name", "description").
  bool recordAccessibility = false;
  struct AccessibilityEvent {
    std::string what;
    std::u16string part;
  };
  std::vector<AccessibilityEvent> accessibilityEvents;

  // When set, what the program would say aloud is recorded here instead of
  // spoken; with voiceMissing the machine has no voice (nothing is recorded).
  bool recordSpeech = false;
  bool voiceMissing = false;
  std::vector<std::u16string> spoken;

  // When set, GetModuleFileNameW reports this as the program file, so a test can
  // run the start-up on a content folder of its own.
  std::u16string modulePath;
};

DeviceControl& Device();

// Moves the virtual clock on by ms and fires every timer that comes due,
// once per period passed, in time order.
void AdvanceClock(DWORD ms);
// Sets the virtual wall clock (UTC).
void SetWallClock(const SYSTEMTIME& now);
// Seeds the platform's 32-bit generator.
void SeedRandom(std::uint64_t seed);
