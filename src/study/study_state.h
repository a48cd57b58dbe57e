// What the program is doing: mode, position, exam sheet.
#pragma once

#include "platform/win.h"

enum StudyMode : std::int32_t { Idle = 0, Training = 1, Exam = 2 };

struct StudyStateRecord {
  StudyMode Mode;
  std::uint16_t CurrentTicket;
  std::uint16_t CurrentQuestion;
  std::int32_t ExamIndex;
  std::int32_t ElapsedSeconds;
  std::int32_t SheetBuilt;
  std::int32_t DataReady;
};
extern StudyStateRecord StudyState;

constexpr int ExamLength = 20;
// Today's exam adds at most two blocks of five to its twenty (study/exam_rules.h).
constexpr int LongestExamLength = 30;

struct ExamEntry {
  std::int32_t ticket;
  std::int32_t question;
  std::int32_t chosen;  // slot tapped, 1..5; 0 while unanswered
  std::int32_t right;   // right slot from the key, 1..5
  std::uint8_t answered;
};
// Entries 1..20, or 1..30 in today's exam; entry 0 is never used, and entries
// past the exam's length stay 0.
extern ExamEntry ExamSheet[LongestExamLength + 1];

// Back to Idle: releases drawn but unanswered exam questions, clears the sheet,
// the position and the answer cursor's selection.
void ResetStudy();
