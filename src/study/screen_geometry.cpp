// The layout of the question and answer boxes, apart from their drawing.
#include "study/screen_geometry.h"

#include <algorithm>

LONG AnswerBoxTop(int box, bool picture, int scale, const RECT (&boxes)[ScreenBoxCount]) {
  if (box > 0) return boxes[box - 1].bottom + BoxGap;
  return picture ? QuestionTopWithPicture * scale : QuestionTopWithoutPicture;
}

RECT AnswerBoxRect(LONG top, int height, int scale) {
  return RECT{BoxTextLeft, top, BoxTextRight * scale,
              top + std::max(height, BoxMinTextHeight * scale) + BoxBottomRows};
}

void LayoutAnswerBoxes(const int (&heights)[ScreenBoxCount], bool picture, int scale,
                       RECT (&boxes)[ScreenBoxCount]) {
  for (int k = 0; k < ScreenBoxCount; ++k) {
    if (heights[k] == NoBoxText) continue;
    boxes[k] = AnswerBoxRect(AnswerBoxTop(k, picture, scale, boxes), heights[k], scale);
  }
}
