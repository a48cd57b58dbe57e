// Exam draw, exam clock, finishing a study and the exam report.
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

namespace {

constexpr std::int64_t TicksPerSecond = 10'000'000;  // FILETIME units

// Reads slots 1 to QuestionCount and leaves slot 0 out, as SetAll does. Any nonzero flag counts as
// one, so the result is a number of questions, not a sum of flags.
int DoneCount() {
  int n = 0;
  for (int i = 1; i <= QuestionCount; ++i) n += DoneTable[i] != 0;
  return n;
}

void SetAll(std::uint8_t flag) {
  for (int i = 1; i <= QuestionCount; ++i) DoneTable[i] = flag;
}

// Random values that make the draw pick ticket t: the units digit from the
// first value, the tens group from the second; high bits are noise the draw
// must drop.
void QueueTicket(int t) {
  // The order matters: units value first, tens value second. The bases are 370080, a multiple of
  // 10, and 2088896, a multiple of 4, so the remainders by 10 and 4 give back what was added.
  // Ticket 40 queues 370089 and 2088899, which leave 9 and 3, and 3 * 10 + 9 + 1 is 40.
  Device().randomQueue.push_back(static_cast<DWORD>(0x5A5A0 + (t - 1) % 10));
  Device().randomQueue.push_back(static_cast<DWORD>(0x7F7F0 * 4 + (t - 1) / 10));
}

// A ticket for each entry 1..20, all different, spread over the 40 tickets.
std::vector<int> SpreadTickets() {
  // Slot 0 is padding so that entry numbers index directly. 7 and 40 share no factor, so i * 7
  // cannot repeat modulo 40 within 20 entries. Entry 1 gets ticket 8, entry 6 gets 42 % 40 + 1 =
  // 3, and entry 20 gets 21.
  std::vector<int> t(ExamLength + 1, 0);
  for (int i = 1; i <= ExamLength; ++i) t[i] = (i * 7) % 40 + 1;
  return t;
}

// Suits a draw in which no entry needs a replacement position or a second ticket. Such extra
// values must be queued in between, in the order the draw takes them.
void QueueTickets(const std::vector<int>& tickets) {
  for (int i = 1; i <= ExamLength; ++i) QueueTicket(tickets[i]);
}

// The buffer has one character more than the input for the terminating zero. It is then cut at the
// first zero, so the padding does not get into the UTF-8 result.
std::string Decode(const std::string& cp1251) {
  std::u16string wide(cp1251.size() + 1, u'\0');
  Cp1251ToWide(cp1251.c_str(), wide.data(), wide.size());
  wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
  return Utf8(wide);
}

// Builds the expected report in UTF-8, for comparison with the decoded bytes. It prints i both as
// the entry and as the question number, so it fits only a sheet with question i at entry i. With
// SpreadTickets a wrong first entry reads "Вопрос 1 (8-1) - ошибка".
std::string ReportFor(const std::vector<int>& tickets, const std::vector<bool>& right) {
  std::string r = "Тест завершен\r\n-------------\r\n";
  int count = 0;
  for (int i = 1; i <= ExamLength; ++i) {
    r += "Вопрос " + std::to_string(i) + " (" + std::to_string(tickets[i]) + "-" +
         std::to_string(i) + ") - " + (right[i] ? "успешно" : "ошибка") + "\r\n";
    count += right[i];
  }
  r += "-------------\r\n";
  r += "Успешных вопросов " + std::to_string(count) + " из 20\r\n";
  return r;
}

// An event that is not in the list yields events.size(), which is larger than any real index. An
// order check therefore also needs proof that the later event took place.
std::size_t IndexOf(const std::vector<std::string>& events, const std::string& e) {
  auto it = std::find(events.begin(), events.end(), e);
  return static_cast<std::size_t>(it - events.begin());
}

// Shifts only the wall time. The ticks that timers are due by stay put, so a jump alone fires no
// timer and shows up at the next tick.
void MoveWallClock(std::int64_t seconds) { Device().virtualWallTime += seconds * TicksPerSecond; }

// Runs the clock up to the next tick, so no tick comes within the next second.
void ToNextTick() {
  // A failed ASSERT leaves only this helper, not the test that called it. It guards the access to
  // timers[0] below.
  ASSERT_EQ(Device().timers.size(), 1u);
  AdvanceClock(Device().timers[0].due - Device().virtualTicks);
}

// ---- Draw ------------------------------------------------------------------------

class ExamDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeadlessDevice();
    Settings.time_max = 2;
  }
};

