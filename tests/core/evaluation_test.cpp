// Judging taps on the answer boxes in training and in the exam.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bank/question_bank.h"
#include "platform/headless/headless_device.h"
#include "settings/settings.h"
#include "study/answer_evaluation.h"
#include "study/done_table.h"
#include "study/exam_clock.h"
#include "study/screen_records.h"
#include "study/study_state.h"
#include "support/case_names.h"
#include "support/content_fixture.h"

namespace {

// Box 0 at the top, answer box k 30 pixels high from y = 100 + 40 (k - 1).
constexpr RECT QuestionBox{10, 10, 230, 90};
// Boxes follow each other every 40 pixels but are 30 high, so 10 pixels between neighbours belong
// to no box: box 1 ends at y = 130 and box 2 starts at 140. k starts at 1; k = 0 would overlap the
// question box.
RECT AnswerBox(int k) { return {10, 100 + 40 * (k - 1), 230, 130 + 40 * (k - 1)}; }

struct Point {
  std::uint16_t x, y;
};
// Takes the midpoint of the box, with box 0 standing for the question: box 0 gives (120, 50), box
// 2 gives (120, 155).
Point Centre(int box) {
  RECT r = box == 0 ? QuestionBox : AnswerBox(box);
  return {static_cast<std::uint16_t>((r.left + r.right) / 2),
          static_cast<std::uint16_t>((r.top + r.bottom) / 2)};
}
// Goes through screen coordinates rather than a box number, so each tap also passes the hit test.
// It relies on AnswerBoxes holding the same rectangles that Centre uses, which SetUp takes care
// of.
void Tap(int box) {
  Point p = Centre(box);
  HandleAnswerTap(p.x, p.y);
}

// Fills the record in memory directly, without reading a content file. Answers are numbered from
// 1, and a slot past the given count gets a zero first byte, so it reads as an empty string.
void FillRecord(int ticket, int question, int answers) {
  QuestionRecord& r = QuestionBank[ticket][question];
  std::snprintf(r.text, sizeof r.text, "Question %d-%d", ticket, question);
  for (int k = 1; k <= AnswerSlots; ++k)
    if (k <= answers)
      std::snprintf(r.answers[k], sizeof r.answers[k], "Answer %d", k);
    else
      r.answers[k][0] = 0;
  // The comment carries its ticket and question, so a test can tell whose comment was shown.
  std::snprintf(r.comment, sizeof r.comment, "Comment %d-%d", ticket, question);
}

// The one box the tap coloured, green when right and red when wrong, before any pause.
void ExpectOneBoxColoured(int box, bool right) {
  // A failed ASSERT leaves only this helper, not the calling test. It stands first because the
  // lines below index into the list.
  ASSERT_EQ(Headless().drawnBoxes.size(), 1u);
  EXPECT_EQ(Headless().drawnBoxes[0].box, box);
  EXPECT_EQ(Headless().drawnBoxes[0].color, right ? RightColor : WrongColor);
  // The first event of the whole log must be the box, so nothing may be logged between the start
  // of the test and the tap.
  EXPECT_EQ(Headless().events.front(), "box " + std::to_string(box));
}

// The comment the tap showed, or none.
void ExpectComment(bool shown, const std::string& text) {
  if (shown) {
    ASSERT_EQ(Headless().comments.size(), 1u);
    EXPECT_EQ(Headless().comments[0], text);
  } else {
    EXPECT_TRUE(Headless().comments.empty());
  }
}

// Puts a three-answer question on disk, for a test in which moving on has to load the next
// question.
void WriteFile(const ContentFolder& content, int ticket, int question) {
  content.WriteQuestion(ticket, question, {"Question", "Answer 1", "Answer 2", "Answer 3"});
}

class EvaluationTest : public ::testing::Test {
 protected:
  // All the state here is global, so each test starts by setting what the tap handler depends on.
  // All five answer rectangles are set whatever the question's number of answers, which is what
  // the empty slot tests need.
  void SetUp() override {
    StudyState.DataReady = 1;
    Settings.time_max = 2;
    Settings.nSerialB = 1;  // the next training question is the next in order
    Settings.nShowRight = 0;  // the described training: the wrong box alone
    AnswerBoxes[0] = QuestionBox;
    for (int k = 1; k <= 5; ++k) AnswerBoxes[k] = AnswerBox(k);
  }

