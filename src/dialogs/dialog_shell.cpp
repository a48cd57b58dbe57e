// SHInitDialog for the program's dialogs, their own controls' classes, and RunDialog.
#include "dialogs/dialog_shell.h"

#include "platform/device_seam.h"

void InitDialogShell(HWND dialog, DWORD flags) {
  SHINITDLGINFO info{};
  info.dwMask = SHIDIM_FLAGS;
  info.hDlg = dialog;
  info.dwFlags = flags;
  SHInitDialog(&info);
}

void RegisterDialogControlClass(const WCHAR* name, WNDPROC proc) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = AppInstance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = name;
  // On a repeat call the name is already registered: this fails and the first registration stays
  // in force.
  RegisterClassW(&wc);
}

void PaintDialogControl(HWND control, void (*draw)(HDC dc, const RECT& client)) {
  PAINTSTRUCT ps{};
  // BeginPaint clears the update region; without it Windows would keep sending WM_PAINT.
  HDC dc = BeginPaint(control, &ps);
  RECT client{};
  GetClientRect(control, &client);
  draw(dc, client);
  EndPaint(control, &ps);
}

// Blocks until proc calls EndDialog and returns the value given there; -1,
// DialogBoxIndirectParamW's own failure value, also reports a template that could not be found or
// loaded.
INT_PTR RunDialog(UINT templateId, DLGPROC proc) {
  HRSRC resource = FindResourceW(AppInstance, templateId, RT_DIALOG);
  if (!resource) return -1;
  HGLOBAL dialogTemplate = LoadResource(AppInstance, resource);
  if (!dialogTemplate) return -1;
  return DialogBoxIndirectParamW(AppInstance, dialogTemplate, MainWindow, proc, 0);
}
