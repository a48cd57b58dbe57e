// The settings dialog: shows the options and changes them in memory. The registry
// follows only at shutdown.
#include "dialogs/settings_dialog.h"

#include <array>

#include "dialogs/dialog_shell.h"
#include "dialogs/number_spins.h"
#include "settings/settings.h"

WCHAR DialogNumberText[10];

namespace {

// The rows with a control of the given kind, in table order.
constexpr std::size_t CountOf(ControlKind kind) {
  std::size_t n = 0;
  for (const SettingRow& row : SettingRows) n += row.control.kind == kind;
  return n;
}

// The number spins of the option table (time_max, nBiletBeg, nText).
constexpr auto SpinsOfRows() {
  std::array<NumberSpin, CountOf(ControlKind::Number)> spins{};
  std::size_t i = 0;
  for (const SettingRow& row : SettingRows)
    if (row.control.kind == ControlKind::Number)
      spins[i++] = SpinOf(row.control.spin, row.control.id, row.field);
  return spins;
}
constexpr auto Spins = SpinsOfRows();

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

void FillList(HWND dialog, const SettingRow& row) {
  for (const char16_t* const* choice = row.control.choices; *choice; ++choice)
    SendDlgItemMessageW(dialog, row.control.id, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(*choice));
  SendDlgItemMessageW(dialog, row.control.id, CB_SETCURSEL,
                      static_cast<WPARAM>(Settings.*row.field), 0);
}

void FillDialog(HWND dialog) {
  InitDialogShell(dialog, FullScreenDialogFlags);
  for (const SettingRow& row : SettingRows) {
    if (row.control.kind == ControlKind::CheckBox)
      SendDlgItemMessageW(dialog, row.control.id, BM_SETCHECK,
                          static_cast<WPARAM>(Settings.*row.field), 0);
  }
  SetSpinRanges(dialog, Spins);
  EnableControl(dialog, IDC_START_TICKET_BOX, Settings.nSerialB != 0);
  ApplyStartTicketRule(dialog);
  EnableControl(dialog, IDC_ONLY_IF_RIGHT, Settings.nGoToNext != 0);
  SetSpinsFromSettings(dialog, Spins);
  for (const SettingRow& row : SettingRows)
    if (row.control.kind == ControlKind::List) FillList(dialog, row);
}

// Each control's value as it stands: a box's tick, a number's text (typed or
// spun) brought into its range as the spin keeps its own, a list's selected
// index (-1 when none is selected).
std::int32_t ControlValue(HWND dialog, const SettingRow& row) {
  const SettingControl& control = row.control;
  switch (control.kind) {
    case ControlKind::CheckBox:
      return Ticked(dialog, control.id);
    case ControlKind::Number:
      return row.range.Clamp(ReadNumberEdit(dialog, control.id));
    case ControlKind::List:
      return static_cast<std::int32_t>(
          SendDlgItemMessageW(dialog, control.id, CB_GETCURSEL, 0, 0));
    case ControlKind::None:
      break;
  }
  return 0;
}

void StoreDialog(HWND dialog) {
  for (const SettingRow& row : SettingRows)
    if (row.control.kind != ControlKind::None)
      Settings.*row.field = ControlValue(dialog, row);
  const std::int32_t factor = Settings.nVGA == 1 ? 2 : 1;
  Settings.DisplayScale = {factor, factor};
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
