// Drawing surfaces and bitmaps on QImage: window DCs draw into the main
// window's screen image and show it at once, memory DCs into their selected
// bitmap. Bitmaps and their kept memory, block copies and the stretch copy.
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/qt/class_control.h"
#include "platform/qt/gdi_objects.h"
#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"

namespace {

constexpr int LargestBitmapSide = 16384;

// The memory of bitmaps let go, for the next bitmap of the same size: each
// paint makes and deletes a screen-sized bitmap, and fresh pages of that size
// cost more than the paint's own filling of them.
constexpr std::size_t KeptBitmapMemories = 2;

std::vector<QImage>& KeptBitmapMemory() {
  static auto* kept = new std::vector<QImage>;
  return *kept;
}

// A white image of that size, from the kept memory when there is some.
QImage WhiteImage(int width, int height) {
  std::vector<QImage>& kept = KeptBitmapMemory();
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if (it->width() == width && it->height() == height) {
      QImage image = std::move(*it);
      kept.erase(it);
      image.fill(Qt::white);
      return image;
    }
  }
  QImage image(width, height, QImage::Format_RGB32);
  if (!image.isNull()) image.fill(Qt::white);
  return image;
}

// The rectangle x, y, w, h clipped to the image; empty when nothing of it lies on it.
QRect ClipToImage(const QImage& image, std::int64_t x, std::int64_t y, std::int64_t w,
                  std::int64_t h) {
  const std::int64_t l = std::max<std::int64_t>(x, 0);
  const std::int64_t t = std::max<std::int64_t>(y, 0);
  const std::int64_t r = std::min<std::int64_t>(x + w, image.width());
  const std::int64_t b = std::min<std::int64_t>(y + h, image.height());
  if (r <= l || b <= t) return QRect();
  return QRect(static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l),
               static_cast<int>(b - t));
}

// The source part scaled whole to the destination's size, then drawn.
void StretchWhole(QImage& to, int x, int y, int width, int height, const QImage& from,
                  const QRect& part, bool mirrorX, bool mirrorY) {
  QImage pixels =
      from.copy(part).scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  if (mirrorX || mirrorY) pixels = pixels.mirrored(mirrorX, mirrorY);
  QPainter p(&to);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QPoint(x, y), pixels);
}

// A destination a whole number of times the source part (the picture at 1 and 2
// times): each pixel on the image takes its source pixel straight, so only the
// part of the source that lands on the image is read. The same pixels as
// StretchWhole.
void StretchVisible(QImage& to, int x, int y, int width, int height, const QImage& from,
                    const QRect& part, bool mirrorX, bool mirrorY) {
  const QRect visible = ClipToImage(to, x, y, width, height);
  if (visible.isEmpty()) return;
  const int kx = width / part.width(), ky = height / part.height();
  const int firstColumn = visible.left() - x;
  const int sourceStep = mirrorX ? -1 : 1;
  const int firstSource = mirrorX ? part.right() - firstColumn / kx : part.left() + firstColumn / kx;
  const std::size_t rowBytes = static_cast<std::size_t>(visible.width()) * sizeof(QRgb);
  int previousSourceRow = -1;
  QRgb* previous = nullptr;
  for (int row = visible.top(); row <= visible.bottom(); ++row) {
    const int down = (row - y) / ky;
    const int sourceRow = mirrorY ? part.bottom() - down : part.top() + down;
    QRgb* out = reinterpret_cast<QRgb*>(to.scanLine(row)) + visible.left();
    if (sourceRow == previousSourceRow) {
      std::memcpy(out, previous, rowBytes);
    } else {
      const QRgb* in = reinterpret_cast<const QRgb*>(from.constScanLine(sourceRow));
      int source = firstSource;
      int repeat = firstColumn % kx;
      for (int i = 0; i < visible.width(); ++i) {
        out[i] = in[source];
        if (++repeat == kx) {
          repeat = 0;
          source += sourceStep;
        }
      }
    }
    previousSourceRow = sourceRow;
    previous = out;
  }
}

}  // namespace

// Only memory no one else shares is kept (a picture's or the screen's may be).
void KeepBitmapMemory(QImage image) {
  if (image.isNull() || !image.isDetached() || image.format() != QImage::Format_RGB32) return;
  std::vector<QImage>& kept = KeptBitmapMemory();
  if (kept.size() >= KeptBitmapMemories) kept.erase(kept.begin());
  kept.push_back(std::move(image));
}

