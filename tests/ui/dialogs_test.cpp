// Dialogs on the real Qt platform: the dialog templates, the runtime's controls,
// relayout, and the About, comment, settings and go-to dialogs, driven through
// their widgets inside the modal loop as a user would.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyleOptionSlider>
#include <QPushButton>
#include <QRawFont>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/shell.h"
#include "dialogs/comment_dialog.h"
#include "dialogs/goto_dialog.h"
#include "dialogs/relayout.h"
#include "dialogs/settings_dialog.h"
#include "platform/device_control.h"
#include "platform/dialog_template.h"
#include "platform/qt/dialog_caption.h"
#include "platform/qt/window_object.h"
#include "res/dialog_ids.h"
#include "res/resources.h"
#include "settings/settings.h"
#include "study/study_state.h"
#include "support/content_fixture.h"
#include "support/ui_main.h"

// Drives the program's dialogs through their widgets, as a user would, and checks what is shown,
// stored and returned. OpenDialog leaves an action with ActInside, which hangs it on the device's
// hook for a shown dialog, and then enters the modal call; the action runs inside that loop,
// clicks and types with the helpers, and has to end the dialog. The DialogTest fixture resets the
// shared globals and makes the owner window before each test. Template tests need no window: they
// read the bytes, either of the program's own templates or of ones put together by BuildTemplate.
void PrintTo(const QRect& r, std::ostream* os) {
  *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}

namespace {

// The text has to end in a zero, since its length is not passed on.
std::string Utf8(const WCHAR* text) { return QString::fromUtf16(text).toStdString(); }

// CP1251 bytes of a text of ASCII and Cyrillic letters, as the content files hold it.
std::string Cp1251(const QString& text) {
  // ASCII keeps its value. The letters from U+0410 to U+044F lie in the same order from 0xC0 to
  // 0xFF, so U+0412 becomes 0xC0 + 2 = 0xC2.
  std::string bytes;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x80) {
      bytes += static_cast<char>(u);
    } else if (u >= 0x0410 && u <= 0x044F) {
      bytes += static_cast<char>(0xC0 + (u - 0x0410));
    } else if (u == 0x0401) {
      // The two forms of this letter lie outside the run in Unicode and in CP1251 alike, so each
      // has its own branch.
      bytes += static_cast<char>(0xA8);
    } else if (u == 0x0451) {
      bytes += static_cast<char>(0xB8);
    } else {
      // The test fails but goes on, with the character left out of the bytes.
      ADD_FAILURE() << "no CP1251 byte for U+" << std::hex << static_cast<int>(u);
    }
  }
  return bytes;
}

// Dialog units to pixels: a 158-unit-wide dialog is 240 pixels wide at scale 1.
int Px(int units, int scale) {
  // Multiplying before dividing keeps the fraction for the rounding: 7 units at scale 1 are 10.63,
  // so 11, and at scale 2 they are 21.27, so 21, not twice 11.
  return static_cast<int>(std::lround(units * 240.0 * scale / 158.0));
}
// The edges are rounded, not the size. A spin at 82 that is 11 wide runs from 125 to 141 and is 16
// pixels wide, though 11 units alone would round to 17. The 1 is taken off because a QRect made
// from two points includes its last pixel.
QRect PxRect(int x, int y, int cx, int cy, int scale) {
  return QRect(QPoint(Px(x, scale), Px(y, scale)),
               QPoint(Px(x + cx, scale) - 1, Px(y + cy, scale) - 1));
}

// ---- The owner window -----------------------------------------------------------

int PaintsOfOwner = 0;
// Set when the owner gets WM_DESTROY; a test reads it to see that the program really closed its
// window.
bool OwnerDestroyed = false;

// Stands in for the main window's procedure: it counts paints, notes the window's end and leaves
// the rest to the default procedure.
LRESULT OwnerProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_DESTROY) OwnerDestroyed = true;
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    // In Win32, BeginPaint marks the area as painted. Without it WM_PAINT would come again and the
    // exact count that a test expects would be lost.
    BeginPaint(window, &ps);
    ++PaintsOfOwner;
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

// A top-level window of its own class stands for the main window, so the
// program's single-instance rule does not meet other test processes.
HWND CreateOwner() {
  // A static local runs its initialiser once in the process, so the class is registered for the
  // first test and the later ones reuse the result.
  static const ATOM registered = [] {
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = GetProgramInstance();
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = u"MarvikDialogTestOwner";
    return RegisterClassW(&wc);
  }();
  // The null reaches SetUp, whose assertion then stops the test before its body runs.
  if (!registered) return nullptr;
  HWND window = CreateWindowExW(0, u"MarvikDialogTestOwner", u"Marvik", WS_VISIBLE, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                GetProgramInstance(), nullptr);
  if (window) {
    // Shown and painted here, before any dialog opens. These paints count in PaintsOfOwner too, so
    // a test that counts has to set it back to 0 itself.
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
  }
  return window;
}

// Sizes the owner so that its client area is width x height.
void SizeOwner(int width, int height) {
  RECT window{}, client{};
  GetWindowRect(MainWindow, &window);
  GetClientRect(MainWindow, &client);
  // What the frame adds to the client area is measured from the window as it stands: if the window
  // is 2 pixels wider than its client, a client of 480 needs a window of 482.
  const int extraW = (window.right - window.left) - (client.right - client.left);
  const int extraH = (window.bottom - window.top) - (client.bottom - client.top);
  MoveWindow(MainWindow, window.left, window.top, width + extraW, height + extraH, TRUE);
  // Lets the size change reach an open dialog before the caller checks it.
  QCoreApplication::processEvents();
}

// ---- Acting inside a dialog ----------------------------------------------------------

bool IsOpen(HWND dialog) { return dialog && dialog->widget && dialog->widget->isVisible(); }

// Runs act inside the loop of the next dialog; the dialog must have ended when
// act returns (else the test fails and the dialog is ended, so nothing hangs).
void ActInside(std::function<void(HWND)> act) {
  Device().onDialogShown = [act](HWND dialog) {
    Device().onDialogShown = nullptr;
    act(dialog);
    // Ending the dialog may leave events waiting; they are handled first, so a dialog on its way
    // out is not taken for an open one.
    QCoreApplication::processEvents();
    if (IsOpen(dialog)) {
      ADD_FAILURE() << "the dialog is still open";
      // A result that no dialog here gives by itself, so a test can tell a forced end from a real
      // one. It also covers an ASSERT that fails in the action: that leaves the action early,
      // often before the click that would end the dialog.
      EndDialog(dialog, -100);
    }
  };
}

// Returns what the dialog was ended with. The call is modal, so whatever follows it in a test sees
// the state after the dialog has gone.
INT_PTR OpenDialog(UINT id, DLGPROC proc, std::function<void(HWND)> act) {
  ActInside(std::move(act));
  HRSRC resource = FindResourceW(AppInstance, id, RT_DIALOG);
  HGLOBAL data = resource ? LoadResource(AppInstance, resource) : nullptr;
  if (!data) {
    ADD_FAILURE() << "no dialog template " << id;
    // No dialog opened, so the action never ran and still waits on the hook; TearDown takes it
    // off.
    return -200;
  }
  return DialogBoxIndirectParamW(AppInstance, data, MainWindow, proc, 0);
}

// Null if the dialog has no such control or the control's widget is gone; Click and TypeInto turn
// that into a test failure.
QWidget* WidgetOf(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  return control ? control->widget.data() : nullptr;
}

// Null also when the control is of another widget class, so an assertion on the result checks the
// kind of control too.
template <class W>
W* As(HWND dialog, int id) {
  return qobject_cast<W*>(WidgetOf(dialog, id));
}

// Sends the mouse events straight to the widget, so neither the real pointer nor what lies on top
// matters. A disabled widget still ignores them, as Qt does with mouse events, and tests of greyed
// controls rely on that.
void Click(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  const QPointF at = QRectF(widget->rect()).center();
  const QPointF global = widget->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  // A Qt button acts on the release, and only if it saw the press and the release falls inside it;
  // hence both events, at the same point. The release reports no button as still held.
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &release);
}

void ClickItem(HWND dialog, int id) { Click(WidgetOf(dialog, id)); }

// The arrows are child buttons of the spin and have no control id, so they are found by object
// name, "up" or "down". A wrong name gives null, which Click reports.
void ClickArrow(HWND dialog, int spin, const char* arrow) {
  QWidget* widget = WidgetOf(dialog, spin);
  ASSERT_NE(widget, nullptr);
  Click(widget->findChild<QAbstractButton*>(QString::fromLatin1(arrow)));
}

// Sends a press and a release to the widget, focused or not. An edit inserts the event's text, not
// its key code, so typing a character needs text; keys like Enter or Escape work without it. Qt
// hands a key that the widget ignores on to its parent.
void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const QString& text = QString()) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QCoreApplication::sendEvent(widget, &release);
}

// Selects all of an edit and types text over it, key by key.
void TypeInto(HWND dialog, int id, const QString& text) {
  QWidget* edit = WidgetOf(dialog, id);
  ASSERT_NE(edit, nullptr);
  // The first character typed then replaces the selection. With an empty text nothing is typed, so
  // the old text stays, merely selected; to empty a field a caller sends Delete afterwards.
  Key(edit, Qt::Key_A, Qt::ControlModifier);
  // Qt's codes for the letter keys are those of the capitals, hence toUpper; the character itself
  // travels unchanged as the event's text.
  for (QChar c : text) Key(edit, c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

// Gives at most 1023 characters, and an empty string for an id the dialog does not have, so a
// mistyped id looks like an empty control.
std::string Text(HWND dialog, int id) {
  WCHAR buffer[1024];
  GetDlgItemTextW(dialog, id, buffer, 1024);
  return Utf8(buffer);
}

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
// Compares with the ticked state alone, so a box in the third, undecided state would count as not
// ticked.
bool Ticked(HWND dialog, int id) {
  return SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED);
}

// The OK in the caption is not a control of the template and has no id, so it is found by its
// object name.
void PressCaptionOk(HWND dialog) {
  Click(dialog->widget->findChild<QAbstractButton*>(QStringLiteral("captionOk")));
}

// Leaves a dialog by its Cancel button, else its OK button, else the caption's OK.
void Leave(HWND dialog) {
  // Asks for the control first, because ClickItem on a missing one would fail the test. Cancel
  // comes before OK so that a dialog with both is left without storing.
  if (GetDlgItem(dialog, IDCANCEL)) {
    ClickItem(dialog, IDCANCEL);
  } else if (GetDlgItem(dialog, IDOK)) {
    ClickItem(dialog, IDOK);
  } else {
    PressCaptionOk(dialog);
  }
}

// ---- A dialog procedure that records what it is sent ---------------------------------

struct Received {
  // Kept as raw numbers: a handle or pointer in them is good for comparing while the dialog lives,
  // not for following later.
  UINT message;
  WPARAM w;
  LPARAM l;
};
// Filled by PlainProc in order of arrival and emptied by SetUp, not between the dialogs of one
// test; a test that opens several and counts messages clears it itself.
std::vector<Received> Messages;
DLGPROC ForwardTo = nullptr;  // a real procedure to pass the messages on to
bool CloseEndsDialog = true;  // whether WM_CLOSE ends the plain procedure's dialog
DWORD ShellFlags = 0;         // SHInitDialog flags of the plain procedure

// The procedure for tests of the runtime itself. It records, starts the shell's layout if asked,
// and ends on OK, Cancel or, if allowed, a close request.
INT_PTR PlainProc(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  Messages.push_back({message, w, l});
  // With a procedure set here, the switch below does not run at all, and neither ShellFlags nor
  // CloseEndsDialog has any effect.
  if (ForwardTo) return ForwardTo(dialog, message, w, l);
  switch (message) {
    case WM_INITDIALOG:
      // With no flags SHInitDialog is not called, so the dialog keeps its template size and stands
      // centred over the owner.
      if (ShellFlags) {
        SHINITDLGINFO info{SHIDIM_FLAGS, dialog, ShellFlags};
        SHInitDialog(&info);
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) {
        // The id becomes the dialog's result, which is how tests tell OK from Cancel. Other
        // commands are recorded and left unhandled.
        EndDialog(dialog, LOWORD(w));
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      // The result differs from IDOK and IDCANCEL, so an end by close request can be told apart.
      // TRUE is returned either way: with the flag off, the request counts as handled and the
      // dialog stays.
      if (CloseEndsDialog) EndDialog(dialog, 16);
      return TRUE;
    default:
      return FALSE;
  }
}

// A copy of the matching messages as they stand now, in order of arrival; call it again to see
// later ones.
std::vector<Received> MessagesOf(UINT message) {
  std::vector<Received> found;
  for (const Received& r : Messages) {
    if (r.message == message) found.push_back(r);
  }
  return found;
}

// With the variable unset the path starts at the root, where no such file is expected; FileBytes
// then still gives a comparable answer.
std::string RegistryFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  return std::string(config ? config : "") + "/Marvik/registry.ini";
}

std::string FileBytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  // A missing file gives a text of its own, so it is told apart from an empty one, and a file
  // created between two calls shows as a change.
  if (!file.open(QIODevice::ReadOnly)) return "<none>";
  return file.readAll().toStdString();
}

