// result.dat through LoadDoneTable, and back through SaveDoneTable.
#include <cstring>
#include <string>

#include "fuzz_content_folder.h"
#include "platform/headless/headless_device.h"
#include "study/done_table.h"
#include "study/study_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzFolder();
  WriteFuzzFile("result.dat", data, size);
  ResetHeadlessDevice();
  StudyState = {};
  std::memset(DoneTable, 0, sizeof DoneTable);

  LoadDoneTable();

  int open = 0;
  FUZZ_CHECK(DoneTable[0] == 0);
  for (int i = 1; i <= QuestionCount; ++i) {
    // A byte read as done unless it is 0; past the end of a short file, done.
    std::uint8_t expected = static_cast<std::size_t>(i) <= size ? data[i - 1] != 0 : 1;
    FUZZ_CHECK(DoneTable[i] == expected);
    open += DoneTable[i] == 0;
  }
  FUZZ_CHECK(CountOpenQuestions() == open);

  SaveDoneTable();
  std::string stored = ReadFuzzFile("result.dat");
  FUZZ_CHECK(stored.size() == QuestionCount);
  for (int i = 1; i <= QuestionCount; ++i)
    FUZZ_CHECK(static_cast<std::uint8_t>(stored[i - 1]) == DoneTable[i]);
  FUZZ_CHECK(Device().messageBoxes.empty());
  return 0;
}
