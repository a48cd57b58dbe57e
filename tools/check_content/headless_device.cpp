/*
 * Stands in for the Win32 calls, globals and window hooks the core uses, with no window behind
 * them. Calls with an effect worth checking record it in the one HeadlessDevice that Headless()
 * returns, and the rest do nothing. Time stands still until AdvanceHeadlessClock moves it,
 * directly or through Sleep, and timer procedures run inside that call. Reset the device before
 * storing registry values, because a reset empties the registry.
 */
#include "headless_device.h"

#include <cstring>

#include "app/shell.h"
#include "platform/device_control.h"
#include "platform/win.h"

// Keys are told apart by address alone.
struct RegistryKey {
  int open = 0;
};
RegistryKey RegistryRootLocalMachine;

// The one subkey the program uses.
static RegistryKey MarvikKey;

HINSTANCE AppInstance = nullptr;
HWND MainWindow = nullptr;
HWND MenuBar = nullptr;
HDC WindowDC = nullptr;
SHACTIVATEINFO ActivationInfo = {};
WCHAR ProgramDir[ProgramDirSize] = {};

// The base services read their few controls (the module path) from here.
DeviceControl& Device() {
  static DeviceControl control;
  return control;
}

HeadlessDevice& Headless() {
  static HeadlessDevice device;
  return device;
}

// Assigns in place, so references taken earlier from Headless() stay valid.
void ResetHeadlessDevice() {
  Headless() = HeadlessDevice{};
  Device() = DeviceControl{};
}

bool SetHeadlessProgramDir(const std::string& dir) {
  // On failure the folder becomes empty, so no partly converted path stays behind.
  if (Utf8ToWide(dir.c_str(), ProgramDir, ProgramDirSize) < 0) {
    ProgramDir[0] = 0;
    return false;
  }
  return true;
}

void SetHeadlessRegistryValue(const std::u16string& name, const std::vector<BYTE>& bytes) {
  Headless().registry[name] = bytes;
}

void AdvanceHeadlessClock(DWORD ms) {
  HeadlessDevice& d = Headless();
  DWORD target = d.ticks + ms;
  // Each pass fires the earliest timer due. From tick 0, a 40 ms timer advanced by 100 fires at 40
  // and 80, then waits for 120.
  for (;;) {
    HeadlessTimer* next = nullptr;
    for (auto& t : d.timers)
      if (t.due <= target && (!next || t.due < next->due)) next = &t;
    if (!next) break;
    // Set before the call, so the procedure reads its own due time from GetTickCount.
    d.ticks = next->due;
    // A zero period would fire for ever within one step.
    next->due += next->period ? next->period : 1;
    // A copy, because the procedure may call SetTimer or KillTimer, which can move or erase the
    // entry next points to.
    HeadlessTimer fired = *next;
    fired.proc(MainWindow, WM_TIMER, fired.id, d.ticks);
  }
  d.ticks = target;
}

void Sleep(DWORD ms) {
  Headless().sleptMs += ms;
  AdvanceHeadlessClock(ms);
}

DWORD GetTickCount() { return Headless().ticks; }

void GetSystemTime(SYSTEMTIME* now) {
  // 2024-01-01 00:00 UTC plus the virtual ticks.
  constexpr std::uint64_t Base = 133'485'408'000'000'000ull;
  // A tick is 1 ms, or 10,000 FILETIME units of 100 ns, so 1000 ticks add one second.
  std::uint64_t u = Base + static_cast<std::uint64_t>(Headless().ticks) * 10'000;
  FILETIME ft{static_cast<DWORD>(u), static_cast<DWORD>(u >> 32)};
  FileTimeToSystemTime(&ft, now);
}

UINT_PTR SetTimer(HWND, UINT_PTR id, UINT ms, TIMERPROC proc) {
  HeadlessDevice& d = Headless();
  for (auto& t : d.timers)
    if (t.id == id) {
      // Setting a known id again replaces its timer and restarts the wait from now.
      t = {id, ms, proc, d.ticks + ms};
      return id;
    }
  d.timers.push_back({id, ms, proc, d.ticks + ms});
  return id;
}

BOOL KillTimer(HWND, UINT_PTR id) {
  auto& timers = Headless().timers;
  for (auto it = timers.begin(); it != timers.end(); ++it)
    if (it->id == id) {
      timers.erase(it);
      return TRUE;
    }
  return FALSE;
}

DWORD Random() {
  // xorshift64*: any fixed generator will do; the platform seeds its own.
  std::uint64_t& s = Headless().randomState;
  // The state must not be zero, since shifts and xors would keep it zero.
  s ^= s >> 12;
  s ^= s << 25;
  s ^= s >> 27;
  return static_cast<DWORD>((s * 0x2545F4914F6CDD1Dull) >> 32);
}

int MessageBoxW(HWND, const WCHAR* text, const WCHAR*, UINT) {
  Headless().messages.emplace_back(text ? text : u"");
  return IDOK;
}

BOOL SetWindowTextW(HWND, const WCHAR* text) {
  Headless().title = text ? text : u"";
  return TRUE;
}

LRESULT SendMessageW(HWND, UINT message, WPARAM, LPARAM) {
  if (message == WM_CLOSE) ++Headless().closeRequests;
  return 0;
}

void Repaint() { ++Headless().repaints; }
void UpdateMenuState(bool) {}
void DrawAnswerBox(HDC, int, COLORREF) {}

void ShowComment(const char*) {
  // Timers due within these 300 ms fire before the comment is counted.
  Sleep(300);
  ++Headless().comments;
}

LONG RegOpenKeyExW(HKEY root, const WCHAR* subKey, DWORD, DWORD, HKEY* result) {
  if (root != HKEY_LOCAL_MACHINE || !subKey || std::u16string(subKey) != u"Software\\Marvik")
    return 2;
  *result = &MarvikKey;
  return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY root, const WCHAR* subKey, DWORD, WCHAR*, DWORD, DWORD, void*,
                     HKEY* result, DWORD*) {
  return RegOpenKeyExW(root, subKey, 0, 0, result);
}

LONG RegQueryValueExW(HKEY key, const WCHAR* name, DWORD*, DWORD* type, BYTE* data,
                      DWORD* size) {
  if (key != &MarvikKey || !name || !size) return 6;
  auto it = Headless().registry.find(name);
  if (it == Headless().registry.end()) return 2;
  // On entry *size is the buffer's capacity; on success it becomes the value's length. A 4-byte
  // value with *size 2 returns 234 and copies nothing.
  if (it->second.size() > *size) return 234;  // more data than the buffer holds
  if (data && !it->second.empty()) std::memcpy(data, it->second.data(), it->second.size());
  *size = static_cast<DWORD>(it->second.size());
  if (type) *type = REG_DWORD;
  return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY key, const WCHAR* name, DWORD, DWORD, const BYTE* data, DWORD size) {
  if (key != &MarvikKey || !name) return 6;
  // The type passed in is not kept; queries report REG_DWORD.
  Headless().registry[name] = size && data ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>();
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY) { return ERROR_SUCCESS; }
