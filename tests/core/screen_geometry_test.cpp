// The layout of a question screen's boxes from the heights of their texts, at
// both screen sizes: the numbers are the screen's own, written out here.
#include "study/screen_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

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
        LayoutCase{
            "TallTexts",
            1,
            false,
            {52, 20, 21, 0, N, N},
            {},
            {{2, 2, 238, 56}, {2, 58, 238, 80}, {2, 82, 238, 105}, {2, 107, 238, 129}, Zero, Zero}},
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
        LayoutCase{
            "EmptySlotKeepsItsRectangle",
            2,
            false,
            {26, 80, N, 26, N, N},
            {Zero, Zero, Stale, Zero, {1, 2, 3, 4}, Zero},
            {{2, 2, 476, 44}, {2, 46, 476, 128}, Stale, {2, 352, 476, 394}, {1, 2, 3, 4}, Zero}}),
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

// The fit of a screen whose texts measure, in lines of one cell each, as the
// case says: cells of 13 rows in the system font, size + 1 in the text font.
struct FitCase {
  const char* name;
  int textSize;
  int lines;       // lines of each of the six texts, at every size
  int shrinkFrom;  // below this size each text takes one line less (0: never)
  BoxFit expected;
};
class ScreenFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ScreenFit, MeasuresAgainInTheTextFontThenSmallerUntilTheBoxesFit) {
  const FitCase& c = GetParam();
  std::vector<std::pair<bool, int>> tried;
  const RECT none[ScreenBoxCount] = {};
  const BoxFit fit = FitAnswerBoxes(
      c.textSize, false, 1, ScreenHeight - 26, none,
      [&](bool inTextFont, int size, int(&heights)[ScreenBoxCount]) {
        tried.push_back({inTextFont, size});
        const int lines = c.shrinkFrom && size < c.shrinkFrom ? c.lines - 1 : c.lines;
        for (int& h : heights) h = lines * (inTextFont ? size + 1 : 13);
      });
  EXPECT_EQ(fit.inTextFont, c.expected.inTextFont);
  EXPECT_EQ(fit.textSize, c.expected.textSize);
  EXPECT_EQ(fit.fits, c.expected.fits);
  // The first try is the screen as the handheld measures it; every later size
  // is one step below the one before.
  ASSERT_FALSE(tried.empty());
  EXPECT_EQ(tried[0], std::make_pair(false, c.textSize));
  if (tried.size() > 1) {
    EXPECT_EQ(tried[1], std::make_pair(true, c.textSize));
  }
  for (std::size_t i = 2; i < tried.size(); ++i) {
    EXPECT_TRUE(tried[i].first);
    const int before = i == 2 ? std::min(c.textSize, 31) : tried[i - 1].second;
    EXPECT_EQ(tried[i].second, before - 1);
    EXPECT_GE(tried[i].second, SmallestFitTextSize);
  }
}

// Six boxes of texts h high (at least 20) end at row 6 h + 24: within 294
// rows for h up to 45.
INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenFit,
    ::testing::Values(
        // Three system lines (39 rows) fit: nothing changes.
        FitCase{"FitsAsMeasured", 12, 3, 0, {false, 12, true}},
        // Four system lines (52) do not, nor four text lines at 12 (52) or 11
        // (48); at 10 they are 44.
        FitCase{"SmallerUntilItFits", 12, 4, 0, {true, 10, true}},
        // Five lines are too many down to 9; below it the texts wrap onto four.
        FitCase{"FewerLinesAtASmallerSize", 10, 5, 9, {true, 8, true}},
        // In the text font at its own size: four lines of 10 at size 9.
        FitCase{"TextFontAtTheSameSize", 9, 4, 0, {true, 9, true}},
        // Never fits: the smallest size, not below 8; a smaller stored size stays.
        FitCase{"NeverFits", 12, 9, 0, {true, SmallestFitTextSize, false}},
        FitCase{"StoredSizeBelowTheSmallest", 5, 9, 0, {true, 5, false}},
        // A stored size beyond the range steps down from the range's top.
        FitCase{"StoredSizeBeyondTheRange", 1000, 4, 0, {true, 10, true}}),
    CaseName());
