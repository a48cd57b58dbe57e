// The topics dialog ("Темы"): each topic of Texts/topics.txt with how many of
// its questions are done; choosing one starts training over it.
#pragma once

#include "platform/win.h"
#include "res/dialog_ids.h"

// Runs the dialog (template TopicsDialogId).
void ShowTopics();
INT_PTR TopicsDialogProc(HWND dialog, UINT message, WPARAM w, LPARAM l);
