// The content checker on folders built by the tests, and on the demonstration
// content the build writes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "bank/key_file.h"
#include "bank/question_bank.h"
#include "bank/question_loader.h"
#include "content_check.h"
#include "demo_questions.h"
#include "picture_canvas.h"
#include "support/content_fixture.h"

namespace fs = std::filesystem;

namespace {

struct Expected {
  std::string file;
  int line;
  ProblemKind kind;
  Severity severity;
};

std::string Describe(const ContentReport& report) {
  std::string s;
  for (const auto& p : report.problems) s += FormatProblem("", p) + "\n";
  return s;
}

// Counts instead of searching, because the same problem can rightly be reported twice for one
// file. The message text in what is not compared; tests that care about it look at it themselves.
int CountMatches(const ContentReport& report, const Expected& e) {
  int n = 0;
  for (const auto& p : report.problems)
    n += p.file == e.file && p.line == e.line && p.kind == e.kind && p.severity == e.severity;
  return n;
}

std::string QuestionName(int t, int q) {
  return "Texts/" + std::to_string(t) + "-" + std::to_string(q) + ".txt";
}
std::string PictureName(int t, int q) {
  return "Pic/" + std::to_string(t) + "-" + std::to_string(q) + ".gif";
}

// The nth question from ticket 3 on whose right answer is the given one.
std::pair<int, int> QuestionWithKey(int key, int nth) {
  // The search starts at ticket 3 because FindsEveryProblemClass damages questions of ticket 1 and
  // pictures of ticket 2 by fixed numbers. nth counts from 0 and goes down only on a matching key,
  // since && skips nth-- otherwise: with nth 1 the first match is passed over and the second
  // returned.
  for (int t = 3; t <= TicketCount; ++t)
    for (int q = 1; q <= QuestionsPerTicket; ++q)
      if (KeyOf(t, q) == key && nth-- == 0) return {t, q};
  ADD_FAILURE() << "no question with right answer " << key;
  // A valid question is returned even after the failure, so the caller can go on and the test
  // reports the missing key instead of stopping on a bad number.
  return {40, 20};
}

// A question file of the question and n answers, each line ended by end.
std::string QuestionBytes(int answers, const std::string& end = "\n") {
  // With the default line end the first line is 9 bytes long. Callers rely on this when they cut
  // it off with substr(9) and put a question line of their own before the answers.
  std::string s = "Question" + end;
  for (int k = 1; k <= answers; ++k) s += "Answer " + std::to_string(k) + end;
  return s;
}

std::string GifOfSize(const ContentFolder& folder, int width, int height) {
  Canvas canvas(width, height, Blue);
  canvas.FillRect(0, 0, width / 2, height / 2, Yellow);
  // WriteGif writes to a path, so the bytes take a detour through a scratch file. It is removed
  // again so that it does not lie in the folder the checker is run on.
  std::string path = folder.Join("scratch.gif");
  EXPECT_TRUE(canvas.WriteGif(path));
  std::string bytes = folder.Read("scratch.gif");
  fs::remove(path);
  return bytes;
}

class ContentCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_GT(WriteDemoContent(folder.path(), error), 0) << error;
  }
  ContentFolder folder;
};

TEST_F(ContentCheck, DemonstrationContentHasNoProblem) {
  ContentReport report = CheckContent(folder.path());
  EXPECT_TRUE(report.problems.empty()) << Describe(report);
  // 40 tickets of 20 questions make 800 files, and comments.txt has one line for each question.
  EXPECT_EQ(report.questionFiles, 800);
  EXPECT_EQ(report.commentLines, 800);
  EXPECT_GT(report.pictures, 0);
}

TEST(ContentCheckBuilt, BuiltDemonstrationFolderHasNoProblem) {
  std::string dir = MARVIK_BUILD_DIR;
  // The length of the build path depends on where the build was made, not on the content, so a
  // long one skips the test instead of failing it.
  if (fs::absolute(dir).string().size() >= 100)
    GTEST_SKIP() << "build folder path too long for the program: " << dir;
  ContentReport report = CheckContent(dir);
  EXPECT_EQ(report.Errors(), 0) << Describe(report);
  EXPECT_EQ(report.Notes(), 0) << Describe(report);
  EXPECT_EQ(report.questionFiles, 800);
}

