// Statics of dialogs: text, icons, bitmaps, frames and rectangles.
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <memory>

#include "platform/qt/dialog_controls.h"
#include "platform/qt/platform_qt.h"

namespace {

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

}  // namespace

QWidget* MakeStatic(QWidget* client, const DialogTemplateItem& item, ControlHandler* handler) {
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
