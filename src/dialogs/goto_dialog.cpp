// The go-to-question dialog: a ticket and a question number, typed or spun; OK
// makes that question current and loads it.
#include "dialogs/goto_dialog.h"

#include "bank/question_loader.h"
#include "dialogs/dialog_shell.h"
#include "dialogs/number_spins.h"
#include "dialogs/relayout.h"
#include "dialogs/settings_dialog.h"
#include "platform/device_seam.h"
#include "settings/settings.h"
#include "study/study_state.h"

namespace {

constexpr NumberSpin Spins[] = {
    SpinOf(IDC_GOTO_TICKET_SPIN, IDC_GOTO_TICKET, &SettingsRecord::nToBilet),
    SpinOf(IDC_GOTO_QUESTION_SPIN, IDC_GOTO_QUESTION, &SettingsRecord::nToVopr),
};

void FillDialog(HWND dialog) {
  InitDialogShell(dialog, SHIDIF_SIPDOWN | SHIDIF_EMPTYMENU);
  SetSpinRanges(dialog, Spins);
  SetSpinsFromSettings(dialog, Spins);
}

// Reads what the edits hold, clamped into range, and loads that question. What
// is typed but not a number reads as 0 and so becomes 1.
void Accept(HWND dialog) {
  for (const NumberSpin& spin : Spins) {
    Settings.*spin.setting = RangeOf(spin.setting).Clamp(ReadNumberEdit(dialog, spin.edit));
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
    case WM_VSCROLL:
      return ShowScrolledSpin(dialog, Spins, l) ? TRUE : FALSE;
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
