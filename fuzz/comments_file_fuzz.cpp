// The comments file through LoadComments.
#include <cstring>

#include "bank/comments.h"
#include "bank/question_bank.h"
#include "fuzz_content_folder.h"
#include "platform/headless/headless_device.h"

// Puts the input on disk as the comments file, loads it over prefilled question slots, then checks
// that every slot ends within its field and widens one character per byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzFolder();
  WriteFuzzFile("Texts/comments.txt", data, size);
  // Clears earlier message boxes, so the count at the end belongs to this load alone.
  ResetHeadlessDevice();
  // The bank outlives one input; these five bytes carry no terminator of their own.
  for (int t = 1; t <= TicketCount; ++t)
    for (int q = 1; q <= QuestionsPerTicket; ++q) std::memset(QuestionBank[t][q].comment, 'x', 5);

  LoadComments();

  for (int t = 0; t <= TicketCount; ++t)
    for (int q = 0; q <= QuestionsPerTicket; ++q) {
      const char* comment = QuestionBank[t][q].comment;
      FUZZ_CHECK(strnlen(comment, CommentFieldSize) < CommentFieldSize);
      // Tickets and questions count from 1, so index 0 must stay empty.
      if (t == 0 || q == 0) FUZZ_CHECK(comment[0] == 0);
      WCHAR wide[CommentFieldSize];
      Cp1251ToWide(comment, wide, CommentFieldSize);
      FUZZ_CHECK(WideLength(wide) == std::strlen(comment));
    }
  // The file is there: at most the one report of comments too long.
  FUZZ_CHECK(Device().messageBoxes.size() <= 1);
  return 0;
}
