// The dialog widget: placement, screen scale, size notices and default key handling.
#include "platform/qt/dialog_widget.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include "platform/qt/dialog_runtime.h"
#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"

namespace {

// The loaded regular face is a little wider than the handheld's: at 10 pixels
// for 8 points every template text keeps its rectangle whole, at 11 (8 points on
// the 96-dpi screen) three labels of the settings dialog wrap and lose a line.
constexpr double DialogPixelsPerPoint = 10.0 / 8.0;

}  // namespace

// The font size falls back to 8 points when the template lacks DS_SETFONT or gives a size of zero.
// The strip's visibility and the scale must be settled before the last two calls, because both
// feed the fonts and the outer size.
DialogWidget::DialogWidget(QWidget* ownerWindow, HWND owner, const DialogTemplateHeader& info,
                           DLGPROC proc, DialogRun* run)
    : QDialog(ownerWindow, Qt::Dialog | Qt::FramelessWindowHint),
      owner_(owner),
      ownerWindow_(ownerWindow),
      proc_(proc),
      run_(run),
      style_(info.style),
      exStyle_(info.exStyle),
      fontPoints_((info.style & DS_SETFONT) && info.pointSize ? info.pointSize : 8),
      templateRect_(info.x, info.y, info.cx, info.cy),
      caption_(QStringOfWide(info.caption)) {
  setWindowModality(Qt::ApplicationModal);
  setWindowTitle(caption_);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);

  strip_ = new CaptionStrip(this);
  strip_->SetCaption(caption_);
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a dialog
  // with a border alone gets no strip.
  strip_->setVisible((style_ & WS_CAPTION) == WS_CAPTION);
  strip_->OkButton()->setVisible(exStyle_ & WS_EX_CAPTIONOKBTN);
  QObject::connect(strip_->OkButton(), &QPushButton::clicked, this, [this] {
    if (window_) SendMessageW(window_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  client_ = new QFrame(this);
  client_->setObjectName(QStringLiteral("client"));
  if (exStyle_ & WS_EX_CLIENTEDGE) client_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  bar_ = new EmptyMenuBar(this);
  bar_->hide();

  scale_ = ScaleOfOwner();
  ApplyFonts();
  PlaceFromTemplate();
}

// A run still open here is marked ended and its loop told to quit, or the loop would go on waiting
// for a dialog that no longer exists.
DialogWidget::~DialogWidget() {
  if (ownerWindow_) ownerWindow_->removeEventFilter(this);
  if (run_ && !run_->ended) {  // the owner went away with the dialog open
    run_->ended = true;
    if (run_->loop) run_->loop->quit();
  }
}

// A repeated call still replaces the result, but hiding and quitting the loop happen once.
void DialogWidget::End(INT_PTR result) {
  if (!run_) return;
  run_->result = result;
  if (run_->ended) return;
  run_->ended = true;
  hide();
  if (run_->loop) run_->loop->quit();
}

// Takes the present client size as already known, so that WM_SIZE goes out only for later changes.
void DialogWidget::StartSizeNotices() {
  notices_ = true;
  lastClientSize_ = client_->size();
}

void DialogWidget::ApplyShellFlags(DWORD flags) {
  if (flags & SHIDIF_DONEBUTTON) {
    strip_->OkButton()->show();
    strip_->update();
  }
  // The empty menu bar counts only together with full screen. The strip is shown before
  // FollowOwner, whose layout reads the strip's height.
  if (flags & SHIDIF_SIZEDLGFULLSCREEN) {
    fullScreen_ = true;
    emptyMenu_ = (flags & SHIDIF_EMPTYMENU) != 0;
    strip_->show();
    if (ownerWindow_) ownerWindow_->installEventFilter(this);
    FollowOwner();
  }
}

LRESULT DialogWidget::Dispatch(UINT message, WPARAM w, LPARAM l) {
  // The procedure may close the owner, and with it this dialog.
  QPointer<DialogWidget> self(this);
  // The procedure sees each message first, and without one everything counts as unhandled.
  // WM_INITDIALOG hands back its raw answer; any other handled message yields 0, whatever the
  // procedure returned.
  const INT_PTR handled = proc_ ? proc_(window_, message, w, l) : FALSE;
  if (message == WM_INITDIALOG) return handled;
  if (handled || !self) return 0;
  switch (message) {  // what the device's default dialog handling does
    case WM_SETTEXT:
      caption_ = QStringOfWide(reinterpret_cast<const WCHAR*>(l));
      strip_->SetCaption(caption_);
      setWindowTitle(caption_);
      return TRUE;
    case WM_GETTEXT:
      return CopyTextOut(caption_, w, l);
    // Closing becomes a posted IDCANCEL command, so this call returns before the command is
    // handled. A dialog without a cancel button gets it too, with a null lParam; a disabled cancel
    // button blocks it.
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(window_, IDCANCEL);
      if (!cancel || !cancel->widget || cancel->widget->isEnabled()) {
        PostMessageW(window_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(cancel));
      }
      return 0;
    }
    default:
      return 0;
  }
}

// Takes the first fitting child in list order. The dialog must already be shown, since isVisible()
// is false for children of a hidden window.
void DialogWidget::FocusFirstControl() {
  if (!window_) return;
  for (HWND child : window_->children) {
    QWidget* widget = child->widget;
    if ((child->style & WS_TABSTOP) && widget && widget->isVisible() && widget->isEnabled()) {
      widget->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

void DialogWidget::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Layout();
  NotifySize();
}

void DialogWidget::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  if (fullScreen_) return;
  QPainter painter(this);  // the modal frame of a dialog that does not cover the screen
  painter.setPen(QColor(0, 0, 160));
  // A one-pixel pen draws the right and bottom edges at x + width and y + height, so the rectangle
  // shrinks by one: in a 200 by 100 dialog they fall on 199 and 99.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void DialogWidget::closeEvent(QCloseEvent* event) {
  if (Ended()) {
    event->accept();
    return;
  }
  event->ignore();
  if (window_) SendMessageW(window_, WM_CLOSE, 0, 0);  // the procedure decides
}

// QDialog's own reject() would hide the dialog without the procedure knowing; here it becomes
// WM_CLOSE, as in closeEvent.
void DialogWidget::reject() {
  if (!Ended() && window_) SendMessageW(window_, WM_CLOSE, 0, 0);
}

void DialogWidget::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      reject();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      PressDefault();
      return;
    default:
      // This skips QDialog's handler, which has its own treatment of Enter and Escape.
      QWidget::keyPressEvent(event);
  }
}

