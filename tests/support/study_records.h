// The study records as the core tests set them up and look at them: done flags
// by position, the random values of a draw, an exam sheet as a draw leaves it,
// the idle state a reset leaves, and the fixture of the study tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/device_control.h"
#include "study/done_table.h"
#include "study/screen_records.h"
#include "study/study_state.h"

using Position = std::pair<int, int>;  // ticket, question

inline const std::u16string FullBufferText = u"Буфер ответов переполнен и будет очищен.";

inline void SetAll(std::uint8_t flag) {
  for (int i = 1; i <= QuestionCount; ++i) DoneTable[i] = flag;
}

inline int DoneCount() {
  int n = 0;
  for (int i = 1; i <= QuestionCount; ++i) n += DoneTable[i] != 0;
  return n;
}

inline void MarkDone(const std::vector<Position>& positions, std::uint8_t flag = 1) {
  for (auto [t, q] : positions) DoneTable[DoneIndex(t, q)] = flag;
}

// Random values that make the draw pick ticket t: the units digit from the
// first value, the tens group from the second; high bits are noise the draw
// must drop.
inline void QueueTicket(int t) {
  Device().randomQueue.push_back(static_cast<DWORD>(0x5A5A0 + (t - 1) % 10));
  Device().randomQueue.push_back(static_cast<DWORD>(0x7F7F0 * 4 + (t - 1) / 10));
}

// A ticket for each entry 1..20, all different, spread over the 40 tickets.
inline std::vector<int> SpreadTickets() {
  std::vector<int> t(ExamLength + 1, 0);
  for (int i = 1; i <= ExamLength; ++i) t[i] = (i * 7) % 40 + 1;
  return t;
}

inline void QueueTickets(const std::vector<int>& tickets) {
  for (int i = 1; i <= ExamLength; ++i) QueueTicket(tickets[i]);
}

inline Position Current() { return {StudyState.CurrentTicket, StudyState.CurrentQuestion}; }

// An exam sheet as the draw leaves it: entry i holds question i of ticket
// 2i - 1 (all distinct), marked done; the first `answered` entries answered.
inline std::set<Position> FillSheet(int answered) {
  std::set<Position> drawn;
  for (int i = 1; i <= ExamLength; ++i) {
    ExamEntry& e = ExamSheet[i];
    e.ticket = 2 * i - 1;
    e.question = i;
    e.right = 1 + i % 5;
    if (i <= answered) {
      e.answered = 1;
      e.chosen = 1 + (i * 3) % 5;  // right or wrong alike
    }
    DoneTable[DoneIndex(e.ticket, e.question)] = 1;
    drawn.insert({e.ticket, e.question});
  }
  StudyState.SheetBuilt = 1;
  StudyState.Mode = Exam;
  StudyState.ExamIndex = answered < ExamLength ? answered + 1 : ExamLength;
  StudyState.CurrentTicket = static_cast<std::uint16_t>(ExamSheet[StudyState.ExamIndex].ticket);
  StudyState.CurrentQuestion = static_cast<std::uint16_t>(ExamSheet[StudyState.ExamIndex].question);
  StudyState.ElapsedSeconds = 47;
  return drawn;
}

inline void ExpectSheetCleared() {
  for (int i = 0; i <= ExamLength; ++i) {
    const ExamEntry& e = ExamSheet[i];
    EXPECT_EQ(e.ticket, 0) << "entry " << i;
    EXPECT_EQ(e.question, 0) << "entry " << i;
    EXPECT_EQ(e.chosen, 0) << "entry " << i;
    EXPECT_EQ(e.right, 0) << "entry " << i;
    EXPECT_EQ(e.answered, 0) << "entry " << i;
  }
}

inline void ExpectIdleState() {
  EXPECT_EQ(StudyState.Mode, Idle);
  EXPECT_EQ(Current(), Position(0, 0));
  EXPECT_EQ(StudyState.ExamIndex, 0);
  EXPECT_EQ(StudyState.ElapsedSeconds, 0);
  EXPECT_EQ(StudyState.SheetBuilt, 0);
  EXPECT_EQ(TheAnswerCursor.selected, 0);
  ExpectSheetCleared();
}

// One class for the done table, study state and navigation tests alike (gtest
// needs one fixture class per suite across files); the records are reset
// before every test (support/process_reset.h).
class StudyTest : public ::testing::Test {};
