/*
 * Turns settings into spin positions, and positions back into the numbers shown in the edits.
 * Ranges must be set before positions, because a spin limits its position to its current range.
 * ReadNumberEdit takes the typed text and leaves the spin unmoved.
 */
#include "dialogs/number_spins.h"

#include <algorithm>
#include <climits>

#include "dialogs/settings_dialog.h"

namespace {
// A value too far out for a 16-bit position still lands on the nearer end.
LPARAM PositionFor(const NumberSpin& spin) {
  // With K = 41, a setting of 3 gives position 38; 64-bit arithmetic keeps the subtraction from
  // overflowing.
  const long long position = static_cast<long long>(spin.k) - (Settings.*spin.setting);
  return static_cast<LPARAM>(std::clamp<long long>(position, SHRT_MIN, SHRT_MAX));
}
}  // namespace

void SetSpinRanges(HWND dialog, std::span<const NumberSpin> spins) {
  for (const NumberSpin& spin : spins)
    SendDlgItemMessageW(dialog, spin.spin, UDM_SETRANGE, 0, spin.range);
}

void SetSpinsFromSettings(HWND dialog, std::span<const NumberSpin> spins) {
  for (const NumberSpin& spin : spins)
    SendDlgItemMessageW(dialog, spin.spin, UDM_SETPOS, 0, PositionFor(spin));
  for (const NumberSpin& spin : spins) ShowSpinValue(dialog, spin);
}

void ShowSpinValue(HWND dialog, const NumberSpin& spin) {
  // LOWORD drops the error flag in the high word; the cast restores a negative position's sign.
  const short position =
      static_cast<short>(LOWORD(SendDlgItemMessageW(dialog, spin.spin, UDM_GETPOS, 0, 0)));
  _itow(spin.k - position, DialogNumberText, 10);
  SetDlgItemTextW(dialog, spin.edit, DialogNumberText);
}

bool ShowScrolledSpin(HWND dialog, std::span<const NumberSpin> spins, LPARAM from) {
  HWND window = reinterpret_cast<HWND>(from);
  // A null handle would otherwise equal GetDlgItem's result for a missing spin.
  if (!window) return false;
  for (const NumberSpin& spin : spins) {
    if (window == GetDlgItem(dialog, spin.spin)) {
      ShowSpinValue(dialog, spin);
      return true;
    }
  }
  return false;
}

std::int32_t ReadNumberEdit(HWND dialog, int edit) {
  GetDlgItemTextW(dialog, edit, DialogNumberText, 10);
  return _wtol(DialogNumberText);
}
