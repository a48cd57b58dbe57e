// The ticket set importer on sets written by the tests: the right answers on
// the key's lines read back through the program's own loader, exchanges,
// long texts, CP1251 bytes, pictures, refused files, the checker's verdict.
#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include "bank/comments.h"
#include "bank/key_file.h"
#include "bank/question_bank.h"
#include "bank/question_loader.h"
#include "platform/cp1251.h"
#include "platform/headless/headless_device.h"
#include "settings/settings.h"
#include "study/study_state.h"
#include "support/process_reset.h"
#include "support/text_bytes.h"
#include "tools/import_run.h"
#include "tools/ticket_set_fixture.h"

namespace fs = std::filesystem;

namespace {

// The command goes through the shell, so each argument is put in single quotes. A quote inside
// closes the string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// status is the exit code, or -1 when the command did not exit normally, so it cannot be mistaken
// for success or for the tool's own 1 and 2.
struct Result {
  int status = -1;
  std::string out, err;
};

// Blocks until the program ends, then reads its two outputs back from files in a scratch folder.
// The outputs are kept apart, so their order relative to each other is lost; a test that needs
// that order builds its own command.
Result Run(const std::string& program, const std::vector<std::string>& args) {
  ContentFolder scratch;
  std::string command = Quote(program);
  for (const auto& a : args) command += " " + Quote(a);
  command += " >" + Quote(scratch.Join("out")) + " 2>" + Quote(scratch.Join("err"));
  int status = std::system(command.c_str());
  Result r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = scratch.Read("out");
  r.err = scratch.Read("err");
  return r;
}

// Passes the arguments as they are and writes no set, so it suits wrong usage and sets whose files
// a test has edited by hand.
Result Import(const std::vector<std::string>& args) { return Run(MARVIK_IMPORT, args); }

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A ticket of 0 marks a place the map has not named; real tickets count from 1.
struct Origin {
  int ticket = 0, number = 0;
};
using Map = std::vector<std::vector<Origin>>;  // [t][q]

// Turns import-map.txt into a table indexed by the place written, giving the published place. Row
// 0 and column 0 stay unused so that both indexes count from 1. The checks here are EXPECT because
// gtest's ASSERT cannot be used in a function that returns a value.
Map ReadMap(const std::string& out) {
  Map map(TicketCount + 1, std::vector<Origin>(QuestionsPerTicket + 1));
  std::ifstream in(out + "/import-map.txt");
  std::regex line(R"(^(\d+)-(\d+) <- Билет (\d+), вопрос (\d+)$)");
  int count = 0;
  for (std::string s; std::getline(in, s); ++count) {
    std::smatch m;
    EXPECT_TRUE(std::regex_match(s, m, line)) << s;
    // A line that does not match has already failed the test. Skipping it keeps stoi away from
    // empty matches, while the loop still counts it.
    if (m.empty()) continue;
    int t = std::stoi(m[1]), q = std::stoi(m[2]);
    EXPECT_EQ(count, (t - 1) * QuestionsPerTicket + q - 1) << "in order: " << s;
    map[t][q] = {std::stoi(m[3]), std::stoi(m[4])};
  }
  EXPECT_EQ(count, TicketCount * QuestionsPerTicket);
  return map;
}

// With otherPosition set, counts the questions whose number within the ticket changed; without it,
// those that changed ticket or number. Question 3 of ticket 1 written as 8-3 counts in the second
// way only, question 7-9 written as 33-16 in both.
int Moved(const Map& map, bool otherPosition) {
  int n = 0;
  for (int t = 1; t <= TicketCount; ++t)
    for (int q = 1; q <= QuestionsPerTicket; ++q) {
      const Origin& o = map[t][q];
      n += otherPosition ? o.number != q : (o.ticket != t || o.number != q);
    }
  return n;
}

// Every question read back as the trainer reads it, in training without
// shuffling: its texts, the set's right answer in RightSlot, the other answers
// in their order around it, its explanation.
void ExpectTrainerReadsTheSet(const std::string& out, const TicketSetFixture& set) {
  Map map = ReadMap(out);
  // Clears what an earlier load left in the process, then points the program at OUT. Both must
  // come before LoadComments and LoadQuestion, which read from there.
  ResetProcessRecords();
  ASSERT_TRUE(SetHeadlessProgramDir(out));
  LoadComments();
  // Training with shuffling off keeps the answers on the lines of the file, so the slot read back
  // can be compared with the built-in key.
  StudyState.Mode = Training;
  Settings.nShuffle = 0;
  for (int t = 1; t <= TicketCount; ++t)
    for (int q = 1; q <= QuestionsPerTicket; ++q) {
      const Origin& o = map[t][q];
      // Stops before set.At is asked for a ticket 0 when the map left this place unnamed.
      ASSERT_GT(o.ticket, 0) << t << "-" << q;
      const FixtureQuestion& fq = set.At(o.ticket, o.number);
      StudyState.CurrentTicket = static_cast<std::uint16_t>(t);
      StudyState.CurrentQuestion = static_cast<std::uint16_t>(q);
      LoadQuestion();
      const QuestionRecord& r = QuestionBank[t][q];
      SCOPED_TRACE(std::to_string(t) + "-" + std::to_string(q));
      // An ASSERT, because the lines after it use RightSlot as an index and would only repeat a
      // wrong slot as many text mismatches.
      ASSERT_EQ(RightSlot, KeyOf(t, q));
      EXPECT_EQ(r.text, Cp1251Bytes(fq.text));
      EXPECT_EQ(r.answers[RightSlot], Cp1251Bytes(fq.answers[fq.right - 1]));
      // others holds the wrong answers in the set's order, shown those read back from the filled
      // slots apart from RightSlot. With answers A, B, C, right answer 1 and key 2 the file has B,
      // A, C, and both lists are B, C.
      std::vector<std::string> others, shown;
      for (int k = 1; k <= static_cast<int>(fq.answers.size()); ++k)
        if (k != fq.right) others.push_back(Cp1251Bytes(fq.answers[k - 1]));
      for (int slot = 1; slot <= AnswerSlots; ++slot)
        if (slot != RightSlot && r.answers[slot][0]) shown.push_back(r.answers[slot]);
      EXPECT_EQ(shown, others);
      EXPECT_EQ(r.comment, Cp1251Bytes(fq.tip));
    }
  // A question file that cannot be opened is reported by a message to the main window, so an empty
  // list means that every file was found.
  EXPECT_TRUE(Headless().sentToMain.empty()) << "a question file could not be opened";
}

// With Texts/key.txt the trainer judges each question at its published place
// by the set's own right answer, its answers in the set's order.
void ExpectTrainerJudgesByTheSetsKey(const std::string& out, const TicketSetFixture& set) {
  ResetProcessRecords();
  ASSERT_TRUE(SetHeadlessProgramDir(out));
  // The key is read from the folder set just above. It has to be loaded before the first question,
  // as it decides RightSlot in the loop.
  ASSERT_TRUE(LoadContentKey());
  ASSERT_TRUE(ContentKey.loaded);
  StudyState.Mode = Training;
  Settings.nShuffle = 0;
  for (int t = 1; t <= TicketCount; ++t)
    for (int q = 1; q <= QuestionsPerTicket; ++q) {
      const FixtureQuestion& fq = set.At(t, q);
      StudyState.CurrentTicket = static_cast<std::uint16_t>(t);
      StudyState.CurrentQuestion = static_cast<std::uint16_t>(q);
      LoadQuestion();
      const QuestionRecord& r = QuestionBank[t][q];
      SCOPED_TRACE(std::to_string(t) + "-" + std::to_string(q));
      // With the set's own key nothing is rearranged: the right slot is the set's answer number
      // and answer k + 1 stands in slot k + 1.
      ASSERT_EQ(RightSlot, fq.right);
      EXPECT_EQ(r.text, Cp1251Bytes(fq.text));
      for (std::size_t k = 0; k < fq.answers.size(); ++k)
        EXPECT_EQ(r.answers[k + 1], Cp1251Bytes(fq.answers[k]));
    }
  EXPECT_TRUE(Headless().sentToMain.empty()) << "a question file could not be opened";
}

// The checker is a separate program, so this verdict does not lean on the importer's own summary.
// The counts are asked for as well: a folder with too few files cannot pass on "0 errors" alone.
void ExpectCheckerFindsNothing(const std::string& out) {
  Result check = Run(MARVIK_CHECKER, {out});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_TRUE(Contains(check.out, "800 question files, 800 comment lines")) << check.out;
  EXPECT_TRUE(Contains(check.out, " 0 errors, 0 notes")) << check.out;
}

class ImportTest : public ::testing::Test {
 protected:
  std::string Out() const { return base.Join("out"); }
  // Writes the set into root before each import, so edits to set between two calls take effect. It
  // would also write over a ticket file changed by hand; tests that do that call Import
  // themselves.
  Result ImportSet(const std::vector<std::string>& options = {}) {
    set.WriteTo(root);
    std::vector<std::string> args = {root.path(), Out()};
    args.insert(args.end(), options.begin(), options.end());
    return Import(args);
  }
  ContentFolder base;
  ContentFolder root;
  TicketSetFixture set;
};

TEST_F(ImportTest, EveryRightAnswerLandsOnTheKeysLine) {
  Result r = ImportSet({"--device-key"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(Contains(r.out, "note:")) << r.out;
  EXPECT_TRUE(Contains(r.out, "800 questions, 0 questions exchanged")) << r.out;
  EXPECT_TRUE(Contains(r.out, "pictures: 0 named")) << r.out;
  // With --device-key the program's built-in key is the judge, so the importer has to bring each
  // right answer to the line that key names and must leave no key file in the folder.
  EXPECT_FALSE(fs::exists(Out() + "/Texts/key.txt")) << "the built-in key judges";
  EXPECT_EQ(Moved(ReadMap(Out()), false), 0) << "every question fits its own place";
  ExpectTrainerReadsTheSet(Out(), set);
  ExpectCheckerFindsNothing(Out());
}

TEST_F(ImportTest, QuestionWithTooFewAnswersIsExchangedWithinItsPosition) {
  // Guards the premise: the built-in key names answer 3 at 1-3, and a question cut down to two
  // answers cannot supply it.
  ASSERT_EQ(KeyOf(1, 3), 3);
  set.At(1, 3).answers.resize(2);
  set.At(1, 3).right = 2;
  Result r = ImportSet({"--device-key"});
  ASSERT_EQ(r.status, 0) << r.err;
  Map map = ReadMap(Out());
  EXPECT_EQ(Moved(map, false), 2) << "one exchange, no more";
  EXPECT_EQ(Moved(map, true), 0);
  // Looks for the place in column 3 that now holds ticket 1's question. It stays 0 if none does
  // and is 1 if the question did not move; the check after the loop refuses both.
  int landed = 0;
  for (int t = 1; t <= TicketCount; ++t)
    if (map[t][3].ticket == 1) landed = t;
  ASSERT_GT(landed, 1);
  // The new place must suit a question with two answers, so its key has to name answer 1 or 2.
  EXPECT_LE(KeyOf(landed, 3), 2);
  EXPECT_EQ(map[1][3].ticket, landed) << "the two questions trade places";
  std::string place = std::to_string(landed) + "-3";
  EXPECT_TRUE(Contains(r.out, "note: Билет 1, вопрос 3 is written as " + place +
                                  ": it has 2 answers and the key names answer 3 at 1-3"))
      << r.out;
  EXPECT_TRUE(Contains(r.out, "note: Билет " + std::to_string(landed) +
                                  ", вопрос 3 is written as 1-3: exchanged to make room"))
      << r.out;
  // Both partners of a trade are counted, so one exchange reads as 2 questions.
  EXPECT_TRUE(Contains(r.out, "2 questions exchanged (0 between positions)")) << r.out;
  ExpectTrainerReadsTheSet(Out(), set);
  ExpectCheckerFindsNothing(Out());
}

TEST_F(ImportTest, PositionThatCannotPlaceItsQuestionsTradesWithAnotherPosition) {
  // The one place whose key names answer 5; now no question at position 16 has five.
  ASSERT_EQ(KeyOf(33, 16), 5);
  // Cuts the question at the one place that needs five answers down to four and gives 7-9 a fifth,
  // so the need at position 16 has to be met from position 9.
  set.At(33, 16).answers.resize(4);
  set.At(33, 16).right = 1;
  set.At(7, 9).answers.push_back("Ответ 5 на вопрос 7.9");
  Result r = ImportSet({"--device-key"});
  ASSERT_EQ(r.status, 0) << r.err;
  Map map = ReadMap(Out());
  EXPECT_EQ(map[33][16].ticket, 7);
  EXPECT_EQ(map[33][16].number, 9);
  EXPECT_EQ(Moved(map, true), 2) << "one question goes each way";
  // Just two places differ from the published order and 33-16 holds question 7-9, so the question
  // taken from 33-16 must stand at 7-9, with no chain of further moves.
  EXPECT_EQ(Moved(map, false), 2) << "the question that cannot stay is the one given away";
  EXPECT_TRUE(Contains(r.out, "note: Билет 33, вопрос 16 is written as ")) << r.out;
  EXPECT_TRUE(Contains(r.out,
                       "note: Билет 7, вопрос 9 is written as 33-16 (another question "
                       "position): position 16 had too few questions with 5 or more "
                       "answers"))
      << r.out;
  EXPECT_TRUE(Contains(r.out, "2 questions exchanged (2 between positions)")) << r.out;
  ExpectTrainerReadsTheSet(Out(), set);
  ExpectCheckerFindsNothing(Out());
}

TEST_F(ImportTest, SetThatCannotMeetTheKeyIsRefused) {
  // With three answers everywhere no exchange can serve a place whose key names answer 4 or 5. The
  // import must stop with status 1 and write no Texts folder.
  for (int n = 1; n <= TicketCount; ++n)
    for (int m = 1; m <= QuestionsPerTicket; ++m) {
      set.At(n, m).answers.resize(3);
      set.At(n, m).right = 1;
    }
  Result r = ImportSet({"--device-key"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Contains(r.err, "cannot be met without inventing answers")) << r.err;
  EXPECT_TRUE(Contains(r.err, "at least 4 answers")) << r.err;
  EXPECT_FALSE(fs::exists(Out() + "/Texts"));
}

TEST_F(ImportTest, TextsAreCp1251LinesWithLineBreaksAsSpaces) {
  FixtureQuestion& q = set.At(4, 2);
  // One text for several rules: the CR and LF pair becomes one space, the dash and quotation marks
  // keep their CP1251 bytes, the non-breaking hyphen becomes a plain one and the space at the end
  // goes.
  q.text = "Ёж\r\nи «ёлка» — “кавычки”\u2011дефис № 5 ";
  q.answers = {"Да,\nможно", "Нет — café", "Иероглиф 中"};
  q.right = 1;
  q.tip = "Строка 1.\n\nСтрока 2.";
  Result r = ImportSet({"--device-key"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(KeyOf(4, 2), 2);
  // The bytes are spelled out rather than made with Cp1251Bytes, so that this test does not depend
  // on the helper the other comparisons use. Each text ends with a line feed.
  std::string expected =
      "\xA8\xE6 \xE8 \xAB\xB8\xEB\xEA\xE0\xBB \x97 \x93\xEA\xE0\xE2\xFB\xF7\xEA"
      "\xE8\x94-\xE4\xE5\xF4\xE8\xF1 \xB9 5\n"
      "\xCD\xE5\xF2 \x97 cafe\n"
      "\xC4\xE0, \xEC\xEE\xE6\xED\xEE\n"
      "\xC8\xE5\xF0\xEE\xE3\xEB\xE8\xF4 ?\n";
  EXPECT_EQ(base.Read("out/Texts/4-2.txt"), expected);
  std::vector<std::string> comments = Lines(base.Read("out/Texts/comments.txt"));
  ASSERT_EQ(comments.size(), 800u);
  // Explanations stand one per line in order of place, so 4-2 is at index 3 * 20 + 1 = 61. The
  // blank line between the two sentences shrinks to one space and cannot shift the lines after it.
  EXPECT_EQ(comments[(4 - 1) * 20 + 1], "\xD1\xF2\xF0\xEE\xEA\xE0 1. \xD1\xF2\xF0\xEE\xEA\xE0 2.");
  EXPECT_EQ(comments[0], Cp1251Bytes(set.At(1, 1).tip));
  // Notes number answers as the set does: the word with the accent is in answer 2, although it is
  // written on the first answer line.
  EXPECT_TRUE(Contains(r.out,
                       "note: Билет 4, вопрос 2 (4-2): answer 2: U+00E9 \"é\" is not in "
                       "CP1251: written as \"e\""))
      << r.out;
  EXPECT_TRUE(Contains(r.out, "answer 3: U+4E2D \"中\" is not in CP1251: written as \"?\""))
      << r.out;
  ExpectCheckerFindsNothing(Out());
}

// Repeats word, joined by spaces, until the text has at least the given number of CP1251 bytes.
// Whole words are added, so it can run over: an 8 byte word asked for 401 bytes gives 8 + 44 * 9 =
// 404.
std::string Words(const std::string& word, std::size_t bytes) {
  std::string s;
  while (Cp1251Bytes(s).size() < bytes) s += (s.empty() ? "" : " ") + word;
  return s;
}

// Today's longest texts (a question of 401 bytes, a right answer of 350, an
// explanation of 901) are written whole; a text longer than its field is
// written whole too, listed and warned of, and the checker names it.
TEST_F(ImportTest, LongTextsAreWrittenWholeAndOnlyTooLongOnesAreListed) {
  set.At(2, 5).text = Words("водитель", 401);
  FixtureQuestion& answer = set.At(2, 6);
  answer.answers[answer.right - 1] = Words("пешеход", 350);
  set.At(2, 7).tip = Words("Сначала идёт предложение.", 901);
  // The margin of 20 leaves room for the overrun of Words, at most 5 bytes with this word, so the
  // text still fits.
  set.At(2, 8).tip = Words("слово", CommentFieldSize - 20);
  Result fits = ImportSet({"--device-key"});
  ASSERT_EQ(fits.status, 0) << fits.err;
  EXPECT_FALSE(Contains(fits.out, "note:")) << fits.out;
  EXPECT_FALSE(Contains(fits.err, "warning")) << fits.err;
  EXPECT_TRUE(Contains(fits.out, "0 texts too long")) << fits.out;
  ExpectTrainerReadsTheSet(Out(), set);
  ExpectCheckerFindsNothing(Out());

  // Both sides of the limit: 2-9 has the longest text that fits, TextFieldSize - 1 bytes, and 3-1
  // has one byte more.
  set.At(2, 9).text = std::string(TextFieldSize - 1, 'x');
  set.At(3, 1).text = std::string(TextFieldSize, 'q');
  FixtureQuestion& long_answer = set.At(3, 2);
  long_answer.answers[long_answer.right - 1] = Words("пешеход", TextFieldSize + 10);
  set.At(3, 3).tip = Words("слово", CommentFieldSize + 5);
  // Run without --device-key, so answers keep the set's order and the number in the note for 3-2
  // is the set's right answer.
  Result over = ImportSet();
  ASSERT_EQ(over.status, 0) << over.err;
  EXPECT_EQ(Lines(base.Read("out/Texts/3-1.txt"))[0], std::string(TextFieldSize, 'q'))
      << "written whole";
  EXPECT_FALSE(Contains(over.out, "(2-9)")) << "fills its field exactly: " << over.out;
  EXPECT_EQ(Lines(base.Read("out/Texts/comments.txt"))[42], Cp1251Bytes(set.At(3, 3).tip));
  for (const std::string& listed :
       {"note: Билет 3, вопрос 1 (3-1): the question of " + std::to_string(TextFieldSize) +
            " bytes is longer than its field (" + std::to_string(TextFieldSize - 1) + ")",
        "note: Билет 3, вопрос 2 (3-2): answer " + std::to_string(long_answer.right) + " of ",
        std::string("note: Билет 3, вопрос 3 (3-3): the explanation of ")})
    EXPECT_TRUE(Contains(over.out, listed)) << listed << "\n" << over.out;
  EXPECT_TRUE(Contains(over.out, "3 texts too long")) << over.out;
  EXPECT_TRUE(Contains(over.err, "warning: 3 texts are longer than the program's fields"))
      << over.err;
  // The leading colons are needed: inside a test body a plain Run would find the member of that
  // name in testing::Test before the helper above.
  Result check = ::Run(MARVIK_CHECKER, {Out()});
  EXPECT_EQ(check.status, 1) << check.out;
  EXPECT_FALSE(Contains(check.out, "/Texts/2-9.txt:1: error")) << check.out;
  for (const char* named : {"/Texts/3-1.txt:1: error: question of ", "/Texts/3-2.txt:",
                            "/Texts/comments.txt:43: error: "})
    EXPECT_TRUE(Contains(check.out, named)) << named << "\n" << check.out;
}

struct GifSize {
  int width = 0, height = 0, colors = 0;
};

// A file that cannot be opened gives all zeros, so the caller's size check fails with readable
// numbers. colors is the size of the global colour table, or 0 where the file has none.
GifSize ReadGif(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return {};
  GifSize size{gif->SWidth, gif->SHeight, gif->SColorMap ? gif->SColorMap->ColorCount : 0};
  DGifCloseFile(gif, &error);
  return size;
}

TEST_F(ImportTest, PicturesFitTheBandAndUnusableOnesAreReported) {
  // The picture lies in a folder of its own outside the set. It is a good picture, so a question
  // that shows it would prove the importer had left the set's folder, be it by a link, by ".." or
  // by an absolute path.
  ContentFolder outside;
  DrawPicture(outside.Join("secret.png"), 40, 20);
  fs::create_directories(root.Join("images/A_B"));
  fs::create_symlink(outside.Join("secret.png"), root.Join("images/A_B/link.png"));
  DrawPicture(root.Join("images/A_B/wide.jpg"), 600, 225);
  DrawPicture(root.Join("images/A_B/tall.png"), 200, 400);
  DrawPicture(root.Join("images/A_B/small.png"), 100, 50);
  root.Write("images/A_B/broken.jpg", "not a picture");
  std::string up = fs::relative(outside.Join("secret.png"), root.path()).string();
  // Makes sure that the path really climbs out of the set; otherwise the case built from it would
  // test nothing.
  ASSERT_EQ(up.rfind("../", 0), 0u);

  struct Case {
    int question;
    std::string image;
    int width, height;   // 0: no picture written
    std::string report;  // "": nothing reported
  };
  // The smaller ratio decides the scale: 600 x 225 is scaled by 240 / 600 = 0.4 to 240 x 90, and
  // 200 x 400 by 92 / 400 = 0.23 to 46 x 92. The 100 x 50 picture fits and keeps its size.
  const Case cases[] = {
      {1, "./images/A_B/wide.jpg", 240, 90, ""},
      {2, "./tmp/images/A_B/tall.png", 46, 92, ""},  // the extra folder of real sets
      {3, "./images/A_B/small.png", 100, 50, ""},    // never enlarged
      {4, "./images/A_B/missing.jpg", 0, 0, "is missing"},
      {5, "./images/A_B/broken.jpg", 0, 0, "cannot be decoded"},
      {6, "./" + up, 0, 0, "leads out of the set's folder"},
      {7, "./images/A_B/link.png", 0, 0, "is a link leading out of the set's folder"},
      {8, outside.Join("secret.png"), 0, 0, "is not a path inside the set's folder"},
      {9, "./images/no_image.jpg", 0, 0, ""},
  };
  for (const Case& c : cases) set.At(3, c.question).image = c.image;
  // 3-9 names the set's "no image" file, so it has no picture, and the one left from before must
  // not go on showing.
  base.Write("out/Pic/3-9.gif", "left from an earlier import");
  Result r = ImportSet();
  ASSERT_EQ(r.status, 0) << r.err;
  for (const Case& c : cases) {
    std::string gif = Out() + "/Pic/3-" + std::to_string(c.question) + ".gif";
    SCOPED_TRACE(c.image);
    if (c.width) {
      GifSize size = ReadGif(gif);
      EXPECT_EQ(size.width, c.width);
      EXPECT_EQ(size.height, c.height);
      EXPECT_LE(size.colors, 256);
    } else {
      EXPECT_FALSE(fs::exists(gif));
    }
    std::string note = "note: Билет 3, вопрос " + std::to_string(c.question) + " (3-" +
                       std::to_string(c.question) + "): the picture \"" + c.image + "\" ";
    if (c.report.empty()) {
      EXPECT_FALSE(Contains(r.out, note)) << r.out;
    } else {
      EXPECT_TRUE(Contains(r.out, note + c.report)) << r.out;
    }
  }
  // The "no image" question is not counted, which leaves 8 named. Decoding was tried on four
  // files: wide, tall, small and broken. Missing are the absent one, the broken one and the three
  // that lead outside: 5.
  EXPECT_TRUE(Contains(
      r.out,
      "pictures: 8 named (4 files decoded), 3 converted (2 scaled to fit 240 x 92), 5 missing"))
      << r.out;
  ExpectCheckerFindsNothing(Out());
}

// A FIFO or folder in place of a picture is turned away when it is opened (the
// tool never waits on a FIFO's writer) and counts as a missing picture.
TEST_F(ImportTest, PictureThatIsNoRegularFileCountsAsMissing) {
  // A folder with a picture's name can be opened for reading, and a FIFO would hold the reader
  // until somebody writes. Each must be told apart by its kind of file before anything is read.
  fs::create_directories(root.Join("images/A_B/folder.png"));
  ASSERT_EQ(::mkfifo(root.Join("images/A_B/fifo.png").c_str(), 0600), 0);
  DrawPicture(root.Join("images/A_B/small.png"), 100, 50);
  struct Case {
    int question;
    std::string image;
    std::string report;  // "": a picture written
  };
  const Case cases[] = {
      {1, "./images/A_B/folder.png", "is a folder, not a file"},
      {2, "./images/A_B/fifo.png", "is not a regular file (a FIFO or device)"},
      {3, "./images/A_B/small.png", ""},
  };
  for (const Case& c : cases) set.At(4, c.question).image = c.image;
  Result r = ImportSet();
  ASSERT_EQ(r.status, 0) << r.err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    const std::string place = "4-" + std::to_string(c.question);
    // Checks both ways at once: a picture exists exactly where no report is expected.
    EXPECT_EQ(fs::exists(Out() + "/Pic/" + place + ".gif"), c.report.empty());
    std::string note = "note: Билет 4, вопрос " + std::to_string(c.question) + " (" + place +
                       "): the picture \"" + c.image + "\" ";
    if (c.report.empty()) {
      EXPECT_FALSE(Contains(r.out, note)) << r.out;
    } else {
      EXPECT_TRUE(Contains(r.out, note + c.report + ": the question has none")) << r.out;
    }
  }
  // The folder and the FIFO count as named and missing but not as decoded: no decoder ever gets to
  // see them.
  EXPECT_TRUE(Contains(
      r.out,
      "pictures: 3 named (1 file decoded), 1 converted (0 scaled to fit 240 x 92), 2 missing"))
      << r.out;
  ExpectCheckerFindsNothing(Out());
}

// The reduced picture looks like the drawing: the red block stays red and the
// gradient keeps its average colour (a wrong palette or lost error shows here).
TEST_F(ImportTest, PictureKeepsItsColoursThroughThePalette) {
  DrawPicture(root.Join("images/A_B/photo.png"), 480, 184);
  set.At(1, 1).image = "./images/A_B/photo.png";
  Result r = ImportSet();
  ASSERT_EQ(r.status, 0) << r.err;
  QImage gif(QString::fromStdString(Out() + "/Pic/1-1.gif"));
  ASSERT_FALSE(gif.isNull());
  ASSERT_EQ(gif.size(), QSize(240, 92));
  // Scaled to the size of the GIF, so that the two pictures can be compared over the same pixels.
  QImage source = QImage(QString::fromStdString(root.Join("images/A_B/photo.png")))
                      .scaled(240, 92, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // A point inside the red block. The tolerance of 24 leaves room for a palette entry near the
  // colour rather than equal to it.
  QRgb red = gif.pixel(30, 20);
  EXPECT_NEAR(qRed(red), 220, 24);
  EXPECT_NEAR(qGreen(red), 20, 24);
  EXPECT_NEAR(qBlue(red), 30, 24);
  // Compares mean colours rather than pixels, since dithering changes single pixels but keeps the
  // average. sum[0] is the source and sum[1] the GIF, over the lower 46 rows: 240 * 46 = 11040
  // pixels, with at most 3 levels of difference per channel.
  double sum[2][3] = {};
  for (int y = 46; y < 92; ++y)
    for (int x = 0; x < 240; ++x)
      for (int i = 0; i < 2; ++i) {
        QRgb p = (i ? gif : source).pixel(x, y);
        sum[i][0] += qRed(p);
        sum[i][1] += qGreen(p);
        sum[i][2] += qBlue(p);
      }
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(sum[1][c] / (240 * 46), sum[0][c] / (240 * 46), 3.0);
  int distinct = 0;
  // One flag for each possible 24 bit colour. The mask below removes the alpha byte, without which
  // the value would run past the end of the table.
  std::vector<bool> seen(1 << 24);
  for (int y = 0; y < 92; ++y)
    for (int x = 0; x < 240; ++x) {
      QRgb p = gif.pixel(x, y) & 0xFFFFFF;
      distinct += !seen[p];
      seen[p] = true;
    }
  EXPECT_GT(distinct, 64) << "a photograph keeps a full palette";
}

// A ticket file of the fixture, changed by edit, written as Билет 5.json.
std::string EditedTicket(const ContentFolder& root, const std::function<void(QJsonArray&)>& edit) {
  // Starts from the ticket file as it stands in root, so that file must be whole when this is
  // called; tests put the good bytes back after each case. It returns the changed text and leaves
  // the writing to the caller.
  QJsonArray ticket =
      QJsonDocument::fromJson(QByteArray::fromStdString(root.Read(TicketFile(5)))).array();
  edit(ticket);
  return QJsonDocument(ticket).toJson().toStdString();
}

// Sets the mark of each answer of one question; question counts from 1. Answers beyond the end of
// marks become false, so an empty list leaves no right answer. Qt hands out JSON objects and
// arrays as copies, so each changed one has to be stored back, from the innermost outwards.
void SetCorrect(QJsonArray& ticket, int question, std::vector<bool> marks) {
  QJsonObject q = ticket[question - 1].toObject();
  QJsonArray answers = q["answers"].toArray();
  for (qsizetype k = 0; k < answers.size(); ++k) {
    QJsonObject a = answers[k].toObject();
    a["is_correct"] = k < static_cast<qsizetype>(marks.size()) && marks[k];
    answers[k] = a;
  }
  q["answers"] = answers;
  ticket[question - 1] = q;
}

// A huge file is outside input the tool must not hold: refused by its size,
// never read whole (sparse, so the test costs nothing).
constexpr std::uintmax_t HugeFile = 100u << 20;
// 104857600 is HugeFile in bytes, 100 * 1048576. A change of that constant has to be made in both
// messages.
const std::string HugePictureReport = "is 104857600 bytes, more than a picture can be (16 MiB)";
const std::string HugeTicketReport =
    "is 104857600 bytes, more than a ticket or topic file can be (4 MiB)";

// Refused for its size, not missing: the set has it.
TEST_F(ImportTest, HugePictureCountsAsRefused) {
  const std::string huge = root.Join("images/A_B/huge.png");
  // A real picture first, lengthened afterwards: its beginning can still be decoded, so its size
  // is the one reason to turn it away.
  DrawPicture(huge, 100, 50);
  fs::resize_file(huge, HugeFile);
  set.At(4, 1).image = "./images/A_B/huge.png";
  Result r = ImportSet();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(Out() + "/Pic/4-1.gif"));
  EXPECT_TRUE(Contains(r.out,
                       "note: Билет 4, вопрос 1 (4-1): the picture "
                       "\"./images/A_B/huge.png\" " +
                           HugePictureReport + ": the question has none"))
      << r.out;
  // Refused for size is a count of its own. The file exists, so it must not raise the number of
  // missing pictures, and it was not decoded.
  EXPECT_TRUE(Contains(
      r.out,
      "pictures: 1 named (0 files decoded), 0 converted (0 scaled to fit 240 x 92), 0 missing; "
      "1 refused for their size;"))
      << r.out;
  ExpectCheckerFindsNothing(Out());
}

TEST_F(ImportTest, HugeTicketFileIsRefusedWithTheFileNamed) {
  set.WriteTo(root);
  const std::string path = root.Join(TicketFile(5));
  // Lengthened after the set is written and imported with Import, because ImportSet would put the
  // good file back.
  fs::resize_file(path, HugeFile);
  Result r = Import({root.path(), Out()});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Contains(r.err, "marvik-import: " + path + ": " + HugeTicketReport)) << r.err;
  EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
  EXPECT_FALSE(fs::exists(Out())) << "nothing written";
}

// A FIFO or folder in place of a ticket file is refused at once, named, and
// nothing is written.
TEST_F(ImportTest, TicketFileThatIsNoRegularFileIsRefusedWithTheFileNamed) {
  set.WriteTo(root);
  struct Case {
    const char* what;
    // These lambdas return nothing, which is what lets them use ASSERT.
    std::function<void(const std::string&)> make;  // puts it at the ticket file's path
    std::string message;
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "is not a regular file (a FIFO or device)"},
      {"a folder", [](const std::string& p) { ASSERT_TRUE(fs::create_directory(p)); },
       "is a folder, not a file"},
  };
  const std::string path = root.Join(TicketFile(5));
  const std::string good = root.Read(TicketFile(5));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path);
    c.make(path);
    Result r = Import({root.path(), Out()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "marvik-import: " + path + ": " + c.message)) << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_FALSE(fs::exists(Out())) << "nothing written";
    // Must come before the good file is written back: opening a FIFO for writing would wait for a
    // reader, and a folder cannot be opened for writing at all.
    fs::remove(path);
    root.Write(TicketFile(5), good);
  }
}

TEST_F(ImportTest, MalformedTicketFilesAreRefusedWithTheFileNamed) {
  set.WriteTo(root);
  struct Case {
    const char* what;
    std::function<std::string()> bytes;  // of Билет 5.json; "" to remove it
    std::string message;
  };
  // Each case spoils one thing in an otherwise good ticket, so the message can be tied to it.
  // Messages count questions and answers from 1, while the JSON arrays here count from 0: t[6] is
  // question 7.
  const Case cases[] = {
      {"not an array", [] { return std::string(R"({"question": "Вопрос"})"); },
       "is not a JSON array of 20 questions"},
      {"19 objects", [&] { return EditedTicket(root, [](QJsonArray& t) { t.removeLast(); }); },
       "holds 19 questions, not 20"},
      {"no true answer",
       [&] { return EditedTicket(root, [](QJsonArray& t) { SetCorrect(t, 4, {}); }); },
       "question 4 has no answer marked \"is_correct\": true"},
      {"two true answers",
       [&] {
         // The marks say true, false, true, so the message must name answers 1 and 3.
         return EditedTicket(root, [](QJsonArray& t) { SetCorrect(t, 4, {true, false, true}); });
       },
       "question 4 has 2 answers marked correct (1 and 3), not exactly one"},
      {"one answer",
       [&] {
         return EditedTicket(root, [](QJsonArray& t) {
           QJsonObject q = t[6].toObject();
           q["answers"] = QJsonArray{QJsonObject{{"answer_text", "Да"}, {"is_correct", true}}};
           t[6] = q;
         });
       },
       "question 7 has 1 answers, not 2 to 5"},
      {"not JSON", [] { return std::string("[{\"question\": "); }, "not valid JSON at byte "},
      {"missing", [] { return std::string(); }, "missing (a set has tickets 1 to 40)"},
  };
  std::string good = root.Read(TicketFile(5));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = c.bytes();
    // No bytes stand for no file: the ticket is removed. The good text written at the end of the
    // loop brings it back for the next case.
    if (bytes.empty())
      fs::remove(root.Join(TicketFile(5)));
    else
      root.Write(TicketFile(5), bytes);
    Result r = Import({root.path(), Out()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "marvik-import: " + root.Join(TicketFile(5)) + ": " + c.message))
        << r.err;
    // One line of error, so the first fault ends the import without a trail of messages that
    // follow from it.
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_FALSE(fs::exists(Out())) << "nothing written";
    root.Write(TicketFile(5), good);
  }
}