bool DialogWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ownerWindow_ && fullScreen_ &&
      (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
    FollowOwner();
  }
  return QDialog::eventFilter(watched, event);
}

int DialogWidget::StripHeight() const {
  // isVisibleTo() tells whether the strip will show once the dialog does; isVisible() would give
  // height 0 during placement, before the first show.
  return strip_->isVisibleTo(this) ? StripHeightFor(scale_) : 0;
}

int DialogWidget::BarHeight() const {
  if (!fullScreen_ || !emptyMenu_ || !owner_ || !ownerWindow_) return 0;
  if (auto* main = dynamic_cast<const MainWindowWidget*>(ownerWindow_.data()))
    return main->BarHeight();
  RECT client{};
  if (!GetClientRect(owner_, &client)) return 0;
  // For other owners the bar is what the client area leaves of the widget's height: 320 with a
  // client of 294 gives 26.
  return std::max(0, ownerWindow_->height() - static_cast<int>(client.bottom - client.top));
}

// The device screen is high resolution when the main window is 480 wide or more;
// a main window drawn at a factor shows its dialogs at that factor too.
int DialogWidget::ScaleOfOwner() const {
  if (!ownerWindow_) return 1;
  if (auto* main = dynamic_cast<const MainWindowWidget*>(ownerWindow_.data()))
    return main->PixelScale();
  RECT client{};
  int width = ownerWindow_->width();
  if (owner_ && GetClientRect(owner_, &client)) width = client.right - client.left;
  return width >= 480 ? 2 : 1;
}

// The template's face names ("MS Shell Dlg", "System") are the device's one face.
void DialogWidget::ApplyFonts() {
  // Rounding comes before scaling, so the doubled font is exactly twice the single one: 9 points
  // give 11.25, then 11, then 22 at scale 2.
  setFont(DialogFont(static_cast<int>(std::lround(fontPoints_ * DialogPixelsPerPoint)) * scale_,
                     false));
}