class DialogTest : public ::testing::Test {
 protected:
  // The dialogs, the program and the helpers share globals, so all of them are put back before
  // each test, whatever the last one left.
  void SetUp() override {
    DeviceControl& device = Device();
    device = DeviceControl{};  // the clock at 0 and no timers, as in a new process
    // The pauses the program asks for are noted in the device's sleeps, where the comment tests
    // look them up.
    device.recordSleeps = true;
    device.virtualClock = true;
    Messages.clear();
    ForwardTo = nullptr;
    CloseEndsDialog = true;
    ShellFlags = 0;
    PaintsOfOwner = 0;
    OwnerDestroyed = false;
    // Comes before the load, so that the load does not meet an option file left by an earlier
    // test.
    RemoveOptionFile();
    LoadSettings();  // the test's registry is empty: all 0, nText 12
    StudyState = StudyStateRecord{};
    AppInstance = GetProgramInstance();
    // Last, once options and state are in place. If it fails, the assertion ends SetUp and
    // googletest skips the test's body.
    MainWindow = CreateOwner();
    ASSERT_NE(MainWindow, nullptr);
  }

  void TearDown() override {
    // An action that never ran still refers to locals of the finished test.
    Device().onDialogShown = nullptr;
    // A test may have made the program destroy the window already; its widget pointer is null then
    // and it is not destroyed twice.
    if (MainWindow && MainWindow->widget) DestroyWindow(MainWindow);
    MainWindow = nullptr;
  }
};

// ---- Templates ----------------------------------------------------------------------

// Templates the tests add to the program's table, for layouts the program's own
// templates do not have.
constexpr UINT TestTemplateIds = 900;

// One entry of a template made by a test. A class or title is given either as text or as a number:
// a null text selects the number.
struct TestItem {
  WORD id;
  WORD classNumber;  // or 0 with a class name
  const char16_t* className;
  const char16_t* title;  // or null with a resource id
  WORD titleId;
  DWORD style;
  // Place and size in dialog units, signed as in the binary layout, so a control may start left of
  // or above the dialog.
  short x, y, cx, cy;
  std::vector<BYTE> creationData;  // after its length word
};

// Writes a template in the classic binary layout: a header that is the same for all tests but for
// its caption and count, then the items. The tests feed the result to the reader, to the relayout
// and to a real dialog.
std::vector<BYTE> BuildTemplate(const char16_t* caption, const std::vector<TestItem>& items) {
  std::vector<BYTE> out;
  // Two bytes, low byte first, whatever the machine; a double word is the low word and then the
  // high one.
  auto word = [&](WORD w) {
    out.push_back(static_cast<BYTE>(w & 0xFF));
    out.push_back(static_cast<BYTE>(w >> 8));
  };
  auto dword = [&](DWORD d) {
    word(static_cast<WORD>(d & 0xFFFF));
    word(static_cast<WORD>(d >> 16));
  };
  auto text = [&](const char16_t* t) {
    // UTF-16 with its closing zero, which is how a reader finds where the next field starts.
    for (; *t; ++t) word(*t);
    word(0);
  };
  dword(WS_POPUP | WS_CAPTION | DS_SETFONT);
  dword(0);
  word(static_cast<WORD>(items.size()));
  for (short v : {0, 0, 120, 80}) word(static_cast<WORD>(v));
  // An empty menu field and an empty class field: no menu, and the standard dialog class.
  word(0);
  word(0);
  text(caption);
  word(8);
  text(u"MS Shell Dlg");
  // Every entry starts at a multiple of four counted from the start of the template, so zeros are
  // added before it. The caption "Odd" makes a header of 58 bytes, and the first entry starts at
  // 60.
  for (const TestItem& item : items) {
    while (out.size() % 4) out.push_back(0);
    dword(item.style);
    dword(0);
    for (short v : {item.x, item.y, item.cx, item.cy}) word(static_cast<WORD>(v));
    word(item.id);
    if (item.className) {
      text(item.className);
    } else {
      // In this layout 0xFFFF announces that a number follows in place of a text.
      word(0xFFFF);
      word(item.classNumber);
    }
    if (item.title) {
      text(item.title);
    } else {
      word(0xFFFF);
      word(item.titleId);
    }
    if (item.creationData.empty()) {
      word(0);
    } else {
      // The length word counts itself: three data bytes are written as 5. An entry without data
      // has 0 there, not 2.
      word(static_cast<WORD>(item.creationData.size() + 2));
      out.insert(out.end(), item.creationData.begin(), item.creationData.end());
    }
  }
  return out;
}

// Adds to the program's own table, so FindResourceW finds the test's template like any other. Just
// the pointer is stored, so the bytes have to live as long as the table is used.
void AddTemplate(UINT id, const std::vector<BYTE>* bytes) {
  auto& table = const_cast<std::vector<DialogResource>&>(DialogTemplates());
  for (const DialogResource& r : table) {
    // An id that is already there keeps its first bytes; two entries with one id would make the
    // lookup ambiguous.
    if (r.id == id) return;
  }
  table.push_back({id, bytes});
}

// The header fields expected of one of the program's templates, with caption and font name as
// text.
struct TemplateHeader {
  UINT id;
  DWORD style;
  DWORD exStyle;
  WORD count;
  short cx, cy;
  const char16_t* caption;
  WORD pointSize;
  const char16_t* face;
};

// Reads the bytes by hand, not with the program's reader, so a mistake shared by templates and
// reader would still show.
TEST(DialogTemplates, HeadersInTheStandardLayout) {
  const TemplateHeader cases[] = {
      {106, 0x80C00040, WS_EX_CAPTIONOKBTN | WS_EX_CLIENTEDGE, 2, 140, 142, u"Marvik", 8,
       u"System"},
      {129, 0x80C800C8, 0, 22, 158, 164, u"Настройки", 8, u"MS Shell Dlg"},
      {130, 0x80C800C8, 0, 2, 159, 167, u"Комментарий", 8, u"MS Shell Dlg"},
      {134, 0x90C00AC8, 0, 8, 111, 50, u"  К вопросу...", 8, u"MS Shell Dlg"},
      {135, 0x80C800C8, 0, 6, 158, 179, u"Прогресс", 8, u"MS Shell Dlg"},
      {136, 0x80C800C8, 0, 1, 158, 179, u"Темы", 8, u"MS Shell Dlg"},
  };
  // The program's ids in table order; templates that other tests added in the same process have
  // ids from TestTemplateIds up and are left out.
  std::vector<UINT> ids;
  for (const DialogResource& r : DialogTemplates()) {
    if (r.id < TestTemplateIds) ids.push_back(r.id);  // not the tests' own
  }
  EXPECT_EQ(ids, (std::vector<UINT>{106, 129, 130, 134, 135, 136}));
  for (const TemplateHeader& expected : cases) {
    SCOPED_TRACE(expected.id);
    const std::vector<BYTE>* bytes = nullptr;
    for (const DialogResource& r : DialogTemplates()) {
      if (r.id == expected.id) bytes = r.bytes;
    }
    ASSERT_NE(bytes, nullptr);
    const BYTE* b = bytes->data();
    // Puts the word together from bytes, so neither byte order nor alignment of the machine
    // matters.
    auto word = [b](std::size_t at) { return static_cast<WORD>(b[at] | (b[at + 1] << 8)); };
    auto dword = [&](std::size_t at) {
      return word(at) | (static_cast<DWORD>(word(at + 2)) << 16);
    };
    EXPECT_EQ(dword(0), expected.style);
    EXPECT_EQ(dword(4), expected.exStyle);
    EXPECT_EQ(word(8), expected.count);
    EXPECT_EQ(word(10), 0);  // x
    EXPECT_EQ(word(12), 0);  // y
    EXPECT_EQ(static_cast<short>(word(14)), expected.cx);
    EXPECT_EQ(static_cast<short>(word(16)), expected.cy);
    EXPECT_EQ(word(18), 0);  // no menu
    EXPECT_EQ(word(20), 0);  // the standard class
    // The fixed part takes 18 bytes and the empty menu and class a word each. From here on places
    // depend on the caption: "Marvik" takes 12 bytes, so its zero is at 34, the point size at 36
    // and the font name at 38.
    std::size_t at = 22;
    std::u16string caption;
    for (; word(at) != 0; at += 2) caption += static_cast<char16_t>(word(at));
    at += 2;
    EXPECT_EQ(caption, expected.caption);
    EXPECT_EQ(word(at), expected.pointSize);
    std::u16string face;
    // Starts by stepping over the point size that was just compared.
    for (at += 2; word(at) != 0; at += 2) face += static_cast<char16_t>(word(at));
    EXPECT_EQ(face, expected.face);
  }
}

// Checks the padding between entries on a template whose header does not end on a multiple of
// four.
TEST(DialogTemplates, ItemsStartOnFourByteBoundaries) {
  // Template 130: header 18 + menu 2 + class 2 + "Комментарий" 24 + size 2 + face 26
  // = 74 bytes, so OK starts at 76; it takes 18 + class 4 + "OK" 6 + data 2 = 30,
  // ending at 106, so the edit starts at 108.
  const std::vector<BYTE>* bytes = nullptr;
  for (const DialogResource& r : DialogTemplates()) {
    if (r.id == CommentDialogId) bytes = r.bytes;
  }
  ASSERT_NE(bytes, nullptr);
  const BYTE* b = bytes->data();
  auto dword = [b](std::size_t at) {
    // The top byte is made unsigned before the shift; as an int it could be shifted into the sign
    // bit.
    return static_cast<DWORD>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                              (static_cast<DWORD>(b[at + 3]) << 24));
  };
  EXPECT_EQ(dword(76), 0x50010001u);   // OK: visible child, tab stop, default push button
  // The id follows two double words and four words, 16 bytes into the entry. Just its low byte is
  // compared, which is enough for ids below 256.
  EXPECT_EQ(b[76 + 16], IDOK);         // its id
  EXPECT_EQ(dword(108), 0x50A00844u);  // the text edit: border, scroll bar, multi-line, read-only
  EXPECT_EQ(b[108 + 16], IDC_MESSAGE_TEXT);
  // 134 bytes in all: nothing is added after the last entry, since padding belongs in front of an
  // entry.
  EXPECT_EQ(bytes->size(), 108u + 18 + 4 + 2 + 2);  // class, empty title, no data
}

