// Start-up, the main window and shutdown.
#pragma once

#include "platform/device_seam.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, const WCHAR* commandLine, int show);
bool CreateMainWindow(HINSTANCE instance, int show);
ATOM RegisterMainWindowClass(HINSTANCE instance, const WCHAR* className);
LRESULT MainWindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
// Sizes the main window so that its client area is the 240 x 320 screen of the
// current display scale less the menu bar (start-up does it for the doubled screen).
void FitWindowToScreen();
// Gives the window the factor and state nWindow keeps (start-up does it).
void RestoreWindow();
// What the window's destruction saves: result.dat, then the options with the
// cursor colour last, all the options in one write of their file.
void SaveAtShutdown();
