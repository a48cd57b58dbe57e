// The content folder's own answer key, Texts/key.txt: judged by in training
// and in the exam; a damaged one is never half used and closes the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bank/answer_shuffle.h"
#include "bank/key_file.h"
#include "bank/question_bank.h"
#include "bank/question_loader.h"
#include "platform/headless/headless_device.h"
#include "settings/settings.h"
#include "study/answer_evaluation.h"
#include "study/done_table.h"
#include "study/exam_draw.h"
#include "study/screen_records.h"
#include "study/study_state.h"
#include "support/content_fixture.h"
#include "support/message_boxes.h"
#include "support/process_reset.h"

namespace {

using Kind = KeyFileProblemKind;

// A key that differs from the built-in one at every question.
int OwnKey(int t, int q) { return BuiltInKeyOf(t, q) % 5 + 1; }

// Gives 40 lines of 20 digits, 21 bytes a line with the plain line end. The key function must
// return 1 to 9, as each answer is written as a single character; OwnKey gives 1 to 5, turning a
// built-in 2 into 3 and a built-in 5 into 1.
std::string KeyBytes(int (*key)(int, int), const std::string& end = "\n") {
  std::string s;
  for (int t = 1; t <= TicketCount; ++t) {
    for (int q = 1; q <= QuestionsPerTicket; ++q) s += static_cast<char>('0' + key(t, q));
    s += end;
  }
  return s;
}

// One extra character holds the terminating zero, and the result is cut there before it is turned
// into UTF-8.
std::string Decode(const std::string& cp1251) {
  std::u16string wide(cp1251.size() + 1, u'\0');
  Cp1251ToWide(cp1251.c_str(), wide.data(), wide.size());
  wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
  return Utf8(wide);
}

class KeyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StudyState.DataReady = 1;
    Settings.time_max = 2;
    Settings.nExamRules = 0;  // the handheld's exam
    Settings.nSerialB = 1;
    Settings.nShowRight = 0;  // the described training: the wrong box alone
    AnswerBoxes[0] = {10, 10, 230, 90};
    // Box k starts at 100 + 40 * (k - 1) and is 30 high. Tap aims 15 below that edge, so both
    // formulas have to change together.
    for (int k = 1; k <= 5; ++k) AnswerBoxes[k] = {10, 100 + 40 * (k - 1), 230, 130 + 40 * (k - 1)};
    folder.WriteEveryQuestion([](int, int) {
      return std::vector<std::string>{"Question", "Answer 1", "Answer 2", "Answer 3", "Answer 4",
                                      "Answer 5"};
    });
  }

  static void Tap(int box) { HandleAnswerTap(120, static_cast<std::uint16_t>(115 + 40 * (box - 1))); }

  ContentFolder folder;
};

// ---- Reading ----------------------------------------------------------------------

TEST_F(KeyFileTest, AWholeKeyIsReadWithEitherLineEnd) {
  for (const char* end : {"\n", "\r\n"}) {
    // Names the line end in words, because the raw control characters would be unreadable in a
    // failure message.
    SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
    folder.Write("Texts/key.txt", KeyBytes(OwnKey, end));
    ASSERT_TRUE(LoadContentKey());
    EXPECT_TRUE(Device().messageBoxes.empty());
    EXPECT_TRUE(Headless().sentToMain.empty());
    ASSERT_TRUE(ContentKey.loaded);
    for (int t = 1; t <= TicketCount; ++t)
      for (int q = 1; q <= QuestionsPerTicket; ++q) {
        ASSERT_EQ(KeyOf(t, q), OwnKey(t, q)) << t << "-" << q;
        // Loading a folder key must leave the built-in table as it was. Question 16 of ticket 33
        // sits at 32 * 20 + 15 = 655.
        ASSERT_EQ(BuiltInKeyOf(t, q), AnswerKey[(t - 1) * 20 + q - 1]);
      }
  }
  // The last line end may be missing.
  std::string bytes = KeyBytes(OwnKey);
  // Drops the line feed after ticket 40, so that line ends with the file. Its last digit, 40-20,
  // is the one at risk and is checked below.
  bytes.pop_back();
  folder.Write("Texts/key.txt", bytes);
  ASSERT_TRUE(LoadContentKey());
  EXPECT_EQ(KeyOf(40, 20), OwnKey(40, 20));
}

