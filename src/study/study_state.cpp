// What the program is doing, and the one way back to the title screen.
#include "study/study_state.h"

#include "study/done_table.h"
#include "study/exam_rules.h"
#include "study/mistake_practice.h"
#include "study/screen_records.h"
#include "study/topic_training.h"

StudyStateRecord StudyState = {};
ExamEntry ExamSheet[LongestExamLength + 1] = {};

namespace {
bool OnSheet(const ExamEntry& e) {
  return e.ticket >= 1 && e.ticket <= 40 && e.question >= 1 && e.question <= 20;
}
}  // namespace

void ResetStudy() {
  // Drawn but unanswered questions go back to the pool; answered ones stay done.
  // Today's exam leaves the done table alone: it marked nothing.
  if (RulesExam.running == 0 && (StudyState.SheetBuilt != 0 || StudyState.Mode == Exam)) {
    for (int i = 1; i <= ExamLength; ++i) {
      const ExamEntry& e = ExamSheet[i];
      // An entry that was never drawn names no question to release.
      if (e.answered == 0 && OnSheet(e)) DoneTable[DoneIndex(e.ticket, e.question)] = 0;
    }
  }
  StudyState.Mode = Idle;
  for (int i = 1; i <= LongestExamLength; ++i) ExamSheet[i] = ExamEntry{};
  RulesExam = RulesExamRecord{};
  EndTopicTraining();
  EndMistakePractice();
  StudyState.CurrentTicket = 0;
  StudyState.CurrentQuestion = 0;
  TheAnswerCursor.selected = 0;
  StudyState.ExamIndex = 0;
  StudyState.ElapsedSeconds = 0;
  StudyState.SheetBuilt = 0;
}
