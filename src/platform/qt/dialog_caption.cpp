// The caption strip of a dialog and the empty menu bar of a full-screen one.
#include "platform/qt/dialog_caption.h"

#include <QPainter>
#include <algorithm>

#include "platform/qt/platform_qt.h"

// Lays out and paints a dialog's caption strip, with an OK button that starts hidden, and paints
// the empty menu bar. The strip derives its margin, button and font from its current height.
// resizeEvent places the button, and paintEvent reads that position to end the caption before it.
int StripHeightFor(int scale) { return 22 * scale; }

// The templates' faces, "MS Shell Dlg" and "System", are the device's one face.
QFont DialogFont(int pixels, bool bold) { return DeviceFace(pixels, bold ? 700 : FW_NORMAL); }

CaptionStrip::CaptionStrip(QWidget* parent) : QWidget(parent) {
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("captionOk"));
  ok_->setAutoDefault(false);
  ok_->setFocusPolicy(Qt::NoFocus);
  ok_->hide();
}

void CaptionStrip::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void CaptionStrip::resizeEvent(QResizeEvent*) {
  // At height 22 the margin is 2 and the button 18 high and at least 27 wide; a wider text plus 12
  // pixels widens it.
  const int margin = std::max(2, height() / 8);
  const int h = height() - 2 * margin;
  const int w = std::max(h * 3 / 2, ok_->fontMetrics().horizontalAdvance(ok_->text()) + 12);
  ok_->setGeometry(width() - w - margin, margin, w, h);
}

void CaptionStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.setPen(QColor(0, 0, 160));
  // 13 pixels at height 22, 26 at 44; never below 1, so a strip without height still asks for a
  // valid font size.
  painter.setFont(DialogFont(std::max(1, height() * 13 / 22), true));
  const int right = ok_->isVisible() ? ok_->x() - 4 : width() - 4;
  painter.drawText(QRect(6, 0, right - 6, height() - 1), Qt::AlignLeft | Qt::AlignVCenter,
                   caption_);
  painter.setPen(QColor(0, 0, 160));
  painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}

void EmptyMenuBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Button));
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawLine(0, 0, width() - 1, 0);
}
