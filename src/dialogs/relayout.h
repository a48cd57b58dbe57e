// Putting a dialog's controls back where its template places them.
#pragma once

#include "platform/win.h"

bool RelayoutDialog(HINSTANCE instance, HWND dialog, UINT templateId);
void FixupDialogItem(HINSTANCE instance, HWND dialog, const BYTE* itemTemplate,
                     const WORD* classField, const WORD* titleField);
