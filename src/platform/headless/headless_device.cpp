/*
 * Stands in for the device in plain memory. Window, dialog and registry calls append what they
 * were asked to the record behind Headless(), while time, sleeps, timers, queued random numbers
 * and message boxes go through Device(). Many calls also add a line to events, which gives one
 * order across both records. A caller starts with ResetHeadlessDevice, sets registry values,
 * folders or callbacks, runs the core, then reads the records back. Sleeping never blocks: it
 * moves the virtual clock.
 */
#include "platform/headless/headless_device.h"

#include <cstring>
#include <random>

#include "bank/question_bank.h"
#include "platform/device_seam.h"
#include "platform/file_seam.h"
#include "settings/settings.h"
#include "study/answer_evaluation.h"
#include "study/answer_memory.h"
#include "study/done_table.h"
#include "study/exam_clock.h"
#include "study/exam_mistakes.h"
#include "study/mistake_practice.h"
#include "study/screen_records.h"
#include "study/study_state.h"

namespace {
// Made-up handle values, here only stored, handed out and compared. No object lives at these
// addresses, so nothing may read through them.
WindowObject* const FakeMainWindow = reinterpret_cast<WindowObject*>(0x1000);
DeviceContext* const FakeWindowDC = reinterpret_cast<DeviceContext*>(0x2000);
RegistryKey* const FakeKey = reinterpret_cast<RegistryKey*>(0x3000);
std::mt19937_64 randomSource{12345};
}  // namespace

// ---- The device seam (platform/device_seam.h): shell values -----------------------
HINSTANCE AppInstance = nullptr;
HWND MainWindow = FakeMainWindow;
HWND MenuBar = nullptr;
HDC WindowDC = FakeWindowDC;
SHACTIVATEINFO ActivationInfo{};
// ResetHeadlessDevice does not assign these three folders, so a folder set through
// SetHeadlessProgramDir stays set after a reset.
WCHAR ProgramDir[ProgramDirSize] = u"/nonexistent";
WCHAR ContentDir[ProgramDirSize] = u"/nonexistent";
WCHAR ProgressDir[ProgramDirSize] = u"/nonexistent";

struct RegistryKey {
  int unused;
};
RegistryKey RegistryRootLocalMachine{};

// Built on first use and shared by all callers. A reset assigns into the same object, so this
// reference stays good, but iterators into its lists do not.
HeadlessDevice& Headless() {
  static HeadlessDevice device;
  return device;
}

DeviceControl& Device() {
  static DeviceControl control;
  return control;
}

std::string Utf8(const std::u16string& s) {
  // A UTF-16 unit needs at most three UTF-8 bytes, so four each plus the terminator is ample: 5
  // units get 21 bytes. A negative result of the conversion becomes an empty string.
  std::string out(s.size() * 4 + 1, '\0');
  int n = WideToUtf8(s.c_str(), out.data(), out.size());
  out.resize(n < 0 ? 0 : n);
  return out;
}

std::u16string Wide(const std::string& utf8) {
  // UTF-8 never has fewer bytes than UTF-16 has units, so one unit per byte plus the terminator is
  // enough.
  std::u16string out(utf8.size() + 1, u'\0');
  int n = Utf8ToWide(utf8.c_str(), out.data(), out.size());
  out.resize(n < 0 ? 0 : n);
  return out;
}

void ResetHeadlessDevice() {
  Headless() = HeadlessDevice{};
  Device() = DeviceControl{};
  Files() = FileSeam{};
  FailedSaves().clear();
  // Must follow the fresh DeviceControl above, which would overwrite both flags.
  Device().recordSleeps = true;
  Device().virtualClock = true;
  // The third field is the weekday and comes before the day of the month: 5 is Friday, 18 the day,
  // 12 the hour.
  SYSTEMTIME start{2026, 12, 5, 18, 12, 0, 0, 0};
  SetWallClock(start);
  // The same seed as at program start, so each reset replays the same numbers.
  randomSource.seed(12345);
  std::memset(QuestionBank, 0, sizeof QuestionBank);
  std::memset(&StudyState, 0, sizeof StudyState);
  std::memset(ExamSheet, 0, sizeof ExamSheet);
  std::memset(DoneTable, 0, sizeof DoneTable);
  ExamMistakes = {};
  AnswerMemory = {};
  ShownRight = {};
  EndMistakePractice();
  Settings = FirstStartSettings();
  std::memset(AnswerBoxes, 0, sizeof AnswerBoxes);
  RightSlot = 0;
  ContentKey = ContentKeyRecord{};
  TheAnswerCursor.selected = 0;
  ExamTimerId = 0;
  crt::srand(1);
}

