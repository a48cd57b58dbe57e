#pragma once

#include "platform/win.h"

constexpr UINT GotoDialogId = 134;

INT_PTR GotoQuestionDialogProc(HWND dialog, UINT message, WPARAM w, LPARAM l);
