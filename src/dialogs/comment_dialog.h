// The comment and About dialogs.
#pragma once

#include "bank/question_bank.h"
#include "platform/device_seam.h"
#include "platform/win.h"
#include "res/dialog_ids.h"

constexpr int CommentTextSize = CommentFieldSize;
extern WCHAR CommentText[CommentTextSize];

// ShowComment is part of the device seam (platform/device_seam.h).

INT_PTR AboutDialogProc(HWND dialog, UINT message, WPARAM w, LPARAM l);
INT_PTR CommentDialogProc(HWND dialog, UINT message, WPARAM w, LPARAM l);
