// The exam by today's rules: one ticket in four blocks of five, extra blocks for
// single errors, the verdict and its report, on the headless device with the
// clock under the test's hand.
#include "study/exam_rules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bank/question_bank.h"
#include "platform/headless/headless_device.h"
#include "settings/settings.h"
#include "study/answer_evaluation.h"
#include "study/done_table.h"
#include "study/exam_clock.h"
#include "study/exam_draw.h"
#include "study/exam_history.h"
#include "study/exam_mistakes.h"
#include "study/navigation.h"
#include "study/screen_records.h"
#include "study/study_state.h"
#include "support/content_fixture.h"

namespace {

std::string Decode(const std::string& cp1251) {
  std::u16string wide(cp1251.size() + 1, u'\0');
  Cp1251ToWide(cp1251.c_str(), wide.data(), wide.size());
  wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
  return Utf8(wide);
}

// The draw takes candidate i of its list: tickets 1..40 for the exam, the 39
// others in ascending order for an extra block.
void QueueCandidate(int i) { Device().randomQueue.push_back(static_cast<DWORD>(i)); }
void QueueTicket(int ticket) { QueueCandidate(ticket - 1); }
void QueueOtherTicket(int ticket, int examTicket) {
  QueueCandidate(ticket < examTicket ? ticket - 1 : ticket - 2);
}

class RulesExamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content.WriteEveryQuestionAs(
        {"Question", "Answer 1", "Answer 2", "Answer 3", "Answer 4", "Answer 5"});
    StudyState.DataReady = 1;
    Settings.time_max = 2;  // the handheld's exam length plays no part
    Settings.nExamRules = 1;
    AnswerBoxes[0] = {10, 10, 230, 90};
    for (int k = 1; k <= 5; ++k) AnswerBoxes[k] = {10, 100 + 40 * (k - 1), 230, 130 + 40 * (k - 1)};
    // Some questions done in training: today's exam leaves them as they are.
    for (int q = 1; q <= 20; q += 3) DoneTable[DoneIndex(Ticket, q)] = 1;
    DoneTable[DoneIndex(33, 7)] = 1;
    std::copy(std::begin(DoneTable), std::end(DoneTable), std::begin(doneBefore));
  }

  void Start() {
    QueueTicket(Ticket);
    StartExam();
    ASSERT_EQ(StudyState.Mode, Exam);
  }

  static void Tap(int box) {
    HandleAnswerTap(120, static_cast<std::uint16_t>(115 + 40 * (box - 1)));
  }
  static int WrongBox(int index) { return ExamSheet[index].right == 1 ? 2 : 1; }
  // Answers the current entry, right or wrong; the step after it follows.
  static void Answer(bool right) {
    const int index = StudyState.ExamIndex;
    Tap(right ? ExamSheet[index].right : WrongBox(index));
  }
  // Answers entries from the current one on: wrong at the given entries.
  static void AnswerUpTo(int last, const std::vector<int>& wrong = {}) {
    while (StudyState.Mode == Exam && StudyState.ExamIndex <= last) {
      const int index = StudyState.ExamIndex;
      bool right = std::find(wrong.begin(), wrong.end(), index) == wrong.end();
      Answer(right);
      if (StudyState.ExamIndex == index) break;  // the last entry: no step further
    }
  }

  // Today's report comes in its own dialog, never in the comment dialog.
  std::string Report() const {
    EXPECT_TRUE(Headless().comments.empty());
    EXPECT_EQ(Headless().examResults.size(), 1u);
    return Headless().examResults.empty() ? "" : Decode(Headless().examResults.back());
  }
  bool DoneTableAsBefore() const {
    return std::equal(std::begin(DoneTable), std::end(DoneTable), std::begin(doneBefore));
  }
  // The line of entry index answered wrong (with WrongBox) on ticket-question.
  static std::string WrongLine(int index, int ticket, int question) {
    const int right = KeyOf(ticket, question);
    return std::to_string(index) + ". Question : выбран " + std::to_string(right == 1 ? 2 : 1) +
           ", правильный " + std::to_string(right) + "\r\n";
  }
  static int ExtraBlockNotices() {
    int n = 0;
    for (const auto& box : Device().messageBoxes)
      n += Utf8(box.text) == "Дополнительный блок: 5 вопросов, +5 минут";
    return n;
  }

  static constexpr int Ticket = 12;
  ContentFolder content;
  std::uint8_t doneBefore[QuestionCount + 1] = {};
};

