// Inside the Qt platform: what a window handle stands for.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/win.h"

struct WindowObject {
  enum class Kind { Main, MenuBar, Dialog, Control };

  Kind kind = Kind::Control;
  QPointer<QWidget> widget;
  // Every message sent to the window goes through this, including WM_SETTEXT
  // and WM_GETTEXT (SetWindowTextW and GetWindowTextW are sends).
  std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> handler;
  HWND parent = nullptr;
  std::vector<HWND> children;  // controls of a dialog, in template order
  int id = 0;                  // control id
  DWORD style = 0;
  std::u16string className;    // registered class, or the control's class
};

// The window object behind a widget, or null.
HWND WindowOfWidget(const QWidget* widget);
void AttachWindow(HWND window, QWidget* widget);

// Asks for the program's paint of the main window as the handheld sends it
// after a menu, message box or dialog has closed over it: posted, coalesced, and
// absorbed when it arrives while the paint handler is running.
void RequestMainWindowPaint();
