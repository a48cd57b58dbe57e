// Today's exam as a learner sits it: on a ticket chosen in "Билеты...", its
// answer strip's cells, the time left, and the report's wrong answers opened in
// training; on the headless device with the clock under the test's hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "bank/question_bank.h"
#include "platform/headless/headless_device.h"
#include "settings/settings.h"
#include "study/answer_evaluation.h"
#include "study/done_table.h"
#include "study/exam_clock.h"
#include "study/exam_draw.h"
#include "study/exam_history.h"
#include "study/exam_rules.h"
#include "study/navigation.h"
#include "study/screen_records.h"
#include "study/study_state.h"
#include "support/content_fixture.h"

namespace {

std::string Report(std::size_t i) {
  const std::string& cp1251 = Headless().examResults.at(i);
  std::u16string wide(cp1251.size() + 1, u'\0');
  Cp1251ToWide(cp1251.c_str(), wide.data(), wide.size());
  wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
  return Utf8(wide);
}

class TicketExamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeadlessDevice();
    content.WriteEveryQuestionAs({"What does the sign in the picture mean here", "Answer 1",
                                  "Answer 2", "Answer 3", "Answer 4", "Answer 5"});
    StudyState.DataReady = 1;
    Settings.time_max = 2;
    Settings.nExamRules = 0;  // a ticket chosen runs today's exam whatever the option says
    AnswerBoxes[0] = {10, 10, 230, 90};
    for (int k = 1; k <= 5; ++k) AnswerBoxes[k] = {10, 100 + 40 * (k - 1), 230, 130 + 40 * (k - 1)};
  }
  void TearDown() override { ResetStudy(); }

  static void Answer(bool right) {
    const ExamEntry& e = ExamSheet[StudyState.ExamIndex];
    const int box = right ? e.right : (e.right == 1 ? 2 : 1);
    HandleAnswerTap(120, static_cast<std::uint16_t>(115 + 40 * (box - 1)));
  }

  ContentFolder content;
};

TEST_F(TicketExamTest, TheChosenTicketRunsTodaysExamAndTheHistoryKeepsIt) {
  StartTicketExam(7);
  ASSERT_EQ(StudyState.Mode, Exam);
  EXPECT_EQ(RulesExam.running, 1);
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(ExamSheet[i].ticket, 7) << i;
  EXPECT_TRUE(Device().randomQueue.empty());  // nothing drawn for the ticket
  EXPECT_EQ(Utf8(Headless().Title()), "20:00 (1 из 20)");
  for (int i = 0; i < 20; ++i) Answer(i != 4);
  ASSERT_EQ(StudyState.Mode, Exam);  // one error: an extra block
  // Five minutes more, less the twenty answers' pauses of 300 ms.
  EXPECT_EQ(Utf8(Headless().Title()), "24:54 (21 из 25)");
  AdvanceClock(1000);
  EXPECT_EQ(Utf8(Headless().Title()), "24:53 (21 из 25)");
  for (int i = 0; i < 5; ++i) Answer(true);
  EXPECT_EQ(StudyState.Mode, Idle);
  const ExamHistoryRecord history = ReadExamHistory();
  ASSERT_EQ(history.count, 1);
  EXPECT_EQ(history.entries[0].ticket, 7);
  EXPECT_EQ(history.entries[0].right, 24);
  EXPECT_EQ(history.entries[0].asked, 25);
  EXPECT_EQ(history.entries[0].passed, 1);
  EXPECT_EQ(LastTicketResults(history).last[7], history.entries[0]);
}

TEST_F(TicketExamTest, ATicketWithoutAllItsQuestionsIsRefused) {
  std::filesystem::remove(content.Join("Texts/9-20.txt"));
  EXPECT_FALSE(TicketWhole(9));
  EXPECT_TRUE(TicketWhole(10));
  StartTicketExam(9);
  EXPECT_EQ(StudyState.Mode, Idle);
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  EXPECT_EQ(Utf8(Device().messageBoxes[0].text),
            "В билете 9 нет всех 20 вопросов: экзамен не начат.");
  EXPECT_TRUE(Device().timers.empty());
}

