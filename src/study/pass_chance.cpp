// The exact sum over the outcomes of today's exam rule, block by block.
#include "study/pass_chance.h"

#include "study/exam_rules.h"

namespace {

// The chances that the block's five answers on ticket t hold no error, and
// exactly one.
struct BlockOutcome {
  double clean;
  double oneError;
};

BlockOutcome OutcomeOf(const RecallTable& recall, int ticket, int block) {
  const auto& p = recall[static_cast<std::size_t>(ticket)];
  double clean = 1;
  double oneError = 0;
  for (int i = block * ExamBlockSize; i < (block + 1) * ExamBlockSize; ++i) {
    const double right = p[static_cast<std::size_t>(i)];
    oneError = oneError * right + clean * (1 - right);
    clean *= right;
  }
  return {clean, oneError};
}

// The extra block of a block: its positions from any other ticket, all right.
double ExtraBlockClean(const RecallTable& recall, int ticket, int block) {
  double sum = 0;
  for (int u = 0; u < TicketCount; ++u)
    if (u != ticket) sum += OutcomeOf(recall, u, block).clean;
  return sum / (TicketCount - 1);
}

}  // namespace

double PassChanceOnTicket(const RecallTable& recall, int ticket) {
  // byErrors[k]: the chance that the blocks so far hold k single errors (each
  // with its extra block passed) and no block two.
  double byErrors[MostExtraBlocks + 1] = {1};
  for (int b = 0; b < ExamBlockCount; ++b) {
    const BlockOutcome o = OutcomeOf(recall, ticket, b);
    const double single = o.oneError * ExtraBlockClean(recall, ticket, b);
    for (int k = MostExtraBlocks; k >= 0; --k)
      byErrors[k] = byErrors[k] * o.clean + (k > 0 ? byErrors[k - 1] * single : 0);
  }
  double pass = 0;
  for (double p : byErrors) pass += p;
  return pass;
}

double PassChance(const RecallTable& recall) {
  double sum = 0;
  for (int t = 0; t < TicketCount; ++t) sum += PassChanceOnTicket(recall, t);
  return sum / TicketCount;
}

int WeakestBlock(const RecallTable& recall) {
  int weakest = 0;
  double least = TicketCount + 1.0;
  for (int b = 0; b < ExamBlockCount; ++b) {
    double clean = 0;
    for (int t = 0; t < TicketCount; ++t) clean += OutcomeOf(recall, t, b).clean;
    if (clean < least) {
      least = clean;
      weakest = b;
    }
  }
  return weakest;
}
