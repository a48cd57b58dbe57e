// The layout of a question screen's boxes from the heights of their texts, at
// both screen sizes: the numbers are the screen's own, written out here.
#include <gtest/gtest.h>

#include <string>

#include "study/screen_geometry.h"
#include "support/case_names.h"

namespace {

constexpr int N = NoBoxText;

struct LayoutCase {
  const char* name;
  int scale;
  bool picture;
  int heights[ScreenBoxCount];
  RECT before[ScreenBoxCount];  // what the boxes held from an earlier question
  RECT after[ScreenBoxCount];
};

class BoxLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(BoxLayout, PlacesEveryBoxWithTextUnderTheOneBefore) {
  const LayoutCase& c = GetParam();
  RECT boxes[ScreenBoxCount];
  for (int k = 0; k < ScreenBoxCount; ++k) boxes[k] = c.before[k];
  LayoutAnswerBoxes(c.heights, c.picture, c.scale, boxes);
  for (int k = 0; k < ScreenBoxCount; ++k) {
    SCOPED_TRACE("box " + std::to_string(k));
    EXPECT_EQ(boxes[k].left, c.after[k].left);
    EXPECT_EQ(boxes[k].top, c.after[k].top);
    EXPECT_EQ(boxes[k].right, c.after[k].right);
    EXPECT_EQ(boxes[k].bottom, c.after[k].bottom);
  }
}

constexpr RECT Zero{0, 0, 0, 0};
constexpr RECT Stale{2, 300, 476, 350};

INSTANTIATE_TEST_SUITE_P(
    Screens, BoxLayout,
    ::testing::Values(
        // One-line texts count 20 rows; one free row between boxes.
        LayoutCase{"OneLinePicture",
                   1,
                   true,
                   {13, 13, 13, 13, 13, 13},
                   {},
                   {{2, 93, 238, 115},
                    {2, 117, 238, 139},
                    {2, 141, 238, 163},
                    {2, 165, 238, 187},
                    {2, 189, 238, 211},
                    {2, 213, 238, 235}}},
        LayoutCase{"OneLineNoPicture",
                   1,
                   false,
                   {13, 13, 13, N, N, N},
                   {},
                   {{2, 2, 238, 24}, {2, 26, 238, 48}, {2, 50, 238, 72}, Zero, Zero, Zero}},
        // Texts taller than the smallest height grow their box.
        LayoutCase{"TallTexts",
                   1,
                   false,
                   {52, 20, 21, 0, N, N},
                   {},
                   {{2, 2, 238, 56}, {2, 58, 238, 80}, {2, 82, 238, 105}, {2, 107, 238, 129},
                    Zero, Zero}},
        // The doubled screen: the band, the right edge and the smallest height
        // double; the left edge, the gap and the two closing rows do not.
        LayoutCase{"DoubledPicture",
                   2,
                   true,
                   {40, 39, 41, 26, 26, 26},
                   {},
                   {{2, 186, 476, 228},
                    {2, 230, 476, 272},
                    {2, 274, 476, 317},
                    {2, 319, 476, 361},
                    {2, 363, 476, 405},
                    {2, 407, 476, 449}}},
        // An empty slot keeps its earlier rectangle, and the next box is placed
        // under that rectangle.
        LayoutCase{"EmptySlotKeepsItsRectangle",
                   2,
                   false,
                   {26, 80, N, 26, N, N},
                   {Zero, Zero, Stale, Zero, {1, 2, 3, 4}, Zero},
                   {{2, 2, 476, 44}, {2, 46, 476, 128}, Stale, {2, 352, 476, 394}, {1, 2, 3, 4},
                    Zero}}),
    CaseName());

// The outline runs BoxInset beyond the text on both sides: columns 0 to 239,
// or 0 to 477 on the doubled screen (the right edge is exclusive).
TEST(ScreenGeometry, OutlineColumnsAndBandOfBothScreens) {
  for (int s : {1, 2}) {
    const RECT r = AnswerBoxRect(100, 13, s);
    EXPECT_EQ(r.left - BoxInset, 0);
    EXPECT_EQ(r.right + BoxInset, s == 1 ? 240 : 478);
    EXPECT_EQ(AnswerBoxTop(0, true, s, {}), s == 1 ? 93 : 186);
    EXPECT_EQ(AnswerBoxTop(0, false, s, {}), 2);
  }
  EXPECT_EQ(PictureBandWidth, 240);
  EXPECT_EQ(PictureBandHeight, 92);
  EXPECT_EQ(ScreenWidth * 2, 480);
  EXPECT_EQ(ScreenHeight * 2, 640);
}

}  // namespace