// A question or answer of nothing a learner could read (spaces of any kind,
// zero-width and other invisible characters, which the CP1251 files lose or
// keep as a blank) is refused as an empty one, never written as a blank line
// or an invisible box; visible text around such characters is kept.
TEST_F(ImportTest, InvisibleTextIsRefusedAsEmpty) {
  set.WriteTo(root);
  struct Case {
    const char* what;
    // Written as UTF-16 escapes, since most of these characters could not be seen in the source.
    // The last case puts a word between two of them and must pass, so the rule cannot be "refuse
    // any text that holds such a character".
    const char16_t* text;
    bool refused;
  };
  const Case cases[] = {
      {"no-break space", u"\u00A0", true},
      {"zero-width space", u"\u200B", true},
      {"byte order mark and space", u"\uFEFF ", true},
      {"em space and thin space", u"\u2003\u2009", true},
      {"soft hyphen", u"\u00AD", true},
      {"word joiner and tab", u"\u2060\t", true},
      {"ideographic space", u"\u3000", true},
      {"a word between them", u"\u00A0Да\u200B", false},
  };
  const std::string good = root.Read(TicketFile(5));
  for (const Case& c : cases) {
    // Each text is tried in both places, the question and its second answer, as each has its own
    // message.
    for (const bool inQuestion : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (inQuestion ? " as the question" : " as answer 2"));
      root.Write(TicketFile(5), EditedTicket(root, [&](QJsonArray& t) {
        QJsonObject q = t[2].toObject();
        const QString text = QString::fromUtf16(c.text);
        if (inQuestion) {
          q["question"] = text;
        } else {
          QJsonArray answers = q["answers"].toArray();
          QJsonObject a = answers[1].toObject();
          a["answer_text"] = text;
          answers[1] = a;
          q["answers"] = answers;
        }
        t[2] = q;
      }));
      Result r = Import({root.path(), Out()});
      const std::string message = root.Join(TicketFile(5)) + ": question 3 " +
                                  (inQuestion ? "has an empty \"question\" text"
                                              : "answer 2 has an empty \"answer_text\"");
      if (c.refused) {
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(Contains(r.err, message)) << r.err;
        EXPECT_FALSE(fs::exists(Out())) << "nothing written";
      } else {
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = Lines(base.Read("out/Texts/5-3.txt"));
        ASSERT_GE(lines.size(), 3u);
        EXPECT_NE(lines[inQuestion ? 0 : 2].find(Cp1251Bytes("Да")), std::string::npos);
        // A successful import leaves OUT behind. It is removed so that a later refused case can
        // still show that nothing was written.
        fs::remove_all(Out());
      }
      root.Write(TicketFile(5), good);
    }
  }
}

