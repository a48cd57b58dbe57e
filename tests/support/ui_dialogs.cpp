// The owner window, the steps inside a dialog, the recording procedure, the
// templates the tests build and the dialog fixture.
#include "support/ui_dialogs.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>

#include "platform/device_control.h"
#include "platform/device_seam.h"
#include "platform/dialog_template.h"
#include "platform/qt/platform_qt.h"
#include "res/resources.h"
#include "settings/settings.h"
#include "study/study_state.h"
#include "support/process_reset.h"
#include "support/ui_main.h"

// Runs real modal dialogs from inside a test. DialogTest puts an owner window in MainWindow;
// OpenDialog arms a one-shot hook through ActInside and enters the modal loop, where the hook
// drives the controls by Qt events sent straight to their widgets. PlainProc logs what a dialog is
// sent and forwards or answers it, steered by globals that a registered reset puts back before
// every test. Layouts from BuildTemplate must be in the table, through AddTemplate, before
// OpenDialog looks them up.
void PrintTo(const QRect& r, std::ostream* os) {
  *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}

std::string Utf8(const WCHAR* text) { return QString::fromUtf16(text).toStdString(); }

// U+0410 to U+044F are one run in both codes, so U+0430 becomes 0xC0 + 0x20 = 0xE0; U+0401 and
// U+0451 lie outside it. Any other character fails the test and adds no byte.
std::string Cp1251(const QString& text) {
  std::string bytes;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x80) {
      bytes += static_cast<char>(u);
    } else if (u >= 0x0410 && u <= 0x044F) {
      bytes += static_cast<char>(0xC0 + (u - 0x0410));
    } else if (u == 0x0401) {
      bytes += static_cast<char>(0xA8);
    } else if (u == 0x0451) {
      bytes += static_cast<char>(0xB8);
    } else {
      ADD_FAILURE() << "no CP1251 byte for U+" << std::hex << static_cast<int>(u);
    }
  }
  return bytes;
}

// The scale goes in before the rounding: 5 units are 7.59, so 8 pixels at scale 1, but 15.19, so
// 15 and not 16, at scale 2.
int DialogUnitsToPixels(int units, int scale) {
  return static_cast<int>(std::lround(units * 240.0 * scale / 158.0));
}
// Rounds the edges, not the width, so neighbours that touch in units touch in pixels. At scale 1,
// x 5 and cx 5 cover pixels 8 to 14. The - 1 is there because QRect's corners are both inside it.
QRect PxRect(int x, int y, int cx, int cy, int scale) {
  return QRect(QPoint(DialogUnitsToPixels(x, scale), DialogUnitsToPixels(y, scale)),
               QPoint(DialogUnitsToPixels(x + cx, scale) - 1, DialogUnitsToPixels(y + cy, scale) - 1));
}

// ---- The owner window -----------------------------------------------------------

int PaintsOfOwner = 0;
bool OwnerDestroyed = false;

static LRESULT OwnerProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_DESTROY) OwnerDestroyed = true;
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(window, &ps);
    ++PaintsOfOwner;
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

HWND CreateOwner() {
  // Registered once per process, as a second registration of the same name would fail; a failed
  // first try is kept too, and later calls give null.
  static const ATOM registered = [] {
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = GetProgramInstance();
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = u"MarvikDialogTestOwner";
    return RegisterClassW(&wc);
  }();
  if (!registered) return nullptr;
  HWND window = CreateWindowExW(0, u"MarvikDialogTestOwner", u"Marvik", WS_VISIBLE, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                GetProgramInstance(), nullptr);
  if (window) {
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
  }
  return window;
}

// MoveWindow takes the outer size, so the frame is added: with a window of 250 x 350 around a
// client area of 240 x 320, a wanted 480 x 640 is asked for as 490 x 670.
void SizeOwner(int width, int height) {
  RECT window{}, client{};
  GetWindowRect(MainWindow, &window);
  GetClientRect(MainWindow, &client);
  const int extraW = (window.right - window.left) - (client.right - client.left);
  const int extraH = (window.bottom - window.top) - (client.bottom - client.top);
  MoveWindow(MainWindow, window.left, window.top, width + extraW, height + extraH, TRUE);
  QCoreApplication::processEvents();
}

