// Windows and messages: window classes, the main window (a top-level widget
// with its screen image), synchronous sends and posted messages, the default
// handling, destruction, sizes and titles, and the paint model: the program's
// paint of the main window is requested after a menu, message box or dialog
// closes over it, on a new size and when it is first shown; requests are posted
// at low priority, coalesced, and absorbed while the paint handler runs.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <algorithm>

#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"

namespace {

constexpr int DeviceScreenWidth = 240;
constexpr int DeviceScreenHeight = 320;
const char* const WindowProperty = "marvikWindow";

struct WindowClass {
  std::u16string name;
  WNDCLASSW wc;
  ATOM atom;
};

std::vector<WindowClass>& Classes() {
  static auto* classes = new std::vector<WindowClass>;
  return *classes;
}

// Main windows stay allocated for the whole process: a destroyed window's
// handle still points at memory, and messages to it do nothing.
std::vector<HWND>& MainWindows() {
  static auto* windows = new std::vector<HWND>;
  return *windows;
}

HWND currentMain = nullptr;
bool paintPending = false;
int paintDepth = 0;
ATOM nextAtom = 0xC000;

bool IsLive(HWND window) { return window && window->handler; }

void DeliverPaintRequest() {
  if (!paintPending) return;  // validated by a paint meanwhile
  paintPending = false;
  if (paintDepth > 0) return;  // the running paint covers it
  if (HWND main = CurrentMainWindow()) SendMessageW(main, WM_PAINT, 0, 0);
}

QWidget* WidgetOf(HWND window) { return IsLive(window) ? window->widget.data() : nullptr; }

}  // namespace

// ---- Window objects -----------------------------------------------------------------

HWND WindowOfWidget(const QWidget* widget) {
  if (!widget) return nullptr;
  const QVariant v = widget->property(WindowProperty);
  return v.isValid() ? reinterpret_cast<HWND>(v.value<quintptr>()) : nullptr;
}

void AttachWindow(HWND window, QWidget* widget) {
  if (!window) return;
  window->widget = widget;
  if (widget) widget->setProperty(WindowProperty, QVariant::fromValue(reinterpret_cast<quintptr>(window)));
}

MainWindowWidget* MainWidgetOf(HWND window) {
  if (!IsLive(window) || window->kind != WindowObject::Kind::Main) return nullptr;
  return dynamic_cast<MainWindowWidget*>(window->widget.data());
}

HWND CurrentMainWindow() { return IsLive(currentMain) ? currentMain : nullptr; }

std::vector<HWND> LiveMainWindows() {
  std::vector<HWND> live;
  for (HWND w : MainWindows())
    if (IsLive(w) && w->widget) live.push_back(w);
  return live;
}

bool MainWindowInPaint() { return paintDepth > 0; }

// ---- Classes and creation ---------------------------------------------------------------

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
  const std::u16string name = wc->lpszClassName;
  auto& classes = Classes();
  auto it = std::find_if(classes.begin(), classes.end(),
                         [&](const WindowClass& c) { return c.name == name; });
  if (it != classes.end()) {
    // A class is registered once while it has windows; after they are gone (a
    // program run again in the same process) it may be registered anew.
    for (HWND w : LiveMainWindows())
      if (w->className == name) return 0;
    classes.erase(it);
  }
  WindowClass entry{name, *wc, nextAtom++};
  entry.wc.lpszClassName = nullptr;  // the caller's buffer need not outlive the call
  entry.wc.lpszMenuName = nullptr;
  classes.push_back(entry);
  return classes.back().atom;
}

const WNDCLASSW* FindWindowClass(const std::u16string& name) {
  for (const WindowClass& c : Classes())
    if (c.name == name) return &c.wc;
  return nullptr;
}

