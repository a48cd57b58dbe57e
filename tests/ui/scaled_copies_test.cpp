// The scaled copies the stretch keeps: a second stretch of the same pixels to
// the same size draws what the first drew, and one after the source's pixels
// changed draws the new pixels, never the kept ones.
#include <gtest/gtest.h>

#include <QImage>

#include "platform/qt/gdi_objects.h"
#include "platform/qt/platform_qt.h"
#include "support/ui_platform.h"

namespace {

QImage Gradient(int width, int height, int shift) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgb((x * 7 + shift) % 256, (y * 11) % 256, (x * y + shift) % 256));
  return image;
}

// The source stretched averaged (HALFTONE) onto a fresh canvas.
QImage Stretched(HDC from, int width, int height, int sw, int sh) {
  Canvas canvas(width, height);
  const int previous = SetStretchBltMode(canvas.dc, HALFTONE);
  StretchBlt(canvas.dc, 0, 0, width, height, from, 0, 0, sw, sh, SRCCOPY);
  SetStretchBltMode(canvas.dc, previous);
  return ImageOfGdiObject(canvas.bitmap);
}

TEST(ScaledCopies, KeptCopyIsTheSameAndAChangedSourceIsScaledAgain) {
  HBITMAP picture = BitmapFromImage(Gradient(300, 120, 0));
  HDC from = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(from, picture);
  const QImage first = Stretched(from, 130, 50, 300, 120);
  const QImage other = Stretched(from, 70, 30, 300, 120);
  EXPECT_NE(first.pixel(10, 10), qRgb(255, 255, 255)) << "the stretch drew";
  // Sizes in turn: each from its kept copy, as first drawn.
  EXPECT_EQ(Stretched(from, 130, 50, 300, 120), first);
  EXPECT_EQ(Stretched(from, 70, 30, 300, 120), other);
  // The source drawn on: its new pixels show.
  Fill(from, 0, 0, 300, 120, Red);
  const QImage red = Stretched(from, 130, 50, 300, 120);
  EXPECT_EQ(red.pixel(10, 10), qRgb(255, 0, 0));
  EXPECT_EQ(red.pixel(120, 45), qRgb(255, 0, 0));
  SelectObject(from, old);
  DeleteDC(from);
  DeleteObject(picture);
  // Another bitmap with other pixels but the same size is no kept copy.
  HBITMAP second = BitmapFromImage(Gradient(300, 120, 90));
  from = CreateCompatibleDC(nullptr);
  old = SelectObject(from, second);
  EXPECT_NE(Stretched(from, 130, 50, 300, 120), first);
  SelectObject(from, old);
  DeleteDC(from);
  DeleteObject(second);
}

}  // namespace