// ---- Acting inside a dialog ----------------------------------------------------------

bool IsOpen(HWND dialog) { return dialog && dialog->widget && dialog->widget->isVisible(); }

void ActInside(std::function<void(HWND)> act) {
  Device().onDialogShown = [act](HWND dialog) {
    // Cleared before act runs, so a dialog that act opens does not run act again.
    Device().onDialogShown = nullptr;
    act(dialog);
    QCoreApplication::processEvents();
    if (IsOpen(dialog)) {
      ADD_FAILURE() << "the dialog is still open";
      // OpenDialog then returns -100, distinct from its -200 for a missing template.
      EndDialog(dialog, -100);
    }
  };
}

INT_PTR OpenDialog(UINT id, DLGPROC proc, std::function<void(HWND)> act) {
  ActInside(std::move(act));
  HRSRC resource = FindResourceW(AppInstance, id, RT_DIALOG);
  HGLOBAL data = resource ? LoadResource(AppInstance, resource) : nullptr;
  if (!data) {
    ADD_FAILURE() << "no dialog template " << id;
    return -200;
  }
  return DialogBoxIndirectParamW(AppInstance, data, MainWindow, proc, 0);
}

QWidget* WidgetOf(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  return control ? control->widget.data() : nullptr;
}

// The handlers have run when this returns. A null widget fails the test but leaves only this
// function, so the caller goes on.
void Click(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  const QPointF at = QRectF(widget->rect()).center();
  const QPointF global = widget->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &release);
}

void ClickItem(HWND dialog, int id) { Click(WidgetOf(dialog, id)); }

// The arrows have no control id and are found by object name; an unknown name reaches Click as
// null and fails there.
void ClickArrow(HWND dialog, int spin, const char* arrow) {
  QWidget* widget = WidgetOf(dialog, spin);
  ASSERT_NE(widget, nullptr);
  Click(widget->findChild<QAbstractButton*>(QString::fromLatin1(arrow)));
}

void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QCoreApplication::sendEvent(widget, &release);
}

