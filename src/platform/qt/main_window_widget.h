// The top-level widget of a main window: the persistent screen image (the
// window's pixels, drawn by the program through window DCs) and, along the
// bottom outside the client area, the soft-key bar. A scaled window (style
// WS_THICKFRAME) keeps the client size the program gives it and shows client
// and bar at the largest whole factor that fits the widget, centred on a
// plain background: the screen image then holds that many device pixels per
// pixel of the client.
#pragma once

#include <QImage>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include "platform/qt/window_object.h"
#include "platform/screen_reading.h"

class MainWindowWidget : public QWidget {
 public:
  explicit MainWindowWidget(HWND window);

  HWND Window() const { return window_; }

  void SetScaled(bool scaled);
  bool Scaled() const { return scaled_; }
  // The factor the screen is shown at (1 for a window that is not scaled).
  int Zoom() const { return zoom_; }
  // The device screen's own scale (2 when its client is 480 wide or more), and
  // that times the zoom: the pixel size of the bar, its pop-ups, message boxes
  // and dialogs.
  int ScreenScale() const;
  int PixelScale() const { return ScreenScale() * zoom_; }
  // Where the device screen (client area and bar) is shown on the desktop.
  QRect ScreenArea() const;
  // The bar's rectangle in pixels of the client, on the desktop, as the
  // program sees it: below the client area.
  QRect BarRect() const;
  // A normal window sized to show its screen at zoom, as far as the desktop
  // has room; a maximised one keeps its size.
  void SetZoom(int zoom);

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
  int BarHeight() const;  // in the widget's pixels
  int BarRows() const;    // in the client's pixels
  // Sizes the window so that its client area is size; the bar stays below it.
  void SetClientSize(QSize size);

  // A rectangle of the client (its pixels) where it is shown on the desktop.
  QRect GlobalRectOfClient(const QRect& r) const;
  // The program's reading of the screen it last drew (platform/screen_access.cpp).
  const ScreenReading& Reading() const { return reading_; }
  void SetReading(const ScreenReading& reading) { reading_ = reading; }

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
  void FollowZoom();
  // The largest whole factor at which client and bar fit size (at least 1).
  int FittingZoom(QSize size) const;
  // The room a normal window has on its desktop.
  QSize DesktopRoom() const;
  // Where the screen image's top-left pixel is shown in the widget.
  QPoint ScreenOrigin() const;

  HWND window_;
  bool scaled_ = false;
  QSize client_;  // the client size of a scaled window
  int zoom_ = 1;
  QImage screen_;
  QPointer<QWidget> bar_;
  QSize lastClientSize_;
  bool sizeNotices_ = false;
  // Keys whose press reached this window: only their releases act, so a key
  // pressed to close a message box or dialog does not act again on release here.
  QSet<int> pressed_;
  ScreenReading reading_;
};