TEST_F(ImportTest, CategoryChoosesTheSetsFolder) {
  // The set has its one category under another name. The default A_B must then fail and name what
  // is there, rather than fall back to the category it finds.
  set.WriteTo(root, "C_D");
  Result missing = Import({root.path(), Out()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(Contains(missing.err,
                       "/questions/A_B/tickets: no such folder (categories in the "
                       "set: C_D)"))
      << missing.err;
  Result chosen = Import({root.path(), Out(), "--category", "C_D"});
  EXPECT_EQ(chosen.status, 0) << chosen.err;
  EXPECT_TRUE(fs::exists(Out() + "/Texts/40-20.txt"));
}

// ---- OUT: written afresh, whole or not at all, under a lock

// Runs the import bounded in time: a tool that blocks (on a FIFO) fails the
// test instead of hanging it.
Result ImportWithin(const std::vector<std::string>& args) {
  // timeout ends the program after 30 seconds and then exits with a status other than 0, so a hang
  // shows as a failed status check.
  std::vector<std::string> all = {"30", MARVIK_IMPORT};
  all.insert(all.end(), args.begin(), args.end());
  return Run("timeout", all);
}


// Links, FIFOs and folders at the names the import writes are replaced, never
// followed or opened: the files they lead to stay as they were.
TEST_F(ImportTest, LinksAndFifosAtOutputNamesAreReplacedNeverFollowed) {
  ContentFolder victim;
  victim.Write("bashrc", "the victim's shell start-up\n");
  victim.Write("map", "another file of the victim\n");
  DrawPicture(root.Join("images/A_B/p.png"), 60, 30);
  set.At(1, 1).image = "./images/A_B/p.png";
  // Writing these two files makes the folders in which the links and FIFOs are laid. The first
  // also serves as a file the import does not own and has to keep.
  base.Write("out/Texts/.keep", "");
  base.Write("out/Pic/.keep", "");
  base.Link("out/Texts/1-1.txt", victim.Join("bashrc"));
  base.Link("out/import-map.txt", victim.Join("map"));
  base.Link("out/Pic/1-1.gif", victim.Join("bashrc"));
  base.Link("out/Pic/1-1.x4.png", victim.Join("bashrc"));
  // A writer that opened these names would wait for a reader without end, which is why this import
  // runs under a time limit.
  ASSERT_EQ(::mkfifo(base.Join("out/Texts/comments.txt").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(base.Join("out/Texts/key.txt").c_str(), 0600), 0);
  fs::create_directories(base.Join("out/Texts/1-2.txt"));
  set.WriteTo(root);
  const std::string before = victim.Read("bashrc");

  Result r = ImportWithin({root.path(), Out()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(victim.Read("bashrc"), before);
  EXPECT_EQ(victim.Read("map"), "another file of the victim\n");
  for (const char* name : {"Texts/1-1.txt", "Texts/1-2.txt", "Texts/comments.txt", "Texts/key.txt",
                           "import-map.txt", "Pic/1-1.gif", "Pic/1-1.x4.png"}) {
    SCOPED_TRACE(name);
    // symlink_status looks at the name itself. A plain status would follow a link to the victim's
    // file and call it regular, hiding a link that was left in place.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Out() + "/" + name)));
  }
  EXPECT_EQ(Lines(base.Read("out/Texts/1-1.txt"))[0], Cp1251Bytes(set.At(1, 1).text));
  EXPECT_TRUE(base.Exists("out/Texts/.keep")) << "a file the import did not write stays";
}

TEST_F(ImportTest, OutInsideTheSetIsRefused) {
  set.WriteTo(root);
  // The set's folder itself, a new folder within it and one that holds the set's files: all three
  // are refused, whether they exist or not.
  for (const std::string& out : {root.path(), root.Join("content"), root.Join("questions/A_B")}) {
    SCOPED_TRACE(out);
    Result r = Import({root.path(), out});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "lies inside the set's folder")) << r.err;
  }
  EXPECT_FALSE(root.Exists("content"));
  EXPECT_TRUE(root.Exists(TicketFile(40)));
  // A set in one file: OUT may lie beside it, not around it.
  set.WriteFlatTo(root, "flat/all.json");
  // OUT is replaced as a whole, so one that contains the set's file would put the source at risk.
  // A folder beside the file is accepted just below.
  Result around = Import({root.Join("flat/all.json"), root.Join("flat")});
  EXPECT_EQ(around.status, 1);
  EXPECT_TRUE(Contains(around.err, "holds the set's file")) << around.err;
  EXPECT_TRUE(root.Exists("flat/all.json"));
  Result beside = Import({root.Join("flat/all.json"), root.Join("flat/content")});
  EXPECT_EQ(beside.status, 0) << beside.err;
  // OUT's missing parents are made, as for a new account's ~/.local/share/marvik.
  Result deep = Import({root.Join("flat/all.json"), base.Join("new/share/marvik")});
  EXPECT_EQ(deep.status, 0) << deep.err;
  EXPECT_TRUE(base.Exists("new/share/marvik/Texts/40-20.txt"));
}

// The learner's files and anything else the import did not write are the
// same files afterwards (same inode, same bytes); a link among them stays a
// link to the same place.
TEST_F(ImportTest, ProgressAndOtherFilesInOutStayUntouched) {
  // result.dat and mistakes.dat are left out of the kept list: the import does change them, as the
  // checks at the end show.
  base.Write("out/result.dat", std::string(800, '\x01'));
  base.Write("out/mistakes.dat", std::string("\x03\x07", 2));
  base.Write("out/history.dat", "history");
  base.Write("out/notes/mine.txt", "my notes");
  base.Write("out/Texts/readme.txt", "kept beside the questions");
  base.Write("out/Texts/key.txt", "an old key");
  // Ticket 41 does not exist, so this name looks like an output but is not one and has to stay.
  base.Write("out/Pic/41-1.gif", "not a place the import writes");
  base.Link("out/elsewhere", "/nonexistent/target");
  const char* kept[] = {"history.dat", "notes/mine.txt", "Texts/readme.txt", "Pic/41-1.gif"};
  // Holds identity and bytes of each kept file. Equal bytes alone would also be found in a copy;
  // the identity shows that it is the same file.
  std::map<std::string, std::pair<FileIdentity, std::string>> before;
  for (const char* name : kept)
    before[name] = {IdentityOf(Out() + "/" + name), base.Read(std::string("out/") + name)};

  Result r = ImportSet({"--device-key"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : kept) {
    SCOPED_TRACE(name);
    EXPECT_EQ(IdentityOf(Out() + "/" + name), before[name].first);
    EXPECT_EQ(base.Read(std::string("out/") + name), before[name].second);
  }
  EXPECT_EQ(fs::read_symlink(Out() + "/elsewhere"), "/nonexistent/target");
  // Progress of questions the folder does not name cannot be moved: they start open.
  EXPECT_EQ(base.Read("out/result.dat"), std::string(800, '\0'));
  EXPECT_EQ(base.Read("out/mistakes.dat"), "");
  EXPECT_FALSE(base.Exists("out/Texts/key.txt"))
      << "an earlier import's key does not judge this one";
  EXPECT_TRUE(StagingFolders(base.path()).empty());
}

// OUT is meant to be a content folder: one holding a home folder's worth of
// other files, or folders nested without end, is refused and left as it is.
TEST_F(ImportTest, FolderFullOfOtherFilesIsRefusedAndLeftAsItIs) {
  set.WriteTo(root);
  // Runs from 0 to 10000 inclusive, which makes 10001 files, one more than is allowed.
  for (int i = 0; i <= 10000; ++i) base.Write("out/many/" + std::to_string(i), "");
  Result many = Import({root.path(), Out()});
  EXPECT_EQ(many.status, 1);
  EXPECT_TRUE(Contains(many.err, "holds more than 10000 files the import did not write"))
      << many.err;
  EXPECT_FALSE(base.Exists("out/Texts"));
  // The many files go first, so that the second import meets nothing but the nesting.
  fs::remove_all(Out() + "/many");
  std::string deep = "out";
  // Seventeen folders, one in the other, below OUT. The file at the bottom shows afterwards that
  // nothing was moved or lost.
  for (int i = 0; i < 17; ++i) deep += "/d";
  base.Write(deep + "/file", "deep");
  Result nested = Import({root.path(), Out()});
  EXPECT_EQ(nested.status, 1);
  EXPECT_TRUE(Contains(nested.err, "folders nested too deep to be kept")) << nested.err;
  EXPECT_EQ(base.Read(deep + "/file"), "deep");
  EXPECT_FALSE(base.Exists("out/Texts"));
  EXPECT_TRUE(StagingFolders(base.path()).empty());
}

TEST_F(ImportTest, SecondImportIntoTheSameFolderSaysOneIsRunning) {
  set.WriteTo(root);
  fs::create_directories(Out());
  base.Write("out/result.dat", "progress");
  // The lock is on the folder itself, so no lock file is left in OUT. The descriptor is closed on
  // exec: a program started from here that inherited it would share the lock and keep it held
  // after the close below.
  const int held = ::open(Out().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);  // as a running import holds it
  Result r = Import({root.path(), Out()});
  ::close(held);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Contains(r.err, "another import into this folder is running")) << r.err;
  EXPECT_FALSE(base.Exists("out/Texts")) << "nothing written";
  EXPECT_TRUE(StagingFolders(base.path()).empty());
  // The lock goes with the closed descriptor, so the next import needs no cleaning up by hand.
  Result after = Import({root.path(), Out()});
  EXPECT_EQ(after.status, 0) << after.err;
}

// How many of OUT's question files (in place or in a staging folder) a
// running import has written: the kill below lands while it writes.
int QuestionFilesWritten(const std::string& parent, const std::string& prefix) {
  // Counts files in staging folders first, since the new set is gathered there. The error code
  // forms matter: a folder that is absent, or gone between listing and opening, gives an empty
  // loop instead of an exception.
  int n = 0;
  for (const std::string& staging : StagingFolders(parent)) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(staging + "/Texts", ec)) (void)e, ++n;
  }
  // Without any staged files the count is of files in OUT whose first line begins with the new
  // set's prefix. This still reaches the wanted number once the new set is in place.
  if (n) return n;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(parent + "/out/Texts", ec)) {
    std::ifstream in(e.path());
    std::string line;
    n += std::getline(in, line) && line.rfind(prefix, 0) == 0;
  }
  return n;
}