TEST_F(RulesExamTest, DrawsTheTwentyQuestionsOfOneTicketInOrderAndMarksNothing) {
  Start();
  EXPECT_EQ(ExamSheetLength(), 20);
  EXPECT_EQ(ExamMinutes(), 20);
  for (int i = 1; i <= 20; ++i) {
    EXPECT_EQ(ExamSheet[i].ticket, Ticket);
    EXPECT_EQ(ExamSheet[i].question, i);
    EXPECT_EQ(ExamSheet[i].right, KeyOf(Ticket, i));
  }
  EXPECT_EQ(ExamSheet[21].ticket, 0);
  EXPECT_EQ(StudyState.ExamIndex, 1);
  // The title counts the time left down from the first question on.
  EXPECT_EQ(Utf8(Headless().Title()), "20:00 (1 из 20)");
  EXPECT_TRUE(DoneTableAsBefore());
  EXPECT_TRUE(Device().messageBoxes.empty());  // no full-buffer rule either
  ASSERT_EQ(Device().timers.size(), 1u);
  AdvanceClock(65000);
  EXPECT_EQ(Utf8(Headless().Title()), "18:55 (1 из 20)");
  AnswerUpTo(6);
  // Six answers' pauses of 300 ms later: 66 s gone.
  EXPECT_EQ(Utf8(Headless().Title()), "18:54 (7 из 20)");
}

TEST_F(RulesExamTest, PassedWithNoErrorLeavesTheDoneTableAndAnEmptyMistakesFile) {
  Start();
  AnswerUpTo(20);
  EXPECT_EQ(StudyState.Mode, Idle);
  EXPECT_EQ(Report(),
            "Билет 12\r\nЭкзамен сдан\r\n-------------\r\nПравильных ответов 20 из 20\r\n");
  EXPECT_TRUE(DoneTableAsBefore());
  EXPECT_EQ(content.Read("mistakes.dat"), "");
  EXPECT_TRUE(Device().timers.empty());
}

TEST_F(RulesExamTest, OneErrorInTwoBlocksAddsTwoBlocksOfTheirPositionsAndTenMinutes) {
  Start();
  QueueOtherTicket(30, Ticket);  // block of questions 1-5
  QueueOtherTicket(3, Ticket);   // block of questions 6-10
  AnswerUpTo(3, {3});
  // The error's notice, and five more minutes and questions in the title.
  EXPECT_EQ(ExtraBlockNotices(), 1);
  EXPECT_EQ(Utf8(Headless().Title()), "25:00 (4 из 25)");
  AnswerUpTo(20, {8});
  EXPECT_EQ(ExtraBlockNotices(), 2);
  ASSERT_EQ(StudyState.Mode, Exam);
  EXPECT_EQ(ExamSheetLength(), 30);
  EXPECT_EQ(ExamMinutes(), 30);
  for (int i = 21; i <= 30; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ExamSheet[i].ticket, i <= 25 ? 30 : 3);
    EXPECT_EQ(ExamSheet[i].question, i - 20);
    EXPECT_EQ(ExamSheet[i].right, KeyOf(ExamSheet[i].ticket, i - 20));
  }
  // The extra questions follow the twenty, and the title counts on.
  EXPECT_EQ(StudyState.ExamIndex, 21);
  EXPECT_EQ(StudyState.CurrentTicket, 30);
  EXPECT_EQ(StudyState.CurrentQuestion, 1);
  AdvanceClock(1000);
  EXPECT_TRUE(Utf8(Headless().Title()).ends_with(" (21 из 30)")) << Utf8(Headless().Title());
  // Past the twenty minutes and the twenty-five: still running.
  AdvanceClock(26 * 60 * 1000);
  EXPECT_EQ(StudyState.Mode, Exam);
  EXPECT_TRUE(Headless().comments.empty());

  AnswerUpTo(30);
  EXPECT_EQ(StudyState.Mode, Idle);
  EXPECT_EQ(Report(), "Билет 12\r\nЭкзамен сдан\r\n-------------\r\n" +
                          WrongLine(3, Ticket, 3) + WrongLine(8, Ticket, 8) +
                          "-------------\r\nПравильных ответов 28 из 30\r\n");
  // Only the wrong answers' lines open a question.
  EXPECT_EQ(Headless().examResultEntries.back(), (std::vector<std::int32_t>{0, 0, 0, 3, 8, 0, 0}));
  EXPECT_TRUE(DoneTableAsBefore());
  EXPECT_EQ(content.Read("mistakes.dat"), (std::string{Ticket, 3, Ticket, 8}));
}

