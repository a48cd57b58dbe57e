// What the learner did with each question, kept in answers.dat beside
// result.dat: times answered and right, the last answer's moment and result,
// and the recall model's state. The first answer each time a question is
// shown counts, in every mode.
#pragma once

#include <cstdint>

#include "study/done_table.h"
#include "study/pass_chance.h"
#include "study/recall_model.h"

struct AnswerRecord {
  std::uint16_t answered;    // times answered; 0: never, and every field 0
  std::uint16_t right;       // of those, right
  std::uint32_t lastMoment;  // the last answer, seconds since 1970-01-01 UTC
  std::uint8_t lastRight;    // the last answer was right (1) or wrong (0)
  FsrsState state;
  bool operator==(const AnswerRecord&) const = default;
};

// The chance of a right answer counted for a question never answered.
inline constexpr double NeverAnsweredRecall = 0.5;

// The record after an answer at moment; the model's same-day rule applies to
// an answer on the calendar day (UTC) of the one before.
AnswerRecord AfterAnswer(const AnswerRecord& record, bool right, std::uint32_t moment);
// The predicted chance of a right answer at moment.
double RecallAt(const AnswerRecord& record, std::uint32_t moment);

// Records 1..800 in the done table's order (index 0 unused).
struct AnswerMemoryRecord {
  AnswerRecord entries[QuestionCount + 1];
  bool changed;  // an answer was counted since the file was read
  bool damaged;  // the file was there but not whole: counted as empty
  // The showing whose answer has counted: QuestionLoads then, and the question.
  std::uint32_t countedLoad;
  int countedTicket, countedQuestion;
};
extern AnswerMemoryRecord AnswerMemory;

// Each question's predicted chance of a right answer at moment, from the
// memory (NeverAnsweredRecall for a question never answered).
RecallTable RecallTableAt(std::uint32_t moment);
// The questions never answered.
int CountNeverAnswered();

// The wall clock now, in the records' seconds.
std::uint32_t AnswerMomentNow();
// Counts the first answer to the question since it was last loaded (taps again
// on the same showing do not count), at the wall clock's moment.
void RememberAnswer(int ticket, int question, bool right);
// Whether an answer to the question on the screen has counted since it was loaded.
bool AnsweredThisShowing(int ticket, int question);

// Reads answers.dat with bounded reads. A missing file is an empty memory, as
// is one of someone else's choosing (OpenOwnRegularFile); a damaged one (not
// 800 whole records, not a file) is empty, named in one box and marked damaged.
void LoadAnswerMemory();
// Replaces answers.dat whole when an answer was counted since it was read. A
// file that cannot be written is told on standard error at once.
void SaveAnswerMemory();

// The file: 800 records of AnswerRecordSize bytes, ticket 1 question 1 first.
// answered (2 bytes, low first), right (2), the last moment (4), the last
// result (1), a 0 byte, difficulty x 1000 (2), stability x 10000 (4).
constexpr int AnswerRecordSize = 16;
constexpr const char* AnswersFileTail = "\\answers.dat";
void WriteAnswerRecord(const AnswerRecord& record, std::uint8_t* bytes);
bool ReadAnswerRecord(const std::uint8_t* bytes, AnswerRecord* record);
