// The controls of dialogs, built from a template entry's class and style: push
// buttons, check boxes, edits, statics, drop-down lists, list boxes and up-down
// (spin) controls, each kind in a file of its own. Each answers the device's
// control messages and tells its dialog what the user did with WM_COMMAND or
// WM_VSCROLL, as on the handheld. Here: the class of an entry, the making,
// placing and styling of any control, and what the kinds share.
#include "platform/qt/dialog_controls.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QPolygonF>
#include <QProxyStyle>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/qt/class_control.h"
#include "platform/qt/platform_qt.h"

namespace {

// The controls' look on the doubled screen: check boxes and spin arrows twice
// the size, like the rest of the dialog.
class DialogStyle : public QProxyStyle {
 public:
  explicit DialogStyle(int scale) : scale_(scale) {}

  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    switch (metric) {
      case PM_IndicatorWidth:
      case PM_IndicatorHeight:
      case PM_CheckBoxLabelSpacing:
        return base * scale_;
      default:
        return base;
    }
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element != PE_IndicatorArrowUp && element != PE_IndicatorArrowDown) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    // A triangle of half the button's width, pointing up or down.
    const QRectF r = option->rect;
    const double half = std::min(r.width(), r.height() * 2) / 4.0;
    const QPointF c = r.center();
    const double dy = (element == PE_IndicatorArrowUp ? -half : half) / 2.0;
    const QPolygonF triangle({QPointF(c.x() - half, c.y() - dy), QPointF(c.x() + half, c.y() - dy),
                              QPointF(c.x(), c.y() + dy)});
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(option->palette.color(
        (option->state & State_Enabled) ? QPalette::Active : QPalette::Disabled,
        QPalette::ButtonText));
    painter->drawPolygon(triangle);
    painter->restore();
  }

 private:
  int scale_;
};

// The style of the controls at a screen scale; the application's own at scale 1.
QStyle* StyleForScale(int scale) {
  if (scale <= 1) return nullptr;
  static DialogStyle* doubled = nullptr;
  if (!doubled) {
    doubled = new DialogStyle(2);
    doubled->setParent(qApp);  // goes with the application
  }
  return doubled;
}

Qt::FocusPolicy FocusFor(DWORD style) {
  return (style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus;
}

bool SameClass(const std::u16string& a, const char16_t* b) {
  const std::size_t n = std::char_traits<char16_t>::length(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const auto lower = [](char16_t c) -> char16_t {
      return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The predefined class a control belongs to, from its number or its name.
WORD ClassNumberOf(const DialogTemplateItem& item) {
  if (item.windowClass.isNumber) return item.windowClass.number;
  static const struct {
    const char16_t* name;
    WORD number;
  } names[] = {{u"button", DLGCLASS_BUTTON},       {u"edit", DLGCLASS_EDIT},
               {u"static", DLGCLASS_STATIC},       {u"listbox", DLGCLASS_LISTBOX},
               {u"scrollbar", DLGCLASS_SCROLLBAR}, {u"combobox", DLGCLASS_COMBOBOX}};
  for (const auto& entry : names) {
    if (SameClass(item.windowClass.text, entry.name)) return entry.number;
  }
  return 0;
}

}  // namespace

void NotifyDialog(HWND control, WORD code) {
  if (control && control->parent) {
    SendMessageW(control->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(control->id), code),
                 reinterpret_cast<LPARAM>(control));
  }
}

QString FromDeviceText(LPARAM l) { return QStringOfWide(reinterpret_cast<const WCHAR*>(l)); }

QString ToDisplayLines(QString text) {
  return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
QString ToDeviceLines(QString text) {
  return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

LRESULT CopyTextOut(const QString& text, WPARAM capacity, LPARAM buffer) {
  auto* out = reinterpret_cast<WCHAR*>(buffer);
  if (!out || capacity == 0) return 0;
  const std::size_t count =
      std::min<std::size_t>(static_cast<std::size_t>(text.size()), capacity - 1);
  std::memcpy(out, text.utf16(), count * sizeof(WCHAR));
  out[count] = 0;
  return static_cast<LRESULT>(count);
}

std::unique_ptr<WindowObject> CreateDialogControl(HWND dialog, QWidget* client,
                                                  const DialogTemplateItem& item) {
  auto window = std::make_unique<WindowObject>();
  window->kind = WindowObject::Kind::Control;
  window->parent = dialog;
  window->id = item.id;
  window->style = item.style;
  HWND hwnd = window.get();

  ControlHandler handler;
  QWidget* widget = nullptr;
  const WORD number = ClassNumberOf(item);
  switch (number) {
    case DLGCLASS_BUTTON:
      window->className = u"Button";
      widget = MakeButton(hwnd, client, item, &handler);
      break;
    case DLGCLASS_EDIT:
      window->className = u"Edit";
      widget = MakeEdit(hwnd, client, item, &handler);
      break;
    case DLGCLASS_STATIC:
      window->className = u"Static";
      widget = MakeStatic(client, item, &handler);
      widget->setFocusPolicy(Qt::NoFocus);
      break;
    case DLGCLASS_COMBOBOX:
      window->className = u"ComboBox";
      widget = MakeComboBox(hwnd, client, item, &handler);
      break;
    case DLGCLASS_LISTBOX:
      window->className = u"ListBox";
      widget = MakeListBox(hwnd, client, &handler);
      break;
    default:
      if (!item.windowClass.isNumber && SameClass(item.windowClass.text, u"msctls_updown32")) {
        window->className = u"msctls_updown32";
        widget = MakeUpDown(hwnd, client, &handler);
      } else if (const WNDCLASSW* wc =
                     item.windowClass.isNumber ? nullptr : FindWindowClass(item.windowClass.text)) {
        // A class of the program's own: its window procedure does the rest.
        window->className = item.windowClass.text;
        widget = new ClassControlWidget(hwnd, client);
        widget->setFocusPolicy(FocusFor(item.style));
        const WNDPROC proc = wc->lpfnWndProc;
        handler = [proc](HWND h, UINT m, WPARAM w, LPARAM l) { return proc(h, m, w, l); };
      }
      break;
  }
  if (!widget) return nullptr;
  if (number == DLGCLASS_BUTTON || number == DLGCLASS_EDIT || number == DLGCLASS_COMBOBOX ||
      number == DLGCLASS_LISTBOX) {
    widget->setFocusPolicy(FocusFor(item.style));  // statics and spins take no focus
  }
  window->handler = std::move(handler);
  window->widget = widget;
  widget->setEnabled(!(item.style & WS_DISABLED));
  widget->setVisible(item.style & WS_VISIBLE);
  AttachWindow(hwnd, widget);
  return window;
}

void PlaceDialogControl(HWND control, const QRect& rect) {
  if (!control || !control->widget) return;
  QWidget* widget = control->widget;
  QRect placed = rect;
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    placed.setHeight(std::min(rect.height(), combo->sizeHint().height()));
  }
  widget->setGeometry(placed);
}

void StyleDialogControl(HWND control, int scale) {
  if (!control || !control->widget) return;
  QStyle* style = StyleForScale(scale);
  QWidget* widget = control->widget;
  widget->setStyle(style);
  for (QToolButton* arrow : widget->findChildren<QToolButton*>()) arrow->setStyle(style);
}
