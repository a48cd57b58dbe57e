// Training navigation (sequential and random, next and previous, the start of
// a training) and the steps through an exam sheet.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/device_seam.h"
#include "platform/headless/headless_device.h"
#include "settings/settings.h"
#include "study/done_table.h"
#include "study/exam_clock.h"
#include "study/navigation.h"
#include "study/screen_records.h"
#include "study/study_state.h"
#include "support/case_names.h"
#include "support/content_fixture.h"
#include "support/message_boxes.h"
#include "support/study_records.h"

namespace {

// Writes {6, 11} as "6-11". TrainingTitle builds on the same text, so its form has to match the
// ticket and question part of the title LoadQuestion sets.
std::string PositionName(const Position& p) {
  return std::to_string(p.first) + "-" + std::to_string(p.second);
}

// The title LoadQuestion gives a training question: proof that it was loaded.
std::u16string TrainingTitle(const Position& p) { return Wide("Билет " + PositionName(p)); }

// The question text followed by five answers, the same for every question, so the title alone
// tells which one was loaded.
const std::vector<std::string> FiveAnswerQuestion = {"Question", "Answer 1", "Answer 2",
                                                     "Answer 3", "Answer 4", "Answer 5"};

// Most tests that load something write just the one question they expect to land on.
void WriteQuestionFile(const ContentFolder& content, int t, int q) {
  content.WriteQuestion(t, q, FiveAnswerQuestion);
}

// ---- Navigation: sequential training ----------------------------------------------

struct SequentialCase {
  const char* name;
  Position from;
  int direction;
  // Marked done before the step. The test counts these through a set, so a position listed twice
  // would still count once.
  std::vector<Position> done;
  Position to;
};

// The base SetUp runs first, so the mode and the in-order setting chosen here are the ones the
// step sees.
class NavigationSequentialTest : public StudyTest,
                                 public ::testing::WithParamInterface<SequentialCase> {
 protected:
  void SetUp() override {
    StudyTest::SetUp();
    StudyState.Mode = Training;
    Settings.nSerialB = 1;
  }
};

// One step in order from a given position, with the done questions passed over. The step must show
// no message, leave the done marks as they were and not touch the random generator.
TEST_P(NavigationSequentialTest, WrapsBothWaysAndSkipsDoneQuestions) {
  const SequentialCase& c = GetParam();
  MarkDone(c.done);
  StudyState.CurrentTicket = static_cast<std::uint16_t>(c.from.first);
  StudyState.CurrentQuestion = static_cast<std::uint16_t>(c.from.second);
  // Seeding, drawing one value and seeding again tells what rand() gives next without using it up.
  // If AdvancePosition drew even once, the rand() after it would give the second value of the
  // sequence instead.
  crt::srand(99);
  int nextRand = crt::rand();
  crt::srand(99);

  AdvancePosition(c.direction);

  EXPECT_EQ(PositionName(Current()), PositionName(c.to));
  EXPECT_TRUE(Device().messageBoxes.empty());
  // Neither marks nor clears: the question stepped away from stays open if it was open.
  EXPECT_EQ(DoneCount(), static_cast<int>(std::set<Position>(c.done.begin(), c.done.end()).size()));
  EXPECT_EQ(crt::rand(), nextRand);  // in order, nothing is drawn
}

// All twenty questions of a ticket, so that a step has to cross the ticket from end to end.
std::vector<Position> WholeTicket(int t) {
  std::vector<Position> p;
  for (int q = 1; q <= 20; ++q) p.push_back({t, q});
  return p;
}

// Gives 799 of the 800 positions, leaving one question to be found.
std::vector<Position> AllBut(Position open) {
  std::vector<Position> p;
  for (int t = 1; t <= 40; ++t)
    for (int q = 1; q <= 20; ++q)
      if (Position(t, q) != open) p.push_back({t, q});
  return p;
}

// The last two cases go furthest. From 9-9, with everything else done, the search passes 799 done
// questions and comes back to 9-9 itself. From 3-5 backward, the open 3-6 lies one place ahead, so
// it is reached only after wrapping below 1-1 and coming down through all later tickets. A search
// that gave up before a full round would fail both.
INSTANTIATE_TEST_SUITE_P(
    Moves, NavigationSequentialTest,
    ::testing::Values(
        SequentialCase{"LastToFirst", {40, 20}, Forward, {}, {1, 1}},
        SequentialCase{"FirstToLast", {1, 1}, Backward, {}, {40, 20}},
        SequentialCase{"BackIntoPreviousTicket", {5, 1}, Backward, {}, {4, 20}},
        SequentialCase{"ForwardIntoNextTicket", {5, 20}, Forward, {}, {6, 1}},
        SequentialCase{"ForwardInTicket", {7, 3}, Forward, {}, {7, 4}},
        SequentialCase{"BackInTicket", {7, 3}, Backward, {}, {7, 2}},
        SequentialCase{"LeavesAnOpenCurrentQuestion", {7, 3}, Forward, {{7, 2}}, {7, 4}},
        SequentialCase{"LeavesADoneCurrentQuestion", {7, 3}, Backward, {{7, 3}}, {7, 2}},
        SequentialCase{
            "SkipsDoneForwardOverTheWrap", {40, 19}, Forward, {{40, 20}, {1, 1}, {1, 2}}, {1, 3}},
        SequentialCase{"SkipsDoneBackwardOverTheWrap",
                       {1, 2},
                       Backward,
                       {{1, 1}, {40, 20}, {40, 19}},
                       {40, 18}},
        SequentialCase{"SkipsAWholeTicket", {9, 20}, Forward, WholeTicket(10), {11, 1}},
        SequentialCase{"SkipsAWholeTicketBackward", {11, 1}, Backward, WholeTicket(10), {9, 20}},
        SequentialCase{"OnlyOpenQuestionIsTheCurrentOne", {9, 9}, Forward, AllBut({9, 9}), {9, 9}},
        SequentialCase{"OnlyOpenQuestionFoundBackward", {3, 5}, Backward, AllBut({3, 6}), {3, 6}}),
    CaseName());

struct AllDoneCase {
  const char* name;
  Position from;
  int direction;
  Position to;
};

// The mode and order are set in the test body, since this fixture adds nothing to StudyTest.
class NavigationAllDoneTest : public StudyTest,
                              public ::testing::WithParamInterface<AllDoneCase> {};

// With all 800 done there is nothing to skip to. The step shows the message, clears the table and
// then moves by exactly one position, so 12-20 forward gives 13-1 and not the start of the first
// ticket.
TEST_P(NavigationAllDoneTest, MessageThenTheVeryNextPosition) {
  StudyState.Mode = Training;
  Settings.nSerialB = 1;
  SetAll(1);
  StudyState.CurrentTicket = static_cast<std::uint16_t>(GetParam().from.first);
  StudyState.CurrentQuestion = static_cast<std::uint16_t>(GetParam().from.second);
  // Stays -1 if the message box handler is never called, which no real count can equal.
  int doneWhileShown = -1;
  // Runs while the box is up, and so catches the order of things: the table must still be full
  // when the user reads the message, and be cleared only after it is answered.
  Device().answerMessageBox = [&](const MessageBoxRecord&) {
    doneWhileShown = DoneCount();
    return IDOK;
  };

  AdvancePosition(GetParam().direction);

  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  ExpectMessageBox(Device().messageBoxes[0], FullBufferText, u"Информация");
  EXPECT_EQ(doneWhileShown, 800);
  EXPECT_EQ(CountOpenQuestions(), 800);
  EXPECT_EQ(PositionName(Current()), PositionName(GetParam().to));
}

INSTANTIATE_TEST_SUITE_P(Directions, NavigationAllDoneTest,
                         ::testing::Values(AllDoneCase{"Forward", {12, 20}, Forward, {13, 1}},
                                           AllDoneCase{"Backward", {12, 1}, Backward, {11, 20}},
                                           AllDoneCase{"ForwardWrap", {40, 20}, Forward, {1, 1}}),
                         CaseName());

// Crosses both orders of training with one open question or none, because the search for an open
// question differs between them while the rule for clearing does not.
struct OpenLeftCase {
  const char* name;
  bool sequential;
  bool oneOpen;
};

class NavigationOpenLeftTest : public StudyTest,
                               public ::testing::WithParamInterface<OpenLeftCase> {};

// One open question is enough to keep the table. At random this means drawing until 22-17 comes
// up: a % 10 must be 1, b % 10 from 6 to 8, c % 10 must be 6 and d in the upper half. That is 3
// chances in 2000 per attempt, so several hundred attempts are normal.
TEST_P(NavigationOpenLeftTest, TrainingClearsOnlyWhenNoQuestionIsOpen) {
  StudyState.Mode = Training;
  Settings.nSerialB = GetParam().sequential ? 1 : 0;
  SetAll(1);
  const Position last(22, 17);
  if (GetParam().oneOpen) DoneTable[DoneIndex(last.first, last.second)] = 0;
  StudyState.CurrentTicket = 5;
  StudyState.CurrentQuestion = 5;

  AdvancePosition(Forward);

  if (GetParam().oneOpen) {
    EXPECT_TRUE(Device().messageBoxes.empty());
    EXPECT_EQ(PositionName(Current()), PositionName(last));
    // Reaching the last open question does not mark it done, so it is still counted as open.
    EXPECT_EQ(CountOpenQuestions(), 1);
  } else {
    ASSERT_EQ(Device().messageBoxes.size(), 1u);
    ExpectMessageBox(Device().messageBoxes[0], FullBufferText, u"Информация");
    EXPECT_EQ(CountOpenQuestions(), 800);
  }
  // The branch for a cleared table does not name a position, since at random any may follow. These
  // bounds are what is checked of it there.
  EXPECT_GE(StudyState.CurrentTicket, 1);
  EXPECT_LE(StudyState.CurrentTicket, 40);
  EXPECT_GE(StudyState.CurrentQuestion, 1);
  EXPECT_LE(StudyState.CurrentQuestion, 20);
}

INSTANTIATE_TEST_SUITE_P(Cases, NavigationOpenLeftTest,
                         ::testing::Values(OpenLeftCase{"SequentialOneOpen", true, true},
                                           OpenLeftCase{"SequentialNoneOpen", true, false},
                                           OpenLeftCase{"RandomOneOpen", false, true},
                                           OpenLeftCase{"RandomNoneOpen", false, false}),
                         CaseName());

// ---- Navigation: random training -----------------------------------------------------

// The position one attempt of random training makes of four 15-bit values.
Position RandomAttempt(int a, int b, int c, int d) {
  int tens = (b % 10) / 3;  // 0, 0, 0, 1, 1, 1, 2, 2, 2, 3
  // For example 12, 7, 5, 20000: 12 % 10 is 2 and 7 / 3 is 2, so the ticket is 2 + 20 + 1 = 23; 5
  // + 1 + 10 gives question 16. A tens digit of 3 comes from one remainder in ten, the others from
  // three each, so tickets 31 to 40 are drawn less often.
  return {a % 10 + 10 * tens + 1, c % 10 + 1 + (d >= 16384 ? 10 : 0)};
}

// Tests of random training predict each draw: Peek reads the values ahead, RandomAttempt turns
// them into positions, and the step is then compared with these.
class NavigationRandomTest : public StudyTest {
 protected:
  void SetUp() override {
    StudyTest::SetUp();
    StudyState.Mode = Training;
    Settings.nSerialB = 0;
  }
  // The next n values the generator gives after srand(seed).
  static std::vector<int> Peek(unsigned seed, int n) {
    crt::srand(seed);
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(crt::rand());
    // Puts the generator back to the start of the sequence. Without it the code under test would
    // draw the values after the peeked ones and no prediction would hold.
    crt::srand(seed);
    return v;
  }
};

// The first two attempts hit done questions and are thrown away, the third is taken. Thirteen
// values are peeked: twelve for the three attempts and one to show where the drawing stopped.
TEST_F(NavigationRandomTest, EachAttemptDrawsFourValuesAndDoneQuestionsAreDrawnAgain) {
  const unsigned seed = 2024;
  std::vector<int> r = Peek(seed, 13);
  Position first = RandomAttempt(r[0], r[1], r[2], r[3]);
  Position second = RandomAttempt(r[4], r[5], r[6], r[7]);
  Position third = RandomAttempt(r[8], r[9], r[10], r[11]);
  ASSERT_NE(first, second);
  // If the third attempt repeated the second, it would be done too and a fourth would follow, so
  // the seed must give different positions here. A seed that does not fits the test badly and
  // stops it early.
  ASSERT_NE(second, third);
  MarkDone({first, second});

  StudyState.CurrentTicket = 3;
  StudyState.CurrentQuestion = 3;
  AdvancePosition(Forward);

  EXPECT_EQ(PositionName(Current()), PositionName(third));
  EXPECT_EQ(crt::rand(), r[12]);  // exactly three attempts of four values
}

// Pins the first attempt's fourth value, which decides between questions 1 to 10 and 11 to 20.
struct HalfCase {
  const char* name;
  int d;  // the fourth value of the first attempt
  bool upperHalf;
};

class NavigationRandomHalfTest : public NavigationRandomTest,
                                 public ::testing::WithParamInterface<HalfCase> {};

// The generator cannot be told what to return, so the test looks for a seed that happens to give
// the wanted fourth value, then lets a real step draw from it.
TEST_P(NavigationRandomHalfTest, FourthValueFromHalfTheRangeUpPicksQuestionsElevenToTwenty) {
  // A seed whose fourth value is exactly the one asked for.
  unsigned seed = 0;
  std::vector<int> r;
  // Peek seeds again before it returns, so on leaving the loop the generator stands at the start
  // of the matching sequence and the step below draws exactly these four values.
  for (;; ++seed) {
    r = Peek(seed, 4);
    if (r[3] == GetParam().d) break;
    // Ends the search with a failure if no seed fits, where the loop alone would never stop.
    ASSERT_LT(seed, 1u << 24);
  }
  AdvancePosition(Forward);
  // With no question marked done the first attempt is taken. If the third value ends in 4, the
  // question is 5 in the lower half and 15 in the upper.
  EXPECT_EQ(StudyState.CurrentQuestion, r[2] % 10 + 1 + (GetParam().upperHalf ? 10 : 0));
  EXPECT_EQ(StudyState.CurrentQuestion > 10, GetParam().upperHalf);
}

// 16383 and 16384 lie on either side of the threshold; 0 and 32767 are the ends of the 15-bit
// range.
INSTANTIATE_TEST_SUITE_P(Bounds, NavigationRandomHalfTest,
                         ::testing::Values(HalfCase{"BelowHalf", 16383, false},
                                           HalfCase{"Half", 16384, true},
                                           HalfCase{"Top", 32767, true},
                                           HalfCase{"Zero", 0, false}),
                         CaseName());

// GoPrevious keeps no trail of visited questions in random training: it makes a fresh draw, then
// loads and repaints like a step forward.
TEST_F(NavigationRandomTest, PreviousDrawsAtRandomLikeNext) {
  const unsigned seed = 777;
  std::vector<int> r = Peek(seed, 5);
  Position drawn = RandomAttempt(r[0], r[1], r[2], r[3]);
  // A step back in order would leave this question; at random it may come up again.
  Position from = drawn;
  StudyState.CurrentTicket = static_cast<std::uint16_t>(from.first);
  StudyState.CurrentQuestion = static_cast<std::uint16_t>(from.second);
  // Needed for GoPrevious to act at all; with 0 it would return without moving.
  StudyState.DataReady = 1;
  ContentFolder content;
  WriteQuestionFile(content, drawn.first, drawn.second);

  GoPrevious();

  // The same question can come up again at once while it is open.
  EXPECT_EQ(PositionName(Current()), PositionName(drawn));
  // The fifth value is still unused, so the step took a single attempt of four, although the draw
  // fell on the current question.
  EXPECT_EQ(crt::rand(), r[4]);
  ASSERT_EQ(Headless().titles.size(), 1u);
  EXPECT_EQ(Utf8(Headless().titles[0]), Utf8(TrainingTitle(drawn)));
  EXPECT_EQ(Headless().repaints, 1);
  EXPECT_TRUE(Device().sleeps.empty());
}

// Both runs start from the same seed, so any influence of the direction on the draw would make the
// two lists differ.
TEST_F(NavigationRandomTest, BackwardAndForwardStepsDrawTheSame) {
  std::vector<Position> forward, backward;
  for (int direction : {Forward, Backward}) {
    crt::srand(4242);
    auto& out = direction == Forward ? forward : backward;
    for (int i = 0; i < 50; ++i) {
      AdvancePosition(direction);
      out.push_back(Current());
    }
  }
  EXPECT_EQ(forward, backward);
  std::set<Position> distinct(forward.begin(), forward.end());
  // Guards against two lists that agree only because the position hardly moves. Some repeats among
  // the 50 are allowed, since a question that stays open can be drawn again.
  EXPECT_GT(distinct.size(), 40u);
}

// Checks the shares that follow from RandomAttempt: 3% for each of tickets 1 to 30, 1% for each of
// 31 to 40, and 5% for each question. The fixed seed keeps the counts the same from run to run.
TEST_F(NavigationRandomTest, TicketsAbove30ComeUpAThirdAsOften) {
  crt::srand(31337);
  const int steps = 60000;
  std::map<int, int> tickets, questions;
  for (int i = 0; i < steps; ++i) {
    AdvancePosition(Forward);
    ++tickets[StudyState.CurrentTicket];
    ++questions[StudyState.CurrentQuestion];
  }
  // These size checks have to come before the loops below, because tickets[t] on a map adds a
  // missing key with 0 and would hide the gap.
  ASSERT_EQ(tickets.size(), 40u);
  ASSERT_EQ(tickets.begin()->first, 1);
  ASSERT_EQ(tickets.rbegin()->first, 40);
  ASSERT_EQ(questions.size(), 20u);
  ASSERT_EQ(questions.begin()->first, 1);
  ASSERT_EQ(questions.rbegin()->first, 20);

  double low = 0, high = 0;
  for (int t = 1; t <= 30; ++t) {
    low += tickets[t];
    // 60000 steps give about 1800 for each of these tickets, with 450 allowed either way.
    EXPECT_NEAR(tickets[t], steps * 0.03, steps * 0.03 * 0.25) << "ticket " << t;
  }
  for (int t = 31; t <= 40; ++t) {
    high += tickets[t];
    // About 600 are expected here, with 180 either way; the smaller count scatters more, hence the
    // wider share.
    EXPECT_NEAR(tickets[t], steps * 0.01, steps * 0.01 * 0.3) << "ticket " << t;
  }
  // Compares the averages per ticket, not the sums, as the groups have 10 and 30 tickets. Expected
  // is 600 / 1800, a third.
  double ratio = (high / 10) / (low / 30);
  EXPECT_GT(ratio, 0.25);
  EXPECT_LT(ratio, 0.42);
  for (int q = 1; q <= 20; ++q)
    EXPECT_NEAR(questions[q], steps / 20.0, steps / 20.0 * 0.2) << "question " << q;
  EXPECT_EQ(CountOpenQuestions(), 800);  // stepping alone marks nothing
}

// ---- Navigation: GoNext, GoPrevious ---------------------------------------------------

enum class Call { Next, NextWithPause, Previous };

// The argument of GoNext asks for the 300 ms pause before the step; GoPrevious has no such choice.
void Invoke(Call call) {
  switch (call) {
    case Call::Next:
      GoNext(0);
      break;
    case Call::NextWithPause:
      GoNext(1);
      break;
    case Call::Previous:
      GoPrevious();
      break;
  }
}

struct StepCase {
  const char* name;
  Call call;
  // The exact pauses expected, in order; an empty list means the step must not sleep at all.
  std::vector<DWORD> sleeps;
  Position to;  // from 6-10
};

class NavigationStepTest : public StudyTest, public ::testing::WithParamInterface<StepCase> {};

// A step in order from 6-10 through the public calls, checked down to the order of what the user
// would notice.
TEST_P(NavigationStepTest, PausesOnlyWhenAskedThenLoadsAndRepaints) {
  ContentFolder content;
  WriteQuestionFile(content, GetParam().to.first, GetParam().to.second);
  StudyState.DataReady = 1;
  StudyState.Mode = Training;
  Settings.nSerialB = 1;
  StudyState.CurrentTicket = 6;
  StudyState.CurrentQuestion = 10;

  Invoke(GetParam().call);

  EXPECT_EQ(Device().sleeps, GetParam().sleeps);
  EXPECT_EQ(PositionName(Current()), PositionName(GetParam().to));
  // Builds the whole event log, for example "sleep 300", the title of 6-11, "repaint". Comparing
  // the full list catches a wrong order as well as a second title or repaint.
  std::vector<std::string> expected;
  for (DWORD ms : GetParam().sleeps) expected.push_back("sleep " + std::to_string(ms));
  expected.push_back("title " + Utf8(TrainingTitle(GetParam().to)));
  expected.push_back("repaint");
  EXPECT_EQ(Headless().events, expected);  // the pause comes before the next question
  EXPECT_TRUE(Device().messageBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, NavigationStepTest,
    ::testing::Values(StepCase{"NextWithoutPause", Call::Next, {}, {6, 11}},
                      StepCase{"NextWithPause", Call::NextWithPause, {300}, {6, 11}},
                      StepCase{"Previous", Call::Previous, {}, {6, 9}}),
    CaseName());

struct InertCase {
  const char* name;
  StudyMode mode;
  int dataReady;
  Call call;
};

// Covers the two conditions under which the step calls must do nothing: no mode running, or the
// data not ready.
class NavigationInertTest : public StudyTest, public ::testing::WithParamInterface<InertCase> {};

// Not even the pause may happen, so a refused GoNext(1) returns at once without sleeping.
TEST_P(NavigationInertTest, DoesNothingAtAll) {
  StudyState.Mode = GetParam().mode;
  StudyState.DataReady = GetParam().dataReady;
  Settings.nSerialB = 1;
  StudyState.CurrentTicket = 6;
  StudyState.CurrentQuestion = 10;
  // Gives the exam entries to step through, so that standing still is due to DataReady being 0 and
  // not to an empty sheet.
  if (GetParam().mode == Exam) FillSheet(3);
  // Read after FillSheet, so that anything the sheet changes belongs to the starting state and not
  // to the step.
  Position before = Current();
  int indexBefore = StudyState.ExamIndex;

  Invoke(GetParam().call);

  EXPECT_EQ(Current(), before);
  EXPECT_EQ(StudyState.ExamIndex, indexBefore);
  EXPECT_EQ(StudyState.Mode, GetParam().mode);
  EXPECT_TRUE(Headless().events.empty());
  EXPECT_EQ(Headless().repaints, 0);
  EXPECT_TRUE(Headless().titles.empty());
  EXPECT_TRUE(Device().sleeps.empty());
  EXPECT_TRUE(Device().messageBoxes.empty());
}

// Each case breaks one condition only: the idle ones have the data ready, and the others run a
// mode but have DataReady 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, NavigationInertTest,
    ::testing::Values(InertCase{"IdleNext", Idle, 1, Call::Next},
                      InertCase{"IdleNextWithPause", Idle, 1, Call::NextWithPause},
                      InertCase{"IdlePrevious", Idle, 1, Call::Previous},
                      InertCase{"NotReadyTrainingNext", Training, 0, Call::NextWithPause},
                      InertCase{"NotReadyExamPrevious", Exam, 0, Call::Previous}),
    CaseName());

// A full table would bring up the message and be cleared in training. When idle, AdvancePosition
// must leave the table alone too, in both directions.
TEST_F(StudyTest, NavigationIdleAdvanceMovesNothing) {
  StudyState.CurrentTicket = 6;
  StudyState.CurrentQuestion = 10;
  SetAll(1);
  AdvancePosition(Forward);
  AdvancePosition(Backward);
  EXPECT_EQ(Current(), Position(6, 10));
  EXPECT_TRUE(Device().messageBoxes.empty());
  EXPECT_EQ(DoneCount(), 800);
}

// ---- Navigation: the exam sheet ---------------------------------------------------------

struct ExamStepCase {
  const char* name;
  int fromIndex;
  int direction;
  int toIndex;
};

// A limit of 2 minutes; the elapsed time stays under it, so that these steps move and do not end
// the exam.
class NavigationExamTest : public StudyTest, public ::testing::WithParamInterface<ExamStepCase> {
 protected:
  void SetUp() override {
    StudyTest::SetUp();
    Settings.time_max = 2;
  }
};

// Unlike training, the exam neither skips done questions nor wraps: the index goes up or down by
// one and is held within 1 to 20. The current ticket and question follow the entry it lands on.
TEST_P(NavigationExamTest, MovesThroughEntriesAndStopsAtTheEnds) {
  FillSheet(7);  // answered entries are visited like the others
  // A copy of the table's contents and not just a count, so that one mark set and another removed
  // would also be noticed.
  std::vector<std::uint8_t> doneBefore(DoneTable, DoneTable + QuestionCount + 1);
  StudyState.ExamIndex = GetParam().fromIndex;

  AdvancePosition(GetParam().direction);

  const ExamEntry& e = ExamSheet[GetParam().toIndex];
  EXPECT_EQ(StudyState.ExamIndex, GetParam().toIndex);
  EXPECT_EQ(Current(), Position(e.ticket, e.question));
  EXPECT_EQ(StudyState.Mode, Exam);
  EXPECT_EQ(std::vector<std::uint8_t>(DoneTable, DoneTable + QuestionCount + 1), doneBefore);
}

// Index 0 is the state before the first question is shown, from which a step forward leads to
// entry 1. Entries are numbered from 1.
INSTANTIATE_TEST_SUITE_P(Steps, NavigationExamTest,
                         ::testing::Values(ExamStepCase{"FirstStepAfterTheDraw", 0, Forward, 1},
                                           ExamStepCase{"Forward", 5, Forward, 6},
                                           ExamStepCase{"ForwardOntoAnAnswered", 2, Forward, 3},
                                           ExamStepCase{"Backward", 9, Backward, 8},
                                           ExamStepCase{"StaysOnTwenty", 20, Forward, 20},
                                           ExamStepCase{"StaysOnOne", 1, Backward, 1}),
                         CaseName());

// At the last entry the index stays, yet GoNext still loads and repaints. The title carries the
// place on the sheet, 20, where training shows the ticket and question.
TEST_F(StudyTest, NavigationExamNextAtTwentyReloadsAndRepaintsIt) {
  ContentFolder content;
  Settings.time_max = 2;
  FillSheet(3);
  WriteQuestionFile(content, ExamSheet[20].ticket, ExamSheet[20].question);
  StudyState.DataReady = 1;
  StudyState.ExamIndex = 20;

  GoNext(0);

  EXPECT_EQ(StudyState.ExamIndex, 20);
  EXPECT_EQ(Current(), Position(ExamSheet[20].ticket, ExamSheet[20].question));
  EXPECT_EQ(Headless().events, (std::vector<std::string>{"title Вопрос 20", "repaint"}));
}

// The two ways a step can find the exam over: all twenty answered with time left, or time over
// with some unanswered.
struct ExamEndCase {
  const char* name;
  int answered;
  std::int32_t elapsed;
};

class NavigationExamEndTest : public StudyTest,
                              public ::testing::WithParamInterface<ExamEndCase> {};

// GoNext checks for the end before moving on: the mode becomes idle, the report is shown, and no
// further question is loaded or painted.
TEST_P(NavigationExamEndTest, AStepEndsTheExamAndNothingIsLoaded) {
  Settings.time_max = 2;
  std::set<Position> drawn = FillSheet(GetParam().answered);
  StudyState.ElapsedSeconds = GetParam().elapsed;
  StudyState.DataReady = 1;
  StudyState.ExamIndex = 10;
  // A running clock, as in a real exam, so that the empty timer list at the end shows that
  // finishing the exam stopped it.
  ExamTimerId = SetTimer(MainWindow, ExamClockTimer, 1000, OnExamTick);
  Headless().events.clear();

  GoNext(1);

  EXPECT_EQ(StudyState.Mode, Idle);
  EXPECT_EQ(Device().sleeps, (std::vector<DWORD>{300, 300}));  // the step's, the report's
  ASSERT_EQ(Headless().comments.size(), 1u);                       // the report
  EXPECT_EQ(Headless().repaints, 0);
  EXPECT_TRUE(Headless().titles.empty());
  EXPECT_TRUE(Device().timers.empty());
  ExpectIdleState();
  // Only answered questions keep their done mark. With the time over after 12 answers, 12 of the
  // drawn ones are still marked and the other 8 are open for later.
  int stillDone = 0;
  for (auto [t, q] : drawn) stillDone += DoneTable[DoneIndex(t, q)];
  EXPECT_EQ(stillDone, GetParam().answered);
}

INSTANTIATE_TEST_SUITE_P(Ends, NavigationExamEndTest,
                         ::testing::Values(ExamEndCase{"AllAnswered", 20, 30},
                                           ExamEndCase{"TimeOver", 12, 121}),
                         CaseName());

// The other side of the limit from the 121-second case: at exactly 2 * 60 seconds, with 4
// answered, the exam goes on and moves from entry 5 to 6.
TEST_F(StudyTest, NavigationExamAtTheTimeLimitStillMoves) {
  ContentFolder content;
  Settings.time_max = 2;
  FillSheet(4);
  WriteQuestionFile(content, ExamSheet[6].ticket, ExamSheet[6].question);
  StudyState.ElapsedSeconds = 120;  // not yet over: more than 120 ends it
  StudyState.DataReady = 1;
  StudyState.ExamIndex = 5;

  GoNext(0);

  EXPECT_EQ(StudyState.Mode, Exam);
  EXPECT_EQ(StudyState.ExamIndex, 6);
  EXPECT_EQ(Headless().repaints, 1);
}

// ---- Navigation: starting a training -------------------------------------------------------

struct StartCase {
  const char* name;
  // Decides whether nBiletBeg counts: with 0 the training starts at ticket 1 whatever the other
  // option says.
  std::int32_t nBeg;
  // The ticket to start at, brought into 1 to 40 for the start only; the stored option is left as
  // it was, even when out of range.
  std::int32_t nBiletBeg;
  std::vector<Position> done;
  Position to;
};

class NavigationStartTrainingTest : public StudyTest,
                                    public ::testing::WithParamInterface<StartCase> {};

// The start is question 1 of the start ticket if that is open, otherwise the next open one in
// order. The first question is loaded and painted once, without a pause.
TEST_P(NavigationStartTrainingTest, InOrderStartsAtTheStartTicket) {
  const StartCase& c = GetParam();
  ContentFolder content;
  WriteQuestionFile(content, c.to.first, c.to.second);
  StudyState.DataReady = 1;
  Settings.nSerialB = 1;
  Settings.nBeg = c.nBeg;
  Settings.nBiletBeg = c.nBiletBeg;
  MarkDone(c.done);

  StartTraining();

  EXPECT_EQ(StudyState.Mode, Training);
  EXPECT_EQ(PositionName(Current()), PositionName(c.to));
  EXPECT_EQ(Settings.nBiletBeg, c.nBiletBeg);  // the option keeps its value
  EXPECT_EQ(Headless().events,
            (std::vector<std::string>{"title " + Utf8(TrainingTitle(c.to)), "repaint"}));
  EXPECT_TRUE(Device().sleeps.empty());
}

// Takes extra by value and adds the whole tickets to it. Tickets({7}, {{8, 1}}) gives 21
// positions, so a start at ticket 7 has to go on to 8-2.
std::vector<Position> Tickets(std::initializer_list<int> tickets, std::vector<Position> extra) {
  for (int t : tickets)
    for (auto p : WholeTicket(t)) extra.push_back(p);
  return extra;
}

// Values outside the range go to the nearer end: -5 and 0 become 1, 41 and 1000000 become 40. The
// last case also has 40-1 done, so it starts at 40-2. A start at 40 with that ticket all done
// wraps to 1-1.
INSTANTIATE_TEST_SUITE_P(
    Starts, NavigationStartTrainingTest,
    ::testing::Values(StartCase{"TicketOne", 0, 0, {}, {1, 1}},
                      StartCase{"StartTicketIgnoredWithoutBeg", 0, 7, {}, {1, 1}},
                      StartCase{"TicketOneFirstDone", 0, 7, {{1, 1}}, {1, 2}},
                      StartCase{"TicketSeven", 1, 7, {}, {7, 1}},
                      StartCase{"TicketSevenFirstDone", 1, 7, {{7, 1}}, {7, 2}},
                      StartCase{"TicketSevenAllDone", 1, 7, Tickets({7}, {{8, 1}}), {8, 2}},
                      StartCase{"WrapsAfterTicketForty", 1, 40, Tickets({40}, {}), {1, 1}},
                      StartCase{"ZeroStartsAtOne", 1, 0, {}, {1, 1}},
                      StartCase{"NegativeStartsAtOne", 1, -5, {}, {1, 1}},
                      StartCase{"FortyOneStartsAtForty", 1, 41, {}, {40, 1}},
                      StartCase{"HugeStartsAtForty", 1, 1000000, {{40, 1}}, {40, 2}}),
    CaseName());

// In random training the start ticket has no say: nBeg and nBiletBeg are set to ticket 7, yet the
// first question comes from a single draw of four values.
TEST_F(StudyTest, NavigationStartTrainingAtRandomDrawsFromTheResetPosition) {
  ContentFolder content;
  // Writes every question, since which one is loaded depends on the generator.
  content.WriteEveryQuestion([](int, int) { return FiveAnswerQuestion; });
  StudyState.DataReady = 1;
  Settings.nSerialB = 0;
  Settings.nBeg = 1;
  Settings.nBiletBeg = 7;
  crt::srand(5);
  std::vector<int> r;
  // Reads the four values ahead and then seeds again, the same way as Peek, which belongs to the
  // random training fixture and is not available here.
  for (int i = 0; i < 4; ++i) r.push_back(crt::rand());
  crt::srand(5);

  StartTraining();

  // Nothing is marked done, so the first attempt is accepted and its four values alone give the
  // position.
  Position drawn = RandomAttempt(r[0], r[1], r[2], r[3]);
  EXPECT_EQ(StudyState.Mode, Training);
  EXPECT_EQ(PositionName(Current()), PositionName(drawn));
  EXPECT_EQ(Headless().events,
            (std::vector<std::string>{"title " + Utf8(TrainingTitle(drawn)), "repaint"}));
}

}  // namespace