// The one reader of the layout, as both the runtime and relayout see it: every
// kind of variable field, creation data, and where each entry ends.
TEST(DialogTemplates, ReaderYieldsEveryFieldOfEveryEntry) {
  const DWORD child = WS_CHILD | WS_VISIBLE;
  // Three entries that cover the choices: class by number and by name, title as text, as a
  // resource number and empty, with and without creation data. The odd lengths make padding
  // necessary: the entries start at 60, 92 and 152.
  const std::vector<BYTE> bytes = BuildTemplate(
      u"Odd", {
                  {IDC_STATIC, DLGCLASS_STATIC, nullptr, u"abc", 0, child, 1, 2, 30, 10, {}},
                  {6, 0, u"msctls_updown32", nullptr, AppIconId, child | SS_ICON, -4, 5, 6, 7,
                   {1, 2, 3}},
                  {7, DLGCLASS_EDIT, nullptr, u"", 0, child | WS_BORDER, 8, 9, 10, 11, {}},
              });
  DialogTemplate read;
  ASSERT_TRUE(ReadDialogTemplate(bytes.data(), &read));
  EXPECT_EQ(read.header.style, WS_POPUP | WS_CAPTION | DS_SETFONT);
  EXPECT_EQ(read.header.count, 3);
  EXPECT_EQ(read.header.cx, 120);
  EXPECT_EQ(read.header.cy, 80);
  EXPECT_EQ(read.header.caption, u"Odd");
  EXPECT_EQ(read.header.pointSize, 8);
  EXPECT_EQ(read.header.face, u"MS Shell Dlg");
  ASSERT_EQ(read.items.size(), 3u);

  const DialogTemplateItem& text = read.items[0];
  EXPECT_EQ(text.id, IDC_STATIC);
  EXPECT_TRUE(text.windowClass.isNumber);
  EXPECT_EQ(text.windowClass.number, DLGCLASS_STATIC);
  EXPECT_FALSE(text.title.isNumber);
  EXPECT_EQ(text.title.text, u"abc");
  EXPECT_EQ(text.creationSize, 0);
  // Turns place and size into edges: 1 + 30 = 31 on the right and 2 + 10 = 12 at the bottom.
  const RECT rect = text.Rect();
  EXPECT_EQ(rect.left, 1);
  EXPECT_EQ(rect.top, 2);
  EXPECT_EQ(rect.right, 31);
  EXPECT_EQ(rect.bottom, 12);

  const DialogTemplateItem& spin = read.items[1];
  EXPECT_EQ(spin.style, child | SS_ICON);
  EXPECT_EQ(spin.x, -4);  // signed units
  EXPECT_FALSE(spin.windowClass.isNumber);
  EXPECT_EQ(spin.windowClass.text, u"msctls_updown32");
  EXPECT_TRUE(spin.title.isNumber);
  EXPECT_EQ(spin.title.number, AppIconId);
  // The stored length is 5 with its own word; the reader gives the 3 bytes of data alone.
  ASSERT_EQ(spin.creationSize, 3);
  EXPECT_EQ(std::vector<BYTE>(spin.creationData, spin.creationData + 3),
            (std::vector<BYTE>{1, 2, 3}));

  const DialogTemplateItem& edit = read.items[2];
  EXPECT_EQ(edit.id, 7);
  EXPECT_FALSE(edit.title.isNumber);
  EXPECT_EQ(edit.title.text, u"");
  // The end is given as it is, 178 here, not rounded up to 180.
  EXPECT_EQ(edit.next, bytes.size());  // the last entry ends the template

  // Walking entry by entry gives the same entries.
  DialogTemplateHeader header;
  ASSERT_TRUE(ReadDialogTemplateHeader(bytes.data(), &header));
  // Each entry can be found only from the end of the one before, as their lengths vary; the
  // header's end leads to the first.
  std::size_t at = header.next;
  for (const DialogTemplateItem& expected : read.items) {
    const DialogTemplateItem item = ReadDialogTemplateItem(bytes.data(), at);
    EXPECT_EQ(item.id, expected.id);
    EXPECT_EQ(item.next, expected.next);
    at = item.next;
  }

  // A copy whose first four bytes are replaced. The extended layout has its fields in other
  // places, so reading it as the classic one would give nonsense; the reader has to refuse it, as
  // it does a null template.
  std::vector<BYTE> extended = bytes;
  extended[0] = 0x01;  // DLGTEMPLATEEX: version 1, signature 0xFFFF
  extended[1] = 0x00;
  extended[2] = 0xFF;
  extended[3] = 0xFF;
  EXPECT_FALSE(ReadDialogTemplate(extended.data(), &read));
  EXPECT_FALSE(ReadDialogTemplate(nullptr, &read));
}

// What one control of a template has to look like once created; the place is in dialog units.
struct ControlCase {
  UINT templateId;
  int id;
  const char16_t* className;
  const char* text;  // null: not compared
  DWORD style;
  int x, y, cx, cy;
};

// Controls as the templates give them: class, text, style and place in pixels.
TEST_F(DialogTest, ControlsAreCreatedFromTheTemplates) {
  // A null text skips that check, as for the About dialog's static, which another test looks at
  // once its procedure has run.
  const ControlCase cases[] = {
      {GotoDialogId, IDOK, u"Button", "OK", 0x50010001, 7, 33, 50, 14},
      {GotoDialogId, IDCANCEL, u"Button", "Отмена", 0x50010000, 58, 33, 50, 14},
      {GotoDialogId, IDC_GOTO_TICKET, u"Edit", "", 0x50810080, 52, 2, 34, 14},
      {GotoDialogId, IDC_GOTO_TICKET_SPIN, u"msctls_updown32", "", 0x50000022, 82, 2, 11, 14},
      {GotoDialogId, IDC_GOTO_QUESTION_LABEL, u"Static", "Вопрос:", 0x50020000, 19, 19, 27, 8},
      {GotoDialogId, IDC_GOTO_QUESTION, u"Edit", "", 0x50810080, 52, 17, 34, 14},
      {GotoDialogId, IDC_GOTO_QUESTION_SPIN, u"msctls_updown32", "", 0x50000022, 82, 17, 11, 14},
      {GotoDialogId, IDC_GOTO_TICKET_LABEL, u"Static", "Билет:", 0x50020000, 19, 3, 30, 9},
      {SettingsDialogId, IDC_SHOW_COMMENTS_TRAINING, u"Button",
       "Показывать комментарии в режиме обучения", 0x50012003, 3, 1, 148, 17},
      {SettingsDialogId, IDCANCEL, u"Button", "Отмена", 0x50010000, 84, 147, 44, 14},
      {SettingsDialogId, IDC_RESOLUTION, u"ComboBox", "", 0x50212043, 95, 131, 45, 31},
      {SettingsDialogId, IDC_TEXT_SIZE_SPIN, u"msctls_updown32", "", 0x50000022, 116, 117, 9, 13},
      {SettingsDialogId, IDC_TEXT_SIZE, u"Edit", "", 0x50802080, 95, 117, 22, 13},
      {SettingsDialogId, IDC_EXAM_MINUTES_UNIT, u"Static", "мин.", 0x50020000, 128, 106, 14, 8},
      {CommentDialogId, IDOK, u"Button", "OK", 0x50010001, 63, 146, 27, 14},
      {CommentDialogId, IDC_MESSAGE_TEXT, u"Edit", "", 0x50A00844, 7, 7, 144, 136},
      {AboutDialogId, IDC_STATIC, u"Static", nullptr, 0x50020081, 7, 7, 126, 56},
      {AboutDialogId, IDC_MESSAGE_TEXT, u"Edit", "", 0x50800885, 7, 65, 126, 83},
  };
  // Creation order has to be the template's order; the cases above are found by id and would not
  // notice a change.
  const std::vector<int> gotoOrder = {IDOK,
                                      IDCANCEL,
                                      IDC_GOTO_TICKET,
                                      IDC_GOTO_TICKET_SPIN,
                                      IDC_GOTO_QUESTION_LABEL,
                                      IDC_GOTO_QUESTION,
                                      IDC_GOTO_QUESTION_SPIN,
                                      IDC_GOTO_TICKET_LABEL};
  for (UINT templateId : {GotoDialogId, SettingsDialogId, CommentDialogId, AboutDialogId}) {
    SCOPED_TRACE(templateId);
    const INT_PTR result = OpenDialog(templateId, PlainProc, [&](HWND dialog) {
      for (const ControlCase& c : cases) {
        if (c.templateId != templateId) continue;
        SCOPED_TRACE(c.id);
        HWND control = GetDlgItem(dialog, c.id);
        // If this fails, it leaves just the action; ActInside then finds the dialog open and ends
        // it, so the loop over the templates goes on.
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->className, c.className);
        EXPECT_EQ(control->style, c.style);
        EXPECT_EQ(control->parent, dialog);
        if (c.text) {
          EXPECT_EQ(Text(dialog, c.id), c.text);
        }
        // PxRect at scale 1, since the owner has not been resized and the fixture's window is the
        // small one.
        const QRect expected = PxRect(c.x, c.y, c.cx, c.cy, 1);
        const QRect placed = control->widget->geometry();
        EXPECT_EQ(placed.topLeft(), expected.topLeft());
        EXPECT_EQ(placed.width(), expected.width());
        // Compares the letters, thanks to the u16string on the right; a list's template height
        // includes its dropped-down part, so it alone may be lower.
        if (c.className != std::u16string(u"ComboBox")) {
          EXPECT_EQ(placed.height(), expected.height());
        } else {
          EXPECT_LE(placed.height(), expected.height());  // closed: one line of the list's height
        }
      }
      if (templateId == GotoDialogId) {
        std::vector<int> ids;
        for (HWND child : dialog->children) ids.push_back(child->id);
        EXPECT_EQ(ids, gotoOrder);
      }
      // The go-to, settings and comment dialogs take their result from the OK button.
      if (GetDlgItem(dialog, IDOK)) {
        ClickItem(dialog, IDOK);
      } else {
        PressCaptionOk(dialog);  // About has OK only in its caption
      }
    });
    EXPECT_EQ(result, IDOK);
  }
}

// Every text of the templates fits its control at both screen scales, as it did
// with the handheld's font.
TEST_F(DialogTest, TemplateTextsFitTheirControls) {
  for (int ownerWidth : {240, 480}) {
    // At 480 the scale doubles, and rounding and font size differ from those at 240, so a text may
    // fit at one and not at the other.
    SizeOwner(ownerWidth, ownerWidth * 4 / 3);
    for (UINT templateId : {AboutDialogId, SettingsDialogId, CommentDialogId, GotoDialogId}) {
      SCOPED_TRACE(testing::Message() << templateId << " at " << ownerWidth);
      OpenDialog(templateId, PlainProc, [](HWND dialog) {
        for (HWND child : dialog->children) {
          QWidget* widget = child->widget;
          QRect room = widget->contentsRect();
          QString text;
          int flags = Qt::TextWordWrap;
          if (auto* label = qobject_cast<QLabel*>(widget)) {
            text = label->text();
          } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            QStyleOptionButton option;
            option.initFrom(box);
            // What the box draws before its text, the tick square and the gap, is not room for the
            // text.
            const int indicator =
                box->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, box) +
                box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, box);
            room.setLeft(room.left() + indicator);
            text = box->text();
            // A box that cannot wrap is measured on one line, so a long text comes out too wide
            // and is caught.
            if (!(child->style & BS_MULTILINE)) flags = Qt::TextSingleLine;
          } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            room.adjust(4, 2, -4, -2);  // the button's own margins
            text = button->text();
            flags = Qt::TextSingleLine;
          } else {
            // What remains are edits, lists and spins, with no label of their own to measure.
            continue;
          }
          // Within a pixel: places are rounded to whole pixels, and the last pixel of
          // a text's advance is the side bearing of its last glyph, not ink.
          const QRectF needed = QFontMetricsF(widget->font())
                                    .boundingRect(QRectF(0, 0, room.width(), 10000),
                                                  flags | Qt::AlignLeft | Qt::AlignTop, text);
          EXPECT_LE(needed.width(), room.width() + 1.0) << child->id << " " << text.toStdString();
          // The text was measured in a rectangle 10000 high, so needing more lines than the
          // control has shows as height and is not cut off.
          EXPECT_LE(needed.height(), room.height() + 1.0) << child->id << " " << text.toStdString();
        }
        Leave(dialog);
      });
    }
  }
}

