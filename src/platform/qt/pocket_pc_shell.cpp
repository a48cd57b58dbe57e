// The Pocket PC shell's helpers that a desktop has nothing behind: the extra
// controls need no set-up, and activation and setting changes only keep the
// activation record up to date (there is no input panel to raise or lower).
#include "platform/qt/platform_qt.h"

BOOL SHInitExtraControls() {
  EnsureApplication();
  return TRUE;
}

BOOL SHHandleWMActivate(HWND window, WPARAM w, LPARAM, SHACTIVATEINFO* info, DWORD) {
  if (!window || !info) return FALSE;
  info->fActive = LOWORD(w) != 0 ? 1u : 0u;
  return TRUE;
}

BOOL SHHandleWMSettingChange(HWND window, WPARAM, LPARAM, SHACTIVATEINFO* info) {
  return window && info ? TRUE : FALSE;
}