TEST_F(ContentCheck, FindsEveryProblemClass) {
  std::vector<Expected> expected;
  // Each damage is written together with the problem it must cause. Apart from comments.txt, which
  // gets two, a file carries one kind of damage, so that a problem can be traced to its cause.
  auto expect = [&](const std::string& file, int line, ProblemKind kind,
                    Severity severity = Severity::Error) {
    expected.push_back({file, line, kind, severity});
  };
  auto write = [&](int t, int q, const std::string& bytes) { folder.Write(QuestionName(t, q), bytes); };
  // Gives the file enough answers that only the intended damage is found: key 1 gives three
  // answers, key 5 gives five.
  auto keyed = [](int t, int q) { return std::max(3, KeyOf(t, q)); };

  fs::remove(folder.Join(QuestionName(1, 1)));
  expect(QuestionName(1, 1), 0, ProblemKind::MissingFile);

  fs::remove(folder.Join(QuestionName(1, 2)));
  // The file has to be removed first, as a directory cannot be created over it. The checker must
  // tell this case from the missing file above.
  fs::create_directory(folder.Join(QuestionName(1, 2)));
  expect(QuestionName(1, 2), 0, ProblemKind::NotAFile);

  // One byte more than the field holds once the line end is cut.
  write(1, 3, std::string(TextFieldSize, 'q') + "\n" + QuestionBytes(keyed(1, 3)).substr(9));
  expect(QuestionName(1, 3), 1, ProblemKind::LineTooLong);
  // The field filled exactly.
  write(1, 4, std::string(TextFieldSize - 1, 'q') + "\n" + QuestionBytes(keyed(1, 4)).substr(9));
  // So long a word is laid out again at both screen sizes.
  expect(QuestionName(1, 4), 0, ProblemKind::ScreenLaidOutAgain, Severity::Note);
  expect(QuestionName(1, 4), 0, ProblemKind::ScreenLaidOutAgain, Severity::Note);

  // Longer than the line buffer: the lines after it keep their places.
  write(1, 5, "Question\n" + std::string(3000, 'a') + "\nAnswer 2\nAnswer 3\nAnswer 4\n");
  expect(QuestionName(1, 5), 2, ProblemKind::LineTooLong);

  std::string noEnd = QuestionBytes(keyed(1, 6));
  noEnd.pop_back();
  write(1, 6, noEnd);
  expect(QuestionName(1, 6), keyed(1, 6) + 1, ProblemKind::LastLineWithoutEnd);

  write(1, 7, QuestionBytes(keyed(1, 7), "\r\n"));
  expect(QuestionName(1, 7), 0, ProblemKind::WindowsLineEnds, Severity::Note);

  write(1, 8, "Question\r\nAnswer 1\r\nAnswer 2\nAnswer 3\nAnswer 4\n");
  expect(QuestionName(1, 8), 3, ProblemKind::MixedLineEnds, Severity::Note);

  write(1, 9, "Question\nAnswer\r1\nAnswer 2\nAnswer 3\nAnswer 4\n");
  expect(QuestionName(1, 9), 2, ProblemKind::LoneCarriageReturn);

  // The length 10 is given because a string built from the bare literal would stop at the NUL byte
  // and lose the rest of the line.
  write(1, 10, std::string("Ques\0tion\n", 10) + QuestionBytes(keyed(1, 10)).substr(9));
  expect(QuestionName(1, 10), 1, ProblemKind::NulByte);

  // Byte 0x98 has no character in Windows-1251, the encoding of these texts.
  write(1, 11, "Question\nAnswer 1\nAnswer \x98\nAnswer 3\nAnswer 4\n");
  expect(QuestionName(1, 11), 3, ProblemKind::UndefinedByte);

  write(1, 12, "\n" + QuestionBytes(keyed(1, 12)).substr(9));
  expect(QuestionName(1, 12), 1, ProblemKind::EmptyQuestion);

  write(1, 14, QuestionBytes(5) + "Answer 6\nAnswer 7\n");
  expect(QuestionName(1, 14), 7, ProblemKind::LinesNotRead, Severity::Note);

  auto [t1, q1] = QuestionWithKey(1, 0);
  // The right answer is 1 and is there, so the only complaint left is that one answer is too few.
  write(t1, q1, QuestionBytes(1));
  expect(QuestionName(t1, q1), 0, ProblemKind::FewerThanTwoAnswers);

  auto [t2, q2] = QuestionWithKey(2, 0);
  write(t2, q2, "Question\nAnswer 1\nAnswer 2\n\nAnswer 4\n");
  expect(QuestionName(t2, q2), 4, ProblemKind::AnswerAfterEmptySlot);

  auto [t3, q3] = QuestionWithKey(4, 0);
  write(t3, q3, QuestionBytes(3));
  expect(QuestionName(t3, q3), 0, ProblemKind::RightAnswerMissing);

  auto [t4, q4] = QuestionWithKey(4, 1);
  write(t4, q4, "Question\nAnswer 1\nAnswer 2\n\nAnswer 4\n");
  expect(QuestionName(t4, q4), 4, ProblemKind::AnswerAfterEmptySlot);
  expect(QuestionName(t4, q4), 5, ProblemKind::RightAnswerBehindGap);

  auto [t5, q5] = QuestionWithKey(3, 0);
  write(t5, q5, "Question\nAnswer 1\nAnswer 2\n\nAnswer 4\n");
  expect(QuestionName(t5, q5), 4, ProblemKind::AnswerAfterEmptySlot);
  expect(QuestionName(t5, q5), 4, ProblemKind::RightAnswerMissing);

  std::string comments;
  for (int n = 1; n <= 799; ++n)
    comments += n == 5   ? std::string(CommentFieldSize, 'c') + "\n"
                : n == 7 ? std::string(CommentFieldSize - 1, 'c') + "\n"
                         : "Comment\n";
  folder.Write("Texts/comments.txt", comments);
  expect("Texts/comments.txt", 0, ProblemKind::CommentLineCount);
  expect("Texts/comments.txt", 5, ProblemKind::LineTooLong);

  folder.Write(PictureName(2, 1), "not a picture at all");
  expect(PictureName(2, 1), 0, ProblemKind::PictureUndecodable);
  std::string whole = GifOfSize(folder, 240, 92);
  folder.Write(PictureName(2, 2), whole.substr(0, whole.size() / 2));
  expect(PictureName(2, 2), 0, ProblemKind::PictureUndecodable);
  // The program draws at most 520 x 200 pixels of a picture. A width of 521 loses a column and is
  // an error; exactly 520 x 200 is only larger than the picture band, which is a note.
  folder.Write(PictureName(2, 3), GifOfSize(folder, 521, 10));
  expect(PictureName(2, 3), 0, ProblemKind::PictureTooLarge);
  folder.Write(PictureName(2, 4), GifOfSize(folder, 520, 200));
  expect(PictureName(2, 4), 0, ProblemKind::PictureOverBand, Severity::Note);
  // This picture and the one for 2-7 are good and have no expectation, so a false alarm on either
  // shows in the total.
  folder.Write(PictureName(2, 5), whole);
  fs::remove(folder.Join(PictureName(2, 6)));
  fs::create_directory(folder.Join(PictureName(2, 6)));
  expect(PictureName(2, 6), 0, ProblemKind::NotAFile);
  folder.Write(PictureName(2, 7), MakeGif(8, 4));

  // Neither name belongs to a question: the first has a leading zero in its ticket number, the
  // second a ticket beyond 40.
  folder.Write("Texts/01-1.txt", QuestionBytes(3));
  expect("Texts/01-1.txt", 0, ProblemKind::StrayFile, Severity::Note);
  folder.Write("Pic/41-1.gif", whole);
  expect("Pic/41-1.gif", 0, ProblemKind::StrayFile, Severity::Note);

  ContentReport report = CheckContent(folder.path());
  // The wanted count is the number of equal entries in expected. Question 1-4 is entered twice,
  // once for each screen size, so its note must be reported exactly twice.
  for (const auto& e : expected)
    EXPECT_EQ(CountMatches(report, e), std::count_if(expected.begin(), expected.end(),
                                                     [&](const Expected& o) {
                                                       return o.file == e.file && o.line == e.line &&
                                                              o.kind == e.kind &&
                                                              o.severity == e.severity;
                                                     }))
        << e.file << ":" << e.line << " kind " << static_cast<int>(e.kind) << "\n"
        << Describe(report);
  // With the counts above right, an equal total means that nothing unlisted was reported.
  EXPECT_EQ(report.problems.size(), expected.size()) << Describe(report);
  EXPECT_EQ(report.questionFiles, 798);  // one missing, one a folder
  EXPECT_EQ(report.commentLines, 799);
}

