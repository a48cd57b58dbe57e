// history.dat: a record for every finished exam of either rules, capped at
// 100, and a damaged file taken for empty and replaced at the next exam.
#include "study/exam_history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bank/question_bank.h"
#include "platform/headless/headless_device.h"
#include "settings/settings.h"
#include "study/answer_evaluation.h"
#include "study/done_table.h"
#include "study/exam_clock.h"
#include "study/exam_draw.h"
#include "study/exam_rules.h"
#include "study/study_state.h"
#include "support/content_fixture.h"
#include "support/exam_records.h"
#include "view/painter.h"

namespace {

// Builds a record from n that the reader accepts: each field stays in its range, and right is at
// most 20, the number asked. Minute n % 60 and day n % 28 + 1 repeat together only after 420, so
// the hundred records made from 0 to 99 all differ and a dropped or shifted one shows. The ticket
// is left out of the initializer and so is 0. Result(1) is by today's rules, Result(2) by the
// handheld's, which the damage cases rely on.
ExamResult Result(int n) {
  return ExamResult{static_cast<std::uint16_t>(2020 + n % 7),
                    static_cast<std::uint8_t>(n % 12 + 1),
                    static_cast<std::uint8_t>(n % 28 + 1),
                    static_cast<std::uint8_t>(n % 24),
                    static_cast<std::uint8_t>(n % 60),
                    static_cast<std::uint8_t>((n * 7) % 60),
                    static_cast<std::uint8_t>(n % 2),
                    static_cast<std::uint8_t>(n % 21),
                    20,
                    static_cast<std::uint8_t>(n % 3 == 0)};
}

// Runs whole exams through taps and then compares history.dat, read back or byte for byte. Each
// test gets its own fixture object and with it a new content folder.
class ExamHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content.WriteEveryQuestionAs(
        {"Question", "Answer 1", "Answer 2", "Answer 3", "Answer 4", "Answer 5"});
    StudyState.DataReady = 1;
    Settings.time_max = 20;
    // Taps are matched against these boxes: answer k spans y from 100 + 40(k-1) to 130 + 40(k-1),
    // so box 3 is 180 to 210. Tap depends on the same numbers.
    AnswerBoxes[0] = {10, 10, 230, 90};
    for (int k = 1; k <= 5; ++k) AnswerBoxes[k] = {10, 100 + 40 * (k - 1), 230, 130 + 40 * (k - 1)};
    SYSTEMTIME now{};
    now.wYear = 2026;
    now.wMonth = 12;
    now.wDay = 19;
    now.wHour = 1;
    now.wMinute = 2;
    now.wSecond = 3;
    SetWallClock(now);
  }

  // Hits the middle of an answer box: x 120 lies between 10 and 230, and box 3 gives y 195.
  static void Tap(int box) {
    HandleAnswerTap(120, static_cast<std::uint16_t>(115 + 40 * (box - 1)));
  }
  // Answers the entries in turn, right but for the count given wrong first.
  static void AnswerAll(int wrongFirst) {
    // An exam may grow by extra blocks or end early, so the mode ends the loop; the bound on n
    // only stops an exam that never finishes.
    for (int n = 0; StudyState.Mode == Exam && n < LongestExamLength; ++n) {
      const ExamEntry& e = ExamSheet[StudyState.ExamIndex];
      // A wrong answer is box 1, or box 2 where 1 is the right one.
      Tap(n < wrongFirst ? (e.right == 1 ? 2 : 1) : e.right);
    }
  }

  ContentFolder content;
};

