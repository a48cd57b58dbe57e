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

// A white image of that size in device pixels, from the kept memory when there
// is some, at a factor.
QImage WhiteImage(int width, int height, int factor) {
  std::vector<QImage>& kept = KeptBitmapMemory();
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if (it->width() == width && it->height() == height) {
      QImage image = std::move(*it);
      kept.erase(it);
      image.fill(Qt::white);
      image.setDevicePixelRatio(factor);
      return image;
    }
  }
  QImage image(width, height, QImage::Format_RGB32);
  if (!image.isNull()) {
    image.fill(Qt::white);
    image.setDevicePixelRatio(factor);
  }
  return image;
}

// The factor of the surface a DC draws on (1 when it draws nowhere).
int FactorOfDC(HDC dc) {
  const DrawTarget target = TargetOf(dc);
  return target ? FactorOf(*target.image) : 1;
}

// A rectangle of device pixels as pixels of an image at factor f, covering it.
QRect ToLogical(const QRect& r, int f) {
  if (f == 1) return r;
  const auto down = [f](int v) { return v >= 0 ? v / f : -((-v + f - 1) / f); };
  return QRect(QPoint(down(r.left()), down(r.top())),
               QPoint(down(r.right()), down(r.bottom())));
}

// The rectangle x, y, w, h clipped to the image (in device pixels, or in the
// image's own pixels when logical); empty when nothing of it lies on it.
QRect ClipToImage(const QImage& image, std::int64_t x, std::int64_t y, std::int64_t w,
                  std::int64_t h, bool logical = false) {
  const std::int64_t l = std::max<std::int64_t>(x, 0);
  const std::int64_t t = std::max<std::int64_t>(y, 0);
  const std::int64_t r =
      std::min<std::int64_t>(x + w, logical ? LogicalWidth(image) : image.width());
  const std::int64_t b =
      std::min<std::int64_t>(y + h, logical ? LogicalHeight(image) : image.height());
  if (r <= l || b <= t) return QRect();
  return QRect(static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l),
               static_cast<int>(b - t));
}

// The part of from at device pixel at of to, pixel for pixel (both in the
// platform's one format; from a copy when both are one image).
void CopyPixels(QImage& to, QPoint at, const QImage& from, QRect part) {
  const QRect target = QRect(at, part.size()).intersected(to.rect());
  if (target.isEmpty()) return;
  const QImage source = &from == &to ? from.copy(part) : from;
  if (&from == &to) part.moveTopLeft(QPoint(0, 0));
  const int dx = target.left() - at.x(), dy = target.top() - at.y();
  const std::size_t bytes = static_cast<std::size_t>(target.width()) * sizeof(QRgb);
  for (int row = 0; row < target.height(); ++row) {
    const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(part.top() + dy + row)) +
                     part.left() + dx;
    QRgb* out = reinterpret_cast<QRgb*>(to.scanLine(target.top() + row)) + target.left();
    std::memcpy(out, in, bytes);
  }
}

// Scaled copies kept for the next stretch of the same pixels to the same
// size: a repaint of the question shown, or of one shown a few steps before,
// draws its picture without averaging the larger copy down again. A source is
// told by its cache key, which changes whenever its pixels may have.
struct ScaledCopy {
  qint64 source;
  QRect part;
  QSize size;
  bool halftone;
  QImage pixels;  // not mirrored
};
constexpr std::size_t KeptScaledCopies = 6;

std::vector<ScaledCopy>& ScaledCopies() {
  static auto* kept = new std::vector<ScaledCopy>;
  return *kept;
}

QImage ScaledPart(const QImage& from, const QRect& part, int width, int height, bool halftone) {
  std::vector<ScaledCopy>& kept = ScaledCopies();
  const qint64 source = from.cacheKey();
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if (it->source != source || it->part != part || it->size != QSize(width, height) ||
        it->halftone != halftone)
      continue;
    ScaledCopy found = std::move(*it);  // the most recent last
    kept.erase(it);
    kept.push_back(std::move(found));
    return kept.back().pixels;
  }
  QImage pixels = from.copy(part).scaled(
      width, height, Qt::IgnoreAspectRatio,
      halftone ? Qt::SmoothTransformation : Qt::FastTransformation);
  if (kept.size() >= KeptScaledCopies) kept.erase(kept.begin());
  kept.push_back({source, part, QSize(width, height), halftone, pixels});
  return pixels;
}

