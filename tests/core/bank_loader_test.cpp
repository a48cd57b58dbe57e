// Question loading: field copy, line reading and the question records, on
// temporary content folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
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
#include "support/message_boxes.h"
#include "support/process_reset.h"
#include "support/question_records.h"

namespace {

std::string Bytes(std::size_t length, char fill = 'x') { return std::string(length, fill); }

std::u16string Dir() { return std::u16string(ProgramDir); }

// Fills every text of a record, so a test sees which ones a load rewrites.
void Scribble(int t, int q) {
  // Answer slots count from 1, so the loop leaves index 0 alone.
  QuestionRecord& r = QuestionBank[t][q];
  std::strcpy(r.text, "old text");
  for (int k = 1; k <= AnswerSlots; ++k) std::strcpy(r.answers[k], "old answer");
  WideCopy(r.picture, MAX_PATH, u"old picture");
}

// Counts the entries of this process's descriptor folder. The iterator's own descriptor is among
// them each time, so only the difference between two calls means anything.
std::size_t OpenFileCount() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// The tests put files into a temporary content folder, set the study position with At, call
// LoadQuestion and then look at the question bank, the right slot, the answer cursor and what the
// headless device recorded. The first tests go one level lower, to CopyField, ReadContentLine and
// _wfopen, on which the question loading tests build.
class LoaderTest : public ::testing::Test {
 protected:
  ContentFolder folder;
};

// ---- Field copy and line reading -------------------------------------------------------

TEST_F(LoaderTest, FieldCopyTakesWhatFitsAndEmptiesTheFieldOtherwise) {
  // A text fits when its length is below the field size, since the terminator takes one byte: T -
  // 1 bytes fit into T, T bytes do not, and a field of one byte holds only the empty text.
  struct Case {
    std::size_t size, length;
    bool fits;
  };
  constexpr std::size_t T = TextFieldSize, C = CommentFieldSize;
  const Case cases[] = {{T, 0, true},      {T, T - 1, true}, {T, T, false},
                        {T, T + 1, false}, {C, C - 1, true}, {C, C, false},
                        {1, 0, true},      {1, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " / " + std::to_string(c.length));
    // One byte more than the field, as a guard that must still hold '#' after the copy.
    std::vector<char> field(c.size + 1, '#');
    const std::string text = Bytes(c.length, 'a');
    if (c.fits) {
      EXPECT_NO_THROW(CopyField(field.data(), c.size, text.c_str()));
      EXPECT_EQ(std::string(field.data()), text);
    } else {
      EXPECT_THROW(CopyField(field.data(), c.size, text.c_str()), FieldCopyFault);
      // A refused text leaves the field empty, neither cut short nor holding its old content. The
      // loader relies on this when it reports a line and carries on.
      EXPECT_EQ(field[0], 0);
    }
    EXPECT_EQ(field[c.size], '#');  // nothing written past the field
  }
}

TEST_F(LoaderTest, ContentLinesLoseTheirLastCharacter) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;  // what successive calls give, then ""
  };
  // The last character goes whatever it is, so "cd" without a line end gives "c". In the long case
  // the first call takes 2047 characters and loses one, giving 2046; the remaining 953 and the
  // line end give 953. The NUL case needs an explicit length of 7, because a plain literal would
  // end at its first byte.
  const Case cases[] = {
      {"complete lines", "ab\ncd\n", {"ab", "cd"}},
      {"last line without line end", "ab\ncd", {"ab", "c"}},
      {"CR LF read in text mode", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"empty lines", "\n\nx\n", {"", "", "x"}},
      {"line beginning with NUL", std::string("\0yz\nok\n", 7), {"", "ok"}},
      {"line longer than the buffer", Bytes(3000) + "\nok\n", {Bytes(2046), Bytes(953), "ok"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write("Texts/lines.txt", c.bytes);
    WCHAR path[MAX_PATH];
    ASSERT_TRUE(ContentPath(path, "\\Texts\\lines.txt"));
    std::FILE* f = _wfopen(path, u"r");
    ASSERT_NE(f, nullptr);
    for (const std::string& expected : c.lines) EXPECT_EQ(ReadContentLine(f), expected);
    // Asked twice, since reading on past the end must keep giving an empty line. A caller
    // therefore cannot tell the end of the file from an empty line by the text alone.
    EXPECT_STREQ(ReadContentLine(f), "");
    EXPECT_STREQ(ReadContentLine(f), "");
    std::fclose(f);
  }
  // A null file reads like one that has ended.
  EXPECT_STREQ(ReadContentLine(nullptr), "");
}

// Text mode drops each CR that stands before an LF, and only those, wherever
// the file's reads and the caller's reads happen to cut the bytes: the whole
// file read back in pieces of every size is the file without those CRs.
TEST_F(LoaderTest, TextModeDropsCrBeforeLfAcrossEveryCut) {
  // Looks at the original bytes and not at the output, so CR CR LF loses only its second CR and
  // becomes CR LF.
  auto withoutCrLf = [](const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i)
      if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) out += bytes[i];
    return out;
  };
  std::string pattern;
  // Multiples of 7 give CR CR LF, other multiples of 5 a CR with no LF after it, the rest plain CR
  // LF. The pieces are 3, 2 and 4 bytes long, so the CRs fall on shifting positions against the
  // read sizes below.
  for (int i = 0; i < 1200; ++i) pattern += i % 7 == 0 ? "\r\r\n" : i % 5 == 0 ? "x\r" : "ab\r\n";
  struct Case {
    const char* name;
    std::string bytes;
  };
  // With 4095 letters in front, the CR is byte 4096, the last one of a 4096-byte read, and what
  // follows it is known only after the next read. With 4094 letters the cut falls between the
  // second CR and its LF.
  const Case cases[] = {
      {"CR LF at the end of the file's first read", std::string(4095, 'a') + "\r\nb\r\n"},
      {"CR as the last byte of the first read, a letter after it", std::string(4095, 'a') + "\rb"},
      {"CR CR LF across the first read", std::string(4094, 'a') + "\r\r\nz"},
      {"CR at the very end", "abc\r"},
      {"only CRs", "\r\r\r"},
      {"CR LF, lone CRs and CR CR LF over many reads", pattern},
  };
  for (const Case& c : cases) {
    // Sizes from single bytes, through one below, at and one above 4096, up to more than the whole
    // file at once.
    for (std::size_t piece : {1, 2, 3, 7, 100, 4095, 4096, 4097, 100000}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      folder.Write("Texts/lines.txt", c.bytes);
      WCHAR path[MAX_PATH];
      ASSERT_TRUE(ContentPath(path, "\\Texts\\lines.txt"));
      std::FILE* f = _wfopen(path, u"r");
      ASSERT_NE(f, nullptr);
      std::setvbuf(f, nullptr, _IONBF, 0);  // each fread reaches the reader as it is
      std::string read;
      std::vector<char> buffer(piece);
      std::size_t n = 0;
      while ((n = std::fread(buffer.data(), 1, piece, f)) > 0) read.append(buffer.data(), n);
      std::fclose(f);
      EXPECT_EQ(read, withoutCrLf(c.bytes));
    }
  }
}

