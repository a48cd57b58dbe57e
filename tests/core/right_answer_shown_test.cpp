// The right answer shown (nShowRight): after a wrong answer in training the
// right box turns green beside the red one before the comment, and the question
// stays open for that showing even when the shown box is then tapped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bank/question_bank.h"
#include "platform/headless/headless_device.h"
#include "settings/settings.h"
#include "study/answer_evaluation.h"
#include "study/done_table.h"
#include "study/exam_draw.h"
#include "study/navigation.h"
#include "study/screen_records.h"
#include "study/study_state.h"
#include "support/answer_taps.h"
#include "support/content_fixture.h"

namespace {

// Every question gets the same six texts, so the cases differ only in which box is right. The data
// is marked ready and the boxes are laid out before a test body runs, because the taps are aimed
// at those boxes.
class RightAnswerShownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content.WriteEveryQuestionAs({"Question", "A1", "A2", "A3", "A4", "A5"});
    StudyState.DataReady = 1;
    LayOutAnswerBoxes();
  }

  static void Tap(int box) { TapAnswerBox(box); }
  // Gives box 1, or box 2 when box 1 is the right one. It reads RightSlot at the moment of the
  // call, so a question must already be on screen.
  static int Wrong() { return RightSlot == 1 ? 2 : 1; }
  static std::vector<std::string> BoxesAndComments() {
    std::vector<std::string> out;
    // Keeps the log's order and drops other events. The rfind from position 0 is a prefix test, so
    // "box 3" passes and an event with "box " further in does not.
    for (const std::string& e : Headless().events)
      if (e.rfind("box ", 0) == 0 || e == "comment") out.push_back(e);
    return out;
  }

  ContentFolder content;
};

TEST_F(RightAnswerShownTest, AWrongAnswerShowsTheRightBoxGreenBeforeTheComment) {
  Settings.ShowCommL = 1;
  ASSERT_EQ(Settings.nShowRight, 1);  // on at a first start
  ASSERT_TRUE(TrainAtQuestion(5, 5));
  const int wrong = Wrong();
  Tap(wrong);
  ASSERT_EQ(Headless().drawnBoxes.size(), 2u);
  EXPECT_EQ(Headless().drawnBoxes[0].box, wrong);
  EXPECT_EQ(Headless().drawnBoxes[0].color, WrongColor);
  EXPECT_EQ(Headless().drawnBoxes[1].box, RightSlot);
  EXPECT_EQ(Headless().drawnBoxes[1].color, RightColor);
  EXPECT_EQ(BoxesAndComments(), (std::vector<std::string>{"box " + std::to_string(wrong),
                                                          "box " + std::to_string(RightSlot),
                                                          "comment"}));
  EXPECT_TRUE(RightAnswerShown());
  // The mask has one bit for each box number: a wrong tap on box 2 gives 1 << 2, which is 4.
  EXPECT_EQ(ShownRight.wrongSlots, 1 << wrong);
}

TEST_F(RightAnswerShownTest, TheShownRightBoxLeavesTheQuestionOpenUntilItIsShownAgain) {
  ASSERT_TRUE(TrainAtQuestion(5, 5));
  Tap(Wrong());
  Tap(RightSlot);
  // The tap on the shown box is still drawn green, yet it must not mark the question done.
  EXPECT_EQ(DoneTable[DoneIndex(5, 5)], 0);
  EXPECT_EQ(Headless().drawnBoxes.back().color, RightColor);

  ASSERT_TRUE(TrainAtQuestion(5, 5));  // shown again: the learner's own answer counts
  EXPECT_FALSE(RightAnswerShown());
  Tap(RightSlot);
  EXPECT_EQ(DoneTable[DoneIndex(5, 5)], 1);
}

TEST_F(RightAnswerShownTest, OffGivesTheDescribedTraining) {
  Settings.nShowRight = 0;
  Settings.ShowCommL = 1;
  ASSERT_TRUE(TrainAtQuestion(5, 5));
  const int wrong = Wrong();
  Tap(wrong);
  EXPECT_EQ(BoxesAndComments(),
            (std::vector<std::string>{"box " + std::to_string(wrong), "comment"}));
  EXPECT_FALSE(RightAnswerShown());
  Tap(RightSlot);  // a right tap after the wrong one marks it done, as described
  EXPECT_EQ(DoneTable[DoneIndex(5, 5)], 1);
}

TEST_F(RightAnswerShownTest, TheExamShowsNothingMore) {
  for (int i = 0; i < 2 * ExamLength; ++i) Device().randomQueue.push_back(static_cast<DWORD>(i));
  Settings.time_max = 20;
  StartExam();
  ASSERT_EQ(StudyState.Mode, Exam);
  // Copied before the tap, so the comparisons below keep the answered question's right box even if
  // the exam moves on.
  const ExamEntry e = ExamSheet[1];
  // Clears what the start of the exam drew, so that index 0 is the answered box.
  Headless().drawnBoxes.clear();
  Tap(e.right == 1 ? 2 : 1);
  ASSERT_GE(Headless().drawnBoxes.size(), 1u);
  EXPECT_EQ(Headless().drawnBoxes[0].color, WrongColor);
  for (std::size_t i = 1; i < Headless().drawnBoxes.size(); ++i)
    EXPECT_NE(Headless().drawnBoxes[i].box, e.right) << "a box drawn after the answer";
  EXPECT_FALSE(RightAnswerShown());
}

}  // namespace