  // Training on ticket 3, question 7, right answer in slot 2.
  void StartTrainingAt37(int answers = 3) {
    // Question 3-7 exists in memory, as if already displayed, while 3-8 exists as a file to be
    // loaded on moving on. With RightSlot 2, a tap on box 2 is right and one on box 1 or 3 is
    // wrong.
    StudyState.Mode = Training;
    StudyState.CurrentTicket = 3;
    StudyState.CurrentQuestion = 7;
    FillRecord(3, 7, answers);
    RightSlot = 2;
    WriteFile(content, 3, 8);
  }

  // An exam sheet of tickets 11..30, entry i with question i, at entry 1.
  void StartExamSheet() {
    // Entry i is question i of ticket 10 + i, so entry 2 is 12-2 and the expected titles and
    // comments can be worked out by hand. Each question is marked done as it enters the sheet, and
    // is both filled in memory and written to disk with five answers.
    for (int i = 1; i <= ExamLength; ++i) {
      ExamEntry& e = ExamSheet[i];
      e.ticket = 10 + i;
      e.question = i;
      // The right slot comes from the answer key, so tests read it from the entry instead of
      // assuming a number.
      e.right = KeyOf(e.ticket, e.question);
      DoneTable[DoneIndex(e.ticket, e.question)] = 1;
      FillRecord(e.ticket, e.question, 5);
      content.WriteQuestion(e.ticket, e.question,
                            {"Question", "Answer 1", "Answer 2", "Answer 3", "Answer 4", "Answer 5"});
    }
    StudyState.Mode = Exam;
    StudyState.SheetBuilt = 1;
    StudyState.ExamIndex = 1;
    StudyState.CurrentTicket = 11;
    StudyState.CurrentQuestion = 1;
  }
  // Picks box 1 or 2, whichever is not the right one. Both count in an exam even when their slots
  // are empty, so the result is a valid wrong answer for any entry.
  static int WrongBox(const ExamEntry& e) { return e.right == 1 ? 2 : 1; }

  ContentFolder content;
};

// ---- Hit test ----------------------------------------------------------------------

struct HitCase {
  const char* name;
  std::uint16_t x, y;
  int box;  // 0: nothing hit
};

// EvaluationTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class EvaluationHitTest : public EvaluationTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(EvaluationHitTest, OnlyTheInsideOfAnAnswerBoxCounts) {
  StartTrainingAt37();
  // Starts as done, because a tap judged wrong would clear the flag. A miss must leave the 1 in
  // place.
  DoneTable[DoneIndex(3, 7)] = 1;
  HandleAnswerTap(GetParam().x, GetParam().y);
  if (GetParam().box == 0) {
    EXPECT_TRUE(Headless().drawnBoxes.empty());
    EXPECT_EQ(DoneTable[DoneIndex(3, 7)], 1);
  } else {
    ASSERT_EQ(Headless().drawnBoxes.size(), 1u);
    EXPECT_EQ(Headless().drawnBoxes[0].box, GetParam().box);
  }
  // Holds for hits as well: pauses go with showing a comment or moving on, and neither is switched
  // on here.
  EXPECT_TRUE(Device().sleeps.empty());
}

// Box 2 spans (10, 140) to (230, 170).
INSTANTIATE_TEST_SUITE_P(
    Edges, EvaluationHitTest,
    ::testing::Values(HitCase{"left_edge", 10, 155, 0}, HitCase{"right_edge", 230, 155, 0},
                      HitCase{"top_edge", 120, 140, 0}, HitCase{"bottom_edge", 120, 170, 0},
                      HitCase{"top_left_inside", 11, 141, 2},
                      HitCase{"bottom_right_inside", 229, 169, 2},
                      HitCase{"gap_between_boxes", 120, 135, 0},
                      HitCase{"question_box", 120, 50, 0}, HitCase{"answer_1", 120, 115, 1},
                      HitCase{"answer_3", 120, 195, 3}, HitCase{"far_away", 65535, 65535, 0}),
    CaseName());

// ---- Training ----------------------------------------------------------------------

struct TrainingCase {
  const char* name;
  bool right;
  // Copied to nGoToNext, nGTNIfRight and ShowCommL, in this order.
  int goToNext, nextOnlyIfRight, showComment;
  bool commented, movedOn;
  // The expected pauses in milliseconds: one 300 for a shown comment and one 300 for moving on, so
  // both together give {300, 300}.
  std::vector<DWORD> sleeps;
};

class EvaluationTrainingTest : public EvaluationTest,
                        public ::testing::WithParamInterface<TrainingCase> {};