TEST_F(LoaderTest, OnlyRegularFilesOpen) {
  // A FIFO or a device would block the open or never end a read.
  folder.Write("Texts/real.txt", "real\n");
  WCHAR path[MAX_PATH];
  ASSERT_TRUE(ContentPath(path, "\\Texts\\odd.txt"));
  // Taken before the refused opens and compared at the end, so a descriptor kept open after a
  // refusal would be noticed.
  const std::size_t filesBefore = OpenFileCount();
  for (const NotAFileCase& c : NotAFileCases) {
    SCOPED_TRACE(c.name);
    folder.PlaceNotAFile("Texts/odd.txt", c.kind);
    EXPECT_EQ(_wfopen(path, u"r"), nullptr);
    EXPECT_EQ(_wfopen(path, u"rb"), nullptr);
  }
  // What counts is the kind of the target: a link to a regular file opens in both modes.
  folder.Link("Texts/odd.txt", folder.Join("Texts/real.txt"));
  for (const WCHAR* mode : {u"r", u"rb"}) {
    std::FILE* f = _wfopen(path, mode);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(ReadContentLine(f), "real");
    std::fclose(f);
  }
  EXPECT_EQ(OpenFileCount(), filesBefore);
}

TEST_F(LoaderTest, QuestionOrPictureThatIsNotAFileCountsAsMissing) {
  folder.WriteQuestion(1, 1, {"Q", "A", "B"});
  folder.WritePicture(1, 1);
  for (const NotAFileCase& c : NotAFileCases) {
    SCOPED_TRACE(c.name);
    // Clears the records of the previous kind, so the count of one message box below belongs to
    // this round alone.
    ResetProcessRecords();
    folder.WriteQuestion(3, 4, {"Q", "A", "B"});
    folder.PlaceNotAFile("Pic/3-4.gif", c.kind);
    At(Training, 3, 4);
    LoadQuestion();
    // A picture that is no regular file is treated as no picture: the record gets EMPTY and
    // nothing is reported. The question text is different, as the second half of the loop shows,
    // where the load ends in a message and WM_CLOSE.
    EXPECT_EQ(std::u16string(QuestionBank[3][4].picture), u"EMPTY");
    EXPECT_TRUE(Device().messageBoxes.empty());

    folder.PlaceNotAFile("Texts/3-4.txt", c.kind);
    // The old text has to survive the failed load, which shows that the record's texts are not
    // touched before the file is open.
    Scribble(3, 4);
    LoadQuestion();
    ASSERT_EQ(Device().messageBoxes.size(), 1u);
    EXPECT_EQ(Device().messageBoxes[0].text, u"Не могу загрузить файл вопроса.Аварийный выход");
    EXPECT_EQ(Headless().sentToMain, std::vector<UINT>{WM_CLOSE});
    EXPECT_STREQ(QuestionBank[3][4].text, "old text");
  }
  // Links to regular files are read through.
  ResetProcessRecords();
  folder.Link("Texts/3-4.txt", folder.Join("Texts/1-1.txt"));
  folder.Link("Pic/3-4.gif", "1-1.gif");
  At(Training, 3, 4);
  LoadQuestion();
  EXPECT_STREQ(QuestionBank[3][4].text, "Q");
  // The stored path is that of the link itself, not of the file it leads to.
  EXPECT_EQ(std::u16string(QuestionBank[3][4].picture), Dir() + u"/Pic/3-4.gif");
  EXPECT_TRUE(Device().messageBoxes.empty());
}

