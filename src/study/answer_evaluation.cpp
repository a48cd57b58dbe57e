// Judging a stylus release: the tapped answer turns green or red at once, and
// training or the exam goes on from there.
#include "study/answer_evaluation.h"

#include "bank/question_bank.h"
#include "bank/question_loader.h"
#include "platform/device_seam.h"
#include "settings/settings.h"
#include "study/answer_memory.h"
#include "study/done_table.h"
#include "study/exam_rules.h"
#include "study/navigation.h"
#include "study/screen_records.h"
#include "study/study_state.h"

ShownRightRecord ShownRight = {};

bool RightAnswerShown() {
  return ShownRight.rightSlot != 0 && ShownRight.load == QuestionLoads &&
         ShownRight.ticket == StudyState.CurrentTicket &&
         ShownRight.question == StudyState.CurrentQuestion;
}

namespace {
// Strict on all four sides: a tap on a box's outline hits nothing.
bool Hits(const RECT& box, std::uint16_t x, std::uint16_t y) {
  LONG px = x, py = y;
  return box.left < px && px < box.right && box.top < py && py < box.bottom;
}

bool ValidPosition(int ticket, int question) {
  return ticket >= 1 && ticket <= TicketCount && question >= 1 &&
         question <= QuestionsPerTicket;
}

// First answer box hit, 1..5, or 0. Boxes from 'always' up count even with an
// empty slot; the others only with answer text, since an empty slot is not laid
// out and its rectangle still holds an earlier question's box.
int HitAnswer(const QuestionRecord& record, std::uint16_t x, std::uint16_t y, int always) {
  for (int k = 1; k <= AnswerSlots; ++k) {
    if (k > always && record.answers[k][0] == 0) continue;
    if (Hits(AnswerBoxes[k], x, y)) return k;
  }
  return 0;
}

void JudgeTraining(std::uint16_t x, std::uint16_t y) {
  int t = StudyState.CurrentTicket, q = StudyState.CurrentQuestion;
  if (!ValidPosition(t, q)) return;
  const QuestionRecord& record = QuestionBank[t][q];
  int k = HitAnswer(record, x, y, 0);
  if (k == 0) return;

  RememberAnswer(t, q, k == RightSlot);
  if (k == RightSlot) {
    // The right answer the program showed is not the learner's: open until shown again.
    if (!RightAnswerShown()) DoneTable[DoneIndex(t, q)] = 1;
    DrawAnswerBox(WindowDC, k, RightColor);
    if (Settings.nGoToNext) GoNext(1);
    return;
  }
  DoneTable[DoneIndex(t, q)] = 0;
  DrawAnswerBox(WindowDC, k, WrongColor);
  if (Settings.nShowRight != 0 && RightSlot >= 1 && RightSlot <= AnswerSlots) {
    if (!RightAnswerShown()) ShownRight = {QuestionLoads, t, q, 0, RightSlot};
    ShownRight.wrongSlots |= 1 << k;
    DrawAnswerBox(WindowDC, RightSlot, RightColor);
  }
  if (Settings.ShowCommL) ShowComment(record.comment);
  if (Settings.nGoToNext && !Settings.nGTNIfRight) GoNext(1);
}

void JudgeExam(std::uint16_t x, std::uint16_t y) {
  int index = StudyState.ExamIndex;
  if (index < 1 || index > ExamSheetLength()) return;
  ExamEntry& e = ExamSheet[index];
  if (!ValidPosition(e.ticket, e.question)) return;
  const char* comment = QuestionBank[e.ticket][e.question].comment;

  // A given answer is final; only the question box still shows the comment.
  if (e.answered) {
    if (Hits(AnswerBoxes[0], x, y)) ShowComment(comment);
    return;
  }

  int t = StudyState.CurrentTicket, q = StudyState.CurrentQuestion;
  if (!ValidPosition(t, q)) return;
  int k = HitAnswer(QuestionBank[t][q], x, y, 2);
  if (k == 0) return;

  e.answered = 1;
  e.chosen = k;
  RememberAnswer(e.ticket, e.question, e.right == k);
  // Today's exam: the error may add a block or fail it, which the step below ends.
  const bool extraBlock = e.right != k && CountRulesError(index);
  if (e.right == k) {
    DrawAnswerBox(WindowDC, k, RightColor);
  } else {
    DrawAnswerBox(WindowDC, k, WrongColor);
    if (Settings.ShowCommE) {
      ShowComment(comment);
      // A tick inside the dialog may have ended the exam.
      if (StudyState.Mode != Exam) return;
    }
  }
  if (extraBlock) {
    // The block's cells join the strip as the notice comes up.
    DrawAnswerStrip(WindowDC);
    AnnounceExtraBlock();
    if (StudyState.Mode != Exam) return;
  }
  // Right or wrong, the exam moves on; after the last answer this ends it.
  GoNext(1);
}
}  // namespace

void HandleAnswerTap(std::uint16_t x, std::uint16_t y) {
  switch (StudyState.Mode) {
    case Training:
      JudgeTraining(x, y);
      break;
    case Exam:
      JudgeExam(x, y);
      break;
    default:
      break;
  }
}
