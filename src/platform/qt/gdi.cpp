// Drawing as the handheld's GDI does it, on QImage: device contexts (window DCs
// draw into the main window's screen image and show it at once; memory DCs draw
// into their selected bitmap), pens, brushes, bitmaps, rectangles, lines, block
// copies and the stretch copy, and the loading of picture files.
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_stamp.h"
#include "platform/open_file.h"
#include "platform/qt/class_control.h"
#include "platform/qt/gdi_objects.h"
#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"

namespace {

constexpr int LargestBitmapSide = 16384;

// Handles are checked before use: a stale or foreign one does nothing.
std::unordered_set<const GdiObject*>& Objects() {
  static auto* set = new std::unordered_set<const GdiObject*>;
  return *set;
}
std::unordered_set<const DeviceContext*>& Contexts() {
  static auto* set = new std::unordered_set<const DeviceContext*>;
  return *set;
}

GdiObject* NewObject(GdiObject::Kind kind) {
  auto* object = new GdiObject;
  object->kind = kind;
  Objects().insert(object);
  return object;
}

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

// Only memory no one else shares is kept (a picture's or the screen's may be).
void KeepBitmapMemory(QImage image) {
  if (image.isNull() || !image.isDetached() || image.format() != QImage::Format_RGB32) return;
  std::vector<QImage>& kept = KeptBitmapMemory();
  if (kept.size() >= KeptBitmapMemories) kept.erase(kept.begin());
  kept.push_back(std::move(image));
}

void FreeObject(GdiObject* object) {
  Objects().erase(object);
  if (object->kind == GdiObject::Kind::Bitmap && !object->stock)
    KeepBitmapMemory(std::move(object->image));
  delete object;
}

struct StockObjects {
  GdiObject* whiteBrush;
  GdiObject* ltgrayBrush;
  GdiObject* grayBrush;
  GdiObject* dkgrayBrush;
  GdiObject* blackBrush;
  GdiObject* nullBrush;
  GdiObject* whitePen;
  GdiObject* blackPen;
  GdiObject* nullPen;
  GdiObject* systemFont;
  GdiObject* defaultBitmap;  // the 1 x 1 bitmap a new memory DC holds
};

GdiObject* MakeStock(GdiObject::Kind kind, COLORREF color, bool invisible = false) {
  GdiObject* object = NewObject(kind);
  object->stock = true;
  object->color = color;
  object->invisible = invisible;
  return object;
}

const StockObjects& Stock() {
  static const StockObjects* stock = [] {
    auto* s = new StockObjects;
    s->whiteBrush = MakeStock(GdiObject::Kind::Brush, 0x00FFFFFF);
    s->ltgrayBrush = MakeStock(GdiObject::Kind::Brush, 0x00C0C0C0);
    s->grayBrush = MakeStock(GdiObject::Kind::Brush, 0x00808080);
    s->dkgrayBrush = MakeStock(GdiObject::Kind::Brush, 0x00404040);
    s->blackBrush = MakeStock(GdiObject::Kind::Brush, 0x00000000);
    s->nullBrush = MakeStock(GdiObject::Kind::Brush, 0, true);
    s->whitePen = MakeStock(GdiObject::Kind::Pen, 0x00FFFFFF);
    s->blackPen = MakeStock(GdiObject::Kind::Pen, 0x00000000);
    s->nullPen = MakeStock(GdiObject::Kind::Pen, 0, true);
    s->systemFont = MakeStock(GdiObject::Kind::Font, 0);
    s->systemFont->systemFont = true;
    s->defaultBitmap = MakeStock(GdiObject::Kind::Bitmap, 0);
    s->defaultBitmap->image = QImage(1, 1, QImage::Format_RGB32);
    s->defaultBitmap->image.fill(Qt::black);
    return s;
  }();
  return *stock;
}

void Hold(GdiObject* object) {
  if (object) ++object->selections;
}

void LetGo(GdiObject* object) {
  if (!object) return;
  if (object->selections > 0) --object->selections;
  if (object->deletePending && object->selections == 0 && !object->stock) FreeObject(object);
}

DeviceContext* NewContext(DeviceContext::Kind kind, HWND window) {
  const StockObjects& stock = Stock();
  auto* dc = new DeviceContext;
  dc->kind = kind;
  dc->window = window;
  dc->pen = stock.blackPen;
  dc->brush = stock.whiteBrush;
  dc->font = stock.systemFont;
  dc->bitmap = kind == DeviceContext::Kind::Memory ? stock.defaultBitmap : nullptr;
  Hold(dc->pen);
  Hold(dc->brush);
  Hold(dc->font);
  Hold(dc->bitmap);
  Contexts().insert(dc);
  return dc;
}

void FreeContext(DeviceContext* dc) {
  Contexts().erase(dc);
  LetGo(dc->pen);
  LetGo(dc->brush);
  LetGo(dc->font);
  LetGo(dc->bitmap);
  delete dc;
}

// Coordinates far off any image are brought near it first, so that no sum
// overflows; what is drawn on the image stays the same.
constexpr std::int64_t FarAway = 1 << 24;
int Near(std::int64_t v) { return static_cast<int>(std::clamp(v, -FarAway, FarAway)); }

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

// Liang-Barsky: the part of the segment inside the box, as parameters t0..t1.
bool ClipSegment(double x0, double y0, double x1, double y1, const QRectF& box, double* t0,
                 double* t1) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - box.left(), box.right() - x0, y0 - box.top(), box.bottom() - y0};
  *t0 = 0;
  *t1 = 1;
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      *t0 = std::max(*t0, t);
    } else {
      *t1 = std::min(*t1, t);
    }
  }
  return *t0 <= *t1;
}