// The templates' "MS Shell Dlg" and "System" are the handheld's one face: every
// control and the caption are drawn from the files the platform loads, not from
// whatever installed font answers to a name.
TEST_F(DialogTest, ControlsAndCaptionAreInTheLoadedFace) {
  const QRawFont regular(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"), 10);
  const QRawFont bold(QStringLiteral("/usr/share/wine/fonts/tahomabd.ttf"), 10);
  ASSERT_TRUE(regular.isValid());
  ASSERT_TRUE(bold.isValid());
  // Asks which file the font engine really opened for the caption's bold font.
  const QRawFont caption = QRawFont::fromFont(DialogFont(13, true));
  // The head table belongs to the file and not to the size, so fonts of different sizes can be
  // compared by it; its checksum makes it differ from one font file to another.
  EXPECT_EQ(caption.fontTable("head"), bold.fontTable("head"));
  for (int s : {1, 2}) {
    SizeOwner(240 * s, 320 * s);
    for (UINT templateId : {AboutDialogId, SettingsDialogId, CommentDialogId, GotoDialogId}) {
      SCOPED_TRACE(testing::Message() << templateId << " at scale " << s);
      OpenDialog(templateId, PlainProc, [s, &regular](HWND dialog) {
        for (HWND child : dialog->children) {
          SCOPED_TRACE(child->id);
          const QFont font = child->widget->font();
          EXPECT_EQ(font.pixelSize(), 10 * s);  // 8 points
          // The regular face for every control, including the ones of the About dialog, whose
          // template names another font than the rest.
          EXPECT_EQ(QRawFont::fromFont(font).fontTable("head"), regular.fontTable("head"));
        }
        Leave(dialog);
      });
    }
  }
}

// A rectangle in units and in pixels, for an owner window of the given width.
struct MappingCase {
  int ownerWidth;
  RECT units;
  RECT pixels;
};

TEST_F(DialogTest, DialogUnitsFollowTheScreenScale) {
  // The pairs 240 and 479, and 480 and 600, show that the scale is a whole number that changes at
  // 480. For the bottom edge, 148 units are 224.8 and so 225 at scale 1, and 449.6 and so 450 at
  // scale 2.
  const MappingCase cases[] = {
      {240, {7, 65, 133, 148}, {11, 99, 202, 225}}, {240, {0, 0, 158, 164}, {0, 0, 240, 249}},
      {479, {0, 0, 158, 164}, {0, 0, 240, 249}},    {480, {7, 65, 133, 148}, {21, 197, 404, 450}},
      {480, {0, 0, 158, 164}, {0, 0, 480, 498}},    {600, {0, 0, 158, 164}, {0, 0, 480, 498}},
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(c.ownerWidth);
    SizeOwner(c.ownerWidth, 640);
    OpenDialog(GotoDialogId, PlainProc, [&](HWND dialog) {
      // A copy, because the call overwrites the rectangle it is given.
      RECT rect = c.units;
      EXPECT_TRUE(MapDialogRect(dialog, &rect));
      EXPECT_EQ(rect.left, c.pixels.left);
      EXPECT_EQ(rect.top, c.pixels.top);
      EXPECT_EQ(rect.right, c.pixels.right);
      EXPECT_EQ(rect.bottom, c.pixels.bottom);
      ClickItem(dialog, IDCANCEL);
    });
  }
  RECT rect{1, 1, 2, 2};
  EXPECT_FALSE(MapDialogRect(MainWindow, &rect));  // not a dialog
}

// ---- Runtime behaviour ------------------------------------------------------------

TEST_F(DialogTest, FullScreenDialogCoversTheOwnerAndReportsEverySize) {
  // Read by PlainProc at WM_INITDIALOG, so this has to be set before the dialog opens.
  ShellFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN | SHIDIF_EMPTYMENU;
  OpenDialog(CommentDialogId, PlainProc, [](HWND dialog) {
    QWidget* owner = MainWindow->widget->window();
    EXPECT_EQ(dialog->widget->geometry(), owner->geometry());
    QWidget* client = dialog->widget->findChild<QWidget*>(QStringLiteral("client"));
    ASSERT_NE(client, nullptr);
    EXPECT_GT(client->y(), 0);  // below the caption strip
    // The size change of SHInitDialog reached the procedure, with the client's size.
    std::vector<Received> sizes = MessagesOf(WM_SIZE);
    // One message, no more: a second would make a procedure lay out its controls twice on opening.
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(sizes[0].l)), client->width());
    EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(sizes[0].l)), client->height());
    // The owner changes size (the screen turns): the dialog follows and says so.
    SizeOwner(320, 240);
    // The dialog follows the owner without any call from the procedure, and the size message comes
    // before SizeOwner returns.
    EXPECT_EQ(dialog->widget->geometry(), owner->geometry());
    sizes = MessagesOf(WM_SIZE);
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(sizes[1].l)), client->width());
    EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(sizes[1].l)), client->height());
    EXPECT_EQ(client->width(), 320);
    std::vector<WCHAR> caption(64);
    GetWindowTextW(dialog, caption.data(), 64);
    EXPECT_EQ(Utf8(caption.data()), "Комментарий");
    PressCaptionOk(dialog);
  });
  const std::vector<Received> commands = MessagesOf(WM_COMMAND);
  // The caption's OK is sent as an ordinary command with the id IDOK, and once, so a procedure
  // needs no code of its own for it.
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0].w), IDOK);
}

TEST_F(DialogTest, CenteredDialogSitsOverTheOwner) {
  OpenDialog(GotoDialogId, PlainProc, [](HWND dialog) {
    const QRect owner = MainWindow->widget->window()->geometry();
    const QRect placed = dialog->widget->geometry();
    // Centres of rectangles with odd and even sizes can differ by a pixel.
    EXPECT_NEAR(placed.center().x(), owner.center().x(), 1);
    EXPECT_NEAR(placed.center().y(), owner.center().y(), 1);
    QWidget* client = dialog->widget->findChild<QWidget*>(QStringLiteral("client"));
    ASSERT_NE(client, nullptr);
    // The template's size is that of the client area; caption and frame are added outside it.
    EXPECT_EQ(client->width(), Px(111, 1));
    EXPECT_EQ(client->height(), Px(50, 1));
    EXPECT_TRUE(MessagesOf(WM_SIZE).empty());  // not resized: no size message
    EXPECT_FALSE(
        dialog->widget->findChild<QAbstractButton*>(QStringLiteral("captionOk"))->isVisible());
    ClickItem(dialog, IDCANCEL);
  });
}

TEST_F(DialogTest, DialogEndsOnlyThroughEndDialog) {
  // Makes PlainProc take the close request without ending the dialog, as a real procedure might.
  CloseEndsDialog = false;
  const INT_PTR result = OpenDialog(GotoDialogId, PlainProc, [](HWND dialog) {
    dialog->widget->close();              // the window's close request
    Key(dialog->widget, Qt::Key_Escape);  // and Escape
    QCoreApplication::processEvents();
    // One WM_CLOSE from the window and one from Escape: both ways ask the procedure, and neither
    // closes by itself.
    EXPECT_EQ(MessagesOf(WM_CLOSE).size(), 2u);
    EXPECT_TRUE(IsOpen(dialog));
    // The value passed here is what the modal call returns, 7 below.
    EXPECT_TRUE(EndDialog(dialog, 7));
  });
  EXPECT_EQ(result, 7);
  EXPECT_FALSE(EndDialog(MainWindow, 1));  // not a dialog
}

TEST_F(DialogTest, ClosedDialogRepaintsTheOwner) {
  OpenDialog(GotoDialogId, PlainProc, [](HWND dialog) {
    // Counting starts as late as possible, so just the repaint caused by the dialog going away is
    // left.
    PaintsOfOwner = 0;
    ClickItem(dialog, IDOK);
  });
  QCoreApplication::processEvents();
  EXPECT_EQ(PaintsOfOwner, 1);
}

// A range in the message's packed form, a start position, and where a number of clicks on one
// arrow must lead.
struct SpinCase {
  LPARAM range;
  int start;
  const char* arrow;
  int clicks;
  int expected;
};

// The range is maximum (low word), minimum (high word); up moves to the maximum.
TEST_F(DialogTest, SpinStepsWithinItsRangeAndReportsEveryClick) {
  // 0x28 is 40 and 0x19 is 25. With the maximum below the minimum, up lowers the number: from 2 it
  // reaches 1 and stays there for the other two clicks. With 0 clicks the start position itself is
  // out of range and has to be brought to the nearer end.
  const SpinCase cases[] = {
      {0x00280001, 29, "up", 1, 28},  {0x00280001, 29, "down", 1, 30},
      {0x00280001, 2, "up", 3, 1},    {0x00280001, 39, "down", 3, 40},
      {0x0000000A, 5, "up", 2, 7},    {0x0000000A, 5, "down", 9, 0},
      {0x00190002, 100, "up", 0, 25}, {0x00190002, -5, "up", 0, 2},
  };
  for (const SpinCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.range << " " << c.start << " " << c.arrow);
    // Leaves each case with its own messages to count.
    Messages.clear();
    OpenDialog(GotoDialogId, PlainProc, [&](HWND dialog) {
      HWND spin = GetDlgItem(dialog, IDC_GOTO_TICKET_SPIN);
      // Before the position, which is held to the range that is set at that moment.
      SendMessageW(spin, UDM_SETRANGE, 0, c.range);
      SendMessageW(spin, UDM_SETPOS, 0, c.start);
      for (int i = 0; i < c.clicks; ++i) ClickArrow(dialog, IDC_GOTO_TICKET_SPIN, c.arrow);
      EXPECT_EQ(static_cast<short>(LOWORD(SendMessageW(spin, UDM_GETPOS, 0, 0))), c.expected);
      const std::vector<Received> scrolls = MessagesOf(WM_VSCROLL);
      // Clicks are counted, not steps: an arrow pressed at the end of the range still reports.
      ASSERT_EQ(scrolls.size(), static_cast<std::size_t>(c.clicks));
      if (c.clicks > 0) {
        EXPECT_EQ(LOWORD(scrolls.back().w), SB_THUMBPOSITION);
        // The position is a signed 16-bit number in the high word, hence the cast before
        // comparing.
        EXPECT_EQ(static_cast<short>(HIWORD(scrolls.back().w)), c.expected);
        EXPECT_EQ(reinterpret_cast<HWND>(scrolls.back().l), spin);
      }
      ClickItem(dialog, IDCANCEL);
    });
  }
}

// How many characters the buffer may take, with the text and the count that have to come back.
struct CapacityCase {
  int capacity;
  const char* expected;
  UINT copied;
};

TEST_F(DialogTest, TextIsCopiedWithinTheCapacity) {
  // One place always goes to the closing zero: 5 characters need a capacity of 6, and a capacity
  // of 5 returns 1234 and the count 4.
  const CapacityCase cases[] = {{10, "12345", 5}, {6, "12345", 5}, {5, "1234", 4}, {1, "", 0}};
  OpenDialog(GotoDialogId, PlainProc, [&](HWND dialog) {
    SetDlgItemTextW(dialog, IDC_GOTO_TICKET, u"12345");
    for (const CapacityCase& c : cases) {
      SCOPED_TRACE(c.capacity);
      WCHAR buffer[16];
      // Whatever is not written stays a filler, so the place just past the capacity shows an
      // overrun.
      std::fill(std::begin(buffer), std::end(buffer), u'#');
      EXPECT_EQ(GetDlgItemTextW(dialog, IDC_GOTO_TICKET, buffer, c.capacity), c.copied);
      EXPECT_EQ(Utf8(buffer), c.expected);
      EXPECT_EQ(buffer[c.capacity], u'#');  // nothing written past the capacity
    }
    WCHAR none[4] = u"abc";
    EXPECT_EQ(GetDlgItemTextW(dialog, 4242, none, 4), 0u);  // no such control
    // A failed read has to leave an empty text, not the abc from before; Text relies on that too.
    EXPECT_EQ(none[0], 0);
    EXPECT_EQ(GetDlgItem(dialog, 4242), nullptr);
    ClickItem(dialog, IDCANCEL);
  });
}

// The index asked for, the answer to that call and the selection it leaves.
struct SelectionCase {
  WPARAM index;
  LRESULT returned;
  LRESULT selected;
};

TEST_F(DialogTest, DropDownListSelection) {
  // Deselecting with -1 returns CB_ERR, just as a bad index does, and after both nothing is
  // selected; the first selection is not kept when a later one fails.
  const SelectionCase cases[] = {{0, 0, 0},
                                 {1, 1, 1},
                                 {static_cast<WPARAM>(-1), CB_ERR, CB_ERR},
                                 {2, CB_ERR, CB_ERR},
                                 {1, 1, 1}};
  OpenDialog(SettingsDialogId, PlainProc, [&](HWND dialog) {
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_GETCURSEL, 0, 0), CB_ERR);  // empty
    // The settings procedure is not running here, so the list is empty and the strings get the
    // indexes 0 and 1.
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_ADDSTRING, 0,
                                  reinterpret_cast<LPARAM>(u"a")),
              0);
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_ADDSTRING, 0,
                                  reinterpret_cast<LPARAM>(u"b")),
              1);
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_GETCOUNT, 0, 0), 2);
    for (const SelectionCase& c : cases) {
      SCOPED_TRACE(static_cast<long long>(c.index));
      EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_SETCURSEL, c.index, 0), c.returned);
      EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_GETCURSEL, 0, 0), c.selected);
    }
    EXPECT_EQ(Text(dialog, IDC_RESOLUTION), "b");
    ClickItem(dialog, IDCANCEL);
  });
}

TEST_F(DialogTest, CheckBoxTicksOnClickAndKeepsItsTickWhenGreyed) {
  OpenDialog(SettingsDialogId, PlainProc, [](HWND dialog) {
    ClickItem(dialog, IDC_SHOW_COMMENTS_TRAINING);
    // Just the lowest bit, the tick, is of interest; the state also carries focus and press.
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_SHOW_COMMENTS_TRAINING, BM_GETSTATE, 0, 0) & 1, 1);
    const std::vector<Received> commands = MessagesOf(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    // The parameter holds the id in its low word and the notification in its high word; the
    // control's handle comes in the other parameter.
    EXPECT_EQ(commands[0].w, MAKEWPARAM(IDC_SHOW_COMMENTS_TRAINING, BN_CLICKED));
    EXPECT_EQ(reinterpret_cast<HWND>(commands[0].l),
              GetDlgItem(dialog, IDC_SHOW_COMMENTS_TRAINING));
    // From here on the user's click must have no effect, while the message that sets the tick
    // still has one.
    EnableWindow(GetDlgItem(dialog, IDC_SHOW_COMMENTS_TRAINING), FALSE);
    ClickItem(dialog, IDC_SHOW_COMMENTS_TRAINING);  // a greyed box takes no click
    EXPECT_TRUE(Ticked(dialog, IDC_SHOW_COMMENTS_TRAINING));
    EXPECT_FALSE(Enabled(dialog, IDC_SHOW_COMMENTS_TRAINING));
    SendDlgItemMessageW(dialog, IDC_SHOW_COMMENTS_TRAINING, BM_SETCHECK, BST_UNCHECKED, 0);
    EXPECT_FALSE(Ticked(dialog, IDC_SHOW_COMMENTS_TRAINING));
    EXPECT_EQ(MessagesOf(WM_COMMAND).size(), 1u);  // setting the tick sends nothing
    ClickItem(dialog, IDCANCEL);
  });
}

