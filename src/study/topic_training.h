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
// paint follows when the dialog closes); false, and nothing changed, when the
// topic has no question that can be shown or an exam is running.
bool StartTopicTraining(int topic);
// One training step within the topic: to the next open question of it in the
// direction, wrapping; when all of it is done, the message and then all of it
// open again.
void StepTopic(int direction);
void EndTopicTraining();
