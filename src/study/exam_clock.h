// The exam clock, the end of a study and the exam report.
#pragma once

#include "platform/win.h"

constexpr UINT_PTR ExamClockTimer = 32783;
constexpr int ExamReportSize = 700;

extern SYSTEMTIME ExamStartTime;
extern UINT_PTR ExamTimerId;
extern WCHAR ClockTitle[30];
extern char ExamReportText[ExamReportSize];

void StartExamClock();
void OnExamTick(HWND window, UINT message, UINT_PTR id, DWORD time);
// 0 running, -1 all answered, -2 time over, -3 today's exam failed at once.
int CheckExamEnd();
void FinishStudy();
void ShowExamReport();
// Appends to ExamReportText only what fits whole, so no report runs past it.
void AppendExamReport(const char* text);