TEST_F(KeyFileTest, WithoutTheFileTheBuiltInKeyStays) {
  ContentKey.loaded = true;  // left from before: the load starts afresh
  ASSERT_TRUE(LoadContentKey());
  EXPECT_FALSE(ContentKey.loaded);
  // Both values are the built-in ones; OwnKey would give 3 and 1 here.
  EXPECT_EQ(KeyOf(1, 1), 2);
  EXPECT_EQ(KeyOf(33, 16), 5);
  EXPECT_TRUE(Device().messageBoxes.empty());
  EXPECT_TRUE(Headless().sentToMain.empty());
}

std::string WithLine(int line, const std::string& text) {
  std::string bytes;
  const std::string whole = KeyBytes(OwnKey);
  for (int n = 1; n <= TicketCount; ++n)
    bytes += n == line ? text + "\n" : whole.substr(static_cast<std::size_t>(n - 1) * 21, 21);
  return bytes;
}

// Lines and columns count from 1. Column 0 means that the line as a whole is at fault. count holds
// the digits or lines found, and is 0 when a single character is to blame.
struct ParseCase {
  const char* name;
  std::string bytes;
  Kind kind;
  int line, column, count;
};

TEST(KeyFileParse, EachMalformedKeyNamesItsLine) {
  const std::string whole = KeyBytes(OwnKey);
  // A wrong character is reported ahead of a wrong length: the line with a space has 21 characters
  // but is NotADigit at column 11. In CR CR LF the second CR belongs to the line end, so the first
  // is the stray one at column 21. The NUL case passes its length, as the string would otherwise
  // stop at the NUL, and "\xC0" is a separate literal so that the digits after it do not join the
  // escape.
  const ParseCase cases[] = {
      {"empty file", "", Kind::TooFewLines, 1, 0, 0},
      {"39 lines", whole.substr(0, 39 * 21), Kind::TooFewLines, 40, 0, 39},
      {"41 lines", whole + "12121212121212121212\n", Kind::TooManyLines, 41, 0, 41},
      {"an empty line after the 40", whole + "\n", Kind::TooManyLines, 41, 0, 41},
      {"19 digits", WithLine(7, "1212121212121212121"), Kind::DigitCount, 7, 0, 19},
      {"21 digits", WithLine(8, "121212121212121212121"), Kind::DigitCount, 8, 0, 21},
      {"empty line", WithLine(9, ""), Kind::DigitCount, 9, 0, 0},
      {"digit 0", WithLine(10, "12121212120212121212"), Kind::OutOfRange, 10, 11, 0},
      {"digit 6", WithLine(11, "61212121212121212121"), Kind::OutOfRange, 11, 1, 0},
      {"digit 9", WithLine(40, "12121212121212121219"), Kind::OutOfRange, 40, 20, 0},
      {"space", WithLine(12, "1212121212 1212121212"), Kind::NotADigit, 12, 11, 0},
      {"trailing space", WithLine(13, "12121212121212121212 "), Kind::NotADigit, 13, 21, 0},
      {"lone CR", WithLine(14, "1212121212\r121212121"), Kind::NotADigit, 14, 11, 0},
      {"CR CR LF", WithLine(15, "12121212121212121212\r\r"), Kind::NotADigit, 15, 21, 0},
      {"letter", WithLine(16, "1212121212121212121a"), Kind::NotADigit, 16, 20, 0},
      {"NUL", WithLine(17, std::string("1212121212121212121\0", 20)), Kind::NotADigit, 17, 20, 0},
      {"CP1251 letter", WithLine(18, "\xC0" "1212121212121212121"), Kind::NotADigit, 18, 1, 0},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyFile file = ParseKeyFile(c.bytes);
    // An empty or malformed file still counts as present, which keeps it apart from having no
    // file, where the built-in key is used.
    EXPECT_TRUE(file.present);
    EXPECT_FALSE(file.Whole());
    EXPECT_EQ(file.problem.kind, c.kind);
    EXPECT_EQ(file.problem.line, c.line);
    EXPECT_EQ(file.problem.column, c.column);
    EXPECT_EQ(file.problem.count, c.count);
    EXPECT_EQ(file.key, KeyTable{}) << "never half used";
  }
  const KeyFile good = ParseKeyFile(whole);
  EXPECT_TRUE(good.Whole());
  EXPECT_EQ(good.key[0], OwnKey(1, 1));
  EXPECT_EQ(good.key[799], OwnKey(40, 20));
}

