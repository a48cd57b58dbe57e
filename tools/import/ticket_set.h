// An open ticket set as the tool holds it, whatever layout it was read from:
// 40 tickets of 20 questions at their published places, and its topics.
#pragma once

#include <QJsonValue>
#include <string>
#include <utility>
#include <vector>

#include "bank/question_bank.h"

struct SetAnswer {
  std::string text;  // UTF-8, as in the set
  bool correct = false;
};

struct SetQuestion {
  int ticket = 0;                   // Билет n, 1..40
  int number = 0;                   // вопрос m, 1..20
  std::string text;                 // UTF-8
  std::vector<SetAnswer> answers;   // 2..5, exactly one correct
  std::string tip;                  // the explanation, may be empty
  std::string image;                // the path as the set gives it; "" for none
  std::string picture;              // the file it resolves to inside the root; "" for none
  std::string pictureProblem;       // why a named picture cannot be used
  std::vector<std::string> topics;  // the topic names the question carries (UTF-8)
  std::string id;                   // the set's "id" (a digest of the question), "" for none

  int Right() const;  // 1-based number of the correct answer
};

struct SetTopic {
  std::string name;                            // UTF-8
  std::vector<std::pair<int, int>> questions;  // (ticket, number), in the set's order
};

struct TicketSet {
  // [ticket][number], 1-based; index 0 left empty.
  SetQuestion questions[TicketCount + 1][QuestionsPerTicket + 1];
  std::vector<SetTopic> topics;
  std::vector<std::string> notes;  // what was read with a change (a topic file left out, ...)
};

// Checks one question object of the per-ticket layout ("question",
// "answers" [{answer_text, is_correct}], "answer_tip", "image", "topic");
// "" when it is sound, else what is wrong with it.
std::string ReadTicketQuestion(const QJsonValue& value, SetQuestion& q);

// The topics the questions carry themselves: in the order they first appear,
// each with its questions in ticket order.
std::vector<SetTopic> TopicsOfQuestions(const TicketSet& set);

// Resolves every question's image inside root (see ResolvePicture).
void ResolvePictures(const std::string& root, TicketSet& set);

// The ticket file of ticket n, relative to the root.
std::string TicketFileName(const std::string& category, int ticket);

// The file an image path of the set names, inside root and never outside it:
// no absolute path, no "..", no link leading out. Follows the sets' habit of an
// extra folder in front ("./tmp/images/..." for "images/..."). "" with the
// reason in problem when there is no such file.
std::string ResolvePicture(const std::string& root, const std::string& image, std::string& problem);

// True for the set's placeholder of a question without a picture.
bool IsNoImage(const std::string& image);

// Whether a text holds something visible: more than spaces of any kind and
// invisible format characters.
bool HasText(const std::string& s);
