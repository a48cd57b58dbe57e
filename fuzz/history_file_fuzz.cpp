// history.dat through ReadExamHistory, then one exam appended by AppendExamHistory.
#include <cstring>
#include <string>

#include "fuzz_content_folder.h"
#include "platform/headless/headless_device.h"
#include "study/exam_history.h"
#include "study/study_state.h"

// Stores the input as history.dat, reads it and holds the result against a validity test made here
// from the raw bytes. It then appends one fixed exam and reads again, so the second read shows
// what the append stored, even over a damaged file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzFolder();
  WriteFuzzFile("history.dat", data, size);
  ResetHeadlessDevice();

  const ExamHistoryRecord read = ReadExamHistory();

  // Whole records of fields within their ranges, at most 100; anything else is
  // an empty, damaged history.
  bool valid = size % ExamRecordSize == 0 && size <= ExamHistorySize * ExamRecordSize;
  for (std::size_t at = 0; valid && at < size; at += ExamRecordSize) {
    ExamResult r{};
    valid = ReadExamRecord(data + at, &r);
  }
  // An empty file is valid: 0 is a multiple of the record size and the loop never runs, so it must
  // read as undamaged.
  FUZZ_CHECK(read.damaged == !valid && (size > 0 || !read.damaged));
  FUZZ_CHECK(read.count == (valid ? static_cast<int>(size / ExamRecordSize) : 0));
  for (int i = 0; i < read.count; ++i) {
    const ExamResult& r = read.entries[i];
    FUZZ_CHECK(r.right <= r.asked && r.asked >= ExamLength && r.asked <= LongestExamLength);
    std::uint8_t bytes[ExamRecordSize];
    WriteExamRecord(r, bytes);
    FUZZ_CHECK(std::memcmp(bytes, data + i * ExamRecordSize, ExamRecordSize) == 0);
  }

  const ExamResult added{2026, 12, 19, 1, 2, 3, 1, 25, 25, 1};
  FUZZ_CHECK(AppendExamHistory(added));
  const ExamHistoryRecord after = ReadExamHistory();
  FUZZ_CHECK(!after.damaged);
  // A full history keeps its count, so an earlier exam gives way; a damaged one counted 0 and must
  // now hold 1.
  FUZZ_CHECK(after.count == (read.count == ExamHistorySize ? ExamHistorySize : read.count + 1));
  FUZZ_CHECK(after.entries[after.count - 1] == added);
  FUZZ_CHECK(Device().messageBoxes.empty());
  return 0;
}
