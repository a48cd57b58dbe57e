// The settings dialog (template SettingsDialogId).
#pragma once

#include "platform/win.h"
#include "res/dialog_ids.h"

// Scratch for the number edits of the settings and go-to dialogs.
extern WCHAR DialogNumberText[10];

INT_PTR SettingsDialogProc(HWND dialog, UINT message, WPARAM w, LPARAM l);
