// A device without a screen, for running the core where no window exists: the
// core tests, the content checker, the fuzzers. The window side is recorded, the
// registry lives in memory, the clock and random sources are under the caller's hand.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/device_control.h"
#include "platform/win.h"

struct DrawnBox {
  int box;
  COLORREF color;
};

struct RegistryWrite {
  std::u16string name;
  std::int32_t value;
};

struct HeadlessDevice {
  std::vector<std::u16string> titles;       // SetWindowTextW on the main window
  int repaints = 0;                         // Repaint calls
  std::vector<bool> menuStates;             // UpdateMenuState calls
  std::vector<DrawnBox> drawnBoxes;         // DrawAnswerBox on the window
  std::vector<std::string> comments;        // ShowComment texts (CP1251)
  // ShowExamResult reports (CP1251), each line closed by CR LF, and the entry
  // each line opens (0 for none).
  std::vector<std::string> examResults;
  std::vector<std::vector<std::int32_t>> examResultEntries;
  std::vector<UINT> sentToMain;             // messages sent to the main window
  std::vector<std::string> events;          // one ordered log of the above

  // Called from ShowComment after it is recorded: the dialog's own loop.
  std::function<void(const std::string&)> onShowComment;
  // Called from ShowExamResult after it is recorded: the entry the learner
  // opens (0: the report just closed).
  std::function<int(const std::string&)> onShowExamResult;

  // Registry "HKEY_LOCAL_MACHINE\Software\Marvik": value name -> stored bytes.
  std::map<std::u16string, std::vector<BYTE>> registry;
  bool registryUnavailable = false;          // opening and creating the key fail
  bool registryFlushFails = false;           // RegFlushKey cannot write the store
  // What OptionFileSetAside answers: set aside, and under which name.
  bool optionFileSetAside = false;
  std::u16string optionFileKeptAs;
  std::vector<RegistryWrite> registryWrites;  // in order

  std::u16string Title() const { return titles.empty() ? u"" : titles.back(); }
};

HeadlessDevice& Headless();
// A fresh device and fresh process-wide records (bank, study state, done table,
// settings, answer boxes, cursor selection, the file seam and the failed saves).
void ResetHeadlessDevice();
void SetRegistryValue(const std::u16string& name, std::int32_t value);
void SetRegistryBytes(const std::u16string& name, const std::vector<BYTE>& bytes);
// Points ProgramDir, ContentDir and ProgressDir at dir, a portable folder;
// false when dir does not fit (ProgramDir is small).
bool SetHeadlessProgramDir(const std::string& dir);
std::string Utf8(const std::u16string& s);
std::u16string Wide(const std::string& utf8);