TEST_F(RulesExamTest, ThirtyMinutesRunOutAtTheFirstTickPastThem) {
  Start();
  QueueOtherTicket(1, Ticket);
  QueueOtherTicket(40, Ticket);
  AnswerUpTo(20, {20, 1});
  ASSERT_EQ(ExamMinutes(), 30);
  AdvanceClock(29 * 60 * 1000);
  EXPECT_EQ(StudyState.Mode, Exam);
  AdvanceClock(2 * 60 * 1000);
  EXPECT_EQ(StudyState.Mode, Idle);
  EXPECT_EQ(Utf8(Headless().Title()), "00:00 (21 из 30)");
  EXPECT_EQ(ExamSheet[21].ticket, 0);  // reset after the report
  EXPECT_NE(Report().find("Экзамен не сдан\r\nВремя вышло, вопросов без ответа: 10\r\n"),
            std::string::npos);
}

struct FailCase {
  const char* name;
  std::vector<int> wrong;  // entries answered wrong; the last of them fails the exam
  const char* reason;
  std::vector<std::pair<int, int>> mistakes;  // their ticket and question
  int asked;  // the questions answered when it failed
};

class RulesExamFailTest : public RulesExamTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(RulesExamFailTest, FailsAtOnceWithItsReason) {
  const FailCase& c = GetParam();
  Start();
  QueueOtherTicket(5, Ticket);  // the first extra block
  QueueOtherTicket(6, Ticket);  // the second
  const int last = c.wrong.back();
  AnswerUpTo(std::min(last, ExamLength), c.wrong);
  if (last > ExamLength) AnswerUpTo(last, c.wrong);
  // The failing answer's step ends the exam at once.
  EXPECT_EQ(StudyState.Mode, Idle);
  const std::string report = Report();
  EXPECT_EQ(report.rfind(std::string("Билет 12\r\nЭкзамен не сдан\r\n") + c.reason + "\r\n", 0),
            0u)
      << report;
  std::string mistakes;
  for (std::size_t i = 0; i < c.mistakes.size(); ++i) {
    const auto& [ticket, question] = c.mistakes[i];
    EXPECT_NE(report.find(WrongLine(c.wrong[i], ticket, question)), std::string::npos)
        << ticket << "-" << question;
    mistakes += static_cast<char>(ticket);
    mistakes += static_cast<char>(question);
  }
  const int right = c.asked - static_cast<int>(c.wrong.size());
  EXPECT_NE(report.find("Правильных ответов " + std::to_string(right) + " из " +
                        std::to_string(c.asked) + "\r\n"),
            std::string::npos)
      << report;
  // history.dat counts the same questions.
  const ExamHistoryRecord history = ReadExamHistory();
  ASSERT_EQ(history.count, 1);
  EXPECT_EQ(history.entries[0].asked, c.asked);
  EXPECT_EQ(history.entries[0].right, right);
  EXPECT_EQ(history.entries[0].ticket, Ticket);
  EXPECT_EQ(content.Read("mistakes.dat"), mistakes);
  EXPECT_TRUE(DoneTableAsBefore());
}

