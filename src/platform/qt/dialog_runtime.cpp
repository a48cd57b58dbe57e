// Modal dialogs from binary dialog templates, as the handheld ran them: the
// template is read, the dialog and its controls are created in template order,
// WM_INITDIALOG goes to the dialog procedure, and a nested loop runs until
// EndDialog. Full-screen dialogs cover the main window and carry a caption strip
// with an OK button, like the Pocket PC shell's.
#include "platform/qt/dialog_runtime.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <cstring>

#include "platform/device_control.h"
#include "platform/qt/platform_qt.h"

namespace {

// ---- The dialog window ------------------------------------------------------

// What the call that runs a dialog keeps, so that it outlives the widget if the
// owner window goes away during the dialog.
struct DialogRun {
  bool ended = false;
  // Stays 0 when the run stops without EndDialog, as when the owner window is destroyed.
  INT_PTR result = 0;
  // Null until the nested loop starts. An EndDialog during WM_INITDIALOG therefore sets just the
  // flag and result, and the loop is then skipped.
  QEventLoop* loop = nullptr;
};

int StripHeightFor(int scale) { return 22 * scale; }
constexpr double DialogPixelsPerPoint = 9.0 / 8.0;

// Vertical hinting only: text widths then grow with the pixel size exactly, so
// what fits at one screen scale fits at the other.
QFont DialogFont(int pixels, bool bold) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  font.setHintingPreference(QFont::PreferVerticalHinting);
  return font;
}

// The caption strip along the top: the caption and, when asked for, an OK
// button that sends IDOK to the dialog.
class CaptionStrip : public QWidget {
 public:
  explicit CaptionStrip(QWidget* parent) : QWidget(parent) {
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("captionOk"));
    // Inside a QDialog a push button is auto-default unless told otherwise. Enter is handled by
    // PressDefault, and the focus has to stay on the control the user was in.
    ok_->setAutoDefault(false);
    ok_->setFocusPolicy(Qt::NoFocus);
    ok_->hide();
  }
  QPushButton* OkButton() const { return ok_; }
  void SetCaption(const QString& caption) {
    caption_ = caption;
    update();
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // At a strip height of 22 the margin is 2 and the button 18 high and at least 27 wide; at 44
    // they are 5, 34 and 51. A longer label widens the button to its text plus 12.
    const int margin = std::max(2, height() / 8);
    const int h = height() - 2 * margin;
    const int w = std::max(h * 3 / 2, ok_->fontMetrics().horizontalAdvance(ok_->text()) + 12);
    ok_->setGeometry(width() - w - margin, margin, w, h);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(0, 0, 160));
    // Gives 13 pixels for a strip of 22 and 26 for one of 44. The lower bound of 1 keeps the pixel
    // size valid while the strip has no height.
    painter.setFont(DialogFont(std::max(1, height() * 13 / 22), true));
    const int right = ok_->isVisible() ? ok_->x() - 4 : width() - 4;
    painter.drawText(QRect(6, 0, right - 6, height() - 1), Qt::AlignLeft | Qt::AlignVCenter,
                     caption_);
    painter.setPen(QColor(0, 0, 160));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
  }

 private:
  QString caption_;
  QPushButton* ok_;
};

// The empty menu bar of a full-screen dialog (SHIDIF_EMPTYMENU), where the main
// window's soft-key bar was.
class EmptyMenuBar : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, width() - 1, 0);
  }
};

// The frameless window of one dialog: caption strip on top, client frame with the controls below
// it, and the menu bar at the bottom when full-screen. The owner window is its Qt parent and can
// delete it in the middle of a run, so code that calls the dialog procedure must expect the widget
// to be gone afterwards. The run's outcome is kept in DialogRun, outside the widget.
class DialogWidget : public QDialog {
 public:
  DialogWidget(QWidget* ownerWindow, HWND owner, const DialogTemplateHeader& info, DLGPROC proc,
               DialogRun* run)
      : QDialog(ownerWindow, Qt::Dialog | Qt::FramelessWindowHint),
        owner_(owner),
        ownerWindow_(ownerWindow),
        proc_(proc),
        run_(run),
        style_(info.style),
        exStyle_(info.exStyle),
        fontPoints_((info.style & DS_SETFONT) && info.pointSize ? info.pointSize : 8),
        templateRect_(info.x, info.y, info.cx, info.cy),
        caption_(ToQString(info.caption)) {
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(caption_);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    strip_ = new CaptionStrip(this);
    strip_->SetCaption(caption_);
    // WS_CAPTION is a mask of several bits, so the whole mask is compared; a style with just a
    // part of it, such as a plain border, gets no strip.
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

    // The scale comes first because font size, strip height and template units are all multiplied
    // by it. The strip's visibility is already set above, as PlaceFromTemplate adds the strip's
    // height to the window.
    scale_ = ScaleOfOwner();
    ApplyFonts();
    PlaceFromTemplate();
  }

