// The right answer shown on the real window: with nShowRight (on at a first
// start) a wrong tap leaves the right box green beside the red one, on the
// screen and after a paint (the comment dialog closing), until the question is
// shown again.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "bank/question_bank.h"
#include "platform/win.h"
#include "settings/settings.h"
#include "study/done_table.h"
#include "study/navigation.h"
#include "study/screen_records.h"
#include "study/study_state.h"
#include "support/screen_pixels.h"
#include "support/ui_program.h"

namespace {

void TapBox(int k) {
  const RECT& r = AnswerBoxes[k];
  SendMessageW(MainWindow, WM_LBUTTONUP, 0,
               MAKELPARAM(static_cast<WORD>(120), static_cast<WORD>((r.top + r.bottom) / 2)));
}

TEST_F(ProgramTest, AWrongTapShowsTheRightBoxGreenUntilTheQuestionIsShownAgain) {
  Run([&] {
    ASSERT_EQ(Settings.nShowRight, 1);
    Settings.ShowCommL = 0;
    Settings.nGoToNext = 0;
    Command(CmdTraining);
    const int t = StudyState.CurrentTicket, q = StudyState.CurrentQuestion;
    const int right = RightSlot;
    const int wrong = right == 1 ? 2 : 1;
    TapBox(wrong);
    for (int paint = 0; paint < 2; ++paint) {
      SCOPED_TRACE(paint ? "after a paint" : "at once");
      EXPECT_EQ(Px(1, AnswerBoxes[wrong].top + 1), WrongColor);
      EXPECT_EQ(Px(1, AnswerBoxes[right].top + 1), RightColor);
      Repaint();
    }
    TapBox(right);
    EXPECT_EQ(DoneTable[DoneIndex(t, q)], 0);
    TrainAtQuestion(t, q);
    Repaint();
    EXPECT_EQ(Px(1, AnswerBoxes[right].top + 1), AnswerFill);
    EXPECT_EQ(Px(1, AnswerBoxes[wrong].top + 1), AnswerFill);
  });
}

}  // namespace
