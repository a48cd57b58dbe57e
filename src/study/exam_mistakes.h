// The questions answered wrong in the last finished exam, kept in mistakes.dat
// beside result.dat so that training can bring them back.
#pragma once

#include <cstdint>

#include "study/study_state.h"

struct ExamMistake {
  std::uint8_t ticket;    // 1..40
  std::uint8_t question;  // 1..20
};

// The list as the last exam left it; count 0 when there is none.
struct ExamMistakesRecord {
  int count;
  ExamMistake entries[ExamLength];
};
extern ExamMistakesRecord ExamMistakes;

// Reads mistakes.dat. A missing or damaged file (odd length, more than 20
// records, a ticket or question out of range, not a file) is no mistakes; nothing
// is reported.
void LoadExamMistakes();
// At the end of an exam: the entries answered wrong, in sheet order, become the
// list, and mistakes.dat is replaced by it (empty when all answers were right).
void SaveExamMistakes();
// Sends the listed questions back into training (open in the done table) and
// empties the list and its file.
void RepeatExamMistakes();

constexpr const char* MistakesFileTail = "\\mistakes.dat";
