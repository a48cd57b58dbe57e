// Drawing the twenty questions of an exam: one per question position, each from
// a random ticket, never a question already done.
#include "study/exam_draw.h"

#include "bank/question_bank.h"
#include "bank/question_loader.h"
#include "platform/device_seam.h"
#include "settings/settings.h"
#include "study/done_table.h"
#include "study/exam_clock.h"
#include "study/exam_rules.h"
#include "study/navigation.h"
#include "study/study_state.h"

namespace {
bool IsDone(int ticket, int question) { return DoneTable[DoneIndex(ticket, question)] != 0; }

// A position whose every ticket is done is replaced by a random one that still
// has an open ticket: R first, then r.
int ReplacementPosition() {
  int q;
  do {
    DWORD units = Random();
    int half = crt::rand();
    q = static_cast<int>(units % 10) + 1 + (half >= 16384 ? 10 : 0);
  } while (PositionExhausted(q));
  return q;
}

// Units digit from the first value, tens group 0..3 from the second: every
// ticket 1..40 equally likely.
int OpenTicket(int question) {
  int t;
  do {
    DWORD units = Random();
    DWORD tens = Random();
    t = static_cast<int>(units % 10) + 10 * static_cast<int>(tens & 3) + 1;
  } while (IsDone(t, question));
  return t;
}
}  // namespace

int PositionExhausted(int question) {
  for (int t = 1; t <= TicketCount; ++t)
    if (!IsDone(t, question)) return 0;
  return 1;
}

void BuildExamSheet() {
  if (CountOpenQuestions() < ExamLength) ClearDoneTable();
  // A length of 0 or below would end the exam before its first question; what
  // else the registry holds is used as it stands.
  if (Settings.time_max <= 0) Settings.time_max = RangeOf(&SettingsRecord::time_max).least;

  for (int i = 1; i <= ExamLength; ++i) {
    int q = PositionExhausted(i) ? ReplacementPosition() : i;
    int t = OpenTicket(q);
    ExamEntry& e = ExamSheet[i];
    e.ticket = t;
    e.question = q;
    e.right = KeyOf(t, q);
    // Marked at once, so no later position can draw the same question.
    DoneTable[DoneIndex(t, q)] = 1;
  }

  StudyState.CurrentTicket = static_cast<std::uint16_t>(ExamSheet[1].ticket);
  StudyState.CurrentQuestion = static_cast<std::uint16_t>(ExamSheet[1].question);
  StudyState.ExamIndex = 0;
  StudyState.SheetBuilt = 1;
}

namespace {
// Today's exam on ticket (0: a random whole one), or the handheld's exam.
void StartExamOf(bool todaysRules, int ticket) {
  if (todaysRules) {
    if (!BuildRulesExamSheet(ticket)) return;
  } else {
    BuildExamSheet();
  }
  StudyState.Mode = Exam;
  AdvancePosition(Forward);
  if (StudyState.Mode != Exam) return;
  LoadQuestion();
  // A question file that cannot be read closes the program, which resets the study.
  if (StudyState.Mode != Exam) return;
  Repaint();
  // The clock starts only once the first question is on the screen.
  StartExamClock();
}
}  // namespace

void StartExam() {
  // The option chooses the exam when it starts; a change during it waits for the next.
  StartExamOf(Settings.nExamRules == 1, 0);
}

void StartTicketExam(int ticket) {
  if (StudyState.Mode == Exam || ticket < 1 || ticket > TicketCount) return;
  // Training, by topic or not, ends here as "Проверка" ends it.
  if (StudyState.Mode == Training) ResetStudy();
  StartExamOf(true, ticket);
}
