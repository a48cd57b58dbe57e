// Progress carried from one release of a set to the next: the done flags,
// the last exam's mistakes and the answer memory move with their questions;
// a changed question starts open; one line tells what changed.
#include <gtest/gtest.h>

#include <filesystem>

#include "release_progress.h"
#include "study/answer_memory.h"
#include "study/done_table.h"
#include "tools/import_run.h"
#include "tools/ticket_set_fixture.h"

namespace fs = std::filesystem;

namespace {

// Places count from 1: the tests subtract one before they index result.dat or cut an answer
// record. That leaves 0 free to mean "no earlier place".
int Index(int t, int q) { return DoneIndex(t, q); }

// A recognisable progress: question i done when i is odd, its answer record
// 16 bytes of i's own, mistakes at 5-5 and 7-1.
struct Progress {
  std::string result, answers, mistakes, history = "an exam history of the learner";
  // A record byte is (i * 7 + b) % 251 + 1, which lies between 1 and 251, so a carried record can
  // never be taken for a cleared one of sixteen zeros. Question 1's record begins 8, 9, 10 and
  // question 2's begins 15, 16, 17.
  static Progress Made() {
    Progress p;
    p.result.assign(QuestionCount, '\0');
    p.answers.assign(QuestionCount * AnswerRecordSize, '\0');
    for (int i = 1; i <= QuestionCount; ++i) {
      p.result[i - 1] = static_cast<char>(i % 2);
      for (int b = 0; b < AnswerRecordSize; ++b)
        p.answers[(i - 1) * AnswerRecordSize + b] = static_cast<char>((i * 7 + b) % 251 + 1);
    }
    // A flat list of bytes, two for each mistake: the ticket, then the question. These four read
    // as 5-5 and 7-1.
    p.mistakes = {5, 5, 7, 1};
    return p;
  }
  // i counts from 1. A 0 would put the offset before the string's start, so the caller tests for
  // "no earlier place" first.
  std::string Answer(int i) const { return answers.substr((i - 1) * AnswerRecordSize, AnswerRecordSize); }
};

// A test imports first, writes progress into OUT with Learn, edits a copy of the set and imports
// that into the same OUT. base lives through the whole test, so whatever moves from one release to
// the next passes through the files in OUT.
class ReleaseProgress : public ::testing::Test {
 protected:
  std::string Out() const { return base.Join("out"); }
  // Each call writes the release into a new folder, so nothing of the earlier release can be read
  // from the set's side. All the listed pictures are drawn, named by a question or not; options
  // follow the two folders.
  ToolRun Import(const TicketSetFixture& release, const std::vector<std::string>& options = {}) {
    ContentFolder root;
    for (const auto& [name, w, h] : pictures) DrawPicture(root.Join(name), w, h, "webp");
    release.WriteTo(root);
    std::vector<std::string> args = {root.path(), Out()};
    args.insert(args.end(), options.begin(), options.end());
    return RunTool(MARVIK_IMPORT, args);
  }
  // Must run between two imports: it overwrites the four progress files in OUT, which the next
  // import then has to move, drop or keep.
  void Learn(const Progress& p) const {
    base.Write("out/result.dat", p.result);
    base.Write("out/answers.dat", p.answers);
    base.Write("out/mistakes.dat", p.mistakes);
    base.Write("out/history.dat", p.history);
  }
  void SetUp() override {
    // One topic per ticket makes topic changes countable. A swap of whole questions takes their
    // topics along, so it does not count as a change of topic.
    for (int t = 1; t <= TicketCount; ++t)
      for (int q = 1; q <= QuestionsPerTicket; ++q) first.At(t, q).topics = {"Тема " + std::to_string(t)};
    first.At(1, 1).image = "./images/A_B/1_1.jpg";
    first.At(2, 2).image = first.At(2, 3).image = "./images/A_B/2_2.jpg";
    // Two questions of one id and one picture, as some pairs of today's sets.
    first.At(2, 2).id = first.At(2, 3).id = "c0ffee";
    // The first and third entries have the same size, so 1-1's picture can move to another path
    // and still be the same picture.
    pictures = {{"images/A_B/1_1.jpg", 300, 120}, {"images/A_B/2_2.jpg", 200, 80},
                {"images/1_1.jpg", 300, 120}};
  }

