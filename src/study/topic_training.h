// Training over one topic of Texts/topics.txt: its questions in the file's
// order, done ones skipped, wrapping at the ends as training does.
#pragma once

#include <vector>

#include "bank/topics.h"

// The topics of the content folder, read once at start-up.
extern TopicList TrainingTopics;
// Reads Texts/topics.txt; a damaged file is named in one box and gives no topics.
void LoadTrainingTopics();
// There are topics to train: the file is there, whole, with at least one topic.
bool TopicsAvailable();

struct TopicTrainingRecord {
  int active;                            // 1 while training runs over a topic
  int topic;                             // its index in TrainingTopics.topics
  std::vector<TopicQuestion> questions;  // those of the topic whose files are there
  int at;                                // the current one in questions; -1 before the first step
};
extern TopicTrainingRecord TopicTraining;

// The questions of a topic whose question files are there, in the file's order.
std::vector<TopicQuestion> TopicQuestions(int topic);
int CountDoneInTopic(const std::vector<TopicQuestion>& questions);
// Starts training over the topic at its first open question and loads it (the
// paint follows when the dialog closes); with the topic all done, asks whether
// to go over it again, and a no leaves for the title screen (true as well: the
// dialog closes). False, and nothing changed, when the topic has no question
// that can be shown or an exam is running.
bool StartTopicTraining(int topic);
// One training step within the topic: to the next open question of it in the
// direction, wrapping; when all of it is done, "Все вопросы темы выучены. Пройти
// тему заново?": OK opens all of it again, Cancel keeps the marks and ends the
// training for the title screen.
void StepTopic(int direction);
void EndTopicTraining();