TEST_F(ExamHistoryTest, EveryFinishedExamOfEitherRulesAppendsItsRecord) {
  // The handheld's exam with two errors (passed), then one with three (not).
  Settings.nExamRules = 0;
  // Two errors leave 18 of 20, three leave 17: the two sides of the pass limit.
  for (int wrong : {2, 3}) {
    for (int i = 0; i < 2 * ExamLength; ++i) Device().randomQueue.push_back(static_cast<DWORD>(i));
    StartExam();
    ASSERT_EQ(StudyState.Mode, Exam);
    AnswerAll(wrong);
    ASSERT_EQ(StudyState.Mode, Idle);
  }
  // Today's exam with one error: an extra block, 24 of 25, passed; then one
  // ended by "Завершить" at once.
  Settings.nExamRules = 1;
  // Candidate 7 of tickets 1 to 40 is ticket 8, the one the record must name. The 9 is used up by
  // the extra block that the first, wrong answer adds.
  Device().randomQueue = {7, 9};
  StartExam();
  AnswerAll(1);
  ASSERT_EQ(StudyState.Mode, Idle);
  // Candidate 3 is ticket 4; nothing is answered, so the record holds 0 of 20.
  Device().randomQueue = {3};
  StartExam();
  FinishStudy();

  const std::string bytes = content.Read("history.dat");
  // Must stop the test on failure, since the byte checks below index into all four records.
  ASSERT_EQ(bytes.size(), 4u * ExamRecordSize);
  // After the date and time come rules, right, asked, passed and ticket; the handheld's rows leave
  // the ticket at 0.
  const ExamResult expected[] = {
      {2026, 12, 19, 1, 2, 3, 0, 18, 20, 1},
      {2026, 12, 19, 1, 2, 3, 0, 17, 20, 0},
      {2026, 12, 19, 1, 2, 3, 1, 24, 25, 1, 8},
      {2026, 12, 19, 1, 2, 3, 1, 0, 20, 0, 4},
  };
  const ExamHistoryRecord read = ReadExamHistory();
  EXPECT_FALSE(read.damaged);
  ASSERT_EQ(read.count, 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ExamResult r = read.entries[i];
    // The clock ran on by the answers' pauses: the date and hour stay.
    EXPECT_EQ(r.year, 2026);
    EXPECT_EQ(r.day, 19);
    EXPECT_EQ(r.hour, 1);
    r.minute = 2;
    r.second = 3;
    EXPECT_EQ(r, expected[i]);
  }
  // Year little-endian, then the fields, then the closing 0.
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 2026 & 0xFF);
  // 2026 is 0x07EA, so the file starts with EA 07.
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 2026 >> 8);
  // Bytes 7 to 11 are rules 0, right 18, asked 20, passed 1 and ticket 0. The explicit length is
  // needed because the literal starts with a zero byte, which would otherwise end the string at
  // once.
  EXPECT_EQ(bytes.substr(7, 5), std::string("\x00\x12\x14\x01\x00", 5));
  // Today's exam keeps its ticket in the last byte.
  EXPECT_EQ(bytes.substr(2 * ExamRecordSize + 7, 5), std::string("\x01\x18\x19\x01\x08", 5));
}

TEST_F(ExamHistoryTest, TheOldestIsDroppedBeyondAHundred) {
  std::vector<ExamResult> stored;
  for (int n = 0; n < ExamHistorySize; ++n) stored.push_back(Result(n));
  content.Write("history.dat", ExamHistoryBytes(stored));
  const ExamResult added{2030, 1, 2, 3, 4, 5, 1, 30, 30, 1};
  ASSERT_TRUE(AppendExamHistory(added));
  // Result(0) goes and the new record joins at the end, so the file stays in order from oldest to
  // newest.
  std::vector<ExamResult> expected(stored.begin() + 1, stored.end());
  expected.push_back(added);
  EXPECT_EQ(content.Read("history.dat"), ExamHistoryBytes(expected));
  ASSERT_TRUE(AppendExamHistory(Result(7)));
  EXPECT_EQ(content.Read("history.dat").size(), std::size_t{ExamHistorySize * ExamRecordSize});
  // The second append pushed out Result(1), which leaves Result(2) in front.
  EXPECT_EQ(content.Read("history.dat").substr(0, ExamRecordSize), ExamHistoryBytes({Result(2)}));
}

// A missing file and a damaged one both give count 0; only the flag tells them apart.
TEST_F(ExamHistoryTest, NoFileIsAnEmptyHistoryThatIsNotDamaged) {
  const ExamHistoryRecord read = ReadExamHistory();
  EXPECT_EQ(read.count, 0);
  EXPECT_FALSE(read.damaged);
  ASSERT_TRUE(AppendExamHistory(Result(4)));
  EXPECT_EQ(content.Read("history.dat"), ExamHistoryBytes({Result(4)}));
}

struct DamageCase {
  const char* name;
  std::function<std::string(std::string)> damage;  // of two whole records
};

class ExamHistoryDamageTest : public ExamHistoryTest,
                              public ::testing::WithParamInterface<DamageCase> {};

// The append starts afresh instead of saving what is still readable: Result(1) and Result(2) are
// both gone afterwards, even where only one of them was damaged.
TEST_P(ExamHistoryDamageTest, CountsAsEmptyAndIsReplacedAtTheNextExam) {
  content.Write("history.dat", GetParam().damage(ExamHistoryBytes({Result(1), Result(2)})));
  const ExamHistoryRecord read = ReadExamHistory();
  EXPECT_EQ(read.count, 0);
  EXPECT_TRUE(read.damaged);
  EXPECT_TRUE(Device().messageBoxes.empty());
  ASSERT_TRUE(AppendExamHistory(Result(5)));
  EXPECT_EQ(content.Read("history.dat"), ExamHistoryBytes({Result(5)}));
  EXPECT_FALSE(ReadExamHistory().damaged);
}

