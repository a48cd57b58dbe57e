// The topics file Texts/topics.txt: topics read in order, damaged files never
// half used, unknown questions left out and named.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bank/topics.h"
#include "platform/headless/headless_device.h"
#include "support/content_fixture.h"

namespace {

using Kind = TopicProblemKind;

// "Дорожные знаки" and "Разметка" in CP1251.
const std::string Signs = "\xC4\xEE\xF0\xEE\xE6\xED\xFB\xE5 \xE7\xED\xE0\xEA\xE8";
const std::string Marks = "\xD0\xE0\xE7\xEC\xE5\xF2\xEA\xE0";

// A bare braced list cannot be passed to EXPECT_EQ, which has to deduce the type of each argument;
// going through this function makes the list a vector that can be compared.
std::vector<TopicQuestion> Q(std::initializer_list<TopicQuestion> list) { return list; }

// Each test gets a fresh fixture, hence its own content folder. LoadContentTopics is handed no
// path; that it reads from this folder is what the path check of the first test shows.
class TopicsTest : public ::testing::Test {
 protected:
  ContentFolder folder;
};

TEST_F(TopicsTest, ReadsEveryTopicInOrderWithItsQuestionsInOrder) {
  for (const char* end : {"\n", "\r\n"}) {
    SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
    // The questions are in no sorted order, so a reader that sorted them would fail here. 40-20 is
    // the highest ticket with the highest question, so both upper limits are inclusive.
    folder.Write("Texts/topics.txt",
                 Signs + "\t3-4 1-1 40-20 12-7" + end + Marks + "\t33-16" + end + "A\t2-2");
    std::string path;
    const TopicList list = LoadContentTopics(&path);
    EXPECT_EQ(path, folder.Join("Texts/topics.txt"));
    EXPECT_TRUE(list.present);
    EXPECT_FALSE(list.damaged());
    EXPECT_TRUE(list.skipped.empty());
    ASSERT_EQ(list.topics.size(), 3u);
    EXPECT_EQ(list.topics[0].name, Signs);
    EXPECT_EQ(list.topics[0].questions, Q({{3, 4}, {1, 1}, {40, 20}, {12, 7}}));
    EXPECT_EQ(list.topics[1].name, Marks);
    EXPECT_EQ(list.topics[1].questions, Q({{33, 16}}));
    EXPECT_EQ(list.topics[2].name, "A");  // the last line needs no line end
    EXPECT_EQ(list.topics[2].questions, Q({{2, 2}}));
  }
}

// Absence has a state of its own: present is false and so is damaged(), while a file that cannot
// be used has both true.
TEST_F(TopicsTest, NoFileIsNoTopicsAndNoError) {
  const TopicList list = LoadContentTopics();
  EXPECT_FALSE(list.present);
  EXPECT_FALSE(list.damaged());
  EXPECT_TRUE(list.topics.empty());
  EXPECT_TRUE(list.skipped.empty());
}

TEST_F(TopicsTest, UnknownAndRepeatedQuestionsAreLeftOutAndNamed) {
  // The first line goes past each limit in turn: ticket 41, question 21, ticket 0, question 0. The
  // second 1-2 is the repeated one, and the first stays in the topic. Such entries are well
  // formed, so they cost only themselves and not the whole file.
  folder.Write("Texts/topics.txt", Signs + "\t41-1 1-2 3-21 0-5 1-2 2-0\n" + Marks + "\t41-1\n" +
                                       "B\t5-5  6-6 \n");
  const TopicList list = LoadContentTopics();
  EXPECT_FALSE(list.damaged());
  ASSERT_EQ(list.topics.size(), 2u);  // Marks has no question left
  EXPECT_EQ(list.topics[0].questions, Q({{1, 2}}));
  EXPECT_EQ(list.topics[1].name, "B");
  EXPECT_EQ(list.topics[1].questions, Q({{5, 5}, {6, 6}}));  // extra spaces are no entries
  struct Expected {
    Kind kind;
    int line;
    const char* detail;
  };
  // Skipped entries come in file order over all lines, each with its line counted from 1.
  const Expected expected[] = {{Kind::UnknownQuestion, 1, "41-1"}, {Kind::UnknownQuestion, 1, "3-21"},
                               {Kind::UnknownQuestion, 1, "0-5"},  {Kind::RepeatedQuestion, 1, "1-2"},
                               {Kind::UnknownQuestion, 1, "2-0"},  {Kind::UnknownQuestion, 2, "41-1"}};
  ASSERT_EQ(list.skipped.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list.skipped[i].kind, expected[i].kind);
    EXPECT_EQ(list.skipped[i].line, expected[i].line);
    EXPECT_EQ(list.skipped[i].detail, expected[i].detail);
  }
  EXPECT_EQ(DescribeTopicProblem(list.skipped[1]),
            "question 3-21 does not exist (tickets 1-40, questions 1-20)");
}

