// A training question's boxes as the core tests lay them out on the headless
// device (which draws nothing): the question box, then five answer boxes 30
// pixels high, 40 apart; and a tap in the middle of one.
#pragma once

#include <cstdint>

#include "study/answer_evaluation.h"
#include "study/screen_records.h"

inline void LayOutAnswerBoxes() {
  AnswerBoxes[0] = {10, 10, 230, 90};
  for (int k = 1; k <= 5; ++k) AnswerBoxes[k] = {10, 100 + 40 * (k - 1), 230, 130 + 40 * (k - 1)};
}

inline void TapAnswerBox(int box) {
  HandleAnswerTap(120, static_cast<std::uint16_t>(115 + 40 * (box - 1)));
}
