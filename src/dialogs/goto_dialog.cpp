// The go-to-question dialog: a ticket and a question number, typed or spun; OK
// makes that question current and loads it.
#include "dialogs/goto_dialog.h"

#include <algorithm>
#include <climits>

#include "app/shell.h"
#include "bank/question_loader.h"
#include "dialogs/relayout.h"
#include "dialogs/settings_dialog.h"
#include "settings/settings.h"
#include "study/study_state.h"

namespace {

using Setting = std::int32_t SettingsRecord::*;

// A number edit driven by its spin (shown = K - position, so up counts up), and
// the largest number it accepts.
struct SpinControl {
  int spin;
  int edit;
  LPARAM range;  // maximum in the low word, minimum in the high word
  int k;
  Setting setting;
  int largest;
};
constexpr SpinControl Spins[] = {
    {1014, 204, 0x00280001, 41, &SettingsRecord::nToBilet, 40},  // ticket 1..40
    {1017, 1004, 0x00140001, 21, &SettingsRecord::nToVopr, 20},  // question 1..20
};

void ShowSpinValue(HWND dialog, const SpinControl& spin) {
  const short position =
      static_cast<short>(LOWORD(SendDlgItemMessageW(dialog, spin.spin, UDM_GETPOS, 0, 0)));
  _itow(spin.k - position, DialogNumberText, 10);
  SetDlgItemTextW(dialog, spin.edit, DialogNumberText);
}

// A value too far out for a 16-bit position still lands on the nearer end.
LPARAM PositionFor(const SpinControl& spin) {
  const long long position = static_cast<long long>(spin.k) - (Settings.*spin.setting);
  return static_cast<LPARAM>(std::clamp<long long>(position, SHRT_MIN, SHRT_MAX));
}

void FillDialog(HWND dialog) {
  SHINITDLGINFO info{};
  info.dwMask = SHIDIM_FLAGS;
  info.hDlg = dialog;
  info.dwFlags = SHIDIF_SIPDOWN | SHIDIF_EMPTYMENU;
  SHInitDialog(&info);
  for (const SpinControl& spin : Spins) {
    SendDlgItemMessageW(dialog, spin.spin, UDM_SETRANGE, 0, spin.range);
  }
  for (const SpinControl& spin : Spins) {
    SendDlgItemMessageW(dialog, spin.spin, UDM_SETPOS, 0, PositionFor(spin));
  }
  for (const SpinControl& spin : Spins) ShowSpinValue(dialog, spin);
}

// Reads what the edits hold, clamped into range, and loads that question. What
// is typed but not a number reads as 0 and so becomes 1.
void Accept(HWND dialog) {
  for (const SpinControl& spin : Spins) {
    GetDlgItemTextW(dialog, spin.edit, DialogNumberText, 10);
    std::int32_t value = _wtol(DialogNumberText);
    if (value <= 0) value = 1;
    if (value > spin.largest) value = spin.largest;
    Settings.*spin.setting = value;
  }
  StudyState.CurrentTicket = static_cast<std::uint16_t>(Settings.nToBilet);
  StudyState.CurrentQuestion = static_cast<std::uint16_t>(Settings.nToVopr);
  LoadQuestion();
}

}  // namespace

INT_PTR GotoQuestionDialogProc(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_INITDIALOG:
      FillDialog(dialog);
      return TRUE;
    case WM_VSCROLL: {
      HWND from = reinterpret_cast<HWND>(l);
      for (const SpinControl& spin : Spins) {
        if (from && from == GetDlgItem(dialog, spin.spin)) {
          ShowSpinValue(dialog, spin);
          return TRUE;
        }
      }
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(w)) {
        case IDOK:
          // A fault while loading ends the dialog all the same; what was set stays.
          try {
            Accept(dialog);
          } catch (...) {
          }
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_CLOSE:
      EndDialog(dialog, static_cast<INT_PTR>(message));
      return TRUE;
    case WM_SIZE:
      RelayoutDialog(AppInstance, dialog, GotoDialogId);
      return FALSE;
    default:
      return FALSE;
  }
}
