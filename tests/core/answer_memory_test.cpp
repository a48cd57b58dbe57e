// answers.dat: the first answer of each showing counted in every mode, the
// record after an answer, the file's bytes, written at shutdown only when an
// answer counted, and a damaged file named once, counted as empty, replaced.
#include "study/answer_memory.h"

#include <gtest/gtest.h>

#include <string>

#include "bank/question_bank.h"
#include "platform/file_seam.h"
#include "platform/headless/headless_device.h"
#include "settings/settings.h"
#include "study/answer_evaluation.h"
#include "study/done_table.h"
#include "study/exam_draw.h"
#include "study/navigation.h"
#include "study/screen_records.h"
#include "study/study_state.h"
#include "support/answer_taps.h"
#include "support/content_fixture.h"
#include "support/message_boxes.h"
#include "support/process_reset.h"

namespace {

// Seconds in a day. Moments count seconds, so moment / Day is the calendar day: 11 * Day - 1 is
// still day 10 and 11 * Day opens day 11.
constexpr std::uint32_t Day = 86400;
// 2026-12-18 12:00:00 UTC, the headless device's wall clock at a reset.
constexpr std::uint32_t ResetMoment = 1797595200;

TEST(AnswerRecordTest, AnAnswerCountsAndMovesTheModelOnByCalendarDays) {
  const AnswerRecord first = AfterAnswer({}, false, 10 * Day + 100);
  EXPECT_EQ(first.answered, 1);
  EXPECT_EQ(first.right, 0);
  EXPECT_EQ(first.lastRight, 0);
  EXPECT_EQ(first.lastMoment, 10 * Day + 100);
  // A first answer has no earlier day to count from, so the model gets the default state and 0
  // days.
  EXPECT_EQ(first.state, NextRecallState({}, 0, false));

  struct Case {
    const char* name;
    std::uint32_t moment;
    int days;  // what the model is given
  };
  // The first answer fell on day 10, and the model is given the difference of day numbers, not the
  // hours passed. Just past midnight is 1 day although fewer than 24 hours went by, 13 * Day + 5
  // gives 13 - 10 = 3, and a moment on day 9 gives 0 instead of -1.
  for (const Case& c : {Case{"later the same day", 11 * Day - 1, 0},
                        Case{"just past midnight", 11 * Day, 1},
                        Case{"three days on", 13 * Day + 5, 3},
                        Case{"a clock set back", 9 * Day, 0}}) {
    SCOPED_TRACE(c.name);
    // Each case continues from the same first answer, so the counts stay 2 and 1 whichever case
    // ran before.
    const AnswerRecord next = AfterAnswer(first, true, c.moment);
    EXPECT_EQ(next.answered, 2);
    EXPECT_EQ(next.right, 1);
    EXPECT_EQ(next.lastRight, 1);
    EXPECT_EQ(next.lastMoment, c.moment);
    EXPECT_EQ(next.state, NextRecallState(first.state, c.days, true));
  }
}

TEST(AnswerRecordTest, RecallFallsFromTheLastAnswerAndAnUnansweredQuestionHasThePrior) {
  EXPECT_EQ(RecallAt({}, 5 * Day), NeverAnsweredRecall);
  const AnswerRecord r = AfterAnswer({}, true, 5 * Day);
  EXPECT_DOUBLE_EQ(RecallAt(r, 5 * Day), 1.0);
  // Stability is the number of days after which recall has fallen to 0.9. The cast drops a
  // fraction of a second, which the tolerance absorbs.
  EXPECT_NEAR(RecallAt(r, 5 * Day + static_cast<std::uint32_t>(r.state.stability * Day)), 0.9,
              1e-4);
}

TEST(AnswerRecordTest, AFullCountIsHalvedKeepingTheShare) {
  AnswerRecord r = AfterAnswer({}, true, Day);
  // 65535 is the most a 16-bit count holds, so one more answer would wrap it to 0. Both counts are
  // halved before the new answer is added: 65535 / 2 + 1 = 32768 answered, and 60000 / 2 = 30000
  // right, as the new answer is wrong.
  r.answered = UINT16_MAX;
  r.right = 60000;
  const AnswerRecord next = AfterAnswer(r, false, 2 * Day);
  EXPECT_EQ(next.answered, 32768);
  EXPECT_EQ(next.right, 30000);
  std::uint8_t bytes[AnswerRecordSize];
  WriteAnswerRecord(next, bytes);
  AnswerRecord read{};
  // The halved record must still pass the reader's checks, or saving it would make the whole file
  // count as damaged at the next load.
  EXPECT_TRUE(ReadAnswerRecord(bytes, &read));
}

TEST(AnswerRecordTest, BytesRoundTripAndEveryFieldOutOfRangeIsRefused) {
  AnswerRecord r = AfterAnswer(AfterAnswer({}, false, 3 * Day), true, 7 * Day + 9);
  std::uint8_t bytes[AnswerRecordSize];
  WriteAnswerRecord(r, bytes);
  // Low byte first: answered 2, right 1, then the moment 7 * 86400 + 9 = 604809 = 0x00093A89, the
  // last result 1 and the spare byte 0. The model's state starts at byte 10 and is left out of the
  // comparison, so the zeros there stand for nothing.
  const std::uint8_t expected[AnswerRecordSize] = {2, 0, 1, 0, 0x89, 0x3A, 0x09, 0x00, 1, 0,
                                                   0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::string(bytes, bytes + 10), std::string(expected, expected + 10));
  AnswerRecord read{};
  ASSERT_TRUE(ReadAnswerRecord(bytes, &read));
  EXPECT_EQ(read.answered, r.answered);
  EXPECT_EQ(read.right, r.right);
  EXPECT_EQ(read.lastMoment, r.lastMoment);
  EXPECT_EQ(read.lastRight, r.lastRight);
  // The state is checked within a tolerance, while the counts, the moment and the last result must
  // come back exactly.
  EXPECT_NEAR(read.state.difficulty, r.state.difficulty, 0.0005);
  EXPECT_NEAR(read.state.stability, r.state.stability, 0.00005);

  const std::uint8_t zeros[AnswerRecordSize] = {};
  // All zeros is the valid form of a question never answered, and it reads back as a default
  // record.
  EXPECT_TRUE(ReadAnswerRecord(zeros, &read));
  EXPECT_EQ(read, AnswerRecord{});

  struct Bad {
    const char* name;
    int at;
    std::uint8_t value;
    bool fromZeros;
  };
  // Each case changes a valid record by one byte, and two need more preparation below. The base
  // has 2 answered, 1 right and the last one right, so a 3 at byte 2 claims more right answers
  // than answers. The cases from zeros keep answered at 0 and add a trace only an answer could
  // leave.
  for (const Bad& c : {Bad{"right above answered", 2, 3, false},
                       Bad{"last result 2", 8, 2, false},
                       Bad{"the spare byte set", 9, 1, false},
                       Bad{"difficulty below 1", 11, 0, false},
                       Bad{"difficulty above 10", 11, 0x28, false},
                       Bad{"stability 0", 15, 0, false},
                       Bad{"all right but the last wrong", 8, 0, false},
                       Bad{"an unanswered question with a moment", 4, 1, true},
                       Bad{"an unanswered question with a state", 13, 1, true}}) {
    SCOPED_TRACE(c.name);
    std::uint8_t b[AnswerRecordSize];
    if (c.fromZeros) {
      std::copy(zeros, zeros + AnswerRecordSize, b);
    } else {
      WriteAnswerRecord(r, b);
      // Right becomes 2 of 2 here, and the case's own byte then sets the last result to wrong,
      // which contradicts it.
      if (std::string(c.name) == "all right but the last wrong") b[2] = 2;
      // Stability takes four bytes, 12 to 15. The case's own byte clears only the last one, so the
      // other three are cleared here.
      if (std::string(c.name) == "stability 0") b[12] = b[13] = b[14] = 0;
    }
    b[c.at] = c.value;
    AnswerRecord untouched{};
    // A marker value: a refused read must leave the caller's record as it was.
    untouched.answered = 77;
    EXPECT_FALSE(ReadAnswerRecord(b, &untouched));
    EXPECT_EQ(untouched.answered, 77);
  }
}

class AnswerMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content.WriteEveryQuestionAs({"Question", "A1", "A2", "A3", "A4", "A5"});
    Reset();
  }
  // A fresh device with the boxes of a question laid out.
  static void Reset() {
    // The records are cleared first, because the lines after it set up the state the taps need,
    // and clearing later would undo it.
    ResetProcessRecords();
    StudyState.DataReady = 1;
    Settings.time_max = 20;
    LayOutAnswerBoxes();
  }

  static void Tap(int box) { TapAnswerBox(box); }
  // Gives a slot that is surely not the right one: 2 when the right one is 1, otherwise 1.
  static int Wrong(int right) { return right == 1 ? 2 : 1; }
  // A reference into the live table, so it shows the entry as it is when read, not a copy from an
  // earlier moment.
  static const AnswerRecord& Of(int t, int q) { return AnswerMemory.entries[DoneIndex(t, q)]; }

  ContentFolder content;
};

