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
    if (scale_ > 1 && icon != NoIcon) {
      if (auto* iconLabel = findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"))) {
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        iconLabel->setPixmap(iconPixmap().scaled(size * scale_, size * scale_,
                                                 Qt::KeepAspectRatio, Qt::SmoothTransformation));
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
  void FitToDeviceScreen() {
    if (!screen_) return;
    const QRect area = DeviceScreenArea(screen_);
    // The window's frame, where the desktop draws one, counts too.
    const int frame = frameGeometry().width() - width();
    const int w = area.width() - frame;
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

  QPointer<QWidget> screen_;
  int scale_ = 1;
};

int ShowBox(HWND owner, const QString& text, const QString& caption, UINT type) {
  const bool okCancel = (type & MB_TYPEMASK) == MB_OKCANCEL;
  QWidget* parent = owner && owner->handler && owner->widget ? owner->widget->window() : nullptr;
  EnsureToolkitFaces();
  QPointer<QMessageBox> box = new DeviceMessageBox(IconOf(type), caption, text, parent);
  box->setTextFormat(Qt::PlainText);  // a path or a question text, never markup
  box->setWindowModality(Qt::ApplicationModal);
  QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  QPushButton* cancel =
      okCancel ? box->addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole) : nullptr;
  box->setDefaultButton(ok);
  box->setEscapeButton(cancel ? cancel : ok);

  OpenBox entry{box, cancel ? static_cast<QAbstractButton*>(cancel) : ok};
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
