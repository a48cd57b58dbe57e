// Progress carried from one release of a set to the next: every question's
// identity kept in OUT/import-ids.txt, and the learner's per-question records
// moved to where each question stands now.
#pragma once

#include <array>
#include <string>

#include "output_folder.h"
#include "study/done_table.h"
#include "ticket_set.h"

// One question as the next release will know it again.
struct QuestionIdentity {
  std::string identity;  // the set's id with its picture, or a digest of text, answers, picture
  std::string content;   // the text, the answers and the right one, as written (CP1251)
  std::string comment;   // the explanation as written
};
// By DoneIndex, 1..800.
using IdentityTable = std::array<QuestionIdentity, QuestionCount + 1>;

// The question's identity; text, answers, right and comment as the folder has
// them (CP1251, the answers in any order).
QuestionIdentity IdentityOf(const SetQuestion& question, const std::string& text,
                            const std::vector<std::string>& answers, const std::string& right,
                            const std::string& comment);

// What changed since the release OUT held, and what was carried.
struct ReleaseChanges {
  bool compared = false;  // OUT held an earlier release or progress
  bool startedOver = false;
  int questions = 0;     // new or changed questions (text, answers or right answer)
  int explanations = 0;  // changed explanations of questions otherwise the same
  int topics = 0;        // topics new, gone, or with other questions
  int carried = 0;       // questions whose records moved with them
};

// Writes import-ids.txt and the per-question progress files of OUT moved to
// the questions' new places (a new or changed question starts open); with keep
// false the progress is left behind and the trainer starts over. topics is the
// new Texts/topics.txt. False with the reason when a file cannot be written.
bool CarryProgress(OutputFolder& folder, const IdentityTable& now, const std::string& topics,
                   bool keep, ReleaseChanges& changes, std::string& error);

// "изменилось: 1 вопрос, 5 пояснений, 23 темы; перенесено 799 отметок".
std::string DescribeChanges(const ReleaseChanges& changes);