// ---- Question loading -----------------------------------------------------------------

TEST_F(LoaderTest, QuestionFileFillsTextAndAnswerSlots) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
    std::vector<std::string> answers;
  };
  // Lines fill the question text and then slots 1 to 5, and a seventh line is ignored. An empty
  // line keeps its slot, so A3 stays third. An empty file is not a missing one: it empties the
  // texts without any message. "last" without a line end arrives as "las".
  const Case cases[] = {
      {"two answers", "Q\nA1\nA2\n", "Q", {"A1", "A2", "", "", ""}},
      {"five answers", "Q\n1\n2\n3\n4\n5\n", "Q", {"1", "2", "3", "4", "5"}},
      {"seven lines", "Q\n1\n2\n3\n4\n5\nextra\n", "Q", {"1", "2", "3", "4", "5"}},
      {"last line without line end", "Q\nA1\nA2\nlast", "Q", {"A1", "A2", "las", "", ""}},
      {"CR LF", "Q\r\nA1\r\nA2\r\nA3\r\n", "Q", {"A1", "A2", "A3", "", ""}},
      {"empty line in the middle", "Q\nA1\n\nA3\n", "Q", {"A1", "", "A3", "", ""}},
      {"empty file", "", "", {"", "", "", "", ""}},
      {"CP1251 bytes kept", "\xC2\xEE\xEF\xF0\xEE\xF1\n\xC4\xE0\n\xCD\xE5\xF2\n",
       "\xC2\xEE\xEF\xF0\xEE\xF1", {"\xC4\xE0", "\xCD\xE5\xF2", "", "", ""}},
  };
  const std::size_t filesBefore = OpenFileCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write("Texts/7-15.txt", c.bytes);
    // Old texts in the record make sure that slots without a line in the file are emptied and not
    // just skipped.
    Scribble(7, 15);
    At(Training, 7, 15);
    LoadQuestion();
    EXPECT_EQ(std::string(QuestionBank[7][15].text), c.text);
    EXPECT_EQ(Answers(7, 15), c.answers);
    EXPECT_EQ(QuestionBank[7][15].ticket, 7);
    EXPECT_EQ(QuestionBank[7][15].question, 15);
  }
  // Each load must close its question file; a leak would add one descriptor per case.
  EXPECT_EQ(OpenFileCount(), filesBefore);
  EXPECT_TRUE(Device().messageBoxes.empty());
  EXPECT_TRUE(Headless().sentToMain.empty());
}

