// The exam in progress: the clock and its title, the time limit and clock
// jumps, the last answer, finishing a study and the exam report.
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
#include "support/process_reset.h"
#include "support/study_records.h"

namespace {

constexpr std::int64_t TicksPerSecond = 10'000'000;  // FILETIME units

// Turns the report bytes into UTF-8, so they can be compared with the literals in this file.
std::string Decode(const std::string& cp1251) {
  std::u16string wide(cp1251.size() + 1, u'\0');
  Cp1251ToWide(cp1251.c_str(), wide.data(), wide.size());
  // Cuts the buffer at its terminating zero. Without this the spare character would stay in the
  // result and break comparisons for equality.
  wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
  return Utf8(wide);
}

// Builds the expected report independently of the code under test. Both vectors are indexed from
// 1, with element 0 unused, and the question number equals the entry number. An entry left
// unanswered reads as an error, just like a wrong one.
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

// Gives the list's size when the event is missing, so a missing event compares as later than any
// present one. A test of order must therefore make sure that the last event of its chain exists.
std::size_t IndexOf(const std::vector<std::string>& events, const std::string& e) {
  auto it = std::find(events.begin(), events.end(), e);
  return static_cast<std::size_t>(it - events.begin());
}

// Shifts only the wall time and leaves virtualTicks alone, so timers stay due when they were. This
// is how a user changing the device's clock looks to the exam.
void MoveWallClock(std::int64_t seconds) { Device().virtualWallTime += seconds * TicksPerSecond; }

// Runs the clock up to the next tick, so no tick comes within the next second.
void ToNextTick() {
  // Works only while the exam clock is the single timer; the list is indexed right after.
  ASSERT_EQ(Device().timers.size(), 1u);
  AdvanceClock(Device().timers[0].due - Device().virtualTicks);
}

class ExamRunTest : public ::testing::Test {
 protected:
  // Every question of every ticket gets a file, so whichever tickets a test queues can be loaded.
  void SetUp() override {
    for (int t = 1; t <= TicketCount; ++t)
      for (int q = 1; q <= QuestionsPerTicket; ++q)
        content.WriteQuestion(t, q, {"Question", "Answer 1", "Answer 2", "Answer 3", "Answer 4",
                                      "Answer 5"});
    StudyState.DataReady = 1;
    Settings.time_max = 2;
    Settings.nExamRules = 0;  // the handheld's exam
    // Answer boxes as a paint would lay out a five-answer question.
    AnswerBoxes[0] = {10, 10, 230, 90};
    for (int k = 1; k <= 5; ++k) AnswerBoxes[k] = {10, 100 + 40 * (k - 1), 230, 130 + 40 * (k - 1)};
  }

  // The tickets must be queued before StartExam for entry i to get tickets[i]. This is not part of
  // SetUp because several tests change the time limit first.
  void Start() {
    QueueTickets(tickets);
    StartExam();
    ASSERT_EQ(StudyState.Mode, Exam);
  }

  // Aims at the middle of the rectangles set in SetUp: box 2 gives y = 155, inside 140 to 170.
  // Valid for boxes 1 to 5.
  static void Tap(int box) {
    HandleAnswerTap(120, static_cast<std::uint16_t>(115 + 40 * (box - 1)));
  }
  static int WrongBox(const ExamEntry& e) { return e.right == 1 ? 2 : 1; }

