// The up-down (spin) control of dialogs.
#include <QPointer>
#include <QToolButton>
#include <algorithm>
#include <cstdint>

#include "platform/qt/dialog_controls.h"
#include "platform/qt/platform_qt.h"

namespace {

// The up-down control: two arrow buttons and a position within a range. The
// range is given as on the device, maximum in the low word and minimum in the
// high word; the up arrow moves towards the maximum, whichever way that runs.
class UpDownControl : public QWidget {
 public:
  explicit UpDownControl(QWidget* parent) : QWidget(parent) {
    up_ = MakeArrow(QStringLiteral("up"), Qt::UpArrow, QStringLiteral("Больше"));
    down_ = MakeArrow(QStringLiteral("down"), Qt::DownArrow, QStringLiteral("Меньше"));
  }

  void SetWindow(HWND window) {
    window_ = window;
    QObject::connect(up_, &QToolButton::clicked, this, [this] { Step(maximum_); });
    QObject::connect(down_, &QToolButton::clicked, this, [this] { Step(minimum_); });
  }

  LRESULT Handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
      case UDM_SETRANGE:
        maximum_ = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(l)));
        minimum_ = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(l)));
        position_ = Clamped(position_);
        return 0;
      case UDM_GETRANGE:
        return MAKELPARAM(static_cast<WORD>(maximum_), static_cast<WORD>(minimum_));
      case UDM_SETPOS: {
        const int previous = position_;
        position_ = Clamped(static_cast<short>(LOWORD(static_cast<std::uintptr_t>(l))));
        return MAKELPARAM(static_cast<WORD>(previous), 0);
      }
      case UDM_GETPOS:
        return MAKELPARAM(static_cast<WORD>(position_), 0);
      case WM_SETTEXT:  // a window text it keeps but does not show
        text_ = FromDeviceText(l);
        return TRUE;
      case WM_GETTEXT:
        return CopyTextOut(text_, w, l);
      default:
        return 0;
    }
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
  }

 private:
  // An arrow has no words: a screen reader says what it does.
  QToolButton* MakeArrow(const QString& name, Qt::ArrowType arrow, const QString& spoken) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setAccessibleName(spoken);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);  // held, it steps on like the device's
    button->setFocusPolicy(Qt::NoFocus);
    return button;
  }

  int Clamped(int position) const {
    const int low = std::min(maximum_, minimum_);
    const int high = std::max(maximum_, minimum_);
    return std::clamp(position, low, high);
  }

  // One step towards an end; at the end the position stays. The dialog hears of
  // every click, also at the ends.
  void Step(int end) {
    if (position_ < end) {
      ++position_;
    } else if (position_ > end) {
      --position_;
    }
    position_ = Clamped(position_);
    if (window_ && window_->parent) {
      SendMessageW(window_->parent, WM_VSCROLL,
                   MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(position_)),
                   reinterpret_cast<LPARAM>(window_));
    }
  }

  HWND window_ = nullptr;
  QToolButton* up_;
  QToolButton* down_;
  int maximum_ = 0;  // the device's default range: maximum 0, minimum 100
  int minimum_ = 100;
  int position_ = 0;
  QString text_;
};

}  // namespace

QWidget* MakeUpDown(HWND window, QWidget* client, ControlHandler* handler) {
  auto* spin = new UpDownControl(client);
  spin->SetWindow(window);
  QPointer<UpDownControl> guard(spin);
  *handler = [guard](HWND, UINT message, WPARAM w, LPARAM l) -> LRESULT {
    return guard ? guard->Handle(message, w, l) : 0;
  };
  return spin;
}
