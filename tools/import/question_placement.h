// Placing the questions of a set where the built-in key fits them: the right
// answer goes on the key's line, so a question needs at least as many answers
// as the key's number for its place.
#pragma once

#include <string>
#include <vector>

#include "bank/question_bank.h"

struct Origin {
  int ticket = 0;  // Билет n of the set
  int number = 0;  // вопрос m
};

// Two questions traded between positions: one with enough answers into a
// position short of them, its question with the fewest answers the other way.
struct CrossExchange {
  int position;  // the position that was short
  int needed;    // of questions with at least this many answers
  Origin in, out;
};

struct Placement {
  // [t][q]: the set's question written as t-q; index 0 left empty.
  Origin from[TicketCount + 1][QuestionsPerTicket + 1];
  std::vector<CrossExchange> crossed;
};

// answers[n][m]: the number of answers of Билет n, вопрос m (index 0 unused).
// Keeps every question at its own place where it can. Where a question has too
// few answers for its place, questions of the same position (the same subject
// in every ticket) are exchanged between tickets, as few as can be; what a
// position cannot place is exchanged with another position, again as few as
// can be. False, with the reason, when the set cannot be placed at all without
// inventing answers.
bool PlaceQuestions(const int (&answers)[TicketCount + 1][QuestionsPerTicket + 1],
                    Placement& placement, std::string& why);

// One line per question written away from its own place, saying why.
std::vector<std::string> DescribeExchanges(
    const Placement& placement, const int (&answers)[TicketCount + 1][QuestionsPerTicket + 1]);
