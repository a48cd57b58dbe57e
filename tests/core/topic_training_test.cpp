// Training by topic: the topics of Texts/topics.txt, a chosen topic's questions
// in the file's order, done ones skipped and the ends wrapped, and how it ends.
#include "study/topic_training.h"

#include <gtest/gtest.h>

#include <filesystem>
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
#include "study/study_state.h"
#include "support/content_fixture.h"
#include "support/message_boxes.h"
#include "view/painter.h"

namespace {

using Position = std::pair<int, int>;

Position Current() { return {StudyState.CurrentTicket, StudyState.CurrentQuestion}; }

class TopicTrainingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content.WriteEveryQuestionAs(
        {"Question", "Answer 1", "Answer 2", "Answer 3", "Answer 4", "Answer 5"});
    // 41-1 names no question: left out by the reader.
    content.Write("Texts/topics.txt", "Signs\t3-5 1-2 41-1 40-20 7-7\nMarkings\t2-1 2-2\n");
    StudyState.DataReady = 1;
    AnswerBoxes[0] = {10, 10, 230, 90};
    for (int k = 1; k <= 5; ++k) AnswerBoxes[k] = {10, 100 + 40 * (k - 1), 230, 130 + 40 * (k - 1)};
  }

  // Positions visited by count steps of GoNext (or GoPrevious).
  static std::vector<Position> Steps(int count, bool forward = true) {
    std::vector<Position> seen;
    for (int i = 0; i < count; ++i) {
      if (forward)
        GoNext(0);
      else
        GoPrevious();
      seen.push_back(Current());
    }
    return seen;
  }

  ContentFolder content;
};

TEST_F(TopicTrainingTest, ChoosingATopicShowsItsFirstQuestionThenGoesInTheFilesOrder) {
  LoadTrainingTopics();
  ASSERT_TRUE(TopicsAvailable());
  ASSERT_EQ(TrainingTopics.topics.size(), 2u);
  // Whatever the training order of the settings.
  Settings.nSerialB = 0;
  ASSERT_TRUE(StartTopicTraining(0));
  EXPECT_EQ(StudyState.Mode, Training);
  EXPECT_EQ(Current(), Position(3, 5));
  EXPECT_EQ(Utf8(Headless().Title()), "Билет 3-5");
  EXPECT_EQ(Headless().repaints, 0);  // the paint after the dialog shows it
  EXPECT_EQ(Steps(5), (std::vector<Position>{{1, 2}, {40, 20}, {7, 7}, {3, 5}, {1, 2}}));
  EXPECT_EQ(Steps(3, false), (std::vector<Position>{{3, 5}, {7, 7}, {40, 20}}));
  EXPECT_TRUE(Device().messageBoxes.empty());
}

TEST_F(TopicTrainingTest, DoneQuestionsAreSkippedWithinTheTopicAndARightAnswerMakesOneDone) {
  DoneTable[DoneIndex(3, 5)] = 1;
  DoneTable[DoneIndex(40, 20)] = 1;
  DoneTable[DoneIndex(5, 5)] = 1;  // outside the topic
  LoadTrainingTopics();
  ASSERT_TRUE(StartTopicTraining(0));
  EXPECT_EQ(Current(), Position(1, 2));
  EXPECT_EQ(Steps(3), (std::vector<Position>{{7, 7}, {1, 2}, {7, 7}}));
  // A right answer: 7-7 done, only 1-2 left, to which every step comes back.
  Settings.nGoToNext = 1;
  const auto tap = [](int slot) {
    HandleAnswerTap(120, static_cast<std::uint16_t>(115 + 40 * (slot - 1)));
  };
  tap(RightSlot);
  EXPECT_EQ(DoneTable[DoneIndex(7, 7)], 1);
  EXPECT_EQ(Current(), Position(1, 2));
  EXPECT_EQ(Steps(2, false), (std::vector<Position>{{1, 2}, {1, 2}}));
  // The last one right: the topic is all done; the next step asks, and OK opens it again.
  Settings.nGoToNext = 0;
  tap(RightSlot);
  GoNext(0);
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  ExpectMessageBox(Device().messageBoxes[0], u"Все вопросы темы выучены. Пройти тему заново?",
                   u"Подтверждение", MB_OKCANCEL | MB_ICONQUESTION);
  EXPECT_EQ(Current(), Position(40, 20));  // the one after 1-2
  for (Position p : std::vector<Position>{{3, 5}, {1, 2}, {7, 7}})
    EXPECT_EQ(DoneTable[DoneIndex(p.first, p.second)], 0) << p.first << "-" << p.second;
  EXPECT_EQ(DoneTable[DoneIndex(5, 5)], 1);  // the rest of the table as it was
  EXPECT_EQ(CountDoneQuestions(), 1);
}