// ---- A damaged key at start-up --------------------------------------------------------

TEST_F(KeyFileTest, ADamagedKeyIsToldOnceAndClosesTheProgram) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;  // after the path
  };
  const Case cases[] = {
      {"digit out of range", WithLine(5, "12121212121212121216"), ", строка 5."},
      {"too few lines", KeyBytes(OwnKey).substr(0, 21 * 3), ", строка 4."},
      {"too many digits", WithLine(40, "121212121212121212121"), ", строка 40."},
      {"too large", std::string(LargestKeyFile + 1, '1'), ": файл слишком большой."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the recorded boxes and messages of the previous case, so that exactly one of each can
    // be expected every time round.
    ResetProcessRecords();
    folder.Write("Texts/key.txt", c.bytes);
    EXPECT_FALSE(LoadContentKey());
    ASSERT_EQ(Device().messageBoxes.size(), 1u);
    ExpectMessageBox(Device().messageBoxes[0],
                     u"Ошибка в файле ответов " + Wide(folder.Join("Texts/key.txt") + c.text),
                     u"Ошибка");
    EXPECT_EQ(Headless().sentToMain, std::vector<UINT>{WM_CLOSE});
    EXPECT_FALSE(ContentKey.loaded);
    EXPECT_EQ(KeyOf(1, 1), 2);
  }
  // Here the path exists but is not an ordinary file. The outcome is the same, one message and one
  // WM_CLOSE, with a text that gives no line.
  for (const NotAFileCase& c : NotAFileCases) {
    SCOPED_TRACE(c.name);
    ResetProcessRecords();
    folder.PlaceNotAFile("Texts/key.txt", c.kind);
    EXPECT_FALSE(LoadContentKey());
    ASSERT_EQ(Device().messageBoxes.size(), 1u);
    EXPECT_EQ(Device().messageBoxes[0].text,
              u"Ошибка в файле ответов " + Wide(folder.Join("Texts/key.txt")) +
                  u": это не обычный файл.");
    EXPECT_EQ(Headless().sentToMain, std::vector<UINT>{WM_CLOSE});
  }
}

TEST_F(KeyFileTest, AHugeKeyFileIsRefusedAfterReadingLittleOfIt) {
  folder.WriteSparse("Texts/key.txt", 1ull << 30);
  // The counter keeps running, so only the difference belongs to this load. At most 64 KiB of the
  // 1 GiB may be read, which means the size is judged without taking in the contents.
  const std::uint64_t before = BytesReadSoFar();
  EXPECT_FALSE(LoadContentKey());
  EXPECT_LT(BytesReadSoFar() - before, 64u * 1024);
  EXPECT_FALSE(ContentKey.loaded);
}

// ---- Judged by the key ----------------------------------------------------------------

