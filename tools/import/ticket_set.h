// Reading an open ticket set: questions/<category>/tickets/Билет <n>.json,
// 40 JSON arrays of 20 questions, pictures under the set's own folder.
#pragma once

#include <string>
#include <vector>

#include "bank/question_bank.h"

struct SetAnswer {
  std::string text;  // UTF-8, as in the set
  bool correct = false;
};

struct SetQuestion {
  int ticket = 0;    // Билет n, 1..40
  int number = 0;    // вопрос m, 1..20
  std::string text;  // UTF-8
  std::vector<SetAnswer> answers;  // 2..5, exactly one correct
  std::string tip;                 // the explanation, may be empty
  std::string image;               // the path as the set gives it; "" for none
  std::string picture;             // the file it resolves to inside the root; "" for none
  std::string pictureProblem;      // why a named picture cannot be used

  int Right() const;  // 1-based number of the correct answer
};

struct TicketSet {
  // [ticket][number], 1-based; index 0 left empty.
  SetQuestion questions[TicketCount + 1][QuestionsPerTicket + 1];
};

// Reads the set at root for one category. On failure returns false with one
// line per problem in errors, each naming the file ("<path>: what is wrong").
bool ReadTicketSet(const std::string& root, const std::string& category, TicketSet& set,
                   std::vector<std::string>& errors);

// The ticket file of ticket n, relative to the root.
std::string TicketFileName(const std::string& category, int ticket);

// The file an image path of the set names, inside root and never outside it:
// no absolute path, no "..", no link leading out. Follows the sets' habit of an
// extra folder in front ("./tmp/images/..." for "images/..."). "" with the
// reason in problem when there is no such file.
std::string ResolvePicture(const std::string& root, const std::string& image,
                           std::string& problem);

// True for the set's placeholder of a question without a picture.
bool IsNoImage(const std::string& image);