// Whether OUT holds the set whose texts begin with prefix (true), the other
// (false); a mixture fails the test.
bool HoldsWholeSet(const ContentFolder& base, const std::string& prefix) {
  // The first question decides which set is expected; then all 800 questions and the explanations
  // have to agree with it. A count between 0 and 800 means a mixture.
  const bool newSet = Lines(base.Read("out/Texts/1-1.txt"))[0].rfind(prefix, 0) == 0;
  int fromNew = 0;
  for (int t = 1; t <= TicketCount; ++t)
    for (int q = 1; q <= QuestionsPerTicket; ++q)
      fromNew += base.Read("out/Texts/" + std::to_string(t) + "-" + std::to_string(q) + ".txt")
                     .rfind(prefix, 0) == 0;
  EXPECT_EQ(fromNew, newSet ? 800 : 0);
  std::vector<std::string> comments = Lines(base.Read("out/Texts/comments.txt"));
  EXPECT_EQ(comments.size(), 800u);
  EXPECT_EQ(!comments.empty() && comments[0].rfind(Cp1251Bytes("Другое"), 0) == 0, newSet);
  // ReadMap itself fails unless the map has its 800 lines in order. The last place is looked at so
  // that a map cut short shows here too.
  EXPECT_EQ(ReadMap(base.Join("out"))[40][20].ticket, 40);
  return newSet;
}

