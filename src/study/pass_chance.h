// The chance of passing today's exam, computed exactly from each question's
// chance of a right answer: a ticket drawn at random, four blocks of five; a
// single error in a block brings that block's five positions from another
// ticket, which must all be right; two errors in a block or three in all fail.
#pragma once

#include <array>

#include "bank/question_bank.h"

// recall[t][q]: the chance of a right answer to question q + 1 of ticket t + 1.
using RecallTable = std::array<std::array<double, QuestionsPerTicket>, TicketCount>;

// The chance of passing on ticket (0-based), its extra blocks drawn from the
// other tickets alike.
double PassChanceOnTicket(const RecallTable& recall, int ticket);
// The chance of passing on a ticket drawn at random.
double PassChance(const RecallTable& recall);
// The block (0..3, questions 1-5 .. 16-20) least often answered without an
// error, over all tickets; the first of equals.
int WeakestBlock(const RecallTable& recall);