void PlotPixel(QImage& image, int x, int y, QRgb color, int width) {
  if (width <= 1) {
    if (image.valid(x, y)) image.setPixel(x, y, color);
    return;
  }
  const int half = width / 2;
  for (int dy = 0; dy < width; ++dy)
    for (int dx = 0; dx < width; ++dx)
      if (image.valid(x - half + dx, y - half + dy))
        image.setPixel(x - half + dx, y - half + dy, color);
}

// The image with its pixels in the platform's one format.
QImage OnWhite(const QImage& image) {
  QImage out(image.size(), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  p.drawImage(0, 0, image);
  return out;
}

}  // namespace

// ---- Internal ---------------------------------------------------------------------

bool IsLiveDC(HDC dc) { return dc && Contexts().count(dc); }
bool IsLiveObject(HGDIOBJ object) { return object && Objects().count(object); }

LOGFONTW LogFontOf(const GdiObject* font) {
  return !font || font->systemFont ? SystemLogFont() : font->font;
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

// ---- Device contexts -------------------------------------------------------------

HDC GetDC(HWND window) {
  EnsureApplication();
  return NewContext(DeviceContext::Kind::Window, window);
}

int ReleaseDC(HWND, HDC dc) {
  if (!IsLiveDC(dc) || dc->kind != DeviceContext::Kind::Window) return 0;
  FreeContext(dc);
  return 1;
}

HDC CreateCompatibleDC(HDC) {
  EnsureApplication();
  return NewContext(DeviceContext::Kind::Memory, nullptr);
}

BOOL DeleteDC(HDC dc) {
  if (!IsLiveDC(dc)) return FALSE;
  FreeContext(dc);
  return TRUE;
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

// ---- Objects ----------------------------------------------------------------------

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  if (!IsLiveDC(dc) || !IsLiveObject(object) || object->deletePending) return nullptr;
  GdiObject** slot = nullptr;
  switch (object->kind) {
    case GdiObject::Kind::Pen:
      slot = &dc->pen;
      break;
    case GdiObject::Kind::Brush:
      slot = &dc->brush;
      break;
    case GdiObject::Kind::Font:
      slot = &dc->font;
      break;
    case GdiObject::Kind::Bitmap:
      // A bitmap goes into one memory DC at a time.
      if (dc->kind != DeviceContext::Kind::Memory) return nullptr;
      if (object != dc->bitmap && !object->stock && object->selections > 0) return nullptr;
      slot = &dc->bitmap;
      break;
    case GdiObject::Kind::Icon:
      return nullptr;
  }
  GdiObject* previous = *slot;
  if (previous == object) return previous;
  *slot = object;
  Hold(object);
  // The previous one may be freed now if it was deleted while selected; the
  // caller gets its handle back all the same, as from the device.
  const bool stillThere = previous && !(previous->deletePending && previous->selections == 1);
  LetGo(previous);
  return stillThere ? previous : nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (!IsLiveObject(object)) return FALSE;
  if (object->stock) return TRUE;
  if (object->selections > 0) {
    object->deletePending = true;
    return TRUE;
  }
  FreeObject(object);
  return TRUE;
}

HGDIOBJ GetStockObject(int which) {
  const StockObjects& s = Stock();
  switch (which) {
    case WHITE_BRUSH:
      return s.whiteBrush;
    case LTGRAY_BRUSH:
      return s.ltgrayBrush;
    case GRAY_BRUSH:
      return s.grayBrush;
    case DKGRAY_BRUSH:
      return s.dkgrayBrush;
    case BLACK_BRUSH:
      return s.blackBrush;
    case NULL_BRUSH:
      return s.nullBrush;
    case WHITE_PEN:
      return s.whitePen;
    case BLACK_PEN:
      return s.blackPen;
    case NULL_PEN:
      return s.nullPen;
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT:
      return s.systemFont;
    default:
      return nullptr;
  }
}

int GetObjectW(HGDIOBJ object, int size, void* out) {
  if (!IsLiveObject(object)) return 0;
  switch (object->kind) {
    case GdiObject::Kind::Font:
      if (!out) return sizeof(LOGFONTW);
      if (size < static_cast<int>(sizeof(LOGFONTW))) return 0;
      {
        const LOGFONTW font = LogFontOf(object);
        std::memcpy(out, &font, sizeof(LOGFONTW));
      }
      return sizeof(LOGFONTW);
    case GdiObject::Kind::Bitmap: {
      if (!out) return sizeof(BITMAP);
      if (size < static_cast<int>(sizeof(BITMAP))) return 0;
      BITMAP bm{};
      bm.bmType = 0;
      bm.bmWidth = object->image.width();
      bm.bmHeight = object->image.height();
      bm.bmWidthBytes = object->image.width() * 4;
      bm.bmPlanes = 1;
      bm.bmBitsPixel = 32;
      bm.bmBits = nullptr;
      std::memcpy(out, &bm, sizeof bm);
      return sizeof(BITMAP);
    }
    default:
      return 0;
  }
}

HPEN CreatePen(int style, int width, COLORREF color) {
  GdiObject* pen = NewObject(GdiObject::Kind::Pen);
  pen->color = color & 0x00FFFFFF;
  pen->width = std::max(1, width);
  pen->invisible = style == PS_NULL;
  return pen;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  GdiObject* brush = NewObject(GdiObject::Kind::Brush);
  brush->color = color & 0x00FFFFFF;
  return brush;
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (!font) return nullptr;
  GdiObject* object = NewObject(GdiObject::Kind::Font);
  object->font = *font;
  object->font.lfFaceName[31] = 0;
  return object;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  if (!IsLiveDC(dc)) return CLR_INVALID;
  const COLORREF previous = dc->backgroundColor;
  dc->backgroundColor = color & 0x00FFFFFF;
  return previous;
}

COLORREF GetBkColor(HDC dc) { return IsLiveDC(dc) ? dc->backgroundColor : CLR_INVALID; }

COLORREF SetTextColor(HDC dc, COLORREF color) {
  if (!IsLiveDC(dc)) return CLR_INVALID;
  const COLORREF previous = dc->textColor;
  dc->textColor = color & 0x00FFFFFF;
  return previous;
}

// ---- Shapes ------------------------------------------------------------------------

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  if (!IsLiveDC(dc)) return FALSE;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  DrawTarget target = TargetOf(dc);
  if (!target || right == left || bottom == top) return TRUE;
  QImage& image = *target.image;
  // Edges far beyond the image move to just beyond it: the same pixels show.
  const auto near = [](int v, int size) { return std::clamp(v, -2, size + 2); };
  left = near(left, image.width());
  right = near(right, image.width());
  top = near(top, image.height());
  bottom = near(bottom, image.height());
  if (right - left < 1 || bottom - top < 1) return TRUE;
  const GdiObject* pen = dc->pen;
  const GdiObject* brush = dc->brush;
  const int line = pen->invisible ? 0 : pen->width;
  QPainter p(&image);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  const QRect outer(left, top, right - left, bottom - top);
  if (!brush->invisible) {
    // Without a pen the area is one pixel smaller each way, as on the device.
    const QRect inside = line ? outer.adjusted(line, line, -line, -line)
                              : outer.adjusted(0, 0, -1, -1);
    if (!inside.isEmpty()) p.fillRect(inside, QColor::fromRgb(RgbOf(brush->color)));
  }
  if (line) {
    const QColor color = QColor::fromRgb(RgbOf(pen->color));
    const int w = outer.width(), h = outer.height();
    p.fillRect(QRect(left, top, w, std::min(line, h)), color);
    p.fillRect(QRect(left, bottom - std::min(line, h), w, std::min(line, h)), color);
    p.fillRect(QRect(left, top, std::min(line, w), h), color);
    p.fillRect(QRect(right - std::min(line, w), top, std::min(line, w), h), color);
  }
  p.end();
  target.Show(outer);
  return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  if (!IsLiveDC(dc)) return FALSE;
  if (previous) *previous = POINT{dc->position.x(), dc->position.y()};
  dc->position = QPoint(x, y);
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  if (!IsLiveDC(dc)) return FALSE;
  const QPoint from = dc->position;
  dc->position = QPoint(x, y);
  DrawTarget target = TargetOf(dc);
  const GdiObject* pen = dc->pen;
  if (!target || pen->invisible) return TRUE;
  // Bresenham from the current point up to, not including, the end point.
  QImage& image = *target.image;
  const QRgb color = RgbOf(pen->color);
  std::int64_t x0 = from.x(), y0 = from.y(), xe = x, ye = y;
  bool drawEnd = false;
  const std::int64_t reach = std::max(image.width(), image.height()) + 8;
  if (std::max({std::abs(x0), std::abs(y0), std::abs(xe), std::abs(ye)}) > 4 * reach) {
    // A segment from far away: only its part near the image is walked.
    double t0, t1;
    const QRectF box(-4, -4, image.width() + 8, image.height() + 8);
    if (!ClipSegment(x0, y0, xe, ye, box, &t0, &t1)) return TRUE;
    const double fx = static_cast<double>(x0), fy = static_cast<double>(y0);
    const double dxf = static_cast<double>(xe - x0), dyf = static_cast<double>(ye - y0);
    if (t1 < 1) drawEnd = true;  // the real end point lies beyond the box
    xe = std::llround(fx + t1 * dxf);
    ye = std::llround(fy + t1 * dyf);
    x0 = std::llround(fx + t0 * dxf);
    y0 = std::llround(fy + t0 * dyf);
  }
  const std::int64_t dx = std::abs(xe - x0), sx = x0 < xe ? 1 : -1;
  const std::int64_t dy = -std::abs(ye - y0), sy = y0 < ye ? 1 : -1;
  std::int64_t err = dx + dy;
  if (drawEnd) PlotPixel(image, static_cast<int>(xe), static_cast<int>(ye), color, pen->width);
  while (x0 != xe || y0 != ye) {
    PlotPixel(image, static_cast<int>(x0), static_cast<int>(y0), color, pen->width);
    const std::int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
  const int grow = pen->width;
  target.Show(QRect(QPoint(Near(from.x()), Near(from.y())), QPoint(Near(x), Near(y)))
                  .normalized()
                  .adjusted(-grow, -grow, grow, grow));
  return TRUE;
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

namespace {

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

// ---- Picture files -------------------------------------------------------------------

namespace {

// Decoded pictures, by path and what the file's status says of its content: a
// repaint of the same question decodes nothing. A file changed in the last
// seconds is read anew each time, since a change within the clock's grain
// leaves its times as they were.
struct KeptPicture {
  std::string path;
  FileStamp stamp;
  QImage image;
};
constexpr std::size_t KeptPictures = 4;

std::vector<KeptPicture>& Pictures() {
  static auto* kept = new std::vector<KeptPicture>;
  return *kept;
}


QImage KeptPictureOf(const std::string& path, const struct stat& s) {
  std::vector<KeptPicture>& kept = Pictures();
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if (it->path != path) continue;
    if (!SameStamp(it->stamp, StampOf(s))) {
      kept.erase(it);
      return QImage();
    }
    // The most recent last.
    KeptPicture found = std::move(*it);
    kept.erase(it);
    kept.push_back(std::move(found));
    return kept.back().image;
  }
  return QImage();
}

void KeepPicture(const std::string& path, const struct stat& s, const QImage& image) {
  if (!StampSettled(StampOf(s), WallSeconds())) return;
  std::vector<KeptPicture>& kept = Pictures();
  if (kept.size() >= KeptPictures) kept.erase(kept.begin());
  kept.push_back({path, StampOf(s), image});
}

// The picture in the file open at fd, in the platform's one format; a null
// image when it is none or too large.
QImage DecodePicture(int fd) {
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return QImage();
  }
  // The reader allocates the whole picture before its size can be judged; its
  // own limit keeps that to what a picture within the limit needs.
  constexpr long long largestBytes = 4LL * LargestPictureSide * LargestPictureSide;
  QImageReader::setAllocationLimit(static_cast<int>((largestBytes >> 20) + 1));
  QImageReader reader(&file);
  reader.setDecideFormatFromContent(true);
  const QImage image = reader.read();
  if (image.isNull() || image.width() > LargestPictureSide ||
      image.height() > LargestPictureSide)
    return QImage();
  // Transparent parts of a picture show the white screen behind it.
  return image.hasAlphaChannel() ? OnWhite(image) : image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

HBITMAP SHLoadImageFile(const WCHAR* path) {
  if (!path || !*path) return nullptr;
  char utf8[4 * MAX_PATH + 4];
  if (WideToUtf8(path, utf8, sizeof utf8) < 0) return nullptr;
  struct stat status {};
  const int fd = OpenRegularFile(utf8, &status);
  if (fd < 0) return nullptr;
  QImage image = KeptPictureOf(utf8, status);
  if (!image.isNull()) {
    ::close(fd);
  } else {
    EnsureApplication();
    image = DecodePicture(fd);
    if (image.isNull()) return nullptr;
    KeepPicture(utf8, status, image);
  }
  GdiObject* bitmap = NewObject(GdiObject::Kind::Bitmap);
  bitmap->image = image;
  return bitmap;
}