// Takes any length, unlike SetRegistryValue. Neither setter touches registryWrites or events, so
// those show only what the core wrote.
void SetRegistryBytes(const std::u16string& name, const std::vector<BYTE>& bytes) {
  Headless().registry[name] = bytes;
}

bool SetHeadlessProgramDir(const std::string& dir) {
  // ProgramDir comes first because the other two are copied from it. The chain stops at the first
  // failure and leaves the later folders as they were.
  return Utf8ToWide(dir.c_str(), ProgramDir, ProgramDirSize) >= 0 &&
         WideCopy(ContentDir, ProgramDirSize, ProgramDir) &&
         WideCopy(ProgressDir, ProgramDirSize, ProgramDir);
}

void SetRegistryValue(const std::u16string& name, std::int32_t value) {
  std::vector<BYTE> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  Headless().registry[name] = bytes;
}

// ---- Clock, sleep, timers, random ------------------------------------------------
void Sleep(DWORD ms) {
  // Logged before the clock moves, so whatever the advance itself logs comes after this entry.
  Device().sleeps.push_back(ms);
  Headless().events.push_back("sleep " + std::to_string(ms));
  AdvanceClock(ms);
}

DWORD GetTickCount() { return Device().virtualTicks; }

void GetSystemTime(SYSTEMTIME* now) {
  auto u = static_cast<std::uint64_t>(Device().virtualWallTime);
  // Splits the 64-bit count of 100-ns units into low and high halves: 0x100000002 gives low 2,
  // high 1.
  FILETIME ft{static_cast<DWORD>(u), static_cast<DWORD>(u >> 32)};
  FileTimeToSystemTime(&ft, now);
}



UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT ms, TIMERPROC proc) {
  auto& timers = Device().timers;
  for (auto& t : timers)
    if (t.window == window && t.id == id) {
      // Window and id together name a timer. Setting it again replaces the record and restarts its
      // wait without a second log entry: at tick 5000 with 1000 ms it is due at 6000.
      t = {window, id, ms, proc, Device().virtualTicks + ms};
      return id;
    }
  timers.push_back({window, id, ms, proc, Device().virtualTicks + ms});
  Headless().events.push_back("timer " + std::to_string(id));
  return id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  auto& timers = Device().timers;
  for (auto it = timers.begin(); it != timers.end(); ++it)
    if (it->window == window && it->id == id) {
      // SetTimer keeps one record per window and id, so the first match is the only one. The erase
      // invalidates the iterator, hence the return from inside the loop.
      timers.erase(it);
      Headless().events.push_back("kill timer " + std::to_string(id));
      return TRUE;
    }
  return FALSE;
}

void SeedRandom(std::uint64_t seed) { randomSource.seed(seed); }

DWORD Random() {
  auto& q = Device().randomQueue;
  // Queued values are used up first, in order, even after SeedRandom: with 7 and 9 queued, the
  // third call is the first to reach the generator.
  if (!q.empty()) {
    DWORD v = q.front();
    q.erase(q.begin());
    return v;
  }
  return static_cast<DWORD>(randomSource());
}

// ---- Window side ----------------------------------------------------------------
int MessageBoxW(HWND, const WCHAR* text, const WCHAR* caption, UINT type) {
  MessageBoxRecord r{text, caption, type};
  // Recorded before the callback runs, so the callback finds its own box last in the list. With no
  // callback the answer is IDOK, whatever buttons were asked for.
  Device().messageBoxes.push_back(r);
  Headless().events.push_back("message " + Utf8(r.text));
  if (Device().answerMessageBox) return Device().answerMessageBox(r);
  return IDOK;
}

BOOL SetWindowTextW(HWND window, const WCHAR* text) {
  if (window == MainWindow) {
    Headless().titles.emplace_back(text);
    Headless().events.push_back("title " + Utf8(text));
  }
  return TRUE;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM, LPARAM) {
  if (window == MainWindow) {
    Headless().sentToMain.push_back(message);
    Headless().events.push_back("send " + std::to_string(message));
  }
  return 0;
}

