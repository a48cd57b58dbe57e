// The content folder's topic lists, Texts/topics.txt: one line per topic, its
// name (CP1251), a TAB, and its questions as "t-q" separated by spaces, in the
// order the topic takes them. LF or CR LF line ends. Without the file there
// are no topics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr const char* TopicsFileTail = "\\Texts\\topics.txt";
constexpr std::size_t TopicNameSize = 100;  // a name holds at most 99 bytes
constexpr std::size_t LargestTopicsFile = 1024 * 1024;
constexpr std::size_t LargestTopicCount = 1000;

struct TopicQuestion {
  int ticket;    // 1..40
  int question;  // 1..20
  bool operator==(const TopicQuestion&) const = default;
};

struct Topic {
  std::string name;  // CP1251 bytes, 1..99 of them, no control characters
  std::vector<TopicQuestion> questions;  // in the file's order, at least one
};

enum class TopicProblemKind {
  NotAFile,         // a folder, FIFO or device where the file should be
  Unreadable,       // the file could not be opened or read
  TooLarge,         // more than LargestTopicsFile bytes
  TooManyTopics,    // more than LargestTopicCount lines
  EmptyLine,        // a line with nothing on it
  NoTab,            // no TAB after the name
  EmptyName,        // nothing before the TAB
  LongName,         // a name of TopicNameSize bytes or more
  ControlInName,    // a NUL, CR or other control character in the name
  UndefinedByte,    // byte 0x98, which CP1251 leaves undefined
  NoQuestions,      // nothing after the TAB
  BadQuestion,      // an entry that is not "t-q" in decimal
  UnknownQuestion,  // "t-q" naming no question of 1..40 x 1..20 (41-1, 3-21)
  RepeatedQuestion, // a question listed twice in one topic
};

struct TopicProblem {
  TopicProblemKind kind;
  int line;            // 1-based; 0 for the file as a whole
  std::string detail;  // the entry in question, as it stands (ASCII or CP1251)
};

// What a topics file gave. A damaged file (any error) gives no topics at all:
// it is never half used. An unknown or repeated question does not spoil its
// topic: it is left out and listed in skipped, so the trainer can go on and
// the checker report it; a topic left with no question is left out too.
struct TopicList {
  bool present = false;  // the file is there (whatever it holds)
  std::vector<Topic> topics;
  std::vector<TopicProblem> errors;   // every damaged line, in file order
  std::vector<TopicProblem> skipped;  // entries left out, in file order
  bool damaged() const { return !errors.empty(); }
};

// The topics of a file's bytes.
TopicList ParseTopics(std::string_view bytes);
// Reads and parses the file at path (UTF-8), with the regular-file open and
// reads bounded by LargestTopicsFile; an absent file is no topics and no error.
TopicList LoadTopics(const char* path);
// The same for Texts/topics.txt of the content folder; *path, when given,
// receives the file's full path (UTF-8) for a message.
TopicList LoadContentTopics(std::string* path = nullptr);

// A short English description of a problem, for the content checker.
std::string DescribeTopicProblem(const TopicProblem& problem);
