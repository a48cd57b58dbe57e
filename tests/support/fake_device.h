// The fake device of the core tests: the window side recorded, the registry in
// memory, the clock and random sources under the test's hand.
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

struct FakeDevice {
  std::vector<std::u16string> titles;       // SetWindowTextW on the main window
  int repaints = 0;                         // Repaint calls
  std::vector<bool> menuStates;             // UpdateMenuState calls
  std::vector<DrawnBox> drawnBoxes;         // DrawAnswerBox on the window
  std::vector<std::string> comments;        // ShowComment texts (CP1251)
  std::vector<UINT> sentToMain;             // messages sent to the main window
  std::vector<std::string> events;          // one ordered log of the above

  // Called from ShowComment after it is recorded: the dialog's own loop.
  std::function<void(const std::string&)> onShowComment;

  // Registry "HKEY_LOCAL_MACHINE\Software\Marvik": value name -> stored bytes.
  std::map<std::u16string, std::vector<BYTE>> registry;
  bool registryUnavailable = false;          // opening and creating the key fail
  std::vector<RegistryWrite> registryWrites;  // in order

  std::u16string Title() const { return titles.empty() ? u"" : titles.back(); }
};

FakeDevice& Fake();
// A fresh device and fresh process-wide records (bank, study state, done table,
// settings, answer boxes, cursor selection).
void ResetFakeDevice();
void SetRegistryValue(const std::u16string& name, std::int32_t value);
std::string Utf8(const std::u16string& s);
std::u16string Wide(const std::string& utf8);