// The source part scaled whole to the destination's size, then drawn; all in
// device pixels.
void StretchWhole(QImage& to, int x, int y, int width, int height, const QImage& from,
                  const QRect& part, bool mirrorX, bool mirrorY, bool halftone) {
  QImage pixels = ScaledPart(from, part, width, height, halftone);
  if (mirrorX || mirrorY) pixels = pixels.mirrored(mirrorX, mirrorY);
  if (FactorOf(to) > 1) {
    CopyPixels(to, QPoint(x, y), pixels, pixels.rect());
    return;
  }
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

// Compatible with dc: at the factor of the surface dc draws on, so a surface
// made for a scaled window's screen has its resolution.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  if (width < 0 || height < 0 || width > LargestBitmapSide || height > LargestBitmapSide)
    return nullptr;
  if (width == 0 || height == 0) width = height = 1;
  const int factor = FactorOfDC(dc);
  if (std::int64_t{width} * factor > LargestBitmapSide ||
      std::int64_t{height} * factor > LargestBitmapSide)
    return nullptr;
  QImage image = WhiteImage(width * factor, height * factor, factor);
  if (image.isNull()) return nullptr;
  GdiObject* bitmap = NewObject(GdiObject::Kind::Bitmap);
  bitmap->image = std::move(image);
  return bitmap;
}

int SetStretchBltMode(HDC dc, int mode) {
  if (!IsLiveDC(dc) || (mode != COLORONCOLOR && mode != HALFTONE)) return 0;
  return std::exchange(dc->stretchMode, mode);
}

// ---- Block copies ----------------------------------------------------------------

namespace {

std::int64_t Times(std::int64_t v, int f) { return v * f; }

}  // namespace

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
  if (!IsLiveDC(dst) || !IsLiveDC(src) || rop != SRCCOPY) return FALSE;
  DrawTarget to = TargetOf(dst);
  DrawTarget from = TargetOf(src);
  if (!to || !from || width <= 0 || height <= 0) return TRUE;
  const int f = FactorOf(*to.image);
  // Between surfaces of two factors the copy is a stretch of the same extents.
  if (FactorOf(*from.image) != f) {
    const int mode = std::exchange(dst->stretchMode, COLORONCOLOR);
    StretchBlt(dst, x, y, width, height, src, sx, sy, width, height, rop);
    dst->stretchMode = mode;
    return TRUE;
  }
  // Worked out in device pixels, which at factor 1 are the pixels given.
  const QRect part = ClipToImage(*from.image, Times(sx, f), Times(sy, f), Times(width, f),
                                 Times(height, f));
  if (part.isEmpty()) return TRUE;
  const QPoint at(Near(Times(x, f) + part.x() - Times(sx, f)),
                  Near(Times(y, f) + part.y() - Times(sy, f)));
  const bool sameImage = from.image == to.image;
  // A whole screen from a bitmap of its size, as each paint ends: the screen
  // takes the bitmap's pixels as they are (shared until either is drawn on
  // again), and its own memory goes to the next bitmap.
  if (to.present && !sameImage && at == QPoint(0, 0) && part == to.image->rect() &&
      from.image->size() == to.image->size() && from.image->format() == to.image->format()) {
    KeepBitmapMemory(std::exchange(*to.image, *from.image));
    to.Show(ToLogical(part, f));
    return TRUE;
  }
  if (f > 1) {
    CopyPixels(*to.image, at, *from.image, part);
    to.Show(ToLogical(QRect(at, part.size()), f));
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
  to.Show(ToLogical(QRect(at, part.size()), f));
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
  // The source rectangle is clipped to the bitmap; what is left of it fills the
  // whole destination rectangle. Both in the pixels given, then in device pixels.
  const QRect clipped = ClipToImage(*from.image, ssx, ssy, ssw, ssh, true);
  if (clipped.isEmpty()) return TRUE;
  const int fs = FactorOf(*from.image), fd = FactorOf(*to.image);
  const QRect part(clipped.topLeft() * fs, clipped.size() * fs);
  x = Near(dx * fd), y = Near(dy * fd);
  width = static_cast<int>(dw * fd), height = static_cast<int>(dh * fd);
  const bool halftone = dst->stretchMode == HALFTONE;
  const bool wholeTimes = width % part.width() == 0 && height % part.height() == 0;
  const bool straight = wholeTimes && !halftone && from.image != to.image &&
                        from.image->format() == QImage::Format_RGB32 &&
                        to.image->format() == QImage::Format_RGB32;
  if (straight) {
    StretchVisible(*to.image, x, y, width, height, *from.image, part, mirrorX, mirrorY);
  } else {
    StretchWhole(*to.image, x, y, width, height, *from.image, part, mirrorX, mirrorY, halftone);
  }
  to.Show(ToLogical(QRect(x, y, width, height), fd));
  return TRUE;
}

// At a factor, the pixel's top-left device pixel.
COLORREF GetPixel(HDC dc, int x, int y) {
  DrawTarget target = TargetOf(dc);
  if (!target || !HasPixel(*target.image, x, y)) return CLR_INVALID;
  const int f = FactorOf(*target.image);
  return ColorRefOf(target.image->pixel(x * f, y * f));
}
