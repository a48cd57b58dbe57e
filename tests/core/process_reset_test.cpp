// The one reset of the process-wide records: every record a test can leave
// behind comes back as a new process has it, and every test starts on it.
#include <gtest/gtest.h>

#include <cstring>

#include "bank/question_bank.h"
#include "platform/device_control.h"
#include "platform/file_seam.h"
#include "platform/headless/headless_device.h"
#include "settings/settings.h"
#include "study/answer_evaluation.h"
#include "study/answer_memory.h"
#include "study/done_table.h"
#include "study/exam_clock.h"
#include "study/exam_mistakes.h"
#include "study/exam_rules.h"
#include "study/mistake_practice.h"
#include "study/screen_records.h"
#include "study/study_state.h"
#include "study/topic_training.h"
#include "support/process_reset.h"

namespace {

bool leftSeamCalled = false;

// What every test leaves behind when it studies, answers and fails to save.
void LeaveEverythingBehind() {
  std::strcpy(QuestionBank[3][4].text, "left behind");
  ContentKey.loaded = true;
  RightSlot = 4;
  StudyState = StudyStateRecord{Exam, 7, 8, 9, 10, 1, 1};
  ExamSheet[5] = ExamEntry{7, 8, 2, 3, 1};
  DoneTable[DoneIndex(40, 20)] = 1;
  Settings.nShuffle = 1;
  Settings.nText = 29;
  AnswerBoxes[2] = RECT{1, 2, 3, 4};
  TheAnswerCursor.selected = 3;
  TheAnswerCursor.color = 0x00123456;
  ExamStartTime.wYear = 2030;
  ExamTimerId = 77;
  ClockTitle[0] = u'x';
  ExamReportText[0] = 'x';
  ExamMistakes.count = 2;
  AnswerMemory.changed = true;
  AnswerMemory.entries[9].answered = 3;
  ShownRight.ticket = 5;
  RulesExam.running = 1;
  TrainingTopics.present = true;
  TopicTraining.active = 1;
  TopicTraining.at = 4;
  MistakePractice.active = 1;
  FailedSaves().push_back("result.dat");
  Files().fsync = [](int) {
    leftSeamCalled = true;
    return -1;
  };
  Device().messageBoxes.push_back({u"text", u"caption", 0});
  Device().randomQueue.push_back(5);
  SetRegistryValue(u"nShuffle", 1);
  Headless().repaints = 3;
  crt::srand(99);
}

void ExpectAsANewProcess() {
  EXPECT_EQ(QuestionBank[3][4].text[0], '\0');
  EXPECT_FALSE(ContentKey.loaded);
  EXPECT_EQ(RightSlot, 0);
  EXPECT_EQ(StudyState.Mode, Idle);
  EXPECT_EQ(StudyState.CurrentTicket, 0);
  EXPECT_EQ(StudyState.DataReady, 0);
  EXPECT_EQ(ExamSheet[5].ticket, 0);
  EXPECT_EQ(DoneTable[DoneIndex(40, 20)], 0);
  const SettingsRecord fresh = FirstStartSettings();
  EXPECT_EQ(std::memcmp(&Settings, &fresh, sizeof Settings), 0);
  EXPECT_EQ(AnswerBoxes[2].bottom, 0);
  EXPECT_EQ(TheAnswerCursor.selected, 0);
  EXPECT_EQ(TheAnswerCursor.color, DefaultCursorColor);
  EXPECT_EQ(ExamStartTime.wYear, 0);
  EXPECT_EQ(ExamTimerId, 0u);
  EXPECT_EQ(ClockTitle[0], u'\0');
  EXPECT_EQ(ExamReportText[0], '\0');
  EXPECT_EQ(ExamMistakes.count, 0);
  EXPECT_FALSE(AnswerMemory.changed);
  EXPECT_EQ(AnswerMemory.entries[9].answered, 0);
  EXPECT_EQ(ShownRight.ticket, 0);
  EXPECT_EQ(RulesExam.running, 0);
  EXPECT_FALSE(TrainingTopics.present);
  EXPECT_EQ(TopicTraining.active, 0);
  EXPECT_EQ(TopicTraining.at, -1);
  EXPECT_EQ(MistakePractice.active, 0);
  EXPECT_TRUE(FailedSaves().empty());
  leftSeamCalled = false;
  Files().fsync(-1);  // the system's own: fails on no file, and calls nothing of a test's
  EXPECT_FALSE(leftSeamCalled);
  EXPECT_TRUE(Device().messageBoxes.empty());
  EXPECT_TRUE(Device().randomQueue.empty());
  EXPECT_TRUE(Headless().registry.empty());
  EXPECT_EQ(Headless().repaints, 0);
  crt::srand(1);
  const int first = crt::rand();
  crt::srand(1);
  EXPECT_EQ(crt::rand(), first);
}

TEST(ProcessReset, GivesEveryRecordBackAsANewProcessHasIt) {
  LeaveEverythingBehind();
  ResetProcessRecords();
  ExpectAsANewProcess();
}

// Run as one process, in order or shuffled, a test after one that left
// everything behind starts on fresh records without a reset of its own.
TEST(ProcessReset, RunsBeforeEveryTest) {
  ExpectAsANewProcess();
  LeaveEverythingBehind();
}

TEST(ProcessReset, RunsBeforeEveryTestAgain) {
  ExpectAsANewProcess();
  LeaveEverythingBehind();
}

}  // namespace