// The fixture's set with other texts: "Другой ..." questions, "Другое ..." explanations.
void WriteOtherSet(const ContentFolder& root) {
  // Questions and explanations get another beginning while answers and key stay as they were, so
  // the first word of a text tells which set a file came from.
  TicketSetFixture other;
  for (int t = 1; t <= TicketCount; ++t)
    for (int q = 1; q <= QuestionsPerTicket; ++q) {
      other.At(t, q).text = "Другой " + other.At(t, q).text;
      other.At(t, q).tip = "Другое " + other.At(t, q).tip;
    }
  other.WriteTo(root);
}

// Starts the importer directly, without a shell between, so the process id returned is the
// importer's own and a kill reaches it. The caller has to wait for it, and a failed fork comes
// back as -1.
pid_t StartImport(const std::string& root, const std::string& out, const std::string& err) {
  const pid_t child = ::fork();
  // In the child: normal output is thrown away and errors go to the log. If the program cannot be
  // started the child leaves through _exit, which does not write out the test's copied output
  // buffers a second time.
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    const int log = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(null, 1);
    ::dup2(log, 2);
    ::execl(MARVIK_IMPORT, MARVIK_IMPORT, root.c_str(), out.c_str(), nullptr);
    ::_exit(127);
  }
  return child;
}

