// The exam draw: which questions an exam sheet holds, the tickets it draws
// again, and when it clears the done table first.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bank/question_bank.h"
#include "platform/headless/headless_device.h"
#include "settings/settings.h"
#include "study/answer_evaluation.h"
#include "study/done_table.h"
#include "study/exam_clock.h"
#include "study/exam_draw.h"
#include "study/navigation.h"
#include "study/screen_records.h"
#include "study/study_state.h"
#include "support/case_names.h"
#include "support/content_fixture.h"
#include "support/study_records.h"

namespace {

class ExamDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings.time_max = 2;
    Settings.nExamRules = 0;  // the handheld's exam
  }
};

TEST_F(ExamDrawTest, AllOpenPutsQuestionIAtEntryIFromTheQueuedTickets) {
  std::vector<int> tickets = SpreadTickets();
  QueueTickets(tickets);
  BuildExamSheet();

  std::set<std::pair<int, int>> pairs;
  for (int i = 1; i <= ExamLength; ++i) {
    const ExamEntry& e = ExamSheet[i];
    EXPECT_EQ(e.question, i);
    EXPECT_EQ(e.ticket, tickets[i]) << "entry " << i;
    EXPECT_EQ(e.right, KeyOf(e.ticket, e.question));
    EXPECT_EQ(e.chosen, 0);
    EXPECT_EQ(e.answered, 0);
    EXPECT_EQ(DoneTable[DoneIndex(e.ticket, e.question)], 1);
    pairs.insert({e.ticket, e.question});
  }
  EXPECT_EQ(pairs.size(), 20u);
  EXPECT_EQ(DoneCount(), 20);
  EXPECT_TRUE(Device().randomQueue.empty());
  EXPECT_TRUE(Device().messageBoxes.empty());
  EXPECT_EQ(StudyState.CurrentTicket, tickets[1]);
  EXPECT_EQ(StudyState.CurrentQuestion, 1);
  EXPECT_EQ(StudyState.ExamIndex, 0);
  EXPECT_EQ(StudyState.SheetBuilt, 1);
}

TEST_F(ExamDrawTest, EveryTicketCanComeUpAndDoneTicketsAreDrawnAgain) {
  // Tickets 1 and 40 are the ends of the formula; a done ticket is redrawn.
  DoneTable[DoneIndex(40, 1)] = 1;
  QueueTicket(40);
  QueueTicket(1);
  QueueTicket(40);  // entry 2
  BuildExamSheet();
  EXPECT_EQ(ExamSheet[1].ticket, 1);
  EXPECT_EQ(ExamSheet[2].ticket, 40);
}

TEST_F(ExamDrawTest, ExhaustedPositionsAreReplacedWithoutRepeatingAPair) {
  // Positions 5 and 15 done in every ticket; entry 5 first tries R 4 (5 or 15,
  // both exhausted), then R 6 (7 or 17 by the 15-bit value).
  for (int t = 1; t <= 40; ++t) DoneTable[DoneIndex(t, 5)] = DoneTable[DoneIndex(t, 15)] = 1;
  // Peek at the 15-bit values the draw will get: the first decides between the
  // two exhausted positions, the next two pick the halves of the replacements.
  crt::srand(777);
  crt::rand();
  int secondHalf = crt::rand();
  int thirdHalf = crt::rand();
  crt::srand(777);
  int expected5 = 7 + (secondHalf >= 16384 ? 10 : 0);
  int expected15 = 9 + (thirdHalf >= 16384 ? 10 : 0);

  std::vector<int> tickets = SpreadTickets();
  for (int i = 1; i <= ExamLength; ++i) {
    if (i == 5) Device().randomQueue.insert(Device().randomQueue.end(), {104, 1006});
    if (i == 15) Device().randomQueue.push_back(2008);
    // The entry that takes the replacement's question first draws the ticket
    // entry 5 already took: drawn questions are done at once.
    if (i == expected5) QueueTicket(tickets[5]);
    QueueTicket(tickets[i]);
  }
  BuildExamSheet();

  EXPECT_EQ(ExamSheet[5].question, expected5);
  EXPECT_EQ(ExamSheet[15].question, expected15);
  EXPECT_EQ(ExamSheet[expected5].ticket, tickets[expected5]);
  std::set<std::pair<int, int>> pairs;
  for (int i = 1; i <= ExamLength; ++i) {
    pairs.insert({ExamSheet[i].ticket, ExamSheet[i].question});
    if (i != 5 && i != 15) {
      EXPECT_EQ(ExamSheet[i].question, i);
    }
    EXPECT_EQ(ExamSheet[i].right, KeyOf(ExamSheet[i].ticket, ExamSheet[i].question));
  }
  EXPECT_EQ(pairs.size(), 20u);
  EXPECT_EQ(DoneCount(), 80 + 20);
  EXPECT_TRUE(Device().randomQueue.empty());
}

