// Which questions count as done, and their file result.dat.
#pragma once

#include <cstdint>

constexpr int QuestionCount = 800;

// Flags 1..800 (index 0 unused): 0 open, 1 done.
extern std::uint8_t DoneTable[QuestionCount + 1];

inline int DoneIndex(int ticket, int question) { return (ticket - 1) * 20 + question; }

void LoadDoneTable();
// Resets the study state first, then writes result.dat (800 bytes).
void SaveDoneTable();
int CountOpenQuestions();
// The full-buffer message, then all 800 questions open.
void ClearDoneTable();

constexpr const char* ResultFileTail = "\\result.dat";