INSTANTIATE_TEST_SUITE_P(Ways, RulesExamFailTest,
                         ::testing::Values(FailCase{"TwoInOneBlock",
                                                    {2, 4},
                                                    "Две ошибки в блоке вопросов 1-5",
                                                    {{12, 2}, {12, 4}},
                                                    4},
                                           // The fifth question asked fails it: five asked.
                                           FailCase{"TwoInOneBlockAtTheFifth",
                                                    {2, 5},
                                                    "Две ошибки в блоке вопросов 1-5",
                                                    {{12, 2}, {12, 5}},
                                                    5},
                                           FailCase{"TwoInTheLastBlockAfterTwoExtras",
                                                    {7, 16, 19},
                                                    "Две ошибки в блоке вопросов 16-20",
                                                    {{12, 7}, {12, 16}, {12, 19}},
                                                    19},
                                           FailCase{"ThirdErrorInAll",
                                                    {1, 6, 11},
                                                    "Три ошибки в разных блоках",
                                                    {{12, 1}, {12, 6}, {12, 11}},
                                                    11},
                                           FailCase{"ErrorInAnExtraBlock",
                                                    {3, 22},
                                                    "Ошибка в дополнительном блоке",
                                                    {{12, 3}, {5, 2}},
                                                    22}),
                         [](const ::testing::TestParamInfo<FailCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(RulesExamTest, TimeRunningOutWithQuestionsUnansweredFails) {
  Start();
  AnswerUpTo(5);
  AdvanceClock(19 * 60 * 1000);
  EXPECT_EQ(StudyState.Mode, Exam);
  AdvanceClock(2 * 60 * 1000);
  EXPECT_EQ(StudyState.Mode, Idle);
  EXPECT_EQ(Utf8(Headless().Title()), "00:00 (6 из 20)");  // the first tick past 20:00
  EXPECT_EQ(Report(),
            "Билет 12\r\nЭкзамен не сдан\r\nВремя вышло, вопросов без ответа: 15\r\n-------------\r\n"
            "Правильных ответов 5 из 20\r\n");
  EXPECT_TRUE(DoneTableAsBefore());
}

TEST_F(RulesExamTest, FinishEndsItWithItsReport) {
  Start();
  AnswerUpTo(2, {2});
  FinishStudy();
  EXPECT_EQ(StudyState.Mode, Idle);
  EXPECT_EQ(Report(),
            "Билет 12\r\nЭкзамен не сдан\r\nЭкзамен прерван, вопросов без ответа: 23\r\n"
            "-------------\r\n" +
                WrongLine(2, Ticket, 2) + "-------------\r\nПравильных ответов 1 из 25\r\n");
  EXPECT_TRUE(DoneTableAsBefore());
  EXPECT_EQ(ExamSheetLength(), 20);  // the reset forgets today's exam
  EXPECT_EQ(RulesExam.running, 0);
}

TEST_F(RulesExamTest, ATicketWithoutAllTwentyFilesIsDrawnAgain) {
  std::filesystem::remove(content.Join("Texts/12-17.txt"));
  std::filesystem::remove(content.Join("Texts/3-1.txt"));
  QueueTicket(12);     // missing 12-17: dropped, the list closes up
  QueueCandidate(2);   // ticket 3, missing 3-1
  QueueCandidate(36);  // of the 38 left: ticket 39
  StartExam();
  ASSERT_EQ(StudyState.Mode, Exam);
  EXPECT_EQ(ExamSheet[1].ticket, 39);
  EXPECT_TRUE(Device().randomQueue.empty());
  EXPECT_TRUE(Device().messageBoxes.empty());
}

TEST_F(RulesExamTest, NoWholeTicketSaysSoAndDoesNotStart) {
  for (int t = 1; t <= TicketCount; ++t)
    std::filesystem::remove(
        content.Join("Texts/" + std::to_string(t) + "-" + std::to_string(t % 20 + 1) + ".txt"));
  StartExam();
  EXPECT_EQ(StudyState.Mode, Idle);
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  EXPECT_EQ(Utf8(Device().messageBoxes[0].text),
            "Ни в одном билете нет всех 20 вопросов: экзамен не начат.");
  EXPECT_TRUE(Device().timers.empty());
  EXPECT_EQ(Headless().repaints, 0);
  EXPECT_TRUE(DoneTableAsBefore());
}

TEST_F(RulesExamTest, TheOptionChangedDuringAnExamWaitsForTheNext) {
  Settings.nExamRules = 0;
  Settings.time_max = 25;
  for (int i = 1; i <= ExamLength; ++i) {
    Device().randomQueue.push_back(static_cast<DWORD>((i + 3) % 10));
    Device().randomQueue.push_back(static_cast<DWORD>(i % 4));
  }
  StartExam();
  ASSERT_EQ(StudyState.Mode, Exam);
  Settings.nExamRules = 1;
  EXPECT_EQ(ExamSheetLength(), 20);
  EXPECT_EQ(ExamMinutes(), 25);
  FinishStudy();
  ASSERT_EQ(Headless().comments.size(), 1u);
  EXPECT_EQ(Decode(Headless().comments[0]).rfind("Тест завершен\r\n", 0), 0u);
  EXPECT_TRUE(Headless().examResults.empty());
}

}  // namespace
