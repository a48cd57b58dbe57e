// Putting a dialog's controls back where its template places them.
#pragma once

#include "platform/dialog_template.h"
#include "platform/win.h"

// True when every control was placed and at most one entry has the id IDC_STATIC.
bool RelayoutDialog(HINSTANCE instance, HWND dialog, UINT templateId);
// The per-control step: texts of buttons and statics set again, images loaded
// again, list selections set again; edits and named classes left alone.
void FixupDialogItem(HINSTANCE instance, HWND dialog, const DialogTemplateItem& item);
