// Push buttons and check boxes of dialogs.
#include <QAbstractButton>
#include <QCheckBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "platform/qt/dialog_controls.h"
#include "platform/qt/platform_qt.h"

namespace {

// A check box whose label may wrap over several lines (BS_MULTILINE), which
// QCheckBox cannot do, and whose whole rectangle takes the click, as on the
// device. A manual check box (BS_CHECKBOX) does not tick itself.
class CheckBoxControl : public QCheckBox {
 public:
  // multiline_ picks the painting and automatic_ picks who sets the tick; both are fixed when the
  // box is made, from the style bits MakeButton reads.
  CheckBoxControl(bool multiline, bool automatic, QWidget* parent)
      : QCheckBox(parent), multiline_(multiline), automatic_(automatic) {}

 protected:
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

  // Qt calls this during a click, before it emits clicked. A manual box keeps its state here, yet
  // clicked still goes out, so the dialog gets BN_CLICKED and sets the tick itself with
  // BM_SETCHECK.
  void nextCheckState() override {
    if (automatic_) QCheckBox::nextCheckState();
  }

  void paintEvent(QPaintEvent* event) override {
    if (!multiline_) {
      QCheckBox::paintEvent(event);
      return;
    }
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The sizes are asked of the widget's style, not fixed here, so that DialogStyle can enlarge
    // them on the doubled screen and the label moves over to match.
    const int boxWidth = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
    const int boxHeight = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
    const int spacing = style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    QStyleOptionButton box = option;
    // The box is centred on the full height, not on the first line: in a control 40 high, a
    // 13-pixel indicator starts at (40 - 13) / 2 = 13.
    box.rect = QRect(0, (height() - boxHeight) / 2, boxWidth, boxHeight);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, this);
    // The label gets what the box and gap leave: at width 200 with an indicator of 26 and a
    // spacing of 12, it starts at 38 and is 162 wide.
    const QRect label(boxWidth + spacing, 0, width() - boxWidth - spacing, height());
    style()->drawItemText(
        &painter, label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
        option.palette, isEnabled(), text(), QPalette::WindowText);
    if (hasFocus()) {
      QStyleOptionFocusRect focus;
      focus.initFrom(this);
      focus.rect = label;
      style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
  }

 private:
  bool multiline_;
  bool automatic_;
};

// The BM_GETSTATE bits beyond the tick.
LRESULT PushedAndFocus(const QAbstractButton* button) {
  // The two bits are separate, so a focused button held down reports both.
  return (button->isDown() ? BST_PUSHED : 0) | (button->hasFocus() ? BST_FOCUS : 0);
}

}  // namespace

QWidget* MakeButton(HWND window, QWidget* client, const DialogTemplateItem& item,
                    ControlHandler* handler) {
  // Flags such as BS_MULTILINE share the style word with the kind, so the kind is masked out
  // before it is compared.
  const DWORD type = item.style & BS_TYPEMASK;
  const QString text = QStringOfWide(item.title.text);
  if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
    auto* button = new QPushButton(text, client);
    button->setAutoDefault(false);  // Enter is the dialog's: it presses the default button
    button->setDefault(type == BS_DEFPUSHBUTTON);
    QObject::connect(button, &QPushButton::clicked, button,
                     [window] { NotifyDialog(window, BN_CLICKED); });
    // The handler is kept in the window object, not in the widget, so it holds a guarded pointer:
    // once Qt has deleted the button, messages answer 0.
    QPointer<QPushButton> guard(button);
    *handler = [guard](HWND, UINT message, WPARAM w, LPARAM l) -> LRESULT {
      if (!guard) return 0;
      if (message == BM_GETSTATE) return PushedAndFocus(guard.data());
      return TextMessage(guard.data(), message, w, l);
    };
    return button;
  }
  if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) {
    auto* box =
        new CheckBoxControl((item.style & BS_MULTILINE) != 0, type == BS_AUTOCHECKBOX, client);
    box->setText(text);
    QObject::connect(box, &QCheckBox::clicked, box, [window] { NotifyDialog(window, BN_CLICKED); });
    QPointer<QCheckBox> guard(box);
    *handler = [guard](HWND, UINT message, WPARAM w, LPARAM l) -> LRESULT {
      if (!guard) return 0;
      switch (message) {
        case BM_SETCHECK:
          // The box has two states, so any value but BST_UNCHECKED ticks it. setChecked does not
          // emit clicked, so a tick set by the program sends no BN_CLICKED back to the dialog.
          guard->setChecked(w != BST_UNCHECKED);
          return 0;
        case BM_GETCHECK:
          return guard->isChecked() ? BST_CHECKED : BST_UNCHECKED;
        case BM_GETSTATE:
          return (guard->isChecked() ? 1 : 0) | PushedAndFocus(guard.data());
        default:
          return TextMessage(guard.data(), message, w, l);
      }
    };
    return box;
  }
  // A null widget makes CreateDialogControl return null, which ends the creation of the dialog,
  // and DialogBoxIndirectParamW returns -1.
  return nullptr;  // radio buttons, group boxes, owner-drawn buttons: not provided
}