// With all questions open, each entry keeps its own number as question and uses one ticket, so the
// 40 queued values are used up exactly. Drawn questions are flagged done at once, before any
// answer. ExamIndex stays 0 because building the sheet does not yet show an entry; StartExam moves
// it to 1.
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
  // Entry 1 draws ticket 40 first, whose question 1 is done, and so goes on to ticket 1. Entry 2
  // may still take ticket 40, because done flags belong to a ticket and question together. Entries
  // 3 to 20 get no queued values and are not checked.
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
  // This value is thrown away. It picks 5 or 15 for entry 5's first try, and both are exhausted,
  // so either outcome leads to another try.
  crt::rand();
  int secondHalf = crt::rand();
  int thirdHalf = crt::rand();
  // Seeding again with the same number makes the draw see the very values just peeked at. Another
  // crt::rand() call before BuildExamSheet would shift them all.
  crt::srand(777);
  // 16384 is the middle of the 15-bit range 0 to 32767: the lower half keeps the first position,
  // the upper half adds 10. A second value of 20000 would make question 17 of entry 5, a value of
  // 100 question 7.
  int expected5 = 7 + (secondHalf >= 16384 ? 10 : 0);
  int expected15 = 9 + (thirdHalf >= 16384 ? 10 : 0);

  std::vector<int> tickets = SpreadTickets();
  for (int i = 1; i <= ExamLength; ++i) {
    // The last digit is the R of the comment above: 104 gives 4 and so the exhausted pair 5 and
    // 15, 1006 gives 6 and so 7 or 17. Position values must be queued before the ticket values of
    // the same entry.
    if (i == 5) Device().randomQueue.insert(Device().randomQueue.end(), {104, 1006});
    // R 8 stands for position 9 or 19, neither of them exhausted, so entry 15 needs only one try.
    if (i == 15) Device().randomQueue.push_back(2008);
    // The entry that takes the replacement's question first draws the ticket
    // entry 5 already took: drawn questions are done at once.
    if (i == expected5) QueueTicket(tickets[5]);
    QueueTicket(tickets[i]);
  }
  BuildExamSheet();

  EXPECT_EQ(ExamSheet[5].question, expected5);
  EXPECT_EQ(ExamSheet[15].question, expected15);
  // Shows that the ticket queued first for this entry was refused, since entry 5 already holds
  // that ticket with the same question.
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
  // 80 flags are the two exhausted positions in 40 tickets, set beforehand; the other 20 come from
  // the draw.
  EXPECT_EQ(DoneCount(), 80 + 20);
  EXPECT_TRUE(Device().randomQueue.empty());
}

// Position 10 has only ticket 40 open and position 11 only ticket 1, so a scan that stops short at
// either end would report them as exhausted. Position 12 has no flags set at all.
TEST_F(ExamDrawTest, PositionExhaustedOnlyWhenAllFortyTicketsAreDone) {
  for (int t = 1; t <= 40; ++t) DoneTable[DoneIndex(t, 9)] = 1;
  for (int t = 1; t <= 39; ++t) DoneTable[DoneIndex(t, 10)] = 1;
  for (int t = 2; t <= 40; ++t) DoneTable[DoneIndex(t, 11)] = 1;
  EXPECT_EQ(PositionExhausted(9), 1);
  EXPECT_EQ(PositionExhausted(10), 0);
  EXPECT_EQ(PositionExhausted(11), 0);
  EXPECT_EQ(PositionExhausted(12), 0);
}

// open is how many questions stay open before the draw. cleared tells whether the draw should
// report a full table and empty it first.
struct OpenCase {
  int open;
  bool cleared;
};

class ExamDrawThresholdTest : public ExamDrawTest,
                              public ::testing::WithParamInterface<OpenCase> {};

// No random values are queued, so the result may not depend on them. With 20 open there is one
// candidate per position and the drawn set must equal the open set, which fills the table to 800.
// With 19, position 20 has none left: the table is cleared after a message, and only the 20 new
// questions are done afterwards.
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

