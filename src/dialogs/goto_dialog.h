// The go-to-question dialog (template GotoDialogId).
#pragma once

#include "platform/win.h"
#include "res/dialog_ids.h"

INT_PTR GotoQuestionDialogProc(HWND dialog, UINT message, WPARAM w, LPARAM l);
