// Inside the Qt platform: dialogs built from binary dialog templates, and the
// controls they hold.
#pragma once

#include <QRect>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/window_object.h"

// One control entry of a template (DLGITEMTEMPLATE and its variable fields).
struct DialogItemTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  WORD id = 0;
  WORD classNumber = 0;      // predefined class (0x80 button ...), or 0
  std::u16string className;  // class given by name, when classNumber is 0
  bool titleIsId = false;    // the title is a resource id (image of a static)
  WORD titleId = 0;
  std::u16string title;
};

// A whole template (DLGTEMPLATE, font, items).
struct DialogTemplateInfo {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::u16string caption;
  WORD pointSize = 0;
  std::u16string face;
  std::vector<DialogItemTemplate> items;
};

// Reads a template in the standard layout; false for an extended template or null.
bool ParseDialogTemplate(const void* data, DialogTemplateInfo* out);

// Creates the control of one entry as a child of client, with its window object
// (parent dialog, id, style, class) and its messages. Null when the class is not
// one the runtime provides.
std::unique_ptr<WindowObject> CreateDialogControl(HWND dialog, QWidget* client,
                                                  const DialogItemTemplate& item);

// Puts a control at a rectangle in pixels of the dialog's client area. A drop-down
// list's rectangle includes its list; the closed box keeps the height of one line.
void PlaceDialogControl(HWND control, const QRect& rect);

// Gives a control the look of a screen scale (1, or 2 on the doubled screen).
void StyleDialogControl(HWND control, int scale);

// Converts between the device's wide strings and Qt's.
QString ToQString(const WCHAR* text);
QString ToQString(const std::u16string& text);
// Copies text into a caller's buffer of capacity units, terminated; the count copied.
LRESULT CopyTextOut(const QString& text, WPARAM capacity, LPARAM buffer);