TEST_F(ContentCheck, CommentLineCountMustBeExactly800) {
  const struct {
    int lines;
    bool unterminatedLast;
    int problems;
  } cases[] = {{800, false, 0}, {799, false, 1}, {801, false, 1}, {0, false, 1},
               {800, true, 1}};  // the last line without its end is the one problem
  for (const auto& c : cases) {
    std::string bytes;
    for (int n = 1; n <= c.lines; ++n) bytes += "Comment " + std::to_string(n) + "\n";
    // Takes off the last line end but leaves 800 lines. It must not be combined with 0 lines, as
    // pop_back on an empty string is undefined.
    if (c.unterminatedLast) bytes.pop_back();
    folder.Write("Texts/comments.txt", bytes);
    ContentReport report = CheckContent(folder.path());
    EXPECT_EQ(report.Errors(), c.problems) << c.lines << " lines\n" << Describe(report);
    EXPECT_EQ(report.commentLines, c.lines);
    bool counted = false;
    for (const auto& p : report.problems) counted |= p.kind == ProblemKind::CommentLineCount;
    // Tells the two reasons for an error apart: the unterminated file also has one error, but not
    // one about the line count.
    EXPECT_EQ(counted, c.lines != 800) << c.lines;
  }
}

TEST_F(ContentCheck, MissingFoldersAndFiles) {
  const struct {
    const char* remove;
    Expected problem;
  } cases[] = {
      {"Texts", {"Texts", 0, ProblemKind::MissingFolder, Severity::Error}},
      {"Texts/comments.txt", {"Texts/comments.txt", 0, ProblemKind::MissingFile, Severity::Error}},
      {"Pic", {"Pic", 0, ProblemKind::MissingFolder, Severity::Note}},
  };
  for (const auto& c : cases) {
    // A case removes part of the content, so each one starts from a new folder instead of the
    // fixture's.
    ContentFolder fresh;
    std::string error;
    ASSERT_GT(WriteDemoContent(fresh.path(), error), 0) << error;
    fs::remove_all(fresh.Join(c.remove));
    ContentReport report = CheckContent(fresh.path());
    // One problem in all: without Texts the folder is reported once, not its 800 question files
    // and the comments one by one.
    ASSERT_EQ(report.problems.size(), 1u) << c.remove << "\n" << Describe(report);
    EXPECT_EQ(CountMatches(report, c.problem), 1) << c.remove << "\n" << Describe(report);
  }
}

