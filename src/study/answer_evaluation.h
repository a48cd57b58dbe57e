// Judging a stylus release on the main window.
#pragma once

#include <cstdint>

void HandleAnswerTap(std::uint16_t x, std::uint16_t y);

// After a wrong answer in training with nShowRight: the boxes answered wrong on
// this showing, and the right one shown green beside them. The question stays
// open for the showing, also when the shown right box is then tapped.
struct ShownRightRecord {
  std::uint32_t load;  // QuestionLoads of the showing
  int ticket, question;
  int wrongSlots;  // bit k: box k was answered wrong
  int rightSlot;
};
extern ShownRightRecord ShownRight;
// The right answer is shown on the question now on the screen.
bool RightAnswerShown();