TEST_F(ExamDrawTest, PositionExhaustedOnlyWhenAllFortyTicketsAreDone) {
  for (int t = 1; t <= 40; ++t) DoneTable[DoneIndex(t, 9)] = 1;
  for (int t = 1; t <= 39; ++t) DoneTable[DoneIndex(t, 10)] = 1;
  for (int t = 2; t <= 40; ++t) DoneTable[DoneIndex(t, 11)] = 1;
  EXPECT_EQ(PositionExhausted(9), 1);
  EXPECT_EQ(PositionExhausted(10), 0);
  EXPECT_EQ(PositionExhausted(11), 0);
  EXPECT_EQ(PositionExhausted(12), 0);
}

struct OpenCase {
  int open;
  bool cleared;
};

class ExamDrawThresholdTest : public ExamDrawTest,
                              public ::testing::WithParamInterface<OpenCase> {};

TEST_P(ExamDrawThresholdTest, ClearsOnlyBelowTwentyOpen) {
  // One open question per position (ticket 2i at position i), the last ones
  // left out for the short table.
  SetAll(1);
  std::set<std::pair<int, int>> open;
  for (int i = 1; i <= GetParam().open; ++i) {
    DoneTable[DoneIndex(2 * i, i)] = 0;
    open.insert({2 * i, i});
  }
  BuildExamSheet();

  std::set<std::pair<int, int>> drawn;
  for (int i = 1; i <= ExamLength; ++i) drawn.insert({ExamSheet[i].ticket, ExamSheet[i].question});
  EXPECT_EQ(drawn.size(), 20u);
  if (GetParam().cleared) {
    ASSERT_EQ(Device().messageBoxes.size(), 1u);
    EXPECT_EQ(Utf8(Device().messageBoxes[0].text), "Буфер ответов переполнен и будет очищен.");
    EXPECT_EQ(Utf8(Device().messageBoxes[0].caption), "Информация");
    EXPECT_EQ(DoneCount(), 20);
    for (int i = 1; i <= ExamLength; ++i) EXPECT_EQ(ExamSheet[i].question, i);
  } else {
    EXPECT_TRUE(Device().messageBoxes.empty());
    EXPECT_EQ(drawn, open);
    EXPECT_EQ(DoneCount(), 800);
  }
}

INSTANTIATE_TEST_SUITE_P(OpenQuestions, ExamDrawThresholdTest,
                         ::testing::Values(OpenCase{19, true}, OpenCase{20, false}));

struct LengthCase {
  std::int32_t stored;
  std::int32_t used;
};

class ExamLengthTest : public ExamDrawTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(ExamLengthTest, ZeroOrNegativeLengthBecomesTwoMinutes) {
  Settings.time_max = GetParam().stored;
  BuildExamSheet();
  EXPECT_EQ(Settings.time_max, GetParam().used);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ExamLengthTest,
                         ::testing::Values(LengthCase{0, 2}, LengthCase{-1, 2},
                                           LengthCase{-2147483647 - 1, 2}, LengthCase{1, 1},
                                           LengthCase{25, 25}));

}  // namespace