int DialogWidget::Units(int units) const {
  // 158 units make 240 pixels at scale 1, on both axes. Rounding comes last: 100 units give 152
  // pixels at scale 1 and 304 at scale 2.
  return static_cast<int>(std::lround(units * 240.0 * scale_ / 158.0));
}

// Before SHInitDialog: the template's size, centred (DS_CENTER) or at the
// template's place from the owner's client origin.
void DialogWidget::PlaceFromTemplate() {
  const int frame = Frame();
  const QSize size(Units(templateRect_.width()) + 2 * frame,
                   Units(templateRect_.height()) + 2 * frame + StripHeight());
  QRect area;
  if (ownerWindow_) {
    area = DeviceScreenArea(ownerWindow_);
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  QPoint topLeft;
  if (style_ & DS_CENTER) {
    topLeft = area.center() - QPoint(size.width() / 2, size.height() / 2);
  } else {
    topLeft = area.topLeft() + QPoint(Units(templateRect_.x()), Units(templateRect_.y()));
  }
  setGeometry(QRect(topLeft, size));
  // Qt holds back the resize event of a hidden widget until it is shown, so the children are
  // placed here directly.
  Layout();
}

void DialogWidget::FollowOwner() {
  if (!ownerWindow_) return;
  const int scale = ScaleOfOwner();
  // A new scale changes the fonts of the dialog and the style of each child control, and must be
  // stored before the layout below uses it.
  if (scale != scale_) {
    scale_ = scale;
    ApplyFonts();
    if (window_) {
      for (HWND child : window_->children) StyleDialogControl(child, scale_);
    }
  }
  setGeometry(DeviceScreenArea(ownerWindow_));
  // The scale or bar can change while the outer size stays the same, and then no resize event
  // comes. If one did come, the repeated notice is dropped by the size comparison.
  Layout();
  NotifySize();
}

void DialogWidget::Layout() {
  const int frame = Frame();
  const int strip = StripHeight();
  const int bar = BarHeight();
  strip_->setGeometry(frame, frame, width() - 2 * frame, strip);
  // The client takes what frame, strip and bar leave, never less than 0: height 400 with no frame,
  // a strip of 24 and a bar of 26 leaves 350.
  client_->setGeometry(frame, frame + strip, width() - 2 * frame,
                       std::max(0, height() - 2 * frame - strip - bar));
  bar_->setVisible(bar > 0);
  bar_->setGeometry(0, height() - bar, width(), bar);
}

void DialogWidget::NotifySize() {
  if (!notices_ || !window_ || Ended()) return;
  const QSize size = client_->size();
  if (size == lastClientSize_) return;
  // Stored before sending, because the procedure may cause another layout while handling WM_SIZE;
  // a nested call with the same size then stops above.
  lastClientSize_ = size;
  SendMessageW(window_, WM_SIZE, 0,
               MAKELPARAM(static_cast<WORD>(size.width()), static_cast<WORD>(size.height())));
}

// Enter presses the focused push button, else the default one, else sends IDOK.
void DialogWidget::PressDefault() {
  if (!window_) return;
  QPushButton* chosen = qobject_cast<QPushButton*>(focusWidget());
  // Only a button directly inside the client frame counts as focused; the OK button of the caption
  // strip does not.
  if (chosen && chosen->parentWidget() != client_) chosen = nullptr;
  for (HWND child : window_->children) {
    if (chosen) break;
    if (child->className == u"Button" && (child->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
      chosen = qobject_cast<QPushButton*>(child->widget.data());
    }
  }
  if (chosen) {
    // click() does nothing on a disabled button, so Enter is then without effect and IDOK is not
    // sent in its place.
    chosen->click();
  } else {
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
}

// Gives null for a null window, another kind of window, or a dialog whose widget is already gone,
// so callers must check the result.
DialogWidget* DialogOf(HWND window) {
  if (!window || window->kind != WindowObject::Kind::Dialog || !window->widget) return nullptr;
  return dynamic_cast<DialogWidget*>(window->widget.data());
}
