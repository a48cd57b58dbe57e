// A question record as the bank tests set the position up and read it back.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "bank/question_bank.h"
#include "study/study_state.h"

// Writes the position straight into StudyState without loading the question, and reads bank
// records back as copied texts or raw bytes.
inline void At(StudyMode mode, int ticket, int question, int examIndex = 0) {
  StudyState.Mode = mode;
  StudyState.CurrentTicket = static_cast<std::uint16_t>(ticket);
  StudyState.CurrentQuestion = static_cast<std::uint16_t>(question);
  StudyState.ExamIndex = examIndex;
}

// Slots count from 1, the vector from 0: element 0 is answers[1].
inline std::vector<std::string> Answers(int t, int q) {
  std::vector<std::string> out;
  for (int k = 1; k <= AnswerSlots; ++k) out.emplace_back(QuestionBank[t][q].answers[k]);
  return out;
}

// Padding bytes count too.
inline bool AllZero(const QuestionRecord& r) {
  const auto* p = reinterpret_cast<const unsigned char*>(&r);
  return std::all_of(p, p + sizeof r, [](unsigned char b) { return b == 0; });
}
