// The reset of the process-wide records, and the listener that runs it before
// every test. Built into each test binary itself (not a library), so the
// listener is always linked.
#include "support/process_reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "bank/question_bank.h"
#include "platform/file_seam.h"
#include "platform/win.h"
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

namespace {

std::vector<void (*)()>& SupportResets() {
  static std::vector<void (*)()> resets;
  return resets;
}

// QuestionLoads is left to count on: the picture's pause and the answer
// memory compare it with the load they last saw, which a counter going back
// to 0 could meet again.
void ResetCoreRecords() {
  std::memset(QuestionBank, 0, sizeof QuestionBank);
  ContentKey = ContentKeyRecord{};
  RightSlot = 0;
  StudyState = StudyStateRecord{};
  std::fill(std::begin(ExamSheet), std::end(ExamSheet), ExamEntry{});
  std::fill(std::begin(DoneTable), std::end(DoneTable), 0);
  Settings = FirstStartSettings();
  std::fill(std::begin(AnswerBoxes), std::end(AnswerBoxes), RECT{});
  TheAnswerCursor.selected = 0;
  TheAnswerCursor.color = DefaultCursorColor;  // nothing stored at a first start
  ExamStartTime = SYSTEMTIME{};
  ExamTimerId = 0;
  std::fill(std::begin(ClockTitle), std::end(ClockTitle), u'\0');
  std::fill(std::begin(ExamReportText), std::end(ExamReportText), '\0');
  ExamMistakes = ExamMistakesRecord{};
  AnswerMemory = AnswerMemoryRecord{};
  ShownRight = ShownRightRecord{};
  RulesExam = RulesExamRecord{};
  RulesReport = RulesReportRecord{};
  TrainingTopics = TopicList{};
  EndTopicTraining();    // TopicTraining: none running
  EndMistakePractice();  // MistakePractice: none running
  Files() = FileSeam{};
  FailedSaves().clear();
  crt::srand(1);
}

class ResetBeforeEachTest : public ::testing::EmptyTestEventListener {
  // Before the fixture is made, so what its constructor sets up stays.
  void OnTestStart(const ::testing::TestInfo&) override { ResetProcessRecords(); }
};

const bool installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBeforeEachTest);
  return true;
}();

}  // namespace

TestRecords::TestRecords(void (*reset)()) { SupportResets().push_back(reset); }

void ResetProcessRecords() {
  ResetCoreRecords();
  ResetPlatformRecords();
  for (void (*reset)() : SupportResets()) reset();
}
