// A question file through LoadQuestion, in each mode, shuffled or not.
#include <cstring>
#include <string>

#include "bank/question_bank.h"
#include "bank/question_loader.h"
#include "fuzz_content_folder.h"
#include "platform/headless/headless_device.h"
#include "settings/settings.h"
#include "study/screen_records.h"
#include "study/study_state.h"

// Takes three bytes for ticket, question and flags, stores the rest as that question's file and
// loads it. LoadQuestion has no arguments, so the study state must be set before the call. The
// checks cover the loaded record, the right slot and the cursor, then the conversion of each text
// to wide characters.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzFolder();
  FuzzInput in(data, size);
  int t = in.Byte() % TicketCount + 1;
  int q = in.Byte() % QuestionsPerTicket + 1;
  std::uint8_t flags = in.Byte();
  std::string name = "Texts/" + std::to_string(t) + "-" + std::to_string(q) + ".txt";
  WriteFuzzFile(name, in.Rest(), in.RestSize());

  ResetHeadlessDevice();
  Settings.nShuffle = flags & 1;
  StudyState = {};
  StudyState.DataReady = 1;
  // Bits 1 and 2 choose the mode: 2 is Exam, 4 is Idle, 0 and 6 are Training. Flags of 3 give
  // nShuffle 1, Exam and index 1.
  StudyState.Mode = (flags & 6) == 2 ? Exam : (flags & 6) == 4 ? Idle : Training;
  StudyState.ExamIndex = (flags >> 3) % ExamLength + 1;
  ExamSheet[StudyState.ExamIndex] = {t, q, 0, KeyOf(t, q), 0};
  StudyState.CurrentTicket = static_cast<std::uint16_t>(t);
  StudyState.CurrentQuestion = static_cast<std::uint16_t>(q);
  RightSlot = 0;
  // Starts off zero so that the check for 0 below proves the load reset it.
  TheAnswerCursor.selected = 3;

  LoadQuestion();

  const QuestionRecord& r = QuestionBank[t][q];
  // strnlen returns TextFieldSize when it finds no terminator, so the strict comparison proves the
  // text ends inside its field.
  FUZZ_CHECK(strnlen(r.text, TextFieldSize) < TextFieldSize);
  for (int k = 0; k <= AnswerSlots; ++k)
    FUZZ_CHECK(strnlen(r.answers[k], TextFieldSize) < TextFieldSize);
  FUZZ_CHECK(r.answers[0][0] == 0);
  FUZZ_CHECK(WideLength(r.picture) < MAX_PATH);
  FUZZ_CHECK(r.ticket == t && r.question == q);
  FUZZ_CHECK(TheAnswerCursor.selected == 0);
  if (StudyState.Mode == Training)
    FUZZ_CHECK(RightSlot >= 1 && RightSlot <= AnswerSlots);
  else
    FUZZ_CHECK(RightSlot == 0);
  // What the painter hands to the window side converts whole.
  WCHAR wide[TextFieldSize];
  Cp1251ToWide(r.text, wide, TextFieldSize);
  FUZZ_CHECK(WideLength(wide) == std::strlen(r.text));
  for (int k = 1; k <= AnswerSlots; ++k) {
    Cp1251ToWide(r.answers[k], wide, TextFieldSize);
    FUZZ_CHECK(WideLength(wide) == std::strlen(r.answers[k]));
  }
  return 0;
}
