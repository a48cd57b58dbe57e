// A small palette canvas for the demonstration pictures, written as GIF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Palette indices of the pictures' sixteen colours.
enum Ink : std::uint8_t {
  White, Black, Red, Blue, Yellow, Green, Asphalt, DarkGrey, LightGrey, Orange,
  Grass, Sky, Brown, Cyan, Magenta, Amber, InkCount
};

class Canvas {
 public:
  Canvas(int width, int height, Ink background);
  int width() const { return width_; }
  int height() const { return height_; }
  Ink At(int x, int y) const { return static_cast<Ink>(pixels_[y * width_ + x]); }

  void Plot(int x, int y, Ink ink);  // ignores points off the canvas
  void FillRect(int left, int top, int right, int bottom, Ink ink);  // right, bottom excluded
  void FillCircle(int cx, int cy, int r, Ink ink);
  void Ring(int cx, int cy, int outer, int inner, Ink ink);
  // Filled convex or concave polygon (even-odd rule at pixel centres).
  void FillPolygon(const std::vector<std::pair<int, int>>& points, Ink ink);
  void Line(int x0, int y0, int x1, int y1, int thickness, Ink ink);
  // A straight arrow from (x0, y0) with its head at (x1, y1).
  void Arrow(int x0, int y0, int x1, int y1, int thickness, Ink ink);
  // Digits and a few capital letters of a 5 x 7 font, each dot scale pixels.
  void Text(int left, int top, const std::string& text, int scale, Ink ink);
  // Width in pixels of Text(text, scale).
  static int TextWidth(const std::string& text, int scale);

  // Writes the canvas as a GIF89a file; false when giflib reports an error.
  bool WriteGif(const std::string& path) const;

 private:
  int width_, height_;
  std::vector<std::uint8_t> pixels_;
};