TEST_F(TicketExamTest, AWholeTicketIsLookedForAtStartAndAfterFilesGo) {
  LookForWholeTickets();
  EXPECT_TRUE(AnyTicketWhole());
  for (int t = 1; t <= TicketCount; ++t) std::filesystem::remove(content.Join("Texts/" + std::to_string(t) + "-1.txt"));
  EXPECT_TRUE(AnyTicketWhole());  // as last looked
  LookForWholeTickets();
  EXPECT_FALSE(AnyTicketWhole());
}

TEST_F(TicketExamTest, TrainingGivesWayToTheTicketsExam) {
  TrainAtQuestion(3, 4);
  ASSERT_EQ(StudyState.Mode, Training);
  StartTicketExam(5);
  EXPECT_EQ(StudyState.Mode, Exam);
  EXPECT_EQ(StudyState.CurrentTicket, 5);
  EXPECT_EQ(StudyState.CurrentQuestion, 1);
  // During an exam another ticket waits.
  StartTicketExam(6);
  EXPECT_EQ(ExamSheet[1].ticket, 5);
}

TEST_F(TicketExamTest, TheStripShowsEachEntryOpenRightOrWrong) {
  StartTicketExam(2);
  Answer(true);
  Answer(false);
  EXPECT_EQ(StripCellOf(1), StripCell::Right);
  EXPECT_EQ(StripCellOf(2), StripCell::Wrong);
  EXPECT_EQ(StripCellOf(3), StripCell::Open);
  EXPECT_EQ(StripCellOf(25), StripCell::Open);  // the extra block, not yet answered
  EXPECT_EQ(RulesExam.length, 25);
}

// Issue of the count: a failure at the fifth question asked five.
TEST_F(TicketExamTest, AFailureAtTheFifthQuestionCountsFiveAsked) {
  StartTicketExam(12);
  for (bool right : {true, false, true, true, false}) Answer(right);
  EXPECT_EQ(StudyState.Mode, Idle);
  ASSERT_EQ(Headless().examResults.size(), 1u);
  EXPECT_NE(Report(0).find("Правильных ответов 3 из 5\r\n"), std::string::npos) << Report(0);
  const ExamHistoryRecord history = ReadExamHistory();
  ASSERT_EQ(history.count, 1);
  EXPECT_EQ(history.entries[0].asked, 5);
  EXPECT_EQ(history.entries[0].right, 3);
}

TEST_F(TicketExamTest, AWrongAnswerChosenInTheReportOpensInTraining) {
  StartTicketExam(12);
  for (bool right : {true, false, true, true, false}) Answer(right);
  ASSERT_EQ(Headless().examResults.size(), 1u);
  // The report names the question by the start of its text, cut at a word.
  EXPECT_NE(Report(0).find("2. What does the sign in the picture mean... : выбран "), std::string::npos)
      << Report(0);
  const std::vector<std::int32_t>& entries = Headless().examResultEntries[0];
  EXPECT_EQ(std::count(entries.begin(), entries.end(), 2), 1);
  EXPECT_EQ(std::count(entries.begin(), entries.end(), 5), 1);

  EXPECT_EQ(StudyState.Mode, Idle);  // closed without a choice

  // Entries 6 and 9 wrong, two in one block; the learner chooses a right
  // answer's entry first (nothing opens), then a wrong one.
  for (int chosen : {4, 9}) {
    Headless().onShowExamResult = [chosen](const std::string&) { return chosen; };
    StartTicketExam(30);
    for (int i = 0; i < 20 && StudyState.Mode == Exam; ++i) Answer(i != 5 && i != 8);
    if (chosen == 4) {
      EXPECT_EQ(StudyState.Mode, Idle);
      continue;
    }
    EXPECT_EQ(StudyState.Mode, Training);
    EXPECT_EQ(StudyState.CurrentTicket, 30);
    EXPECT_EQ(StudyState.CurrentQuestion, 9);
    EXPECT_EQ(Utf8(Headless().Title()), "Билет 30-9");
  }
}

}  // namespace
