// Question bank: answer key, CP1251 conversion and the comments file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bank/comments.h"
#include "bank/question_bank.h"
#include "bank/question_loader.h"
#include "platform/device_seam.h"
#include "platform/headless/headless_device.h"
#include "study/study_state.h"
#include "support/content_fixture.h"
#include "support/message_boxes.h"
#include "support/process_reset.h"

namespace {

std::string Bytes(std::size_t length, char fill = 'x') { return std::string(length, fill); }

// Sets the position that LoadQuestion works from. The exam index matters only in exam mode, so it
// defaults to 0.
void At(StudyMode mode, int ticket, int question, int examIndex = 0) {
  StudyState.Mode = mode;
  StudyState.CurrentTicket = static_cast<std::uint16_t>(ticket);
  StudyState.CurrentQuestion = static_cast<std::uint16_t>(question);
  StudyState.ExamIndex = examIndex;
}

// Goes over the raw bytes of the record, so fields that no test names, such as answer slot 0, are
// covered as well.
bool AllZero(const QuestionRecord& r) {
  const auto* p = reinterpret_cast<const unsigned char*>(&r);
  return std::all_of(p, p + sizeof r, [](unsigned char b) { return b == 0; });
}

// The tests read the answer key and the code page table directly, and write a comments file or
// question files into the folder before calling LoadComments or LoadQuestion. Results are read
// back from the global question bank.
class BankTest : public ::testing::Test {
 protected:
  ContentFolder folder;
};

// ---- Answer key ----------------------------------------------------------------

TEST_F(BankTest, KeyGivesTheRightAnswerOfSampleQuestions) {
  struct Case {
    int ticket, question, right;
  };
  const Case cases[] = {{1, 1, 2}, {15, 1, 4}, {33, 16, 5}, {40, 20, 3}, {1, 16, 4}, {14, 20, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ticket) + "-" + std::to_string(c.question));
    EXPECT_EQ(KeyOf(c.ticket, c.question), c.right);
    // The table is flat, twenty entries per ticket, with both numbers counted from 1: 15-1 is
    // index 14 * 20 + 0 = 280 and 40-20 is 799, the last one.
    EXPECT_EQ(AnswerKey[(c.ticket - 1) * 20 + (c.question - 1)], c.right);
  }
}

TEST_F(BankTest, KeyHoldsEachAnswerNumberAsOftenAsTheTableDoes) {
  int count[6] = {};
  for (int i = 0; i < TicketCount * QuestionsPerTicket; ++i) {
    // These two checks also protect the counter below: a value outside 1 to 5 ends the test before
    // it is used as an index into count.
    ASSERT_GE(AnswerKey[i], 1) << i;
    ASSERT_LE(AnswerKey[i], 5) << i;
    ++count[AnswerKey[i]];
  }
  // The five counts add up to 228 + 310 + 237 + 24 + 1 = 800, one for each question. A changed key
  // entry alters two of them, but two entries that trade places go unnoticed here.
  EXPECT_EQ(count[1], 228);
  EXPECT_EQ(count[2], 310);
  EXPECT_EQ(count[3], 237);
  EXPECT_EQ(count[4], 24);
  EXPECT_EQ(count[5], 1);
}

// ---- CP1251 ------------------------------------------------------------------------

TEST_F(BankTest, CodePageMapsSampleBytes) {
  struct Case {
    unsigned char byte;
    WCHAR unit;
  };
  // 0x98 has no character in CP1251 and maps to the replacement character 0xFFFD; bytes below 0x80
  // keep their ASCII value.
  const Case cases[] = {{0xC0, 0x0410}, {0xE0, 0x0430}, {0xA8, 0x0401}, {0xB8, 0x0451},
                        {0xB9, 0x2116}, {0xFF, 0x044F}, {0xDF, 0x042F}, {0x80, 0x0402},
                        {0x88, 0x20AC}, {0x96, 0x2013}, {0xA0, 0x00A0}, {0xA5, 0x0490},
                        {0xB4, 0x0491}, {0x41, u'A'},   {0x7F, 0x007F}, {0x98, 0xFFFD}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(Cp1251Unit(c.byte), c.unit);
    // Where char is signed, bytes from 0x80 up are negative here, so the conversion has to turn
    // them back into 0 to 255 before it looks them up.
    const char text[2] = {static_cast<char>(c.byte), 0};
    // Filled with a marker, so the terminator checked below must have been written by the call.
    WCHAR out[2] = {0xBEEF, 0xBEEF};
    Cp1251ToWide(text, out, 2);
    EXPECT_EQ(out[0], c.unit);
    EXPECT_EQ(out[1], 0);
  }
}

