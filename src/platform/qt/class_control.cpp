// Controls of the program's own window classes inside dialogs.
#include "platform/qt/class_control.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/qt/platform_qt.h"

namespace {
bool IsArrow(int vk) { return vk == VK_LEFT || vk == VK_UP || vk == VK_RIGHT || vk == VK_DOWN; }
}  // namespace

ClassControlWidget::ClassControlWidget(HWND window, QWidget* parent)
    : QWidget(parent), window_(window) {
  // Qt then skips erasing the background, which holds because paintEvent covers the whole control
  // with the image.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage& ClassControlWidget::Screen() {
  if (screen_.size() != size()) {
    QImage next(size(), QImage::Format_RGB32);
    next.fill(Qt::white);
    // Going from 100x20 to 80x30 keeps the left 80 columns and leaves the 10 new rows white. A
    // null image, as an empty size gives, cannot be painted on.
    if (!screen_.isNull() && !next.isNull()) {
      QPainter p(&next);
      p.drawImage(0, 0, screen_);
    }
    screen_ = std::move(next);
  }
  return screen_;
}

void ClassControlWidget::Present(const QRect& r) {
  // During the paint the finished image is shown anyway. An update here would ask for another
  // WM_PAINT, whose drawing would ask for the next, without end.
  if (!painting_) update(r);
}

void ClassControlWidget::paintEvent(QPaintEvent*) {
  if (window_ && window_->handler) {
    painting_ = true;
    SendMessageW(window_, WM_PAINT, 0, 0);
    painting_ = false;
  }
  QPainter painter(this);
  painter.drawImage(0, 0, Screen());
}

void ClassControlWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !window_) return;
  const QPoint at = event->position().toPoint();
  if (!rect().contains(at)) return;
  SendMessageW(window_, WM_LBUTTONUP, 0,
               MAKELPARAM(static_cast<WORD>(at.x()), static_cast<WORD>(at.y())));
}

void ClassControlWidget::keyPressEvent(QKeyEvent* event) {
  const int vk = VirtualKeyOf(event->key(), event->modifiers() & Qt::KeypadModifier);
  const LRESULT code =
      window_ && vk ? SendMessageW(window_, WM_GETDLGCODE, static_cast<WPARAM>(vk), 0) : 0;
  const bool wanted = (code & DLGC_WANTALLKEYS) || (IsArrow(vk) && (code & DLGC_WANTARROWS));
  // An ignored event passes on to the parent. With only DLGC_WANTARROWS, Left stays here and Enter
  // goes on.
  if (!wanted) {
    event->ignore();
    return;
  }
  event->accept();
  // Accepted first, so a held key sends one WM_KEYDOWN and its repeats do not reach the dialog.
  if (event->isAutoRepeat()) return;
  pressed_.insert(vk);
  SendMessageW(window_, WM_KEYDOWN, static_cast<WPARAM>(vk), KeyDownFlags);
}

void ClassControlWidget::keyReleaseEvent(QKeyEvent* event) {
  const int vk = VirtualKeyOf(event->key(), event->modifiers() & Qt::KeypadModifier);
  // A key pressed elsewhere and released here sends no WM_KEYUP.
  if (event->isAutoRepeat() || !pressed_.contains(vk)) {
    event->ignore();
    return;
  }
  event->accept();
  pressed_.remove(vk);
  SendMessageW(window_, WM_KEYUP, static_cast<WPARAM>(vk), KeyUpFlags);
}

ClassControlWidget* ClassControlOf(HWND window) {
  if (!window || window->kind != WindowObject::Kind::Control || !window->handler) return nullptr;
  // The cast gives null when the control has a widget of another type.
  return dynamic_cast<ClassControlWidget*>(window->widget.data());
}
