// Answer shuffling as a training question loads: the counted answers trade
// places, the right slot follows, the seeded orders of the handheld generator.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "bank/answer_shuffle.h"
#include "bank/question_bank.h"
#include "bank/question_loader.h"
#include "platform/device_seam.h"
#include "platform/headless/headless_device.h"
#include "settings/settings.h"
#include "study/screen_records.h"
#include "study/study_state.h"
#include "support/content_fixture.h"
#include "support/question_records.h"

namespace {

// Each test writes question files into the fixture's own content folder, loads them and compares
// the slots read back from the question bank with the order in the file. Most of the tests go
// through Load, which seeds the generator first. The test of when shuffling runs calls
// ShuffleAnswers directly, so it can set the mode and flags itself.
class ShuffleTest : public ::testing::Test {
 protected:
  // Both values matter. With DataReady at 0 ShuffleAnswers leaves the order alone, and with
  // nShuffle at 0 a load keeps the file order, so the tests below would find nothing shuffled.
  void SetUp() override {
    StudyState.DataReady = 1;
    Settings.nShuffle = 1;
  }
  // Loads t-q in training with the generator seeded; the shuffled slots.
  std::vector<std::string> Load(int t, int q, unsigned seed) {
    // The load draws from this generator, so seeding right before it ties the order to the seed
    // and not to the loads that ran earlier.
    crt::srand(seed);
    At(Training, t, q);
    LoadQuestion();
    return Answers(t, q);
  }

