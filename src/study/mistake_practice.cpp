// Mistake practice: the due mistakes ordered by recall, stepped like training.
#include "study/mistake_practice.h"

#include <algorithm>

#include "bank/question_bank.h"
#include "bank/question_loader.h"
#include "platform/device_seam.h"
#include "platform/win.h"
#include "study/exam_clock.h"
#include "study/navigation.h"
#include "study/study_state.h"
#include "study/topic_training.h"

// Picks the mistakes that are due, orders them by recall and walks the learner through them. Both
// start functions pass a list from DueMistakes to Start, which stores it in MistakePractice and
// makes the first step through AdvancePosition; that calls StepPractice while active is set. The
// list stays fixed, but every step asks the answer memory again, so questions answered well enough
// since are passed over. When a full round finds none due, the study ends with a message.
MistakePracticeRecord MistakePractice = {0, {}, -1};

namespace {

const AnswerRecord& RecordOf(const PracticeQuestion& q) {
  return AnswerMemory.entries[DoneIndex(q.ticket, q.question)];
}

bool StillDue(const PracticeQuestion& q) { return DueForPractice(RecordOf(q), AnswerMomentNow()); }

// Nothing to practise: said, and back to the title screen from a study (the
// paint after the box shows it).
void SayNoneLeft() {
  if (StudyState.Mode != Idle) FinishStudy();
  MessageBoxW(MainWindow, u"Ошибок для повторения нет", u"Информация", MB_ICONINFORMATION);
}

bool Start(std::vector<PracticeQuestion> questions) {
  if (StudyState.Mode == Exam) return false;
  if (questions.empty()) {
    SayNoneLeft();
    return false;
  }
  EndTopicTraining();
  // The record and the Training mode must both be set before AdvancePosition, which chooses
  // StepPractice by them. Position -1 makes the first forward step land on question 0.
  MistakePractice = MistakePracticeRecord{1, std::move(questions), -1};
  StudyState.Mode = Training;
  AdvancePosition(Forward);
  // Dueness is checked again during the step; if nothing was due any more, the study has already
  // ended and there is no question to load.
  if (StudyState.Mode != Training) return false;
  LoadQuestion();
  return true;
}

}  // namespace

bool DueForPractice(const AnswerRecord& record, std::uint32_t moment) {
  // Leaves out questions never answered and those never answered wrong.
  if (record.answered == 0 || record.right == record.answered) return false;
  return record.lastRight == 0 || RecallAt(record, moment) < PracticeTarget;
}

std::vector<PracticeQuestion> DueMistakes(std::uint32_t moment,
                                          const std::vector<PracticeQuestion>* among) {
  std::vector<PracticeQuestion> all;
  if (!among) {
    for (int t = 1; t <= TicketCount; ++t)
      for (int q = 1; q <= QuestionsPerTicket; ++q) all.push_back({t, q});
    among = &all;
  }
  struct Due {
    PracticeQuestion q;
    double recall;
  };
  std::vector<Due> due;
  for (const PracticeQuestion& q : *among) {
    // Must stay ahead of RecordOf, which indexes the answer table without a check of its own.
    if (q.ticket < 1 || q.ticket > TicketCount || q.question < 1 || q.question > QuestionsPerTicket)
      continue;
    // An exam's list can name a question twice, when an extra block had to come from the exam's
    // own ticket.
    if (std::any_of(due.begin(), due.end(), [&](const Due& d) { return d.q == q; })) continue;
    const AnswerRecord& r = RecordOf(q);
    if (!DueForPractice(r, moment) || !QuestionFileOpens(q.ticket, q.question)) continue;
    // A wrong last answer sorts as recall 0, ahead of better remembered questions; the stable sort
    // keeps candidate order among equals.
    due.push_back({q, r.lastRight == 0 ? 0.0 : RecallAt(r, moment)});
  }
  std::stable_sort(due.begin(), due.end(),
                   [](const Due& a, const Due& b) { return a.recall < b.recall; });
  std::vector<PracticeQuestion> out;
  for (const Due& d : due) out.push_back(d.q);
  return out;
}

bool StartMistakePractice() {
  // Start checks this too, but testing here avoids opening question files during an exam.
  if (StudyState.Mode == Exam) return false;
  return Start(DueMistakes(AnswerMomentNow()));
}

bool StartExamMistakesPractice(const ExamMistakesRecord& mistakes) {
  if (StudyState.Mode == Exam) return false;
  std::vector<PracticeQuestion> listed;
  for (int i = 0; i < mistakes.count; ++i)
    listed.push_back({mistakes.entries[i].ticket, mistakes.entries[i].question});
  return Start(DueMistakes(AnswerMomentNow(), &listed));
}

void StepPractice(int direction) {
  const int n = static_cast<int>(MistakePractice.questions.size());
  int i = MistakePractice.at;
  // The first move is always made; it comes back only to the one still due.
  for (int tried = 0; tried < n; ++tried) {
    // With three questions and position 2, a forward step tries 0, 1, then 2 itself. Going
    // backward from -1 begins at the last.
    if (direction == Backward)
      i = i <= 0 ? n - 1 : i - 1;
    else
      i = i + 1 >= n ? 0 : i + 1;
    const PracticeQuestion& q = MistakePractice.questions[static_cast<std::size_t>(i)];
    if (!StillDue(q)) continue;
    MistakePractice.at = i;
    StudyState.CurrentTicket = static_cast<std::uint16_t>(q.ticket);
    StudyState.CurrentQuestion = static_cast<std::uint16_t>(q.question);
    return;
  }
  SayNoneLeft();
}

void EndMistakePractice() { MistakePractice = MistakePracticeRecord{0, {}, -1}; }
