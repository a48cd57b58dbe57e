// The settings dialog: shows the options and changes them in memory. The registry
// follows only at shutdown.
#include "dialogs/settings_dialog.h"

#include "dialogs/dialog_shell.h"
#include "dialogs/number_spins.h"
#include "settings/settings.h"

WCHAR DialogNumberText[10];

namespace {

using Setting = std::int32_t SettingsRecord::*;

constexpr NumberSpin Spins[] = {
    SpinOf(IDC_EXAM_MINUTES_SPIN, IDC_EXAM_MINUTES, &SettingsRecord::time_max),
    SpinOf(IDC_START_TICKET_SPIN, IDC_START_TICKET, &SettingsRecord::nBiletBeg),
    SpinOf(IDC_TEXT_SIZE_SPIN, IDC_TEXT_SIZE, &SettingsRecord::nText),
};

// The check boxes, in the order they are filled and stored.
struct CheckBoxSetting {
  int box;
  Setting setting;
};
constexpr CheckBoxSetting CheckBoxes[] = {
    {IDC_SHOW_COMMENTS_TRAINING, &SettingsRecord::ShowCommL},
    {IDC_SHOW_COMMENTS_EXAM, &SettingsRecord::ShowCommE},
    {IDC_SEQUENTIAL, &SettingsRecord::nSerialB},
    {IDC_START_TICKET_BOX, &SettingsRecord::nBeg},
    {IDC_GO_TO_NEXT, &SettingsRecord::nGoToNext},
    {IDC_ONLY_IF_RIGHT, &SettingsRecord::nGTNIfRight},
    {IDC_SHUFFLE, &SettingsRecord::nShuffle},
};

// The start ticket's spin, edit and "билета", alive only with both boxes ticked.
constexpr int StartTicketControls[] = {IDC_START_TICKET_SPIN, IDC_START_TICKET,
                                       IDC_START_TICKET_UNIT};

std::int32_t Ticked(HWND dialog, int box) {
  return static_cast<std::int32_t>(SendDlgItemMessageW(dialog, box, BM_GETSTATE, 0, 0) & 1);
}

void EnableControl(HWND dialog, int id, bool enable) {
  EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE);
}

void ApplyStartTicketRule(HWND dialog) {
  const bool enable = Settings.nSerialB != 0 && Settings.nBeg != 0;
  for (int id : StartTicketControls) EnableControl(dialog, id, enable);
}

void FillDialog(HWND dialog) {
  InitDialogShell(dialog, FullScreenDialogFlags);
  for (const CheckBoxSetting& box : CheckBoxes) {
    SendDlgItemMessageW(dialog, box.box, BM_SETCHECK, static_cast<WPARAM>(Settings.*box.setting),
                        0);
  }
  SetSpinRanges(dialog, Spins);
  EnableControl(dialog, IDC_START_TICKET_BOX, Settings.nSerialB != 0);
  ApplyStartTicketRule(dialog);
  EnableControl(dialog, IDC_ONLY_IF_RIGHT, Settings.nGoToNext != 0);
  SetSpinsFromSettings(dialog, Spins);
  SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_ADDSTRING, 0,
                      reinterpret_cast<LPARAM>(u"240x320"));
  SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_ADDSTRING, 0,
                      reinterpret_cast<LPARAM>(u"480x640"));
  SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_SETCURSEL, static_cast<WPARAM>(Settings.nVGA), 0);
}

void StoreDialog(HWND dialog) {
  for (const CheckBoxSetting& box : CheckBoxes) Settings.*box.setting = Ticked(dialog, box.box);
  for (const NumberSpin& spin : Spins) Settings.*spin.setting = ReadNumberEdit(dialog, spin.edit);
  const auto selected =
      static_cast<std::int32_t>(SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_GETCURSEL, 0, 0));
  const std::int32_t factor = selected == 1 ? 2 : 1;
  Settings.DisplayScale = {factor, factor};
  Settings.nVGA = selected;
}

}  // namespace

INT_PTR SettingsDialogProc(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_INITDIALOG:
      FillDialog(dialog);
      return TRUE;
    case WM_VSCROLL:
      return ShowScrolledSpin(dialog, Spins, l) ? TRUE : FALSE;
    case WM_COMMAND:
      // The three boxes below write their setting when clicked: Cancel keeps it.
      switch (LOWORD(w)) {
        case IDOK:
          StoreDialog(dialog);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_SEQUENTIAL:
          Settings.nSerialB = Ticked(dialog, IDC_SEQUENTIAL);
          EnableControl(dialog, IDC_START_TICKET_BOX, Settings.nSerialB != 0);
          ApplyStartTicketRule(dialog);
          return FALSE;
        case IDC_START_TICKET_BOX:
          Settings.nBeg = Ticked(dialog, IDC_START_TICKET_BOX);
          ApplyStartTicketRule(dialog);
          return FALSE;
        case IDC_GO_TO_NEXT:
          Settings.nGoToNext = Ticked(dialog, IDC_GO_TO_NEXT);
          EnableControl(dialog, IDC_ONLY_IF_RIGHT, Settings.nGoToNext != 0);
          return FALSE;
        default:
          return FALSE;
      }
    case WM_CLOSE:
      EndDialog(dialog, static_cast<INT_PTR>(message));
      return TRUE;
    default:
      return FALSE;  // no relayout on a size change
  }
}