TEST_F(LoaderTest, LineTooLongForItsFieldIsReportedAndTheRestStillLoads) {
  struct Case {
    int line;  // 1 the question, 2..6 the answers
    std::size_t length;
    bool fits;
  };
  // 2046 to 2048 bytes: around the end of the line buffer.
  constexpr std::size_t T = TextFieldSize;
  const Case cases[] = {{2, T - 1, true},  {2, T, false},     {2, T + 1, false},
                        {1, T, false},     {4, T, false},     {6, T + 1, false},
                        {3, 2046, false},  {3, 2047, false},  {3, 2048, false},
                        {3, 5000, false},  {1, 9000, false}};
  const std::size_t filesBefore = OpenFileCount();
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + " of " + std::to_string(c.length));
    ResetProcessRecords();
    std::vector<std::string> lines = {"Q", "A1", "A2", "A3", "A4", "A5"};
    lines[c.line - 1] = Bytes(c.length, 'L');
    folder.WriteQuestion(15, 1, lines);
    // Stale values here and in the cursor show that a load which reports a long line still goes on
    // to set the right slot and clear the selection.
    RightSlot = 1;  // from some other question
    TheAnswerCursor.selected = 3;
    At(Training, 15, 1);
    LoadQuestion();

    std::vector<std::string> stored = {QuestionBank[15][1].text};
    for (const std::string& a : Answers(15, 1)) stored.push_back(a);
    for (int i = 0; i < 6; ++i) {
      // Only the field of the long line ends up empty; the other five keep their own line.
      const std::string expected = i == c.line - 1 && !c.fits ? "" : lines[i];
      EXPECT_EQ(stored[i], expected) << "line " << i + 1;
    }
    EXPECT_EQ(RightSlot, 4);  // the key of 15-1
    EXPECT_EQ(TheAnswerCursor.selected, 0);
    if (c.fits) {
      EXPECT_TRUE(Device().messageBoxes.empty());
    } else {
      ASSERT_EQ(Device().messageBoxes.size(), 1u);
      ExpectMessageBox(Device().messageBoxes[0],
                       u"Слишком длинная строка в файле вопроса:\n" + Dir() + u"/Texts/15-1.txt",
                       u"Ошибка");
    }
    // Unlike a missing file, a line that is too long does not ask the main window to close.
    EXPECT_TRUE(Headless().sentToMain.empty());
  }
  EXPECT_EQ(OpenFileCount(), filesBefore);
}

