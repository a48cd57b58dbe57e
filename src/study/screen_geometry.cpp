// The layout of the question and answer boxes, apart from their drawing.
#include "study/screen_geometry.h"

#include <algorithm>

// Stacks the boxes from measured text heights, checks them against the room above the bar and
// picks the font and size that fit. Each top comes from the bottom stored for the box before, so
// layout must run in order. The strip's cells and mark use the rows BoxRoom withholds.
LONG AnswerBoxTop(int box, bool picture, int scale, const RECT (&boxes)[ScreenBoxCount]) {
  if (box > 0) return boxes[box - 1].bottom + BoxGap;
  return picture ? QuestionTopWithPicture * scale : QuestionTopWithoutPicture;
}

// At scale 1 a 12-row text at top 2 counts as 20 rows: bottom 24, next top 26.
RECT AnswerBoxRect(LONG top, int height, int scale) {
  return RECT{BoxTextLeft, top, BoxTextRight * scale,
              top + std::max(height, BoxMinTextHeight * scale) + BoxBottomRows};
}

void LayoutAnswerBoxes(const int (&heights)[ScreenBoxCount], bool picture, int scale,
                       RECT (&boxes)[ScreenBoxCount]) {
  for (int k = 0; k < ScreenBoxCount; ++k) {
    // The box after it still starts below the rectangle kept here.
    if (heights[k] == NoBoxText) continue;
    boxes[k] = AnswerBoxRect(AnswerBoxTop(k, picture, scale, boxes), heights[k], scale);
  }
}

bool AnswerBoxesFit(const int (&heights)[ScreenBoxCount], const RECT (&boxes)[ScreenBoxCount],
                    int room) {
  // A bottom equal to room fits; a textless box may hold an older rectangle, so it is ignored.
  for (int k = 0; k < ScreenBoxCount; ++k)
    if (heights[k] != NoBoxText && boxes[k].bottom > room) return false;
  return true;
}

BoxFit FitAnswerBoxes(int textSize, bool picture, int scale, int room,
                      const RECT (&boxes)[ScreenBoxCount], const BoxMeasure& measure) {
  const auto fits = [&](bool inTextFont, int size) {
    int heights[ScreenBoxCount];
    measure(inTextFont, size, heights);
    // Each trial lays out a copy, so the caller's boxes stay unchanged.
    RECT laidOut[ScreenBoxCount];
    std::copy(std::begin(boxes), std::end(boxes), laidOut);
    LayoutAnswerBoxes(heights, picture, scale, laidOut);
    return AnswerBoxesFit(heights, laidOut, room);
  };
  if (fits(false, textSize)) return BoxFit{false, textSize, true};
  if (fits(true, textSize)) return BoxFit{true, textSize, true};
  // Size 12 tries 11 down to 8; 40 goes straight to 30; 8 or less tries nothing here.
  for (int size = std::min(textSize - 1, LargestFitTextSize); size >= SmallestFitTextSize; --size)
    if (fits(true, size)) return BoxFit{true, size, true};
  // Nothing fits: the smallest size hides the least.
  return BoxFit{true, std::min(textSize, SmallestFitTextSize), false};
}

int BoxRoom(int room, bool strip, int scale) { return strip ? room - AnswerStripRows * scale : room; }

RECT StripCellRect(int index, int room, int scale) {
  const int block = (index - 1) / StripBlockSize;
  const int place = (index - 1) % StripBlockSize;
  constexpr int blockWidth = StripBlockSize * StripCellWidth + (StripBlockSize - 1) * StripCellGap;
  // A block is 34 wide, so index 7 (block 1, place 1) starts at 3 + 40 + 7 = 50.
  const int left =
      StripLeft + block * (blockWidth + StripBlockGap) + place * (StripCellWidth + StripCellGap);
  const int top = room - AnswerStripRows * scale + StripCellTop * scale;
  return RECT{left * scale, top, (left + StripCellWidth) * scale, top + StripCellHeight * scale};
}

RECT StripMarkRect(int index, int room, int scale) {
  // Only the columns come from the cell; at scale 1 it ends at room - 3, one row above the mark.
  const RECT cell = StripCellRect(index, room, scale);
  return RECT{cell.left, room - StripMarkRows * scale, cell.right, room};
}
