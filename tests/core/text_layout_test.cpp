// The text layout over widths given by a test: the face a description gets,
// the word wrap's rules and the box measure, without any font.
#include "platform/base/text_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/headless/headless_device.h"
#include "study/screen_geometry.h"
#include "support/case_names.h"

namespace {

// Blanks 3 pixels, "i" 2.4, every other letter 6.4: a line's pieces sum to
// fractions, as the shaper's widths do.
double LetterWidth(char16_t c) { return c == u' ' ? 3.0 : c == u'i' ? 2.4 : 6.4; }

// Stands in for a real font: a width is the sum of LetterWidth over the characters, so expected
// results can be worked out by hand. Each measured piece is also logged, which lets a test see how
// the layout split its text.
class FixedMetrics : public TextMetrics {
 public:
  double PieceWidth(std::u16string_view piece) override {
    // The view is copied into a string of its own, since the characters it points at need not
    // outlive the call.
    pieces.emplace_back(piece);
    double w = 0;
    for (char16_t c : piece) w += LetterWidth(c);
    return w;
  }
  // Rounds once, after summing, with halves going up: "abcd efgh" is 54.2 and gives 54, where
  // rounding its three pieces first would give 26 + 3 + 26 = 55. It goes through PieceWidth, so a
  // call here adds an entry to pieces as well.
  int Width(std::u16string_view text) override {
    return static_cast<int>(std::floor(PieceWidth(text) + 0.5));
  }
  std::vector<std::u16string> pieces;
};

struct WrapCase {
  const char* name;
  std::u16string text;
  // Has no effect on the lines when wordBreak is false: the last case keeps a line of 54 pixels
  // whole at width 10.
  int width;
  bool wordBreak;
  std::vector<std::u16string> lines;
};

class TextLayoutWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(TextLayoutWrap, LinesAreTheDevicesWrap) {
  const WrapCase& c = GetParam();
  FixedMetrics metrics;
  const WrappedLines wrapped = LayOutText(c.text, metrics, c.width, c.wordBreak);
  EXPECT_EQ(wrapped.text, c.lines);
  // Must stop the test on a mismatch, because the loop indexes both vectors by the same i.
  ASSERT_EQ(wrapped.width.size(), wrapped.text.size());
  for (std::size_t i = 0; i < wrapped.text.size(); ++i)
    EXPECT_EQ(wrapped.width[i], metrics.Width(wrapped.text[i])) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextLayoutWrap,
    ::testing::Values(
        WrapCase{"WordsThatFitStayOnOneLine", u"ab cd", 100, true, {u"ab cd"}},
        WrapCase{"TheBlanksAtABreakVanish", u"abcd   efgh", 30, true, {u"abcd", u"efgh"}},
        WrapCase{"OnlyTheFirstLineKeepsLeadingBlanks", u"  ab cd", 20, true, {u"  ab", u"cd"}},
        WrapCase{"BlanksAtTheEndDoNotCount", u"ab   ", 13, true, {u"ab"}},
        // 6.4 · 3 = 19.2 is 19 pixels, 6.4 · 4 = 25.6 is 26.
        WrapCase{"AWordWiderThanTheLineIsBroken",
                 u"abcdefghij",
                 20,
                 true,
                 {u"abc", u"def", u"ghi", u"j"}},
        WrapCase{"TheBrokenWordsLastPieceStartsTheNextLine",
                 u"abcdefg hi",
                 20,
                 true,
                 {u"abc", u"def", u"g hi"}},
        // 6.4 + 6.4 + 3 + 2.4 + 2.4 = 20.6 rounds to 21; without the last "i" 18.2.
        WrapCase{"ALineIsAsWideAsItsPiecesRounded", u"ab ii", 20, true, {u"ab", u"ii"}},
        WrapCase{"ALineOfPiecesRoundingToTheWidthFits", u"ab ii", 21, true, {u"ab ii"}},
        WrapCase{"EachHardLineEndsOne", u"a\r\nb\nc\rd", 100, true, {u"a", u"b", u"c", u"d"}},
        WrapCase{"ABreakAtTheEndAddsNoLine", u"a\n", 100, true, {u"a"}},
        WrapCase{"AnEmptyLineCounts", u"a\n\nb", 100, true, {u"a", u"", u"b"}},
        WrapCase{"NoTextIsOneLine", u"", 100, true, {u""}},
        WrapCase{"WithoutWordBreakEachHardLineIsWhole",
                 u"abcd efgh\nij",
                 10,
                 false,
                 {u"abcd efgh", u"ij"}}),
    CaseName());

// A run of blanks is one piece, and the exact list also rules out a second measurement of the
// whole line, which would be logged too.
TEST(TextLayout, EachPieceIsMeasuredOnItsOwn) {
  FixedMetrics metrics;
  LayOutText(u"ab  cd", metrics, 100, true);
  EXPECT_EQ(metrics.pieces, (std::vector<std::u16string>{u"ab", u"  ", u"cd"}));
}

// The mark before "b" goes, the pair leaves one "&", and a lone mark at the very end is dropped
// with nothing after it.
TEST(TextLayout, PrefixMarksGoAndADoubledOneStays) {
  EXPECT_EQ(WithoutPrefixMarks(u"a&b&&c&"), u"ab&c");
  EXPECT_EQ(WithoutPrefixMarks(u"plain"), u"plain");
}

// ---- Faces --------------------------------------------------------------------------------

struct FaceCase {
  const char* name;
  LONG height, weight;
  TextFace face;
};

class TextLayoutFace : public ::testing::TestWithParam<FaceCase> {};

// The 26 passed in is the cell used when lfHeight is 0. A negative height is an em size turned
// into a cell rounded up: 11 · 2472 / 2048 = 13.3 gives 14. Pixels and ascent then follow from
// that cell, to the nearest: 14 · 2048 / 2472 = 11.6 gives 12, not the 11 asked for.
TEST_P(TextLayoutFace, TheCellAndTheFaceOfADescription) {
  const FaceCase& c = GetParam();
  LOGFONTW font = SystemLogFontAt(1);
  font.lfHeight = c.height;
  font.lfWeight = c.weight;
  const TextFace face = FaceOfLogFont(font, 26);
  EXPECT_EQ(face.cell, c.face.cell);
  EXPECT_EQ(face.pixels, c.face.pixels);
  EXPECT_EQ(face.weight, c.face.weight);
  EXPECT_EQ(face.ascent, c.face.ascent);
}

// A cell of Tahoma is 2472 units of 2048 to the em, 2049 of them above the baseline.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, TextLayoutFace,
    ::testing::Values(FaceCase{"SystemCell", 13, 700, {13, 11, 700, 11}},
                      FaceCase{"DoubledText", 24, 400, {24, 20, 400, 20}},
                      FaceCase{"NegativeIsTheEm", -11, 400, {14, 12, 400, 12}},
                      FaceCase{"NoHeightIsTheSystemCell", 0, 700, {26, 22, 700, 22}},
                      FaceCase{"TallestCell", 5000, 400, {LargestCell, 848, 400, 849}},
                      FaceCase{"NoWeightIsRegular", 13, 0, {13, 11, 400, 11}},
                      FaceCase{"WeightWithinTheFacesRange", 13, 2000, {13, 11, 900, 11}}),
    CaseName());

