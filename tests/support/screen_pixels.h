// Looking at the main window's screen in UI tests: one pixel, the ink in a
// rectangle, and a copy of the whole screen image.
#pragma once

#include <QImage>
#include <algorithm>

#include "platform/device_seam.h"
#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"
#include "platform/win.h"

inline COLORREF Px(int x, int y) { return GetPixel(WindowDC, x, y); }

// Pixels in the rectangle (cut to the client area) that are not the background.
inline int Ink(int left, int top, int right, int bottom, COLORREF background = 0x00FFFFFF) {
  RECT client{};
  GetClientRect(MainWindow, &client);
  right = std::min<int>(right, client.right);
  bottom = std::min<int>(bottom, client.bottom);
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) n += Px(x, y) != background;
  return n;
}

inline QImage ScreenImage() { return MainWidgetOf(MainWindow)->Screen().copy(); }