TEST_F(ContentCheck, WhatIsNotAFileIsRefusedWithAnErrorLine) {
  const std::string files[] = {QuestionName(1, 1), "Texts/comments.txt", PictureName(1, 1)};
  for (const std::string& file : files)
    for (const NotAFileCase& c : NotAFileCases) {
      SCOPED_TRACE(file + " as " + c.name);
      ContentFolder fresh;
      std::string error;
      ASSERT_GT(WriteDemoContent(fresh.path(), error), 0) << error;
      fresh.PlaceNotAFile(file, c.kind);
      ContentReport report = CheckContent(fresh.path());
      // What cannot be opened as a file is reported once. No follow-up problem, such as too few
      // answers or a wrong comment count, may come with it.
      ASSERT_EQ(report.problems.size(), 1u) << Describe(report);
      EXPECT_EQ(CountMatches(report, {file, 0, ProblemKind::NotAFile, Severity::Error}), 1)
          << Describe(report);
      EXPECT_NE(report.problems[0].what.find("the program cannot open it"), std::string::npos)
          << report.problems[0].what;
    }
}

TEST_F(ContentCheck, NothingAfterALineBeyondTheSkipBoundIsRead) {
  // The program stops reading there; what follows is not judged.
  const std::string beyond(LongestSkippedLine, 'x');
  folder.Write(QuestionName(1, 1), "Question\nAnswer 1\n" + beyond + "\nAns\0wer\nAnswer 4\n" +
                                       std::string(30, '\n') + "Answer 9\n");
  std::string comments;
  for (int n = 1; n <= 800; ++n)
    comments += n == 5 ? beyond + "\n" : n == 7 ? std::string(900, 'c') + "\n" : "Comment\n";
  folder.Write("Texts/comments.txt", comments);
  ContentReport report = CheckContent(folder.path());
  std::vector<Expected> expected = {
      {QuestionName(1, 1), 3, ProblemKind::LineTooLong, Severity::Error},
      {"Texts/comments.txt", 5, ProblemKind::LineTooLong, Severity::Error}};
  // With only answer 1 left, the question has too few answers.
  expected.push_back({QuestionName(1, 1), 0, ProblemKind::FewerThanTwoAnswers, Severity::Error});
  for (const auto& e : expected) EXPECT_EQ(CountMatches(report, e), 1) << Describe(report);
  for (const auto& p : report.problems) {
    // The many lines after the overlong one would be noted as not read if the checker went on past
    // it.
    EXPECT_NE(p.kind, ProblemKind::NulByte) << Describe(report);
    EXPECT_NE(p.kind, ProblemKind::LinesNotRead) << Describe(report);
    if (p.kind == ProblemKind::LineTooLong) {
      EXPECT_NE(p.what.find("reads nothing after a line of more than 65536 bytes"),
                std::string::npos)
          << p.what;
    }
  }
  EXPECT_EQ(report.commentLines, 800);
}

