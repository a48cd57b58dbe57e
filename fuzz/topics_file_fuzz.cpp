// Texts/topics.txt through LoadContentTopics: whatever the file holds, what
// comes out is a usable list of topics, or none with the damage named.
#include <set>
#include <string>
#include <utility>

#include "bank/question_bank.h"
#include "bank/topics.h"
#include "fuzz_content_folder.h"
#include "platform/headless/headless_device.h"

// Stores the input as the topics file, loads it and checks the list by its limits, without parsing
// the file a second time. Problems must point at lines the file has.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzFolder();
  WriteFuzzFile("Texts/topics.txt", data, size);
  ResetHeadlessDevice();

  const TopicList list = LoadContentTopics();

  FUZZ_CHECK(list.present);
  FUZZ_CHECK(!list.damaged() || list.topics.empty());
  FUZZ_CHECK(list.topics.size() <= LargestTopicCount);
  long long lines = 0;
  for (std::size_t i = 0; i < size; ++i) lines += data[i] == '\n';
  // A last line without a line end counts too: "a", line end, "b" makes 2 lines, "a", line end
  // makes 1, an empty file 0.
  if (size > 0 && data[size - 1] != '\n') ++lines;
  for (const Topic& topic : list.topics) {
    FUZZ_CHECK(!topic.name.empty() && topic.name.size() < TopicNameSize);
    for (char c : topic.name) {
      // Where char is signed, bytes from 0x80 up would be negative and fail the lower bound.
      const auto byte = static_cast<unsigned char>(c);
      FUZZ_CHECK(byte >= 0x20 && byte != 0x7F && byte != 0x98);
    }
    FUZZ_CHECK(!topic.questions.empty());
    std::set<std::pair<int, int>> seen;
    for (const TopicQuestion& q : topic.questions) {
      FUZZ_CHECK(q.ticket >= 1 && q.ticket <= TicketCount);
      FUZZ_CHECK(q.question >= 1 && q.question <= QuestionsPerTicket);
      // The set is new for each topic, so a question may return in another topic but not twice in
      // one.
      FUZZ_CHECK(seen.insert({q.ticket, q.question}).second);
    }
  }
  for (const auto* problems : {&list.errors, &list.skipped})
    for (const TopicProblem& p : *problems) {
      FUZZ_CHECK(p.line >= 0 && p.line <= lines);
      FUZZ_CHECK(!DescribeTopicProblem(p).empty());
    }
  FUZZ_CHECK(Device().messageBoxes.empty());
  return 0;
}