TEST_P(EvaluationTrainingTest, ColourCommentAndMovingOn) {
  const TrainingCase& c = GetParam();
  Settings.nGoToNext = c.goToNext;
  Settings.nGTNIfRight = c.nextOnlyIfRight;
  Settings.ShowCommL = c.showComment;
  StartTrainingAt37();
  DoneTable[DoneIndex(3, 7)] = c.right ? 0 : 1;  // the tap must rewrite it

  // Slot 2 is the right one. Box 3 is a wrong answer that still has text, so it is judged and not
  // ignored.
  int box = c.right ? 2 : 3;
  Tap(box);

  ExpectOneBoxColoured(box, c.right);
  EXPECT_EQ(DoneTable[DoneIndex(3, 7)], c.right ? 1 : 0);
  ExpectComment(c.commented, "Comment 3-7");
  EXPECT_EQ(Device().sleeps, c.sleeps);
  // The next question is certain to be 3-8 only because SetUp chose the serial order. One repaint
  // shows that the step was made once.
  if (c.movedOn) {
    EXPECT_EQ(StudyState.CurrentQuestion, 8);
    EXPECT_EQ(Headless().repaints, 1);
    EXPECT_EQ(Utf8(Headless().Title()), "Билет 3-8");
  } else {
    EXPECT_EQ(StudyState.CurrentTicket, 3);
    EXPECT_EQ(StudyState.CurrentQuestion, 7);
    EXPECT_EQ(Headless().repaints, 0);
  }
}

// The rows cover all eight combinations of the three settings, once for a right and once for a
// wrong answer. A new setting that affects training taps would need its own dimension here.
INSTANTIATE_TEST_SUITE_P(
    Settings, EvaluationTrainingTest,
    ::testing::Values(
        // right answer: never a comment; moves on with nGoToNext alone
        TrainingCase{"right_stay", true, 0, 0, 0, false, false, {}},
        TrainingCase{"right_stay_comments_on", true, 0, 0, 1, false, false, {}},
        TrainingCase{"right_stay_if_right", true, 0, 1, 1, false, false, {}},
        TrainingCase{"right_next", true, 1, 0, 0, false, true, {300}},
        TrainingCase{"right_next_comments_on", true, 1, 0, 1, false, true, {300}},
        TrainingCase{"right_next_if_right", true, 1, 1, 0, false, true, {300}},
        TrainingCase{"right_next_if_right_comments_on", true, 1, 1, 1, false, true, {300}},
        TrainingCase{"right_if_right_alone", true, 0, 1, 0, false, false, {}},
        // wrong answer: comment with ShowCommL; moves on only without nGTNIfRight
        TrainingCase{"wrong_stay", false, 0, 0, 0, false, false, {}},
        TrainingCase{"wrong_stay_comment", false, 0, 0, 1, true, false, {300}},
        TrainingCase{"wrong_if_right_alone", false, 0, 1, 0, false, false, {}},
        TrainingCase{"wrong_if_right_comment", false, 0, 1, 1, true, false, {300}},
        TrainingCase{"wrong_next", false, 1, 0, 0, false, true, {300}},
        TrainingCase{"wrong_next_after_comment", false, 1, 0, 1, true, true, {300, 300}},
        TrainingCase{"wrong_next_only_if_right", false, 1, 1, 0, false, false, {}},
        TrainingCase{"wrong_comment_next_only_if_right", false, 1, 1, 1, true, false, {300}}),
    CaseName());

// A training question stays open to further taps while it is displayed, unlike an exam entry,
// whose first answer is final. The flag follows right, wrong, right as 1, 0, 1.
TEST_F(EvaluationTest, LastTrainingTapDecidesTheFlag) {
  StartTrainingAt37();
  Tap(2);
  EXPECT_EQ(DoneTable[DoneIndex(3, 7)], 1);
  Tap(1);
  EXPECT_EQ(DoneTable[DoneIndex(3, 7)], 0);
  Tap(2);
  EXPECT_EQ(DoneTable[DoneIndex(3, 7)], 1);
  ASSERT_EQ(Headless().drawnBoxes.size(), 3u);
  EXPECT_EQ(Headless().drawnBoxes[0].color, RightColor);
  EXPECT_EQ(Headless().drawnBoxes[1].box, 1);
  EXPECT_EQ(Headless().drawnBoxes[1].color, WrongColor);
  EXPECT_EQ(StudyState.CurrentQuestion, 7);
}

// ---- Boxes of empty slots ------------------------------------------------------------