TEST_F(ContentCheck, PicturesAreJudgedByTheProgramsSizeLimit) {
  // L is the largest side the program decodes, a separate limit from the 520 x 200 pixels it
  // draws. A width of L+1 is therefore undecodable, while L decodes and is then too large. The
  // first two pictures have tiny images on huge screens, so the screen size alone must refuse
  // them.
  const int L = LargestPictureSide;
  folder.Write(PictureName(1, 1), MakeGif(7000, 7000, 4, 4));
  folder.Write(PictureName(1, 2), MakeGif(30000, 30000, 1, 1));
  folder.Write(PictureName(1, 3), MakeGif(L + 1, 2));
  folder.Write(PictureName(1, 4), MakeGif(L, 2));
  ContentReport report = CheckContent(folder.path());
  const Expected expected[] = {
      {PictureName(1, 1), 0, ProblemKind::PictureUndecodable, Severity::Error},
      {PictureName(1, 2), 0, ProblemKind::PictureUndecodable, Severity::Error},
      {PictureName(1, 3), 0, ProblemKind::PictureUndecodable, Severity::Error},
      {PictureName(1, 4), 0, ProblemKind::PictureTooLarge, Severity::Error},
      // Below a picture band the long question 1-4 fits only measured anew.
      {QuestionName(1, 4), 0, ProblemKind::ScreenLaidOutAgain, Severity::Note}};
  for (const auto& e : expected) EXPECT_EQ(CountMatches(report, e), 1) << Describe(report);
  EXPECT_EQ(report.problems.size(), 5u) << Describe(report);
}

// ---- The folder's answer key and topics --------------------------------------------

// key.txt from the built-in key, with some digits given: {ticket, question, digit}.
struct KeyDigit {
  int ticket, question, digit;
};
// Line t holds the 20 digits of ticket t. With the default end a line takes 21 bytes, so the digit
// of question t-q is at 21*(t-1)+(q-1); the tests of damaged keys use this to reach a digit.
// Digits outside 1..5 are written as given, to make damaged keys.
std::string KeyText(std::initializer_list<KeyDigit> changes = {}, const std::string& end = "\n") {
  std::string s;
  for (int t = 1; t <= TicketCount; ++t) {
    for (int q = 1; q <= QuestionsPerTicket; ++q) {
      int digit = BuiltInKeyOf(t, q);
      for (const KeyDigit& c : changes)
        if (c.ticket == t && c.question == q) digit = c.digit;
      s += static_cast<char>('0' + digit);
    }
    s += end;
  }
  return s;
}