TEST_F(DialogTest, EnterPressesTheDefaultButton) {
  const INT_PTR result = OpenDialog(GotoDialogId, PlainProc, [](HWND dialog) {
    // Sent to the edit, so it has to find its way to the default button.
    Key(WidgetOf(dialog, IDC_GOTO_TICKET), Qt::Key_Return);
  });
  EXPECT_EQ(result, IDOK);
}

// ---- Comment and About dialogs ------------------------------------------------------

TEST_F(DialogTest, CommentShowsReadOnlyTextAfterItsPause) {
  // Cyrillic text with a line break of two characters, which has to come back from the edit
  // unchanged.
  const QString text = QStringLiteral("Неверно.\r\nСм. пункт 8.1 Правил.");
  bool shown = false;
  // ActInside alone, without OpenDialog, because ShowComment opens the dialog itself.
  ActInside([&](HWND dialog) {
    shown = true;
    EXPECT_EQ(Device().sleeps, std::vector<DWORD>{300});  // the pause came first
    EXPECT_EQ(Text(dialog, IDC_MESSAGE_TEXT), text.toStdString());
    auto* edit = As<QPlainTextEdit>(dialog, IDC_MESSAGE_TEXT);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    // Both a character and a deletion are tried, as a field could refuse one and take the other.
    Key(edit, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    Key(edit, Qt::Key_Backspace);
    EXPECT_EQ(Text(dialog, IDC_MESSAGE_TEXT), text.toStdString());  // the user cannot change it
    PressCaptionOk(dialog);
  });
  // Takes CP1251 bytes, as the content files have them. The temporary string lives until the call
  // returns, which is after the dialog has ended.
  ShowComment(Cp1251(text).c_str());
  // Without this a dialog that never opened would pass, since all the checks in the action would
  // be skipped.
  EXPECT_TRUE(shown);
  EXPECT_EQ(Utf8(CommentText), text.toStdString());
}

TEST_F(DialogTest, EmptyCommentShowsAnEmptyBox) {
  ActInside([](HWND dialog) {
    EXPECT_EQ(Text(dialog, IDC_MESSAGE_TEXT), "");
    ClickItem(dialog, IDOK);
  });
  ShowComment("");
  // The pause does not depend on there being any text.
  EXPECT_EQ(Device().sleeps, std::vector<DWORD>{300});
}

// How many lines a comment has, and whether they need a scroll bar.
struct ScrollCase {
  int lines;
  bool scrollBar;
};

TEST_F(DialogTest, LongCommentScrolls) {
  // Two lines fit the box and 40 do not, so the bar has to depend on the text.
  const ScrollCase cases[] = {{2, false}, {40, true}};
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE(c.lines);
    std::string text;
    for (int i = 0; i < c.lines; ++i)
      text += Cp1251(QStringLiteral("Строка ")) + std::to_string(i) + "\r\n";
    ActInside([&](HWND dialog) {
      auto* edit = As<QPlainTextEdit>(dialog, IDC_MESSAGE_TEXT);
      ASSERT_NE(edit, nullptr);
      // Lets the edit finish laying out its text, which decides whether the bar is shown.
      QCoreApplication::processEvents();
      EXPECT_EQ(edit->verticalScrollBar()->isVisible(), c.scrollBar);
      ClickItem(dialog, IDOK);
    });
    ShowComment(text.c_str());
  }
}

// The report's scroll bar: the thumb stands where the shown part of the text
// is (at the top first, at the bottom once scrolled there), and it reads as the
// thumb: darker than the track it runs in, at both screen sizes.
TEST_F(DialogTest, TheReportsScrollBarThumbShowsThePlaceShown) {
  // Forty lines, far more than the box shows, so there is a thumb shorter than its track.
  std::string text;
  for (int i = 0; i < 40; ++i) text += Cp1251(QStringLiteral("Вопрос ")) + std::to_string(i) + "\r\n";
  for (int s : {1, 2}) {
    SCOPED_TRACE(s);
    SizeOwner(240 * s, 294 * s);
    ActInside([&](HWND dialog) {
      auto* edit = As<QPlainTextEdit>(dialog, IDC_MESSAGE_TEXT);
      ASSERT_NE(edit, nullptr);
      QCoreApplication::processEvents();
      QScrollBar* bar = edit->verticalScrollBar();
      ASSERT_TRUE(bar->isVisible());
      // Checks place and colour of the thumb for one end of the text. It asks the style for the
      // two rectangles with the bar's present values, so the numbers are those the bar is drawn
      // by.
      const auto look = [bar](bool atTop) {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        option.subControls = QStyle::SC_All;
        const QRect groove =
            bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
        const QRect thumb =
            bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        // If the thumb filled the track, it would touch both ends and the checks below would mean
        // nothing.
        ASSERT_LT(thumb.height(), groove.height());
        if (atTop) {
          EXPECT_EQ(thumb.top(), groove.top());
        } else {
          EXPECT_EQ(thumb.bottom(), groove.bottom());
        }
        const QImage pixels = bar->grab().toImage();
        const int x = groove.center().x();
        // The track is sampled next to the end away from the thumb, one pixel in, where the thumb
        // cannot be.
        const int trackY = atTop ? groove.bottom() - 1 : groove.top() + 1;
        // Grey values run from 0 to 255; the thumb has to be more than 40 below the track, a
        // difference that can be seen and not merely measured.
        EXPECT_LT(qGray(pixels.pixel(x, thumb.center().y())) + 40, qGray(pixels.pixel(x, trackY)))
            << "the thumb is darker than the track";
      };
      look(true);
      // Moving the bar scrolls the text with it, and the same check is then made for the other
      // end.
      bar->setValue(bar->maximum());
      QCoreApplication::processEvents();
      look(false);
      ClickItem(dialog, IDOK);
    });
    ShowComment(text.c_str());
  }

}

// The ways a user can leave a dialog; the tests loop over those that their dialog has.
enum class Ending { CaptionOk, OkButton, CancelButton, CloseRequest, Escape };

TEST_F(DialogTest, CommentEndsAlikeByOkAndByCloseRequest) {
  for (Ending ending :
       {Ending::CaptionOk, Ending::OkButton, Ending::CloseRequest, Ending::Escape}) {
    SCOPED_TRACE(static_cast<int>(ending));
    int shown = 0;
    // Takes everything by reference, which is sound because ShowComment returns only after the
    // dialog has ended, within the same turn of the loop.
    ActInside([&](HWND dialog) {
      ++shown;
      switch (ending) {
        case Ending::CaptionOk:
          PressCaptionOk(dialog);
          break;
        case Ending::OkButton:
          ClickItem(dialog, IDOK);
          break;
        case Ending::CloseRequest:
          dialog->widget->close();
          break;
        case Ending::Escape:
        case Ending::CancelButton:  // the comment dialog has none
          Key(dialog->widget, Qt::Key_Escape);
          break;
      }
    });
    ShowComment(Cp1251(QStringLiteral("Текст")).c_str());
    // The action ran, so this way of ending really was tried.
    EXPECT_EQ(shown, 1);
  }
}

TEST_F(DialogTest, AboutShowsTheVersionAndCreditsNotes) {
  const INT_PTR result = OpenDialog(AboutDialogId, AboutDialogProc, [](HWND dialog) {
    const std::string version = Text(dialog, IDC_STATIC);
    // Each part is searched for by itself, so line breaks and the words between them may change.
    for (const char* part : {"Marvik", "2006", "2.8", "README"}) {
      EXPECT_NE(version.find(part), std::string::npos) << part;
    }
    EXPECT_NE(Text(dialog, IDC_MESSAGE_TEXT).find("проект Marvik"), std::string::npos);
    auto* edit = As<QPlainTextEdit>(dialog, IDC_MESSAGE_TEXT);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    // The About dialog covers the whole owner, frame included.
    EXPECT_EQ(dialog->widget->geometry(), MainWindow->widget->window()->geometry());
    PressCaptionOk(dialog);
  });
  EXPECT_EQ(result, IDOK);
}

// ---- Relayout --------------------------------------------------------------------

void ResizeDialog(HWND dialog, bool fullScreen) {
  // A full-screen dialog takes its size from the owner, so the owner is made 20 pixels lower. The
  // width stays, and with it the scale, so the controls belong in the same places as before. Other
  // dialogs are resized directly.
  if (fullScreen) {
    RECT client{};
    GetClientRect(MainWindow, &client);
    SizeOwner(client.right - client.left, client.bottom - client.top - 20);
  } else {
    dialog->widget->resize(dialog->widget->width() + 16, dialog->widget->height() + 8);
    QCoreApplication::processEvents();
  }
}

// A dialog with its real procedure, and two of its controls that a relayout treats differently.
struct RelayoutCase {
  UINT templateId;
  DLGPROC proc;
  bool fullScreen;
  int editId;    // an edit that keeps what it holds
  int staticId;  // a static whose template text comes back
};

TEST_F(DialogTest, SizeChangePutsEveryControlBackAtItsTemplatePlace) {
  const RelayoutCase cases[] = {
      {AboutDialogId, AboutDialogProc, true, IDC_MESSAGE_TEXT, IDC_STATIC},
      {CommentDialogId, CommentDialogProc, true, IDC_MESSAGE_TEXT, IDOK},
      {GotoDialogId, GotoQuestionDialogProc, false, IDC_GOTO_TICKET, IDC_GOTO_TICKET_LABEL},
  };
  // The go-to dialog shows these when it opens; any values inside its ranges will do.
  Settings.nToBilet = 3;
  Settings.nToVopr = 4;
  for (const RelayoutCase& c : cases) {
    SCOPED_TRACE(c.templateId);
    OpenDialog(c.templateId, c.proc, [&](HWND dialog) {
      std::vector<QRect> places;
      // The places as first created are the measure; everything is then moved and the texts
      // changed, so a relayout that does nothing cannot pass.
      for (HWND child : dialog->children) places.push_back(child->widget->geometry());
      const std::string templateText = Text(dialog, c.staticId);
      SetDlgItemTextW(dialog, c.staticId, u"changed");
      SetDlgItemTextW(dialog, c.editId, u"kept");
      for (HWND child : dialog->children) MoveWindow(child, 1, 1, 3, 3, TRUE);
      // The size message this causes is what makes the real procedure lay out its controls again.
      ResizeDialog(dialog, c.fullScreen);
      for (std::size_t i = 0; i < places.size(); ++i) {
        SCOPED_TRACE(dialog->children[i]->id);
        EXPECT_EQ(dialog->children[i]->widget->geometry(), places[i]);
      }
      // Labels and buttons get their template text again, while an edit keeps its text, as it may
      // hold what the user typed.
      EXPECT_EQ(Text(dialog, c.staticId), templateText);
      EXPECT_EQ(Text(dialog, c.editId), "kept");
      Leave(dialog);
    });
  }
}

TEST_F(DialogTest, TurningToTheHighResolutionScreenLaysOutAtTwiceTheSize) {
  OpenDialog(CommentDialogId, CommentDialogProc, [](HWND dialog) {
    EXPECT_EQ(WidgetOf(dialog, IDC_MESSAGE_TEXT)->geometry(), PxRect(7, 7, 144, 136, 1));
    // The width of 480 is what switches the scale to 2.
    SizeOwner(480, 560);
    // Computed from the units at scale 2, not by doubling pixels: the left edge of 7 units goes
    // from 11 to 21.
    EXPECT_EQ(WidgetOf(dialog, IDC_MESSAGE_TEXT)->geometry(), PxRect(7, 7, 144, 136, 2));
    EXPECT_EQ(WidgetOf(dialog, IDOK)->geometry(), PxRect(63, 146, 27, 14, 2));
    ClickItem(dialog, IDOK);
  });
}

