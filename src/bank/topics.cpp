// Texts/topics.txt: the topic lists of the content folder.
#include "bank/topics.h"

#include <algorithm>
#include <array>

#include "bank/question_bank.h"
#include "bank/question_loader.h"
#include "bank/small_file.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits of text[at..] into value (at most four of them); the count read.
std::size_t ReadNumber(std::string_view text, std::size_t at, int& value) {
  // Four digits keep value at 9999 or less, so it cannot overflow. In "12345-1" the reading stops
  // before the 5, and ParseEntry then refuses the entry because no '-' follows.
  std::size_t n = 0;
  value = 0;
  while (at + n < text.size() && IsDigit(text[at + n]) && n < 4) {
    value = value * 10 + (text[at + n] - '0');
    ++n;
  }
  return n;
}

// "t-q" in decimal without leading zeros, as the content files are named;
// false for anything else ("01-1" included).
bool ParseEntry(std::string_view entry, int& ticket, int& question) {
  const std::size_t t = ReadNumber(entry, 0, ticket);
  if (t == 0 || t >= entry.size() || entry[t] != '-' || (t > 1 && entry[0] == '0')) return false;
  const std::size_t q = ReadNumber(entry, t + 1, question);
  // The whole entry must be used up: "3-1x" fails here. Ranges are not checked, so "0-1" and
  // "41-1" pass and are left to Parse.
  return q > 0 && t + 1 + q == entry.size() && !(q > 1 && entry[t + 1] == '0');
}

// Made anew for each line and writing straight into the shared list. What goes to errors costs the
// file all its topics; what goes to skipped costs only that entry.
struct LineParser {
  TopicList& list;
  int line;

  void Error(TopicProblemKind kind, std::string_view detail = {}) {
    list.errors.push_back({kind, line, std::string(detail)});
  }

  // The name; false (with the error noted) when it is not a usable one.
  bool CheckName(std::string_view name) {
    if (name.empty()) {
      Error(TopicProblemKind::EmptyName);
      return false;
    }
    // The length is tested before the bytes, so the name noted by the later errors is at most 99
    // bytes long.
    if (name.size() >= TopicNameSize) {
      Error(TopicProblemKind::LongName, name.substr(0, 40));
      return false;
    }
    for (char c : name) {
      // Without the cast, Cyrillic bytes would be negative where char is signed and pass for
      // control characters.
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) {
        Error(TopicProblemKind::ControlInName, name);
        return false;
      }
      if (IsUndefinedCp1251(byte)) {
        Error(TopicProblemKind::UndefinedByte, name);
        return false;
      }
    }
    return true;
  }

  void Parse(std::string_view text) {
    // The first error ends the line, so a line adds at most one; ParseTopics still goes on to the
    // lines after it.
    if (text.empty()) return Error(TopicProblemKind::EmptyLine);
    // Only the first TAB separates. A second one stays inside an entry, which ParseEntry then
    // refuses.
    const std::size_t tab = text.find('\t');
    if (tab == std::string_view::npos) return Error(TopicProblemKind::NoTab, text.substr(0, 40));
    const std::string_view name = text.substr(0, tab);
    if (!CheckName(name)) return;

    Topic topic;
    topic.name = std::string(name);
    // One flag per question of the bank, fresh for each topic, so the same question may stand in
    // several topics.
    std::array<bool, TicketCount * QuestionsPerTicket> listed{};
    // Tells a line with nothing after the TAB, which is an error, from one whose entries were all
    // skipped, which is just left out.
    bool any = false;
    const std::string_view rest = text.substr(tab + 1);
    std::size_t at = 0;
    while (at < rest.size()) {
      if (rest[at] == ' ') {
        ++at;
        continue;
      }
      std::size_t end = rest.find(' ', at);
      if (end == std::string_view::npos) end = rest.size();
      const std::string_view entry = rest.substr(at, end - at);
      at = end;
      any = true;
      int t = 0, q = 0;
      if (!ParseEntry(entry, t, q)) return Error(TopicProblemKind::BadQuestion, entry.substr(0, 40));
      // This test has to come before the flag is looked up, since it keeps the index below within
      // the array.
      if (t < 1 || t > TicketCount || q < 1 || q > QuestionsPerTicket) {
        list.skipped.push_back({TopicProblemKind::UnknownQuestion, line, std::string(entry)});
        continue;
      }
      // With 20 questions to a ticket, 3-5 has the index 2 * 20 + 4 = 44.
      bool& seen = listed[static_cast<std::size_t>((t - 1) * QuestionsPerTicket + (q - 1))];
      // The first mention keeps its place in the topic's order; later ones are only noted.
      if (seen) {
        list.skipped.push_back({TopicProblemKind::RepeatedQuestion, line, std::string(entry)});
        continue;
      }
      seen = true;
      topic.questions.push_back({t, q});
    }
    if (!any) return Error(TopicProblemKind::NoQuestions, name);
    if (!topic.questions.empty()) list.topics.push_back(std::move(topic));
  }
};

