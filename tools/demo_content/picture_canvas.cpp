/*
 * Paints shapes into a buffer of one palette index per pixel and saves it as a GIF through giflib.
 * The shapes all end in Plot, directly or through FillRect, so whatever runs past the edge is
 * clipped and later shapes overwrite earlier ones. Line stamps squares, Arrow joins a Line and a
 * FillPolygon, and Text paints glyph dots as rectangles. WriteGif reads the finished pixels row by
 * row and leaves the canvas as it was.
 */
#include "picture_canvas.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>

namespace {

struct Rgb {
  std::uint8_t r, g, b;
};
// The order must follow Ink, as an ink's number is its index here and in the file's colour table.
// giflib takes only a power of two of colours, and 16 is one.
constexpr Rgb Palette[InkCount] = {
    {255, 255, 255}, {0, 0, 0},       {214, 24, 32},   {20, 70, 170},
    {250, 204, 20},  {30, 150, 60},   {110, 110, 115}, {60, 60, 64},
    {200, 200, 204}, {240, 130, 20},  {120, 180, 90},  {170, 210, 240},
    {130, 80, 40},   {40, 180, 200},  {170, 40, 150},  {255, 170, 0},
};

// 5 x 7 glyphs, one byte per row, bit 4 the leftmost dot.
struct Glyph {
  char c;
  std::uint8_t rows[7];
};
constexpr Glyph Font[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

const Glyph* FindGlyph(char c) {
  for (const auto& g : Font)
    if (g.c == c) return &g;
  return nullptr;
}

}  // namespace

Canvas::Canvas(int width, int height, Ink background)
    : width_(width), height_(height),
      pixels_(static_cast<std::size_t>(width) * height, background) {}

void Canvas::Plot(int x, int y, Ink ink) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y) * width_ + x] = ink;
}

void Canvas::FillRect(int left, int top, int right, int bottom, Ink ink) {
  for (int y = std::max(top, 0); y < std::min(bottom, height_); ++y)
    for (int x = std::max(left, 0); x < std::min(right, width_); ++x) Plot(x, y, ink);
}

void Canvas::FillCircle(int cx, int cy, int r, Ink ink) {
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Plot(x, y, ink);
}

void Canvas::Ring(int cx, int cy, int outer, int inner, Ink ink) {
  for (int y = cy - outer; y <= cy + outer; ++y)
    for (int x = cx - outer; x <= cx + outer; ++x) {
      int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d <= outer * outer && d > inner * inner) Plot(x, y, ink);
    }
}

void Canvas::FillPolygon(const std::vector<std::pair<int, int>>& points, Ink ink) {
  if (points.size() < 3) return;
  int top = height_, bottom = 0;
  for (const auto& p : points) {
    top = std::min(top, p.second);
    bottom = std::max(bottom, p.second);
  }
  std::vector<double> crossings;
  for (int y = std::max(top, 0); y <= std::min(bottom, height_ - 1); ++y) {
    double py = y + 0.5;
    crossings.clear();
    for (std::size_t i = 0; i < points.size(); ++i) {
      auto [x0, y0] = points[i];
      auto [x1, y1] = points[(i + 1) % points.size()];
      // An edge counts from its upper end up to but not including its lower one, so a corner
      // between two edges is not counted twice. A horizontal edge never counts, which keeps the
      // division below from dividing by zero.
      if ((y0 <= py && y1 > py) || (y1 <= py && y0 > py))
        crossings.push_back(x0 + (py - y0) * (x1 - x0) / static_cast<double>(y1 - y0));
    }
    std::sort(crossings.begin(), crossings.end());
    // Sorted crossings pair up into the inside spans, and a pixel is painted when its centre lies
    // in one: crossings 10.2 and 14.7 paint columns 10 to 14, whose centres run from 10.5 to 14.5.
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
      for (int x = static_cast<int>(std::ceil(crossings[i] - 0.5));
           x <= static_cast<int>(std::floor(crossings[i + 1] - 0.5)); ++x)
        Plot(x, y, ink);
  }
}

void Canvas::Line(int x0, int y0, int x1, int y1, int thickness, Ink ink) {
  int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  int r = thickness / 2;
  for (int i = 0; i <= steps; ++i) {
    // steps is zero when both ends coincide; the division is then skipped and the line is a single
    // square.
    int x = steps ? x0 + (x1 - x0) * i / steps : x0;
    int y = steps ? y0 + (y1 - y0) * i / steps : y0;
    FillRect(x - r, y - r, x - r + thickness, y - r + thickness, ink);
  }
}

void Canvas::Arrow(int x0, int y0, int x1, int y1, int thickness, Ink ink) {
  double dx = x1 - x0, dy = y1 - y0;
  double len = std::sqrt(dx * dx + dy * dy);
  if (len < 1) return;
  double ux = dx / len, uy = dy / len;
  double head = thickness * 3.0;
  // The head is three thicknesses long and four wide at its base, where the shaft ends so that it
  // does not blunt the tip. From (16, 46) to (78, 46) at thickness 8 the base is at x = 54, with
  // corners at rows 62 and 30.
  int bx = static_cast<int>(std::lround(x1 - ux * head));
  int by = static_cast<int>(std::lround(y1 - uy * head));
  Line(x0, y0, bx, by, thickness, ink);
  double w = thickness * 2.0;
  FillPolygon({{x1, y1},
               {static_cast<int>(std::lround(bx - uy * w)), static_cast<int>(std::lround(by + ux * w))},
               {static_cast<int>(std::lround(bx + uy * w)), static_cast<int>(std::lround(by - ux * w))}},
              ink);
}

void Canvas::Text(int left, int top, const std::string& text, int scale, Ink ink) {
  int x = left;
  for (char c : text) {
    if (const Glyph* g = FindGlyph(c))
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if (g->rows[row] & (0x10 >> col))
            FillRect(x + col * scale, top + row * scale, x + (col + 1) * scale,
                     top + (row + 1) * scale, ink);
    // A character takes five dots and a gap of one; one missing from the font paints nothing but
    // still advances.
    x += 6 * scale;
  }
}

int Canvas::TextWidth(const std::string& text, int scale) {
  // The gap after the last character is not counted: "STOP" at scale 3 is 4 * 18 - 3 = 69 wide.
  return text.empty() ? 0 : static_cast<int>(text.size()) * 6 * scale - scale;
}

bool Canvas::WriteGif(const std::string& path) const {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) return false;
  GifColorType colors[InkCount];
  for (int i = 0; i < InkCount; ++i) colors[i] = {Palette[i].r, Palette[i].g, Palette[i].b};
  ColorMapObject* map = GifMakeMapObject(InkCount, colors);
  bool ok = map != nullptr;
  // The version is set before the screen descriptor, since that call writes the file's header.
  EGifSetGifVersion(gif, true);
  ok = ok && EGifPutScreenDesc(gif, width_, height_, 8, White, map) == GIF_OK;
  ok = ok && EGifPutImageDesc(gif, 0, 0, width_, height_, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> line(static_cast<std::size_t>(width_));
  for (int y = 0; ok && y < height_; ++y) {
    std::copy_n(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_, width_, line.begin());
    ok = EGifPutLine(gif, line.data(), width_) == GIF_OK;
  }
  if (map) GifFreeMapObject(map);
  // Runs whatever failed before, so the file is closed on each path; closing also writes the end
  // of the GIF, so its failure counts.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  return ok;
}