// The dialog that is open, the template laid out over it, and whether the relayout reports
// success.
struct RelayoutResultCase {
  UINT opened;
  UINT relaidOut;
  bool expected;
};

TEST_F(DialogTest, RelayoutReportsWhetherEveryControlWasPlaced) {
  // A relayout reports false if the template is missing or if an entry finds no control with its
  // id.
  const RelayoutResultCase cases[] = {
      {AboutDialogId, AboutDialogId, true},  // one control with the id 0xFFFF
      {CommentDialogId, CommentDialogId, true},   {GotoDialogId, GotoDialogId, true},
      {SettingsDialogId, SettingsDialogId, true}, {AboutDialogId, 999, false},  // no such template
      {AboutDialogId, GotoDialogId, false},  // controls the dialog does not have
  };
  for (const RelayoutResultCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.opened << " " << c.relaidOut);
    OpenDialog(c.opened, PlainProc, [&](HWND dialog) {
      std::vector<QRect> places;
      for (HWND child : dialog->children) places.push_back(child->widget->geometry());
      EXPECT_EQ(RelayoutDialog(AppInstance, dialog, c.relaidOut), c.expected);
      // Checked for the missing template alone; with a template that does not match, entries may
      // have moved the controls they did find.
      if (c.relaidOut == 999) {  // nothing moved
        for (std::size_t i = 0; i < places.size(); ++i) {
          EXPECT_EQ(dialog->children[i]->widget->geometry(), places[i]);
        }
      }
      Leave(dialog);
    });
  }
}

// A template made for one test, with the outcome of laying it out again.
struct LayoutCase {
  UINT id;
  std::vector<TestItem> items;
  bool expected;
  std::vector<int> placedAt;  // the entry whose rectangle each control ends at, -1: unmoved
};

// Odd-length titles, a class by name, creation data and an icon static: the walk
// still finds every entry. With two statics of the id 0xFFFF, both entries find
// the first of them, so the second stays where it was: the walk reports false.
TEST_F(DialogTest, RelayoutWalksEveryTemplateEntry) {
  const DWORD child = WS_CHILD | WS_VISIBLE;
  // The two templates differ in the ids of their statics. In 901 two entries share 0xFFFF and both
  // move the first static, which ends at the later entry's place, 2, while the other stays
  // unmoved. In 902 the id occurs once, so all is placed.
  static std::vector<LayoutCase> cases = {
      {901,
       {{0xFFFF, DLGCLASS_STATIC, nullptr, u"odd", 0, child, 4, 4, 40, 10, {}},
        {6, 0, u"BUTTON", u"x", 0, child | BS_PUSHBUTTON, 4, 16, 30, 12, {1, 2, 3, 4, 5}},
        {0xFFFF, DLGCLASS_STATIC, nullptr, nullptr, AppIconId, child | SS_ICON, 50, 4, 10, 10, {}},
        {7, DLGCLASS_EDIT, nullptr, u"", 0, child | WS_BORDER, 4, 30, 60, 12, {9, 9}},
        {IDOK, DLGCLASS_BUTTON, nullptr, u"OK", 0, child | BS_DEFPUSHBUTTON, 70, 60, 40, 14, {}}},
       false,
       {2, 1, -1, 3, 4}},
      {902,
       {{0xFFFF, DLGCLASS_STATIC, nullptr, nullptr, AppIconId, child | SS_ICON, 50, 4, 10, 10, {}},
        {6, 0, u"BUTTON", u"xyz", 0, child | BS_PUSHBUTTON, 4, 16, 30, 12, {1, 2, 3}},
        {7, DLGCLASS_EDIT, nullptr, u"ab", 0, child | WS_BORDER, 4, 30, 60, 12, {}},
        {IDOK, DLGCLASS_BUTTON, nullptr, u"OK", 0, child | BS_DEFPUSHBUTTON, 70, 60, 40, 14, {}}},
       true,
       {0, 1, 2, 3}},
  };
  static std::vector<std::vector<BYTE>> bytes;
  // The program's table keeps the address of each element, so the vector must not move its
  // elements when the second one is added.
  bytes.reserve(cases.size());
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.id);
    bytes.push_back(BuildTemplate(u"Test", c.items));
    AddTemplate(c.id, &bytes.back());
    OpenDialog(c.id, PlainProc, [&](HWND dialog) {
      ASSERT_EQ(dialog->children.size(), c.items.size());
      // Away from every template place, so a control at its place afterwards was put there by the
      // relayout.
      for (HWND control : dialog->children) MoveWindow(control, 1, 1, 2, 2, TRUE);
      EXPECT_EQ(RelayoutDialog(AppInstance, dialog, c.id), c.expected);
      for (std::size_t i = 0; i < c.items.size(); ++i) {
        SCOPED_TRACE(i);
        // The index of the entry whose rectangle counts, which for the doubled id is not the
        // control's own.
        const int at = c.placedAt[i];
        const QRect expected =
            at < 0 ? QRect(1, 1, 2, 2)
                   : PxRect(c.items[at].x, c.items[at].y, c.items[at].cx, c.items[at].cy, 1);
        EXPECT_EQ(dialog->children[i]->widget->geometry(), expected);
        // Text looks a control up by id and would find the first of two with 0xFFFF; entries with
        // an icon have no text to compare.
        if (c.items[i].title && c.items[i].id != 0xFFFF) {
          EXPECT_EQ(Text(dialog, dialog->children[i]->id), Utf8(c.items[i].title));
        }
      }
      // The icon static shows icon 101, also after the relayout replaced it.
      HWND icon = dialog->children[c.id == 901 ? 2 : 0];
      EXPECT_NE(SendMessageW(icon, STM_GETIMAGE, IMAGE_ICON, 0), 0);
      auto* label = qobject_cast<QLabel*>(icon->widget.data());
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->pixmap().size(), QSize(16, 16));
      ClickItem(dialog, IDOK);
    });
  }
}

// ---- Settings dialog ----------------------------------------------------------------

constexpr int CheckBoxIds[] = {IDC_SHOW_COMMENTS_TRAINING,
                               IDC_SHOW_COMMENTS_EXAM,
                               IDC_SEQUENTIAL,
                               IDC_START_TICKET_BOX,
                               IDC_GO_TO_NEXT,
                               IDC_ONLY_IF_RIGHT,
                               IDC_SHUFFLE};

// Relies on the fixture's fresh options: all 0 except the text size of 12.
TEST_F(DialogTest, SettingsFreshLook) {
  OpenDialog(SettingsDialogId, SettingsDialogProc, [](HWND dialog) {
    for (int id : CheckBoxIds) EXPECT_FALSE(Ticked(dialog, id)) << id;
    for (int id : {IDC_START_TICKET_BOX, IDC_START_TICKET_SPIN, IDC_START_TICKET,
                   IDC_START_TICKET_UNIT, IDC_ONLY_IF_RIGHT})
      EXPECT_FALSE(Enabled(dialog, id)) << id;
    for (int id : {IDC_SHOW_COMMENTS_TRAINING, IDC_SHOW_COMMENTS_EXAM, IDC_SEQUENTIAL,
                   IDC_GO_TO_NEXT, IDC_SHUFFLE, IDC_EXAM_MINUTES_SPIN, IDC_TEXT_SIZE_SPIN,
                   IDC_EXAM_MINUTES, IDC_TEXT_SIZE, IDC_RESOLUTION}) {
      EXPECT_TRUE(Enabled(dialog, id)) << id;
    }
    // The stored 0 lies below the range, so the field shows the least value, 2; the start ticket
    // shows 1 for the same reason.
    EXPECT_EQ(Text(dialog, IDC_EXAM_MINUTES), "2");
    EXPECT_EQ(Text(dialog, IDC_TEXT_SIZE), "12");
    EXPECT_EQ(Text(dialog, IDC_START_TICKET), "1");
    // Index 0 of the list's two choices, from the stored 0.
    EXPECT_EQ(Text(dialog, IDC_RESOLUTION), "240x320");
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_GETCOUNT, 0, 0), 2);
    EXPECT_FALSE(As<QLineEdit>(dialog, IDC_EXAM_MINUTES)->isReadOnly());
    EXPECT_EQ(dialog->widget->geometry(), MainWindow->widget->window()->geometry());
    ClickItem(dialog, IDCANCEL);
  });
}

