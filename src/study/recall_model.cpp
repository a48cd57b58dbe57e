// FSRS-6: first state, difficulty with damping and mean reversion, stability
// after a recall, a lapse or a same-day answer, and the power forgetting curve.
#include "study/recall_model.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int Again = 1;
constexpr int Good = 3;
// No answer is graded easy; the grade only sets the difficulty that NextDifficulty pulls towards.
constexpr int Easy = 4;

double W(int i) { return FsrsWeights[static_cast<std::size_t>(i)]; }

double Decay() { return -W(20); }
// Chosen so that recall is 0.9 when the elapsed time equals the stability.
double Factor() { return std::pow(0.9, 1.0 / Decay()) - 1.0; }

double ClampStability(double s) { return std::clamp(s, LeastStability, MostStability); }

double InitialDifficulty(int grade) { return W(4) - std::exp((grade - 1) * W(5)) + 1.0; }

// A right answer gives delta 0, so only the slight pull towards the easy grade moves d. A wrong
// one at d = 5 gives delta 4.19, damped to 7.33 and reverted to 7.30.
double NextDifficulty(double d, int grade) {
  const double delta = -W(6) * (grade - Good);
  const double damped = d + delta * (10.0 - d) / 9.0;
  const double reverted = W(7) * InitialDifficulty(Easy) + (1.0 - W(7)) * damped;
  return std::clamp(reverted, 1.0, 10.0);
}

// Growth is larger the lower r was and smaller for a high d or s; at r = 1 it is zero.
double RecallStability(double d, double s, double r) {
  return ClampStability(
      s * (1.0 + std::exp(W(8)) * (11.0 - d) * std::pow(s, -W(9)) *
                     (std::exp((1.0 - r) * W(10)) - 1.0)));
}

// A lapse never leaves more than the same-day rule's floor would.
double LapseStability(double d, double s, double r) {
  const double forgotten = ClampStability(W(11) * std::pow(d, -W(12)) *
                                          (std::pow(s + 1.0, W(13)) - 1.0) *
                                          std::exp((1.0 - r) * W(14)));
  // Both sides are at least LeastStability, so the result is too.
  return std::min(std::max(s / std::exp(W(17) * W(18)), LeastStability), forgotten);
}

double SameDayStability(double s, int grade) {
  double increase = std::pow(s, -W(19)) * std::exp(W(17) * (grade - Good + W(18)));
  // Above a stability of about 5.7 the formula would shrink it even for a right answer; this holds
  // it level.
  if (grade >= Good) increase = std::max(increase, 1.0);
  return ClampStability(s * increase);
}

}  // namespace

FsrsState NextRecallState(const FsrsState& state, int elapsedDays, bool right) {
  const int grade = right ? Good : Again;
  // Either field at zero counts as never answered, whatever the elapsed days; W(0) or W(2) then
  // becomes the first stability.
  if (state.stability <= 0 || state.difficulty <= 0)
    return {std::max(W(grade - 1), 0.1), std::clamp(InitialDifficulty(grade), 1.0, 10.0)};
  const double s = ClampStability(state.stability);
  const double d = std::clamp(state.difficulty, 1.0, 10.0);
  // A negative day count falls under the same-day rule.
  const int t = std::max(elapsedDays, 0);
  const double r = PredictedRecall({s, d}, t);
  double next;
  if (t == 0)
    next = SameDayStability(s, grade);
  else if (!right)
    next = LapseStability(d, s, r);
  else
    next = RecallStability(d, s, r);
  return {next, NextDifficulty(d, grade)};
}

double PredictedRecall(const FsrsState& state, double elapsedDays) {
  // Must come before the clamp, which would turn 0 into a tiny stability.
  if (state.stability <= 0) return 0;
  const double t = std::max(elapsedDays, 0.0);
  return std::pow(1.0 + Factor() * t / ClampStability(state.stability), Decay());
}