  ContentFolder content;
  // Indexed by entry number from 1, as ReportFor expects.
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
  // Once the timer event is known to exist, the two comparisons below also prove that the title
  // and the repaint are there, since a missing event would have the larger index.
  ASSERT_LT(timer, ev.size());
  EXPECT_LT(title, paint);
  EXPECT_LT(paint, timer);
  ASSERT_EQ(Device().timers.size(), 1u);
  EXPECT_EQ(Device().timers[0].period, 1000u);
  EXPECT_EQ(ExamTimerId, ExamClockTimer);
  SYSTEMTIME now;
  GetSystemTime(&now);
  // Nothing has advanced the clock since StartExam, so the start time can be compared exactly.
  EXPECT_EQ(ExamStartTime.wHour, now.wHour);
  EXPECT_EQ(ExamStartTime.wMinute, now.wMinute);
  EXPECT_EQ(ExamStartTime.wSecond, now.wSecond);
}

struct TitleCase {
  int seconds;
  // Minutes and seconds, then the entry number in brackets. Minutes do not roll over into hours:
  // 4500 seconds read 75:00.
  const char* title;
};

class ExamTitleTest : public ExamRunTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(ExamTitleTest, TitleCountsUpFromTheStart) {
  // 80 minutes are 4800 seconds, beyond the longest case of 4500, so the limit cannot cut in.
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

// Five ticks pass on entry 1, then two steps lead to entry 3. The sixth tick must take the entry
// number from the current state and keep counting from the start of the exam.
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
  // The limit in seconds that timeMax leads to. Minutes are multiplied by 60, while 0 and -4 both
  // give the 120 seconds of a two-minute exam.
  int limitSeconds;
  const char* finalTitle;
};

class ExamTimeOverTest : public ExamRunTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ExamTimeOverTest, ReportAtTheFirstTickPastTheLimit) {
  Settings.time_max = GetParam().timeMax;
  Start();
  // Reaching the limit exactly is still within it: at 120 seconds the exam runs on, and the tick
  // at 121 ends it.
  AdvanceClock(1000 * GetParam().limitSeconds);
  EXPECT_EQ(StudyState.Mode, Exam);
  EXPECT_TRUE(Headless().comments.empty());
  EXPECT_EQ(CheckExamEnd(), 0);

  AdvanceClock(1000);
  EXPECT_EQ(StudyState.Mode, Idle);
  ASSERT_EQ(Headless().comments.size(), 1u);
  EXPECT_EQ(Decode(Headless().comments[0]).rfind("Тест завершен\r\n", 0), 0u);
  EXPECT_TRUE(Device().timers.empty());
  // The last title is written before the exam ends, so it shows one second more than the limit.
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

// The clock reads 5 + 3600 + 1 = 3606 seconds, or 60:06. The 3601 seconds since the previous tick
// cause the warning, and the total is past the 120-second limit, so the same tick also ends the
// exam.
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
  // Added to the ordinary second between two ticks. 9 makes a gap of 10 seconds, which is still
  // accepted, and 10 makes 11, which warns.
  int forwardSeconds;
  bool warned;
  const char* title;
};

class ExamJumpTest : public ExamRunTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(ExamJumpTest, WarnsOnlyAboveTenSecondsBetweenTicks) {
  // 1500 seconds leave room for the largest jump, which brings the count to 606, so the exam must
  // still be running after the warning.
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

// 30 - 20 + 1 gives 11 seconds. The clock still stands after the start of the exam, so counting
// simply goes on from the smaller value.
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
  // The time is now one second short of the start. Ticks that fall before the start leave both the
  // title and ElapsedSeconds at their last values.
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

// The jump makes 5 + 200 + 1 = 206 seconds, and the tick that sees it opens the warning. A nested
// tick then counts 207, writes 03:27 and ends the exam. When the box closes, the outer tick must
// check that the exam still runs before it writes 03:26.
TEST_F(ExamRunTest, TickInsideTheJumpWarningCanEndTheExam) {
  Start();
  AdvanceClock(5000);
  MoveWallClock(200);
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
  // Counted after the reset. Three seconds would bring three more titles from a live clock, but
  // the first tick finds no exam and removes the timer.
  std::size_t titles = Headless().titles.size();
  AdvanceClock(3000);
  EXPECT_EQ(Headless().titles.size(), titles);
  EXPECT_TRUE(Device().timers.empty());
  EXPECT_TRUE(Headless().comments.empty());
}

TEST_F(ExamRunTest, AllAnsweredIsLeftToTheNextStep) {
  Start();
  // The sheet is filled in directly because a tap on the last open entry would itself end the
  // exam.
  for (int i = 1; i <= ExamLength; ++i) {
    ExamSheet[i].answered = 1;
    ExamSheet[i].chosen = ExamSheet[i].right;
  }
  EXPECT_EQ(CheckExamEnd(), -1);
  Settings.time_max = -1;  // all answered takes precedence over the time
  EXPECT_EQ(CheckExamEnd(), -1);
  Settings.time_max = 2;
  // Three ticks see a fully answered sheet and leave the exam running; ending it is up to the next
  // step, here GoNext.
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
    // An assertion, since after a missed step the following taps would answer the wrong entries.
    ASSERT_EQ(StudyState.ExamIndex, i + 1);
  }
  // A full second is now free of ticks, more than the two pauses of 300 ms take together. The log
  // is cleared only afterwards, so the title of this tick is not in it.
  ToNextTick();
  Headless().events.clear();
  Device().sleeps.clear();
  int box = WrongBox(ExamSheet[20]);
  Tap(box);

