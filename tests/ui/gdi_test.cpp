// Drawing as the painter relies on it: pens, brushes, rectangles, lines, block and
// stretch copies, and the objects a device context holds.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/gdi_objects.h"
#include "platform/qt/platform_qt.h"
#include "support/case_names.h"
#include "support/ui_platform.h"

namespace {

// Draws with a one-pixel pen that lives as long as the call. The old pen goes back before the
// delete, so the pen is not in use when it is deleted.
void WithPen(HDC dc, COLORREF color, const std::function<void()>& draw) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(dc, pen);
  draw();
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Unlike the pen above, the brush belongs to the caller, who deletes it afterwards; that lets a
// stock object such as NULL_BRUSH be passed as well.
void WithBrush(HDC dc, HGDIOBJ brush, const std::function<void()>& draw) {
  HGDIOBJ old = SelectObject(dc, brush);
  draw();
  SelectObject(dc, old);
}

// ---- GDI facts the painter relies on ----------------------------------------------------

struct PixelFact {
  int x, y;
  COLORREF color;
};
// One drawing and the pixels that prove it. The facts mostly come in pairs, a pixel just inside an
// edge and one just outside, so a shape that is off by one fails.
struct DrawingCase {
  const char* name;
  int width, height;
  std::function<void(HDC)> draw;
  std::vector<PixelFact> facts;
};

// A 30 x 9 source: red columns 0..14, blue columns 15..29.
void TwoColourSource(HDC src) {
  // Fill leaves out its right and bottom edges: 0 to 15 paints columns 0..14, and the blue block
  // can start at 15 without overlap.
  Fill(src, 0, 0, 15, 9, Red);
  Fill(src, 15, 0, 30, 9, Blue);
}

const DrawingCase DrawingCases[] = {
    {"RectangleCoversLeftToRightLessOne", 20, 20,
     [](HDC dc) {
       // Rectangle leaves out its right and bottom coordinates: 2, 3, 8, 7 puts the black outline
       // on columns 2..7 and rows 3..6, with red on columns 3..6 and rows 4..5 inside it.
       HBRUSH red = CreateSolidBrush(Red);
       WithBrush(dc, red, [&] { Rectangle(dc, 2, 3, 8, 7); });
       DeleteObject(red);
     },
     {{2, 3, Black}, {7, 3, Black}, {2, 6, Black}, {7, 6, Black}, {3, 4, Red}, {6, 5, Red},
      {8, 3, White}, {8, 6, White}, {2, 7, White}, {7, 7, White}, {1, 3, White}, {2, 2, White}}},
    {"NullBrushLeavesTheInside", 20, 20,
     [](HDC dc) {
       // Blue goes down first because on the white canvas an inside filled white could not be told
       // from one left alone.
       Fill(dc, 0, 0, 20, 20, Blue);
       WithBrush(dc, GetStockObject(NULL_BRUSH), [&] { Rectangle(dc, 2, 2, 10, 10); });
     },
     {{2, 2, Black}, {9, 9, Black}, {5, 5, Blue}, {8, 3, Blue}, {10, 10, Blue}}},
    {"NewDcOutlinesBlackAndFillsWhite", 20, 20,
     [](HDC dc) {
       // Nothing is selected here, so the DC's own pen and brush draw; the blue ground makes the
       // white fill visible.
       Fill(dc, 0, 0, 20, 20, Blue);
       Rectangle(dc, 1, 1, 6, 6);
     },
     {{1, 1, Black}, {5, 5, Black}, {3, 3, White}, {6, 6, Blue}}},
    {"LineToLeavesOutItsEndPoint", 20, 20,
     [](HDC dc) {
       // From column 1 to column 6 the line covers 1..5.
       WithPen(dc, Red, [&] {
         MoveToEx(dc, 1, 10, nullptr);
         LineTo(dc, 6, 10);
       });
     },
     {{1, 10, Red}, {5, 10, Red}, {6, 10, White}, {0, 10, White}, {3, 9, White}, {3, 11, White}}},
    {"LineToGoesOnFromItsEnd", 20, 20,
     [](HDC dc) {
       WithPen(dc, Red, [&] {
         MoveToEx(dc, 4, 1, nullptr);
         // This line stops short of (4, 5), but the next one starts there and paints it, so the
         // corner has no gap; (9, 5), the end of the last line, stays white.
         LineTo(dc, 4, 5);
         LineTo(dc, 9, 5);
       });
     },
     {{4, 1, Red}, {4, 4, Red}, {4, 5, Red}, {8, 5, Red}, {9, 5, White}, {4, 0, White}}},
    {"FarCoordinatesDrawWhatFallsOnTheBitmap", 20, 20,
     [](HDC dc) {
       // From -2000000000 to 2000000000 is a width of 4000000000, more than a 32-bit int holds, so
       // drawing must not depend on that difference in int. On the bitmap remain the fill on rows
       // 0..13 and the bottom outline on row 14.
       HBRUSH green = CreateSolidBrush(Green);
       WithBrush(dc, green, [&] { Rectangle(dc, -2000000000, -2000000000, 2000000000, 15); });
       DeleteObject(green);
       WithPen(dc, Red, [&] {
         MoveToEx(dc, -2000000000, 3, nullptr);
         LineTo(dc, 2000000000, 3);
         MoveToEx(dc, 5, -2000000000, nullptr);
         LineTo(dc, 5, 2000000000);
       });
     },
     {{0, 0, Green}, {19, 13, Green}, {0, 14, Black}, {19, 14, Black}, {0, 15, White},
      {0, 3, Red}, {19, 3, Red}, {5, 0, Red}, {5, 19, Red}, {6, 19, White}}},
    {"BitBltCopiesTheBlock", 30, 30,
     [](HDC dc) {
       Fill(dc, 0, 0, 30, 30, Blue);
       // The source's green block is on columns and rows 2..3. Copying from (1, 1) to (10, 10)
       // moves it by 9, to 11..12, and the white around it is copied too.
       Canvas src(10, 10);
       Fill(src.dc, 2, 2, 4, 4, Green);
       BitBlt(dc, 10, 10, 5, 5, src.dc, 1, 1, SRCCOPY);
     },
     {{10, 10, White}, {11, 11, Green}, {12, 12, Green}, {13, 13, White}, {14, 14, White},
      {15, 15, Blue}, {9, 9, Blue}}},
    {"BitBltCopiesOnlyWhatTheSourceHas", 30, 30,
     [](HDC dc) {
       Fill(dc, 0, 0, 30, 30, Blue);
       Canvas src(10, 10);
       // From (5, 5) the 10 x 10 source has 5 x 5 pixels left of the 20 x 20 asked for. They land
       // on 0..4, and the rest of the destination keeps its blue.
       Fill(src.dc, 0, 0, 10, 10, Green);
       BitBlt(dc, 0, 0, 20, 20, src.dc, 5, 5, SRCCOPY);
     },
     {{0, 0, Green}, {4, 4, Green}, {5, 5, Blue}, {5, 0, Blue}, {19, 19, Blue}}},
    {"StretchBltClipsTheSourceAndFillsTheDestination", 70, 25,
     [](HDC dc) {
       Fill(dc, 0, 0, 70, 25, Green);
       Canvas src(30, 9);
       // The 52 x 20 asked for is cut to the 30 x 9 there is, and that is spread over the full 60
       // x 18: exactly twice, so the colours meet at 15 x 2 = 30.
       TwoColourSource(src.dc);
       StretchBlt(dc, 0, 0, 60, 18, src.dc, 0, 0, 52, 20, SRCCOPY);
     },
     {{0, 0, Red}, {29, 17, Red}, {30, 0, Blue}, {59, 17, Blue}, {60, 0, Green}, {0, 18, Green}}},
    {"StretchBltShrinks", 40, 20,
     [](HDC dc) {
       Canvas src(30, 9);
       // A third of the size: the border at source column 15 moves to column 5.
       TwoColourSource(src.dc);
       StretchBlt(dc, 0, 0, 10, 3, src.dc, 0, 0, 30, 9, SRCCOPY);
     },
     {{0, 0, Red}, {4, 2, Red}, {5, 0, Blue}, {9, 2, Blue}, {10, 0, White}, {0, 3, White}}},
    {"PictureOfThreeHundredIsDrawnWholeAtTwice", 610, 190,
     [](HDC dc) {
       Canvas src(300, 90);
       // One red pixel in the last corner shows whether the picture is drawn to its end: at twice
       // the size (299, 89) becomes columns 598..599 and rows 178..179.
       Fill(src.dc, 0, 0, 300, 90, Blue);
       Fill(src.dc, 299, 89, 300, 90, Red);
       StretchBlt(dc, 0, 0, 600, 180, src.dc, 0, 0, 520, 200, SRCCOPY);
     },
     {{0, 0, Blue}, {597, 177, Blue}, {598, 178, Red}, {599, 179, Red}, {600, 179, White},
      {599, 180, White}}},
};

class DrawingFacts : public ::testing::TestWithParam<DrawingCase> {};

TEST_P(DrawingFacts, PixelsAreWhereThePainterExpectsThem) {
  const DrawingCase& c = GetParam();
  Canvas canvas(c.width, c.height);
  // White on purpose, so that a fact expecting White says the drawing left that pixel alone.
  Fill(canvas.dc, 0, 0, c.width, c.height, White);
  c.draw(canvas.dc);
  for (const PixelFact& f : c.facts) {
    EXPECT_EQ(GetPixel(canvas.dc, f.x, f.y), f.color) << "at (" << f.x << ", " << f.y << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Gdi, DrawingFacts, ::testing::ValuesIn(DrawingCases),
                         CaseName());

TEST(DeviceContexts, NewMemoryDcHoldsTheDeviceDefaults) {
  Canvas canvas(4, 4);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetBkColor(dc), White);
  // SetTextColor returns the colour it replaces, which here is the default of a new DC.
  EXPECT_EQ(SetTextColor(dc, Red), Black);
  HBITMAP mine = CreateCompatibleBitmap(dc, 5, 7);
  // What comes back is the bitmap the DC was born with, one pixel by one. It is kept to be
  // selected again below, which frees mine for its deletion.
  HGDIOBJ first = SelectObject(dc, mine);
  BITMAP bm{};
  ASSERT_EQ(GetObjectW(first, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 1);
  EXPECT_EQ(SelectObject(dc, first), mine);  // the previous object of its kind comes back
  ASSERT_EQ(GetObjectW(mine, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 5);
  EXPECT_EQ(bm.bmHeight, 7);

  LOGFONTW lf{};
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ systemFont = SelectObject(dc, font);
  EXPECT_EQ(systemFont, GetStockObject(SYSTEM_FONT));
  // lf is filled again, now with the system font's description in place of the zeros the other
  // font was made from.
  ASSERT_EQ(GetObjectW(systemFont, sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_EQ(lf.lfHeight, SystemCell);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"Tahoma");
  SelectObject(dc, systemFont);
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_TRUE(DeleteObject(mine));
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));  // stock objects stay
  EXPECT_EQ(GetObjectW(GetStockObject(SYSTEM_FONT), sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(GetBkColor(dc), CLR_INVALID);  // a deleted DC does nothing
}

TEST(DeviceContexts, AnObjectDeletedWhileSelectedGoesWhenLetGo) {
  Canvas canvas(8, 8);
  HBRUSH brush = CreateSolidBrush(Red);
  HGDIOBJ old = SelectObject(canvas.dc, brush);
  // The delete reports success although the brush is selected; the brush itself lasts until the DC
  // lets go of it.
  EXPECT_TRUE(DeleteObject(brush));
  Rectangle(canvas.dc, 0, 0, 4, 4);  // still usable where it is selected
  EXPECT_EQ(GetPixel(canvas.dc, 2, 2), Red);
  SelectObject(canvas.dc, old);
  EXPECT_EQ(SelectObject(canvas.dc, brush), nullptr);  // gone now
}

TEST(DeviceContexts, ANewBitmapIsWhiteWhateverTheOneBeforeItHeld) {
  // Each round leaves its bitmap red, so from the second round on, memory taken over from the one
  // before would show. The first round alone would prove little.
  for (int round = 0; round < 3; ++round) {
    Canvas canvas(40, 30);
    // A grid of 25 points, columns 0 to 36 and rows 0 to 28; the last corner, (39, 29), lies off
    // it and is checked separately.
    for (int y = 0; y < 30; y += 7)
      for (int x = 0; x < 40; x += 9) ASSERT_EQ(GetPixel(canvas.dc, x, y), White);
    EXPECT_EQ(GetPixel(canvas.dc, 39, 29), White);
    Fill(canvas.dc, 0, 0, 40, 30, Red);
  }
}

// The stretch copy as the whole scaled rectangle drawn and clipped by the image.
QImage StretchedWhole(QImage to, int x, int y, int w, int h, const QImage& from, int sx, int sy,
                      int sw, int sh) {
  // Mirrored when exactly one of the two sizes is negative; two negative signs cancel out. This
  // has to be worked out before the signs are removed below.
  const bool mirrorX = (w < 0) != (sw < 0), mirrorY = (h < 0) != (sh < 0);
  // A negative size runs back from its start: x = 40, w = -52 becomes x = -12, w = 52, the columns
  // -12..39.
  if (w < 0) x += w, w = -w;
  if (h < 0) y += h, h = -h;
  if (sw < 0) sx += sw, sw = -sw;
  if (sh < 0) sy += sh, sh = -sh;
  // The source is cut to the bitmap while the destination keeps its size: 520 x 200 of a 26 x 10
  // source becomes 26 x 10 and still fills the 52 x 20.
  const QRect part = QRect(sx, sy, sw, sh).intersected(from.rect());
  // Scaled without smoothing, so each result pixel is the exact colour of some source pixel and
  // the images can be compared for equality.
  const QImage pixels = from.copy(part)
                            .scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                            .mirrored(mirrorX, mirrorY);
  QPainter p(&to);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QPoint(x, y), pixels);
  return to;
}

TEST(DeviceContexts, StretchBltOfAPartOnTheImageGivesTheWholeCopysPixels) {
  QImage source(26, 10, QImage::Format_RGB32);
  // Red grows with x and green with y, up to 225 each, so no two source pixels share a colour and
  // a shift by one pixel shows.
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x) source.setPixel(x, y, qRgb(x * 9, y * 25, (x * y) % 256));
  const struct {
    const char* name;
    int x, y, w, h, sx, sy, sw, sh;
  } cases[] = {
      {"same size", 3, 2, 26, 10, 0, 0, 26, 10},
      {"twice, beyond the right and the bottom", 10, 20, 52, 20, 0, 0, 26, 10},
      {"twice, source clipped to the bitmap", 0, 0, 40, 16, 0, 0, 20, 8},
      {"the picture's way: 520 x 200 at twice", 0, 0, 52, 20, 0, 0, 520, 200},
      {"three times, from above and left of the image", -17, -5, 78, 30, 0, 0, 26, 10},
      {"twice from inside the source", 5, 5, 20, 12, 3, 2, 10, 6},
      {"twice, mirrored across", 40, 0, -52, 20, 0, 0, 26, 10},
      {"twice, mirrored up and down, off the left", -9, 25, 52, -20, 0, 0, 26, 10},
      {"source given backwards", 0, 0, 26, 10, 26, 10, -26, -10},
      {"stretched by a fraction", 1, 1, 37, 13, 0, 0, 26, 10},
      {"shrunk", 2, 2, 13, 5, 0, 0, 26, 10},
  };
  HBITMAP picture = BitmapFromImage(source);
  HDC from = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(from, picture);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // At 48 x 30 the canvas is smaller than several of the targets, which makes the copy work on
    // the part that falls on it.
    Canvas canvas(48, 30);
    Fill(canvas.dc, 0, 0, 48, 30, Green);
    // Taken before the stretch, as the expected image is drawn over it; that way the green pixels
    // outside the target are compared as well.
    const QImage before = ImageOfGdiObject(canvas.bitmap);
    StretchBlt(canvas.dc, c.x, c.y, c.w, c.h, from, c.sx, c.sy, c.sw, c.sh, SRCCOPY);
    const QImage expected = StretchedWhole(before, c.x, c.y, c.w, c.h, source, c.sx, c.sy, c.sw, c.sh);
    EXPECT_EQ(ImageOfGdiObject(canvas.bitmap), expected);
  }
  SelectObject(from, old);
  DeleteDC(from);
  DeleteObject(picture);
}

}  // namespace
