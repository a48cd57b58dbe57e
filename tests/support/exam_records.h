// The exam history's file as tests write it: the records of results one after
// another, each as the program stores it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "study/exam_history.h"

inline std::string ExamHistoryBytes(const std::vector<ExamResult>& results) {
  std::string bytes;
  for (const ExamResult& r : results) {
    std::uint8_t record[ExamRecordSize];
    WriteExamRecord(r, record);
    bytes.append(reinterpret_cast<const char*>(record), ExamRecordSize);
  }
  return bytes;
}
