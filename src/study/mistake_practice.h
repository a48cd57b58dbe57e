// "Работа над ошибками": training over the questions answered wrong at least
// once that the recall model says are forgotten now, the most forgotten first;
// a right answer moves a question on, and the practice ends when none is left.
#pragma once

#include <cstdint>
#include <vector>

#include "study/answer_memory.h"
#include "study/exam_mistakes.h"

// The recall a question is practised up to: with it on every question, today's
// exam is passed about 9 times in 10 (0.89).
inline constexpr double PracticeTarget = 0.97;

// A mistake to practise: answered wrong at least once, and its last answer
// wrong or its recall at moment below the target.
bool DueForPractice(const AnswerRecord& record, std::uint32_t moment);

struct PracticeQuestion {
  int ticket, question;
  bool operator==(const PracticeQuestion&) const = default;
};

// The questions due at moment among the candidates (all 800 when none are
// given), the most forgotten first (the last answer wrong counts as forgotten
// now), then in table order; only those whose question file opens.
std::vector<PracticeQuestion> DueMistakes(std::uint32_t moment,
                                          const std::vector<PracticeQuestion>* among = nullptr);

struct MistakePracticeRecord {
  int active;                                // 1 while the practice runs
  std::vector<PracticeQuestion> questions;   // in practice order, fixed at its start
  int at;                                    // the current one; -1 before the first step
};
extern MistakePracticeRecord MistakePractice;

// Starts the practice at its first question and loads it (the paint follows);
// with none due says "Ошибок для повторения нет" and leaves a study for the
// title screen. False when nothing was started; an exam is never interrupted.
bool StartMistakePractice();
// The same over the questions the last exam got wrong (the list as given).
bool StartExamMistakesPractice(const ExamMistakesRecord& mistakes);
// One training step within the practice: to the next question still due, in
// the direction, wrapping; with none left the message and the title screen.
void StepPractice(int direction);
void EndMistakePractice();