  ContentFolder folder;
};

TEST_F(ShuffleTest, CountedAnswersTradePlacesAndRightSlotFollowsTheRightOne) {
  struct Case {
    const char* name;
    int ticket, question;  // keys: 1-1 is 2, 1-3 is 3, 33-16 is 5
    std::vector<std::string> file;
    // Number of leading slots that take part. Counting stops at the first gap but never goes below
    // two: A, B, gap, D counts 2 and D stays in slot 4, while a lone A still trades places with
    // the empty slot 2.
    int counted;
  };
  const Case cases[] = {
      {"two answers", 1, 1, {"A", "B"}, 2},
      {"three answers", 1, 3, {"A", "B", "C"}, 3},
      {"five answers", 33, 16, {"A", "B", "C", "D", "E"}, 5},
      {"gap at slot 3", 1, 1, {"A", "B", "", "D"}, 2},
      {"one answer only", 1, 1, {"A"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = {"Q"};
    lines.insert(lines.end(), c.file.begin(), c.file.end());
    folder.WriteQuestion(c.ticket, c.question, lines);
    std::vector<std::string> inFileOrder = c.file;
    // Pads to the five slots that Answers returns, so the slots behind the counted ones can be
    // compared with empty strings.
    inFileOrder.resize(5);
    // The key counts from 1 and the vector from 0: key 5 of 33-16 picks index 4, answer E. For the
    // lone answer, key 2 of 1-1 picks the empty slot, which then has to be followed like a text.
    const std::string right = inFileOrder[KeyOf(c.ticket, c.question) - 1];
    std::vector<std::string> counted(inFileOrder.begin(), inFileOrder.begin() + c.counted);
    std::sort(counted.begin(), counted.end());

    std::set<int> rightSlots;
    std::set<int> slotsOfFirst;
    for (unsigned seed = 1; seed <= 300; ++seed) {
      const std::vector<std::string> slots = Load(c.ticket, c.question, seed);
      // Sorting both sides leaves only the content to compare, so a lost or doubled answer shows
      // up whatever order the seed gave.
      std::vector<std::string> moved(slots.begin(), slots.begin() + c.counted);
      std::sort(moved.begin(), moved.end());
      ASSERT_EQ(moved, counted) << "seed " << seed;
      for (int k = c.counted; k < 5; ++k) ASSERT_EQ(slots[k], inFileOrder[k]) << "seed " << seed;
      ASSERT_GE(RightSlot, 1);
      ASSERT_LE(RightSlot, c.counted);
      ASSERT_EQ(slots[RightSlot - 1], right) << "seed " << seed;
      rightSlots.insert(RightSlot);
      slotsOfFirst.insert(static_cast<int>(
          std::find(slots.begin(), slots.end(), inFileOrder[0]) - slots.begin()));
    }
    // Over 300 seeds both the right answer and the first answer must have stood in each counted
    // slot. A smaller set would mean that some slot is never reached, even though each single load
    // passed the checks above.
    EXPECT_EQ(rightSlots.size(), static_cast<std::size_t>(c.counted));
    EXPECT_EQ(slotsOfFirst.size(), static_cast<std::size_t>(c.counted));
  }
}

TEST_F(ShuffleTest, SeededOrderFromTheHandheldGenerator) {
  // Seed 1 gives 41, 18467, 6334, 26500, 19169, 15724, 11478: modulo 3 that is
  // slot 3 for A, then 3 (taken) and 2 for B, then 2, 3, 2 (taken) and 1 for C.
  folder.WriteQuestion(1, 3, {"Q", "A", "B", "C"});
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);  // a second load starts again from the file order
    // Load reseeds, so both rounds draw the same numbers. Shuffling the result of round one again
    // would put C in slot 3, B in slot 2 and A in slot 1, which reads A, B, C and fails here.
    EXPECT_EQ(Load(1, 3, 1), (std::vector<std::string>{"C", "B", "A", "", ""}));
    EXPECT_EQ(RightSlot, 1);  // the key of 1-3 is 3: answer C
  }
}

TEST_F(ShuffleTest, SeededOrderOfFiveAnswers) {
  // Seed 1, modulo 5: 1, 2, 4, 0 place A..D in slots 2, 3, 5, 1; E then
  // draws 4, 4 (taken) and 3, slot 4.
  folder.WriteQuestion(33, 16, {"Q", "A", "B", "C", "D", "E"});
  EXPECT_EQ(Load(33, 16, 1), (std::vector<std::string>{"D", "A", "B", "E", "C"}));
  EXPECT_EQ(RightSlot, 4);  // the key of 33-16 is 5: answer E
}

TEST_F(ShuffleTest, EveryOrderOfThreeAnswersComesUp) {
  folder.WriteQuestion(1, 3, {"Q", "A", "B", "C"});
  // Seeded once, outside the loop: the 300 loads go on through one sequence. Reseeding before each
  // load would repeat a single order.
  crt::srand(7);
  At(Training, 1, 3);
  std::set<std::vector<std::string>> orders;
  for (int i = 0; i < 300; ++i) {
    LoadQuestion();
    const std::vector<std::string> slots = Answers(1, 3);
    // Only the three counted slots are kept; slots 4 and 5 are empty for this file.
    orders.emplace(slots.begin(), slots.begin() + 3);
    ASSERT_EQ(slots[RightSlot - 1], "C");
  }
  // Three answers have 3 * 2 * 1 = 6 orders.
  EXPECT_EQ(orders.size(), 6u);
}

// When the key points past the counted answers, the load still sets RightSlot to the key and
// leaves that slot in place. With A and B only, key 3 names an empty slot; with a gap at slot 3,
// two answers count and key 4 still finds D.
TEST_F(ShuffleTest, KeyBeyondTheCountedAnswersKeepsItsSlot) {
  struct Case {
    const char* name;
    int ticket, question;  // keys: 1-3 is 3, 15-1 is 4
    std::vector<std::string> file;
    std::uint16_t right;
  };
  const Case cases[] = {{"key 3 of two answers", 1, 3, {"A", "B"}, 3},
                        {"key 4 behind a gap", 15, 1, {"A", "B", "", "D"}, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = {"Q"};
    lines.insert(lines.end(), c.file.begin(), c.file.end());
    folder.WriteQuestion(c.ticket, c.question, lines);
    for (unsigned seed = 1; seed <= 20; ++seed) {
      // Cleared for each seed, so a value left by the previous load cannot pass for one that this
      // load wrote.
      RightSlot = 0;
      const std::vector<std::string> slots = Load(c.ticket, c.question, seed);
      ASSERT_EQ(RightSlot, c.right) << "seed " << seed;
      std::vector<std::string> expected = c.file;
      expected.resize(5);
      // Only the key's slot is compared, because A and B may have traded places.
      EXPECT_EQ(slots[c.right - 1], expected[c.right - 1]);
    }
  }
}

TEST_F(ShuffleTest, ExamQuestionsKeepTheirFileOrder) {
  folder.WriteQuestion(33, 16, {"Q", "A", "B", "C", "D", "E"});
  for (unsigned seed = 1; seed <= 30; ++seed) {
    crt::srand(seed);
    RightSlot = 0;
    // SetUp left shuffling switched on, so it is the exam mode alone that keeps the file order
    // here. RightSlot stays at the 0 set above, since an exam load does not write it.
    At(Exam, 33, 16, 3);
    LoadQuestion();
    ASSERT_EQ(Answers(33, 16), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    ASSERT_EQ(RightSlot, 0);
  }
}

TEST_F(ShuffleTest, ShufflingRunsOnlyOnAQuestionThatCanBeAnswered) {
  struct Case {
    const char* name;
    StudyMode mode;
    std::int32_t dataReady;
    bool answered, shuffles;
  };
  const Case cases[] = {{"before start-up ends", Training, 0, false, false},
                        {"title screen", Idle, 1, false, false},
                        {"answered exam entry", Exam, 1, true, false},
                        {"open exam entry", Exam, 1, false, true},
                        {"training", Training, 1, false, true}};
  folder.WriteQuestion(33, 16, {"Q", "A", "B", "C", "D", "E"});
  const std::vector<std::string> fileOrder = {"A", "B", "C", "D", "E"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool moved = false;
    for (unsigned seed = 1; seed <= 20; ++seed) {
      // Off for the load, so the bank starts each seed in file order. The direct call below
      // shuffles all the same: the setting decides on loading, not inside ShuffleAnswers.
      Settings.nShuffle = 0;
      At(Idle, 33, 16);
      LoadQuestion();  // file order
      // Set after the load, together with the mode and the answered flag, so these conditions
      // reach only the ShuffleAnswers call.
      StudyState.DataReady = c.dataReady;
      At(c.mode, 33, 16, 2);
      ExamSheet[2].answered = c.answered;
      RightSlot = 0;
      crt::srand(seed);
      ShuffleAnswers();
      // A shuffle can land on the file order by chance, so one changed order among the twenty
      // seeds is enough. Where no shuffle is expected, all twenty must keep the file order.
      if (Answers(33, 16) != fileOrder) moved = true;
      if (!c.shuffles) {
        ASSERT_EQ(RightSlot, 0);
      }
    }
    EXPECT_EQ(moved, c.shuffles);
  }
}

}  // namespace
