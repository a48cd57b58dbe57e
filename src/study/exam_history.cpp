// history.dat: the finished exams, twelve bytes each, the oldest dropped past 100.
#include "study/exam_history.h"

#include <string>

#include "bank/question_bank.h"
#include "bank/small_file.h"
#include "platform/win.h"
#include "study/done_table.h"
#include "study/exam_rules.h"
#include "study/study_state.h"

namespace {

// Stores finished exams oldest first in a file that is rewritten whole for each new one.
// FinishedExamResult builds a result from the exam sheet, so it has to run before the study is
// reset; AppendExamHistory reads the file, adds the result at the end and saves. No copy stays in
// memory between calls. LastTicketResults relies on the order of the entries to find the latest
// exam on a ticket.
constexpr int LargestFile = ExamHistorySize * ExamRecordSize;
// The handheld's exam, which judges nothing itself, counts as passed with this many.
constexpr int HandheldErrorsAllowed = 2;

bool InRange(int v, int least, int most) { return v >= least && v <= most; }

// A history that cannot be stored is told now, and not again at the session
// end, as the exam's mistakes are: the progress itself is saved apart.
bool SaveHistory(const ExamHistoryRecord& history) {
  std::uint8_t bytes[LargestFile];
  for (int i = 0; i < history.count; ++i)
    WriteExamRecord(history.entries[i], bytes + i * ExamRecordSize);
  // Only the filled part of the buffer is written: three exams make a file of 36 bytes.
  if (SaveProgressFile(HistoryFileTail, bytes,
                       static_cast<std::size_t>(history.count) * ExamRecordSize))
    return true;
  ReportProgressFileFailure(HistoryFileTail);
  return false;
}

}  // namespace

void WriteExamRecord(const ExamResult& r, std::uint8_t* b) {
  b[0] = static_cast<std::uint8_t>(r.year & 0xFF);
  b[1] = static_cast<std::uint8_t>(r.year >> 8);
  b[2] = r.month;
  b[3] = r.day;
  b[4] = r.hour;
  b[5] = r.minute;
  b[6] = r.second;
  b[7] = r.todaysRules;
  b[8] = r.right;
  b[9] = r.asked;
  b[10] = r.passed;
  b[11] = r.ticket;
}

// Checks the ranges before touching out. The day is not checked against its month, and a ticket
// other than 0 is accepted only under today's rules.
bool ReadExamRecord(const std::uint8_t* b, ExamResult* out) {
  ExamResult r{};
  r.year = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  r.month = b[2];
  r.day = b[3];
  r.hour = b[4];
  r.minute = b[5];
  r.second = b[6];
  r.todaysRules = b[7];
  r.right = b[8];
  r.asked = b[9];
  r.passed = b[10];
  r.ticket = b[11];
  const bool whole = InRange(r.year, 1601, 30827) && InRange(r.month, 1, 12) &&
                     InRange(r.day, 1, 31) && InRange(r.hour, 0, 23) && InRange(r.minute, 0, 59) &&
                     InRange(r.second, 0, 59) && InRange(r.todaysRules, 0, 1) &&
                     InRange(r.asked, r.todaysRules ? 1 : ExamLength, LongestExamLength) &&
                     r.right <= r.asked && InRange(r.passed, 0, 1) &&
                     InRange(r.ticket, 0, r.todaysRules ? TicketCount : 0);
  if (whole) *out = r;
  return whole;
}

ExamHistoryRecord ReadExamHistory() {
  ExamHistoryRecord history{};
  WCHAR path[MAX_PATH];
  char utf8[4 * MAX_PATH + 4];
  if (!ProgressFilePath(path, HistoryFileTail) || WideToUtf8(path, utf8, sizeof utf8) < 0)
    return history;
  const SmallFile file = ReadOwnSmallFile(utf8, LargestFile);
  if (file.state == SmallFileState::Absent) return history;
  // Set ahead of the checks so that each early return below carries it, with no entries. An empty
  // file passes them and gives an empty, undamaged history.
  history.damaged = true;
  if (file.state != SmallFileState::Read || file.bytes.size() % ExamRecordSize != 0) return history;
  ExamHistoryRecord read{};
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.bytes.data());
  // The loop does not compare count with ExamHistorySize; the LargestFile limit given to the read
  // has to keep it within entries.
  for (std::size_t at = 0; at < file.bytes.size(); at += ExamRecordSize)
    if (!ReadExamRecord(bytes + at, &read.entries[read.count++])) return history;
  return read;
}

// A damaged history comes back empty, so the save then replaces that file with the new exam alone.
bool AppendExamHistory(const ExamResult& result) {
  ExamHistoryRecord history = ReadExamHistory();
  if (history.count == ExamHistorySize) {
    // Entry 0, the oldest, is overwritten and the rest move down one, which frees the last place
    // for the new result.
    for (int i = 1; i < ExamHistorySize; ++i) history.entries[i - 1] = history.entries[i];
    --history.count;
  }
  history.entries[history.count++] = result;
  return SaveHistory(history);
}

ExamResult FinishedExamResult() {
  ExamResult r{};
  SYSTEMTIME now{};
  GetSystemTime(&now);
  r.year = now.wYear;
  r.month = static_cast<std::uint8_t>(now.wMonth);
  r.day = static_cast<std::uint8_t>(now.wDay);
  r.hour = static_cast<std::uint8_t>(now.wHour);
  r.minute = static_cast<std::uint8_t>(now.wMinute);
  r.second = static_cast<std::uint8_t>(now.wSecond);
  const int asked = RulesExam.running ? RulesExamAsked() : ExamLength;
  int right = 0;
  // An unanswered question adds nothing to right and so counts as an error below.
  for (int i = 1; i <= ExamSheetLength(); ++i)
    right += ExamSheet[i].answered != 0 && ExamSheet[i].chosen == ExamSheet[i].right;
  r.todaysRules = RulesExam.running ? 1 : 0;
  r.ticket = static_cast<std::uint8_t>(RulesExam.running ? RulesExam.ticket : 0);
  r.right = static_cast<std::uint8_t>(right);
  r.asked = static_cast<std::uint8_t>(asked);
  // The handheld's exam passes with 18 right of 20, two errors, and fails with 17.
  r.passed = RulesExam.running ? JudgeRulesExam() == RulesVerdict::Passed
                               : asked - right <= HandheldErrorsAllowed;
  return r;
}

// A later entry overwrites an earlier one for the same ticket, by place in the history and not by
// comparing dates. A ticket without an exam keeps a zero result, recognisable by asked being 0,
// which ReadExamRecord refuses in a stored one.
TicketResultsRecord LastTicketResults(const ExamHistoryRecord& history) {
  TicketResultsRecord results{};
  for (int i = 0; i < history.count; ++i) {
    const ExamResult& r = history.entries[i];
    if (r.todaysRules == 1 && r.ticket >= 1 && r.ticket <= TicketCount) results.last[r.ticket] = r;
  }
  return results;
}
