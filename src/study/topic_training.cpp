// Training by topic: the topic list of the content folder and the steps within one topic.
#include "study/topic_training.h"

#include <string>

#include "bank/question_loader.h"
#include "bank/small_file.h"
#include "platform/device_seam.h"
#include "platform/win.h"
#include "study/done_table.h"
#include "study/exam_clock.h"
#include "study/mistake_practice.h"
#include "study/navigation.h"
#include "study/study_state.h"

TopicList TrainingTopics;
TopicTrainingRecord TopicTraining = {0, 0, {}, -1};

namespace {

bool IsDone(const TopicQuestion& q) { return DoneTable[DoneIndex(q.ticket, q.question)] != 0; }

// What the user is told of a damaged topics file: the file, and the line when
// there is one.
std::u16string TopicsFileMessage(const WCHAR* path, const TopicProblem& problem) {
  const SmallFileState trouble = problem.kind == TopicProblemKind::NotAFile
                                     ? SmallFileState::NotAFile
                                 : problem.kind == TopicProblemKind::TooLarge
                                     ? SmallFileState::TooLarge
                                     : SmallFileState::Unreadable;
  std::u16string text = ContentFileMessage(u"Ошибка в файле тем ", path, problem.line, trouble);
  if (problem.line > 0) text += u"\nТемы не используются.";
  return text;
}

}  // namespace

void LoadTrainingTopics() {
  EndTopicTraining();
  TrainingTopics = LoadContentTopics();
  if (!TrainingTopics.damaged()) return;
  WCHAR path[MAX_PATH];
  if (!ContentPath(path, TopicsFileTail)) path[0] = 0;
  MessageBoxW(MainWindow, TopicsFileMessage(path, TrainingTopics.errors.front()).c_str(), u"Ошибка",
              MB_ICONINFORMATION);
  TrainingTopics.topics.clear();
}

bool TopicsAvailable() { return !TrainingTopics.damaged() && !TrainingTopics.topics.empty(); }

std::vector<TopicQuestion> TopicQuestions(int topic) {
  std::vector<TopicQuestion> there;
  if (topic < 0 || topic >= static_cast<int>(TrainingTopics.topics.size())) return there;
  for (const TopicQuestion& q : TrainingTopics.topics[static_cast<std::size_t>(topic)].questions)
    if (QuestionFileOpens(q.ticket, q.question)) there.push_back(q);
  return there;
}

int CountDoneInTopic(const std::vector<TopicQuestion>& questions) {
  int done = 0;
  for (const TopicQuestion& q : questions) done += IsDone(q);
  return done;
}

bool StartTopicTraining(int topic) {
  if (StudyState.Mode == Exam) return false;
  std::vector<TopicQuestion> questions = TopicQuestions(topic);
  if (questions.empty()) return false;
  EndMistakePractice();
  TopicTraining = TopicTrainingRecord{1, topic, std::move(questions), -1};
  StudyState.Mode = Training;
  AdvancePosition(Forward);
  // Declined to go over a learned topic again: the title screen follows.
  if (StudyState.Mode != Training) return true;
  LoadQuestion();
  return true;
}

void StepTopic(int direction) {
  const int n = static_cast<int>(TopicTraining.questions.size());
  if (n == 0) return;
  if (CountDoneInTopic(TopicTraining.questions) == n) {
    // The marks are the learner's: they go only when the topic is to be learned again.
    if (MessageBoxW(MainWindow, u"Все вопросы темы выучены. Пройти тему заново?", u"Подтверждение",
                    MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
      FinishStudy();
      Repaint();
      return;
    }
    for (const TopicQuestion& q : TopicTraining.questions)
      DoneTable[DoneIndex(q.ticket, q.question)] = 0;
  }
  // The first move is always made; it comes back only to the one open question.
  int i = TopicTraining.at;
  do {
    if (direction == Backward)
      i = i <= 0 ? n - 1 : i - 1;
    else
      i = i + 1 >= n ? 0 : i + 1;
  } while (IsDone(TopicTraining.questions[static_cast<std::size_t>(i)]));
  TopicTraining.at = i;
  const TopicQuestion& q = TopicTraining.questions[static_cast<std::size_t>(i)];
  StudyState.CurrentTicket = static_cast<std::uint16_t>(q.ticket);
  StudyState.CurrentQuestion = static_cast<std::uint16_t>(q.question);
}

void EndTopicTraining() { TopicTraining = TopicTrainingRecord{0, 0, {}, -1}; }
