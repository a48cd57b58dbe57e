// What the dialog tests share: an owner window standing for the main window,
// steps inside a dialog's modal loop as a user would take them, a dialog
// procedure that records what it is sent, templates built by the test, and the
// fixture that resets the records a dialog touches.
#pragma once

#include <gtest/gtest.h>

#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/qt/window_object.h"
#include "platform/win.h"
#include "support/ui_platform.h"

void PrintTo(const QRect& r, std::ostream* os);

std::string Utf8(const WCHAR* text);
// CP1251 bytes of a text of ASCII and Cyrillic letters, as the content files hold it.
std::string Cp1251(const QString& text);

// Dialog units to pixels: a 158-unit-wide dialog is 240 pixels wide at scale 1.
int DialogUnitsToPixels(int units, int scale);
QRect PxRect(int x, int y, int cx, int cy, int scale);

// ---- The owner window -----------------------------------------------------------

extern int PaintsOfOwner;
extern bool OwnerDestroyed;

// A top-level window of its own class stands for the main window, so the
// program's single-instance rule does not meet other test processes.
HWND CreateOwner();
// Sizes the owner so that its client area is width x height.
void SizeOwner(int width, int height);

// ---- Acting inside a dialog ----------------------------------------------------------

bool IsOpen(HWND dialog);
// Runs act inside the loop of the next dialog; the dialog must have ended when
// act returns (else the test fails and the dialog is ended, so nothing hangs).
void ActInside(std::function<void(HWND)> act);
INT_PTR OpenDialog(UINT id, DLGPROC proc, std::function<void(HWND)> act);
QWidget* WidgetOf(HWND dialog, int id);
template <class W>
W* As(HWND dialog, int id) {
  return qobject_cast<W*>(WidgetOf(dialog, id));
}
void Click(QWidget* widget);
void ClickItem(HWND dialog, int id);
void ClickArrow(HWND dialog, int spin, const char* arrow);
void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const QString& text = QString());
// Selects all of an edit and types text over it, key by key.
void TypeInto(HWND dialog, int id, const QString& text);
std::string Text(HWND dialog, int id);
bool Enabled(HWND dialog, int id);
bool Ticked(HWND dialog, int id);
void PressCaptionOk(HWND dialog);
// Leaves a dialog by its Cancel button, else its OK button, else the caption's OK.
void Leave(HWND dialog);

// The ways a user ends a dialog.
enum class Ending { CaptionOk, OkButton, CancelButton, CloseRequest, Escape };

// ---- A dialog procedure that records what it is sent ---------------------------------

extern std::vector<Received> Messages;
extern DLGPROC ForwardTo;     // a real procedure to pass the messages on to
extern bool CloseEndsDialog;  // whether WM_CLOSE ends the plain procedure's dialog
extern DWORD ShellFlags;      // SHInitDialog flags of the plain procedure

INT_PTR PlainProc(HWND dialog, UINT message, WPARAM w, LPARAM l);
std::vector<Received> MessagesOf(UINT message);

// ---- Templates the tests build ----------------------------------------------------------

// Templates the tests add to the program's table, for layouts the program's own
// templates do not have.
constexpr UINT TestTemplateIds = 900;

struct TestItem {
  WORD id;
  WORD classNumber;  // or 0 with a class name
  const char16_t* className;
  const char16_t* title;  // or null with a resource id
  WORD titleId;
  DWORD style;
  short x, y, cx, cy;
  std::vector<BYTE> creationData;  // after its length word
};

std::vector<BYTE> BuildTemplate(const char16_t* caption, const std::vector<TestItem>& items);
void AddTemplate(UINT id, const std::vector<BYTE>* bytes);

// ---- The fixture ---------------------------------------------------------------------

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};
