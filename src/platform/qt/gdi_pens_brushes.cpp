// Pens and brushes, and the shapes drawn with them: rectangles and lines.
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "platform/qt/gdi_objects.h"
#include "platform/qt/platform_qt.h"

namespace {

// Liang-Barsky: the part of the segment inside the box, as parameters t0..t1.
bool ClipSegment(double x0, double y0, double x1, double y1, const QRectF& box, double* t0,
                 double* t1) {
  const double dx = x1 - x0, dy = y1 - y0;
  // One entry per side, in the order left, right, top, bottom: the point at t is on the inner side
  // while t * p[i] <= q[i].
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - box.left(), box.right() - x0, y0 - box.top(), box.bottom() - y0};
  *t0 = 0;
  *t1 = 1;
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this side, so it is either wholly outside it or not limited by
    // it; this also avoids dividing by zero.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    // A negative p means the segment enters across this side, a positive one that it leaves. Going
    // from x = -100 to 100 with the box from -4 to 14, t0 becomes 96 / 200 = 0.48 and t1 becomes
    // 114 / 200 = 0.57.
    if (p[i] < 0) {
      *t0 = std::max(*t0, t);
    } else {
      *t1 = std::min(*t1, t);
    }
  }
  // Entering after leaving means that the segment misses the box.
  return *t0 <= *t1;
}

// Draws a square of width pixels around x, y: width 3 covers x - 1 to x + 1, width 2 covers x - 1
// and x. Parts off the image are dropped, which LineTo relies on.
void PlotPixel(QImage& image, int x, int y, QRgb color, int width) {
  if (const int f = FactorOf(image); f > 1) {
    // At a factor, the pixel is a square of device pixels.
    const int half = width / 2;
    // At factor 2, pixel (5, 5) with width 1 becomes the 2 x 2 block at (10, 10). A block wholly
    // off the image turns empty and the loop below does not run.
    const QRect block = QRect((x - half) * f, (y - half) * f, width * f, width * f)
                            .intersected(image.rect());
    for (int row = block.top(); row <= block.bottom(); ++row) {
      QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(row));
      // QRect's right edge is the last column inside, while std::fill stops before its end, hence
      // the + 1.
      std::fill(line + block.left(), line + block.right() + 1, color);
    }
    return;
  }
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

}  // namespace

HPEN CreatePen(int style, int width, COLORREF color) {
  GdiObject* pen = NewObject(GdiObject::Kind::Pen);
  pen->color = color & 0x00FFFFFF;
  // A width of 0 or less gives a pen one pixel wide, so a visible pen always marks something.
  pen->width = std::max(1, width);
  // Any other style draws as a solid line.
  pen->invisible = style == PS_NULL;
  return pen;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  GdiObject* brush = NewObject(GdiObject::Kind::Brush);
  brush->color = color & 0x00FFFFFF;
  return brush;
}

