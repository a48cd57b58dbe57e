// Which questions count as done, and their file result.dat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "bank/question_bank.h"
#include "platform/win.h"

constexpr int QuestionCount = TicketCount * QuestionsPerTicket;
static_assert(QuestionCount == 800);  // result.dat holds one byte a question

// Flags 1..800 (index 0 unused): 0 open, 1 done.
extern std::uint8_t DoneTable[QuestionCount + 1];

inline int DoneIndex(int ticket, int question) {
  return (ticket - 1) * QuestionsPerTicket + question;
}

void LoadDoneTable();
// Resets the study state first, then writes result.dat (800 bytes).
void SaveDoneTable();
int CountOpenQuestions();
int CountDoneQuestions();
// The full-buffer message, then all 800 questions open.
void ClearDoneTable();
// Starting over at the user's wish: all 800 questions open, no message.
void OpenAllQuestions();

constexpr const char* ResultFileTail = "\\result.dat";

// The progress files (result.dat and the exam's mistakes) share one folder and
// one way of reading and saving. path := that folder + tail in MAX_PATH units;
// false when it does not fit.
bool ProgressFilePath(WCHAR* path, const char* tail);
// The progress file open for reading ("rb"), or null as for a missing file:
// also when it is a link another user made, or lies in a folder others may
// change (OpenOwnFile), so no file of someone else's choosing reads as progress.
std::FILE* OpenProgressFile(const char* tail);
// Replaces the progress file whole (the old one stays unless the new one is
// complete); false when it could not be written.
bool SaveProgressFile(const char* tail, const void* bytes, std::size_t size);
// Tells the failed save of a progress file the program can do without (the
// exam's mistakes, the history) now, on standard error, so that it does not
// count among the failed saves of the session end.
void ReportProgressFileFailure(const char* tail);
