// "Работа над ошибками": which mistakes are due, in which order, and the
// practice stepping through them until none is left, from the title screen,
// after a restart and over the last exam's list.
#include "study/mistake_practice.h"

#include <gtest/gtest.h>

#include <vector>

#include "bank/question_bank.h"
#include "platform/device_control.h"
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
#include "support/message_boxes.h"
#include "support/process_reset.h"

namespace {

constexpr std::uint32_t Day = 86400;
constexpr std::uint32_t Now = 20000 * Day;

AnswerRecord Answers(std::initializer_list<std::pair<std::uint32_t, bool>> answers) {
  AnswerRecord r{};
  for (auto [moment, right] : answers) r = AfterAnswer(r, right, moment);
  return r;
}

TEST(DueForPracticeTest, AMistakeIsDueUntilItIsRecalledAboveTheTarget) {
  struct Case {
    const char* name;
    AnswerRecord record;
    bool due;
  };
  const Case cases[] = {
      {"never answered", {}, false},
      {"always right, long ago", Answers({{Now - 400 * Day, true}}), false},
      {"wrong just now", Answers({{Now, false}}), true},
      {"wrong, then right just now", Answers({{Now - 60, false}, {Now, true}}), false},
      {"wrong, right, then a day", Answers({{Now - Day - 60, false}, {Now - Day, true}}), true},
      {"right, wrong, right a year ago", Answers({{Now - 400 * Day, true}, {Now - 399 * Day, false},
                                                  {Now - 365 * Day, true}}),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DueForPractice(c.record, Now), c.due);
  }
  // The target: today's exam passed about 9 times in 10 with it on every question.
  EXPECT_EQ(PracticeTarget, 0.97);
}

class MistakePracticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content.WriteEveryQuestionAs({"Question", "A1", "A2", "A3", "A4", "A5"});
    Reset();
  }
  static void Reset() {
    ResetProcessRecords();
    StudyState.DataReady = 1;
    Settings.nGoToNext = 1;
    Settings.time_max = 20;
    LayOutAnswerBoxes();
  }

  static void Tap(int box) { TapAnswerBox(box); }
  static int Wrong() { return RightSlot == 1 ? 2 : 1; }
  static std::vector<PracticeQuestion> Shown() {
    return {PracticeQuestion{StudyState.CurrentTicket, StudyState.CurrentQuestion}};
  }
  static void AnswerInTraining(int t, int q, bool right) {
    ASSERT_TRUE(TrainAtQuestion(t, q));
    Tap(right ? RightSlot : Wrong());
  }
  static void Later(std::uint32_t seconds) { AdvanceClock(static_cast<DWORD>(seconds * 1000u)); }

  ContentFolder content;
};

TEST_F(MistakePracticeTest, NothingWrongYetSaysSoAndStaysOnTheTitleScreen) {
  AnswerInTraining(1, 1, true);
  ResetStudy();
  EXPECT_FALSE(StartMistakePractice());
  EXPECT_EQ(StudyState.Mode, Idle);
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  ExpectMessageBox(Device().messageBoxes[0], u"Ошибок для повторения нет", u"Информация");
}

TEST_F(MistakePracticeTest, MistakesOfEveryModeComeBackAfterARestartMostForgottenFirstUntilRecalled) {
  // 7-7 wrong, then right at once, a week ago: forgotten by now. 2-3 and 9-9 wrong today.
  AnswerInTraining(7, 7, false);
  AnswerInTraining(7, 7, true);
  Later(7 * Day);
  AnswerInTraining(9, 9, false);
  Later(60);
  AnswerInTraining(2, 3, false);
  Later(60);
  AnswerInTraining(4, 4, true);  // never wrong: not practised
  SaveDoneTable();

  Reset();  // a restart, the clock where it was
  Later(7 * Day + 180);
  LoadAnswerMemory();
  ASSERT_TRUE(StartMistakePractice());
  EXPECT_EQ(MistakePractice.questions,
            (std::vector<PracticeQuestion>{{2, 3}, {9, 9}, {7, 7}}));
  EXPECT_EQ(Shown(), (std::vector<PracticeQuestion>{{2, 3}}));
  Tap(Wrong());  // still wrong: on (nGoToNext), and it comes back after the others
  EXPECT_EQ(Shown(), (std::vector<PracticeQuestion>{{9, 9}}));
  Tap(RightSlot);  // right: on to the next (nGoToNext)
  EXPECT_EQ(Shown(), (std::vector<PracticeQuestion>{{7, 7}}));
  Tap(RightSlot);
  EXPECT_EQ(Shown(), (std::vector<PracticeQuestion>{{2, 3}}));
  EXPECT_TRUE(Device().messageBoxes.empty());
  Tap(RightSlot);  // the last one recalled
  EXPECT_EQ(StudyState.Mode, Idle);
  EXPECT_FALSE(MistakePractice.active);
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  ExpectMessageBox(Device().messageBoxes[0], u"Ошибок для повторения нет", u"Информация");
}

TEST_F(MistakePracticeTest, BackwardStepsAndOtherModesEndIt) {
  AnswerInTraining(3, 1, false);
  AnswerInTraining(3, 2, false);
  ResetStudy();
  ASSERT_TRUE(StartMistakePractice());
  EXPECT_EQ(Shown(), (std::vector<PracticeQuestion>{{3, 1}}));
  GoPrevious();
  EXPECT_EQ(Shown(), (std::vector<PracticeQuestion>{{3, 2}}));
  StartTraining();
  EXPECT_FALSE(MistakePractice.active);
}

TEST_F(MistakePracticeTest, AnExamIsNeverInterruptedAndItsAnswersCount) {
  Settings.nExamRules = 0;  // the handheld's exam, drawn from the queue below
  for (int i = 0; i < 2 * ExamLength; ++i) Device().randomQueue.push_back(static_cast<DWORD>(i));
  StartExam();
  ASSERT_EQ(StudyState.Mode, Exam);
  const ExamEntry first = ExamSheet[1];
  Tap(first.right == 1 ? 2 : 1);
  EXPECT_FALSE(StartMistakePractice());
  EXPECT_EQ(StudyState.Mode, Exam);
  EXPECT_TRUE(Device().messageBoxes.empty());
  EXPECT_TRUE(DueForPractice(AnswerMemory.entries[DoneIndex(first.ticket, first.question)],
                             AnswerMomentNow()));
}

TEST_F(MistakePracticeTest, TheExamListIsPractisedInItsOwnRight) {
  AnswerInTraining(5, 5, false);  // a training mistake, not on the list
  AnswerInTraining(6, 1, false);
  AnswerInTraining(6, 2, false);
  AnswerInTraining(6, 2, true);  // since recalled
  ResetStudy();
  ExamMistakesRecord listed{};
  listed.count = 2;
  listed.entries[0] = {6, 1};
  listed.entries[1] = {6, 2};
  ASSERT_TRUE(StartExamMistakesPractice(listed));
  EXPECT_EQ(MistakePractice.questions, (std::vector<PracticeQuestion>{{6, 1}}));
}

}  // namespace