TEST_F(TopicsTest, ADamagedLineGivesNoTopicsAtAllAndNamesItsLine) {
  struct Case {
    const char* name;
    std::string bad;  // the second line
    Kind kind;
  };
  // The NUL case passes its length, 7 bytes, because a string built from the bare literal would
  // stop at the NUL. 123456789-1 counts as malformed, unlike 41-1, which is merely unknown.
  const Case cases[] = {
      {"empty name", "\t1-1 1-2", Kind::EmptyName},
      {"no tab", Marks + " 1-1 1-2", Kind::NoTab},
      {"empty line", "", Kind::EmptyLine},
      {"byte 0x98", "\xC0\x98\xC1\t1-1", Kind::UndefinedByte},
      {"NUL in the name", std::string("a\0b\t1-1", 7), Kind::ControlInName},
      {"lone CR in the name", "a\rb\t1-1", Kind::ControlInName},
      {"name of 100 bytes", std::string(100, '\xE0') + "\t1-1", Kind::LongName},
      {"no questions", Marks + "\t", Kind::NoQuestions},
      {"only spaces", Marks + "\t  ", Kind::NoQuestions},
      {"not t-q", Marks + "\t1-1 7", Kind::BadQuestion},
      {"letters", Marks + "\t1-1 a-b", Kind::BadQuestion},
      {"comma", Marks + "\t1-1,1-2", Kind::BadQuestion},
      {"tab between entries", Marks + "\t1-1\t1-2", Kind::BadQuestion},
      {"sign", Marks + "\t+1-1", Kind::BadQuestion},
      {"huge number", Marks + "\t123456789-1", Kind::BadQuestion},
      {"leading zero of the ticket", Marks + "\t01-1", Kind::BadQuestion},
      {"leading zero of the question", Marks + "\t1-01", Kind::BadQuestion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The bad line stands between two good ones, so an empty topic list shows that neither the
    // topic before it nor the one after it is kept.
    folder.Write("Texts/topics.txt", Signs + "\t1-1\n" + c.bad + "\n" + "C\t2-2\n");
    const TopicList list = LoadContentTopics();
    EXPECT_TRUE(list.present);
    ASSERT_TRUE(list.damaged());
    EXPECT_TRUE(list.topics.empty());
    // One error exactly: the line end that closes the file does not count as a further, empty
    // line.
    ASSERT_EQ(list.errors.size(), 1u);
    EXPECT_EQ(list.errors[0].kind, c.kind);
    EXPECT_EQ(list.errors[0].line, 2);
    EXPECT_FALSE(DescribeTopicProblem(list.errors[0]).empty());
  }
}

TEST_F(TopicsTest, ANameOf99BytesFits) {
  // One byte below the 100 that the LongName case refuses; the length is counted in CP1251 bytes.
  folder.Write("Texts/topics.txt", std::string(99, '\xE0') + "\t1-1\n");
  const TopicList list = LoadContentTopics();
  EXPECT_FALSE(list.damaged());
  ASSERT_EQ(list.topics.size(), 1u);
  EXPECT_EQ(list.topics[0].name.size(), 99u);
}

TEST_F(TopicsTest, EveryDamagedLineIsNamed) {
  folder.Write("Texts/topics.txt", "\t1-1\nA\t1-1\nB\n\xC0\x98\t1-1\n");
  const TopicList list = LoadContentTopics();
  ASSERT_EQ(list.errors.size(), 3u);
  EXPECT_EQ(list.errors[0].line, 1);
  EXPECT_EQ(list.errors[1].line, 3);
  EXPECT_EQ(list.errors[2].line, 4);
  // The message is UTF-8: 0xC0 becomes the Cyrillic capital A (D0 90), and 0x98, which has no
  // character in CP1251, becomes U+FFFD (EF BF BD).
  EXPECT_EQ(DescribeTopicProblem(list.errors[2]),
            "byte 0x98 in the topic name \"\xD0\x90\xEF\xBF\xBD\": not a CP1251 text");
}

TEST_F(TopicsTest, AFileThatIsNotARegularFileOrTooLargeIsDamaged) {
  for (const NotAFileCase& c : NotAFileCases) {
    SCOPED_TRACE(c.name);
    folder.PlaceNotAFile("Texts/topics.txt", c.kind);
    const TopicList list = LoadContentTopics();
    EXPECT_TRUE(list.present);
    ASSERT_EQ(list.errors.size(), 1u);
    EXPECT_EQ(list.errors[0].kind, Kind::NotAFile);
    EXPECT_EQ(list.errors[0].line, 0);
  }
  // A sparse file of a gigabyte: refused after reading little more than the bound.
  folder.PlaceNotAFile("Texts/topics.txt", ContentFolder::NotAFile::Folder);
  // The folder has to go before a regular file can take the same name.
  std::filesystem::remove(folder.Join("Texts/topics.txt"));
  folder.WriteSparse("Texts/topics.txt", 1ull << 30);
  // The counter is a running total, so only the difference around the load tells what this load
  // read.
  const std::uint64_t before = BytesReadSoFar();
  const TopicList list = LoadContentTopics();
  EXPECT_LT(BytesReadSoFar() - before, 2 * LargestTopicsFile);
  ASSERT_EQ(list.errors.size(), 1u);
  EXPECT_EQ(list.errors[0].kind, Kind::TooLarge);
  EXPECT_TRUE(list.topics.empty());
}

TEST_F(TopicsTest, MoreTopicsThanTheBoundAreRefused) {
  std::string bytes;
  // With <= the loop writes one line more than the bound, and the error names that extra line.
  // Equal names and the same 1-1 in every topic are accepted: a question counts as repeated only
  // within its own topic.
  for (std::size_t i = 0; i <= LargestTopicCount; ++i) bytes += "T\t1-1\n";
  folder.Write("Texts/topics.txt", bytes);
  const TopicList list = LoadContentTopics();
  ASSERT_EQ(list.errors.size(), 1u);
  EXPECT_EQ(list.errors[0].kind, Kind::TooManyTopics);
  EXPECT_EQ(list.errors[0].line, static_cast<int>(LargestTopicCount) + 1);
  EXPECT_TRUE(list.topics.empty());
  // Each line is 6 bytes (T, tab, 1, -, 1, line end), so this drops exactly the last one.
  bytes.resize(bytes.size() - 6);  // exactly the bound
  folder.Write("Texts/topics.txt", bytes);
  EXPECT_EQ(LoadContentTopics().topics.size(), LargestTopicCount);
}

}  // namespace
