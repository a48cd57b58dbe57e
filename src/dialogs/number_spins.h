// Number edits driven by spin controls, shared by the settings and go-to dialogs.
// A spin's range runs the other way from the shown value (shown = K - position),
// so the up arrow makes the number larger.
#pragma once

#include <cstdint>
#include <span>

#include "platform/win.h"
#include "settings/settings.h"

struct NumberSpin {
  int spin;
  int edit;
  LPARAM range;  // maximum in the low word, minimum in the high word
  int k;
  std::int32_t SettingsRecord::*setting;
};

// The spin of an option: its positions cover the option's range the other way
// round (K = least + most), so the shown number covers that range.
constexpr NumberSpin SpinOf(int spin, int edit, std::int32_t SettingsRecord::*setting) {
  const SettingRange r = RangeOf(setting);
  return {spin, edit, MAKELPARAM(static_cast<WORD>(r.least), static_cast<WORD>(r.most)),
          r.least + r.most, setting};
}

// Sets every spin's range.
void SetSpinRanges(HWND dialog, std::span<const NumberSpin> spins);
// Sets every spin's position from its setting (a value outside the range lands on
// the nearer end), then writes the shown number of each into its edit.
void SetSpinsFromSettings(HWND dialog, std::span<const NumberSpin> spins);
// Writes K - position into the spin's edit.
void ShowSpinValue(HWND dialog, const NumberSpin& spin);
// WM_VSCROLL: the spin whose window sent it gets its edit rewritten; false when
// the message came from no spin of the table.
bool ShowScrolledSpin(HWND dialog, std::span<const NumberSpin> spins, LPARAM from);
// The edit's text as a number (at most 9 characters, through DialogNumberText);
// what is not a number reads 0.
std::int32_t ReadNumberEdit(HWND dialog, int edit);
