// mistakes.dat through LoadExamMistakes, then sent back into training and stored
// empty by RepeatExamMistakes.
#include <cstring>
#include <string>

#include "fuzz_content_folder.h"
#include "platform/headless/headless_device.h"
#include "study/done_table.h"
#include "study/exam_mistakes.h"
#include "study/study_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzFolder();
  WriteFuzzFile("mistakes.dat", data, size);
  ResetHeadlessDevice();
  std::memset(DoneTable, 1, sizeof DoneTable);

  LoadExamMistakes();

  // Whole records of questions in the table, at most twenty; anything else is none.
  bool valid = size % 2 == 0 && size <= 40;
  for (std::size_t i = 0; valid && i < size; i += 2)
    valid = data[i] >= 1 && data[i] <= 40 && data[i + 1] >= 1 && data[i + 1] <= 20;
  FUZZ_CHECK(ExamMistakes.count == (valid ? static_cast<int>(size / 2) : 0));
  for (int i = 0; i < ExamMistakes.count; ++i) {
    FUZZ_CHECK(ExamMistakes.entries[i].ticket == data[2 * i]);
    FUZZ_CHECK(ExamMistakes.entries[i].question == data[2 * i + 1]);
  }

  const int listed = ExamMistakes.count;
  RepeatExamMistakes();
  int open = 0;
  for (int i = 1; i <= QuestionCount; ++i) open += DoneTable[i] == 0;
  FUZZ_CHECK(open <= listed);
  FUZZ_CHECK(listed == 0 || open >= 1);
  FUZZ_CHECK(ExamMistakes.count == 0);
  FUZZ_CHECK(ReadFuzzFile("mistakes.dat").empty());
  FUZZ_CHECK(Device().messageBoxes.empty());
  return 0;
}
