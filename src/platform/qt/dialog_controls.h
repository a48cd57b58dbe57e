// Inside the Qt platform: what the dialog controls of each kind share, and the
// makers of each kind. A maker builds the widget of a template entry as a child
// of client and sets *handler to answer the device's control messages.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "platform/dialog_template.h"
#include "platform/qt/dialog_runtime.h"
#include "platform/qt/window_object.h"

using ControlHandler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Tells the control's dialog what happened, as a WM_COMMAND from the control.
void NotifyDialog(HWND control, WORD code);

// The device's text at l (a wide string) as a QString.
QString FromDeviceText(LPARAM l);

// Line ends as the device writes them (CR LF) and as Qt shows them (LF).
QString ToDisplayLines(QString text);
QString ToDeviceLines(QString text);

// WM_SETTEXT and WM_GETTEXT of a control that shows its window text as it is
// set (buttons, check boxes, one-line edits); 0 for any other message.
template <class Control>
LRESULT TextMessage(Control* control, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_SETTEXT:
      control->setText(FromDeviceText(l));
      control->update();
      return TRUE;
    case WM_GETTEXT:
      return CopyTextOut(control->text(), w, l);
    default:
      return 0;
  }
}

// Push buttons and check boxes; null for the button kinds not provided.
QWidget* MakeButton(HWND window, QWidget* client, const DialogTemplateItem& item,
                    ControlHandler* handler);
// One-line and multi-line edits.
QWidget* MakeEdit(HWND window, QWidget* client, const DialogTemplateItem& item,
                  ControlHandler* handler);
// Text, icon, bitmap, frame and rectangle statics.
QWidget* MakeStatic(QWidget* client, const DialogTemplateItem& item, ControlHandler* handler);
// Drop-down lists and combo boxes.
QWidget* MakeComboBox(HWND window, QWidget* client, const DialogTemplateItem& item,
                      ControlHandler* handler);
QWidget* MakeListBox(HWND window, QWidget* client, ControlHandler* handler);
// The up-down (spin) control.
QWidget* MakeUpDown(HWND window, QWidget* client, ControlHandler* handler);