// The image with its pixels in the platform's one format.
QImage OnWhite(const QImage& image) {
  QImage out(image.size(), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  p.drawImage(0, 0, image);
  return out;
}

DrawTarget TargetOf(HDC dc) {
  DrawTarget target;
  if (!IsLiveDC(dc)) return target;
  if (dc->kind == DeviceContext::Kind::Memory) {
    if (dc->bitmap) target.image = &dc->bitmap->image;
    return target;
  }
  if (MainWindowWidget* widget = MainWidgetOf(dc->window)) {
    target.image = &widget->Screen();
    target.present = widget;
  } else if (ClassControlWidget* control = ClassControlOf(dc->window)) {
    target.image = &control->Screen();
    target.control = control;
  }
  return target;
}

void DrawTarget::Show(const QRect& r) const {
  if (present) present->Present(r);
  if (control) control->Present(r);
}

QImage ImageOfGdiObject(HGDIOBJ object) {
  if (!IsLiveObject(object)) return QImage();
  if (object->kind != GdiObject::Kind::Bitmap && object->kind != GdiObject::Kind::Icon)
    return QImage();
  return object->image;
}

HBITMAP BitmapFromImage(const QImage& image) {
  if (image.isNull()) return nullptr;
  GdiObject* bitmap = NewObject(GdiObject::Kind::Bitmap);
  bitmap->image = image.hasAlphaChannel() ? OnWhite(image)
                                          : image.convertToFormat(QImage::Format_RGB32);
  return bitmap;
}

HICON IconFromImage(const QImage& image) {
  if (image.isNull()) return nullptr;
  GdiObject* icon = NewObject(GdiObject::Kind::Icon);
  icon->image = image.convertToFormat(QImage::Format_ARGB32);
  return icon;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  if (width < 0 || height < 0 || width > LargestBitmapSide || height > LargestBitmapSide)
    return nullptr;
  if (width == 0 || height == 0) width = height = 1;
  QImage image = WhiteImage(width, height);
  if (image.isNull()) return nullptr;
  GdiObject* bitmap = NewObject(GdiObject::Kind::Bitmap);
  bitmap->image = std::move(image);
  return bitmap;
}

// ---- Block copies ----------------------------------------------------------------

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
  if (!IsLiveDC(dst) || !IsLiveDC(src) || rop != SRCCOPY) return FALSE;
  DrawTarget to = TargetOf(dst);
  DrawTarget from = TargetOf(src);
  if (!to || !from || width <= 0 || height <= 0) return TRUE;
  const QRect part = ClipToImage(*from.image, sx, sy, width, height);
  if (part.isEmpty()) return TRUE;
  const QPoint at(Near(std::int64_t{x} + part.x() - sx), Near(std::int64_t{y} + part.y() - sy));
  const bool sameImage = from.image == to.image;
  // A whole screen from a bitmap of its size, as each paint ends: the screen
  // takes the bitmap's pixels as they are (shared until either is drawn on
  // again), and its own memory goes to the next bitmap.
  if (to.present && !sameImage && at == QPoint(0, 0) && part == to.image->rect() &&
      from.image->size() == to.image->size() && from.image->format() == to.image->format()) {
    KeepBitmapMemory(std::exchange(*to.image, *from.image));
    to.Show(part);
    return TRUE;
  }
  // A copy within one image goes through a copy of its pixels; between two
  // images straight across.
  const QImage pixels = sameImage ? from.image->copy(part) : QImage();
  QPainter p(to.image);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  if (sameImage) {
    p.drawImage(at, pixels);
  } else {
    p.drawImage(at, *from.image, part);
  }
  p.end();
  to.Show(QRect(at, part.size()));
  return TRUE;
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw,
                int sh, DWORD rop) {
  if (!IsLiveDC(dst) || !IsLiveDC(src) || rop != SRCCOPY) return FALSE;
  DrawTarget to = TargetOf(dst);
  DrawTarget from = TargetOf(src);
  if (!to || !from || width == 0 || height == 0 || sw == 0 || sh == 0) return TRUE;
  // Negative extents mirror the picture.
  const bool mirrorX = (width < 0) != (sw < 0);
  const bool mirrorY = (height < 0) != (sh < 0);
  std::int64_t dx = x, dy = y, dw = width, dh = height, ssx = sx, ssy = sy, ssw = sw, ssh = sh;
  if (dw < 0) dx += dw, dw = -dw;
  if (dh < 0) dy += dh, dh = -dh;
  if (ssw < 0) ssx += ssw, ssw = -ssw;
  if (ssh < 0) ssy += ssh, ssh = -ssh;
  if (dw > LargestBitmapSide || dh > LargestBitmapSide) return FALSE;
  x = Near(dx), y = Near(dy), width = static_cast<int>(dw), height = static_cast<int>(dh);
  // The source rectangle is clipped to the bitmap; what is left of it fills the
  // whole destination rectangle.
  const QRect part = ClipToImage(*from.image, ssx, ssy, ssw, ssh);
  if (part.isEmpty()) return TRUE;
  const bool wholeTimes = width % part.width() == 0 && height % part.height() == 0;
  const bool straight = wholeTimes && from.image != to.image &&
                        from.image->format() == QImage::Format_RGB32 &&
                        to.image->format() == QImage::Format_RGB32;
  if (straight) {
    StretchVisible(*to.image, x, y, width, height, *from.image, part, mirrorX, mirrorY);
  } else {
    StretchWhole(*to.image, x, y, width, height, *from.image, part, mirrorX, mirrorY);
  }
  to.Show(QRect(x, y, width, height));
  return TRUE;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  DrawTarget target = TargetOf(dc);
  if (!target || !target.image->valid(x, y)) return CLR_INVALID;
  return ColorRefOf(target.image->pixel(x, y));
}
