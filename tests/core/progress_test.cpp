// Progress at a glance: counts, starting over, the exam's mistakes and their file
// mistakes.dat, and showing a chosen question in training.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "settings/settings.h"
#include "study/done_table.h"
#include "study/exam_clock.h"
#include "study/exam_mistakes.h"
#include "study/navigation.h"
#include "study/study_state.h"
#include "support/case_names.h"
#include "support/content_fixture.h"
#include "platform/headless/headless_device.h"

namespace fs = std::filesystem;

namespace {

using Position = std::pair<int, int>;  // ticket, question

// The ticket entry i of the test sheets draws: all different, none past 40.
int SheetTicket(int i) { return (i * 7) % 40 + 1; }

// Two bytes a record, ticket then question, with no header or separator: {3, 7} becomes the bytes
// 3 and 7.
std::string Bytes(const std::vector<Position>& records) {
  std::string bytes;
  for (auto [t, q] : records) {
    bytes += static_cast<char>(t);
    bytes += static_cast<char>(q);
  }
  return bytes;
}

// Only the first count entries belong to the list; what stands in the array past them is not
// looked at.
std::vector<Position> Listed() {
  std::vector<Position> listed;
  for (int i = 0; i < ExamMistakes.count; ++i)
    listed.push_back({ExamMistakes.entries[i].ticket, ExamMistakes.entries[i].question});
  return listed;
}

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings.time_max = 20;
    // The question's text comes first, then its answers. There are five, so that a test can tap
    // any slot from 1 to 5.
    folder.WriteEveryQuestion([](int t, int q) -> std::vector<std::string> {
      return {"Question " + std::to_string(t) + "-" + std::to_string(q), "A", "B", "C", "D", "E"};
    });
  }

  // An exam as the draw leaves it (every entry done, right answer 1), with the
  // answers given: 0 unanswered, else the slot tapped. Then its end.
  void FinishExamWith(const std::vector<int>& chosen) {
    StudyState.Mode = Exam;
    StudyState.SheetBuilt = 1;
    StudyState.ExamIndex = 1;
    // The sheet counts from 1 and chosen from 0, so entry i takes chosen[i - 1]. A chosen list
    // shorter than the exam leaves the remaining entries at 0, unanswered.
    for (int i = 1; i <= ExamLength; ++i) {
      ExamEntry& e = ExamSheet[i];
      e = ExamEntry{SheetTicket(i), i, 0, 1, 0};
      // Marked done before the end, answered or not, so the end has something to give back for the
      // entries left unanswered.
      DoneTable[DoneIndex(e.ticket, e.question)] = 1;
      const int slot = i <= static_cast<int>(chosen.size()) ? chosen[i - 1] : 0;
      e.chosen = slot;
      e.answered = slot != 0;
    }
    FinishStudy();
  }

  std::vector<int> AllRight() const { return std::vector<int>(ExamLength, 1); }

  ContentFolder folder;
};

TEST_F(ProgressTest, ExamEndKeepsExactlyTheWrongAnswersInSheetOrder) {
  std::vector<int> chosen = AllRight();
  chosen[1] = 3;  // entry 2
  chosen[4] = 2;  // entry 5
  chosen.resize(15);  // entries 16..20 unanswered: no mistakes, given back to the pool
  FinishExamWith(chosen);

  // Entry 2 is ticket 2 * 7 % 40 + 1 = 15 and entry 5 is ticket 36, so the file should hold the
  // bytes 15, 2, 36, 5.
  const std::vector<Position> wrong = {{SheetTicket(2), 2}, {SheetTicket(5), 5}};
  EXPECT_EQ(folder.Read("mistakes.dat"), Bytes(wrong));
  EXPECT_EQ(Listed(), wrong);
  // The exam still marks what it drew and was answered, right or wrong.
  for (auto [t, q] : wrong) EXPECT_EQ(DoneTable[DoneIndex(t, q)], 1);
  EXPECT_EQ(DoneTable[DoneIndex(SheetTicket(16), 16)], 0);
  // Twenty were drawn and five unanswered ones reopened: 13 right and 2 wrong answers stay done.
  EXPECT_EQ(CountDoneQuestions(), 15);
  EXPECT_EQ(Headless().comments.size(), 1u) << "the report is shown as before";
  EXPECT_TRUE(Device().messageBoxes.empty());
}