  // No tick comes between: the step after the answer ends the exam.
  std::vector<std::string> expected = {"box " + std::to_string(box), "sleep 300",
                                       "kill timer 32783", "sleep 300", "comment"};
  // Compares the complete log, so a title, a repaint or an additional comment would fail too. The
  // timer is killed before the second pause, which keeps a tick from falling between it and the
  // report.
  EXPECT_EQ(Headless().events, expected);
  EXPECT_EQ(Device().sleeps, (std::vector<DWORD>{300, 300}));
  EXPECT_EQ(StudyState.Mode, Idle);
  ASSERT_EQ(Headless().comments.size(), 1u);
  EXPECT_NE(Decode(Headless().comments[0]).find("Успешных вопросов 19 из 20\r\n"), std::string::npos);
}

struct ReportCase {
  const char* name;
  std::vector<int> right;  // entries answered right
  // Entries in neither list stay unanswered. The report counts them as errors like these, but
  // their questions are released.
  std::vector<int> wrong;  // entries answered wrong
};

class ExamReportTest : public ExamRunTest, public ::testing::WithParamInterface<ReportCase> {};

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
  // Saved before finishing, because FinishStudy sets the tickets in the sheet to 0. This list
  // starts at 0, hence the i - 1 below.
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
  EXPECT_LE(bytes.size(), 644u);

  EXPECT_EQ(StudyState.Mode, Idle);
  EXPECT_TRUE(Device().timers.empty());
  EXPECT_EQ(Headless().repaints, paints);
  for (int i = 1; i <= ExamLength; ++i) {
    int flag = DoneTable[DoneIndex(drawn[i - 1].first, drawn[i - 1].second)];
    // What counts is being answered, not being right: a wrong exam answer keeps its question done,
    // while an unanswered one goes back to 0.
    EXPECT_EQ(flag, answered.count(i) ? 1 : 0) << "entry " << i;
    EXPECT_EQ(ExamSheet[i].ticket, 0);
  }
  // Counts over the whole table, so a flag set for a question outside the sheet would show up. The
  // mixed case gives 4.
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
  // Stops exactly at the limit, where the exam still runs, so one more second is enough to end it.
  AdvanceClock(120000);
  ASSERT_EQ(StudyState.Mode, Exam);
  bool ticked = false;
  Headless().onShowComment = [&](const std::string&) {
    // The report passes through this same hook. The flag limits the extra second to the question's
    // comment.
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
  // When the comment closes, the tap handler returns to an exam that is already over, and it must
  // not go on to the next entry or paint it.
  EXPECT_EQ(Headless().repaints, paints);
  ASSERT_EQ(Headless().titles.size(), titles + 1);
  EXPECT_EQ(Utf8(Headless().Title()), "02:01 (1)");
  EXPECT_EQ(Headless().events.back(), "comment");
  // The answer has to be on the sheet before the comment opens, or the nested finish would release
  // this question with the other nineteen.
  EXPECT_EQ(DoneCount(), 1);  // the answered entry stays done
}

// ---- Finishing a training ----------------------------------------------------------

TEST(ExamFinishTest, TrainingAndIdleFinishWithoutReport) {
  for (StudyMode mode : {Training, Idle}) {
    // Both modes run in one test, so the records are reset on each pass; otherwise flags and logs
    // of the first would reach the second.
    ResetProcessRecords();
    StudyState.Mode = mode;
    StudyState.CurrentTicket = 4;
    StudyState.CurrentQuestion = 9;
    DoneTable[DoneIndex(4, 9)] = 1;
    DoneTable[DoneIndex(7, 2)] = 1;
    FinishStudy();
    EXPECT_EQ(StudyState.Mode, Idle) << mode;
    EXPECT_TRUE(Headless().comments.empty()) << mode;
    EXPECT_TRUE(Device().messageBoxes.empty()) << mode;
    EXPECT_EQ(Headless().repaints, 0) << mode;
    // Outside an exam, finishing releases nothing: both flags stay, including that of the current
    // question.
    EXPECT_EQ(DoneCount(), 2) << mode;
    EXPECT_EQ(DoneTable[DoneIndex(4, 9)], 1) << mode;
  }
}

}  // namespace