  ~DialogWidget() override {
    if (ownerWindow_) ownerWindow_->removeEventFilter(this);
    if (run_ && !run_->ended) {  // the owner went away with the dialog open
      run_->ended = true;
      if (run_->loop) run_->loop->quit();
    }
  }

  void Attach(HWND window) { window_ = window; }
  QWidget* Client() const { return client_; }
  int Scale() const { return scale_; }
  bool Ended() const { return run_ && run_->ended; }
  void Detach() { run_ = nullptr; }

  // Records the result and stops the loop, but leaves deleting the widget to
  // DialogBoxIndirectParamW, since the call usually comes from inside the dialog procedure. A
  // second call before the run returns replaces the result: EndDialog with 1 and then 2 returns 2.
  void End(INT_PTR result) {
    if (!run_) return;
    run_->result = result;
    if (run_->ended) return;
    run_->ended = true;
    hide();
    if (run_->loop) run_->loop->quit();
  }

  // Sizes from here on are reported to the procedure.
  void StartSizeNotices() {
    notices_ = true;
    // The present size is the baseline, so the procedure hears of changes from it and not of the
    // initial layout.
    lastClientSize_ = client_->size();
  }

  void ApplyShellFlags(DWORD flags) {
    if (flags & SHIDIF_DONEBUTTON) {
      strip_->OkButton()->show();
      strip_->update();
    }
    if (flags & SHIDIF_SIZEDLGFULLSCREEN) {
      // Set before FollowOwner, because Frame and BarHeight read these two flags during the
      // layout: full-screen drops the one-pixel frame and allows the menu bar.
      fullScreen_ = true;
      emptyMenu_ = (flags & SHIDIF_EMPTYMENU) != 0;
      strip_->show();
      if (ownerWindow_) ownerWindow_->installEventFilter(this);
      FollowOwner();
    }
  }

  // Gives the message to the dialog procedure first and falls back to the default handling when
  // that returns FALSE. A nonzero return just stops the default handling; the sender gets 0.
  LRESULT Dispatch(UINT message, WPARAM w, LPARAM l) {
    // The procedure may close the owner, and with it this dialog.
    QPointer<DialogWidget> self(this);
    const INT_PTR handled = proc_ ? proc_(window_, message, w, l) : FALSE;
    // For this message the procedure's return value is itself the answer: it tells the run whether
    // to set the focus. Members stay untouched here, so the return works even if the widget has
    // gone.
    if (message == WM_INITDIALOG) return handled;
    if (handled || !self) return 0;
    switch (message) {  // what the device's default dialog handling does
      case WM_SETTEXT:
        caption_ = ToQString(reinterpret_cast<const WCHAR*>(l));
        strip_->SetCaption(caption_);
        setWindowTitle(caption_);
        return TRUE;
      case WM_GETTEXT:
        return CopyTextOut(caption_, w, l);
      case WM_CLOSE: {
        HWND cancel = GetDlgItem(window_, IDCANCEL);
        // Closing is turned into a press of Cancel, so a disabled Cancel button blocks it. Without
        // such a control the command still goes out, with a null control handle. It is posted, so
        // the procedure gets it after the current message has returned.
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

  // Takes the first control in template order that is a tab stop, visible and enabled. The dialog
  // must be shown already, because the children of a hidden window do not count as visible.
  void FocusFirstControl() {
    if (!window_) return;
    for (HWND child : window_->children) {
      QWidget* widget = child->widget;
      if ((child->style & WS_TABSTOP) && widget && widget->isVisible() && widget->isEnabled()) {
        widget->setFocus(Qt::OtherFocusReason);
        return;
      }
    }
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QDialog::resizeEvent(event);
    // Layout comes first, as NotifySize compares the client frame's new size with the last one
    // reported.
    Layout();
    NotifySize();
  }

  void paintEvent(QPaintEvent* event) override {
    QDialog::paintEvent(event);
    if (fullScreen_) return;
    QPainter painter(this);  // the modal frame of a dialog that does not cover the screen
    painter.setPen(QColor(0, 0, 160));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }

  void closeEvent(QCloseEvent* event) override {
    if (Ended()) {
      event->accept();
      return;
    }
    event->ignore();
    if (window_) SendMessageW(window_, WM_CLOSE, 0, 0);  // the procedure decides
  }

  // QDialog's own version would hide the window while the nested loop kept running, so the request
  // becomes a WM_CLOSE for the procedure to decide.
  void reject() override {
    if (!Ended() && window_) SendMessageW(window_, WM_CLOSE, 0, 0);
  }

  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Escape:
        reject();
        return;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        PressDefault();
        return;
      default:
        // Goes past QDialog to QWidget, which keeps QDialog's built-in key handling out of the
        // way.
        QWidget::keyPressEvent(event);
    }
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == ownerWindow_ && fullScreen_ &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
      FollowOwner();
    }
    return QDialog::eventFilter(watched, event);
  }