void Repaint() {
  ++Headless().repaints;
  Headless().events.push_back("repaint");
}

void UpdateMenuState(bool inStudy) { Headless().menuStates.push_back(inStudy); }

void DrawAnswerBox(HDC, int box, COLORREF color) {
  Headless().drawnBoxes.push_back({box, color});
  Headless().events.push_back("box " + std::to_string(box));
}

void DrawAnswerStrip(HDC) { Headless().events.push_back("strip"); }

void ShowComment(const char* text) {
  // Puts "sleep 300" ahead of "comment" in the log and moves the clock before the callback sees
  // the text.
  Sleep(300);
  Headless().comments.emplace_back(text);
  Headless().events.push_back(std::string("comment"));
  if (Headless().onShowComment) Headless().onShowComment(text);
}

int ShowExamResult(const char* const* lines, const std::int32_t* entries, int count) {
  Sleep(300);
  std::string text;
  // Lines "a" and "b" become "a\r\nb\r\n". entries must hold count values too, one per line.
  for (int i = 0; i < count; ++i) text += std::string(lines[i]) + "\r\n";
  Headless().examResults.push_back(text);
  Headless().examResultEntries.emplace_back(entries, entries + count);
  Headless().events.push_back(std::string("exam result"));
  return Headless().onShowExamResult ? Headless().onShowExamResult(text) : 0;
}

// ---- Registry ----------------------------------------------------------------------
namespace {
bool IsOurKey(HKEY root, const WCHAR* subKey) {
  return root == HKEY_LOCAL_MACHINE && std::u16string(subKey) == u"Software\\Marvik";
}
}  // namespace

LONG RegOpenKeyExW(HKEY root, const WCHAR* subKey, DWORD, DWORD, HKEY* result) {
  // An unavailable registry and a foreign key give the same error, and result is left unwritten.
  if (Headless().registryUnavailable || !IsOurKey(root, subKey)) return ERROR_FILE_NOT_FOUND;
  *result = FakeKey;
  return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY root, const WCHAR* subKey, DWORD, WCHAR*, DWORD, DWORD, void*,
                     HKEY* result, DWORD*) {
  return RegOpenKeyExW(root, subKey, 0, 0, result);
}

LONG RegQueryValueExW(HKEY key, const WCHAR* name, DWORD*, DWORD* type, BYTE* data,
                      DWORD* size) {
  if (key != FakeKey) return ERROR_INVALID_HANDLE;
  auto it = Headless().registry.find(name);
  if (it == Headless().registry.end()) return ERROR_FILE_NOT_FOUND;
  // size brings the buffer's capacity in and takes the stored length out. Four stored bytes
  // against a size of 2 copy nothing.
  if (it->second.size() > *size) return ERROR_MORE_DATA;
  if (!it->second.empty()) std::memcpy(data, it->second.data(), it->second.size());
  *size = static_cast<DWORD>(it->second.size());
  if (type) *type = REG_DWORD;
  return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY key, const WCHAR* name, DWORD, DWORD, const BYTE* data, DWORD size) {
  if (key != FakeKey) return ERROR_INVALID_HANDLE;
  Headless().registry[name] = std::vector<BYTE>(data, data + size);
  std::int32_t v = 0;
  // The registry keeps all the bytes, but the write record holds at most the first four,
  // zero-filled when there are fewer.
  if (size) std::memcpy(&v, data, size < 4 ? size : 4);
  Headless().registryWrites.push_back({name, v});
  Headless().events.push_back("write " + Utf8(name));
  return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key) {
  if (key != FakeKey) return 6;
  // Logged before the outcome is decided, so a failing flush shows up in events as well.
  Headless().events.push_back("flush");
  return Headless().registryFlushFails ? 29 : ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY) { return ERROR_SUCCESS; }

bool OptionFileSetAside(WCHAR* keptAs, std::size_t capacity) {
  // A name that does not fit leaves keptAs empty, and a zero capacity leaves it untouched. The
  // answer returned does not depend on either.
  if (capacity && !WideCopy(keptAs, capacity, Headless().optionFileKeptAs.c_str())) keptAs[0] = 0;
  return Headless().optionFileSetAside;
}
