#include "question_placement.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int Unfit = 1000000;  // a question on a place whose key it cannot reach

// Minimum-cost assignment of n rows to n columns (Hungarian method with
// potentials); cost is 1-based [row][column]. column[r] gets the row's column.
std::vector<int> Assign(const std::vector<std::vector<int>>& cost, int n) {
  std::vector<long long> u(n + 1), v(n + 1);
  std::vector<int> p(n + 1), way(n + 1);
  for (int i = 1; i <= n; ++i) {
    p[0] = i;
    int j0 = 0;
    std::vector<long long> minv(n + 1, LLONG_MAX);
    std::vector<bool> used(n + 1, false);
    do {
      used[j0] = true;
      int i0 = p[j0], j1 = 0;
      long long delta = LLONG_MAX;
      for (int j = 1; j <= n; ++j)
        if (!used[j]) {
          long long cur = cost[i0][j] - u[i0] - v[j];
          if (cur < minv[j]) {
            minv[j] = cur;
            way[j] = j0;
          }
          if (minv[j] < delta) {
            delta = minv[j];
            j1 = j;
          }
        }
      for (int j = 0; j <= n; ++j)
        if (used[j]) {
          u[p[j]] += delta;
          v[j] -= delta;
        } else {
          minv[j] -= delta;
        }
      j0 = j1;
    } while (p[j0] != 0);
    do {
      int j1 = way[j0];
      p[j0] = p[j1];
      j0 = j1;
    } while (j0);
  }
  std::vector<int> column(n + 1);
  for (int j = 1; j <= n; ++j) column[p[j]] = j;
  return column;
}

struct Pool {
  std::vector<Origin> questions;  // the 40 questions written at this position
};

// places(>= k) - questions(>= k) of a position for k = 1..5: what it lacks.
// The places asking for at least k answers can take only questions with at
// least k, and these thresholds nest, so no shortfall means a full matching.
void Shortfall(const Pool& pool, int position,
               const int (&answers)[TicketCount + 1][QuestionsPerTicket + 1],
               int (&lack)[AnswerSlots + 1]) {
  for (int k = 1; k <= AnswerSlots; ++k) {
    int places = 0, fitting = 0;
    for (int t = 1; t <= TicketCount; ++t) places += BuiltInKeyOf(t, position) >= k;
    for (const Origin& o : pool.questions) fitting += answers[o.ticket][o.number] >= k;
    lack[k] = places - fitting;
  }
}

}  // namespace

