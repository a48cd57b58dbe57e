// Inside the Qt platform: the caption strip of a dialog, with its OK button,
// and the empty menu bar of a full-screen dialog.
#pragma once

#include <QFont>
#include <QPushButton>
#include <QString>
#include <QWidget>

// The strip's height at a screen scale (1, or 2 on the doubled screen).
int StripHeightFor(int scale);

// The dialogs' face at a pixel size, hinted vertically only: text widths then
// grow with the pixel size exactly, so what fits at one scale fits at the other.
QFont DialogFont(int pixels, bool bold);

// The caption strip along the top: the caption and, when asked for, an OK
// button (object name "captionOk").
class CaptionStrip : public QWidget {
 public:
  explicit CaptionStrip(QWidget* parent);
  QPushButton* OkButton() const { return ok_; }
  void SetCaption(const QString& caption);

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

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
  void paintEvent(QPaintEvent*) override;
};
