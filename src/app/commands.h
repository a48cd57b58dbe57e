// Commands of the menu bar, menus and accelerators (declared in the command
// table, res/commands.h); hardware keys; the stylus.
#pragma once

#include "platform/win.h"
#include "res/commands.h"

// Each returns true when it handled the message (the window procedure returns 0).
bool HandleCommand(HWND window, WPARAM w, LPARAM l);
void HandleKeyUp(UINT key);
void HandleStylusUp(LPARAM l);