TEST_F(LoaderTest, LineBeyondTheSkipBoundBreaksTheRestOfTheFile) {
  struct Case {
    std::size_t length;  // text bytes of line 3, before its line end
    bool restRead;
  };
  // The line end counts towards the bound: LongestSkippedLine - 1 text bytes plus the line end are
  // exactly the bound and are still skipped. One byte more and reading stops, which leaves slots 2
  // to 5 empty.
  const Case cases[] = {{LongestSkippedLine - 1, true},
                        {LongestSkippedLine, false},
                        {3 * LongestSkippedLine, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    ResetProcessRecords();
    folder.WriteQuestion(9, 9, {"Q", "A1", Bytes(c.length), "A3", "A4", "A5"});
    At(Training, 9, 9);
    LoadQuestion();
    const std::vector<std::string> expected =
        c.restRead ? std::vector<std::string>{"A1", "", "A3", "A4", "A5"}
                   : std::vector<std::string>{"A1", "", "", "", ""};
    EXPECT_EQ(Answers(9, 9), expected);
    EXPECT_STREQ(QuestionBank[9][9].text, "Q");
    // Giving up on the rest of the file does not stop the load: the right slot still becomes the
    // key.
    EXPECT_EQ(RightSlot, KeyOf(9, 9));
    ASSERT_EQ(Device().messageBoxes.size(), 1u);
    EXPECT_EQ(Device().messageBoxes[0].text,
              u"Слишком длинная строка в файле вопроса:\n" + Dir() + u"/Texts/9-9.txt");
    EXPECT_TRUE(Headless().sentToMain.empty());
  }
}

TEST_F(LoaderTest, GiantLineIsReadOnlyUpToTheSkipBound) {
  // A sparse file of 3 GiB takes hardly any disk space, and its unwritten bytes read as zeros, so
  // no line end ever comes.
  folder.WriteSparse("Texts/4-4.txt", 3ull << 30);
  Scribble(4, 4);
  At(Training, 4, 4);
  const std::uint64_t before = BytesReadSoFar();
  LoadQuestion();
  // Twice the bound leaves room for buffered reading past it, while still being tiny beside the
  // size of the file.
  EXPECT_LT(BytesReadSoFar() - before, 2 * LongestSkippedLine);
  // The endless line is the first one, so the question and the five answers all stay empty.
  EXPECT_STREQ(QuestionBank[4][4].text, "");
  EXPECT_EQ(Answers(4, 4), std::vector<std::string>(5, ""));
  EXPECT_EQ(Device().messageBoxes.size(), 1u);
}

TEST_F(LoaderTest, SeveralTooLongLinesGiveOneReport) {
  folder.WriteQuestion(2, 2, {Bytes(400), "A1", Bytes(1200), "A3"});
  At(Training, 2, 2);
  LoadQuestion();
  // Skipping the long second answer does not shift the lines after it: A3 is still in slot 3.
  EXPECT_EQ(Answers(2, 2), (std::vector<std::string>{"A1", "", "A3", "", ""}));
  EXPECT_EQ(Device().messageBoxes.size(), 1u);
}

TEST_F(LoaderTest, PicturePathOrEmpty) {
  folder.WriteQuestion(12, 3, {"Q", "A", "B"});
  folder.WriteQuestion(12, 4, {"Q", "A", "B"});
  folder.WritePicture(12, 3);
  struct Case {
    int question;
    std::u16string picture;
  };
  const Case cases[] = {{3, Dir() + u"/Pic/12-3.gif"}, {4, u"EMPTY"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    // Puts "old picture" into the record, so both outcomes have to be written: a path when the
    // file exists and EMPTY when it does not.
    Scribble(12, c.question);
    At(Training, 12, c.question);
    LoadQuestion();
    EXPECT_EQ(std::u16string(QuestionBank[12][c.question].picture), c.picture);
  }
  EXPECT_TRUE(Device().messageBoxes.empty());
}

TEST_F(LoaderTest, TitleFollowsTheMode) {
  struct Case {
    StudyMode mode;
    int ticket, question, examIndex;
    std::u16string title;
  };
  // Training shows ticket and question. The exam shows only the position in the exam, so 9-17 as
  // fifth entry reads 5 and the ticket stays hidden. Idle shows the program name whatever the
  // position.
  const Case cases[] = {{Training, 12, 3, 0, u"Билет 12-3"},
                        {Training, 40, 20, 0, u"Билет 40-20"},
                        {Exam, 9, 17, 5, u"Вопрос 5"},
                        {Exam, 1, 2, 20, u"Вопрос 20"},
                        {Idle, 3, 4, 0, u"Marvik"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.title));
    folder.WriteQuestion(c.ticket, c.question, {"Q", "A", "B"});
    At(c.mode, c.ticket, c.question, c.examIndex);
    LoadQuestion();
    EXPECT_EQ(Headless().Title(), c.title);
  }
}

TEST_F(LoaderTest, RightSlotIsTheKeyInTrainingAndUntouchedOtherwise) {
  struct Case {
    StudyMode mode;
    int ticket, question;
    std::int32_t shuffle;
    std::uint16_t before, after;
  };
  // The value before each load differs from the question's key, so a slot left alone and a slot
  // set to the key cannot be confused. 33-16 starts at 2: training turns it into 5, the exam keeps
  // 2. The exam case with shuffling on shows that the setting makes no difference there.
  const Case cases[] = {{Training, 1, 1, 0, 0, 2}, {Training, 15, 1, 0, 1, 4},
                        {Training, 33, 16, 0, 2, 5}, {Training, 40, 20, 0, 5, 3},
                        {Exam, 33, 16, 0, 2, 2},    {Exam, 1, 1, 1, 4, 4},
                        {Idle, 15, 1, 0, 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.ticket) + "-" +
                 std::to_string(c.question));
    folder.WriteQuestion(c.ticket, c.question, {"Q", "A", "B", "C", "D", "E"});
    Settings.nShuffle = c.shuffle;
    StudyState.DataReady = 1;
    RightSlot = c.before;
    TheAnswerCursor.selected = 2;
    At(c.mode, c.ticket, c.question, 1);
    LoadQuestion();
    EXPECT_EQ(RightSlot, c.after);
    // The selection is cleared in every mode, unlike the right slot.
    EXPECT_EQ(TheAnswerCursor.selected, 0);
    EXPECT_EQ(Answers(c.ticket, c.question),
              (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  }
}

TEST_F(LoaderTest, MissingQuestionFileClosesTheProgram) {
  folder.WritePicture(2, 5);
  Scribble(2, 5);
  RightSlot = 3;
  TheAnswerCursor.selected = 2;
  At(Training, 2, 5);
  LoadQuestion();

  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  ExpectMessageBox(Device().messageBoxes[0], u"Не могу загрузить файл вопроса.Аварийный выход",
                   u"Error");
  EXPECT_EQ(Headless().sentToMain, std::vector<UINT>{WM_CLOSE});
  // The order is part of the check: the title is already set when the file turns out to be
  // missing, and the message comes before the close request.
  const std::vector<std::string> expectedEvents = {
      "title Билет 2-5", "message Не могу загрузить файл вопроса.Аварийный выход",
      "send " + std::to_string(WM_CLOSE)};
  EXPECT_EQ(Headless().events, expectedEvents);

  const QuestionRecord& r = QuestionBank[2][5];
  // The picture path is stored before the question file is opened, so it is new although the texts
  // are still the old ones.
  EXPECT_EQ(std::u16string(r.picture), Dir() + u"/Pic/2-5.gif");
  EXPECT_STREQ(r.text, "old text");
  EXPECT_EQ(Answers(2, 5), std::vector<std::string>(5, "old answer"));
  // The record's own ticket number is written only once the file is open, so here it is still
  // zero. The right slot and the cursor below also keep the values from before the load.
  EXPECT_EQ(r.ticket, 0);
  EXPECT_EQ(RightSlot, 3);
  EXPECT_EQ(TheAnswerCursor.selected, 2);
}

TEST_F(LoaderTest, PositionOutsideTheBankLoadsNothing) {
  struct Case {
    int ticket, question;
  };
  // Tickets run from 1 to 40 and questions from 1 to 20. The cases lie just outside at either end,
  // and 65535 is the largest value the 16-bit position fields can hold.
  const Case cases[] = {{0, 0}, {0, 5}, {41, 1}, {1, 21}, {65535, 65535}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ticket) + "-" + std::to_string(c.question));
    At(Training, c.ticket, c.question);
    LoadQuestion();
  }
  // No title either: the position is checked before the load does anything that can be seen, and a
  // bad one is ignored without a message.
  EXPECT_TRUE(Headless().titles.empty());
  EXPECT_TRUE(Device().messageBoxes.empty());
  EXPECT_TRUE(Headless().sentToMain.empty());
  // Position 0-0 has a record in the array, so a load that skipped the check would leave its
  // traces here.
  EXPECT_TRUE(AllZero(QuestionBank[0][0]));
}

}  // namespace
