// The main window's widget: presents the screen image, turns key releases and
// left-button releases into the window's messages, and a close request into
// the window menu's Close (the program decides whether the window goes).
#include "platform/qt/main_window_widget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "platform/qt/gdi_objects.h"
#include "platform/qt/platform_qt.h"

namespace {

// Cyrillic letters of the standard Russian layout stand for the virtual key of
// their position, as the device's keyboard driver reports them.
struct CyrillicKey {
  char16_t letter;
  int key;
};
constexpr CyrillicKey CyrillicKeys[] = {
    {u'Й', 'Q'}, {u'Ц', 'W'}, {u'У', 'E'}, {u'К', 'R'}, {u'Е', 'T'}, {u'Н', 'Y'},
    {u'Г', 'U'}, {u'Ш', 'I'}, {u'Щ', 'O'}, {u'З', 'P'}, {u'Ф', 'A'}, {u'Ы', 'S'},
    {u'В', 'D'}, {u'А', 'F'}, {u'П', 'G'}, {u'Р', 'H'}, {u'О', 'J'}, {u'Л', 'K'},
    {u'Д', 'L'}, {u'Я', 'Z'}, {u'Ч', 'X'}, {u'С', 'C'}, {u'М', 'V'}, {u'И', 'B'},
    {u'Т', 'N'}, {u'Ь', 'M'},
};

struct NamedKey {
  int qt;
  int vk;
};
constexpr NamedKey NamedKeys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},       {Qt::Key_Backtab, 0x09},
    {Qt::Key_Return, 0x0D},    {Qt::Key_Enter, 0x0D},     {Qt::Key_Shift, 0x10},
    {Qt::Key_Control, 0x11},   {Qt::Key_Alt, 0x12},       {Qt::Key_Pause, 0x13},
    {Qt::Key_CapsLock, 0x14},  {Qt::Key_Escape, 0x1B},    {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, 0x21},    {Qt::Key_PageDown, 0x22},  {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},      {Qt::Key_Left, 0x25},      {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},     {Qt::Key_Down, 0x28},      {Qt::Key_Select, 0x29},
    {Qt::Key_Print, 0x2A},     {Qt::Key_Insert, 0x2D},    {Qt::Key_Delete, 0x2E},
    {Qt::Key_Help, 0x2F},      {Qt::Key_Menu, 0x5D},      {Qt::Key_Asterisk, 0x6A},
    {Qt::Key_Plus, 0xBB},      {Qt::Key_Comma, 0xBC},     {Qt::Key_Minus, 0xBD},
    {Qt::Key_Period, 0xBE},    {Qt::Key_Slash, 0xBF},     {Qt::Key_Semicolon, 0xBA},
    {Qt::Key_Equal, 0xBB},
};

}  // namespace

int VirtualKeyOf(int qtKey, bool keypad) {
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
    return keypad ? 0x60 + (qtKey - Qt::Key_0) : '0' + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + (qtKey - Qt::Key_F1);
  for (const NamedKey& k : NamedKeys)
    if (k.qt == qtKey) return k.vk;
  const QChar upper = QChar(static_cast<char16_t>(qtKey)).toUpper();
  for (const CyrillicKey& k : CyrillicKeys)
    if (upper.unicode() == k.letter) return k.key;
  return 0;
}

MainWindowWidget::MainWindowWidget(HWND window) : QWidget(nullptr), window_(window) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(false);
  setFocusPolicy(Qt::StrongFocus);
  InstallScreenAccess();
}

namespace {

// What shows around the screen of a scaled window.
const QColor ScreenSurround(0x4A, 0x4F, 0x55);

}  // namespace

int MainWindowWidget::BarHeight() const {
  return bar_ ? bar_->height() : 0;
}

int MainWindowWidget::BarRows() const { return bar_ ? bar_->height() / zoom_ : 0; }

QSize MainWindowWidget::ClientSize() const {
  if (scaled_) return client_;
  return QSize(width(), std::max(0, height() - BarHeight()));
}

int MainWindowWidget::ScreenScale() const { return ScreenScaleOfWidth(ClientSize().width()); }

void MainWindowWidget::SetScaled(bool scaled) {
  client_ = ClientSize();
  scaled_ = scaled;
  zoom_ = 1;
}

QPoint MainWindowWidget::ScreenOrigin() const {
  if (!scaled_) return QPoint(0, 0);
  const QSize shown = QSize(client_.width(), client_.height() + BarRows()) * zoom_;
  return QPoint(std::max(0, (width() - shown.width()) / 2),
                std::max(0, (height() - shown.height()) / 2));
}

QRect MainWindowWidget::ScreenArea() const {
  if (!scaled_) return QRect(mapToGlobal(QPoint(0, 0)), size());
  return QRect(mapToGlobal(ScreenOrigin()),
               QSize(client_.width(), client_.height() + BarRows()) * zoom_);
}

QRect MainWindowWidget::GlobalRectOfClient(const QRect& r) const {
  return QRect(mapToGlobal(ScreenOrigin() + r.topLeft() * zoom_), r.size() * zoom_);
}