TEST_F(AnswerMemoryTest, TrainingCountsTheFirstTapOfEachShowing) {
  ASSERT_TRUE(TrainAtQuestion(3, 4));
  Tap(Wrong(RightSlot));
  Tap(RightSlot);  // again on the same showing: not counted
  Tap(Wrong(RightSlot));
  EXPECT_EQ(Of(3, 4).answered, 1);
  EXPECT_EQ(Of(3, 4).right, 0);
  EXPECT_EQ(Of(3, 4).lastMoment, ResetMoment);

  // Going to the same question again starts a new showing, so its first tap counts once more.
  ASSERT_TRUE(TrainAtQuestion(3, 4));  // shown again
  Tap(RightSlot);
  EXPECT_EQ(Of(3, 4).answered, 2);
  EXPECT_EQ(Of(3, 4).right, 1);
  EXPECT_EQ(Of(3, 4).lastRight, 1);
  // The sum over the whole table shows that no other question's entry was touched. Entries are
  // numbered from 1.
  int counted = 0;
  for (int i = 1; i <= QuestionCount; ++i) counted += AnswerMemory.entries[i].answered;
  EXPECT_EQ(counted, 2);
}

TEST_F(AnswerMemoryTest, TheExamCountsEveryAnswer) {
  Settings.nExamRules = 0;  // the handheld's exam: twenty answers whatever their errors
  // Fixed values for the exam's random draw, two for each question, make the drawn sheet the same
  // on every run.
  for (int i = 0; i < 2 * ExamLength; ++i) Device().randomQueue.push_back(static_cast<DWORD>(i));
  StartExam();
  ASSERT_EQ(StudyState.Mode, Exam);
  // The sheet is copied before the first tap, so the checks after the exam don't depend on what it
  // holds by then. Index 0 stays unused, as in the sheet.
  ExamEntry asked[ExamLength + 1];
  for (int i = 1; i <= ExamLength; ++i) asked[i] = ExamSheet[i];
  for (int n = 0; StudyState.Mode == Exam && n < ExamLength; ++n) {
    const ExamEntry& e = ExamSheet[StudyState.ExamIndex];
    // The first three answers are wrong, so entries 1 to 3 must show 0 right and the rest 1.
    Tap(n < 3 ? Wrong(e.right) : e.right);
  }
  for (int i = 1; i <= ExamLength; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Of(asked[i].ticket, asked[i].question).answered, 1);
    EXPECT_EQ(Of(asked[i].ticket, asked[i].question).right, i > 3 ? 1 : 0);
  }
}

