// Message boxes: modal, owned by the owner's window, with the information or
// question icon and OK or OK and Cancel. Timers keep ticking in the box's own
// loop. When it closes, the window it covered gets a paint.
#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <algorithm>

#include "platform/device_control.h"
#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"

namespace {

struct OpenBox {
  QPointer<QMessageBox> box;
  QPointer<QAbstractButton> closeButton;  // what closing the box counts as
};

std::vector<OpenBox*>& OpenBoxes() {
  static auto* boxes = new std::vector<OpenBox*>;
  return *boxes;
}
int answeredBoxesOpen = 0;  // boxes the test control is answering right now

QMessageBox::Icon IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    case MB_ICONHAND:
      return QMessageBox::Critical;
    case MB_ICONEXCLAMATION:
      return QMessageBox::Warning;
    default:
      return QMessageBox::NoIcon;
  }
}

// A box on the device screen: in the system font at the screen's size, at most
// as wide as the screen (the text wraps to it, a path after its separators)
// and centred over it.
class DeviceMessageBox : public QMessageBox {
 public:
  DeviceMessageBox(Icon icon, const QString& caption, const QString& text, QWidget* screen)
      : QMessageBox(icon, caption, text, NoButton, screen), screen_(screen) {
    const auto* main = dynamic_cast<const MainWindowWidget*>(screen);
    scale_ = main ? main->PixelScale() : screen ? ScreenScaleOfWidth(screen->width()) : 1;
    setFont(SystemFontAt(scale_));
  }

  // Once the buttons are in: the box and every part of it at the size of its
  // screen (margins, gaps, icon and buttons twice as large on the doubled one).
  void UseScreenStyle() {
    QStyle* shell = ShellStyleAt(scale_);
    if (!shell) return;
    const QPixmap small = iconPixmap();  // what the small screen shows
    setStyle(shell);  // lays the box out again, with the icon of the style's size
    for (QWidget* part : findChildren<QWidget*>()) part->setStyle(shell);
    // The icon the small screen shows (the theme's, which may be smaller than
    // the style asks for), twice as large.
    if (!small.isNull()) {
      if (auto* iconLabel = findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"))) {
        iconLabel->setPixmap(small.scaled(small.size() * scale_, Qt::KeepAspectRatio,
                                          Qt::SmoothTransformation));
      }
    }
  }

 protected:
  // Qt sizes the box for the desktop's screen when it is shown and again on
  // every layout request; each time it is brought back onto the device screen.
  bool event(QEvent* event) override {
    const bool handled = QMessageBox::event(event);
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
      FitToDeviceScreen();
    return handled;
  }

 private:
  // The toolkit's box puts a fixed gap before its text; it grows with the screen.
  void ScaleTextIndent() {
    if (scale_ <= 1 || !layout()) return;
    for (int i = 0; i < layout()->count(); ++i) {
      QSpacerItem* gap = layout()->itemAt(i)->spacerItem();
      if (!gap) continue;
      const QSize hint = gap->sizeHint();
      if (hint.width() == IndentWithIcon || hint.width() == IndentWithoutIcon) {
        gap->changeSize(hint.width() * scale_, hint.height(), QSizePolicy::Fixed,
                        QSizePolicy::Fixed);
        layout()->invalidate();
      }
    }
  }

  void FitToDeviceScreen() {
    ScaleTextIndent();
    if (!screen_) return;
    const QRect area = DeviceScreenArea(screen_);
    // The window's frame, where the desktop draws one, counts too.
    const int frame = frameGeometry().width() - width();
    const int w = area.width() - frame;
    auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    // The toolkit wraps the text by the desktop's size; a text that fits the
    // device screen on one line keeps it, so the box is the same at any desktop.
    if (label && label->wordWrap() && layout()) {
      label->setWordWrap(false);
      layout()->activate();
      const QSize whole = layout()->totalMinimumSize();
      if (whole.width() <= w) {
        setFixedSize(whole);
      } else {
        label->setWordWrap(true);
      }
    }
    if (width() > w && layout()) {
      if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setWordWrap(true);
      const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w)
                                                  : layout()->totalSizeHint().height();
      setFixedSize(w, std::max(h, layout()->totalMinimumSize().height()));
    }
    const QSize outer = frameGeometry().size();
    move(area.left() + (area.width() - outer.width()) / 2,
         area.top() + (area.height() - outer.height()) / 2);
  }

  static constexpr int IndentWithIcon = 7;  // the toolkit's gaps before the text
  static constexpr int IndentWithoutIcon = 15;
  QPointer<QWidget> screen_;
  int scale_ = 1;
};

int ShowBox(HWND owner, const QString& text, const QString& caption, UINT type) {
  const bool okCancel = (type & MB_TYPEMASK) == MB_OKCANCEL;
  QWidget* parent = owner && owner->handler && owner->widget ? owner->widget->window() : nullptr;
  EnsureToolkitFaces();
  QPointer<DeviceMessageBox> box = new DeviceMessageBox(IconOf(type), caption, text, parent);
  box->setTextFormat(Qt::PlainText);  // a path or a question text, never markup
  box->setWindowModality(Qt::ApplicationModal);
  QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  QPushButton* cancel =
      okCancel ? box->addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole) : nullptr;
  box->setDefaultButton(ok);
  box->setEscapeButton(cancel ? cancel : ok);
  box->UseScreenStyle();

  OpenBox entry{box.data(), cancel ? static_cast<QAbstractButton*>(cancel) : ok};
  OpenBoxes().push_back(&entry);
  box->exec();
  auto& open = OpenBoxes();
  open.erase(std::remove(open.begin(), open.end(), &entry), open.end());

  int result = okCancel ? IDCANCEL : IDOK;  // closed without a choice
  if (box) {
    if (box->clickedButton() == ok) result = IDOK;
    delete box.data();
  }
  return result;
}

}  // namespace

int OpenMessageBoxCount() { return static_cast<int>(OpenBoxes().size()) + answeredBoxesOpen; }

void CloseOpenMessageBoxes() {
  const std::vector<OpenBox*> open = OpenBoxes();
  for (OpenBox* entry : open) {
    if (entry->closeButton) {
      entry->closeButton->click();
    } else if (entry->box) {
      entry->box->reject();
    }
  }
}

int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type) {
  EnsureApplication();
  const bool okCancel = (type & MB_TYPEMASK) == MB_OKCANCEL;
  int result;
  if (Device().answerMessageBox) {
    MessageBoxRecord record{text ? text : u"", caption ? caption : u"", type};
    Device().messageBoxes.push_back(record);
    // A copy: the answer may set another for a box opened from inside it.
    const auto answer = Device().answerMessageBox;
    ++answeredBoxesOpen;
    result = answer(record);
    --answeredBoxesOpen;
  } else if (SessionEnding()) {
    result = okCancel ? IDCANCEL : IDOK;  // nobody is there to answer any more
  } else {
    result = ShowBox(owner, QStringOfWide(text), QStringOfWide(caption), type);
  }
  RequestMainWindowPaint();
  return result;
}