 private:
  // Room for the one-pixel border drawn in paintEvent; the two must agree on when there is a
  // border.
  int Frame() const { return fullScreen_ ? 0 : 1; }
  // Asks whether the strip would show once the dialog does. Plain isVisible is false until then,
  // and the layout made before showing would leave out the strip.
  int StripHeight() const { return strip_->isVisibleTo(this) ? StripHeightFor(scale_) : 0; }

  int BarHeight() const {
    if (!fullScreen_ || !emptyMenu_ || !owner_ || !ownerWindow_) return 0;
    RECT client{};
    if (!GetClientRect(owner_, &client)) return 0;
    // The bar takes what the main window has beyond its client area: a window 320 high with a
    // client area of 294 gives a bar of 26.
    return std::max(0, ownerWindow_->height() - static_cast<int>(client.bottom - client.top));
  }

  // The device screen is high resolution when the main window is 480 wide or more.
  int ScaleOfOwner() const {
    if (!ownerWindow_) return 1;
    RECT client{};
    int width = ownerWindow_->width();
    if (owner_ && GetClientRect(owner_, &client)) width = client.right - client.left;
    return width >= 480 ? 2 : 1;
  }

  // DejaVu Sans is wider than the handheld's dialog font: at 9 pixels for 8
  // points every text of the templates fits its rectangle, at 10 or 11 some are cut.
  void ApplyFonts() {
    // Rounded before scaling, so the doubled font is exactly twice the single one: 8 points give 9
    // pixels and 18, 9 points give 10 and 20.
    setFont(DialogFont(static_cast<int>(std::lround(fontPoints_ * DialogPixelsPerPoint)) * scale_,
                       false));
  }

  int Units(int units) const {
    // 158 template units span 240 pixels at scale 1, so 100 units become 152 pixels, or 304 at
    // scale 2. MapDialogRect uses the same factor for the controls; if one changes alone, they no
    // longer fit the client area.
    return static_cast<int>(std::lround(units * 240.0 * scale_ / 158.0));
  }