QRect MainWindowWidget::BarRect() const {
  const QSize client = ClientSize();
  return QRect(geometry().topLeft() + QPoint(0, client.height()),
               QSize(client.width(), BarRows()));
}

int MainWindowWidget::FittingZoom(QSize size) const {
  const QSize client = ClientSize();
  const int rows = client.height() + (bar_ ? BarRows() : 0);
  if (client.width() <= 0 || rows <= 0) return 1;
  return std::max(1, std::min(size.width() / client.width(), size.height() / rows));
}

QSize MainWindowWidget::DesktopRoom() const {
  const QScreen* desktop = screen();
  if (!desktop) return QSize();
  // The desktop's frame around the window takes its part of the room.
  const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize(0, 0);
  return desktop->availableGeometry().size() - frame;
}

QImage& MainWindowWidget::Screen() {
  const QSize size = ClientSize() * zoom_;
  if (screen_.size() != size || FactorOf(screen_) != zoom_) {
    QImage next(size, QImage::Format_RGB32);
    next.fill(Qt::white);
    // What fits is kept; a new factor starts white (its paint follows).
    if (zoom_ == 1 && FactorOf(screen_) == 1 && !screen_.isNull() && !next.isNull()) {
      QPainter p(&next);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(0, 0, screen_);
    }
    next.setDevicePixelRatio(zoom_);
    screen_ = std::move(next);
  }
  return screen_;
}

void MainWindowWidget::Present(const QRect& r) {
  if (!isVisible()) return;
  const QRect area = r.intersected(QRect(QPoint(0, 0), ClientSize()));
  if (area.isEmpty()) return;
  repaint(QRect(ScreenOrigin() + area.topLeft() * zoom_, area.size() * zoom_));
}

void MainWindowWidget::SetBar(QWidget* bar) {
  const QSize client = ClientSize();
  bar_ = bar;
  SetClientSize(client);
  LayoutBar();
}

void MainWindowWidget::SetClientSize(QSize size) {
  size = size.expandedTo(QSize(0, 0));
  if (!scaled_) {
    // The bar first takes the size of the new width's screen.
    if (bar_) ScaleSoftKeyBar(bar_, ScreenScaleOfWidth(size.width()));
    resize(size.width(), size.height() + BarHeight());
    LayoutBar();
    FollowClientSize();
    return;
  }
  client_ = size;
  if (bar_) ScaleSoftKeyBar(bar_, PixelScale());
  // Never smaller than the screen at 1; a platform without a window manager
  // (offscreen) has no use for the hint and only says so.
  if (QGuiApplication::platformName() != QLatin1String("offscreen"))
    setMinimumSize(client_.width(), client_.height() + BarRows());
  if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
    // A new screen size keeps the factor while the desktop has room for it.
    const QSize room = DesktopRoom();
    if (zoom_ > 1 && room.isValid()) zoom_ = std::min(zoom_, FittingZoom(room));
    if (bar_) ScaleSoftKeyBar(bar_, PixelScale());
    resize(QSize(client_.width(), client_.height() + BarRows()) * zoom_);
  }
  FollowZoom();
  LayoutBar();
  FollowClientSize();
  update();
}

void MainWindowWidget::SetZoom(int zoom) {
  if (!scaled_ || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
  zoom = std::max(1, zoom);
  const QSize room = DesktopRoom();
  if (room.isValid()) zoom = std::min(zoom, FittingZoom(room));
  const int rows = client_.height() + BarRows();  // at the factor shown now
  resize(QSize(client_.width(), rows) * zoom);
  FollowZoom();
  LayoutBar();
  update();
}

void MainWindowWidget::FollowZoom() {
  if (!scaled_) return;
  const int zoom = FittingZoom(size());
  if (zoom == zoom_) return;
  zoom_ = zoom;
  if (bar_) ScaleSoftKeyBar(bar_, PixelScale());
  Screen();
  // The screen at its new resolution is a whole new picture.
  if (window_ && sizeNotices_ && window_ == CurrentMainWindow()) RequestMainWindowPaint();
}

void MainWindowWidget::LayoutBar() {
  if (!bar_) return;
  if (!scaled_) {
    ScaleSoftKeyBar(bar_, ScreenScaleOfWidth(width()));
    const int h = bar_->height();
    bar_->setGeometry(0, std::max(0, height() - h), width(), h);
    return;
  }
  ScaleSoftKeyBar(bar_, PixelScale());
  const QPoint origin = ScreenOrigin();
  bar_->setGeometry(origin.x(), origin.y() + client_.height() * zoom_, client_.width() * zoom_,
                    bar_->height());
}

void MainWindowWidget::StartSizeNotices() {
  sizeNotices_ = true;
  lastClientSize_ = QSize();
  FollowClientSize();
}

void MainWindowWidget::FollowClientSize() {
  const QSize size = ClientSize();
  if (size == lastClientSize_) return;
  lastClientSize_ = size;
  Screen();
  if (!window_ || !sizeNotices_) return;
  // CS_HREDRAW | CS_VREDRAW: a new size asks for a whole new picture.
  SendMessageW(window_, WM_SIZE, 0,
               MAKELPARAM(static_cast<WORD>(size.width()), static_cast<WORD>(size.height())));
  if (window_ == CurrentMainWindow()) RequestMainWindowPaint();
}

void MainWindowWidget::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const QImage& image = Screen();
  // The image's device pixels go one to one onto the widget's.
  const QRect shownAt(ScreenOrigin(), image.size());
  const QColor surround = scaled_ ? ScreenSurround : QColor(Qt::white);
  const QRegion outside = QRegion(event->rect()).subtracted(QRegion(shownAt));
  for (const QRect& r : outside) p.fillRect(r, surround);
  const QRect shown = event->rect().intersected(shownAt);
  if (!shown.isEmpty())
    p.drawImage(QRectF(shown), image, QRectF(shown.translated(-shownAt.topLeft())));
}

void MainWindowWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FollowZoom();
  LayoutBar();
  FollowClientSize();
}

void MainWindowWidget::keyPressEvent(QKeyEvent* event) {
  const int vk = VirtualKeyOf(event->key(), event->modifiers() & Qt::KeypadModifier);
  if (!window_ || vk == 0) {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
  if (event->isAutoRepeat()) return;
  pressed_.insert(vk);
  const Qt::KeyboardModifiers mods = event->modifiers();
  TranslateMainWindowAccelerator(window_, vk, mods & Qt::ControlModifier,
                                 mods & Qt::ShiftModifier, mods & Qt::AltModifier);
}

void MainWindowWidget::keyReleaseEvent(QKeyEvent* event) {
  const int vk = VirtualKeyOf(event->key(), event->modifiers() & Qt::KeypadModifier);
  if (!window_ || vk == 0) {
    QWidget::keyReleaseEvent(event);
    return;
  }
  event->accept();
  // A held key sends releases with each repeat; only the real one acts.
  if (event->isAutoRepeat()) return;
  if (!pressed_.remove(vk)) return;
  // The soft keys belong to the shell's bar, as on the handheld; F10 opens the
  // first pop-up as a desktop menu bar does.
  const int softKey = vk == VK_F1 || vk == VK_F10 ? 0 : vk == VK_F2 ? 1 : -1;
  if (softKey >= 0 && bar_ && !AnyModalOpen() && PressSoftKey(bar_, softKey)) return;
  SendMessageW(window_, WM_KEYUP, static_cast<WPARAM>(vk), KeyUpFlags);
}

void MainWindowWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (!window_ || event->button() != Qt::LeftButton) return;
  // In pixels of the client: a tap anywhere on a pixel of a scaled screen is a
  // tap on that pixel.
  const QPoint shown = event->position().toPoint() - ScreenOrigin();
  if (shown.x() < 0 || shown.y() < 0) return;
  const QPoint at(shown.x() / zoom_, shown.y() / zoom_);
  const QSize client = ClientSize();
  if (at.x() < 0 || at.y() < 0 || at.x() >= client.width() || at.y() >= client.height()) return;
  SendMessageW(window_, WM_LBUTTONUP, 0,
               MAKELPARAM(static_cast<WORD>(at.x()), static_cast<WORD>(at.y())));
}

void MainWindowWidget::closeEvent(QCloseEvent* event) {
  // The window goes only through DestroyWindow (WM_CLOSE's default handling).
  // The desktop's close request is the window menu's Close, which the program
  // may turn down; at the end of the session the window is closed outright.
  event->ignore();
  if (!window_) return;
  if (SessionEnding() || qApp->isSavingSession()) {
    SendMessageW(window_, WM_CLOSE, 0, 0);
  } else {
    SendMessageW(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
}

void MainWindowWidget::focusOutEvent(QFocusEvent* event) {
  pressed_.clear();
  QWidget::focusOutEvent(event);
}

bool MainWindowWidget::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::WindowActivate:
      if (window_) SendMessageW(window_, WM_ACTIVATE, WA_ACTIVE, 0);
      break;
    case QEvent::WindowDeactivate:
      pressed_.clear();
      if (window_) SendMessageW(window_, WM_ACTIVATE, WA_INACTIVE, 0);
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

QRect DeviceScreenArea(const QWidget* window) {
  if (!window) return QRect();
  if (auto* main = dynamic_cast<const MainWindowWidget*>(window)) return main->ScreenArea();
  return QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
}

int GetWindowZoom(HWND window) {
  const MainWindowWidget* main = MainWidgetOf(window);
  return main ? main->Zoom() : 1;
}

BOOL SetWindowZoom(HWND window, int zoom) {
  MainWindowWidget* main = MainWidgetOf(window);
  if (!main || !main->Scaled()) return FALSE;
  main->SetZoom(zoom);
  return TRUE;
}

BOOL IsZoomed(HWND window) {
  const MainWindowWidget* main = MainWidgetOf(window);
  return main && main->isMaximized() ? TRUE : FALSE;
}