// A detail as UTF-8 for a message: CP1251 by its table, control bytes as '?'.
std::string Printable(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes are replaced before the table is asked, so a NUL or CR in a damaged line
    // cannot break up the message.
    const char16_t unit = byte < 0x20 || byte == 0x7F ? u'?' : Cp1251Unit(byte);
    if (unit < 0x80) {
      out += static_cast<char>(unit);
    } else if (unit < 0x800) {
      // Two bytes hold up to 11 bits: U+042F gives 0xD0 0xAF. Units from 0x800 up, such as U+2116,
      // take the three-byte form below: 0xE2 0x84 0x96.
      out += static_cast<char>(0xC0 | (unit >> 6));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (unit >> 12));
      out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return out;
}

}  // namespace

TopicList ParseTopics(std::string_view bytes) {
  TopicList list;
  list.present = true;
  std::size_t at = 0;
  int line = 0;
  std::string_view text;
  while (NextLine(bytes, at, text)) {
    if (++line > static_cast<int>(LargestTopicCount)) {
      list.errors.push_back({TopicProblemKind::TooManyTopics, line, {}});
      break;
    }
    LineParser{list, line}.Parse(text);
  }
  // Topics are cleared only after the loop, so that the errors of all lines read are gathered
  // first. errors and skipped stay for the report.
  if (list.damaged()) list.topics.clear();
  return list;
}

TopicList LoadTopics(const char* path) {
  const SmallFile file = ReadSmallFile(path, LargestTopicsFile);
  TopicList list;
  switch (file.state) {
    case SmallFileState::Read:
      return ParseTopics(file.bytes);
    case SmallFileState::Absent:
      return list;
    case SmallFileState::NotAFile:
      list.errors.push_back({TopicProblemKind::NotAFile, 0, {}});
      break;
    case SmallFileState::TooLarge:
      list.errors.push_back({TopicProblemKind::TooLarge, 0, {}});
      break;
    case SmallFileState::Unreadable:
      list.errors.push_back({TopicProblemKind::Unreadable, 0, {}});
      break;
  }
  list.present = true;
  return list;
}

TopicList LoadContentTopics(std::string* path) {
  WCHAR wide[MAX_PATH];
  char utf8[4 * MAX_PATH + 4];
  // Cleared first, so the caller finds an empty path when none could be built.
  if (path) path->clear();
  if (!ContentPath(wide, TopicsFileTail) || WideToUtf8(wide, utf8, sizeof utf8) < 0) return {};
  // Set before the file is read, so a message can name the file even when reading it fails.
  if (path) *path = utf8;
  return LoadTopics(utf8);
}

std::string DescribeTopicProblem(const TopicProblem& problem) {
  const std::string d = Printable(problem.detail);
  switch (problem.kind) {
    case TopicProblemKind::NotAFile:
      return "not a regular file: the topics cannot be read";
    case TopicProblemKind::Unreadable:
      return "cannot be read: the topics are not used";
    case TopicProblemKind::TooLarge:
      // 1024 * 1024 / 1024 gives "larger than 1024 KiB".
      return "larger than " + std::to_string(LargestTopicsFile / 1024) +
             " KiB: the topics are not used";
    case TopicProblemKind::TooManyTopics:
      return "more than " + std::to_string(LargestTopicCount) + " topics: the topics are not used";
    case TopicProblemKind::EmptyLine:
      return "an empty line: each line is one topic";
    case TopicProblemKind::NoTab:
      return "no TAB between the topic's name and its questions: \"" + d + "\"";
    case TopicProblemKind::EmptyName:
      return "a topic without a name";
    case TopicProblemKind::LongName:
      // The dots stand for the rest of the name, of which CheckName kept 40 bytes. CP1251 has one
      // byte per character, so the cut splits none.
      return "a topic name of " + std::to_string(TopicNameSize) + " bytes or more: \"" + d +
             "...\"";
    case TopicProblemKind::ControlInName:
      return "a control character (NUL, CR or another below 0x20) in the topic name \"" + d +
             "\"";
    case TopicProblemKind::UndefinedByte:
      return "byte 0x98 in the topic name \"" + d + "\": not a CP1251 text";
    case TopicProblemKind::NoQuestions:
      return "the topic \"" + d + "\" has no questions";
    case TopicProblemKind::BadQuestion:
      return "\"" + d + "\" is not a question written as ticket-question";
    case TopicProblemKind::UnknownQuestion:
      // The ranges are written out in this text, so a change of TicketCount or QuestionsPerTicket
      // has to be made here as well.
      return "question " + d + " does not exist (tickets 1-40, questions 1-20)";
    case TopicProblemKind::RepeatedQuestion:
      return "question " + d + " is listed twice in this topic";
  }
  return "unknown problem";
}
