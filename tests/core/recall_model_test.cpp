// The recall model against reference values of the published FSRS-6 scheduler
// (ts-fsrs 5.4.2 with these weights, short-term rule on): each case a run of
// answers, each given some calendar days after the one before, then the recall
// some (fractional) days after the last.
#include "study/recall_model.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Answer {
  int days;  // calendar days since the previous answer
  bool right;
};

struct ModelCase {
  const char* name;
  std::vector<Answer> answers;
  double recallAfterDays;
  double stability, difficulty, recall;
};

const ModelCase ModelCases[] = {
    {"good", {{0, true}}, 1, 3.260200, 4.884632, 0.962161},
    {"again", {{0, false}}, 0.5, 0.217200, 7.011400, 0.826272},
    {"good good same day", {{0, true}, {0, true}}, 2, 3.536244, 4.868056, 0.935961},
    {"again again same day", {{0, false}, {0, false}}, 0.05, 0.077026, 8.362964, 0.928358},
    {"again good same day", {{0, false}, {0, true}}, 1, 0.347700, 6.980150, 0.803033},
    {"good again same day", {{0, true}, {0, false}}, 1, 0.783382, 7.234919, 0.880897},
    {"good, good after 3 days", {{0, true}, {3, true}}, 10, 11.326707, 4.868056, 0.908891},
    {"good, again after 3 days", {{0, true}, {3, false}}, 1, 1.098826, 7.234919, 0.906780},
    {"again, good next day", {{0, false}, {1, true}}, 3, 1.582648, 6.980150, 0.845484},
    {"good x4 growing gaps", {{0, true}, {3, true}, {10, true}, {30, true}}, 100, 98.070474,
     4.835249, 0.898557},
    {"good, again after 40 days, good next day", {{0, true}, {40, false}, {1, true}}, 7,
     3.977775, 7.202127, 0.852536},
    {"again x3 daily", {{0, false}, {1, false}, {1, false}}, 0.25, 0.129519, 9.079839, 0.843739},
    {"good, 200 days, good", {{0, true}, {200, true}}, 365, 60.692253, 4.868056, 0.719929},
    {"again, 5 days, again, same day good", {{0, false}, {5, false}, {0, true}}, 2.5, 0.280430,
     8.322389, 0.674131},
};

TEST(RecallModelTest, AnswersGiveTheReferenceStateAndRecall) {
  for (const ModelCase& c : ModelCases) {
    SCOPED_TRACE(c.name);
    FsrsState state{};
    for (const Answer& a : c.answers) state = NextRecallState(state, a.days, a.right);
    EXPECT_NEAR(state.stability, c.stability, 1e-5);
    EXPECT_NEAR(state.difficulty, c.difficulty, 1e-5);
    EXPECT_NEAR(PredictedRecall(state, c.recallAfterDays), c.recall, 1e-5);
  }
}

TEST(RecallModelTest, RecallIsCertainAtOnceNinetyPercentAfterTheStabilityAndFalls) {
  const FsrsState state{5.0, 5.0};
  EXPECT_DOUBLE_EQ(PredictedRecall(state, 0), 1.0);
  EXPECT_NEAR(PredictedRecall(state, 5.0), 0.9, 1e-12);
  EXPECT_GT(PredictedRecall(state, 4.0), PredictedRecall(state, 6.0));
  // A moment before the last answer (a clock set back) counts as no time at all.
  EXPECT_DOUBLE_EQ(PredictedRecall(state, -3), 1.0);
  // A question never answered has no recall of its own.
  EXPECT_DOUBLE_EQ(PredictedRecall(FsrsState{}, 1.0), 0.0);
}

TEST(RecallModelTest, StateStaysWithinItsBoundsOverLongRuns) {
  FsrsState right{}, wrong{};
  for (int i = 0; i < 200; ++i) {
    right = NextRecallState(right, 3650, true);
    wrong = NextRecallState(wrong, i % 2, false);
  }
  EXPECT_LE(right.stability, MostStability);
  EXPECT_GE(right.difficulty, 1.0);
  EXPECT_GE(wrong.stability, LeastStability);
  EXPECT_LE(wrong.difficulty, 10.0);
}

}  // namespace
