// Random order of the answers of a training question.
#include "bank/answer_shuffle.h"

#include <cstring>

#include "bank/question_bank.h"
#include "study/study_state.h"

void ShuffleAnswers() {
  if (!StudyState.DataReady || StudyState.Mode == Idle) return;
  if (StudyState.Mode == Exam) {
    const int index = StudyState.ExamIndex;
    if (index < 0 || index > LongestExamLength || ExamSheet[index].answered) return;
  }
  const int t = StudyState.CurrentTicket;
  const int q = StudyState.CurrentQuestion;
  if (t < 1 || t > TicketCount || q < 1 || q > QuestionsPerTicket) return;
  QuestionRecord& record = QuestionBank[t][q];
  const int key = KeyOf(t, q);

  char copies[AnswerSlots + 1][TextFieldSize];
  std::int32_t perm[AnswerSlots + 1] = {};
  std::uint8_t taken[AnswerSlots + 1] = {};

  // Slots 1 and 2 always count; counting stops at the first empty slot after them.
  int n = 2;
  while (n < AnswerSlots && record.answers[n + 1][0] != 0) ++n;

  // A right answer outside the counted slots keeps its place, so it stays the key.
  int right = key;
  for (int m = 1; m <= n; ++m) {
    std::memcpy(copies[m], record.answers[m], TextFieldSize);
    int j;
    do {
      j = crt::rand() % n + 1;
    } while (taken[j]);
    taken[j] = 1;
    perm[j] = m;
    if (m == key) right = j;
  }
  for (int i = 1; i <= n; ++i) std::memcpy(record.answers[i], copies[perm[i]], TextFieldSize);

  RightSlot = static_cast<std::uint16_t>(right);
}