TEST_F(ProgressTest, EachExamReplacesTheListAndAllRightLeavesAnEmptyFile) {
  std::vector<int> chosen = AllRight();
  chosen[0] = 2;
  FinishExamWith(chosen);
  ASSERT_EQ(folder.Read("mistakes.dat").size(), 2u);

  FinishExamWith(AllRight());
  // An exam without mistakes still writes the file, with no bytes in it, so the mistake of the
  // exam before cannot be loaded again.
  EXPECT_TRUE(folder.Exists("mistakes.dat"));
  EXPECT_EQ(folder.Read("mistakes.dat"), "");
  EXPECT_EQ(ExamMistakes.count, 0);

  // Twenty wrong answers: twenty records, the most the file holds.
  FinishExamWith(std::vector<int>(ExamLength, 4));
  EXPECT_EQ(folder.Read("mistakes.dat").size(), 40u);
  // Forty bytes are exactly twenty records and must still load; the damaged cases below show that
  // one record more is refused.
  LoadExamMistakes();
  EXPECT_EQ(ExamMistakes.count, 20);
}

TEST_F(ProgressTest, TrainingEndWritesNoMistakes) {
  StudyState.Mode = Training;
  FinishStudy();
  EXPECT_FALSE(folder.Exists("mistakes.dat"));
}

TEST_F(ProgressTest, StoredListReadsBack) {
  // The order is neither by ticket nor by question and has to come back as stored. 40-20 and 1-1
  // are the outermost positions that count as valid.
  folder.Write("mistakes.dat", Bytes({{3, 7}, {12, 1}, {40, 20}, {1, 1}}));
  LoadExamMistakes();
  EXPECT_EQ(Listed(), (std::vector<Position>{{3, 7}, {12, 1}, {40, 20}, {1, 1}}));
}

struct DamagedCase {
  const char* name;
  std::string bytes;  // the file's contents
  bool folder;        // mistakes.dat is an empty folder instead
};

class DamagedMistakes : public ProgressTest, public ::testing::WithParamInterface<DamagedCase> {};

// Loading must clear the list even when the file is refused, which is why count starts at 5 and
// not at 0. The exam afterwards must then store its one mistake, entry 3 on ticket 22, whether
// damaged bytes or an empty folder stood at the name.
TEST_P(DamagedMistakes, ReadAsNoneAndReplacedAtTheNextExamEnd) {
  const DamagedCase& c = GetParam();
  if (c.folder) {
    fs::create_directory(folder.Join("mistakes.dat"));
  } else {
    folder.Write("mistakes.dat", c.bytes);
  }
  ExamMistakes.count = 5;  // whatever was there before
  LoadExamMistakes();
  EXPECT_EQ(ExamMistakes.count, 0);
  EXPECT_TRUE(Device().messageBoxes.empty());

  std::vector<int> chosen = AllRight();
  chosen[2] = 5;
  FinishExamWith(chosen);
  EXPECT_EQ(folder.Read("mistakes.dat"), Bytes({{SheetTicket(3), 3}}));
  EXPECT_TRUE(Device().messageBoxes.empty());
}

// One bad record or a stray byte discards the whole file: OddLength and TicketZero both begin with
// the valid 3-7, yet nothing of it may be kept. MoreThanTwenty is 21 records of 1-1, each within
// range, so only the length can refuse it.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedMistakes,
    ::testing::Values(DamagedCase{"OddLength", Bytes({{3, 7}}) + "\x05", false},
                      DamagedCase{"OneByte", "\x01", false},
                      DamagedCase{"TicketZero", Bytes({{3, 7}, {0, 4}}), false},
                      DamagedCase{"Ticket41", Bytes({{41, 1}}), false},
                      DamagedCase{"QuestionZero", Bytes({{5, 0}}), false},
                      DamagedCase{"Question21", Bytes({{5, 21}}), false},
                      DamagedCase{"MoreThanTwenty", std::string(42, '\x01'), false},
                      DamagedCase{"Folder", "", true}),
    CaseName());

// Unlike the empty folder above, which gives way to the file, a folder with something in it makes
// the save fail, and that must neither remove its contents nor open a message box.
TEST_F(ProgressTest, FolderWithFilesInItsPlaceIsLeftAloneWithoutABox) {
  folder.Write("mistakes.dat/keep.txt", "the user's");
  LoadExamMistakes();
  EXPECT_EQ(ExamMistakes.count, 0);
  std::vector<int> chosen = AllRight();
  chosen[0] = 2;
  FinishExamWith(chosen);
  EXPECT_EQ(folder.Read("mistakes.dat/keep.txt"), "the user's");
  EXPECT_TRUE(Device().messageBoxes.empty());
}