  // Before SHInitDialog: the template's size, centred (DS_CENTER) or at the
  // template's place from the owner's client origin.
  void PlaceFromTemplate() {
    const int frame = Frame();
    // The template's size is that of the client area, so frame and strip are added. A captioned
    // dialog of 158 by 100 units at scale 1 becomes 242 by 176 pixels.
    const QSize size(Units(templateRect_.width()) + 2 * frame,
                     Units(templateRect_.height()) + 2 * frame + StripHeight());
    QRect area;
    if (ownerWindow_) {
      area = ownerWindow_->geometry();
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
    Layout();
  }

  // Covers the owner window and takes over its scale. Controls get the new font and style but keep
  // their rectangles; the WM_SIZE from NotifySize is the procedure's cue to move them.
  void FollowOwner() {
    if (!ownerWindow_) return;
    const int scale = ScaleOfOwner();
    if (scale != scale_) {
      scale_ = scale;
      ApplyFonts();
      if (window_) {
        for (HWND child : window_->children) StyleDialogControl(child, scale_);
      }
    }
    setGeometry(ownerWindow_->geometry());
    // A hidden widget gets its resize event when it is shown, so a call from WM_INITDIALOG needs
    // the layout and the notice made here. On a visible dialog the event may have done both
    // already, and the repeat finds the size unchanged.
    Layout();
    NotifySize();
  }

  void Layout() {
    const int frame = Frame();
    const int strip = StripHeight();
    const int bar = BarHeight();
    strip_->setGeometry(frame, frame, width() - 2 * frame, strip);
    // A full-screen dialog of 240 by 320 with a strip of 22 and a bar of 26 has its client area at
    // y 22, 272 high.
    client_->setGeometry(frame, frame + strip, width() - 2 * frame,
                         std::max(0, height() - 2 * frame - strip - bar));
    bar_->setVisible(bar > 0);
    bar_->setGeometry(0, height() - bar, width(), bar);
  }

  void NotifySize() {
    if (!notices_ || !window_ || Ended()) return;
    const QSize size = client_->size();
    if (size == lastClientSize_) return;
    // Stored before sending, so that a layout set off by the procedure's own WM_SIZE handling
    // compares with the new size and does not report it again.
    lastClientSize_ = size;
    SendMessageW(window_, WM_SIZE, 0,
                 MAKELPARAM(static_cast<WORD>(size.width()), static_cast<WORD>(size.height())));
  }

  // Enter presses the focused push button, else the default one, else sends IDOK.
  void PressDefault() {
    if (!window_) return;
    QPushButton* chosen = qobject_cast<QPushButton*>(focusWidget());
    // A focused button counts if it is a direct child of the client frame, which excludes the
    // caption's OK button and buttons inside another control.
    if (chosen && chosen->parentWidget() != client_) chosen = nullptr;
    for (HWND child : window_->children) {
      if (chosen) break;
      if (child->className == u"Button" && (child->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
        chosen = qobject_cast<QPushButton*>(child->widget.data());
      }
    }
    if (chosen) {
      // Qt ignores a click on a disabled button, so Enter does nothing then; IDOK is not sent in
      // its place.
      chosen->click();
    } else {
      SendMessageW(window_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
  }

  HWND window_ = nullptr;
  HWND owner_;
  QPointer<QWidget> ownerWindow_;
  DLGPROC proc_;
  // Points into the stack frame of DialogBoxIndirectParamW, which clears it through Detach before
  // returning.
  DialogRun* run_;
  DWORD style_;
  DWORD exStyle_;
  int fontPoints_;
  // In template units, not pixels; Units converts it.
  QRect templateRect_;
  QString caption_;
  CaptionStrip* strip_;
  QFrame* client_;
  EmptyMenuBar* bar_;
  int scale_ = 1;
  bool fullScreen_ = false;
  bool emptyMenu_ = false;
  bool notices_ = false;
  QSize lastClientSize_;
};

// Turns a handle into its dialog widget, or null for a null handle, a control or a dialog whose
// widget has gone. It reads the object behind the handle, which is why closed dialogs keep theirs
// allocated.
DialogWidget* DialogOf(HWND window) {
  if (!window || window->kind != WindowObject::Kind::Dialog || !window->widget) return nullptr;
  return dynamic_cast<DialogWidget*>(window->widget.data());
}

// Window objects of dialogs stay allocated after the dialog has gone, so a stale
// handle still points at memory; without a handler, messages to it do nothing.
std::vector<std::unique_ptr<WindowObject>>& RetiredWindows() {
  static auto* windows = new std::vector<std::unique_ptr<WindowObject>>;
  return *windows;
}

void Retire(std::unique_ptr<WindowObject> window) {
  window->handler = nullptr;
  window->children.clear();
  RetiredWindows().push_back(std::move(window));
}

}  // namespace

// Runs a dialog from template to result. It returns -1 when the template cannot be read or a
// control cannot be created, and otherwise the value given to EndDialog, or 0 if the run stopped
// without one.
INT_PTR DialogBoxIndirectParamW(HINSTANCE, const void* dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM param) {
  DialogTemplate info;
  if (!ReadDialogTemplate(dialogTemplate, &info)) return -1;
  EnsureApplication();

  QWidget* ownerWindow = (owner && owner->widget) ? owner->widget->window() : nullptr;
  DialogRun run;
  // A guarded pointer, since the owner window can delete the dialog during any message; it has to
  // be tested again after each call that reaches the procedure.
  QPointer<DialogWidget> dialog = new DialogWidget(ownerWindow, owner, info.header, proc, &run);

  auto window = std::make_unique<WindowObject>();
  window->kind = WindowObject::Kind::Dialog;
  window->parent = owner;
  window->style = info.header.style;
  window->className = u"Dialog";
  window->widget = dialog.data();
  HWND hwnd = window.get();
  window->handler = [](HWND h, UINT message, WPARAM w, LPARAM l) -> LRESULT {
    DialogWidget* d = DialogOf(h);
    return d ? d->Dispatch(message, w, l) : 0;
  };
  dialog->Attach(hwnd);
  AttachWindow(hwnd, dialog.data());

  // Owns the control objects during the run, while the dialog's children list holds plain pointers
  // to them in template order. GetDlgItem, the initial focus and the search for the default button
  // all follow that order.
  std::vector<std::unique_ptr<WindowObject>> controls;
  bool created = true;
  for (const DialogTemplateItem& item : info.items) {
    std::unique_ptr<WindowObject> control = CreateDialogControl(hwnd, dialog->Client(), item);
    if (!control) {
      created = false;  // a class the runtime does not provide: the dialog fails
      break;
    }
    StyleDialogControl(control.get(), dialog->Scale());
    RECT rect = item.Rect();
    // Needs the widget attached above, whose scale it reads.
    MapDialogRect(hwnd, &rect);
    PlaceDialogControl(control.get(),
                       QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
    hwnd->children.push_back(control.get());
    controls.push_back(std::move(control));
  }

  INT_PTR result = -1;
  if (created) {
    // Before WM_INITDIALOG, so that a procedure going full-screen there through SHInitDialog gets
    // its WM_SIZE at once.
    dialog->StartSizeNotices();
    const LRESULT focusDefault = SendMessageW(hwnd, WM_INITDIALOG, 0, param);
    // The procedure may have called EndDialog or lost the owner window during WM_INITDIALOG; the
    // dialog is then not shown, and the result recorded so far is returned.
    if (dialog && !run.ended) {
      dialog->show();
      if (QGuiApplication::platformName() != QLatin1String("offscreen")) dialog->raise();
      dialog->activateWindow();
      if (focusDefault) dialog->FocusFirstControl();
      // Fires once the nested loop is running, so the callback may itself end the dialog. With the
      // dialog as context, Qt drops the call if the widget is deleted first.
      QTimer::singleShot(0, dialog.data(), [dialog, hwnd] {
        if (!dialog || dialog->Ended()) return;
        // A copy: the test may set another for a dialog opened from this one.
        const std::function<void(HWND)> shown = Device().onDialogShown;
        if (shown) shown(hwnd);
      });
      QEventLoop loop;
      run.loop = &loop;
      // Only EndDialog ends the loop, or the application quitting, which ends the
      // dialog too, as the quit message does on the device.
      loop.exec(QEventLoop::DialogExec);
      // The loop object ends with this block, and a later End or the widget's destructor must not
      // reach it through the run.
      run.loop = nullptr;
    }
    result = run.result;
  }

  if (dialog) {
    // Cuts the link to the local run, so the destructor does not take the deletion below for a
    // lost owner.
    dialog->Detach();
    dialog->hide();
  }
  // The window objects are retired before the widgets are deleted, so a message set off by the
  // deletion finds no handler. If the owner has already deleted the dialog, the pointer is null
  // and the delete does nothing.
  hwnd->children.clear();
  for (auto& control : controls) Retire(std::move(control));
  Retire(std::move(window));
  delete dialog.data();
  RequestMainWindowPaint();
  return result;
}

// Returns to the procedure at once; DialogBoxIndirectParamW returns after the procedure has
// finished and the nested loop has stopped.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  DialogWidget* d = DialogOf(dialog);
  if (!d) return FALSE;
  d->End(result);
  return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
  if (!DialogOf(dialog)) return nullptr;
  for (HWND child : dialog->children) {
    // Ids are compared by their low 16 bits, so -1 finds a control stored as 65535. Of several
    // controls with one id, the first in the template is found.
    if (static_cast<WORD>(child->id) == static_cast<WORD>(id)) return child;
  }
  return nullptr;
}

BOOL SetDlgItemTextW(HWND dialog, int id, const WCHAR* text) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return FALSE;
  return SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, WCHAR* text, int capacity) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) {
    // A missing control leaves an empty string, so the caller does not read an unset buffer.
    if (text && capacity > 0) text[0] = 0;
    return 0;
  }
  // A negative capacity would turn into a huge unsigned one in the cast below.
  if (capacity <= 0) return 0;
  return static_cast<UINT>(SendMessageW(control, WM_GETTEXT, static_cast<WPARAM>(capacity),
                                        reinterpret_cast<LPARAM>(text)));
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM w, LPARAM l) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SendMessageW(control, message, w, l) : 0;
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
  DialogWidget* d = DialogOf(dialog);
  if (!d || !rect) return FALSE;
  const double factor = 240.0 * d->Scale() / 158.0;
  // Maps edges, not widths, so neighbours keep touching: units 0 to 3 and 3 to 6 become pixels 0
  // to 5 and 5 to 9, though 3 units alone would round to 5.
  const auto map = [factor](LONG units) { return static_cast<LONG>(std::lround(units * factor)); };
  *rect = RECT{map(rect->left), map(rect->top), map(rect->right), map(rect->bottom)};
  return TRUE;
}

