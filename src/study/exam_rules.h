// The exam by today's rules (option nExamRules): the twenty questions of one
// ticket in four blocks of five, an extra block of five for a single error in
// a block, and a verdict.
#pragma once

#include "study/study_state.h"

constexpr int ExamBlockSize = 5;
constexpr int ExamBlockCount = ExamLength / ExamBlockSize;  // questions 1-5, 6-10, 11-15, 16-20
constexpr int MostExtraBlocks = (LongestExamLength - ExamLength) / ExamBlockSize;
constexpr int RulesExamMinutes = 20;
constexpr int ExtraBlockMinutes = 5;  // added to the limit for each extra block

// How today's exam ended, or that it has not failed yet.
enum class RulesVerdict : std::int32_t {
  Open,          // running and not failed
  Passed,        // every question answered within the limits
  TwoInBlock,    // a second error in one block
  ThirdError,    // a third error in all
  ErrorInExtra,  // an error in an extra block
  TimeOver,      // the time ran out with questions unanswered
  Ended,         // finished by the user with questions unanswered
};

struct RulesExamRecord {
  std::int32_t running;  // 1 from the draw until the reset
  std::int32_t ticket;   // the ticket of entries 1..20
  std::int32_t length;   // entries on the sheet: 20, 25 or 30
  std::int32_t errors;   // wrong answers so far
  std::int32_t blockErrors[ExamBlockCount];
  std::int32_t extraBlocks;
  RulesVerdict failure;      // set by the answer that fails the exam
  std::int32_t failedBlock;  // with TwoInBlock: the block, 0..3
};
extern RulesExamRecord RulesExam;

// The entries of the exam in progress: 20, or today's exam's length.
int ExamSheetLength();
// The questions today's exam asked: every entry of its sheet, but for an exam
// failed at once, which asked only those answered before it failed.
int RulesExamAsked();
// The exam's limit in minutes: time_max, or 20 and 5 for each extra block.
std::int32_t ExamMinutes();
// Draws today's exam: the 20 questions of ticket (1..40), or of a random
// ticket whose 20 question files are all there (another ticket while one is
// not) with 0. The done table is not touched. False, after saying so, when the
// ticket, or with 0 every ticket, lacks a question file.
bool BuildRulesExamSheet(int ticket = 0);
// After a wrong answer at entry index: an extra block, or the exam failed.
// True when it added an extra block.
bool CountRulesError(int index);
// The notice of an extra block, in a message box: its cells are on the strip.
void AnnounceExtraBlock();
// The window title of today's exam: the time left, the question and the
// questions on the sheet, "19:59 (7 из 20)".
void FormatRulesClockTitle(WCHAR* title, int size);

// Tickets whose 20 question files are all there, for "Билеты...".
bool TicketWhole(int ticket);
// Whether some ticket was whole when last looked (at start-up and whenever the
// tickets are listed); looking at every file on each menu update would be slow.
bool AnyTicketWhole();
void LookForWholeTickets();

// How an entry of today's exam stands, for the answer strip.
enum class StripCell { Open, Right, Wrong };
StripCell StripCellOf(int index);
// The verdict as the exam stands now.
RulesVerdict JudgeRulesExam();
// The report of today's exam, line by line, with the entry a line opens in
// training (a wrong answer's line; 0 for the others).
constexpr int RulesReportLineCount = 8 + LongestExamLength;
constexpr int RulesReportLineSize = 160;
struct RulesReportRecord {
  int count;
  char lines[RulesReportLineCount][RulesReportLineSize];  // CP1251
  std::int32_t entries[RulesReportLineCount];
};
extern RulesReportRecord RulesReport;
void BuildRulesExamReport();
// Shows the report in its dialog ("Результат экзамена"); the entry the learner
// chose to open in training, or 0.
int ShowRulesExamReport();