TEST_F(ProgressTest, RepeatingMistakesOpensThemAndEmptiesTheList) {
  std::vector<int> chosen = AllRight();
  chosen[1] = 3;
  chosen[4] = 2;
  FinishExamWith(chosen);
  ASSERT_EQ(CountDoneQuestions(), 20);

  LoadExamMistakes();
  // Repeating clears the done marks of the listed questions only, then empties the list both in
  // memory and in the file.
  RepeatExamMistakes();
  EXPECT_EQ(DoneTable[DoneIndex(SheetTicket(2), 2)], 0);
  EXPECT_EQ(DoneTable[DoneIndex(SheetTicket(5), 5)], 0);
  EXPECT_EQ(CountDoneQuestions(), 18) << "the right answers stay done";
  EXPECT_EQ(ExamMistakes.count, 0);
  EXPECT_EQ(folder.Read("mistakes.dat"), "");
  // Loaded again from the file, to show that the emptied list was stored and the same mistakes are
  // not offered twice.
  LoadExamMistakes();
  EXPECT_EQ(ExamMistakes.count, 0);
}

TEST_F(ProgressTest, SequentialTrainingReachesTheRepeatedMistakes) {
  // With all else done, the two repeated mistakes are the only open questions, so training can
  // show nothing but them.
  for (int i = 1; i <= QuestionCount; ++i) DoneTable[i] = 1;
  folder.Write("mistakes.dat", Bytes({{12, 4}, {3, 7}}));
  LoadExamMistakes();
  RepeatExamMistakes();
  Settings.nSerialB = 1;
  StudyState.DataReady = 1;
  StartTraining();
  // The file lists 12-4 first, but sequential training goes by ticket, so 3-7 comes before it.
  // After 12-4 nothing further on is open and the search wraps round to 3-7, which is still open
  // because it was never answered.
  EXPECT_EQ(Headless().Title(), u"Билет 3-7");
  GoNext(0);
  EXPECT_EQ(Headless().Title(), u"Билет 12-4");
  GoNext(0);
  EXPECT_EQ(Headless().Title(), u"Билет 3-7");
}

TEST_F(ProgressTest, StartingOverOpensEverythingWithoutAMessage) {
  for (int i = 1; i <= QuestionCount; i += 3) DoneTable[i] = 1;
  // The marks fall on 1, 4, 7 and so on up to 799, which is 798 / 3 + 1 = 267 questions.
  EXPECT_EQ(CountDoneQuestions(), 267);
  EXPECT_EQ(CountDoneQuestions() + CountOpenQuestions(), 800);
  OpenAllQuestions();
  EXPECT_EQ(CountDoneQuestions(), 0);
  EXPECT_TRUE(Device().messageBoxes.empty());
  SaveDoneTable();
  // result.dat holds one byte a question, 0 for open, so starting over saves 800 zero bytes and
  // not a shorter file.
  EXPECT_EQ(folder.Read("result.dat"), std::string(800, '\0'));
}

struct TrainAtCase {
  const char* name;
  StudyMode mode;
  Position target;
  bool shown;
};

class TrainAt : public ProgressTest, public ::testing::WithParamInterface<TrainAtCase> {};

// The start at 2-9 differs from every target, so a move and a refusal cannot be mistaken for each
// other. A refusal must leave mode and position as they were and set no title.
TEST_P(TrainAt, ShowsTheQuestionInTrainingOnly) {
  const TrainAtCase& c = GetParam();
  StudyState.Mode = c.mode;
  StudyState.CurrentTicket = 2;
  StudyState.CurrentQuestion = 9;
  EXPECT_EQ(TrainAtQuestion(c.target.first, c.target.second), c.shown);
  if (c.shown) {
    EXPECT_EQ(StudyState.Mode, Training);
    EXPECT_EQ(StudyState.CurrentTicket, c.target.first);
    EXPECT_EQ(StudyState.CurrentQuestion, c.target.second);
    EXPECT_EQ(Headless().Title(), Wide("Билет " + std::to_string(c.target.first) + "-" +
                                       std::to_string(c.target.second)));
  } else {
    EXPECT_EQ(StudyState.Mode, c.mode);
    EXPECT_EQ(StudyState.CurrentTicket, 2);
    EXPECT_EQ(StudyState.CurrentQuestion, 9);
    EXPECT_TRUE(Headless().titles.empty());
  }
}

// The exam case has a valid target, so only the mode can refuse it. The two outside cases use
// modes in which a valid target is shown, so only the range can refuse them; from Idle, a refused
// question must not start training either.
INSTANTIATE_TEST_SUITE_P(
    Modes, TrainAt,
    ::testing::Values(TrainAtCase{"IdleStartsTraining", Idle, {7, 3}, true},
                      TrainAtCase{"TrainingMoves", Training, {40, 20}, true},
                      TrainAtCase{"ExamDoesNothing", Exam, {7, 3}, false},
                      TrainAtCase{"TicketOutside", Training, {41, 1}, false},
                      TrainAtCase{"QuestionOutside", Idle, {1, 0}, false}),
    CaseName());

}  // namespace
