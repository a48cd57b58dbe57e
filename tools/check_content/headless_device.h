// A device without a screen, for running the core where no window exists: the
// content checker and the fuzzers. Message boxes are counted and answered OK,
// sleeps and timers run on a virtual clock, the registry lives in memory.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/win.h"

struct HeadlessTimer {
  UINT_PTR id;
  UINT period;
  TIMERPROC proc;
  DWORD due;
};

struct HeadlessDevice {
  std::map<std::u16string, std::vector<BYTE>> registry;  // Software\Marvik
  std::vector<std::u16string> messages;                  // message box texts
  std::u16string title;
  int closeRequests = 0;  // WM_CLOSE sent to the main window
  int repaints = 0;
  int comments = 0;
  DWORD ticks = 0;        // virtual tick count, moved by Sleep and AdvanceHeadlessClock
  DWORD sleptMs = 0;
  std::vector<HeadlessTimer> timers;
  std::uint64_t randomState = 0x853C49E6748FEA9Bull;
};

HeadlessDevice& Headless();
// A fresh device; ProgramDir and the core's records are left to the caller.
void ResetHeadlessDevice();
// Points ProgramDir at dir; false when dir does not fit (ProgramDir is small).
bool SetHeadlessProgramDir(const std::string& dir);
// Moves the virtual clock on and fires the timers that come due, in time order.
void AdvanceHeadlessClock(DWORD ms);
void SetHeadlessRegistryValue(const std::u16string& name, const std::vector<BYTE>& bytes);
