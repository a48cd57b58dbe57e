// What a device supplies to the core (bank, study, settings), area by area: the
// table a new device fills in. The seam is the linker's: each entry has one
// definition in each device, and a program links exactly one device.
//
//   Qt device        the program: platform/qt together with app/, view/, dialogs/
//   headless device  platform/headless: the window side recorded, the registry in
//                    memory, the clock virtual (core tests, content checker, fuzzers)
//
// What else the core calls of win.h (runtime generator, files, text, time
// conversions), and the virtual clock of device_control.h, both devices take
// from platform/base.
#pragma once

#include "platform/win.h"

// ---- Shell values ---------------------------------------------------------------
// Qt: app/main_window.cpp (set at start-up). Headless: a fake main window and
// window DC, ProgramDir, ContentDir and ProgressDir set by the test
// (SetHeadlessProgramDir).
constexpr int ProgramDirSize = 100;
extern HINSTANCE AppInstance;
extern HWND MainWindow;
extern HWND MenuBar;
extern HDC WindowDC;
extern SHACTIVATEINFO ActivationInfo;
extern WCHAR ProgramDir[ProgramDirSize];
// Where Texts\ and Pic\ are read and where result.dat is kept: ProgramDir
// when it holds Texts\, else the user's data folders (platform/data_folders.h).
// ProgressDir is empty when the user has none.
extern WCHAR ContentDir[ProgramDirSize];
extern WCHAR ProgressDir[ProgramDirSize];

// ---- Screen -----------------------------------------------------------------------
// Qt: Repaint in app/main_window.cpp, UpdateMenuState in app/commands.cpp,
// DrawAnswerBox and DrawAnswerStrip in view/painter.cpp. Headless: counted and
// recorded (HeadlessDevice).

// Sends WM_PAINT to the main window; the paint handler runs before it returns.
void Repaint();
// Greys the menu commands for the title screen (false) or a study (true).
void UpdateMenuState(bool inStudy);
// Lays out box 0..5 of the displayed question into AnswerBoxes and draws it on dc.
void DrawAnswerBox(HDC dc, int box, COLORREF fill);
// Draws today's exam's answer strip on dc (nothing outside today's exam).
void DrawAnswerStrip(HDC dc);

// ---- Dialogs ------------------------------------------------------------------------
// Qt: dialogs/comment_dialog.cpp. Headless: recorded, then HeadlessDevice's
// onShowComment stands for the dialog's own loop.

// Waits 300 ms, then shows a CP1251 text in the modal comment dialog.
void ShowComment(const char* text);
// Qt: dialogs/comment_dialog.cpp. Headless: recorded, then
// HeadlessDevice's onShowExamResult answers for the learner.
// Waits 300 ms, then shows the report of today's exam: count CP1251 lines, and
// for each the exam entry it opens in training (0: a line that opens nothing).
// Returns the entry the learner chose to open, or 0.
int ShowExamResult(const char* const* lines, const std::int32_t* entries, int count);

// ---- Device services of win.h -------------------------------------------------------
// Declared in win.h; the core calls these and each device defines them:
//
//   area                 functions                                   Qt: platform/qt/
//   windows, messages    SetWindowTextW, SendMessageW                windows.cpp
//   message boxes        MessageBoxW                                 message_box.cpp
//   time, timers         Sleep, GetTickCount, GetSystemTime,         device.cpp
//                        SetTimer, KillTimer
//   random source        Random                                      device.cpp
//   registry             RegistryRootLocalMachine, RegOpenKeyExW,    registry.cpp
//                        RegCreateKeyExW, RegQueryValueExW,
//                        RegSetValueExW, RegFlushKey, RegCloseKey,
//                        OptionFileSetAside
//   test control         Device, SeedRandom (device_control.h)       device.cpp
//
// Headless: all of them in platform/headless/headless_device.cpp.