TEST_F(ContentCheck, AWholeKeyFileIsReadAndItsRightAnswersChecked) {
  // Also shows that a key file with CR LF line ends is accepted.
  folder.Write("Texts/key.txt", KeyText({}, "\r\n"));
  ContentReport clean = CheckContent(folder.path());
  EXPECT_TRUE(clean.problems.empty()) << Describe(clean);  // and key.txt is no stray file

  // The test depends on this value: with only two answers, question 1-16 is right by a key of 1
  // and wrong by the built-in 4. No problem on it proves that key.txt was used.
  ASSERT_EQ(BuiltInKeyOf(1, 16), 4);
  folder.Write(QuestionName(1, 16), QuestionBytes(2));  // right by the key, not by the built-in one
  folder.Write(QuestionName(2, 1), QuestionBytes(3));
  folder.Write(QuestionName(2, 2), "Question\nAnswer 1\nAnswer 2\n\nAnswer 4\n");
  folder.Write(QuestionName(2, 3), "Question\nAnswer 1\nAnswer 2\n\nAnswer 4\n");
  folder.Write("Texts/key.txt", KeyText({{1, 16, 1}, {2, 1, 5}, {2, 2, 4}, {2, 3, 3}}));
  ContentReport report = CheckContent(folder.path());
  const Expected expected[] = {
      {QuestionName(2, 1), 0, ProblemKind::RightAnswerMissing, Severity::Error},
      {QuestionName(2, 2), 4, ProblemKind::AnswerAfterEmptySlot, Severity::Error},
      {QuestionName(2, 2), 5, ProblemKind::RightAnswerBehindGap, Severity::Error},
      {QuestionName(2, 3), 4, ProblemKind::AnswerAfterEmptySlot, Severity::Error},
      {QuestionName(2, 3), 4, ProblemKind::RightAnswerMissing, Severity::Error}};
  for (const auto& e : expected) EXPECT_EQ(CountMatches(report, e), 1) << Describe(report);
  EXPECT_EQ(report.problems.size(), std::size(expected)) << Describe(report);
  for (const auto& p : report.problems) {
    if (p.kind == ProblemKind::RightAnswerMissing || p.kind == ProblemKind::RightAnswerBehindGap) {
      EXPECT_NE(p.what.find("the right answer by Texts/key.txt"), std::string::npos) << p.what;
    }
  }
}