// Two imports into one folder at once: the second says the first is running,
// or runs after it; OUT holds one whole set either way.
TEST_F(ImportTest, SimultaneousImportsNeverMix) {
  ASSERT_EQ(ImportSet().status, 0);
  ContentFolder otherRoot, logs;
  WriteOtherSet(otherRoot);
  const std::string prefix = Cp1251Bytes("Другой");
  // Several rounds, because which import takes the lock first, and how far it gets, differs from
  // run to run.
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const pid_t a = StartImport(root.path(), Out(), logs.Join("a"));
    const pid_t b = StartImport(otherRoot.path(), Out(), logs.Join("b"));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    int statusA = 0, statusB = 0;
    ::waitpid(a, &statusA, 0);
    ::waitpid(b, &statusB, 0);
    for (const auto& [status, log] : {std::pair(statusA, "a"), std::pair(statusB, "b")}) {
      ASSERT_TRUE(WIFEXITED(status));
      // 1 is accepted for one reason only, the lock held by the other import. An import that
      // waited its turn or came later ends with 0.
      if (WEXITSTATUS(status) == 1) {
        EXPECT_TRUE(Contains(logs.Read(log), "another import into this folder is running"))
            << logs.Read(log);
      } else {
        EXPECT_EQ(WEXITSTATUS(status), 0) << logs.Read(log);
      }
    }
    EXPECT_FALSE(WEXITSTATUS(statusA) == 1 && WEXITSTATUS(statusB) == 1) << "one of them ran";
    // The answer is not used: either set may have won. What counts are the checks inside, which
    // fail on a mixture.
    HoldsWholeSet(base, prefix);
  }
  EXPECT_TRUE(StagingFolders(base.path()).empty());
}

