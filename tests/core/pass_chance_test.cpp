// The chance of passing today's exam: the rule's exact sum against hand-computed
// values for equal chances, and against an enumeration of every outcome of one
// ticket for unequal ones.
#include "study/pass_chance.h"

#include <gtest/gtest.h>

#include "study/exam_rules.h"

namespace {

RecallTable All(double p) {
  RecallTable table{};
  for (auto& ticket : table) ticket.fill(p);
  return table;
}

TEST(PassChanceTest, EqualChancesGiveTheRuleSum) {
  struct Case {
    double p, pass;
  };
  for (const Case& c : {Case{0.95, 0.7397}, Case{0.90, 0.3596}, Case{0.97, 0.8902},
                        Case{0.99, 0.9864}, Case{1.0, 1.0}, Case{0.0, 0.0}}) {
    SCOPED_TRACE(c.p);
    EXPECT_NEAR(PassChance(All(c.p)), c.pass, 5e-5);
  }
}

// Every way the twenty answers of the ticket can fall, judged by the rule as
// the exam does; an extra block passes only when all its five answers are right.
double EnumeratedPassChance(const RecallTable& recall, int ticket) {
  const auto& p = recall[static_cast<std::size_t>(ticket)];
  double pass = 0;
  for (unsigned wrong = 0; wrong < (1u << ExamLength); ++wrong) {
    double chance = 1;
    int errors = 0;
    bool failed = false;
    int singles[ExamBlockCount] = {};
    int singleCount = 0;
    for (int b = 0; b < ExamBlockCount; ++b) {
      int inBlock = 0;
      for (int i = b * ExamBlockSize; i < (b + 1) * ExamBlockSize; ++i) {
        const bool w = (wrong >> i) & 1u;
        chance *= w ? 1 - p[static_cast<std::size_t>(i)] : p[static_cast<std::size_t>(i)];
        inBlock += w;
      }
      errors += inBlock;
      failed = failed || inBlock >= 2;
      if (inBlock == 1) singles[singleCount++] = b;
    }
    if (failed || errors >= 3 || chance == 0) continue;
    // The extra blocks: each from one of the other tickets, passed only with all five right.
    for (int s = 0; s < singleCount; ++s) {
      const int b = singles[s];
      double extraClean = 0;
      for (int u = 0; u < TicketCount; ++u) {
        if (u == ticket) continue;
        double c = 1;
        for (int i = b * ExamBlockSize; i < (b + 1) * ExamBlockSize; ++i)
          c *= recall[static_cast<std::size_t>(u)][static_cast<std::size_t>(i)];
        extraClean += c;
      }
      chance *= extraClean / (TicketCount - 1);
    }
    pass += chance;
  }
  return pass;
}

TEST(PassChanceTest, UnequalChancesGiveWhatEnumeratingEveryOutcomeGives) {
  RecallTable recall{};
  for (int t = 0; t < TicketCount; ++t)
    for (int q = 0; q < QuestionsPerTicket; ++q)
      recall[static_cast<std::size_t>(t)][static_cast<std::size_t>(q)] =
          0.7 + 0.3 * ((t * 7 + q * 13) % 17) / 16.0;
  for (int ticket : {0, 11, 39}) {
    SCOPED_TRACE(ticket);
    EXPECT_NEAR(PassChanceOnTicket(recall, ticket), EnumeratedPassChance(recall, ticket), 1e-12);
  }
  double mean = 0;
  for (int t = 0; t < TicketCount; ++t) mean += PassChanceOnTicket(recall, t);
  EXPECT_NEAR(PassChance(recall), mean / TicketCount, 1e-12);
}

TEST(PassChanceTest, TheWeakestBlockIsTheOneLeastOftenClean) {
  RecallTable recall = All(0.99);
  EXPECT_EQ(WeakestBlock(recall), 0);  // equals: the first
  recall[3][12] = 0.5;                 // question 13 of ticket 4: block 11-15
  EXPECT_EQ(WeakestBlock(recall), 2);
  for (auto& ticket : recall) ticket[19] = 0.8;  // question 20 of every ticket weighs more
  EXPECT_EQ(WeakestBlock(recall), 3);
}

}  // namespace