TEST_F(AnswerMemoryTest, TheFileIsWrittenAtShutdownOnlyWhenAnAnswerCountedAndReadBack) {
  // Saving the done table also saves the answer memory, and without a counted answer no file may
  // appear.
  SaveDoneTable();
  EXPECT_FALSE(content.Exists("answers.dat"));

  // Question 40-20 has the last of the 800 records, so its place in the file also checks the order
  // of the records.
  ASSERT_TRUE(TrainAtQuestion(40, 20));
  Tap(Wrong(RightSlot));
  SaveDoneTable();
  ASSERT_TRUE(content.Exists("answers.dat"));
  const std::string bytes = content.Read("answers.dat");
  ASSERT_EQ(bytes.size(), 800u * AnswerRecordSize);
  // Only the last record holds anything.
  EXPECT_EQ(bytes.find_first_not_of('\0'), 799u * AnswerRecordSize);

  const FileIdentity written = IdentityOf(content.Join("answers.dat"));
  LoadAnswerMemory();
  EXPECT_EQ(Of(40, 20).answered, 1);
  EXPECT_EQ(Of(40, 20).lastMoment, ResetMoment);
  EXPECT_FALSE(AnswerMemory.changed);
  SaveDoneTable();
  // The file's identity is compared because a needless rewrite would leave the same bytes and go
  // unnoticed in them.
  EXPECT_EQ(IdentityOf(content.Join("answers.dat")), written);
  EXPECT_TRUE(Device().messageBoxes.empty());
}