HWND CreateWindowExW(DWORD, const WCHAR* className, const WCHAR* title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU, HINSTANCE, void*) {
  if (!className || parent) return nullptr;  // only top-level windows are made here
  const std::u16string name = className;
  const auto& classes = Classes();
  auto it = std::find_if(classes.begin(), classes.end(),
                         [&](const WindowClass& c) { return c.name == name; });
  if (it == classes.end()) return nullptr;
  const WNDCLASSW wc = it->wc;
  EnsureApplication();
  // A copy of this user's that runs already wins: it has been asked to the front.
  if (!ClaimSingleInstance(name)) return nullptr;

  auto* window = new WindowObject;
  window->kind = WindowObject::Kind::Main;
  window->className = name;
  window->style = style;
  const WNDPROC proc = wc.lpfnWndProc;
  window->handler = [proc](HWND h, UINT m, WPARAM w, LPARAM l) { return proc(h, m, w, l); };
  MainWindows().push_back(window);

  auto* widget = new MainWindowWidget(window);
  AttachWindow(window, widget);
  widget->setWindowTitle(QStringOfWide(title));
  widget->SetScaled((style & WS_THICKFRAME) != 0);
  const QImage icon = ImageOfGdiObject(wc.hIcon);
  if (!icon.isNull()) widget->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
  // CW_USEDEFAULT: the device screen. The window rectangle is the area the
  // program draws; the soft-key bar, once made, hangs below it.
  const int w = width == CW_USEDEFAULT ? DeviceScreenWidth : std::max(0, width);
  const int h = height == CW_USEDEFAULT ? DeviceScreenHeight : std::max(0, height);
  widget->SetClientSize(QSize(w, h));
  if (x != CW_USEDEFAULT && y != CW_USEDEFAULT) widget->move(x, y);

  const HWND previousMain = currentMain;
  currentMain = window;
  if (SendMessageW(window, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(window);
    currentMain = IsLive(previousMain) ? previousMain : nullptr;
    return nullptr;
  }
  if (!IsLive(window)) return nullptr;  // destroyed during its creation
  widget->StartSizeNotices();
  if (style & WS_VISIBLE) ShowWindow(window, SW_SHOW);
  return window;
}

BOOL ShowWindow(HWND window, int command) {
  QWidget* widget = WidgetOf(window);
  if (!widget) return FALSE;
  const bool wasVisible = widget->isVisible();
  switch (command) {
    case SW_HIDE:
      widget->hide();
      return wasVisible;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
      widget->showMinimized();
      break;
    case SW_SHOWMAXIMIZED:
      widget->showMaximized();
      break;
    default:
      widget->show();
      break;
  }
  if (window->kind == WindowObject::Kind::Main && !wasVisible) {
    RaiseWindow(widget);
    widget->setFocus(Qt::ActiveWindowFocusReason);
    if (window == CurrentMainWindow()) RequestMainWindowPaint();
  }
  return wasVisible;
}

BOOL UpdateWindow(HWND window) {
  if (!IsLive(window)) return FALSE;
  // A pending paint of the main window is delivered now, not from the loop.
  if (window == CurrentMainWindow()) {
    if (paintPending && paintDepth == 0) {
      paintPending = false;
      SendMessageW(window, WM_PAINT, 0, 0);
    }
    return TRUE;
  }
  if (QWidget* widget = WidgetOf(window)) widget->repaint();
  return TRUE;
}

BOOL DestroyWindow(HWND window) {
  if (!IsLive(window) || IsRunningCopyWindow(window)) return FALSE;
  // A window being destroyed is not destroyed again from its own WM_DESTROY.
  static std::vector<HWND> destroying;
  if (std::find(destroying.begin(), destroying.end(), window) != destroying.end()) return FALSE;
  destroying.push_back(window);
  SendMessageW(window, WM_DESTROY, 0, 0);
  destroying.erase(std::find(destroying.begin(), destroying.end(), window));
  if (!IsLive(window)) return TRUE;
  KillTimersOf(window);
  QWidget* widget = window->widget.data();
  window->handler = nullptr;

  if (window->kind == WindowObject::Kind::Main) {
    if (auto* main = dynamic_cast<MainWindowWidget*>(widget)) {
      main->Detach();
      if (HWND bar = WindowOfWidget(main->Bar())) DestroyWindow(bar);
    }
    bool classStillShown = false;
    for (HWND other : LiveMainWindows())
      if (other->className == window->className) classStillShown = true;
    if (!classStillShown) ReleaseSingleInstance(window->className);
    if (currentMain == window) {
      currentMain = nullptr;
      paintPending = false;
      const auto live = LiveMainWindows();
      if (!live.empty()) currentMain = live.back();
    }
  } else if (window->kind == WindowObject::Kind::MenuBar) {
    if (auto* main = MainWidgetOf(window->parent)) main->SetBar(nullptr);
  }
  if (widget) {
    widget->hide();
    widget->deleteLater();
  }
  return TRUE;
}

// ---- Messages ------------------------------------------------------------------------------

LRESULT SendMessageW(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (!IsLive(window)) return 0;
  // A copy: the handler may go (DestroyWindow) while it runs.
  const auto handler = window->handler;
  return handler(window, message, w, l);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (!IsLive(window)) return FALSE;
  PostPlatformCall([window, message, w, l] { SendMessageW(window, message, w, l); });
  return TRUE;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (!IsLive(window)) return 0;
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SYSCOMMAND:
      if ((w & 0xFFF0) == SC_CLOSE) SendMessageW(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_SETTEXT:
      if (QWidget* widget = WidgetOf(window)) {
        widget->setWindowTitle(QStringOfWide(reinterpret_cast<const WCHAR*>(l)));
        return TRUE;
      }
      return FALSE;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<WCHAR*>(l);
      QWidget* widget = WidgetOf(window);
      if (!buffer || w == 0) return 0;
      const QString text = widget ? widget->windowTitle() : QString();
      const qsizetype n = std::min<qsizetype>(text.size(), static_cast<qsizetype>(w) - 1);
      std::copy_n(reinterpret_cast<const WCHAR*>(text.utf16()), n, buffer);
      buffer[n] = 0;
      return n;
    }
    case WM_PAINT:
      // Nothing drawn: the window is valid again.
      if (window == CurrentMainWindow()) paintPending = false;
      return 0;
    default:
      return 0;
  }
}

