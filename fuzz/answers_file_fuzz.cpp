// answers.dat through LoadAnswerMemory, then one answer counted and the file
// saved by SaveAnswerMemory.
#include <cstring>
#include <string>

#include "fuzz_content_folder.h"
#include "platform/headless/headless_device.h"
#include "study/answer_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzFolder();
  WriteFuzzFile("answers.dat", data, size);
  ResetHeadlessDevice();

  LoadAnswerMemory();

  // 800 whole records, each within its ranges, are the memory and read back to
  // the same bytes; anything else is empty, damaged and named in one box.
  bool valid = size == static_cast<std::size_t>(QuestionCount) * AnswerRecordSize;
  for (std::size_t at = 0; valid && at < size; at += AnswerRecordSize) {
    AnswerRecord r{};
    valid = ReadAnswerRecord(data + at, &r);
  }
  FUZZ_CHECK(AnswerMemory.damaged == !valid);
  FUZZ_CHECK(Device().messageBoxes.size() == (valid ? 0u : 1u));
  for (int i = 1; i <= QuestionCount; ++i) {
    const AnswerRecord& r = AnswerMemory.entries[i];
    FUZZ_CHECK(r.right <= r.answered);
    FUZZ_CHECK(r.answered == 0 || (r.state.stability > 0 && r.state.difficulty >= 1));
    FUZZ_CHECK(RecallAt(r, AnswerMomentNow()) >= 0 && RecallAt(r, AnswerMomentNow()) <= 1);
    std::uint8_t bytes[AnswerRecordSize];
    WriteAnswerRecord(r, bytes);
    if (valid)
      FUZZ_CHECK(std::memcmp(bytes, data + (i - 1) * AnswerRecordSize, AnswerRecordSize) == 0);
    else
      FUZZ_CHECK(r == AnswerRecord{});
  }

  const AnswerRecord before = AnswerMemory.entries[DoneIndex(7, 3)];
  RememberAnswer(7, 3, size % 2 == 0);
  SaveAnswerMemory();
  LoadAnswerMemory();
  FUZZ_CHECK(!AnswerMemory.damaged);
  FUZZ_CHECK(AnswerMemory.entries[DoneIndex(7, 3)].answered ==
             (before.answered == UINT16_MAX ? 32768 : before.answered + 1));
  return 0;
}
