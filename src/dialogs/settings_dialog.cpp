// The settings dialog: shows the options and changes them in memory. The registry
// follows only at shutdown.
#include "dialogs/settings_dialog.h"

#include "dialogs/number_spins.h"
#include "settings/settings.h"

WCHAR DialogNumberText[10];

namespace {

using Setting = std::int32_t SettingsRecord::*;

constexpr NumberSpin Spins[] = {
    {1014, 204, 0x00190002, 27, &SettingsRecord::time_max},    // exam minutes 2..25
    {1017, 1004, 0x00280001, 41, &SettingsRecord::nBiletBeg},  // start ticket 1..40
    {1024, 205, 0x001E0005, 35, &SettingsRecord::nText},       // text font size 5..30
};

// The check boxes, in the order they are filled and stored.
struct CheckBoxSetting {
  int box;
  Setting setting;
};
constexpr CheckBoxSetting CheckBoxes[] = {
    {1018, &SettingsRecord::ShowCommL}, {1020, &SettingsRecord::ShowCommE},
    {1021, &SettingsRecord::nSerialB},  {1019, &SettingsRecord::nBeg},
    {1002, &SettingsRecord::nGoToNext}, {1003, &SettingsRecord::nGTNIfRight},
    {1005, &SettingsRecord::nShuffle},
};

constexpr int SequentialBox = 1021;
constexpr int StartTicketBox = 1019;
constexpr int StartTicketControls[] = {1017, 1004, 1016};  // spin, edit, "билета"
constexpr int GoToNextBox = 1002;
constexpr int OnlyIfRightBox = 1003;
constexpr int ResolutionList = 1000;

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
  SHINITDLGINFO info{};
  info.dwMask = SHIDIM_FLAGS;
  info.hDlg = dialog;
  info.dwFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN | SHIDIF_EMPTYMENU;
  SHInitDialog(&info);
  for (const CheckBoxSetting& box : CheckBoxes) {
    SendDlgItemMessageW(dialog, box.box, BM_SETCHECK, static_cast<WPARAM>(Settings.*box.setting),
                        0);
  }
  SetSpinRanges(dialog, Spins);
  EnableControl(dialog, StartTicketBox, Settings.nSerialB != 0);
  ApplyStartTicketRule(dialog);
  EnableControl(dialog, OnlyIfRightBox, Settings.nGoToNext != 0);
  SetSpinsFromSettings(dialog, Spins);
  SendDlgItemMessageW(dialog, ResolutionList, CB_ADDSTRING, 0,
                      reinterpret_cast<LPARAM>(u"240x320"));
  SendDlgItemMessageW(dialog, ResolutionList, CB_ADDSTRING, 0,
                      reinterpret_cast<LPARAM>(u"480x640"));
  SendDlgItemMessageW(dialog, ResolutionList, CB_SETCURSEL, static_cast<WPARAM>(Settings.nVGA), 0);
}

void StoreDialog(HWND dialog) {
  for (const CheckBoxSetting& box : CheckBoxes) Settings.*box.setting = Ticked(dialog, box.box);
  for (const NumberSpin& spin : Spins) Settings.*spin.setting = ReadNumberEdit(dialog, spin.edit);
  const auto selected =
      static_cast<std::int32_t>(SendDlgItemMessageW(dialog, ResolutionList, CB_GETCURSEL, 0, 0));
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
        case SequentialBox:
          Settings.nSerialB = Ticked(dialog, SequentialBox);
          EnableControl(dialog, StartTicketBox, Settings.nSerialB != 0);
          ApplyStartTicketRule(dialog);
          return FALSE;
        case StartTicketBox:
          Settings.nBeg = Ticked(dialog, StartTicketBox);
          ApplyStartTicketRule(dialog);
          return FALSE;
        case GoToNextBox:
          Settings.nGoToNext = Ticked(dialog, GoToNextBox);
          EnableControl(dialog, OnlyIfRightBox, Settings.nGoToNext != 0);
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
