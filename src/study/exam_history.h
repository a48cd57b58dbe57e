// The finished exams, kept in history.dat beside result.dat: one fixed-size
// record an exam, the newest last, at most the last 100.
#pragma once

#include <cstdint>

#include "bank/question_bank.h"

struct ExamResult {
  std::uint16_t year;  // the end of the exam, UTC
  std::uint8_t month, day, hour, minute, second;
  std::uint8_t todaysRules;  // 1: today's exam, 0: the handheld's
  std::uint8_t right;        // right answers
  std::uint8_t asked;        // questions asked: 20, or 20, 25 or 30 in today's exam
  std::uint8_t passed;       // 1 or 0
  std::uint8_t ticket;       // today's exam: its ticket, 1..40; 0 otherwise
  bool operator==(const ExamResult&) const = default;
};

constexpr int ExamHistorySize = 100;
// The file: records of ExamRecordSize bytes, nothing else. Year little-endian
// (2 bytes), month, day, hour, minute, second, rules, right, asked, passed, then
// the ticket of today's exam (0 for the handheld's exam, and in records written
// before today's exam kept its ticket, when the byte only rounded the record to 12).
constexpr int ExamRecordSize = 12;
constexpr const char* HistoryFileTail = "\\history.dat";

struct ExamHistoryRecord {
  int count;  // 0..100
  ExamResult entries[ExamHistorySize];
  bool damaged;  // the file was there but not a whole history: counted as empty
};

// Reads history.dat with bounded reads. A missing file is an empty history, as
// is one reached through a link another user made or in a folder others may
// change (OpenOwnRegularFile); a damaged one (a size not a whole number of
// records, more than 100 of them, a field out of its range, not a file) is
// empty and marked damaged.
ExamHistoryRecord ReadExamHistory();
// Appends one exam, dropping the oldest beyond 100, and replaces history.dat
// whole; a damaged file is replaced by the new record alone. False when the
// file could not be written, which is then told on standard error at once.
bool AppendExamHistory(const ExamResult& result);
// The exam that has just finished, as its record: the sheet, the rules and the
// wall clock now. The handheld's exam is passed with at most two errors; today's
// counts the questions it asked (RulesExamAsked) and keeps its ticket.
ExamResult FinishedExamResult();

// The last result of today's exam on each ticket: entry t (1..40) of last,
// with asked 0 where the history holds none.
struct TicketResultsRecord {
  ExamResult last[TicketCount + 1];
};
TicketResultsRecord LastTicketResults(const ExamHistoryRecord& history);

// The history as bytes and back, for the file and its tests.
void WriteExamRecord(const ExamResult& result, std::uint8_t* bytes);
bool ReadExamRecord(const std::uint8_t* bytes, ExamResult* result);