// The number fields take typed digits (nothing else) and OK brings each into
// its range, as the spins keep theirs.
TEST_F(DialogTest, SettingsNumbersTakeTypedDigitsClampedOnOk) {
  // OK writes to the global options, so they are kept here and put back at the end of the test.
  const SettingsRecord saved = Settings;
  struct Typed {
    const char* minutes;
    const char* ticket;
    const char* size;
    const char* shownMinutes;  // what the field holds after the typing
    std::int32_t time_max, nBiletBeg, nText;
  };
  // Numbers beyond the range come back as its nearer end: 99 minutes as 25, ticket 41 as 40, size
  // 3 as 5. In the last case the field drops what is not a digit, so 1a2 becomes 12.
  const Typed cases[] = {
      {"17", "33", "14", "17", 17, 33, 14},
      {"99", "41", "31", "99", 25, 40, 30},
      {"0", "0", "3", "0", 2, 1, 5},
      {"-5", "x7", "1a2", "5", 5, 7, 12},  // the sign and letters are not taken
  };
  for (const Typed& c : cases) {
    SCOPED_TRACE(c.minutes);
    // Both are needed to enable the ticket field; a greyed one would not take the keys.
    Settings.nSerialB = 1;
    Settings.nBeg = 1;  // the start ticket's field is alive
    OpenDialog(SettingsDialogId, SettingsDialogProc, [&](HWND dialog) {
      TypeInto(dialog, IDC_EXAM_MINUTES, QString::fromUtf8(c.minutes));
      TypeInto(dialog, IDC_START_TICKET, QString::fromUtf8(c.ticket));
      TypeInto(dialog, IDC_TEXT_SIZE, QString::fromUtf8(c.size));
      // Still the typed number, even when out of range: 99 stays 99 until OK.
      EXPECT_EQ(Text(dialog, IDC_EXAM_MINUTES), c.shownMinutes);
      ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(Settings.time_max, c.time_max);
    EXPECT_EQ(Settings.nBiletBeg, c.nBiletBeg);
    EXPECT_EQ(Settings.nText, c.nText);
  }
  // An emptied field reads 0, the least of its range on OK; typing does not
  // move the spin, so an arrow goes on from the spin's own value.
  OpenDialog(SettingsDialogId, SettingsDialogProc, [](HWND dialog) {
    EXPECT_EQ(Text(dialog, IDC_TEXT_SIZE), "12");
    TypeInto(dialog, IDC_TEXT_SIZE, QStringLiteral("20"));
    // The spin still stands at 12, so up gives 13 and not 21.
    ClickArrow(dialog, IDC_TEXT_SIZE_SPIN, "up");
    EXPECT_EQ(Text(dialog, IDC_TEXT_SIZE), "13");
    // An empty text leaves the old one selected, and the Delete that follows removes it.
    TypeInto(dialog, IDC_EXAM_MINUTES, QString());
    Key(WidgetOf(dialog, IDC_EXAM_MINUTES), Qt::Key_Delete);
    EXPECT_EQ(Text(dialog, IDC_EXAM_MINUTES), "");
    ClickItem(dialog, IDOK);
  });
  EXPECT_EQ(Settings.nText, 13);
  EXPECT_EQ(Settings.time_max, 2);
  Settings = saved;
}

// Stored options, in and out of range, with the texts the dialog has to show for them.
struct StoredCase {
  std::int32_t time_max, nBiletBeg, nText, nVGA;
  const char *duration, *ticket, *font, *resolution;
};

TEST_F(DialogTest, SettingsShowStoredValuesAtTheNearerEndOfTheirRange) {
  // Numbers go to the nearer end of their range, however far off: 100000 minutes show as 25. A
  // resolution index that the list does not have, 5 or -1, shows as no selection instead.
  const StoredCase cases[] = {
      {10, 7, 12, 1, "10", "7", "12", "480x640"},
      {0, 0, 0, 0, "2", "1", "5", "240x320"},
      {100, 41, 31, 5, "25", "40", "30", ""},
      {-7, -1, 4, -1, "2", "1", "5", ""},
      {100000, -100000, 2147483647, 0, "25", "1", "30", "240x320"},
  };
  for (const StoredCase& c : cases) {
    SCOPED_TRACE(c.time_max);
    Settings.time_max = c.time_max;
    Settings.nBiletBeg = c.nBiletBeg;
    Settings.nText = c.nText;
    Settings.nVGA = c.nVGA;
    OpenDialog(SettingsDialogId, SettingsDialogProc, [&](HWND dialog) {
      EXPECT_EQ(Text(dialog, IDC_EXAM_MINUTES), c.duration);
      EXPECT_EQ(Text(dialog, IDC_START_TICKET), c.ticket);
      EXPECT_EQ(Text(dialog, IDC_TEXT_SIZE), c.font);
      EXPECT_EQ(Text(dialog, IDC_RESOLUTION), c.resolution);
      ClickItem(dialog, IDCANCEL);
    });
    // The clamped number is for show; the stored one keeps its odd value until OK.
    EXPECT_EQ(Settings.time_max, c.time_max);  // Cancel stores nothing
  }
}

// A box to click, and the state of all the boxes and fields that depend on it afterwards.
struct ChainStep {
  int click;
  bool startTicket, sequentialTicked, startTicked;
  bool startBox;  // "Начиная с" enabled
};

TEST_F(DialogTest, SettingsEnablingChainAndItsUndoKeepTheTick) {
  // The steps build on each other in one dialog. The third greys the start ticket's box without
  // clearing its tick, so the fourth brings the number field back at once.
  const ChainStep steps[] = {
      {IDC_SEQUENTIAL, false, true, false, true},  // sequential: "Начиная с" comes alive
      {IDC_START_TICKET_BOX, true, true, true, true},  // and the start ticket with it
      {IDC_SEQUENTIAL, false, false, true, false},     // sequential off: all four grey, tick kept
      {IDC_SEQUENTIAL, true, true, true, true},        // back on: the kept tick enables them again
  };
  OpenDialog(SettingsDialogId, SettingsDialogProc, [&](HWND dialog) {
    for (const ChainStep& s : steps) {
      SCOPED_TRACE(s.click);
      ClickItem(dialog, s.click);
      EXPECT_EQ(Enabled(dialog, IDC_START_TICKET_BOX), s.startBox);
      for (int id : {IDC_START_TICKET_SPIN, IDC_START_TICKET, IDC_START_TICKET_UNIT})
        EXPECT_EQ(Enabled(dialog, id), s.startTicket) << id;
      EXPECT_EQ(Ticked(dialog, IDC_SEQUENTIAL), s.sequentialTicked);
      EXPECT_EQ(Ticked(dialog, IDC_START_TICKET_BOX), s.startTicked);
      // Checked while the dialog is still open: these boxes write to the options when clicked,
      // before OK.
      EXPECT_EQ(Settings.nSerialB, s.sequentialTicked ? 1 : 0);  // written at the click
      // After the third step this is still 1, though its box is greyed.
      EXPECT_EQ(Settings.nBeg, s.startTicked ? 1 : 0);
    }
    // A second, shorter chain: going on to the next question enables the box that limits it to
    // right answers.
    ClickItem(dialog, IDC_GO_TO_NEXT);
    EXPECT_TRUE(Enabled(dialog, IDC_ONLY_IF_RIGHT));
    EXPECT_EQ(Settings.nGoToNext, 1);
    ClickItem(dialog, IDC_GO_TO_NEXT);
    EXPECT_FALSE(Enabled(dialog, IDC_ONLY_IF_RIGHT));
    EXPECT_EQ(Settings.nGoToNext, 0);
    ClickItem(dialog, IDOK);
  });
}

TEST_F(DialogTest, SettingsCancelAndCloseKeepTheImmediateWrites) {
  for (Ending ending : {Ending::CancelButton, Ending::CloseRequest}) {
    SCOPED_TRACE(static_cast<int>(ending));
    // The first turn leaves the sequential option at 1, so each turn starts from zeros to show who
    // wrote what.
    Settings.nSerialB = 0;
    Settings.nShuffle = 0;
    Settings.time_max = 0;
    const INT_PTR result = OpenDialog(SettingsDialogId, SettingsDialogProc, [&](HWND dialog) {
      ClickItem(dialog, IDC_SEQUENTIAL);
      ClickItem(dialog, IDC_SHUFFLE);
      ClickArrow(dialog, IDC_EXAM_MINUTES_SPIN, "up");
      if (ending == Ending::CancelButton) {
        ClickItem(dialog, IDCANCEL);
      } else {
        dialog->widget->close();
      }
    });
    // Cancel gives its id and a close request 16, so callers can tell them apart though they store
    // the same.
    EXPECT_EQ(result, ending == Ending::CancelButton ? IDCANCEL : 16);
    EXPECT_EQ(Settings.nSerialB, 1);  // the box wrote it when clicked
    EXPECT_EQ(Settings.nShuffle, 0);  // stored only by OK
    EXPECT_EQ(Settings.time_max, 0);
  }
}

// Runs of clicks on one arrow, with the field's text after the first click and after the last.
struct SpinRunCase {
  int spin, edit;
  const char* arrow;
  int clicks;
  const char* first;  // after the first click
  const char* last;   // after all clicks
};

TEST_F(DialogTest, SettingsSpinsCountAndStopAtTheirEnds) {
  // From 2 minutes, 23 clicks reach 25 and the other 7 change nothing; from 12, seven clicks down
  // reach the least text size, 5.
  const SpinRunCase cases[] = {
      {IDC_EXAM_MINUTES_SPIN, IDC_EXAM_MINUTES, "up", 30, "3",
       "25"},  // 2, 3, ... 25 and no further
      {IDC_EXAM_MINUTES_SPIN, IDC_EXAM_MINUTES, "down", 3, "2", "2"},  // stops at 2
      {IDC_START_TICKET_SPIN, IDC_START_TICKET, "up", 45, "2", "40"},
      {IDC_TEXT_SIZE_SPIN, IDC_TEXT_SIZE, "up", 30, "13", "30"},
      {IDC_TEXT_SIZE_SPIN, IDC_TEXT_SIZE, "down", 10, "11", "5"},  // 12 down to 5 and no further
  };
  for (const SpinRunCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.spin << " " << c.arrow);
    // Each case ends with OK, which stores its result, so the next one needs fresh options.
    LoadSettings();
    Settings.nSerialB = 1;  // the start ticket spin works only with both boxes ticked
    Settings.nBeg = 1;
    OpenDialog(SettingsDialogId, SettingsDialogProc, [&](HWND dialog) {
      std::vector<int> shown;
      for (int i = 0; i < c.clicks; ++i) {
        ClickArrow(dialog, c.spin, c.arrow);
        if (i == 0) {
          EXPECT_EQ(Text(dialog, c.edit), c.first);
        }
        shown.push_back(std::stoi(Text(dialog, c.edit)));
      }
      EXPECT_EQ(Text(dialog, c.edit), c.last);
      for (std::size_t i = 1; i < shown.size(); ++i) {
        // At most 1, not exactly 1, because the clicks at the end of the range do not move.
        EXPECT_LE(std::abs(shown[i] - shown[i - 1]), 1);  // one step a click
      }
      ClickItem(dialog, IDOK);
    });
    // Picks the option that belongs to the case's spin; OK must have stored the number last shown.
    EXPECT_EQ(std::to_string(c.spin == IDC_EXAM_MINUTES_SPIN   ? Settings.time_max
                             : c.spin == IDC_START_TICKET_SPIN ? Settings.nBiletBeg
                                                               : Settings.nText),
              c.last);
  }
}

TEST_F(DialogTest, SettingsOkWithNothingChangedStoresTheShownValues) {
  // Any value but 0 shows as a tick, and OK stores the tick, so 3 becomes 1.
  Settings.nBeg = 3;  // shows ticked, stored back as the tick
  OpenDialog(SettingsDialogId, SettingsDialogProc, [](HWND dialog) { ClickItem(dialog, IDOK); });
  EXPECT_EQ(Settings.time_max, 2);
  EXPECT_EQ(Settings.nBiletBeg, 1);
  EXPECT_EQ(Settings.nText, 12);
  EXPECT_EQ(Settings.nVGA, 0);
  EXPECT_EQ(Settings.DisplayScale.x, 1);
  EXPECT_EQ(Settings.DisplayScale.y, 1);
  EXPECT_EQ(Settings.nBeg, 1);
  EXPECT_EQ(Settings.nSerialB, 0);
  EXPECT_EQ(Settings.ShowCommL, 0);
}

TEST_F(DialogTest, SettingsOkStoresEveryTickedBox) {
  OpenDialog(SettingsDialogId, SettingsDialogProc, [](HWND dialog) {
    // The order matters: the start ticket's box is greyed until sequential is ticked, the
    // right-answers box until go-to-next is, and a greyed box ignores the click.
    for (int id : {IDC_SHOW_COMMENTS_TRAINING, IDC_SHOW_COMMENTS_EXAM, IDC_SEQUENTIAL,
                   IDC_START_TICKET_BOX, IDC_GO_TO_NEXT, IDC_ONLY_IF_RIGHT, IDC_SHUFFLE})
      ClickItem(dialog, id);
    ClickItem(dialog, IDOK);
  });
  for (std::int32_t value :
       {Settings.ShowCommL, Settings.ShowCommE, Settings.nSerialB, Settings.nBeg,
        Settings.nGoToNext, Settings.nGTNIfRight, Settings.nShuffle}) {
    EXPECT_EQ(value, 1);
  }
}

// The stored index, the user's choice, and the index and scale that OK has to store.
struct ResolutionCase {
  std::int32_t stored;
  int choose;  // index the user picks, or -1 for none
  std::int32_t nVGA;
  std::int32_t scale;
};

TEST_F(DialogTest, SettingsResolutionSetsTheDisplayScale) {
  // Scale 2 goes with index 1 alone. The stored 7 selects nothing, and OK then stores -1 with
  // scale 1.
  const ResolutionCase cases[] = {
      {0, 1, 1, 2},    // "480x640"
      {1, 0, 0, 1},    // back to "240x320"
      {0, -1, 0, 1},   // left as shown
      {7, -1, -1, 1},  // nothing selected at start: -1 and scale 1
  };
  for (const ResolutionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored << " " << c.choose);
    Settings.nVGA = c.stored;
    // Made to agree with the stored index, so that a scale left untouched would show in the cases
    // that change it.
    Settings.DisplayScale = {c.stored == 1 ? 2 : 1, c.stored == 1 ? 2 : 1};
    OpenDialog(SettingsDialogId, SettingsDialogProc, [&](HWND dialog) {
      if (c.choose >= 0) As<QComboBox>(dialog, IDC_RESOLUTION)->setCurrentIndex(c.choose);
      ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(Settings.nVGA, c.nVGA);
    EXPECT_EQ(Settings.DisplayScale.x, c.scale);
    EXPECT_EQ(Settings.DisplayScale.y, c.scale);
  }
}

TEST_F(DialogTest, SettingsWriteNothingToTheRegistry) {
  // Also works when there is no file yet: it must then still be missing afterwards.
  const std::string before = FileBytes(RegistryFile());
  OpenDialog(SettingsDialogId, SettingsDialogProc, [](HWND dialog) {
    ClickItem(dialog, IDC_SEQUENTIAL);
    ClickItem(dialog, IDC_SHUFFLE);
    ClickArrow(dialog, IDC_EXAM_MINUTES_SPIN, "up");
    ClickItem(dialog, IDOK);
  });
  // The option has changed in memory while the registry below still has 0: the dialog itself does
  // not save.
  EXPECT_EQ(Settings.nShuffle, 1);
  EXPECT_EQ(FileBytes(RegistryFile()), before);
  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nShuffle"), 0);
  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nSerialB"), 0);
}

// Every option the table gives a control has it in the settings template, of
// its kind: a check box, a digits-only edit with its spin beside it, or a list.
TEST(DialogTemplates, EveryOptionControlIsInTheSettingsTemplateOfItsKind) {
  const std::vector<BYTE>* bytes = nullptr;
  for (const DialogResource& r : DialogTemplates())
    if (r.id == SettingsDialogId) bytes = r.bytes;
  ASSERT_NE(bytes, nullptr);
  DialogTemplate read;
  ASSERT_TRUE(ReadDialogTemplate(bytes->data(), &read));
  // Finds an entry by id and fails on a second one, since a lookup by id in the dialog would reach
  // just one of them. Null if there is none.
  auto item = [&](int id) -> const DialogTemplateItem* {
    const DialogTemplateItem* found = nullptr;
    for (const DialogTemplateItem& i : read.items)
      if (i.id == id) {
        EXPECT_EQ(found, nullptr) << "id " << id << " twice";
        found = &i;
      }
    return found;
  };
  // Counts the options that have a control; with none, the loop would check nothing and still
  // pass.
  int controls = 0;
  for (const SettingRow& row : SettingRows) {
    SCOPED_TRACE(Utf8(row.name));
    if (row.control.kind == ControlKind::None) continue;
    ++controls;
    const DialogTemplateItem* control = item(row.control.id);
    ASSERT_NE(control, nullptr);
    // The number is compared below and means something only if the class was not given by name.
    ASSERT_TRUE(control->windowClass.isNumber);
    switch (row.control.kind) {
      case ControlKind::CheckBox:
        EXPECT_EQ(control->windowClass.number, DLGCLASS_BUTTON);
        // The low four bits of a button's style hold its type, so the other style bits do not
        // disturb the comparison.
        EXPECT_EQ(control->style & 0xF, static_cast<DWORD>(BS_AUTOCHECKBOX));
        break;
      case ControlKind::Number: {
        EXPECT_EQ(control->windowClass.number, DLGCLASS_EDIT);
        EXPECT_EQ(control->style & ES_READONLY, 0u);  // typed, or set by its spin
        EXPECT_NE(control->style & ES_NUMBER, 0u);    // digits only
        // The row names its spin by a second id, which has to be in the template as well.
        const DialogTemplateItem* spin = item(row.control.spin);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->windowClass.text, u"msctls_updown32");
        break;
      }
      case ControlKind::List:
        EXPECT_EQ(control->windowClass.number, DLGCLASS_COMBOBOX);
        // The choices end in a null pointer; the list has to exist and hold at least one.
        ASSERT_NE(row.control.choices, nullptr);
        EXPECT_NE(row.control.choices[0], nullptr);
        break;
      case ControlKind::None:
        break;
    }
  }
  EXPECT_GT(controls, 0);
}

// Each option with a control shows its value there and OK stores it back: the
// fill and the store both follow the table.
TEST_F(DialogTest, SettingsShowEveryOptionOfTheTableAndStoreItBack) {
  for (const SettingRow& row : SettingRows) {
    if (row.control.kind == ControlKind::None) continue;
    SCOPED_TRACE(Utf8(row.name));
    // Each row is tried on its own, so its change is undone at the end of the turn.
    const SettingsRecord before = Settings;
    // A value of the range that differs from what the other options hold.
    const std::int32_t value = row.range.most;
    // The row holds a pointer to a member of the record, so one line of code reaches whichever
    // option the row is for.
    Settings.*row.field = value;
    OpenDialog(SettingsDialogId, SettingsDialogProc, [&](HWND dialog) {
      switch (row.control.kind) {
        case ControlKind::CheckBox:
          EXPECT_TRUE(As<QCheckBox>(dialog, row.control.id)->isChecked());
          break;
        case ControlKind::Number:
          EXPECT_EQ(Text(dialog, row.control.id), std::to_string(value));
          break;
        case ControlKind::List: {
          QComboBox* list = As<QComboBox>(dialog, row.control.id);
          EXPECT_EQ(list->currentIndex(), value);
          int count = 0;
          while (row.control.choices[count]) ++count;
          // The dialog fills the list from the table, so number, order and text of the entries
          // must agree; counting runs to the null at the end.
          ASSERT_EQ(list->count(), count);
          for (int i = 0; i < count; ++i)
            EXPECT_EQ(list->itemText(i), QString::fromUtf16(row.control.choices[i]));
          break;
        }
        case ControlKind::None:
          break;
      }
      ClickItem(dialog, IDOK);
    });
    // Nothing was touched in the dialog, so OK has to read back the very value it was filled with.
    EXPECT_EQ(Settings.*row.field, value);
    Settings = before;
  }
}

// ---- Go-to dialog -------------------------------------------------------------------

class GotoTest : public DialogTest {
 protected:
  void SetUp() override {
    // First, because it clears the state and the options that are set below and creates the window
    // that gets the title.
    DialogTest::SetUp();
    StudyState.Mode = Training;
    StudyState.CurrentTicket = 12;
    StudyState.CurrentQuestion = 7;
    Settings.nToBilet = 12;
    Settings.nToVopr = 7;
    // A known title, so that a test can see it change with the question or stay.
    SetWindowTextW(MainWindow, u"Билет 12-7");
  }

  std::string Title() {
    WCHAR title[64];
    GetWindowTextW(MainWindow, title, 64);
    return Utf8(title);
  }

  // Holds the question files the dialog loads; a test writes just those it needs, and a missing
  // one is an error to the program.
  ContentFolder content_;
};

// A start position, one arrow to press, and what the field beside it then shows.
struct ArrowCase {
  std::int32_t ticket, question;
  int spin, edit;
  const char* arrow;
  const char* shown;
};

TEST_F(GotoTest, OpensAtThePositionAndSpinsByOne) {
  // The first four step by one in each direction; the others start at an end of the range, 1 or 40
  // for tickets and 1 or 20 for questions, and have to stay there.
  const ArrowCase cases[] = {
      {12, 7, IDC_GOTO_TICKET_SPIN, IDC_GOTO_TICKET, "up", "13"},
      {12, 7, IDC_GOTO_TICKET_SPIN, IDC_GOTO_TICKET, "down", "11"},
      {12, 7, IDC_GOTO_QUESTION_SPIN, IDC_GOTO_QUESTION, "up", "8"},
      {12, 7, IDC_GOTO_QUESTION_SPIN, IDC_GOTO_QUESTION, "down", "6"},
      {40, 7, IDC_GOTO_TICKET_SPIN, IDC_GOTO_TICKET, "up", "40"},
      {1, 7, IDC_GOTO_TICKET_SPIN, IDC_GOTO_TICKET, "down", "1"},
      {12, 1, IDC_GOTO_QUESTION_SPIN, IDC_GOTO_QUESTION, "down", "1"},
      {12, 20, IDC_GOTO_QUESTION_SPIN, IDC_GOTO_QUESTION, "up", "20"},
  };
  for (const ArrowCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.ticket << "-" << c.question << " " << c.spin << " " << c.arrow);
    // The dialog opens at the position in the options, not at the one in the study state.
    Settings.nToBilet = c.ticket;
    Settings.nToVopr = c.question;
    OpenDialog(GotoDialogId, GotoQuestionDialogProc, [&](HWND dialog) {
      EXPECT_EQ(Text(dialog, IDC_GOTO_TICKET), std::to_string(c.ticket));
      EXPECT_EQ(Text(dialog, IDC_GOTO_QUESTION), std::to_string(c.question));
      ClickArrow(dialog, c.spin, c.arrow);
      EXPECT_EQ(Text(dialog, c.edit), c.shown);
      ClickItem(dialog, IDCANCEL);
    });
  }
}