TEST(TextLayout, TheTextFontIsTheSystemFacesAtWeight400AndTheScaledSize) {
  const LOGFONTW text = TextLogFontAt(12, 2);
  EXPECT_EQ(text.lfHeight, 24);
  EXPECT_EQ(text.lfWeight, FW_NORMAL);
  EXPECT_EQ(std::u16string(text.lfFaceName), u"Tahoma");
  // Doubling this size does not fit a 32-bit LONG, so the height stops at the largest value
  // instead of wrapping to a negative one, which would be read as an em size.
  EXPECT_EQ(TextLogFontAt(2000000000, 2).lfHeight, 0x7FFFFFFF);
  EXPECT_EQ(SystemLogFontAt(2).lfHeight, 2 * SystemCell);
  EXPECT_EQ(SystemLogFontAt(2).lfWeight, 700);
}

// ---- The box measure ------------------------------------------------------------------------

class RecordedFaces : public FaceMetrics {
 public:
  // Every face gets the same metrics, so the line breaks stay equal across cases and only the cell
  // changes the height.
  TextMetrics& Of(const TextFace& face, std::u16string_view text) override {
    asked.push_back(face);
    texts.emplace_back(text);
    return metrics;
  }
  FixedMetrics metrics;
  std::vector<TextFace> asked;
  std::vector<std::u16string> texts;
};

TEST(TextLayout, ABoxMeasuresItsLinesInTheLayoutFontsCells) {
  // Without the text font, textSize is ignored and the cell is 13 times the scale. With it, 9 at
  // scale 2 gives 18, -5 is an em whose cell is 6.04 rounded up to 7, and 0 falls back to the
  // scaled system cell but keeps weight 400.
  const struct {
    bool inTextFont;
    int textSize, scale;
    int cell, weight;
  } cases[] = {{false, 12, 1, 13, 700}, {false, 20, 2, 26, 700}, {true, 12, 1, 12, 400},
               {true, 9, 2, 18, 400},   {true, -5, 1, 7, 400},   {true, 0, 2, 26, 400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.textSize) + " at " + std::to_string(c.scale));
    RecordedFaces faces;
    // Two words of 4 letters (25.6) that do not fit 40 pixels together.
    EXPECT_EQ(BoxTextHeight(u"ab&cd efgh", c.inTextFont, c.textSize, c.scale, 40, faces),
              2 * c.cell);
    // One request per box, made with the prefix marks already removed; the count is asserted first
    // because the checks below read element 0.
    ASSERT_EQ(faces.asked.size(), 1u);
    EXPECT_EQ(faces.asked[0].cell, c.cell);
    EXPECT_EQ(faces.asked[0].weight, c.weight);
    EXPECT_EQ(faces.texts[0], u"abcd efgh");
  }
}

// Only the right edge grows with the scale. The left edge is subtracted unscaled, so the width at
// 2 is more than twice the width at 1 by one BoxTextLeft.
TEST(TextLayout, ABoxIsWrappedFromItsLeftTextEdgeToTheScaledRight) {
  EXPECT_EQ(BoxTextWidth(1), BoxTextRight - BoxTextLeft);
  EXPECT_EQ(BoxTextWidth(2), 2 * BoxTextRight - BoxTextLeft);
}

}  // namespace