  ContentFolder base;
  TicketSetFixture first;
  std::vector<std::tuple<std::string, int, int>> pictures;
};

// The second release moves, renames and edits questions in one go. Each edit touches its own
// question, so both the summary's counts and the records can be traced back to single edits.
TEST_F(ReleaseProgress, EveryUnchangedQuestionKeepsItsRecordsAtItsNewPlace) {
  ToolRun r1 = Import(first);
  ASSERT_EQ(r1.status, 0) << r1.err;
  EXPECT_FALSE(Holds(r1.out, "изменилось")) << "a first import compares nothing: " << r1.out;
  const std::string ids = base.Read("out/import-ids.txt");
  EXPECT_EQ(std::count(ids.begin(), ids.end(), '\n'), QuestionCount + 1) << ids.substr(0, 200);
  const Progress p = Progress::Made();
  Learn(p);

  TicketSetFixture next = first;
  std::swap(next.At(3, 4), next.At(10, 12));           // moved between tickets
  std::swap(next.At(2, 2), next.At(2, 3));              // the pair of one id
  next.At(1, 1).image = "./images/1_1.jpg";             // the same picture at a new path
  next.At(12, 4).text = "Другой вопрос";                // changed text: a new id
  // The remainder keeps the new number within 1 to 4 and makes it differ from the old one: 1
  // becomes 2, 4 becomes 1.
  next.At(20, 1).right = next.At(20, 1).right % 4 + 1;  // another right answer
  next.At(5, 5).tip = "Новое пояснение.";
  next.At(7, 7).topics = {"Тема 8"};                    // leaves one topic, joins another
  // Тема 7, Тема 8, and Тема 12, where a new question stands for 12-4.
  ToolRun r2 = Import(next);
  ASSERT_EQ(r2.status, 0) << r2.err;
  // Of 800 questions, 12-4 (new text) and 20-1 (new right answer) lose their records, which leaves
  // 798. The new explanation at 5-5 is counted, but that question keeps its records.
  EXPECT_TRUE(Holds(r2.out, "marvik-import: " + Out() +
                                ": изменилось: 2 вопроса, 1 пояснение, 3 темы; перенесено 798 "
                                "отметок\n"))
      << r2.out;

  const std::string result = base.Read("out/result.dat");
  const std::string answers = base.Read("out/answers.dat");
  ASSERT_EQ(result.size(), std::size_t{QuestionCount});
  ASSERT_EQ(answers.size(), std::size_t{QuestionCount * AnswerRecordSize});
  auto from = [&](int t, int q) -> int {  // where next's question at t-q stood before
    if (t == 3 && q == 4) return Index(10, 12);
    if (t == 10 && q == 12) return Index(3, 4);
    if (t == 2 && q == 2) return Index(2, 3);  // one id, one picture: told by their texts
    if (t == 2 && q == 3) return Index(2, 2);
    if ((t == 12 && q == 4) || (t == 20 && q == 1)) return 0;
    return Index(t, q);
  };
  for (int t = 1; t <= TicketCount; ++t)
    for (int q = 1; q <= QuestionsPerTicket; ++q) {
      SCOPED_TRACE(std::to_string(t) + "-" + std::to_string(q));
      // When old is 0 the question is new to the learner, and a zero done flag with sixteen zero
      // bytes is expected.
      const int i = Index(t, q), old = from(t, q);
      ASSERT_EQ(result[i - 1], old ? p.result[old - 1] : '\0');
      ASSERT_EQ(answers.substr((i - 1) * AnswerRecordSize, AnswerRecordSize),
                old ? p.Answer(old) : std::string(AnswerRecordSize, '\0'));
    }
  EXPECT_EQ(base.Read("out/mistakes.dat"), std::string({5, 5, 7, 1})) << "5-5 and 7-1 stayed";
  EXPECT_EQ(base.Read("out/history.dat"), p.history) << "the exams are the learner's, kept";

  // Imported again unchanged: every question keeps its records where it is.
  const std::string before = base.Read("out/result.dat") + base.Read("out/answers.dat");
  // The count is of questions matched, not of questions marked done: Made marks only every second
  // one, yet all 800 are counted here, the two opened by the previous import among them.
  ToolRun r3 = Import(next);
  EXPECT_TRUE(Holds(r3.out, "изменилось: 0 вопросов, 0 пояснений, 0 тем; перенесено 800 отметок"))
      << r3.out;
  EXPECT_EQ(base.Read("out/result.dat") + base.Read("out/answers.dat"), before);
}

// Traced through: 3-4 now stands at 10-12 and is renamed, 12-4 has a new text and is dropped, 9-9
// stays. Three pairs become two, in their old order.
TEST_F(ReleaseProgress, MistakesFollowTheirQuestionsAndAChangedOneIsDropped) {
  ASSERT_EQ(Import(first).status, 0);
  Progress p = Progress::Made();
  p.mistakes = {3, 4, 12, 4, 9, 9};
  Learn(p);
  TicketSetFixture next = first;
  std::swap(next.At(3, 4), next.At(10, 12));
  next.At(12, 4).text = "Другой вопрос";
  ASSERT_EQ(Import(next).status, 0);
  EXPECT_EQ(base.Read("out/mistakes.dat"), std::string({10, 12, 9, 9}));
}

TEST_F(ReleaseProgress, KeepProgressNoStartsOver) {
  ASSERT_EQ(Import(first).status, 0);
  const Progress p = Progress::Made();
  Learn(p);
  // The same set again, so its questions would match; the option alone makes the progress go. The
  // exam history is kept even then, and a value other than a known one ends with status 2.
  ToolRun r = Import(first, {"--keep-progress", "no"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Holds(r.out, "; прогресс начат заново")) << r.out;
  for (const char* gone : {"out/result.dat", "out/answers.dat", "out/mistakes.dat"})
    EXPECT_FALSE(base.Exists(gone)) << gone;
  EXPECT_EQ(base.Read("out/history.dat"), p.history);
  EXPECT_EQ(Import(first, {"--keep-progress", "maybe"}).status, 2);
}

// A folder an import before identities wrote (or any content folder): its
// questions are known again by their text and answers.
TEST_F(ReleaseProgress, FolderWithoutIdentitiesIsMatchedByItsQuestions) {
  ASSERT_EQ(Import(first).status, 0);
  // Without the identities the earlier question files in OUT are what is left to compare with.
  // Only 12-4 fails to match, hence 799 carried, and its topic is the one that changed.
  fs::remove(Out() + "/import-ids.txt");
  const Progress p = Progress::Made();
  Learn(p);
  TicketSetFixture next = first;
  std::swap(next.At(3, 4), next.At(10, 12));
  next.At(12, 4).text = "Другой вопрос";
  ToolRun r = Import(next);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Holds(r.out, "изменилось: 1 вопрос, 0 пояснений, 1 тема; перенесено 799 отметок"))
      << r.out;
  const std::string result = base.Read("out/result.dat");
  ASSERT_EQ(result.size(), std::size_t{QuestionCount});
  EXPECT_EQ(result[Index(3, 4) - 1], p.result[Index(10, 12) - 1]);
  EXPECT_EQ(result[Index(10, 12) - 1], p.result[Index(3, 4) - 1]);
  EXPECT_EQ(result[Index(12, 4) - 1], '\0');
  EXPECT_EQ(result[Index(40, 20) - 1], p.result[Index(40, 20) - 1]);
}

TEST_F(ReleaseProgress, DamagedProgressFileIsLeftForTheTrainerToName) {
  ASSERT_EQ(Import(first).status, 0);
  // Five bytes cannot hold 800 done flags, and three bytes cannot be pairs of ticket and question.
  // The import still succeeds and leaves both files byte for byte.
  base.Write("out/result.dat", "short");
  base.Write("out/mistakes.dat", "odd");
  TicketSetFixture next = first;
  std::swap(next.At(3, 4), next.At(10, 12));
  ASSERT_EQ(Import(next).status, 0);
  EXPECT_EQ(base.Read("out/result.dat"), "short");
  EXPECT_EQ(base.Read("out/mistakes.dat"), "odd");
}

TEST(ReleaseChangesLine, CountsInRussian) {
  struct Case {
    int questions, explanations, topics, carried;
    const char* line;
  };
  // Russian picks the noun's form by the last digits: 1, 21 and 101 take the singular, 2, 22 and
  // 23 the second form, and 0, 5, 11 to 14, 111 and 799 the third. The rows with 11, 12, 14 and
  // 111 catch a rule that looks at the last digit alone.
  const Case cases[] = {
      {1, 5, 23, 799, "изменилось: 1 вопрос, 5 пояснений, 23 темы; перенесено 799 отметок"},
      {2, 1, 1, 1, "изменилось: 2 вопроса, 1 пояснение, 1 тема; перенесено 1 отметка"},
      {11, 12, 14, 22, "изменилось: 11 вопросов, 12 пояснений, 14 тем; перенесено 22 отметки"},
      {21, 0, 101, 111, "изменилось: 21 вопрос, 0 пояснений, 101 тема; перенесено 111 отметок"},
  };
  for (const Case& c : cases) {
    ReleaseChanges changes;
    changes.questions = c.questions;
    changes.explanations = c.explanations;
    changes.topics = c.topics;
    changes.carried = c.carried;
    EXPECT_EQ(DescribeChanges(changes), c.line);
  }
}

}  // namespace