// Killed at any moment while it writes, OUT holds one whole set: every
// question, explanation and the map of the old set, or all of the new one.
TEST_F(ImportTest, KilledImportLeavesOneWholeSet) {
  ASSERT_EQ(ImportSet().status, 0);
  ContentFolder otherRoot, logs;
  WriteOtherSet(otherRoot);
  const std::string prefix = Cp1251Bytes("Другой");
  // Kills at the first file, part of the way through and close to the end, where the change from
  // the old set to the new one is near.
  for (int after : {1, 100, 400, 700, 790}) {
    SCOPED_TRACE(after);
    const pid_t child = StartImport(otherRoot.path(), Out(), logs.Join("err"));
    ASSERT_GT(child, 0);
    int status = 0;
    // Polls without blocking until enough files are written. waitpid also ends the loop when the
    // import finishes first, so a fast run cannot leave the test waiting.
    while (::waitpid(child, &status, WNOHANG) == 0 &&
           QuestionFilesWritten(base.path(), prefix) < after) {
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    // Back to the old set for the next kill.
    if (HoldsWholeSet(base, prefix)) {
      // Happens when the new set was already in place at the kill. The old set has to be there
      // again, or the next round could not tell the two outcomes apart.
      ASSERT_EQ(ImportSet().status, 0);
    }
  }
  Result last = Import({otherRoot.path(), Out()});
  ASSERT_EQ(last.status, 0) << last.err;
  // The last import finishes normally, so a staging folder found now would be one that the killed
  // imports left and nobody removed.
  EXPECT_TRUE(StagingFolders(base.path()).empty()) << "what killed imports left is cleared";
}

// ---- bounds on hostile input

TEST_F(ImportTest, HostileJsonIsRefusedBeforeItIsBuilt) {
  set.WriteTo(root);
  const std::string path = root.Join(TicketFile(7));
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  };
  // Builds a valid JSON array of one piece over and over, a little longer than the size asked for.
  // Being valid, it can be refused for its count but not for its syntax.
  auto repeated = [](const std::string& piece, std::size_t bytes) {
    std::string s = "[";
    while (s.size() < bytes) s += piece + ",";
    return s + piece + "]";
  };
  // The first three are about 3 MiB, below the 4 MiB limit on files, so the limits on containers
  // and values are what stops them. The last is 5 * 1048576 blanks and two brackets, 5242882
  // bytes, and is stopped by its size.
  const Case cases[] = {
      {"nested arrays", repeated("[[[[]]]]", 3 << 20),
       "holds more than 20000 arrays and objects, more than a ticket set has"},
      {"nested objects", repeated(R"({"a":{"":0}})", 3 << 20),
       "holds more than 20000 arrays and objects, more than a ticket set has"},
      {"numbers", repeated("0", 3 << 20),
       "holds more than 400000 values, more than a ticket set has"},
      {"over 4 MiB", std::string(5 << 20, ' ') + "[]",
       "is 5242882 bytes, more than a ticket or topic file can be (4 MiB)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root.Write(TicketFile(7), c.bytes);
    Result r = Import({root.path(), Out()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "marvik-import: " + path + ": " + c.message)) << r.err;
    EXPECT_FALSE(fs::exists(Out()));
  }
}

// One picture file named by every question (also through a link to it) is
// decoded once; a large one is decoded at reduced size where its format
// allows, and one too large to decode otherwise is refused from its header.
TEST_F(ImportTest, EachPictureFileIsDecodedOnce) {
  {
    QImage big(4800, 3600, QImage::Format_RGB888);
    big.fill(qRgb(30, 90, 200));
    fs::create_directories(root.Join("images/A_B"));
    ASSERT_TRUE(big.save(QString::fromStdString(root.Join("images/A_B/big.jpg")), "jpeg", 50));
  }
  fs::create_symlink("big.jpg", root.Join("images/A_B/same.jpg"));
  // A BMP header for 16000 x 16000 pixels and no pixels behind it.
  std::string bmp = "BM";
  // Appends a number with its lowest byte first, as BMP headers are laid out.
  auto le32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto le16 = [&](std::uint16_t v) {
    bmp += static_cast<char>(v & 0xFF), bmp += static_cast<char>(v >> 8);
  };
  // The file size claimed is 54 header bytes and three bytes for each of 16000 * 16000 pixels,
  // which still fits 32 bits. Nothing follows the header, so a refusal that names the dimensions
  // can only come from reading it.
  le32(54 + 3 * 16000u * 16000u), le32(0), le32(54), le32(40), le32(16000), le32(16000);
  le16(1), le16(24), le32(0), le32(0), le32(2835), le32(2835), le32(0), le32(0);
  root.Write("images/A_B/huge.bmp", bmp);
  for (int t = 1; t <= TicketCount; ++t)
    for (int q = 1; q <= QuestionsPerTicket; ++q)
      set.At(t, q).image = q % 2 ? "./images/A_B/big.jpg" : "./tmp/images/A_B/same.jpg";
  set.At(40, 20).image = "./images/A_B/huge.bmp";
  Result r = ImportSet();
  ASSERT_EQ(r.status, 0) << r.err;
  // All names of the JPEG count as one file and the BMP as the second. Only 40-20 names the BMP,
  // which leaves 799 questions with a picture.
  EXPECT_TRUE(Contains(r.out,
                       "pictures: 800 named (2 files decoded), 799 converted (799 scaled "
                       "to fit 240 x 92), 0 missing; 1 refused for their size;"))
      << r.out;
  EXPECT_TRUE(Contains(r.out,
                       "\"./images/A_B/huge.bmp\" is 16000 x 16000 pixels, too large to "
                       "decode in its format"))
      << r.out;
  const std::string first = base.Read("out/Pic/1-1.gif");
  // 92 / 3600 is the smaller ratio, and 4800 times it is 122.67, cut to 122. The larger copy
  // follows the same rule: 368 / 3600 * 4800 is 490.67, written as 490.
  EXPECT_EQ(ReadGif(Out() + "/Pic/1-1.gif").width, 122);
  EXPECT_EQ(ReadGif(Out() + "/Pic/1-1.gif").height, 92);
  // 17-2 came by way of the link and must have the same bytes as 1-1, which came from the file
  // itself.
  EXPECT_EQ(base.Read("out/Pic/17-2.gif"), first);
  EXPECT_EQ(QImage(QString::fromStdString(Out() + "/Pic/17-2.x4.png")).size(), QSize(490, 368));
}

// ---- today's sets: pictures by content, the set's own key, layouts, topics

void RunTool(const std::string& command) {
  ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}

// Real sets name WebP files .jpg; whatever the name says, the content tells
// the format. An animated WebP gives its first frame; a broken one is missing.
TEST_F(ImportTest, PicturesAreToldByTheirContentNotTheirName) {
  ContentFolder frames;
  DrawPicture(frames.Join("a.png"), 300, 120);
  DrawPicture(frames.Join("b.png"), 300, 120, "png");
  fs::create_directories(root.Join("images/A_B"));
  RunTool("img2webp -loop 0 " + Quote(frames.Join("a.png")) + " -d 100 " +
          Quote(frames.Join("b.png")) + " -o " + Quote(root.Join("images/A_B/animated.jpg")));
  struct Case {
    int question;
    std::string name;
    // An empty string means that the file is already there, made by another tool, and nothing is
    // to be drawn for it.
    const char* format;  // as written; nullptr for the broken one
    int width, height;   // the picture drawn
    int gifWidth, gifHeight;
  };
  // 480 x 92 is halved by its width to 240 x 46, and 300 x 120 is scaled by 92 / 120 to 230 x 92.
  // 230 x 92 just fits and is left alone, so three of the pictures are scaled.
  const Case cases[] = {
      {1, "webp.jpg", "webp", 600, 225, 240, 90}, {2, "jpeg.png", "jpeg", 480, 92, 240, 46},
      {3, "png.jpg", "png", 100, 50, 100, 50},    {4, "bmp.jpg", "bmp", 230, 92, 230, 92},
      {5, "gif.webp", "gif", 120, 46, 120, 46},   {6, "animated.jpg", "", 300, 120, 230, 92},
      {7, "broken.jpg", nullptr, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    set.At(9, c.question).image = "./images/A_B/" + c.name;
    if (c.format && *c.format && std::string(c.format) != "gif")
      DrawPicture(root.Join("images/A_B/" + c.name), c.width, c.height, c.format);
  }
  root.WritePicture(1, 1, 120, 46);  // the toolkit writes no GIF
  fs::rename(root.Join("Pic/1-1.gif"), root.Join("images/A_B/gif.webp"));
  // The two sizes in the header agree with the 36 bytes that follow, so the file passes for WebP
  // until its data is decoded. The length 20 is given because the header holds zero bytes, at
  // which a plain C string would end.
  root.Write("images/A_B/broken.jpg",
             std::string("RIFF\x30\0\0\0WEBPVP8 \x24\0\0\0", 20) + std::string(36, '\x5A'));
  Result r = ImportSet();
  ASSERT_EQ(r.status, 0) << r.err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string gif = Out() + "/Pic/9-" + std::to_string(c.question) + ".gif";
    if (!c.format) {
      EXPECT_FALSE(fs::exists(gif));
      EXPECT_TRUE(Contains(r.out, "\"./images/A_B/broken.jpg\" cannot be decoded")) << r.out;
      continue;
    }
    GifSize size = ReadGif(gif);
    EXPECT_EQ(size.width, c.gifWidth);
    EXPECT_EQ(size.height, c.gifHeight);
    QImage large(
        QString::fromStdString(Out() + "/Pic/9-" + std::to_string(c.question) + ".x4.png"));
    // All the drawn pictures are smaller than the box of the larger copy, so each copy must have
    // the size of its source.
    EXPECT_EQ(large.size(), QSize(c.width, c.height)) << "the larger copy is never enlarged";
  }
  // The first frame of the animation: the red block of the drawing in its corner.
  QImage first(QString::fromStdString(Out() + "/Pic/9-6.gif"));
  EXPECT_GT(qRed(first.pixel(20, 10)), 180);
  EXPECT_TRUE(Contains(r.out,
                       "pictures: 7 named (7 files decoded), 6 converted (3 scaled to fit "
                       "240 x 92), 1 missing"))
      << r.out;
  EXPECT_FALSE(Contains(r.err, "warning")) << "one missing picture is a note, not a warning";
  ExpectCheckerFindsNothing(Out());
}

// The larger copy fits 960 x 368 keeping the proportions, the source's own
// pixels when it is smaller.
TEST_F(ImportTest, LargerCopyFitsFourTimesTheBand) {
  // Four ways to meet the box of 960 x 368: 2000 x 1000 is bound by its height (0.368, 736 x 368),
  // 3000 x 368 by its width (0.32, 960 x 117.76, cut to 117), the third fills it exactly and the
  // last is smaller and stays as it is.
  const struct {
    int width, height, largeWidth, largeHeight;
  } cases[] = {
      {2000, 1000, 736, 368}, {3000, 368, 960, 117}, {960, 368, 960, 368}, {50, 20, 50, 20}};
  for (int i = 0; i < 4; ++i) {
    const std::string name = "images/A_B/p" + std::to_string(i) + ".jpg";
    DrawPicture(root.Join(name), cases[i].width, cases[i].height, "webp");
    set.At(2, i + 1).image = "./" + name;
  }
  Result r = ImportSet();
  ASSERT_EQ(r.status, 0) << r.err;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    QImage large(QString::fromStdString(Out() + "/Pic/2-" + std::to_string(i + 1) + ".x4.png"));
    EXPECT_EQ(large.size(), QSize(cases[i].largeWidth, cases[i].largeHeight));
    QImage gif(QString::fromStdString(Out() + "/Pic/2-" + std::to_string(i + 1) + ".gif"));
    EXPECT_LE(gif.width(), 240);
    EXPECT_LE(gif.height(), 92);
  }
  // Drawn from the same source: the copy's red corner is the GIF's.
  QImage large(QString::fromStdString(Out() + "/Pic/2-1.x4.png"));
  EXPECT_GT(qRed(large.pixel(40, 40)), 180);
  EXPECT_LT(qGreen(large.pixel(40, 40)), 60);
}

TEST_F(ImportTest, ManyMissingPicturesGetAWarningLine) {
  // One number on each side of the limit: three missing pictures stay notes, five bring the
  // warning. The remaining questions name the "no image" file, which must not count among the
  // pictures named.
  for (int missing : {3, 5}) {
    SCOPED_TRACE(missing);
    for (int q = 1; q <= QuestionsPerTicket; ++q)
      set.At(6, q).image = q <= missing ? "./images/A_B/gone-" + std::to_string(q) + ".jpg"
                                        : "./images/no_image.jpg";
    Result r = ImportSet();
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string warning = "marvik-import: warning: " + std::to_string(missing) + " of the " +
                                std::to_string(missing) + " pictures the set names are missing";
    EXPECT_EQ(Contains(r.err, warning), missing > 3) << r.err;
  }
}

// Read as one stream (a log of both outputs, or a pipe through a pager), the
// warning comes after the notes it points to and the summary, each line whole.
TEST_F(ImportTest, WarningFollowsTheNotesAndTheSummaryInOneStream) {
  for (int q = 1; q <= 6; ++q) set.At(9, q).image = "./images/A_B/gone-" + std::to_string(q) + ".jpg";
  set.WriteTo(root);
  ContentFolder scratch;
  // The order of the redirections matters: the file comes first, then errors join it. Run would
  // split the outputs and lose the order that is checked here.
  const std::string command = Quote(MARVIK_IMPORT) + " " + Quote(root.path()) + " " + Quote(Out()) +
                              " >" + Quote(scratch.Join("both")) + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::vector<std::string> lines = Lines(scratch.Read("both"));
  // Both start at lines.size(), which stands for "not found" and is refused before the order is
  // compared.
  std::size_t summary = lines.size(), warning = lines.size(), lastNote = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind("note: ", 0) == 0) {
      lastNote = i;
    } else if (line.rfind("marvik-import: warning: 6 of the 6 pictures", 0) == 0) {
      warning = i;
    } else if (line.rfind("marvik-import: " + Out() + ": 800 questions", 0) == 0) {
      summary = i;
      EXPECT_TRUE(Contains(line, "6 missing") && Contains(line, "import-map.txt")) << line;
    } else {
      // Each line must be a note, the warning or the summary from its first character. A line
      // broken by output of the other stream matches none of them and fails here.
      ADD_FAILURE() << "a line cut or mixed: " << line;
    }
  }
  ASSERT_LT(summary, lines.size());
  ASSERT_LT(warning, lines.size());
  EXPECT_LT(lastNote, summary);
  EXPECT_LT(summary, warning);
}

// Without --device-key every question stays at its published ticket and
// number with its answers in the set's order, and Texts/key.txt names the
// line of each right answer; no question needs exchanging for the built-in key.
TEST_F(ImportTest, OwnKeyKeepsEveryQuestionAtItsPublishedPlace) {
  // The same two places that force exchanges under the built-in key, as the tests above show, here
  // with too few answers for it. With the set's own key neither may move.
  ASSERT_EQ(KeyOf(1, 3), 3);
  set.At(1, 3).answers.resize(2);
  set.At(1, 3).right = 2;
  ASSERT_EQ(KeyOf(33, 16), 5);
  set.At(33, 16).answers.resize(3);
  set.At(33, 16).right = 3;
  Result r = ImportSet();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(Contains(r.out, "note:")) << r.out;
  EXPECT_TRUE(Contains(r.out, "every question at its place, judged by Texts/key.txt")) << r.out;
  EXPECT_EQ(Moved(ReadMap(Out()), false), 0);
  const std::string key = base.Read("out/Texts/key.txt");
  std::vector<std::string> lines = Lines(key);
  ASSERT_EQ(lines.size(), 40u);
  EXPECT_EQ(std::count(key.begin(), key.end(), '\n'), 40) << "LF line ends";
  for (int t = 1; t <= TicketCount; ++t) {
    ASSERT_EQ(lines[t - 1].size(), 20u);
    for (int q = 1; q <= QuestionsPerTicket; ++q) {
      SCOPED_TRACE(std::to_string(t) + "-" + std::to_string(q));
      const FixtureQuestion& fq = set.At(t, q);
      // The key is a table of digits, one line per ticket and one character per question. The
      // digit is the set's own answer number, counted from 1.
      EXPECT_EQ(lines[t - 1][q - 1], '0' + fq.right);
      std::vector<std::string> file =
          Lines(base.Read("out/Texts/" + std::to_string(t) + "-" + std::to_string(q) + ".txt"));
      // One line for the question and one for each answer. The ASSERT protects the indexing just
      // below.
      ASSERT_EQ(file.size(), fq.answers.size() + 1);
      for (std::size_t k = 0; k < fq.answers.size(); ++k)
        EXPECT_EQ(file[k + 1], Cp1251Bytes(fq.answers[k]));
    }
  }
  ExpectTrainerJudgesByTheSetsKey(Out(), set);
  ExpectCheckerFindsNothing(Out());
}