bool PlaceQuestions(const int (&answers)[TicketCount + 1][QuestionsPerTicket + 1],
                    Placement& placement, std::string& why) {
  placement = Placement{};
  Pool pools[QuestionsPerTicket + 1];
  for (int q = 1; q <= QuestionsPerTicket; ++q)
    for (int n = 1; n <= TicketCount; ++n) pools[q].questions.push_back({n, q});
  auto count = [&](const Origin& o) { return answers[o.ticket][o.number]; };

  // A position short of questions with enough answers exchanges its question
  // with the fewest answers for one that covers its largest shortfall, taken
  // from a position that can spare it. Each exchange lowers every shortfall of
  // the position by one, so the number of exchanges is the least possible.
  for (int q = 1; q <= QuestionsPerTicket; ++q) {
    for (;;) {
      int lack[AnswerSlots + 1];
      Shortfall(pools[q], q, answers, lack);
      int needed = 0;
      for (int k = 1; k <= AnswerSlots; ++k)
        if (lack[k] > 0) needed = k;
      if (!needed) break;
      auto& own = pools[q].questions;
      // Of those with the fewest answers, one that cannot stay on its own place anyway.
      auto stays = [&](const Origin& o) {
        return o.number == q && count(o) >= BuiltInKeyOf(o.ticket, q);
      };
      auto out = std::min_element(own.begin(), own.end(), [&](const Origin& a, const Origin& b) {
        return count(a) != count(b) ? count(a) < count(b) : stays(b) && !stays(a);
      });
      int low = count(*out);
      int bestPosition = 0, bestIndex = -1, bestCount = INT_MAX, bestSpare = -1;
      for (int p = 1; p <= QuestionsPerTicket; ++p) {
        if (p == q) continue;
        int spare[AnswerSlots + 1];
        Shortfall(pools[p], p, answers, spare);
        const auto& theirs = pools[p].questions;
        for (std::size_t i = 0; i < theirs.size(); ++i) {
          int high = count(theirs[i]);
          if (high < needed) continue;
          // Giving high and taking low costs that position one for k in (low, high].
          int least = INT_MAX;
          for (int k = low + 1; k <= std::min(high, AnswerSlots); ++k)
            least = std::min(least, -spare[k]);
          if (least < 1) continue;
          if (high < bestCount || (high == bestCount && least > bestSpare)) {
            bestPosition = p;
            bestIndex = static_cast<int>(i);
            bestCount = high;
            bestSpare = least;
          }
        }
      }
      if (bestIndex < 0) {
        why = "question position " + std::to_string(q) + " needs " + std::to_string(lack[needed]) +
              " more question(s) with at least " + std::to_string(needed) +
              " answers than the set can spare from any position";
        return false;
      }
      placement.crossed.push_back({q, needed, pools[bestPosition].questions[bestIndex], *out});
      std::swap(*out, pools[bestPosition].questions[bestIndex]);
    }
  }

  // Within a position: every question on a place it fits, as many as can be
  // staying where the set has them.
  for (int q = 1; q <= QuestionsPerTicket; ++q) {
    const auto& pool = pools[q].questions;
    std::vector<std::vector<int>> cost(TicketCount + 1, std::vector<int>(TicketCount + 1, 0));
    for (int i = 1; i <= TicketCount; ++i)
      for (int t = 1; t <= TicketCount; ++t) {
        const Origin& o = pool[i - 1];
        if (count(o) < BuiltInKeyOf(t, q))
          cost[i][t] = Unfit;
        else
          cost[i][t] = (o.ticket == t && o.number == q) ? 0 : 1;
      }
    std::vector<int> column = Assign(cost, TicketCount);
    for (int i = 1; i <= TicketCount; ++i) {
      if (cost[i][column[i]] >= Unfit) {
        why = "question position " + std::to_string(q) + " cannot be placed";
        return false;
      }
      placement.from[column[i]][q] = pool[i - 1];
    }
  }
  return true;
}

std::vector<std::string> DescribeExchanges(
    const Placement& placement, const int (&answers)[TicketCount + 1][QuestionsPerTicket + 1]) {
  auto name = [](const Origin& o) {
    return "Билет " + std::to_string(o.ticket) + ", вопрос " + std::to_string(o.number);
  };
  auto place = [](int t, int q) { return std::to_string(t) + "-" + std::to_string(q); };
  std::vector<std::string> lines;
  for (int t = 1; t <= TicketCount; ++t)
    for (int q = 1; q <= QuestionsPerTicket; ++q) {
      const Origin& o = placement.from[t][q];
      if (o.ticket == t && o.number == q) continue;
      int count = answers[o.ticket][o.number], own = BuiltInKeyOf(o.ticket, o.number);
      std::string line = name(o) + " is written as " + place(t, q);
      if (o.number != q) line += " (another question position)";
      std::string why = ": exchanged to make room";
      if (count < own)
        why = ": it has " + std::to_string(count) + " answers and the key names answer " +
              std::to_string(own) + " at " + place(o.ticket, o.number);
      for (const CrossExchange& x : placement.crossed)
        if (x.in.ticket == o.ticket && x.in.number == o.number)
          why = ": position " + std::to_string(x.position) + " had too few questions with " +
                std::to_string(x.needed) + " or more answers";
      lines.push_back(line + why);
    }
  return lines;
}
