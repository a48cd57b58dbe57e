// SHInitDialog for the program's dialogs.
#include "dialogs/dialog_shell.h"

void InitDialogShell(HWND dialog, DWORD flags) {
  SHINITDLGINFO info{};
  info.dwMask = SHIDIM_FLAGS;
  info.hDlg = dialog;
  info.dwFlags = flags;
  SHInitDialog(&info);
}