// The draw writes the corrected length back to the settings, so the clock later reads a usable
// limit. Positive lengths pass unchanged, down to the smallest, 1.
TEST_P(ExamLengthTest, ZeroOrNegativeLengthBecomesTwoMinutes) {
  Settings.time_max = GetParam().stored;
  BuildExamSheet();
  EXPECT_EQ(Settings.time_max, GetParam().used);
}

// The smallest 32-bit value is written as a subtraction because 2147483648 alone does not fit an
// int, and the minus sign is applied only after the literal is read.
INSTANTIATE_TEST_SUITE_P(Lengths, ExamLengthTest,
                         ::testing::Values(LengthCase{0, 2}, LengthCase{-1, 2},
                                           LengthCase{-2147483647 - 1, 2}, LengthCase{1, 1},
                                           LengthCase{25, 25}));

// ---- Exam in progress ------------------------------------------------------------

class ExamRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeadlessDevice();
    for (int t = 1; t <= TicketCount; ++t)
      for (int q = 1; q <= QuestionsPerTicket; ++q)
        content.WriteQuestion(t, q, {"Question", "Answer 1", "Answer 2", "Answer 3", "Answer 4",
                                      "Answer 5"});
    StudyState.DataReady = 1;
    Settings.time_max = 2;
    // Answer boxes as a paint would lay out a five-answer question.
    AnswerBoxes[0] = {10, 10, 230, 90};
    // Boxes are 30 high with gaps of 10 between them. Box 1 spans 100 to 130 and box 3 spans 180
    // to 210.
    for (int k = 1; k <= 5; ++k) AnswerBoxes[k] = {10, 100 + 40 * (k - 1), 230, 130 + 40 * (k - 1)};
  }

  // The tickets must be in the queue before StartExam, which makes the draw. Tests that need
  // another time limit set it before calling this.
  void Start() {
    QueueTickets(tickets);
    StartExam();
    ASSERT_EQ(StudyState.Mode, Exam);
  }

  // Hits the middle of a box: box 3 is tapped at y 195, inside its 180 to 210. The formula has to
  // change together with the AnswerBoxes set in SetUp.
  static void Tap(int box) {
    HandleAnswerTap(120, static_cast<std::uint16_t>(115 + 40 * (box - 1)));
  }
  // Yields box 2 when 1 is right and box 1 otherwise, so the result is wrong for any key and still
  // one of the five answers.
  static int WrongBox(const ExamEntry& e) { return e.right == 1 ? 2 : 1; }

  ContentFolder content;
  std::vector<int> tickets = SpreadTickets();
};

TEST_F(ExamRunTest, StartShowsEntryOneThenStartsTheClock) {
  Start();
  EXPECT_EQ(StudyState.ExamIndex, 1);
  EXPECT_EQ(StudyState.CurrentTicket, tickets[1]);
  EXPECT_EQ(StudyState.CurrentQuestion, 1);
  const auto& ev = Headless().events;
  std::size_t title = IndexOf(ev, "title Вопрос 1");
  std::size_t paint = IndexOf(ev, "repaint");
  std::size_t timer = IndexOf(ev, "timer 32783");
  // The timer event comes last in the chain. Once it is known to be in the list, the two
  // comparisons below also prove that the title and the repaint are there.
  ASSERT_LT(timer, ev.size());
  EXPECT_LT(title, paint);
  EXPECT_LT(paint, timer);
  ASSERT_EQ(Device().timers.size(), 1u);
  EXPECT_EQ(Device().timers[0].period, 1000u);
  EXPECT_EQ(ExamTimerId, ExamClockTimer);
  SYSTEMTIME now;
  // The test moves no time after Start, so the start time must still equal the current device
  // time.
  GetSystemTime(&now);
  EXPECT_EQ(ExamStartTime.wHour, now.wHour);
  EXPECT_EQ(ExamStartTime.wMinute, now.wMinute);
  EXPECT_EQ(ExamStartTime.wSecond, now.wSecond);
}

struct TitleCase {
  int seconds;
  const char* title;
};

class ExamTitleTest : public ExamRunTest, public ::testing::WithParamInterface<TitleCase> {};