void TypeInto(HWND dialog, int id, const QString& text) {
  QWidget* edit = WidgetOf(dialog, id);
  ASSERT_NE(edit, nullptr);
  Key(edit, Qt::Key_A, Qt::ControlModifier);
  // Qt's key codes for Latin letters and digits are the upper-case character codes, so 'a' is sent
  // as 0x41 with the text "a". An empty text leaves the old one selected but in place.
  for (QChar c : text) Key(edit, c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

std::string Text(HWND dialog, int id) {
  WCHAR buffer[1024];
  GetDlgItemTextW(dialog, id, buffer, 1024);
  return Utf8(buffer);
}

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
// A box in the indeterminate state counts as not ticked.
bool Ticked(HWND dialog, int id) {
  return SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED);
}

void PressCaptionOk(HWND dialog) {
  Click(dialog->widget->findChild<QAbstractButton*>(QStringLiteral("captionOk")));
}

void Leave(HWND dialog) {
  if (GetDlgItem(dialog, IDCANCEL)) {
    ClickItem(dialog, IDCANCEL);
  } else if (GetDlgItem(dialog, IDOK)) {
    ClickItem(dialog, IDOK);
  } else {
    PressCaptionOk(dialog);
  }
}

// ---- A dialog procedure that records what it is sent ---------------------------------

std::vector<Received> Messages;
DLGPROC ForwardTo = nullptr;
bool CloseEndsDialog = true;
DWORD ShellFlags = 0;

INT_PTR PlainProc(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  // Logged before it is handled, so messages sent from within a handler come after the one that
  // caused them.
  Messages.push_back({message, w, l});
  if (ForwardTo) return ForwardTo(dialog, message, w, l);
  switch (message) {
    case WM_INITDIALOG:
      if (ShellFlags) {
        SHINITDLGINFO info{SHIDIM_FLAGS, dialog, ShellFlags};
        SHInitDialog(&info);
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) {
        EndDialog(dialog, LOWORD(w));
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      // With CloseEndsDialog off the request still counts as handled, and the dialog stays open.
      if (CloseEndsDialog) EndDialog(dialog, 16);
      return TRUE;
    default:
      return FALSE;
  }
}

std::vector<Received> MessagesOf(UINT message) {
  std::vector<Received> found;
  for (const Received& r : Messages) {
    if (r.message == message) found.push_back(r);
  }
  return found;
}

// ---- The fixture ---------------------------------------------------------------------

namespace {
// A new global that steers or records a dialog needs its line here, or its value reaches the next
// test.
const TestRecords dialogRecords([] {
  Messages.clear();
  ForwardTo = nullptr;
  CloseEndsDialog = true;
  ShellFlags = 0;
  PaintsOfOwner = 0;
  OwnerDestroyed = false;
});
}  // namespace

void DialogTest::SetUp() {
  Device().recordSleeps = true;
  Device().virtualClock = true;
  LoadSettings();  // the test's registry is empty: all 0, nText 12
  AppInstance = GetProgramInstance();
  MainWindow = CreateOwner();
  ASSERT_NE(MainWindow, nullptr);
}

// Also runs when SetUp's assertion failed, so MainWindow may be null; the widget check covers an
// owner already destroyed by the test.
void DialogTest::TearDown() {
  if (MainWindow && MainWindow->widget) DestroyWindow(MainWindow);
  MainWindow = nullptr;
}

// ---- Templates the tests build ----------------------------------------------------------

std::vector<BYTE> BuildTemplate(const char16_t* caption, const std::vector<TestItem>& items) {
  std::vector<BYTE> out;
  // Low byte first: 0x1234 is stored as 34 12.
  auto word = [&](WORD w) {
    out.push_back(static_cast<BYTE>(w & 0xFF));
    out.push_back(static_cast<BYTE>(w >> 8));
  };
  auto dword = [&](DWORD d) {
    word(static_cast<WORD>(d & 0xFFFF));
    word(static_cast<WORD>(d >> 16));
  };
  auto text = [&](const char16_t* t) {
    for (; *t; ++t) word(*t);
    word(0);
  };
  // DS_SETFONT announces the point size and font name written after the caption; without it a
  // reader would take them for the first item.
  dword(WS_POPUP | WS_CAPTION | DS_SETFONT);
  dword(0);
  word(static_cast<WORD>(items.size()));
  for (short v : {0, 0, 120, 80}) word(static_cast<WORD>(v));
  // Two zero words: no menu, and the default dialog class.
  word(0);
  word(0);
  text(caption);
  word(8);
  text(u"MS Shell Dlg");
  // Items start on a multiple of 4 from the template's start: after 50 bytes, 2 zero bytes are
  // added.
  for (const TestItem& item : items) {
    while (out.size() % 4) out.push_back(0);
    dword(item.style);
    dword(0);
    for (short v : {item.x, item.y, item.cx, item.cy}) word(static_cast<WORD>(v));
    word(item.id);
    if (item.className) {
      text(item.className);
    } else {
      // 0xFFFF says that a number follows in place of a text, here for the class and below for the
      // title.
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
      // The length word counts itself: 6 bytes of data are stored as 8, while no data is stored as
      // 0.
      word(static_cast<WORD>(item.creationData.size() + 2));
      out.insert(out.end(), item.creationData.begin(), item.creationData.end());
    }
  }
  return out;
}

void AddTemplate(UINT id, const std::vector<BYTE>* bytes) {
  auto& table = const_cast<std::vector<DialogResource>&>(DialogTemplates());
  for (const DialogResource& r : table) {
    // The first bytes added for an id stay, so each layout needs an id of its own. The entry is
    // made from the pointer and outlasts the test, so the bytes must too.
    if (r.id == id) return;
  }
  table.push_back({id, bytes});
}