// ---- Shapes ------------------------------------------------------------------------

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  if (!IsLiveDC(dc)) return FALSE;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  DrawTarget target = TargetOf(dc);
  // A live DC that draws nowhere, or an empty rectangle, counts as success.
  if (!target || right == left || bottom == top) return TRUE;
  QImage& image = *target.image;
  // Edges far beyond the image move to just beyond it: the same pixels show.
  const auto near = [](int v, int size) { return std::clamp(v, -2, size + 2); };
  left = near(left, LogicalWidth(image));
  right = near(right, LogicalWidth(image));
  top = near(top, LogicalHeight(image));
  bottom = near(bottom, LogicalHeight(image));
  // A rectangle wholly to one side has both edges brought to the same value: 300 to 400 on an
  // image 100 wide becomes 102 to 102, and nothing is drawn.
  if (right - left < 1 || bottom - top < 1) return TRUE;
  const GdiObject* pen = dc->pen;
  const GdiObject* brush = dc->brush;
  const int line = pen->invisible ? 0 : pen->width;
  QPainter p(&image);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  const QRect outer(left, top, right - left, bottom - top);
  if (!brush->invisible) {
    // Without a pen the area is one pixel smaller each way, as on the device.
    const QRect inside =
        line ? outer.adjusted(line, line, -line, -line) : outer.adjusted(0, 0, -1, -1);
    if (!inside.isEmpty()) p.fillRect(inside, QColor::fromRgb(RgbOf(brush->color)));
  }
  if (line) {
    const QColor color = QColor::fromRgb(RgbOf(pen->color));
    const int w = outer.width(), h = outer.height();
    // The frame lies inside the rectangle as four filled strips. Capping them at its height and
    // width keeps a thick pen within a small one: 3 high with a pen of 5 gives strips 3 high.
    p.fillRect(QRect(left, top, w, std::min(line, h)), color);
    p.fillRect(QRect(left, bottom - std::min(line, h), w, std::min(line, h)), color);
    p.fillRect(QRect(left, top, std::min(line, w), h), color);
    p.fillRect(QRect(right - std::min(line, w), top, std::min(line, w), h), color);
  }
  // Painting is finished before the image is shown.
  p.end();
  target.Show(outer);
  return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  if (!IsLiveDC(dc)) return FALSE;
  // Copied out before the position is overwritten below.
  if (previous) *previous = POINT{dc->position.x(), dc->position.y()};
  dc->position = QPoint(x, y);
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  if (!IsLiveDC(dc)) return FALSE;
  const QPoint from = dc->position;
  // The position moves on even when nothing gets drawn, so a chain of LineTo calls keeps its shape
  // with an invisible pen or no target.
  dc->position = QPoint(x, y);
  DrawTarget target = TargetOf(dc);
  const GdiObject* pen = dc->pen;
  if (!target || pen->invisible) return TRUE;
  // Bresenham from the current point up to, not including, the end point.
  QImage& image = *target.image;
  const QRgb color = RgbOf(pen->color);
  // In 64 bits, so that differences between extreme int coordinates do not overflow.
  std::int64_t x0 = from.x(), y0 = from.y(), xe = x, ye = y;
  bool drawEnd = false;
  const int width = LogicalWidth(image), height = LogicalHeight(image);
  const std::int64_t reach = std::max(width, height) + 8;
  // On an image of 100 x 50 reach is 108, so a line with all its coordinates within 432 is walked
  // whole and PlotPixel drops what falls outside.
  if (std::max({std::abs(x0), std::abs(y0), std::abs(xe), std::abs(ye)}) > 4 * reach) {
    // A segment from far away: only its part near the image is walked.
    double t0, t1;
    const QRectF box(-4, -4, width + 8, height + 8);
    if (!ClipSegment(x0, y0, xe, ye, box, &t0, &t1)) return TRUE;
    const double fx = static_cast<double>(x0), fy = static_cast<double>(y0);
    const double dxf = static_cast<double>(xe - x0), dyf = static_cast<double>(ye - y0);
    // The walk below leaves out its last point, which is right for the real end but would lose a
    // pixel where the line was merely cut.
    if (t1 < 1) drawEnd = true;  // the real end point lies beyond the box
    xe = std::llround(fx + t1 * dxf);
    ye = std::llround(fy + t1 * dyf);
    x0 = std::llround(fx + t0 * dxf);
    y0 = std::llround(fy + t0 * dyf);
  }
  const std::int64_t dx = std::abs(xe - x0), sx = x0 < xe ? 1 : -1;
  const std::int64_t dy = -std::abs(ye - y0), sy = y0 < ye ? 1 : -1;
  // The error term decides whether x, y or both step; e2 is taken before either changes it. From
  // (0, 0) to (4, 2) it starts at 4 - 2 = 2 and the pixels are (0, 0), (1, 1), (2, 1) and (3, 2).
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
  // The pen's square reaches past the line itself, so the area shown is widened by its full width
  // on each side.
  const int grow = pen->width;
  target.Show(QRect(QPoint(Near(from.x()), Near(from.y())), QPoint(Near(x), Near(y)))
                  .normalized()
                  .adjusted(-grow, -grow, grow, grow));
  return TRUE;
}