TEST_F(ContentCheck, ADamagedKeyFileIsOneErrorWithItsLine) {
  std::string shortLine = KeyText();
  shortLine.erase(21 * 6 + 5, 1);  // line 7: 19 digits
  std::string zero = KeyText({{12, 3, 0}});
  std::string six = KeyText({{40, 20, 6}});
  const struct {
    const char* name;
    std::string bytes;
    int line;
  } cases[] = {
      {"19 digits", shortLine, 7},
      {"digit 0", zero, 12},
      {"digit 6", six, 40},
      {"39 lines", KeyText().substr(0, 21 * 39), 40},
      {"41 lines", KeyText() + "11111111111111111111\n", 41},
      {"too large", std::string(LargestKeyFile + 1, '1'), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write("Texts/key.txt", c.bytes);
    // A right answer the broken key cannot be asked about.
    folder.Write(QuestionName(1, 16), QuestionBytes(2));
    ContentReport report = CheckContent(folder.path());
    // By the built-in key question 1-16 needs answer 4 and would be reported too. A single problem
    // shows that the checker does not fall back on that key when key.txt is damaged.
    ASSERT_EQ(report.problems.size(), 1u) << Describe(report);
    EXPECT_EQ(CountMatches(report, {"Texts/key.txt", c.line, ProblemKind::KeyFileDamaged,
                                    Severity::Error}),
              1)
        << Describe(report);
    EXPECT_NE(report.problems[0].what.find("the trainer says so at start-up and ends"),
              std::string::npos);
  }
  for (const NotAFileCase& c : NotAFileCases) {
    SCOPED_TRACE(c.name);
    folder.PlaceNotAFile("Texts/key.txt", c.kind);
    ContentReport report = CheckContent(folder.path());
    ASSERT_EQ(report.problems.size(), 1u) << Describe(report);
    EXPECT_EQ(
        CountMatches(report, {"Texts/key.txt", 0, ProblemKind::NotAFile, Severity::Error}), 1)
        << Describe(report);
  }
}

TEST_F(ContentCheck, TopicsAreCheckedWithTheTrainersReader) {
  const std::string signs = "\xC7\xED\xE0\xEA\xE8";  // "Знаки"
  // A line is a name, a tab and questions separated by spaces. The two lines end differently on
  // purpose, as both line ends are accepted.
  folder.Write("Texts/topics.txt", signs + "\t1-1 3-4 40-20\r\n" + signs + " 2\t2-2\n");
  ContentReport clean = CheckContent(folder.path());
  EXPECT_TRUE(clean.problems.empty()) << Describe(clean);

  folder.Write("Texts/topics.txt", signs + "\t1-1 3-4\n" + signs + "\t41-1 2-2 3-21\n" +
                                       "\t1-1\n" + "\xC0\x98\t1-1\n" + "A\t1-1 x\n");
  ContentReport report = CheckContent(folder.path());
  const Expected expected[] = {
      {"Texts/topics.txt", 2, ProblemKind::TopicUnknownQuestion, Severity::Error},
      {"Texts/topics.txt", 3, ProblemKind::TopicsFileDamaged, Severity::Error},
      {"Texts/topics.txt", 4, ProblemKind::TopicsFileDamaged, Severity::Error},
      {"Texts/topics.txt", 5, ProblemKind::TopicsFileDamaged, Severity::Error}};
  EXPECT_EQ(CountMatches(report, expected[0]), 2) << Describe(report);  // 41-1 and 3-21
  for (const auto& e : expected) EXPECT_GE(CountMatches(report, e), 1) << Describe(report);
  EXPECT_EQ(report.problems.size(), 5u) << Describe(report);
  EXPECT_EQ(FormatProblem("D", report.problems[0]),
            "D/Texts/topics.txt:3: error: a topic without a name: the trainer uses none of the "
            "topics");

  for (const NotAFileCase& c : NotAFileCases) {
    SCOPED_TRACE(c.name);
    folder.PlaceNotAFile("Texts/topics.txt", c.kind);
    ContentReport notAFile = CheckContent(folder.path());
    ASSERT_EQ(notAFile.problems.size(), 1u) << Describe(notAFile);
    EXPECT_EQ(CountMatches(notAFile,
                           {"Texts/topics.txt", 0, ProblemKind::NotAFile, Severity::Error}),
              1);
  }
}

TEST_F(ContentCheck, AGifOfNoScreenSizeIsJudgedByItsFirstImage) {
  const int L = LargestPictureSide;
  // A 3000 x 10 image on a 0 x 0 screen with its pixel data cut short: the size
  // refuses it before a pixel is decoded.
  const std::string cut = MakeGif(0, 0, 3000, 10).substr(0, 40);
  // A screen side of 0 is replaced by that side of the first image, each side on its own: a 0 x 5
  // screen with a 600 x 10 image counts as 600 x 5, and 300 x 0 with 30 x 90 as 300 x 90. If the
  // image has no pixels either, nothing is left to decode.
  const struct {
    const char* name;
    std::string bytes;
    ProblemKind kind;
    const char* says;  // part of the line
    Severity severity = Severity::Error;
  } cases[] = {
      {"3000 x 10 image", MakeGif(0, 0, 3000, 10), ProblemKind::PictureUndecodable,
       "is 3000 x 10, larger than the program decodes"},
      {"3000 x 10 image cut short", cut, ProblemKind::PictureUndecodable,
       "is 3000 x 10, larger than the program decodes"},
      {"2048 x 10 image", MakeGif(0, 0, L, 10), ProblemKind::PictureTooLarge,
       "is 2048 x 10: only its top-left 520 x 200 pixels are drawn"},
      {"0 x 5 screen, 600 x 10 image", MakeGif(0, 5, 600, 10), ProblemKind::PictureTooLarge,
       "is 600 x 5:"},
      {"300 x 0 screen, 30 x 90 image", MakeGif(300, 0, 30, 90), ProblemKind::PictureOverBand,
       "is 300 x 90, larger than the picture band", Severity::Note},
      {"0 x 0 image", MakeGif(0, 0, 0, 0), ProblemKind::PictureUndecodable,
       "cannot be decoded (a picture of no pixels)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write(PictureName(1, 1), c.bytes);
    ContentReport report = CheckContent(folder.path());
    ASSERT_EQ(report.problems.size(), 1u) << Describe(report);
    EXPECT_EQ(CountMatches(report, {PictureName(1, 1), 0, c.kind, c.severity}), 1)
        << Describe(report);
    EXPECT_NE(report.problems[0].what.find(c.says), std::string::npos) << report.problems[0].what;
  }
  // A screen without a size is no problem in itself: this one counts as 30 x 10 and passes.
  folder.Write(PictureName(1, 1), MakeGif(0, 0, 30, 10));
  ContentReport small = CheckContent(folder.path());
  EXPECT_TRUE(small.problems.empty()) << Describe(small);
}

TEST(ContentCheckFolder, PathTooLongForTheProgram) {
  ContentFolder folder;
  // Pads the path to 121 characters: a folder path of 30 gets a slash and 90 letters. The folder's
  // own path must not be longer than 120, or the unsigned subtraction wraps round.
  std::string deep = folder.path() + "/" + std::string(120 - folder.path().size(), 'd');
  fs::create_directories(deep);
  std::string error;
  ASSERT_GT(WriteDemoContent(deep, error), 0) << error;
  ContentReport report = CheckContent(deep);
  // The content itself is good, so the length of the path is the only thing to report.
  ASSERT_EQ(report.problems.size(), 1u) << Describe(report);
  EXPECT_EQ(report.problems[0].kind, ProblemKind::FolderPathTooLong);
}

// The tool itself: one line per problem, the summary, and the exit code.
std::pair<int, std::vector<std::string>> RunChecker(const std::string& dir) {
  // The quotes keep a path with spaces in one argument; the path must not contain a single quote
  // itself.
  std::string command = std::string(MARVIK_CHECKER) + " '" + dir + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  std::vector<std::string> lines;
  char buffer[4096];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) {
    std::string line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  // pclose waits for the checker and gives its wait status, from which the exit code is taken. A
  // pipe that could not be opened, or a checker ended by a signal, gives -1.
  int status = pipe ? pclose(pipe) : -1;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, lines};
}

TEST_F(ContentCheck, ToolPrintsOneLinePerProblemAndExitsByErrors) {
  auto [clean, cleanLines] = RunChecker(folder.path());
  EXPECT_EQ(clean, 0);
  ASSERT_EQ(cleanLines.size(), 1u);
  EXPECT_NE(cleanLines[0].find("0 errors, 0 notes"), std::string::npos) << cleanLines[0];

  // The damage adds up over the three runs: none, then a note, then a note and an error. Only the
  // error changes the exit code, and the summary is the last line each time.
  folder.Write(QuestionName(1, 7), QuestionBytes(std::max(3, KeyOf(1, 7)), "\r\n"));
  auto [noted, notedLines] = RunChecker(folder.path());
  EXPECT_EQ(noted, 0) << "notes alone do not fail";
  ASSERT_EQ(notedLines.size(), 2u);
  // rfind with position 0 can match only at the start, so this tests how the line begins.
  EXPECT_EQ(notedLines[0].rfind(folder.path() + "/Texts/1-7.txt: note: ", 0), 0u)
      << notedLines[0];

  folder.Write(QuestionName(1, 9), "Question\nAnswer\r1\nAnswer 2\nAnswer 3\nAnswer 4\n");
  auto [failed, failedLines] = RunChecker(folder.path());
  EXPECT_EQ(failed, 1);
  ASSERT_EQ(failedLines.size(), 3u);
  EXPECT_EQ(failedLines[0].rfind(folder.path() + "/Texts/1-7.txt: note: ", 0), 0u);
  EXPECT_EQ(failedLines[1].rfind(folder.path() + "/Texts/1-9.txt:2: error: ", 0), 0u)
      << failedLines[1];
  EXPECT_NE(failedLines[2].find("1 error, 1 note"), std::string::npos) << failedLines[2];
}

TEST_F(ContentCheck, ToolNamesTheLineOfADamagedKey) {
  std::string key = KeyText();
  key[21 * 4 + 2] = '9';  // line 5, column 3
  folder.Write("Texts/key.txt", key);
  auto [code, lines] = RunChecker(folder.path());
  EXPECT_EQ(code, 1);
  ASSERT_EQ(lines.size(), 2u);
  // The whole line is compared, so it also fixes that columns are counted from 1.
  EXPECT_EQ(lines[0], folder.path() +
                          "/Texts/key.txt:5: error: a right answer outside 1..5 at column 3: the "
                          "trainer says so at start-up and ends");
}

}  // namespace