struct SlotCase {
  const char* name;
  StudyMode mode;
  int answers;  // answer texts of the displayed question
  int box;
  // Whether the tap is judged at all, not whether it is right: box 4 of a four-answer training
  // question counts, though slot 2 is the right one.
  bool counted;
};

class EvaluationSlotTest : public EvaluationTest, public ::testing::WithParamInterface<SlotCase> {};

// Training needs text in the tapped slot. An exam needs it only from box 3 on: with a single
// answer, a tap on box 2 is ignored in training but recorded in an exam.
TEST_P(EvaluationSlotTest, EmptySlotsCountOnlyAsBoxesOneAndTwoOfAnExam) {
  const SlotCase& c = GetParam();
  if (c.mode == Training) {
    StartTrainingAt37(c.answers);
  } else {
    StartExamSheet();
    // Must come after StartExamSheet, which fills this same record with five answers.
    FillRecord(11, 1, c.answers);
  }
  Tap(c.box);  // its rectangle is left from an earlier, longer question
  EXPECT_EQ(Headless().drawnBoxes.size(), c.counted ? 1u : 0u);
  if (c.mode == Exam) {
    EXPECT_EQ(ExamSheet[1].answered, c.counted ? 1 : 0);
  }
  // Only ignored taps are checked for pauses, since a counted exam tap pauses before the next
  // entry.
  if (!c.counted) {
    EXPECT_TRUE(Device().sleeps.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Slots, EvaluationSlotTest,
    ::testing::Values(SlotCase{"training_two_answers_box3", Training, 2, 3, false},
                      SlotCase{"training_two_answers_box4", Training, 2, 4, false},
                      SlotCase{"training_two_answers_box5", Training, 2, 5, false},
                      SlotCase{"training_four_answers_box4", Training, 4, 4, true},
                      SlotCase{"training_one_answer_box2", Training, 1, 2, false},
                      SlotCase{"exam_two_answers_box3", Exam, 2, 3, false},
                      SlotCase{"exam_three_answers_box4", Exam, 3, 4, false},
                      SlotCase{"exam_four_answers_box5", Exam, 4, 5, false},
                      SlotCase{"exam_five_answers_box5", Exam, 5, 5, true},
                      SlotCase{"exam_one_answer_box2", Exam, 1, 2, true}),
    CaseName());

// ---- Exam ------------------------------------------------------------------------------

struct ExamCase {
  const char* name;
  bool right;
  int showComment;
  bool commented;
  std::vector<DWORD> sleeps;
};

class EvaluationExamTest : public EvaluationTest, public ::testing::WithParamInterface<ExamCase> {};

TEST_P(EvaluationExamTest, AnswerIsRecordedColouredAndTheExamMovesOn) {
  const ExamCase& c = GetParam();
  Settings.ShowCommE = c.showComment;
  StartExamSheet();
  // An exam answer goes to the sheet alone. The whole done table is copied so that a change to any
  // question shows, not just to 11-1.
  std::vector<std::uint8_t> before(DoneTable, DoneTable + QuestionCount + 1);
  int box = c.right ? ExamSheet[1].right : WrongBox(ExamSheet[1]);

  Tap(box);

  ExpectOneBoxColoured(box, c.right);
  EXPECT_EQ(ExamSheet[1].answered, 1);
  EXPECT_EQ(ExamSheet[1].chosen, box);
  ExpectComment(c.commented, "Comment 11-1");
  EXPECT_EQ(Device().sleeps, c.sleeps);
  // The exam goes on to the next entry after a right and a wrong answer alike; the training
  // settings for moving on play no part in the expectations.
  EXPECT_EQ(StudyState.ExamIndex, 2);
  EXPECT_EQ(StudyState.CurrentTicket, 12);
  EXPECT_EQ(Utf8(Headless().Title()), "Вопрос 2");
  EXPECT_EQ(Headless().repaints, 1);
  EXPECT_EQ(std::vector<std::uint8_t>(DoneTable, DoneTable + QuestionCount + 1), before);
}

INSTANTIATE_TEST_SUITE_P(Answers, EvaluationExamTest,
                         ::testing::Values(ExamCase{"right", true, 0, false, {300}},
                                           ExamCase{"right_comments_on", true, 1, false, {300}},
                                           ExamCase{"wrong", false, 0, false, {300}},
                                           ExamCase{"wrong_comment", false, 1, true, {300, 300}}),
                         CaseName());

struct AnsweredCase {
  const char* name;
  bool answered;
  int box;
  bool commented;
};

class EvaluationAnsweredTest : public EvaluationTest,
                          public ::testing::WithParamInterface<AnsweredCase> {};

TEST_P(EvaluationAnsweredTest, AGivenAnswerIsFinalAndTheQuestionBoxShowsTheComment) {
  // With comments switched off for the exam, the one expected below can come only from the tap on
  // the question box.
  Settings.ShowCommE = 0;
  StartExamSheet();
  // Entry 2 shown again, its question loaded; entry 1's record stands elsewhere.
  StudyState.ExamIndex = 2;
  StudyState.CurrentTicket = 12;
  StudyState.CurrentQuestion = 2;
  if (GetParam().answered) {
    ExamSheet[2].answered = 1;
    ExamSheet[2].chosen = WrongBox(ExamSheet[2]);
  }
  // Copied after the entry is prepared and before the tap, so the comparison below covers the
  // chosen box as well as the answered mark.
  ExamEntry kept = ExamSheet[2];

  Tap(GetParam().box);

  EXPECT_TRUE(Headless().drawnBoxes.empty());
  if (GetParam().commented) {
    ASSERT_EQ(Headless().comments.size(), 1u);
    EXPECT_EQ(Headless().comments[0], "Comment 12-2");
    EXPECT_EQ(Device().sleeps, (std::vector<DWORD>{300}));
  } else {
    EXPECT_TRUE(Headless().comments.empty());
    EXPECT_TRUE(Device().sleeps.empty());
  }
  EXPECT_EQ(std::memcmp(&ExamSheet[2], &kept, sizeof kept), 0);
  EXPECT_EQ(StudyState.ExamIndex, 2);
  EXPECT_EQ(Headless().repaints, 0);
}

// The last row is the counterpart of the first: while an entry is still open, its question box
// gives no comment.
INSTANTIATE_TEST_SUITE_P(
    Taps, EvaluationAnsweredTest,
    ::testing::Values(AnsweredCase{"answered_question_box", true, 0, true},
                      AnsweredCase{"answered_box1", true, 1, false},
                      AnsweredCase{"answered_box2", true, 2, false},
                      AnsweredCase{"answered_box5", true, 5, false},
                      AnsweredCase{"open_question_box", false, 0, false}),
    CaseName());

TEST_F(EvaluationTest, AnsweringTheLastOpenEntryEndsTheExamWithItsReport) {
  Settings.ShowCommE = 1;
  StartExamSheet();
  // Entries 1 to 5 are right and 6 to 19 wrong. The right tap on entry 20 then makes the 6 of 20
  // in the report.
  for (int i = 1; i < ExamLength; ++i) {
    ExamSheet[i].answered = 1;
    ExamSheet[i].chosen = i <= 5 ? ExamSheet[i].right : WrongBox(ExamSheet[i]);
  }
  StudyState.ExamIndex = 20;
  StudyState.CurrentTicket = 30;
  StudyState.CurrentQuestion = 20;
  // The clock has to run first, or the check for an empty timer list below would prove nothing.
  StartExamClock();

  Tap(ExamSheet[20].right);

  EXPECT_EQ(StudyState.Mode, Idle);
  ASSERT_EQ(Headless().comments.size(), 1u);  // right: no comment, only the report
  // CP1251 has one byte a letter, so the byte count plus a terminating zero is enough room. The
  // trailing zero stays in the string, which a search tolerates but an equality check would not.
  std::u16string report(Headless().comments[0].size() + 1, u'\0');
  Cp1251ToWide(Headless().comments[0].c_str(), report.data(), report.size());
  EXPECT_NE(Utf8(report).find("Вопрос 20 (30-20) - успешно\r\n"), std::string::npos);
  EXPECT_NE(Utf8(report).find("Успешных вопросов 6 из 20\r\n"), std::string::npos);
  // One pause follows the coloured answer and one comes before the report.
  EXPECT_EQ(Device().sleeps, (std::vector<DWORD>{300, 300}));
  EXPECT_TRUE(Device().timers.empty());
  EXPECT_EQ(Headless().repaints, 0);
  // Every entry was answered: all twenty stay done.
  for (int i = 1; i <= ExamLength; ++i) EXPECT_EQ(DoneTable[DoneIndex(10 + i, i)], 1);
}

TEST_F(EvaluationTest, IdleIgnoresTaps) {
  // All five slots have text, so it is the idle mode and not an empty slot that makes the taps do
  // nothing.
  FillRecord(1, 1, 5);
  for (int box = 0; box <= 5; ++box) Tap(box);
  EXPECT_TRUE(Headless().events.empty());
}

}  // namespace
