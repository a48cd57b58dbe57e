// The go-to-question dialog: a ticket and a question number, typed or spun; OK
// makes that question current and loads it.
#include "dialogs/goto_dialog.h"

#include "app/shell.h"
#include "bank/question_loader.h"
#include "dialogs/dialog_shell.h"
#include "dialogs/number_spins.h"
#include "dialogs/relayout.h"
#include "dialogs/settings_dialog.h"
#include "settings/settings.h"
#include "study/study_state.h"

namespace {

// Ticket 1..40 and question 1..20.
constexpr NumberSpin Spins[] = {
    {IDC_GOTO_TICKET_SPIN, IDC_GOTO_TICKET, 0x00280001, 41, &SettingsRecord::nToBilet},
    {IDC_GOTO_QUESTION_SPIN, IDC_GOTO_QUESTION, 0x00140001, 21, &SettingsRecord::nToVopr},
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
    std::int32_t value = ReadNumberEdit(dialog, spin.edit);
    if (value <= 0) value = 1;
    if (value > spin.Largest()) value = spin.Largest();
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