TEST_F(BankTest, CodePageGivesEveryDefinedByteItsOwnUnit) {
  std::set<WCHAR> seen;
  for (int b = 1; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    EXPECT_EQ(IsUndefinedCp1251(byte), b == 0x98) << b;
    // The undefined byte is left out, since its replacement character stands for no character of
    // its own.
    if (IsUndefinedCp1251(byte)) continue;
    EXPECT_NE(Cp1251Unit(byte), 0xFFFD) << b;
    // insert reports false for a unit that is already in the set, so two bytes sharing one unit
    // fail here.
    EXPECT_TRUE(seen.insert(Cp1251Unit(byte)).second) << "byte " << b << " shares its unit";
  }
  // Byte 0 ends a text and is not part of the loop above, but it does not count as undefined.
  EXPECT_FALSE(IsUndefinedCp1251(0));
}

TEST_F(BankTest, ConversionWritesOneUnitPerByteWithinTheCapacity) {
  struct Case {
    const char* name;
    std::size_t length, capacity, written;  // written: text units before the terminator
  };
  // The units written are the smaller of the length and the capacity less one. A text that is too
  // long is cut without an error, where CopyField would throw: 5 bytes into a capacity of 1 leave
  // just the terminator.
  const Case cases[] = {
      {"longest answer", TextFieldSize - 1, TextFieldSize, TextFieldSize - 1},
      {"longest comment", CommentFieldSize - 1, CommentFieldSize, CommentFieldSize - 1},
      {"empty text", 0, TextFieldSize, 0},
      {"one byte too many", TextFieldSize, TextFieldSize, TextFieldSize - 1},
      {"terminator only", 5, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = Bytes(c.length, '\xE0');
    // Four marker units behind the capacity show a write past the end.
    std::vector<WCHAR> out(c.capacity + 4, 0xBEEF);
    Cp1251ToWide(text.c_str(), out.data(), c.capacity);
    for (std::size_t i = 0; i < c.written; ++i) ASSERT_EQ(out[i], 0x0430) << i;
    EXPECT_EQ(out[c.written], 0);
    for (std::size_t i = c.capacity; i < out.size(); ++i) EXPECT_EQ(out[i], 0xBEEF) << i;
  }
}

TEST_F(BankTest, ConversionOfACyrillicWord) {
  WCHAR out[20];
  // The literal is split before the 5 because a hex escape takes in as many hex digits as follow:
  // \xB95 would be read as one escape.
  Cp1251ToWide("\xC1\xE8\xEB\xE5\xF2 \xB9" "5", out, 20);
  EXPECT_EQ(std::u16string(out), u"Билет №5");
}

TEST_F(BankTest, BankStartsEmptyAndRowZeroStaysZeroAfterLoading) {
  std::string comments;
  // 40 tickets of 20 questions need 800 lines.
  for (int n = 1; n <= 800; ++n) comments += "comment " + std::to_string(n) + "\n";
  folder.Write("Texts/comments.txt", comments);
  folder.WriteQuestion(1, 1, {"Q", "A", "B"});
  LoadComments();
  for (int t = 1; t <= TicketCount; ++t)
    for (int q = 1; q <= QuestionsPerTicket; ++q) {
      const QuestionRecord& r = QuestionBank[t][q];
      // Loading the comments fills only that field: text, answers and picture stay empty until the
      // question itself is loaded.
      ASSERT_NE(r.comment[0], 0) << t << "-" << q;
      ASSERT_EQ(r.text[0], 0) << t << "-" << q;
      for (int k = 1; k <= AnswerSlots; ++k) ASSERT_EQ(r.answers[k][0], 0) << t << "-" << q;
      ASSERT_EQ(r.picture[0], 0) << t << "-" << q;
    }
  At(Training, 1, 1);
  LoadQuestion();
  EXPECT_STREQ(QuestionBank[1][1].text, "Q");
  // Tickets and questions count from 1, so the records with a 0 in either place belong to no
  // question and must stay zero after both kinds of load.
  for (int t = 0; t <= TicketCount; ++t) EXPECT_TRUE(AllZero(QuestionBank[t][0])) << t;
  for (int q = 0; q <= QuestionsPerTicket; ++q) EXPECT_TRUE(AllZero(QuestionBank[0][q])) << q;
}

// ---- Comments file -------------------------------------------------------------------------

class CommentTest : public BankTest {
 protected:
  // Lines "comment <n>" for n = 1..count, each with its line end.
  static std::vector<std::string> Numbered(int count) {
    std::vector<std::string> lines;
    for (int n = 1; n <= count; ++n) lines.push_back("comment " + std::to_string(n));
    return lines;
  }
  // The last line gets its line end too. Without it the reader would cut the final character of
  // the text.
  void Write(const std::vector<std::string>& lines, const char* end = "\n") {
    std::string bytes;
    for (const std::string& l : lines) bytes += l + end;
    folder.Write("Texts/comments.txt", bytes);
  }
  static std::string Comment(int t, int q) { return QuestionBank[t][q].comment; }
};

TEST_F(CommentTest, LineNumberDecidesTheQuestion) {
  Write(Numbered(800));
  LoadComments();
  struct Case {
    int line, ticket, question;
  };
  const Case cases[] = {{1, 1, 1}, {20, 1, 20}, {21, 2, 1}, {47, 3, 7}, {799, 40, 19}, {800, 40, 20}};
  for (const Case& c : cases)
    EXPECT_EQ(Comment(c.ticket, c.question), "comment " + std::to_string(c.line)) << c.line;
  EXPECT_TRUE(Device().messageBoxes.empty());
}

TEST_F(CommentTest, LineCountOtherThan800) {
  struct Case {
    int lines;
    std::string last;  // comment of 40-20
  };
  const Case cases[] = {{799, ""}, {801, "comment 800"}, {0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    ResetProcessRecords();
    Write(Numbered(c.lines));
    LoadComments();
    EXPECT_EQ(Comment(40, 20), c.last);
    EXPECT_EQ(Comment(40, 19), c.lines ? "comment 799" : "");
    for (int t = 1; t <= TicketCount; ++t)
      for (int q = 1; q <= QuestionsPerTicket; ++q) ASSERT_NE(Comment(t, q), "comment 801");
    EXPECT_TRUE(Device().messageBoxes.empty());
  }
}

TEST_F(CommentTest, EmptyLineLeavesOneQuestionWithoutComment) {
  std::vector<std::string> lines = Numbered(800);
  lines[20] = "";
  Write(lines);
  LoadComments();
  EXPECT_EQ(Comment(1, 20), "comment 20");
  EXPECT_EQ(Comment(2, 1), "");
  EXPECT_EQ(Comment(2, 2), "comment 22");
}

TEST_F(CommentTest, LineEndsAsOnTheDevice) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string first, second;
  };
  // As with question files, the last character is dropped without a look at what it is: "second"
  // with no line end becomes "secon".
  const Case cases[] = {{"CR LF", "first\r\nsecond\r\n", "first", "second"},
                        {"last line without line end", "first\nsecond", "first", "secon"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetProcessRecords();
    folder.Write("Texts/comments.txt", c.bytes);
    LoadComments();
    EXPECT_EQ(Comment(1, 1), c.first);
    EXPECT_EQ(Comment(1, 2), c.second);
  }
}

TEST_F(CommentTest, LongestCommentIsStoredWhole) {
  std::vector<std::string> lines = Numbered(800);
  lines[4] = Bytes(CommentFieldSize - 1, '\xEE');
  Write(lines);
  LoadComments();
  EXPECT_EQ(Comment(1, 5), lines[4]);
  EXPECT_TRUE(Device().messageBoxes.empty());
}

TEST_F(CommentTest, TooLongCommentsStayEmptyAndAreReportedOnce) {
  std::vector<std::string> lines = Numbered(800);
  lines[46] = Bytes(CommentFieldSize);      // 3-7
  lines[99] = Bytes(5000);                  // 5-20, longer than the line buffer
  lines[100] = Bytes(CommentFieldSize + 1);  // 6-1
  Write(lines);
  LoadComments();
  EXPECT_EQ(Comment(3, 7), "");
  EXPECT_EQ(Comment(5, 20), "");
  EXPECT_EQ(Comment(6, 1), "");
  EXPECT_EQ(Comment(3, 6), "comment 46");
  // The neighbours on both sides keep their own comments, so each long line was skipped to its end
  // and counted as one line. That holds for 5-20 as well, where one line takes several reads.
  EXPECT_EQ(Comment(3, 8), "comment 48");
  EXPECT_EQ(Comment(6, 2), "comment 102");
  EXPECT_EQ(Comment(40, 20), "comment 800");
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  // One box for the whole file: it names the first question affected and gives the number of
  // comments that were too long.
  ExpectMessageBox(Device().messageBoxes[0],
                   u"Слишком длинный комментарий к вопросу 3-7 (всего таких: 3). "
                   u"Эти комментарии будут пустыми.",
                   u"Ошибка");
}

TEST_F(CommentTest, LineBeyondTheSkipBoundEmptiesEveryLaterComment) {
  std::vector<std::string> lines = Numbered(800);
  lines[20] = Bytes(CommentFieldSize + 100);  // 2-1, skipped
  lines[46] = Bytes(LongestSkippedLine);      // 3-7, more than is ever skipped
  Write(lines);
  LoadComments();
  EXPECT_EQ(Comment(1, 20), "comment 20");
  EXPECT_EQ(Comment(2, 1), "");
  EXPECT_EQ(Comment(3, 6), "comment 46");
  for (int n = 47; n <= 800; ++n)
    ASSERT_EQ(Comment((n - 1) / 20 + 1, (n - 1) % 20 + 1), "") << n;
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  // Both long lines are counted, the skipped one and the one that ended the reading. The first
  // question named is the first with a long comment, 2-1; the second is where reading stopped,
  // 3-7.
  EXPECT_EQ(Device().messageBoxes[0].text,
            u"Слишком длинный комментарий к вопросу 2-1 (всего таких: 2). "
            u"Эти комментарии будут пустыми. Файл дальше вопроса 3-7 не читается: "
            u"следующие комментарии тоже будут пустыми.");
}

TEST_F(CommentTest, GiantLineIsReadOnlyUpToTheSkipBound) {
  // The file is a single line without an end, so the first comment is already the one that stops
  // the reading.
  folder.WriteSparse("Texts/comments.txt", 3ull << 30);
  const std::uint64_t before = BytesReadSoFar();
  LoadComments();
  // Reading may run somewhat past the bound because of buffering, but must stay far from the 3 GiB
  // of the file.
  EXPECT_LT(BytesReadSoFar() - before, 2 * LongestSkippedLine);
  EXPECT_EQ(Comment(40, 20), "");
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  // The same question appears twice: 1-1 is both the first comment that is too long and the place
  // where reading stopped.
  EXPECT_EQ(Device().messageBoxes[0].text,
            u"Слишком длинный комментарий к вопросу 1-1 (всего таких: 1). "
            u"Эти комментарии будут пустыми. Файл дальше вопроса 1-1 не читается: "
            u"следующие комментарии тоже будут пустыми.");
}

TEST_F(CommentTest, MissingFileIsReportedAndEveryCommentStaysEmpty) {
  // The test writes no comments file, so the open fails.
  LoadComments();
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  ExpectMessageBox(Device().messageBoxes[0],
                   u"Не могу загрузить файл комментариев. Комментария не будет.", u"Error");
  // Starts from 0, so the records outside the numbering are checked along with the real questions.
  for (int t = 0; t <= TicketCount; ++t)
    for (int q = 0; q <= QuestionsPerTicket; ++q) ASSERT_EQ(Comment(t, q), "") << t << "-" << q;
}

TEST_F(CommentTest, FileThatIsNotAFileIsReportedAsMissing) {
  for (const NotAFileCase& c : NotAFileCases) {
    SCOPED_TRACE(c.name);
    // Drops the message box of the previous kind; without this the count of one below would fail
    // in the second round.
    ResetProcessRecords();
    folder.PlaceNotAFile("Texts/comments.txt", c.kind);
    LoadComments();
    ASSERT_EQ(Device().messageBoxes.size(), 1u);
    EXPECT_EQ(Device().messageBoxes[0].text,
              u"Не могу загрузить файл комментариев. Комментария не будет.");
    EXPECT_EQ(Comment(1, 1), "");
  }
}

TEST_F(CommentTest, LoadingAQuestionLeavesItsComment) {
  Write(Numbered(800));
  LoadComments();
  // Comment and question share one record but come from separate loads. LoadQuestion must
  // therefore write its own fields and not clear the whole record, or the comment loaded earlier
  // would be lost.
  folder.WriteQuestion(3, 7, {"Q", "A", "B"});
  At(Training, 3, 7);
  LoadQuestion();
  EXPECT_EQ(Comment(3, 7), "comment 47");
}

}  // namespace
