// The comment and About dialogs.
#pragma once

#include "platform/win.h"
#include "res/dialog_ids.h"

constexpr int CommentTextSize = 800;
extern WCHAR CommentText[CommentTextSize];

// Waits 300 ms, then shows a CP1251 text in the modal comment dialog.
void ShowComment(const char* text);

INT_PTR AboutDialogProc(HWND dialog, UINT message, WPARAM w, LPARAM l);
INT_PTR CommentDialogProc(HWND dialog, UINT message, WPARAM w, LPARAM l);
