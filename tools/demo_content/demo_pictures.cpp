/*
 * Paints the demonstration's road signs and road scenes onto fresh canvases, picked by kind and
 * variant in DrawDemoPicture. Each picture is built back to front, since a later shape overwrites
 * the pixels of an earlier one: nested outlines make borders, and grass and asphalt come before
 * markings, cars and arrows. The signs and the traffic light are narrower canvases as tall as the
 * band, while the scenes take its whole width.
 */
#include "demo_pictures.h"

#include <cmath>
#include <string>

namespace {

constexpr int W = MaxPictureWidth;   // a scene is as wide
constexpr int H = MaxPictureHeight;  // and as tall as the band
constexpr int SignSize = H;          // a sign as tall as the band
// With a band 92 high this is 46, so a radius of 45 covers pixels 1 to 91 and stays on the canvas.
constexpr int C = SignSize / 2;  // centre of a round sign

Canvas RoundFrame() {
  Canvas c(SignSize, SignSize, White);
  c.Ring(C, C, 45, 36, Red);
  return c;
}

Canvas SpeedLimit(int speed) {
  Canvas c = RoundFrame();
  std::string digits = std::to_string(speed);
  // Three digits at scale 4 would be 68 pixels wide, and the box around them would reach into the
  // red ring; at scale 3 "110" is 51 wide and starts at 46 - 25 = 21.
  int scale = digits.size() > 2 ? 3 : 4;
  c.Text(C - Canvas::TextWidth(digits, scale) / 2, C - 7 * scale / 2, digits, scale, Black);
  return c;
}

Canvas NoEntry() {
  Canvas c(SignSize, SignSize, White);
  c.FillCircle(C, C, 45, Red);
  c.FillRect(14, 38, 79, 55, White);
  return c;
}

std::vector<std::pair<int, int>> Octagon(int r) {
  std::vector<std::pair<int, int>> p;
  for (int i = 0; i < 8; ++i) {
    double a = (22.5 + 45.0 * i) * 3.14159265358979 / 180.0;
    p.push_back({C + static_cast<int>(std::lround(r * std::cos(a))),
                 C + static_cast<int>(std::lround(r * std::sin(a)))});
  }
  return p;
}

Canvas Stop() {
  Canvas c(SignSize, SignSize, White);
  c.FillPolygon(Octagon(47), Red);
  c.FillPolygon(Octagon(44), White);
  c.FillPolygon(Octagon(41), Red);
  c.Text(C - Canvas::TextWidth("STOP", 3) / 2, C - 10, "STOP", 3, White);
  return c;
}

Canvas MainRoad() {
  Canvas c(SignSize, SignSize, White);
  // Corners at SignSize lie on the canvas's far edge, one past the last pixel; FillPolygon tests
  // pixel centres, so the tips still fit.
  c.FillPolygon({{C, 0}, {SignSize, C}, {C, SignSize}, {0, C}}, Black);
  c.FillPolygon({{C, 2}, {SignSize - 2, C}, {C, SignSize - 2}, {2, C}}, White);
  c.FillPolygon({{C, 14}, {SignSize - 14, C}, {C, SignSize - 14}, {14, C}}, Yellow);
  return c;
}

Canvas GiveWay() {
  Canvas c(100, SignSize, White);
  c.FillPolygon({{1, 2}, {99, 2}, {50, 90}}, Red);
  c.FillPolygon({{20, 13}, {80, 13}, {50, 67}}, White);
  return c;
}

Canvas Danger() {
  Canvas c(100, SignSize, White);
  c.FillPolygon({{50, 1}, {99, 89}, {1, 89}}, Red);
  c.FillPolygon({{50, 24}, {80, 78}, {20, 78}}, White);
  c.Text(50 - Canvas::TextWidth("!", 4) / 2 - 2, 42, "!", 4, Black);
  return c;
}

Canvas Parking() {
  Canvas c(SignSize, SignSize, White);
  c.FillRect(0, 0, SignSize, SignSize, Blue);
  c.FillRect(4, 4, SignSize - 4, SignSize - 4, White);
  c.FillRect(7, 7, SignSize - 7, SignSize - 7, Blue);
  c.Text(C - Canvas::TextWidth("P", 8) / 2, C - 28, "P", 8, White);
  return c;
}

Canvas Direction(int arrow) {
  Canvas c(SignSize, SignSize, White);
  c.FillCircle(C, C, 45, Blue);
  switch (arrow) {
    case 1: c.Arrow(16, C, 78, C, 8, White); break;
    case 2: c.Arrow(76, C, 14, C, 8, White); break;
    // Any arrow other than 1 or 2 points straight up.
    default: c.Arrow(C, 78, C, 14, 8, White); break;
  }
  return c;
}

Canvas TrafficLight(int lit) {
  Canvas c(120, SignSize, Sky);
  c.FillRect(0, 80, 120, SignSize, Grass);
  c.FillRect(58, 0, 62, SignSize, DarkGrey);  // pole
  c.FillRect(42, 1, 78, 91, Black);
  const Ink on[3] = {Red, Amber, Green};
  // The lamps are centred at rows 16, 46 and 76 with radius 12, which keeps them apart inside the
  // housing. A lit outside 0 to 2 leaves all three dark.
  for (int i = 0; i < 3; ++i) c.FillCircle(60, 16 + 30 * i, 12, i == lit ? on[i] : DarkGrey);
  return c;
}

// A car seen from above, its nose towards dx, dy (one of them 0).
void Car(Canvas& c, int x, int y, int dx, int dy, Ink body) {
  bool vertical = dx == 0;
  // x, y is the middle of a body 20 pixels long and 12 wide. The wheels are painted first and
  // stick out two pixels on either side; the body then hides their middle.
  int w = vertical ? 12 : 20, h = vertical ? 20 : 12;
  int left = x - w / 2, top = y - h / 2;
  if (vertical) {
    c.FillRect(left - 2, top + 3, left + w + 2, top + 7, Black);
    c.FillRect(left - 2, top + h - 7, left + w + 2, top + h - 3, Black);
  } else {
    c.FillRect(left + 3, top - 2, left + 7, top + h + 2, Black);
    c.FillRect(left + w - 7, top - 2, left + w - 3, top + h + 2, Black);
  }
  c.FillRect(left, top, left + w, top + h, body);
  // Windscreen on the side the car drives to.
  if (dy < 0) c.FillRect(left + 2, top + 3, left + w - 2, top + 7, LightGrey);
  if (dy > 0) c.FillRect(left + 2, top + h - 7, left + w - 2, top + h - 3, LightGrey);
  if (dx > 0) c.FillRect(left + w - 7, top + 2, left + w - 3, top + h - 2, LightGrey);
  if (dx < 0) c.FillRect(left + 3, top + 2, left + 7, top + h - 2, LightGrey);
}

// Dashes are 6 pixels long with 6 between them. Only horizontal and vertical lines work: when y0
// and y1 differ, x1 is ignored. The last dash is not cut at the end: in a line from 0 to 100 it
// starts at 96 and covers pixels up to 101.
void DashedLine(Canvas& c, int x0, int y0, int x1, int y1) {
  if (y0 == y1)
    for (int x = x0; x < x1; x += 12) c.FillRect(x, y0 - 1, x + 6, y0 + 1, White);
  else
    for (int y = y0; y < y1; y += 12) c.FillRect(x0 - 1, y, x0 + 1, y + 6, White);
}

Canvas Crossroads(int fromLeft) {
  Canvas c(MaxPictureWidth, MaxPictureHeight, Grass);
  c.FillRect(0, 30, W, 62, Asphalt);
  c.FillRect(104, 0, 136, H, Asphalt);
  DashedLine(c, 0, 46, 100, 46);
  DashedLine(c, 140, 46, W, 46);
  DashedLine(c, 120, 0, 120, 26);
  DashedLine(c, 120, 66, 120, H);
  // Both cars keep to the right half of their road: this one drives up in columns 120 to 135, the
  // other takes the lower lane from the left and the upper one from the right.
  Car(c, 128, 78, 0, -1, Red);
  c.Arrow(128, 66, 128, 36, 3, Red);
  if (fromLeft) {
    Car(c, 80, 54, 1, 0, Blue);
    c.Arrow(92, 54, 150, 54, 3, Blue);
  } else {
    Car(c, 160, 38, -1, 0, Blue);
    c.Arrow(148, 38, 90, 38, 3, Blue);
  }
  return c;
}

Canvas RailwayCrossing() {
  Canvas c(MaxPictureWidth, MaxPictureHeight, Grass);
  c.FillRect(0, 32, W, 60, Asphalt);
  for (int y = 2; y < H; y += 8) c.FillRect(150, y, 176, y + 4, Brown);
  c.FillRect(154, 0, 157, H, LightGrey);
  c.FillRect(169, 0, 172, H, LightGrey);
  // The barrier across the road, striped red and white.
  for (int y = 20; y < 66; y += 8) {
    c.FillRect(128, y, 134, y + 4, Red);
    c.FillRect(128, y + 4, 134, y + 8, White);
  }
  c.FillRect(124, 14, 138, 20, DarkGrey);
  c.FillCircle(131, 8, 5, Red);
  Car(c, 50, 52, 1, 0, Blue);
  return c;
}

Canvas Overtaking() {
  Canvas c(MaxPictureWidth, MaxPictureHeight, Grass);
  c.FillRect(0, 20, W, 72, Asphalt);
  c.FillRect(0, 45, W, 47, White);  // solid centre line
  c.FillRect(120, 50, 176, 68, Orange);  // lorry
  c.FillRect(168, 52, 176, 66, Brown);
  Car(c, 82, 59, 1, 0, Red);
  c.Arrow(94, 55, 150, 31, 3, Red);
  return c;
}

Canvas PedestrianCrossing() {
  Canvas c(MaxPictureWidth, MaxPictureHeight, Grass);
  c.FillRect(0, 20, W, 72, Asphalt);
  DashedLine(c, 0, 46, 136, 46);
  DashedLine(c, 184, 46, W, 46);
  for (int y = 22; y < 70; y += 9) c.FillRect(140, y, 180, y + 5, White);
  // The pedestrian: head, body, legs.
  c.FillCircle(160, 30, 4, Black);
  c.Line(160, 34, 160, 46, 3, Black);
  c.Line(160, 46, 155, 56, 2, Black);
  c.Line(160, 46, 165, 56, 2, Black);
  c.Line(160, 38, 154, 44, 2, Black);
  c.Line(160, 38, 166, 44, 2, Black);
  Car(c, 70, 59, 1, 0, Red);
  c.Arrow(82, 59, 126, 59, 3, Red);
  return c;
}

}  // namespace

Canvas DrawDemoPicture(PictureKind kind, int variant) {
  switch (kind) {
    case PictureKind::SpeedLimit: return SpeedLimit(variant);
    case PictureKind::NoEntry: return NoEntry();
    case PictureKind::Stop: return Stop();
    case PictureKind::MainRoad: return MainRoad();
    case PictureKind::GiveWay: return GiveWay();
    case PictureKind::Danger: return Danger();
    case PictureKind::Parking: return Parking();
    case PictureKind::Direction: return Direction(variant);
    case PictureKind::TrafficLight: return TrafficLight(variant);
    case PictureKind::Crossroads: return Crossroads(variant);
    case PictureKind::RailwayCrossing: return RailwayCrossing();
    case PictureKind::Overtaking: return Overtaking();
    case PictureKind::PedestrianCrossing: return PedestrianCrossing();
    case PictureKind::None: break;
  }
  // Reached for None; WriteDemoContent skips such questions before drawing, so this single pixel
  // is not written by it.
  return Canvas(1, 1, White);
}
