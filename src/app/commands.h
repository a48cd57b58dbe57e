// Commands of the menu bar, menus and accelerators; hardware keys; the stylus.
#pragma once

#include "platform/win.h"

constexpr UINT CmdTraining = 32773;
constexpr UINT CmdExam = 32771;
constexpr UINT CmdFinish = 32784;
constexpr UINT CmdPrevious = 32781;
constexpr UINT CmdNext = 32782;
constexpr UINT CmdGoto = 32786;
constexpr UINT CmdSettings = 32777;
constexpr UINT CmdAbout = 40003;
constexpr UINT CmdProgress = 40006;
constexpr UINT CmdTopics = 40007;
constexpr UINT CmdExit = 40000;
constexpr UINT CmdActionsMenu = 40001;
constexpr UINT CmdOptionsMenu = 40002;
constexpr UINT CmdBack = 40004;
constexpr UINT CmdForward = 40005;

// Each returns true when it handled the message (the window procedure returns 0).
bool HandleCommand(HWND window, WPARAM w, LPARAM l);
void HandleKeyUp(UINT key);
void HandleStylusUp(LPARAM l);
