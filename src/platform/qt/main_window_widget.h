// The top-level widget of a main window: the persistent screen image (the
// window's pixels, drawn by the program through window DCs) and, along the
// bottom outside the client area, the soft-key bar.
#pragma once

#include <QImage>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include "platform/qt/window_object.h"

class MainWindowWidget : public QWidget {
 public:
  explicit MainWindowWidget(HWND window);

  HWND Window() const { return window_; }

  // The client area: the widget less the soft-key bar.
  QSize ClientSize() const;
  // The screen image, brought to the client size first (what fits is kept, the
  // rest is white).
  QImage& Screen();
  // Shows the part r of the screen image now (a synchronous repaint), so what a
  // window DC drew is on the screen before the program goes on.
  void Present(const QRect& r);

  void SetBar(QWidget* bar);
  QWidget* Bar() const { return bar_; }
  int BarHeight() const;
  // Sizes the window so that its client area is size; the bar stays below it.
  void SetClientSize(QSize size);

  // Called by CreateWindowExW once WM_CREATE has gone: sizes are reported from
  // now on, starting with the first one.
  void StartSizeNotices();
  // Called by DestroyWindow: from now on the widget sends nothing.
  void Detach() { window_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void LayoutBar();
  void FollowClientSize();

  HWND window_;
  QImage screen_;
  QPointer<QWidget> bar_;
  QSize lastClientSize_;
  bool sizeNotices_ = false;
  // Keys whose press reached this window: only their releases act, so a key
  // pressed to close a message box or dialog does not act again on release here.
  QSet<int> pressed_;
};