BOOL SetWindowTextW(HWND window, const WCHAR* text) {
  return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND window, WCHAR* text, int capacity) {
  if (!text || capacity <= 0) return 0;
  text[0] = 0;
  return static_cast<int>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(capacity),
                                       reinterpret_cast<LPARAM>(text)));
}

HWND GetParent(HWND window) { return IsLive(window) ? window->parent : nullptr; }

BOOL EnableWindow(HWND window, BOOL enable) {
  QWidget* widget = WidgetOf(window);
  if (!widget) return FALSE;
  const bool wasDisabled = !widget->isEnabled();
  widget->setEnabled(enable != 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
  QWidget* widget = WidgetOf(window);
  return widget && widget->isEnabled() ? TRUE : FALSE;
}

// ---- Sizes -----------------------------------------------------------------------------------

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  QWidget* widget = WidgetOf(window);
  if (!widget) return FALSE;
  width = std::max(0, width);
  height = std::max(0, height);
  switch (window->kind) {
    case WindowObject::Kind::Main: {
      auto* main = static_cast<MainWindowWidget*>(widget);
      // Only a real change of place moves the window, so a size change keeps
      // the place the desktop gave it.
      const QPoint at = main->geometry().topLeft();
      if (QPoint(x, y) != at) main->move(main->pos() + (QPoint(x, y) - at));
      main->SetClientSize(QSize(width, height));
      return TRUE;
    }
    case WindowObject::Kind::MenuBar:
      return TRUE;  // the bar stays along the bottom of its window
    case WindowObject::Kind::Dialog:
    case WindowObject::Kind::Control:
      widget->setGeometry(x, y, width, height);
      if (repaint) widget->update();
      return TRUE;
  }
  return FALSE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  if (!rect) return FALSE;
  *rect = RECT{0, 0, 0, 0};
  QWidget* widget = WidgetOf(window);
  if (!widget) return FALSE;
  QRect r;
  if (window->kind == WindowObject::Kind::Main) {
    auto* main = static_cast<MainWindowWidget*>(widget);
    r = QRect(main->geometry().topLeft(), main->ClientSize());
  } else if (window->kind == WindowObject::Kind::MenuBar && MainWidgetOf(window->parent)) {
    r = MainWidgetOf(window->parent)->BarRect();
  } else if (widget->isWindow()) {
    r = widget->geometry();
  } else {
    r = QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
  }
  *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  if (!rect) return FALSE;
  *rect = RECT{0, 0, 0, 0};
  QWidget* widget = WidgetOf(window);
  if (!widget) return FALSE;
  QSize size = widget->size();
  if (window->kind == WindowObject::Kind::Main) {
    size = static_cast<MainWindowWidget*>(widget)->ClientSize();
  } else if (window->kind == WindowObject::Kind::Dialog) {
    // A dialog's client area lies below its caption strip.
    if (auto* client = widget->findChild<QWidget*>(QStringLiteral("client"),
                                                   Qt::FindDirectChildrenOnly))
      size = client->size();
  }
  *rect = RECT{0, 0, size.width(), size.height()};
  return TRUE;
}

// ---- Paint model -------------------------------------------------------------------------------

void RequestMainWindowPaint() {
  if (!CurrentMainWindow()) return;
  if (paintDepth > 0) return;  // absorbed: the running paint validates the window
  if (paintPending) return;    // one request is on its way already
  paintPending = true;
  PostPlatformCall(DeliverPaintRequest, Qt::LowEventPriority);
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
  if (!IsLive(window)) return FALSE;
  if (window == CurrentMainWindow()) {
    RequestMainWindowPaint();
  } else if (QWidget* widget = WidgetOf(window)) {
    widget->update();
  }
  return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* ps) {
  if (!window) return nullptr;
  if (window->kind == WindowObject::Kind::Main) ++paintDepth;
  HDC dc = GetDC(window);
  RECT client{};
  GetClientRect(window, &client);
  if (ps) *ps = PAINTSTRUCT{dc, FALSE, client};
  return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* ps) {
  if (!window) return FALSE;
  if (window->kind == WindowObject::Kind::Main) {
    paintDepth = std::max(0, paintDepth - 1);
    // The whole window is valid now: a request made meanwhile is done with.
    if (window == currentMain) paintPending = false;
  }
  if (ps) ReleaseDC(window, ps->hdc);
  return TRUE;
}
