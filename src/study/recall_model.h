// The recall model: FSRS-6 with its published default weights and two grades,
// a wrong answer "again" and a right one "good". Pure functions of a state and
// the time since the last answer.
#pragma once

#include <array>

struct FsrsState {
  double stability;   // days until recall falls to 0.9; 0 before the first answer
  double difficulty;  // 1..10; 0 before the first answer
  bool operator==(const FsrsState&) const = default;
};

// w0..w20 as published for FSRS-6; w20 is the decay of the forgetting curve.
inline constexpr std::array<double, 21> FsrsWeights = {
    0.2172, 1.1771, 3.2602, 16.1507, 7.0114, 0.57,   2.0966, 0.0069, 1.5261, 0.112, 1.0178,
    1.849,  0.1133, 0.3127, 2.2934,  0.2191, 3.0004, 0.7536, 0.3332, 0.1437, 0.2};

inline constexpr double LeastStability = 0.001;
inline constexpr double MostStability = 36500;

// The state after an answer given elapsedDays calendar days after the previous
// one (0: the same day, when the short-term rule applies). A state of zeros is
// a question never answered: the answer gives the first state.
FsrsState NextRecallState(const FsrsState& state, int elapsedDays, bool right);
// The chance of a right answer elapsedDays (fractional) after the last answer.
double PredictedRecall(const FsrsState& state, double elapsedDays);