// Cancel keeps what was learned: the marks stay and the training ends for the
// title screen, also when the topic is chosen again all done.
TEST_F(TopicTrainingTest, CancelOnALearnedTopicKeepsTheMarksAndReturnsToTheTitleScreen) {
  LoadTrainingTopics();
  const std::vector<TopicQuestion> topic = TopicQuestions(0);
  for (const TopicQuestion& q : topic) DoneTable[DoneIndex(q.ticket, q.question)] = 1;
  Device().answerMessageBox = [](const MessageBoxRecord&) { return IDCANCEL; };
  EXPECT_TRUE(StartTopicTraining(0));  // the dialog closes on the title screen
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  EXPECT_EQ(StudyState.Mode, Idle);
  EXPECT_EQ(TopicTraining.active, 0);
  EXPECT_EQ(CountDoneInTopic(topic), static_cast<int>(topic.size()));

  // All done in the middle of the topic: the step asks, Cancel ends it the same way.
  DoneTable[DoneIndex(topic[1].ticket, topic[1].question)] = 0;
  ASSERT_TRUE(StartTopicTraining(0));
  ASSERT_EQ(StudyState.Mode, Training);
  DoneTable[DoneIndex(topic[1].ticket, topic[1].question)] = 1;
  const int repaints = Headless().repaints;
  GoNext(0);
  EXPECT_EQ(Device().messageBoxes.size(), 2u);
  EXPECT_EQ(StudyState.Mode, Idle);
  EXPECT_GT(Headless().repaints, repaints);  // the title screen drawn
  EXPECT_EQ(CountDoneInTopic(topic), static_cast<int>(topic.size()));
}

TEST_F(TopicTrainingTest, AListedQuestionWhoseFileIsMissingIsSkipped) {
  std::filesystem::remove(content.Join("Texts/40-20.txt"));
  LoadTrainingTopics();
  EXPECT_EQ(TopicQuestions(0), (std::vector<TopicQuestion>{{3, 5}, {1, 2}, {7, 7}}));
  ASSERT_TRUE(StartTopicTraining(0));
  EXPECT_EQ(Steps(3), (std::vector<Position>{{1, 2}, {7, 7}, {3, 5}}));
  EXPECT_TRUE(Device().messageBoxes.empty());  // nothing closes the program
}

TEST_F(TopicTrainingTest, FinishOrANewModeEndsIt) {
  LoadTrainingTopics();
  ASSERT_TRUE(StartTopicTraining(1));
  EXPECT_EQ(Current(), Position(2, 1));
  FinishStudy();
  EXPECT_EQ(TopicTraining.active, 0);
  EXPECT_EQ(StudyState.Mode, Idle);
  EXPECT_TRUE(Headless().comments.empty());  // training has no report

  ASSERT_TRUE(StartTopicTraining(1));
  Settings.nSerialB = 1;
  StartTraining();  // ordinary training from ticket 1 on
  EXPECT_EQ(TopicTraining.active, 0);
  EXPECT_EQ(Current(), Position(1, 1));
  GoNext(0);
  EXPECT_EQ(Current(), Position(1, 2));

  ASSERT_TRUE(StartTopicTraining(1));
  ASSERT_TRUE(TrainAtQuestion(9, 9));
  EXPECT_EQ(TopicTraining.active, 0);
}

TEST_F(TopicTrainingTest, NotDuringAnExam) {
  LoadTrainingTopics();
  StartExam();
  ASSERT_EQ(StudyState.Mode, Exam);
  EXPECT_FALSE(StartTopicTraining(0));
  EXPECT_EQ(StudyState.Mode, Exam);
  EXPECT_EQ(TopicTraining.active, 0);
}

TEST_F(TopicTrainingTest, WithoutTheFileThereAreNoTopics) {
  std::filesystem::remove(content.Join("Texts/topics.txt"));
  LoadTrainingTopics();
  EXPECT_FALSE(TopicsAvailable());
  EXPECT_FALSE(StartTopicTraining(0));
  EXPECT_EQ(StudyState.Mode, Idle);
  EXPECT_TRUE(Device().messageBoxes.empty());
}

TEST_F(TopicTrainingTest, ADamagedFileIsNamedOnceAndGivesNoTopics) {
  content.Write("Texts/topics.txt", "Signs\t3-5 1-2\nno tab here\n");
  LoadTrainingTopics();
  EXPECT_FALSE(TopicsAvailable());
  EXPECT_FALSE(StartTopicTraining(0));
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  const std::string text = Utf8(Device().messageBoxes[0].text);
  EXPECT_NE(text.find("Ошибка в файле тем "), std::string::npos);
  EXPECT_NE(text.find("topics.txt, строка 2."), std::string::npos) << text;
  EXPECT_EQ(Utf8(Device().messageBoxes[0].caption), "Ошибка");
}

}  // namespace
