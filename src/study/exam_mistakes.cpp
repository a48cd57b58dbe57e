// The exam's mistakes and their file mistakes.dat: two bytes a question
// (ticket, question), at most 20 questions, no header.
#include "study/exam_mistakes.h"

#include <cstdio>

#include "bank/question_bank.h"
#include "study/done_table.h"
#include "study/exam_rules.h"

ExamMistakesRecord ExamMistakes = {};

namespace {

constexpr int RecordSize = 2;
constexpr int LargestFile = ExamLength * RecordSize;

bool ValidMistake(int ticket, int question) {
  return ticket >= 1 && ticket <= TicketCount && question >= 1 && question <= QuestionsPerTicket;
}

// Writes the list. A folder in the file's place (an empty one: nothing of the
// user's is lost) is taken away so that the list can be stored. A list that
// cannot be stored is told once, now, on standard error, with no box: the list
// only helps training, so it does not count among the failed saves of the
// session end.
void WriteExamMistakes() {
  std::uint8_t bytes[LargestFile];
  for (int i = 0; i < ExamMistakes.count; ++i) {
    bytes[i * RecordSize] = ExamMistakes.entries[i].ticket;
    bytes[i * RecordSize + 1] = ExamMistakes.entries[i].question;
  }
  const std::size_t size = static_cast<std::size_t>(ExamMistakes.count) * RecordSize;
  if (SaveProgressFile(MistakesFileTail, bytes, size)) return;
  WCHAR path[MAX_PATH];
  if (ProgressFilePath(path, MistakesFileTail) && RemoveDirectoryW(path) &&
      SaveProgressFile(MistakesFileTail, bytes, size))
    return;
  ReportProgressFileFailure(MistakesFileTail);
}

}  // namespace

void LoadExamMistakes() {
  ExamMistakes = {};
  std::FILE* file = OpenProgressFile(MistakesFileTail);
  if (!file) return;
  // One byte more than the largest file tells a longer one.
  std::uint8_t bytes[LargestFile + 1];
  const std::size_t size = std::fread(bytes, 1, sizeof bytes, file);
  const bool readWhole = !std::ferror(file);
  std::fclose(file);
  if (!readWhole || size > LargestFile || size % RecordSize != 0) return;

  ExamMistakesRecord read{};
  for (std::size_t at = 0; at < size; at += RecordSize) {
    const int ticket = bytes[at];
    const int question = bytes[at + 1];
    if (!ValidMistake(ticket, question)) return;
    read.entries[read.count++] = ExamMistake{bytes[at], bytes[at + 1]};
  }
  ExamMistakes = read;
}

void SaveExamMistakes() {
  ExamMistakes = {};
  for (int i = 1; i <= ExamSheetLength() && ExamMistakes.count < ExamLength; ++i) {
    const ExamEntry& e = ExamSheet[i];
    // An unanswered entry is no mistake: the reset gives it back to the pool.
    if (e.answered == 0 || e.chosen == e.right || !ValidMistake(e.ticket, e.question)) continue;
    ExamMistakes.entries[ExamMistakes.count++] =
        ExamMistake{static_cast<std::uint8_t>(e.ticket), static_cast<std::uint8_t>(e.question)};
  }
  WriteExamMistakes();
}

void RepeatExamMistakes() {
  for (int i = 0; i < ExamMistakes.count; ++i) {
    const ExamMistake& m = ExamMistakes.entries[i];
    DoneTable[DoneIndex(m.ticket, m.question)] = 0;
  }
  ExamMistakes = {};
  WriteExamMistakes();
}