// 80 minutes leave room for the longest case, 4500 seconds, without ending the exam. That case
// shows 75:00, so minutes run on past 59 instead of turning into hours. The titles are counted
// from after Start, which writes one of its own.
TEST_P(ExamTitleTest, TitleCountsUpFromTheStart) {
  Settings.time_max = 80;
  Start();
  std::size_t before = Headless().titles.size();
  AdvanceClock(1000 * GetParam().seconds);
  EXPECT_EQ(Utf8(Headless().Title()), GetParam().title);
  EXPECT_EQ(Headless().titles.size(), before + GetParam().seconds);  // one per tick
  EXPECT_EQ(StudyState.ElapsedSeconds, GetParam().seconds);
  EXPECT_TRUE(Device().messageBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Seconds, ExamTitleTest,
                         ::testing::Values(TitleCase{1, "00:01 (1)"}, TitleCase{9, "00:09 (1)"},
                                           TitleCase{59, "00:59 (1)"}, TitleCase{60, "01:00 (1)"},
                                           TitleCase{65, "01:05 (1)"},
                                           TitleCase{4500, "75:00 (1)"}));

// Two steps lead from entry 1 to entry 3, and the number in brackets follows at the next tick. The
// seconds run on across the steps: 5 + 1 makes 00:06.
TEST_F(ExamRunTest, TitleShowsTheCurrentEntry) {
  Start();
  AdvanceClock(5000);
  GoNext(0);
  GoNext(0);
  AdvanceClock(1000);
  EXPECT_EQ(Utf8(Headless().Title()), "00:06 (3)");
}

struct LimitCase {
  std::int32_t timeMax;
  int limitSeconds;
  const char* finalTitle;
};

class ExamTimeOverTest : public ExamRunTest, public ::testing::WithParamInterface<LimitCase> {};

// Reaching the limit is not enough; it has to be passed. At 120 seconds CheckExamEnd still gives
// 0, for an exam that goes on, and the tick at 121 writes 02:01 and then reports. Lengths 0 and -4
// behave like 2 because the draw corrects them.
TEST_P(ExamTimeOverTest, ReportAtTheFirstTickPastTheLimit) {
  Settings.time_max = GetParam().timeMax;
  Start();
  AdvanceClock(1000 * GetParam().limitSeconds);
  EXPECT_EQ(StudyState.Mode, Exam);
  EXPECT_TRUE(Headless().comments.empty());
  EXPECT_EQ(CheckExamEnd(), 0);

  AdvanceClock(1000);
  EXPECT_EQ(StudyState.Mode, Idle);
  ASSERT_EQ(Headless().comments.size(), 1u);
  EXPECT_EQ(Decode(Headless().comments[0]).rfind("Тест завершен\r\n", 0), 0u);
  EXPECT_TRUE(Device().timers.empty());
  EXPECT_EQ(Utf8(Headless().Title()), GetParam().finalTitle);
  // Ticks no more.
  AdvanceClock(5000);
  EXPECT_EQ(Headless().comments.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Limits, ExamTimeOverTest,
                         ::testing::Values(LimitCase{2, 120, "02:01 (1)"},
                                           LimitCase{0, 120, "02:01 (1)"},
                                           LimitCase{-4, 120, "02:01 (1)"},
                                           LimitCase{3, 180, "03:01 (1)"}));

// The count becomes 5 + 3600 + 1 = 3606 seconds, shown as 60:06 and far past the two minutes. One
// tick does it all, in this order: warning, title, report.
TEST_F(ExamRunTest, HourForwardJumpWarnsThenEndsOnTimeOver) {
  Start();
  AdvanceClock(5000);
  MoveWallClock(3600);
  AdvanceClock(1000);

  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  EXPECT_EQ(Utf8(Device().messageBoxes[0].text), "Слишком большая разница времени");
  EXPECT_EQ(Utf8(Device().messageBoxes[0].caption), "Ошибка");
  EXPECT_EQ(Device().messageBoxes[0].type, MB_ICONINFORMATION);
  ASSERT_EQ(Headless().comments.size(), 1u);
  const auto& ev = Headless().events;
  EXPECT_LT(IndexOf(ev, "message Слишком большая разница времени"), IndexOf(ev, "title 60:06 (1)"));
  EXPECT_LT(IndexOf(ev, "title 60:06 (1)"), IndexOf(ev, "comment"));
  EXPECT_EQ(StudyState.Mode, Idle);
}

struct JumpCase {
  int forwardSeconds;
  bool warned;
  const char* title;
};

class ExamJumpTest : public ExamRunTest, public ::testing::WithParamInterface<JumpCase> {};

// The step between two ticks is the jump plus the ordinary second. A jump of 9 makes 10, which is
// still allowed; a jump of 10 makes 11 and warns. The warning leaves the count alone: 5 + 600 + 1
// gives 10:06, within the 25 minutes set here.
TEST_P(ExamJumpTest, WarnsOnlyAboveTenSecondsBetweenTicks) {
  Settings.time_max = 25;
  Start();
  AdvanceClock(5000);
  MoveWallClock(GetParam().forwardSeconds);
  AdvanceClock(1000);
  EXPECT_EQ(Device().messageBoxes.size(), GetParam().warned ? 1u : 0u);
  EXPECT_EQ(Utf8(Headless().Title()), GetParam().title);
  EXPECT_EQ(StudyState.Mode, Exam);
}

INSTANTIATE_TEST_SUITE_P(Jumps, ExamJumpTest,
                         ::testing::Values(JumpCase{9, false, "00:15 (1)"},
                                           JumpCase{10, true, "00:16 (1)"},
                                           JumpCase{600, true, "10:06 (1)"}));

// The elapsed time follows the wall clock back, 30 - 20 + 1 = 11, and then counts on from there.
// Only forward steps can warn.
TEST_F(ExamRunTest, BackwardJumpCountsLessWithoutMessage) {
  Start();
  AdvanceClock(30000);
  MoveWallClock(-20);
  AdvanceClock(1000);
  EXPECT_EQ(Utf8(Headless().Title()), "00:11 (1)");
  AdvanceClock(1000);
  EXPECT_EQ(Utf8(Headless().Title()), "00:12 (1)");
  EXPECT_TRUE(Device().messageBoxes.empty());
}

TEST_F(ExamRunTest, JumpBeforeTheStartFreezesTheCount) {
  Start();
  AdvanceClock(30000);
  MoveWallClock(-60);  // 30 s before the start
  // The time since the start climbs from -30 to -1 over these 29 ticks. While it is negative,
  // neither the title nor ElapsedSeconds changes.
  AdvanceClock(29000);
  EXPECT_EQ(Utf8(Headless().Title()), "00:30 (1)");
  EXPECT_EQ(StudyState.ElapsedSeconds, 30);
  AdvanceClock(1000);  // the device time reaches the start again
  EXPECT_EQ(Utf8(Headless().Title()), "00:00 (1)");
  AdvanceClock(1000);
  EXPECT_EQ(Utf8(Headless().Title()), "00:01 (1)");
  EXPECT_TRUE(Device().messageBoxes.empty());
  EXPECT_EQ(StudyState.Mode, Exam);
}

TEST_F(ExamRunTest, TickInsideTheJumpWarningCanEndTheExam) {
  Start();
  AdvanceClock(5000);
  MoveWallClock(200);
  // The outer tick stands at 5 + 200 + 1 = 206 seconds when it opens the box. The tick in here
  // reaches 207, or 03:27, and is past the limit, so it reports and ends the exam. It must not
  // warn about the same jump again, as only one box is expected.
  Device().answerMessageBox = [](const MessageBoxRecord&) {
    AdvanceClock(1000);  // a tick while the box is open
    return IDOK;
  };
  AdvanceClock(1000);

  EXPECT_EQ(Device().messageBoxes.size(), 1u);
  EXPECT_EQ(Headless().comments.size(), 1u);
  EXPECT_EQ(StudyState.Mode, Idle);
  // The interrupted tick writes no title over the ended exam.
  EXPECT_EQ(Utf8(Headless().Title()), "03:27 (1)");
  EXPECT_GT(IndexOf(Headless().events, "comment"), IndexOf(Headless().events, "title 03:27 (1)"));
}

TEST_F(ExamRunTest, ClockLeftRunningAfterAResetStopsAtItsNextTick) {
  Start();
  AdvanceClock(2000);
  ResetStudy();  // as the shutdown does, without stopping the clock
  // Counted after the reset, so that only titles written by a leftover tick would show. That tick
  // finds no exam running, stops the timer and writes neither a title nor a report.
  std::size_t titles = Headless().titles.size();
  AdvanceClock(3000);
  EXPECT_EQ(Headless().titles.size(), titles);
  EXPECT_TRUE(Device().timers.empty());
  EXPECT_TRUE(Headless().comments.empty());
}

TEST_F(ExamRunTest, AllAnsweredIsLeftToTheNextStep) {
  Start();
  for (int i = 1; i <= ExamLength; ++i) {
    ExamSheet[i].answered = 1;
    ExamSheet[i].chosen = ExamSheet[i].right;
  }
  // -1 means all entries are answered, 0 that the exam goes on. The clock does not act on -1: the
  // ticks below leave the exam running, and GoNext is what finishes it.
  EXPECT_EQ(CheckExamEnd(), -1);
  Settings.time_max = -1;  // all answered takes precedence over the time
  EXPECT_EQ(CheckExamEnd(), -1);
  // Back to two minutes, so that the three ticks run well inside the limit.
  Settings.time_max = 2;
  AdvanceClock(3000);
  EXPECT_EQ(StudyState.Mode, Exam);
  EXPECT_TRUE(Headless().comments.empty());

  int paints = Headless().repaints;
  GoNext(0);
  EXPECT_EQ(StudyState.Mode, Idle);
  ASSERT_EQ(Headless().comments.size(), 1u);
  EXPECT_NE(Decode(Headless().comments[0]).find("Успешных вопросов 20 из 20\r\n"), std::string::npos);
  EXPECT_EQ(Headless().repaints, paints);
}

TEST_F(ExamRunTest, LastAnswerEndsTheExamAfterBothPauses) {
  Start();
  for (int i = 1; i < ExamLength; ++i) {
    Tap(ExamSheet[i].right);
    ASSERT_EQ(StudyState.ExamIndex, i + 1);
  }
  // The two pauses add up to 600 ms, less than the timer's 1000 ms period. Starting right after a
  // tick therefore keeps the next one out of the event list.
  ToNextTick();
  // Must come after ToNextTick, because that tick writes a title event of its own.
  Headless().events.clear();
  Device().sleeps.clear();
  int box = WrongBox(ExamSheet[20]);
  Tap(box);

  // No tick comes between: the step after the answer ends the exam.
  std::vector<std::string> expected = {"box " + std::to_string(box), "sleep 300",
                                       "kill timer 32783", "sleep 300", "comment"};
  // The whole list is compared, so an extra title or repaint would fail too. The timer is stopped
  // before the second pause, which leaves no clock running while the report is on its way.
  EXPECT_EQ(Headless().events, expected);
  EXPECT_EQ(Device().sleeps, (std::vector<DWORD>{300, 300}));
  EXPECT_EQ(StudyState.Mode, Idle);
  ASSERT_EQ(Headless().comments.size(), 1u);
  EXPECT_NE(Decode(Headless().comments[0]).find("Успешных вопросов 19 из 20\r\n"), std::string::npos);
}

// Entries named in neither list stay unanswered. They count as errors in the report, and their
// questions become open again.
struct ReportCase {
  const char* name;
  std::vector<int> right;  // entries answered right
  std::vector<int> wrong;  // entries answered wrong
};

class ExamReportTest : public ExamRunTest, public ::testing::WithParamInterface<ReportCase> {};

// Writes the answers straight into the sheet instead of tapping, since a tap would move on by
// itself and could not leave gaps. FinishStudy is then called in mid-exam, as when the user stops
// early.
TEST_P(ExamReportTest, FinishShowsTheReportAndReleasesUnanswered) {
  Start();
  AdvanceClock(3000);
  std::vector<bool> success(ExamLength + 1, false);
  std::set<int> answered;
  for (int i : GetParam().right) {
    ExamSheet[i].answered = 1;
    ExamSheet[i].chosen = ExamSheet[i].right;
    success[i] = true;
    answered.insert(i);
  }
  for (int i : GetParam().wrong) {
    ExamSheet[i].answered = 1;
    ExamSheet[i].chosen = WrongBox(ExamSheet[i]);
    answered.insert(i);
  }
  // Saved before FinishStudy, which sets the sheet's tickets to 0. Without the copy the done flags
  // could not be looked up afterwards.
  std::vector<std::pair<int, int>> drawn;
  for (int i = 1; i <= ExamLength; ++i) drawn.push_back({ExamSheet[i].ticket, ExamSheet[i].question});
  int paints = Headless().repaints;

  FinishStudy();

  ASSERT_EQ(Headless().comments.size(), 1u);
  const std::string& bytes = Headless().comments[0];
  std::string expected = ReportFor(tickets, success);
  EXPECT_EQ(Decode(bytes), expected);
  // CP1251, one byte a letter: "Т" is 0xD2, and the bytes count the letters.
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xD2);
  EXPECT_EQ(bytes.size(), Wide(expected).size());
  // 644 is the longest this format can get: 30 bytes of heading, 9 lines of 28, 11 lines of 29 and
  // 43 bytes of ending. That takes two-digit tickets and questions throughout and all 20 answers
  // right.
  EXPECT_LE(bytes.size(), 644u);

  EXPECT_EQ(StudyState.Mode, Idle);
  EXPECT_TRUE(Device().timers.empty());
  EXPECT_EQ(Headless().repaints, paints);
  for (int i = 1; i <= ExamLength; ++i) {
    int flag = DoneTable[DoneIndex(drawn[i - 1].first, drawn[i - 1].second)];
    EXPECT_EQ(flag, answered.count(i) ? 1 : 0) << "entry " << i;
    EXPECT_EQ(ExamSheet[i].ticket, 0);
  }
  EXPECT_EQ(DoneCount(), static_cast<int>(answered.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ExamReportTest,
    ::testing::Values(ReportCase{"none", {}, {}}, ReportCase{"first_and_third", {1, 3}, {}},
                      ReportCase{"mixed", {1, 3}, {2, 20}},
                      ReportCase{"all_right", {1, 2,  3,  4,  5,  6,  7,  8,  9,  10,
                                               11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
                                 {}}),
    CaseName());

TEST_F(ExamRunTest, TickInsideTheCommentDialogEndsTheExamAndNothingFollows) {
  Settings.ShowCommE = 1;
  Start();
  // Exactly at the limit of two minutes, so the exam still runs and one more second ends it.
  AdvanceClock(120000);
  ASSERT_EQ(StudyState.Mode, Exam);
  bool ticked = false;
  Headless().onShowComment = [&](const std::string&) {
    // The report goes through the same hook. Without this flag the clock would be moved a second
    // time from inside the report.
    if (ticked) return;
    ticked = true;
    AdvanceClock(1000);  // the user reads the comment past the limit
  };
  int paints = Headless().repaints;
  std::size_t titles = Headless().titles.size();

  Tap(WrongBox(ExamSheet[1]));

  EXPECT_EQ(StudyState.Mode, Idle);
  ASSERT_EQ(Headless().comments.size(), 2u);  // the question's comment, then the report
  EXPECT_EQ(Decode(Headless().comments[1]).rfind("Тест завершен", 0), 0u);
  // When the question's comment closes, the exam is already over. The interrupted answer step must
  // not go on to show the next entry.
  EXPECT_EQ(Headless().repaints, paints);
  ASSERT_EQ(Headless().titles.size(), titles + 1);
  EXPECT_EQ(Utf8(Headless().Title()), "02:01 (1)");
  EXPECT_EQ(Headless().events.back(), "comment");
  EXPECT_EQ(DoneCount(), 1);  // the answered entry stays done
}

// ---- Finishing a training ----------------------------------------------------------

TEST(ExamFinishTest, TrainingAndIdleFinishWithoutReport) {
  for (StudyMode mode : {Training, Idle}) {
    ResetHeadlessDevice();
    StudyState.Mode = mode;
    StudyState.CurrentTicket = 4;
    StudyState.CurrentQuestion = 9;
    // One flag belongs to the current question, one to another. Both must survive, since only an
    // exam releases unanswered questions when it finishes.
    DoneTable[DoneIndex(4, 9)] = 1;
    DoneTable[DoneIndex(7, 2)] = 1;
    FinishStudy();
    EXPECT_EQ(StudyState.Mode, Idle) << mode;
    EXPECT_TRUE(Headless().comments.empty()) << mode;
    EXPECT_TRUE(Device().messageBoxes.empty()) << mode;
    EXPECT_EQ(Headless().repaints, 0) << mode;
    EXPECT_EQ(DoneCount(), 2) << mode;
    EXPECT_EQ(DoneTable[DoneIndex(4, 9)], 1) << mode;
  }
}

}  // namespace
