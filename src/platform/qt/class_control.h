// Inside the Qt platform: a dialog control of a class the program registered
// (RegisterClassW). Its window procedure paints it through window DCs into the
// control's screen image, and hears its taps and keys.
#pragma once

#include <QImage>
#include <QSet>
#include <QWidget>

#include "platform/qt/window_object.h"

class ClassControlWidget : public QWidget {
 public:
  ClassControlWidget(HWND window, QWidget* parent);

  // The control's pixels, brought to its size first (what fits is kept).
  QImage& Screen();
  // Shows what a window DC drew: at once outside the paint, else with it.
  void Present(const QRect& r);

 protected:
  // WM_PAINT to the procedure, then the image on the screen: the paint comes
  // when the control needs it, as the device sends it to an invalid window.
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Keys the procedure asks for (WM_GETDLGCODE) are its own; the others are
  // the dialog's (Enter presses the default button, Escape cancels).
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  HWND window_;
  QImage screen_;
  bool painting_ = false;
  QSet<int> pressed_;  // wanted keys whose press came here: their release acts
};

// The widget of a control of a registered class; null for any other window.
ClassControlWidget* ClassControlOf(HWND window);
