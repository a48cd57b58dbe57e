// Inside the Qt platform: the controls of dialogs, created from template entries
// and placed and styled by the modal run.
#pragma once

#include <QRect>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog_template.h"
#include "platform/qt/window_object.h"

// Creates the control of one entry as a child of client, with its window object
// (parent dialog, id, style, class) and its messages. Null when the class is not
// one the runtime provides.
std::unique_ptr<WindowObject> CreateDialogControl(HWND dialog, QWidget* client,
                                                  const DialogTemplateItem& item);

// Puts a control at a rectangle in pixels of the dialog's client area. A drop-down
// list's rectangle includes its list; the closed box keeps the height of one line.
void PlaceDialogControl(HWND control, const QRect& rect);

// Gives a control the look of a screen scale (1, or 2 on the doubled screen).
void StyleDialogControl(HWND control, int scale);

// Copies text into a caller's buffer of capacity units, terminated; the count copied.
LRESULT CopyTextOut(const QString& text, WPARAM capacity, LPARAM buffer);