TEST_F(KeyFileTest, TrainingJudgesByTheFolderKey) {
  folder.Write("Texts/key.txt", KeyBytes(OwnKey));
  ASSERT_TRUE(LoadContentKey());
  StudyState.Mode = Training;
  StudyState.CurrentTicket = 33;
  StudyState.CurrentQuestion = 16;  // the built-in key says 5
  LoadQuestion();
  // The built-in 5 becomes 5 % 5 + 1 = 1 in the folder key, so the two taps below hit boxes 5 and
  // 1. The first must be drawn as wrong and leave the question open; the second is right and marks
  // it done.
  ASSERT_EQ(RightSlot, OwnKey(33, 16));

  Tap(BuiltInKeyOf(33, 16));  // the built-in answer is wrong here
  ASSERT_EQ(Headless().drawnBoxes.size(), 1u);
  EXPECT_EQ(Headless().drawnBoxes[0].color, WrongColor);
  EXPECT_EQ(DoneTable[DoneIndex(33, 16)], 0);
  Tap(OwnKey(33, 16));
  ASSERT_EQ(Headless().drawnBoxes.size(), 2u);
  EXPECT_EQ(Headless().drawnBoxes[1].color, RightColor);
  EXPECT_EQ(DoneTable[DoneIndex(33, 16)], 1);

  // Shuffled, the right answer is followed to its new slot.
  Settings.nShuffle = 1;
  for (int q = 1; q <= QuestionsPerTicket; ++q) {
    StudyState.CurrentTicket = 7;
    StudyState.CurrentQuestion = static_cast<std::uint16_t>(q);
    LoadQuestion();
    // Both bounds are asserted before RightSlot is used as an index into the answers.
    ASSERT_GE(RightSlot, 1);
    ASSERT_LE(RightSlot, 5);
    // The answer texts carry their unshuffled numbers, so the text in the right slot shows which
    // answer ended up there.
    EXPECT_EQ(std::string(QuestionBank[7][q].answers[RightSlot]),
              "Answer " + std::to_string(OwnKey(7, q)))
        << "7-" << q;
  }
}

// Random values that make the draw pick ticket t (as the exam tests queue them).
void QueueTicket(int t) {
  // Units value first, then tens, in the order the draw takes them. Ticket 40 queues 9 and 3.
  Device().randomQueue.push_back(static_cast<DWORD>((t - 1) % 10));
  Device().randomQueue.push_back(static_cast<DWORD>((t - 1) / 10));
}

TEST_F(KeyFileTest, TheExamJudgesByTheFolderKey) {
  folder.Write("Texts/key.txt", KeyBytes(OwnKey));
  ASSERT_TRUE(LoadContentKey());
  // Gives 20 different tickets with two values each. With question i at entry i no ticket needs a
  // second try.
  for (int i = 1; i <= ExamLength; ++i) QueueTicket((i * 7) % 40 + 1);
  StartExam();
  ASSERT_EQ(StudyState.Mode, Exam);
  for (int i = 1; i <= ExamLength; ++i) {
    const ExamEntry& e = ExamSheet[i];
    ASSERT_EQ(e.right, OwnKey(e.ticket, e.question)) << i;
  }
  // The folder's answers for the first ten, the built-in ones for the rest.
  for (int i = 1; i <= ExamLength; ++i) {
    // A tap moves on to the next entry by itself. If it did not, the following taps would be
    // judged against the wrong question.
    ASSERT_EQ(StudyState.ExamIndex, i);
    const ExamEntry& e = ExamSheet[i];
    // The two keys differ at each question, so the first ten taps are right and the last ten
    // wrong, which gives the 10 of 20 below. The twentieth tap also ends the exam, without a
    // further step.
    Tap(i <= 10 ? OwnKey(e.ticket, e.question) : BuiltInKeyOf(e.ticket, e.question));
  }
  EXPECT_EQ(StudyState.Mode, Idle);
  ASSERT_FALSE(Headless().comments.empty());
  // The report is the last comment shown, so this also holds if comments on single questions came
  // before it.
  const std::string report = Decode(Headless().comments.back());
  EXPECT_NE(report.find("Успешных вопросов 10 из 20\r\n"), std::string::npos) << report;
}

}  // namespace