// A set as the layouts of public sets carry it: WebP pictures under .jpg
// names behind a wrong leading folder, texts longer than the handheld's fields.
struct LayoutCase {
  const char* name;
  std::function<void(const TicketSetFixture&, const ContentFolder&)> write;
  std::string root;  // relative to the set's folder; "" for the folder itself
  bool topics;       // the layout carries topics
};

TEST_F(ImportTest, EveryLayoutGivesTheSameContent) {
  set.At(1, 1).image = "./tmp/images/A_B/sign.jpg";
  set.At(5, 7).image = "./images/A_B/photo.jpg";
  set.At(2, 2).text = Words("перекрёсток", 400);
  set.At(3, 3).answers[0] = Words("разворот", 320);
  set.At(4, 4).tip = Words("Знак запрещает стоянку.", 900);
  set.At(7, 7).topics = {"Дорожные знаки"};
  set.At(1, 2).topics = {"Дорожные знаки", "Общие положения"};
  const LayoutCase cases[] = {
      {"tickets", [](const TicketSetFixture& s, const ContentFolder& r) { s.WriteTo(r); }, "",
       true},
      {"tickets",
       [](const TicketSetFixture& s, const ContentFolder& r) {
         s.WriteTo(r);
         s.WriteTopicsTo(r, "A_B");
       },
       "", true},
      {"sections",
       [](const TicketSetFixture& s, const ContentFolder& r) {
         s.WriteSectionsTo(r, "questions.json");
       },
       "", false},
      {"flat",
       [](const TicketSetFixture& s, const ContentFolder& r) { s.WriteFlatTo(r, "all.json"); },
       "all.json", true},
  };
  std::string reference;
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    ContentFolder folder;
    DrawPicture(folder.Join("images/A_B/sign.jpg"), 600, 225, "webp");
    DrawPicture(folder.Join("images/A_B/photo.jpg"), 320, 240, "jpeg");
    c.write(set, folder);
    const std::string given = c.root.empty() ? folder.path() : folder.Join(c.root);
    // Starts from an empty place for each layout. Otherwise files left by the one before could
    // pass for this one's, topics.txt above all, which the sections layout must not produce.
    fs::remove_all(Out());
    // First the importer has to find the layout by itself, then it is told. Both runs go into the
    // same OUT, so the second also replaces a finished import.
    for (const bool named : {false, true}) {
      std::vector<std::string> args = {given, Out()};
      if (named) args.insert(args.end(), {"--format", c.name});
      Result r = Import(args);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(Contains(r.out, "pictures: 2 named (2 files decoded), 2 converted")) << r.out;
      EXPECT_TRUE(Contains(r.out, "0 texts too long")) << r.out;
    }
    EXPECT_EQ(Moved(ReadMap(Out()), false), 0);
    EXPECT_EQ(ReadGif(Out() + "/Pic/1-1.gif").width, 240);
    EXPECT_EQ(ReadGif(Out() + "/Pic/5-7.gif").height, 92);
    std::string content = base.Read("out/Texts/key.txt") + base.Read("out/Texts/comments.txt");
    for (int t = 1; t <= TicketCount; ++t)
      for (int q = 1; q <= QuestionsPerTicket; ++q)
        content += base.Read("out/Texts/" + std::to_string(t) + "-" + std::to_string(q) + ".txt");
    // The first layout's content becomes the measure for the others. The comparison is wrapped in
    // EXPECT_TRUE so that a difference does not print hundreds of files.
    if (reference.empty()) reference = content;
    EXPECT_TRUE(content == reference) << "the same questions, answers, key and explanations";
    EXPECT_EQ(base.Exists("out/Texts/topics.txt"), c.topics);
    if (c.topics) {
      EXPECT_EQ(Lines(base.Read("out/Texts/topics.txt"))[1],
                Cp1251Bytes("Дорожные знаки") + "\t1-2 7-7");
    }
    ExpectCheckerFindsNothing(Out());
  }
}

TEST_F(ImportTest, LayoutNamedOrFoundIsRefusedWithTheFileNamed) {
  ContentFolder folder;
  set.WriteFlatTo(folder, "all.json");
  // A layout that is named is taken at its word: the file would be read without the option, but is
  // refused as the wrong shape with it.
  Result wrong = Import({folder.Join("all.json"), Out(), "--format", "sections"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_TRUE(Contains(wrong.err, folder.Join("all.json") + ": is not a JSON array of 40 tickets"))
      << wrong.err;
  folder.Write("other.json", R"({"version": 3})");
  Result unknown = Import({folder.Join("other.json"), Out()});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_TRUE(Contains(unknown.err, folder.Join("other.json") + ": is in no layout"))
      << unknown.err;
  // An unknown layout name is wrong usage and ends with 2; a file that cannot be used ends with 1.
  Result bogus = Import({folder.path(), Out(), "--format", "bogus"});
  EXPECT_EQ(bogus.status, 2);
  // A flat set short of one question says which ticket.
  QJsonArray all =
      QJsonDocument::fromJson(QByteArray::fromStdString(folder.Read("all.json"))).array();
  all.removeAt(5);
  folder.Write("all.json", QJsonDocument(all).toJson().toStdString());
  Result shortSet = Import({folder.Join("all.json"), Out()});
  EXPECT_EQ(shortSet.status, 1);
  EXPECT_TRUE(Contains(shortSet.err, ": Билет 40 has 19 questions, not 20")) << shortSet.err;
  EXPECT_FALSE(fs::exists(Out()));
}

// Texts/topics.txt: a line per topic, its name TAB its questions as t-q, in
// the order the set gives them; CP1251; a name over 99 bytes shortened.
TEST_F(ImportTest, TopicsAreWrittenInTheSetsOrder) {
  const std::string longName = Words("Проезд перекрёстков", 150);
  // Topics are expected in the order in which the set first names them: the general one at 1-1,
  // the marking one at 1-11, the long one at 3-1. 40-20 belongs to two topics and 2-5 to none.
  for (int t = 1; t <= TicketCount; ++t)
    for (int q = 1; q <= QuestionsPerTicket; ++q)
      set.At(t, q).topics = {q <= 10 ? "Общие положения" : "Разметка"};
  set.At(40, 20).topics = {longName, "Общие положения"};
  set.At(3, 1).topics = {longName};
  set.At(2, 5).topics = {};
  Result r = ImportSet();
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = Lines(base.Read("out/Texts/topics.txt"));
  ASSERT_EQ(lines.size(), 3u);
  std::string general = Cp1251Bytes("Общие положения") + "\t",
              marking = Cp1251Bytes("Разметка") + "\t";
  for (int t = 1; t <= TicketCount; ++t)
    for (int q = 1; q <= QuestionsPerTicket; ++q) {
      const std::string place = std::to_string(t) + "-" + std::to_string(q) + " ";
      // The general topic takes the first ten questions of each ticket except 2-5 and 3-1, whose
      // topics were replaced, and gains 40-20. That question must not fall through to the marking
      // topic, which is why it is tested first.
      if ((q <= 10 && !(t == 2 && q == 5) && !(t == 3 && q == 1)) || (t == 40 && q == 20))
        general += place;
      else if (q > 10)
        marking += place;
    }
  // Each place was added with a space after it, and the file has none at the end of the line.
  general.pop_back();
  EXPECT_EQ(lines[0], general);
  EXPECT_EQ(lines[1].substr(0, marking.size() - 1), marking.substr(0, marking.size() - 1));
  const std::size_t tab = lines[2].find('\t');
  ASSERT_NE(tab, std::string::npos);
  // The tab's index is the length of the name in bytes. It is cut to 99 at most, and the check
  // below finds the CP1251 ellipsis as its last byte, inside that limit.
  EXPECT_LE(tab, 99u);
  EXPECT_EQ(lines[2][tab - 1], '\x85') << "shortened with an ellipsis";
  EXPECT_EQ(lines[2].substr(tab), "\t3-1 40-20");
  EXPECT_TRUE(Contains(r.out, "3 topics")) << r.out;
}

TEST(ImportUsage, WrongUsageExitsWithTwo) {
  // Too few folders, too many, an unknown option, an option without its value, and a category that
  // would climb out of the questions folder once put into a path. All are told from the command
  // line alone, before a set is looked for.
  const std::vector<std::string> cases[] = {
      {},
      {"root"},
      {"root", "out", "extra"},
      {"root", "out", "--bogus"},
      {"root", "out", "--category"},
      {"root", "out", "--category", "../up"},
  };
  for (const auto& args : cases) {
    Result r = Import(args);
    EXPECT_EQ(r.status, 2) << args.size();
    EXPECT_TRUE(Contains(r.err, "usage: marvik-import ROOT OUT [--category A_B]")) << r.err;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Has to exist before the first picture is drawn and to last until the tests end, as Qt finds
  // its image format plugins through the application object.
  QCoreApplication app(argc, argv);  // image plugins for the drawn pictures
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
