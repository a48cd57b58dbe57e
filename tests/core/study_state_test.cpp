// The study reset: what it releases and the idle state it leaves.
#include <gtest/gtest.h>

#include <set>

#include "platform/device_control.h"
#include "platform/headless/headless_device.h"
#include "study/done_table.h"
#include "study/screen_records.h"
#include "study/study_state.h"
#include "support/case_names.h"
#include "support/study_records.h"

namespace {

// One reset and what it must leave. With sheetAnswered 5 the sheet holds 20 drawn questions, and
// drawnStillDone is 5: the 15 unanswered ones are open again.
struct ResetCase {
  const char* name;
  StudyMode mode;
  int sheetAnswered;  // -1: no sheet drawn
  int drawnStillDone;
};

class StudyResetTest : public StudyTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(StudyResetTest, ReleasesUnansweredDrawsAndReturnsToIdle) {
  const ResetCase& c = GetParam();
  MarkDone({{40, 20}, {4, 4}});  // training results, never touched by a reset
  std::set<Position> drawn;
  if (c.sheetAnswered >= 0) drawn = FillSheet(c.sheetAnswered);
  // Set after the sheet is filled, so that the reset meets the mode of this case.
  StudyState.Mode = c.mode;
  if (c.mode == Training) {
    StudyState.CurrentTicket = 4;
    StudyState.CurrentQuestion = 4;
  }
  // Values other than the idle ones, so that the checks after the reset can tell cleared from
  // never set.
  TheAnswerCursor.selected = 3;
  StudyState.DataReady = 1;

  ResetStudy();

  int stillDone = 0;
  // Flags are 0 or 1 here, so their sum is the number of drawn questions still done.
  for (auto [t, q] : drawn) stillDone += DoneTable[DoneIndex(t, q)];
  EXPECT_EQ(stillDone, c.drawnStillDone);
  EXPECT_EQ(DoneTable[DoneIndex(40, 20)], 1);
  EXPECT_EQ(DoneTable[DoneIndex(4, 4)], 1);
  // Counts the whole table: the two trained questions and the answered draws. A flag changed at
  // some other question shows up only here.
  EXPECT_EQ(DoneCount(), 2 + c.drawnStillDone);
  ExpectIdleState();
  EXPECT_EQ(StudyState.DataReady, 1);  // never cleared
  EXPECT_EQ(Headless().repaints, 0);
  EXPECT_TRUE(Device().messageBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, StudyResetTest,
                         ::testing::Values(ResetCase{"AfterDrawNoneAnswered", Exam, 0, 0},
                                           ResetCase{"AfterDrawFiveAnswered", Exam, 5, 5},
                                           ResetCase{"AllAnswered", Exam, 20, 20},
                                           ResetCase{"ExamWithoutSheet", Exam, -1, 0},
                                           ResetCase{"Training", Training, -1, 0},
                                           ResetCase{"Idle", Idle, -1, 0}),
                         CaseName());

}  // namespace