// What is typed into the two fields and the question that has to be opened.
struct TypingCase {
  const char* ticket;
  const char* question;
  int expectedTicket, expectedQuestion;
};

TEST_F(GotoTest, TypedNumbersAreClampedAndLoaded) {
  // Beyond the range the nearer end counts: 99 and 21 lead to 40 and 20. Text that is not a
  // number, such as abc or x9, leads to 1.
  const TypingCase cases[] = {
      {"0", "5", 1, 5},   {"-3", "5", 1, 5},    {"abc", "5", 1, 5},
      {"41", "5", 40, 5}, {"99", "21", 40, 20}, {"7", "0", 7, 1},
      {"7", "25", 7, 20}, {"40", "20", 40, 20}, {"3", "x9", 3, 1},
  };
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ticket << " " << c.question);
    // The file is written for the clamped position, so loading succeeds only if the dialog clamps
    // before it loads.
    content_.WriteQuestion(c.expectedTicket, c.expectedQuestion,
                           {Cp1251(QStringLiteral("Вопрос")), "1", "2"});
    const INT_PTR result = OpenDialog(GotoDialogId, GotoQuestionDialogProc, [&](HWND dialog) {
      TypeInto(dialog, IDC_GOTO_TICKET, QString::fromUtf8(c.ticket));
      TypeInto(dialog, IDC_GOTO_QUESTION, QString::fromUtf8(c.question));
      // The fields here take any characters and show them as typed; clamping waits for OK.
      EXPECT_EQ(Text(dialog, IDC_GOTO_TICKET), c.ticket);
      ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Settings.nToBilet, c.expectedTicket);
    EXPECT_EQ(Settings.nToVopr, c.expectedQuestion);
    // OK has to reach all three places: the options, the study state and the main window's title.
    EXPECT_EQ(StudyState.CurrentTicket, c.expectedTicket);
    EXPECT_EQ(StudyState.CurrentQuestion, c.expectedQuestion);
    EXPECT_EQ(Title(), "Билет " + std::to_string(c.expectedTicket) + "-" +
                           std::to_string(c.expectedQuestion));
    // A failed load would have shown a message box.
    EXPECT_TRUE(Device().messageBoxes.empty());
  }
}

TEST_F(GotoTest, SpinClickReplacesTypedText) {
  OpenDialog(GotoDialogId, GotoQuestionDialogProc, [](HWND dialog) {
    TypeInto(dialog, IDC_GOTO_TICKET, QStringLiteral("30"));
    EXPECT_EQ(Text(dialog, IDC_GOTO_TICKET), "30");
    // The spin counts from its own position, 12, and overwrites the typed 30 with 13.
    ClickArrow(dialog, IDC_GOTO_TICKET_SPIN, "up");
    EXPECT_EQ(Text(dialog, IDC_GOTO_TICKET), "13");  // typing did not move the spin
    ClickItem(dialog, IDCANCEL);
  });
}

TEST_F(GotoTest, EnterAcceptsWhatWasTyped) {
  content_.WriteQuestion(5, 9, {"q", "a", "b"});
  OpenDialog(GotoDialogId, GotoQuestionDialogProc, [](HWND dialog) {
    TypeInto(dialog, IDC_GOTO_TICKET, QStringLiteral("5"));
    TypeInto(dialog, IDC_GOTO_QUESTION, QStringLiteral("9"));
    // Enter in the second field has to act like OK, with what is typed in both fields.
    Key(WidgetOf(dialog, IDC_GOTO_QUESTION), Qt::Key_Return);
  });
  EXPECT_EQ(StudyState.CurrentTicket, 5);
  EXPECT_EQ(StudyState.CurrentQuestion, 9);
  EXPECT_EQ(Title(), "Билет 5-9");
}

TEST_F(GotoTest, CancelAndCloseChangeNothing) {
  for (Ending ending : {Ending::CancelButton, Ending::CloseRequest, Ending::Escape}) {
    SCOPED_TRACE(static_cast<int>(ending));
    const INT_PTR result = OpenDialog(GotoDialogId, GotoQuestionDialogProc, [&](HWND dialog) {
      // One field is changed by typing and one by its arrow, so that each kind of change has to be
      // dropped.
      TypeInto(dialog, IDC_GOTO_TICKET, QStringLiteral("30"));
      ClickArrow(dialog, IDC_GOTO_QUESTION_SPIN, "up");
      if (ending == Ending::CancelButton) {
        ClickItem(dialog, IDCANCEL);
      } else if (ending == Ending::CloseRequest) {
        dialog->widget->close();
      } else {
        Key(dialog->widget, Qt::Key_Escape);
      }
    });
    // Escape ends the dialog as a close request does, with 16 and not with Cancel's id.
    EXPECT_EQ(result, ending == Ending::CancelButton ? IDCANCEL : 16);
    EXPECT_EQ(Settings.nToBilet, 12);
    EXPECT_EQ(Settings.nToVopr, 7);
    EXPECT_EQ(StudyState.CurrentTicket, 12);
    EXPECT_EQ(StudyState.CurrentQuestion, 7);
    EXPECT_EQ(Title(), "Билет 12-7");
  }
}

TEST_F(GotoTest, MissingQuestionFileClosesTheProgramAndEndsTheDialog) {
  // Answers the error box in the user's place, so the test does not wait for anyone.
  Device().answerMessageBox = [](const MessageBoxRecord&) { return IDOK; };
  const INT_PTR result = OpenDialog(GotoDialogId, GotoQuestionDialogProc, [](HWND dialog) {
    // A ticket inside the range for which no file was written, so clamping does not help and the
    // load fails.
    TypeInto(dialog, IDC_GOTO_TICKET, QStringLiteral("33"));
    ClickItem(dialog, IDOK);
  });
  // -100 is what ActInside gives to a dialog it had to end.
  EXPECT_NE(result, -100);  // the dialog ended by itself
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  EXPECT_EQ(Device().messageBoxes[0].caption, u"Error");
  EXPECT_EQ(Utf8(reinterpret_cast<const WCHAR*>(Device().messageBoxes[0].text.c_str())),
            "Не могу загрузить файл вопроса.Аварийный выход");
  // The state has already moved to the new ticket when the load fails.
  EXPECT_EQ(StudyState.CurrentTicket, 33);
  // TearDown then finds the window without its widget and leaves it alone.
  EXPECT_TRUE(OwnerDestroyed);  // the close request destroyed the window
}

}  // namespace
