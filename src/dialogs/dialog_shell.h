// The shell's set-up of the program's dialogs (sent from WM_INITDIALOG) and of the
// controls of their own window classes; and the opening of a dialog.
#pragma once

#include "platform/win.h"

// Full screen over the main window, OK in the caption, the input panel lowered
// and an empty menu bar (0x2D): the settings, About, comment and progress dialogs.
constexpr DWORD FullScreenDialogFlags =
    SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN | SHIDIF_EMPTYMENU;

// SHInitDialog with these flags (mask SHIDIM_FLAGS).
void InitDialogShell(HWND dialog, DWORD flags);

// Registers the window class of one of the dialogs' own controls (the progress
// grid, the results chart): white background, painted by proc. Called again on
// every opening of its dialog: the class has no windows meanwhile.
void RegisterDialogControlClass(const WCHAR* name, WNDPROC proc);
// Answers WM_PAINT of such a control: draw paints the control's client area.
void PaintDialogControl(HWND control, void (*draw)(HDC dc, const RECT& client));

// Opens a modal dialog from its template resource, owned by the main window.
INT_PTR RunDialog(UINT templateId, DLGPROC proc);