TEST_F(AnswerMemoryTest, ADamagedFileIsNamedOnceCountsAsEmptyAndIsReplaced) {
  AnswerRecord good = AfterAnswer({}, true, ResetMoment);
  std::uint8_t record[AnswerRecordSize];
  WriteAnswerRecord(good, record);
  std::string whole;
  for (int i = 0; i < 800; ++i) whole.append(reinterpret_cast<const char*>(record), AnswerRecordSize);
  std::string badLast = whole;
  // Byte 9 is the record's spare byte. With 799 good records before the bad one, the check of
  // entry 1-1 below shows that a single bad record discards the whole file.
  badLast[799 * AnswerRecordSize + 9] = 1;
  struct Case {
    const char* name;
    std::string bytes;
  };
  for (const Case& c : {Case{"empty", ""}, Case{"one record short", whole.substr(AnswerRecordSize)},
                        Case{"one byte more", whole + '\0'}, Case{"the last record bad", badLast}}) {
    SCOPED_TRACE(c.name);
    // A fresh device has no message boxes, so exactly one is expected in each case.
    Reset();
    content.Write("answers.dat", c.bytes);
    LoadAnswerMemory();
    EXPECT_TRUE(AnswerMemory.damaged);
    EXPECT_EQ(Of(1, 1).answered, 0);  // none of it used
    ASSERT_EQ(Device().messageBoxes.size(), 1u);
    ExpectMessageBox(Device().messageBoxes[0],
                     u"Файл ответов испорчен, память ответов начнётся заново:\n" +
                         Wide(content.Join("answers.dat")),
                     u"Ошибка");
  }
  // The last case's damaged file is still on disk here. One counted answer is enough for the save
  // to replace it.
  ASSERT_TRUE(TrainAtQuestion(2, 2));
  Tap(RightSlot);
  SaveDoneTable();
  LoadAnswerMemory();
  EXPECT_FALSE(AnswerMemory.damaged);
  EXPECT_EQ(Of(2, 2).answered, 1);
  // The damaged file held a good record for 1-1, and none of it was carried into the new file.
  EXPECT_EQ(Of(1, 1).answered, 0);
}

TEST_F(AnswerMemoryTest, NotAFileIsDamagedAndItsSaveIsToldOnStandardErrorOnly) {
  for (const NotAFileCase& c : NotAFileCases) {
    SCOPED_TRACE(c.name);
    // Each case gets a folder of its own, so what one places under the name answers.dat can't get
    // in the way of the next.
    ContentFolder folder;
    Reset();
    folder.WriteEveryQuestionAs({"Question", "A1", "A2", "A3", "A4", "A5"});
    folder.PlaceNotAFile("answers.dat", c.kind);
    LoadAnswerMemory();
    EXPECT_TRUE(AnswerMemory.damaged);
    EXPECT_EQ(Device().messageBoxes.size(), 1u);
    ASSERT_TRUE(TrainAtQuestion(1, 1));
    Tap(RightSlot);
    testing::internal::CaptureStderr();
    SaveDoneTable();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("answers.dat"), std::string::npos) << err;
    EXPECT_TRUE(FailedSaves().empty());
    // Still only the message from loading: the failed save adds no box of its own.
    EXPECT_EQ(Device().messageBoxes.size(), 1u);
  }
}

}  // namespace