// Works on its own copy; at must lie inside the string.
std::string WithByte(std::string bytes, std::size_t at, char value) {
  bytes[at] = value;
  return bytes;
}

// Records are 12 bytes long, so offsets from 12 on fall in Result(2), and byte 23 is its ticket.
// Nineteen asked is damage there because that record is by the handheld's rules; today's may hold
// 5. NothingAskedInTodaysExam clears right as well, so that right does not exceed asked and only
// the zero count is wrong.
INSTANTIATE_TEST_SUITE_P(
    Files, ExamHistoryDamageTest,
    ::testing::Values(
        DamageCase{"OneByteShort", [](std::string b) { return b.substr(0, b.size() - 1); }},
        DamageCase{"OneByteMore", [](std::string b) { return b + '\0'; }},
        DamageCase{"MonthThirteen", [](std::string b) { return WithByte(b, 12 + 2, 13); }},
        DamageCase{"HourTwentyFour", [](std::string b) { return WithByte(b, 4, 24); }},
        DamageCase{"RulesTwo", [](std::string b) { return WithByte(b, 7, 2); }},
        DamageCase{"MoreRightThanAsked", [](std::string b) { return WithByte(b, 8, 21); }},
        DamageCase{"AskedNineteen", [](std::string b) { return WithByte(b, 12 + 9, 19); }},
        DamageCase{"PassedTwo", [](std::string b) { return WithByte(b, 10, 2); }},
        // The handheld's exam has no ticket; today's has one of the forty.
        DamageCase{"ClosingByteSet", [](std::string b) { return WithByte(b, 23, 1); }},
        DamageCase{"TicketFortyOne", [](std::string b) { return WithByte(b, 11, 41); }},
        DamageCase{"NothingAskedInTodaysExam",
                   [](std::string b) { return WithByte(WithByte(b, 8, 0), 9, 0); }},
        DamageCase{"AHundredAndOneRecords",
                   [](std::string b) {
                     std::string many;
                     // The <= makes 101 copies of a valid record, so only their number is at
                     // fault.
                     for (int i = 0; i <= ExamHistorySize; ++i) many += b.substr(0, ExamRecordSize);
                     return many;
                   }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST_F(ExamHistoryTest, TodaysExamsKeepTheirTicketsAndOldRecordsTheirZero) {
  // Written before the ticket was kept, one failed at once after five
  // questions, and tickets 1 and 40.
  const std::vector<ExamResult> stored = {
      {2025, 1, 2, 3, 4, 5, 1, 20, 20, 1, 0},  {2025, 1, 2, 3, 4, 6, 1, 3, 5, 0, 7},
      {2025, 1, 2, 3, 4, 7, 1, 25, 25, 1, 1},  {2025, 1, 2, 3, 4, 8, 0, 18, 20, 1, 0},
      {2025, 1, 2, 3, 4, 9, 1, 19, 20, 1, 40}, {2025, 1, 2, 3, 5, 0, 1, 18, 25, 0, 7},
  };
  content.Write("history.dat", ExamHistoryBytes(stored));
  const ExamHistoryRecord read = ReadExamHistory();
  ASSERT_FALSE(read.damaged);
  ASSERT_EQ(read.count, 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(read.entries[i], stored[static_cast<std::size_t>(i)]);

  // The tickets dialog's figures: the last of each ticket; the handheld's
  // exam and the records without a ticket name none.
  const TicketResultsRecord last = LastTicketResults(read);
  // Ticket 7 occurs twice, and the later record, 18 of 25, replaces the earlier 3 of 5.
  EXPECT_EQ(last.last[7], stored[5]);
  EXPECT_EQ(last.last[1], stored[2]);
  EXPECT_EQ(last.last[40], stored[4]);
  // Slot 0 stays empty although two stored records carry ticket 0.
  for (int t : {0, 2, 39}) EXPECT_EQ(last.last[t].asked, 0) << t;
}

TEST_F(ExamHistoryTest, WhatIsNotAFileIsDamagedAndNeverRead) {
  for (const NotAFileCase& c : NotAFileCases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous round placed under this name; on the first round there is nothing
    // to remove, which is no error.
    std::filesystem::remove_all(content.Join("history.dat"));
    content.PlaceNotAFile("history.dat", c.kind);
    const ExamHistoryRecord read = ReadExamHistory();
    EXPECT_EQ(read.count, 0);
    EXPECT_TRUE(read.damaged);
  }
  std::filesystem::remove_all(content.Join("history.dat"));
}

}  // namespace