BOOL SHInitDialog(SHINITDLGINFO* info) {
  if (!info) return FALSE;
  DialogWidget* d = DialogOf(info->hDlg);
  if (!d) return FALSE;
  if (info->dwMask & SHIDIM_FLAGS) d->ApplyShellFlags(info->dwFlags);
  return TRUE;
}

// ---- Deferred positions -------------------------------------------------------

struct DeferredPositions {
  struct Entry {
    HWND window;
    int x, y, width, height;
    UINT flags;
  };
  std::vector<Entry> entries;
};

HDWP BeginDeferWindowPos(int count) {
  if (count < 0) return nullptr;
  auto* positions = new DeferredPositions;
  // The count just reserves room; more windows than announced can be queued.
  positions->entries.reserve(static_cast<std::size_t>(count));
  return positions;
}

HDWP DeferWindowPos(HDWP positions, HWND window, HWND, int x, int y, int width, int height,
                    UINT flags) {
  if (!positions || !window || !window->widget) return nullptr;
  positions->entries.push_back({window, x, y, width, height, flags});
  return positions;
}

// Applies the entries in the order they were queued and frees the list, so the handle must not be
// used again. For a window queued twice, the second entry sees the geometry the first one left.
BOOL EndDeferWindowPos(HDWP positions) {
  if (!positions) return FALSE;
  for (const DeferredPositions::Entry& entry : positions->entries) {
    QWidget* widget = entry.window->widget;
    if (!widget) continue;  // gone since it was queued
    const QRect now = widget->geometry();
    const QPoint place = (entry.flags & SWP_NOMOVE) ? now.topLeft() : QPoint(entry.x, entry.y);
    const QSize size = (entry.flags & SWP_NOSIZE) ? now.size() : QSize(entry.width, entry.height);
    // Dialog controls take this path because a drop-down list's rectangle includes its opened
    // list, and PlaceDialogControl cuts the height to the closed box.
    if (entry.window->kind == WindowObject::Kind::Control && DialogOf(entry.window->parent)) {
      PlaceDialogControl(entry.window, QRect(place, size));
    } else {
      MoveWindow(entry.window, place.x(), place.y(), size.width(), size.height(), TRUE);
    }
  }
  delete positions;
  return TRUE;
}
