// The controls of dialogs, built from a template entry's class and style: push
// buttons, check boxes, edits, statics, drop-down lists, list boxes and up-down
// (spin) controls. Each answers the device's control messages and tells its
// dialog what the user did with WM_COMMAND or WM_VSCROLL, as on the handheld.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPolygonF>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QTextOption>
#include <QToolButton>
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/qt/class_control.h"
#include "platform/qt/dialog_runtime.h"
#include "platform/qt/platform_qt.h"

namespace {

// Tells the control's dialog what happened, as a WM_COMMAND from the control.
void Notify(HWND control, WORD code) {
  if (control && control->parent) {
    SendMessageW(control->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(control->id), code),
                 reinterpret_cast<LPARAM>(control));
  }
}

QString FromDeviceText(LPARAM l) { return QStringOfWide(reinterpret_cast<const WCHAR*>(l)); }

// Line ends as the device writes them (CR LF) and as Qt shows them (LF).
QString ToDisplayLines(QString text) {
  return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
QString ToDeviceLines(QString text) {
  return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

// A check box whose label may wrap over several lines (BS_MULTILINE), which
// QCheckBox cannot do, and whose whole rectangle takes the click, as on the
// device. A manual check box (BS_CHECKBOX) does not tick itself.
class CheckBoxControl : public QCheckBox {
 public:
  CheckBoxControl(bool multiline, bool automatic, QWidget* parent)
      : QCheckBox(parent), multiline_(multiline), automatic_(automatic) {}

 protected:
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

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
    const int boxWidth = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
    const int boxHeight = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
    const int spacing = style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    QStyleOptionButton box = option;
    box.rect = QRect(0, (height() - boxHeight) / 2, boxWidth, boxHeight);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, this);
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

// The up-down control: two arrow buttons and a position within a range. The
// range is given as on the device, maximum in the low word and minimum in the
// high word; the up arrow moves towards the maximum, whichever way that runs.
class UpDownControl : public QWidget {
 public:
  explicit UpDownControl(QWidget* parent) : QWidget(parent) {
    up_ = MakeArrow(QStringLiteral("up"), Qt::UpArrow);
    down_ = MakeArrow(QStringLiteral("down"), Qt::DownArrow);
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
  QToolButton* MakeArrow(const QString& name, Qt::ArrowType arrow) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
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

using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

Qt::FocusPolicy FocusFor(DWORD style) {
  return (style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus;
}

// ---- Buttons ----------------------------------------------------------------

// WM_SETTEXT and WM_GETTEXT of a control that shows its window text as it is
// set (buttons, check boxes, one-line edits); 0 for any other message.
template <class Control>
LRESULT TextMessage(Control* control, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_SETTEXT:
      control->setText(FromDeviceText(l));
      control->update();
      return TRUE;
    case WM_GETTEXT:
      return CopyTextOut(control->text(), w, l);
    default:
      return 0;
  }
}

// The BM_GETSTATE bits beyond the tick.
LRESULT PushedAndFocus(const QAbstractButton* button) {
  return (button->isDown() ? BST_PUSHED : 0) | (button->hasFocus() ? BST_FOCUS : 0);
}

QWidget* MakeButton(HWND window, QWidget* client, const DialogTemplateItem& item,
                    Handler* handler) {
  const DWORD type = item.style & BS_TYPEMASK;
  const QString text = QStringOfWide(item.title.text);
  if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
    auto* button = new QPushButton(text, client);
    button->setAutoDefault(false);  // Enter is the dialog's: it presses the default button
    button->setDefault(type == BS_DEFPUSHBUTTON);
    QObject::connect(button, &QPushButton::clicked, button,
                     [window] { Notify(window, BN_CLICKED); });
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
    QObject::connect(box, &QCheckBox::clicked, box, [window] { Notify(window, BN_CLICKED); });
    QPointer<QCheckBox> guard(box);
    *handler = [guard](HWND, UINT message, WPARAM w, LPARAM l) -> LRESULT {
      if (!guard) return 0;
      switch (message) {
        case BM_SETCHECK:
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
  return nullptr;  // radio buttons, group boxes, owner-drawn buttons: not provided
}

// ---- Edits ------------------------------------------------------------------

QWidget* MakeEdit(HWND window, QWidget* client, const DialogTemplateItem& item, Handler* handler) {
  const DWORD style = item.style;
  const bool framed = (style & WS_BORDER) || (item.exStyle & WS_EX_CLIENTEDGE);
  if (!(style & ES_MULTILINE)) {
    auto* edit = new QLineEdit(client);
    edit->setReadOnly(style & ES_READONLY);
    edit->setFrame(framed);
    if (style & ES_CENTER) {
      edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    } else if (style & ES_RIGHT) {
      edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    edit->setText(QStringOfWide(item.title.text));
    QObject::connect(edit, &QLineEdit::textEdited, edit, [window] { Notify(window, EN_CHANGE); });
    QPointer<QLineEdit> guard(edit);
    *handler = [guard](HWND, UINT message, WPARAM w, LPARAM l) -> LRESULT {
      return guard ? TextMessage(guard.data(), message, w, l) : 0;
    };
    return edit;
  }
  auto* edit = new QPlainTextEdit(client);
  edit->setReadOnly(style & ES_READONLY);
  edit->setFrameShape(framed ? QFrame::StyledPanel : QFrame::NoFrame);
  // Without a frame the text starts at the control's edge, as a static's does.
  if (!framed) edit->document()->setDocumentMargin(0);
  // Lines wrap at the box's width unless the edit scrolls sideways.
  edit->setLineWrapMode((style & (ES_AUTOHSCROLL | WS_HSCROLL)) ? QPlainTextEdit::NoWrap
                                                                : QPlainTextEdit::WidgetWidth);
  edit->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                        : Qt::ScrollBarAlwaysOff);
  edit->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                          : Qt::ScrollBarAlwaysOff);
  if (style & (ES_CENTER | ES_RIGHT)) {
    QTextOption option = edit->document()->defaultTextOption();
    option.setAlignment((style & ES_CENTER) ? Qt::AlignHCenter : Qt::AlignRight);
    edit->document()->setDefaultTextOption(option);
  }
  edit->setPlainText(ToDisplayLines(QStringOfWide(item.title.text)));
  QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [window, edit] {
    if (!edit->property("settingText").toBool()) Notify(window, EN_CHANGE);
  });
  QPointer<QPlainTextEdit> guard(edit);
  *handler = [guard](HWND, UINT message, WPARAM w, LPARAM l) -> LRESULT {
    if (!guard) return 0;
    switch (message) {
      case WM_SETTEXT:
        guard->setProperty("settingText", true);
        guard->setPlainText(ToDisplayLines(FromDeviceText(l)));
        guard->setProperty("settingText", false);
        return TRUE;
      case WM_GETTEXT:
        return CopyTextOut(ToDeviceLines(guard->toPlainText()), w, l);
      default:
        return 0;
    }
  };
  return edit;
}

// ---- Statics ----------------------------------------------------------------

// The static types that show text; the others are images, frames and rectangles.
bool IsTextStatic(DWORD type) {
  return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE ||
         type == SS_LEFTNOWORDWRAP;
}
bool IsImageStatic(DWORD type) { return type == SS_ICON || type == SS_BITMAP; }

// Wrapping and alignment of a text static; the box of a frame or rectangle static.
void ShapeStaticLabel(QLabel* label, DWORD type) {
  label->setTextFormat(Qt::PlainText);
  if (IsTextStatic(type)) {
    label->setWordWrap(type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE);
    Qt::Alignment align = Qt::AlignLeft;
    if (type == SS_CENTER) align = Qt::AlignHCenter;
    if (type == SS_RIGHT) align = Qt::AlignRight;
    label->setAlignment(align | Qt::AlignTop);
  } else if (!IsImageStatic(type)) {
    label->setFrameShape(QFrame::Box);
  }
}

// What a static holds: its text as the program set it, and one image of each kind.
struct StaticContent {
  QString text;
  HGDIOBJ bitmap = nullptr;
  HGDIOBJ icon = nullptr;

  HGDIOBJ& Image(UINT kind) { return kind == IMAGE_ICON ? icon : bitmap; }
};

// A static as the device shows it: the text with CR LF as line ends and, without
// SS_NOPREFIX, no mnemonic marks; the image of its own kind (an icon static its
// icon, a bitmap static its bitmap); other kinds are kept but not shown.
class StaticView {
 public:
  StaticView(QLabel* label, DWORD style)
      : label_(label), type_(style & SS_TYPEMASK), prefix_(!(style & SS_NOPREFIX)) {}

  UINT ShownKind() const { return type_ == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP; }

  void ShowText(const StaticContent& content) const {
    if (!label_ || !IsTextStatic(type_)) return;
    const QString lines = ToDisplayLines(content.text);
    label_->setText(prefix_ ? WithoutPrefixMarks(lines) : lines);
  }

  void ShowImage(StaticContent& content, UINT kind) const {
    if (!label_ || !IsImageStatic(type_) || kind != ShownKind()) return;
    const QImage image = ImageOfGdiObject(content.Image(kind));
    label_->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
  }

  // The image a template names by resource id, from the program's resources.
  void LoadTemplateImage(StaticContent& content, const DialogTemplateItem& item) const {
    if (!item.title.isNumber || !IsImageStatic(type_)) return;
    if (type_ == SS_ICON) {
      content.icon = LoadIconW(GetProgramInstance(), item.title.number);
    } else {
      content.bitmap = LoadBitmapW(GetProgramInstance(), item.title.number);
    }
    ShowImage(content, ShownKind());
  }

 private:
  QPointer<QLabel> label_;
  DWORD type_;
  bool prefix_;
};

QWidget* MakeStatic(QWidget* client, const DialogTemplateItem& item, Handler* handler) {
  auto* label = new QLabel(client);
  ShapeStaticLabel(label, item.style & SS_TYPEMASK);
  const StaticView view(label, item.style);
  auto content = std::make_shared<StaticContent>();
  if (!item.title.isNumber) content->text = QStringOfWide(item.title.text);
  view.ShowText(*content);
  view.LoadTemplateImage(*content, item);
  QPointer<QLabel> guard(label);
  *handler = [guard, view, content](HWND, UINT message, WPARAM w, LPARAM l) -> LRESULT {
    if (!guard) return 0;
    switch (message) {
      case WM_SETTEXT:
        content->text = FromDeviceText(l);
        view.ShowText(*content);
        return TRUE;
      case WM_GETTEXT:
        return CopyTextOut(content->text, w, l);
      case STM_SETIMAGE: {
        const UINT kind = w == IMAGE_ICON ? IMAGE_ICON : IMAGE_BITMAP;
        HGDIOBJ previous = content->Image(kind);
        content->Image(kind) = reinterpret_cast<HGDIOBJ>(l);
        view.ShowImage(*content, kind);
        return reinterpret_cast<LRESULT>(previous);
      }
      case STM_GETIMAGE:
        return reinterpret_cast<LRESULT>(
            content->Image(w == IMAGE_ICON ? IMAGE_ICON : IMAGE_BITMAP));
      default:
        return 0;
    }
  };
  return label;
}

// ---- Lists ------------------------------------------------------------------

int ListIndex(WPARAM w) { return static_cast<int>(static_cast<std::int32_t>(w)); }

// CB_ADDSTRING and LB_ADDSTRING: the string at the end of the list, its index;
// `error` for a null string.
template <class List>
LRESULT AddListString(List* list, LPARAM text, LRESULT error) {
  if (!text) return error;
  list->addItem(FromDeviceText(text));
  return list->count() - 1;
}

QWidget* MakeComboBox(HWND window, QWidget* client, const DialogTemplateItem& item,
                      Handler* handler) {
  auto* combo = new QComboBox(client);
  combo->setEditable((item.style & CBS_TYPEMASK) != CBS_DROPDOWNLIST);
  QObject::connect(combo, &QComboBox::activated, combo,
                   [window] { Notify(window, CBN_SELCHANGE); });
  QPointer<QComboBox> guard(combo);
  *handler = [guard](HWND, UINT message, WPARAM w, LPARAM l) -> LRESULT {
    if (!guard) return 0;
    switch (message) {
      case CB_ADDSTRING:
        return AddListString(guard.data(), l, CB_ERR);
      case CB_SETCURSEL: {
        const int index = ListIndex(w);
        const bool valid = index >= 0 && index < guard->count();
        guard->setCurrentIndex(valid ? index : -1);
        return valid ? index : CB_ERR;
      }
      case CB_GETCURSEL:
        return guard->currentIndex() < 0 ? CB_ERR : guard->currentIndex();
      case CB_GETCOUNT:
        return guard->count();
      case WM_SETTEXT:
        if (guard->isEditable()) {
          guard->setEditText(FromDeviceText(l));
          return TRUE;
        } else {
          const int found = guard->findText(FromDeviceText(l), Qt::MatchFixedString);
          if (found < 0) return CB_ERR;
          guard->setCurrentIndex(found);
          return TRUE;
        }
      case WM_GETTEXT:
        return CopyTextOut(guard->currentText(), w, l);
      default:
        return 0;
    }
  };
  return combo;
}

QWidget* MakeListBox(HWND window, QWidget* client, Handler* handler) {
  auto* list = new QListWidget(client);
  QObject::connect(list, &QListWidget::itemClicked, list,
                   [window] { Notify(window, LBN_SELCHANGE); });
  QPointer<QListWidget> guard(list);
  *handler = [guard](HWND, UINT message, WPARAM w, LPARAM l) -> LRESULT {
    if (!guard) return 0;
    switch (message) {
      case LB_ADDSTRING:
        return AddListString(guard.data(), l, LB_ERR);
      case LB_GETCOUNT:
        return guard->count();
      case LB_SETCURSEL: {
        const int index = ListIndex(w);
        const bool valid = index >= 0 && index < guard->count();
        guard->setCurrentRow(valid ? index : -1);
        if (!valid) guard->clearSelection();
        return valid ? index : LB_ERR;
      }
      case LB_GETCURSEL: {
        const int row = guard->currentRow();
        return (row < 0 || !guard->item(row)->isSelected()) ? LB_ERR : row;
      }
      default:
        return 0;
    }
  };
  return list;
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

  Handler handler;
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
        auto* spin = new UpDownControl(client);
        spin->SetWindow(hwnd);
        QPointer<UpDownControl> guard(spin);
        handler = [guard](HWND, UINT message, WPARAM w, LPARAM l) -> LRESULT {
          return guard ? guard->Handle(message, w, l) : 0;
        };
        widget = spin;
      } else if (const WNDCLASSW* wc =
                     item.windowClass.isNumber ? nullptr
                                               : FindWindowClass(item.windowClass.text)) {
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
