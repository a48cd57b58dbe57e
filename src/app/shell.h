// Process-wide values of the application shell, as the other subsystems see them.
#pragma once

#include "platform/win.h"

constexpr int ProgramDirSize = 100;

extern HINSTANCE AppInstance;
extern HWND MainWindow;
extern HWND MenuBar;
extern HDC WindowDC;
extern SHACTIVATEINFO ActivationInfo;
extern WCHAR ProgramDir[ProgramDirSize];

// Sends WM_PAINT to the main window; the paint handler runs before it returns.
void Repaint();
void UpdateMenuState(bool inStudy);

// Opens a modal dialog from its template resource, owned by the main window.
INT_PTR RunDialog(UINT templateId, DLGPROC proc);
