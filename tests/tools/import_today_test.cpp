// A set shaped like today's: WebP photographs under .jpg names, the longest texts
// of today's sets, a picture the set names but lacks. Imported with nothing
// shortened and read back as the trainer reads it; the checker finds no error.
#include <gtest/gtest.h>

#include <filesystem>

#include "bank/comments.h"
#include "bank/question_bank.h"
#include "bank/question_loader.h"
#include "platform/headless/headless_device.h"
#include "settings/settings.h"
#include "study/study_state.h"
#include "support/process_reset.h"
#include "support/text_bytes.h"
#include "tools/import_run.h"
#include "tools/ticket_set_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string WordsOf(const std::string& word, std::size_t bytes) {
  std::string s;
  while (Cp1251Bytes(s + " " + word).size() <= bytes) s += (s.empty() ? "" : " ") + word;
  return s;
}

class TodaysSet : public ::testing::Test {
 protected:
  void SetUp() override {
    // The longest texts of today's A/B set, each at its length in CP1251.
    set.At(7, 1).text = WordsOf("перекрёсток", 401);
    set.At(7, 1).image = "./images/A_B/7_1.jpg";
    set.At(26, 2).tip = WordsOf("Пояснение.", 880) + " (Пункт 13.11 ПДД)";
    // The right answers of the first-aid questions, which today are the ones cut.
    for (int t : {3, 4, 15, 19}) {
      FixtureQuestion& q = set.At(t, 20);
      q.answers[q.right - 1] = WordsOf("наложить давящую повязку", 330);
    }
    set.At(28, 11).image = "./images/A_B/28_11.jpg";  // named, not shipped
    set.At(1, 1).image = "./images/A_B/1_1.jpg";
    DrawPicture(root.Join("images/A_B/7_1.jpg"), 600, 225, "webp");
    DrawPicture(root.Join("images/A_B/1_1.jpg"), 600, 225, "webp");
    set.WriteTo(root);
  }
  std::string Out() const { return base.Join("out"); }

  ContentFolder base, root;
  TicketSetFixture set;
};

TEST_F(TodaysSet, ImportsWithNothingShortenedAndTheMissingPictureMarked) {
  ToolRun r = RunTool(MARVIK_IMPORT, {root.path(), Out()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Holds(r.out, "0 texts too long")) << r.out;
  EXPECT_TRUE(Holds(r.out, "3 named (2 files decoded), 2 converted (2 scaled to fit 240 x 92), "
                           "1 missing (28-11);"))
      << r.out;
  EXPECT_TRUE(Holds(r.out, "note: Билет 28, вопрос 11 (28-11): the picture "
                           "\"./images/A_B/28_11.jpg\""))
      << r.out;
  EXPECT_FALSE(Holds(r.out, "shortened")) << r.out;
  EXPECT_EQ(ReadWholeFile(Out() + "/Pic/28-11.missing"),
            "./images/A_B/28_11.jpg\nis missing\n");
  EXPECT_FALSE(fs::exists(Out() + "/Pic/7-1.missing"));

  ToolRun check = RunTool(MARVIK_CHECKER, {Out()});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_TRUE(Holds(check.out, ": 0 errors,")) << check.out;

  ResetProcessRecords();
  ASSERT_TRUE(SetHeadlessProgramDir(Out()));
  LoadComments();
  StudyState.Mode = Training;
  Settings.nShuffle = 0;
  struct Case {
    int t, q;
    bool picture, missing;
  };
  for (const Case c : {Case{7, 1, true, false}, Case{28, 11, true, true}, Case{28, 12, false, false},
                       Case{3, 20, false, false}}) {
    SCOPED_TRACE(std::to_string(c.t) + "-" + std::to_string(c.q));
    StudyState.CurrentTicket = static_cast<std::uint16_t>(c.t);
    StudyState.CurrentQuestion = static_cast<std::uint16_t>(c.q);
    LoadQuestion();
    const QuestionRecord& record = QuestionBank[c.t][c.q];
    const FixtureQuestion& fq = set.At(c.t, c.q);
    EXPECT_EQ(record.text, Cp1251Bytes(fq.text));
    for (std::size_t k = 0; k < fq.answers.size(); ++k)
      EXPECT_EQ(record.answers[k + 1], Cp1251Bytes(fq.answers[k]));
    EXPECT_EQ(record.comment, Cp1251Bytes(fq.tip));
    EXPECT_EQ(HasPictureBand(record), c.picture);
    EXPECT_EQ(PictureMissingFromSet(record), c.missing);
  }
  EXPECT_TRUE(Device().messageBoxes.empty());
}

// The mark belongs to the import: a picture found again in a later release
// takes its place, and the mark is gone with the release that lacked it.
TEST_F(TodaysSet, MarkGoesWhenTheNextReleaseHasThePicture) {
  ASSERT_EQ(RunTool(MARVIK_IMPORT, {root.path(), Out()}).status, 0);
  ASSERT_TRUE(fs::exists(Out() + "/Pic/28-11.missing"));
  DrawPicture(root.Join("images/A_B/28_11.jpg"), 300, 200, "webp");
  ToolRun again = RunTool(MARVIK_IMPORT, {root.path(), Out()});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(Holds(again.out, ", 0 missing;")) << again.out;
  EXPECT_FALSE(fs::exists(Out() + "/Pic/28-11.missing"));
  EXPECT_TRUE(fs::exists(Out() + "/Pic/28-11.gif"));
}

}  // namespace
