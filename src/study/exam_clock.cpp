// The exam clock in the window title, the end of a study and the exam report.
#include "study/exam_clock.h"

#include <cstring>

#include "platform/cp1251.h"
#include "platform/device_seam.h"
#include "settings/settings.h"
#include "study/exam_history.h"
#include "study/exam_mistakes.h"
#include "study/exam_rules.h"
#include "study/navigation.h"
#include "study/study_state.h"

SYSTEMTIME ExamStartTime = {};
UINT_PTR ExamTimerId = 0;
WCHAR ClockTitle[30] = {};
char ExamReportText[ExamReportSize] = {};

namespace {
constexpr int ReportLineSize = 30;
constexpr int ClockJumpLimit = 10;  // seconds between two ticks

std::uint64_t Ticks(const FILETIME& ft) {
  return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// The texts of the report, in CP1251 as the comment dialog shows them.
constexpr auto ReportHeader = Cp1251Literal("Тест завершен\r\n-------------\r\n");
constexpr auto ReportSeparator = Cp1251Literal("-------------\r\n");
constexpr auto SuccessLine = Cp1251Literal("Вопрос %d (%d-%d) - успешно\r\n");
constexpr auto ErrorLine = Cp1251Literal("Вопрос %d (%d-%d) - ошибка\r\n");
constexpr auto SummaryLine = Cp1251Literal("Успешных вопросов %d из 20\r\n");

// Elapsed seconds of the difference broken down as a date from 1601-01-01:
// a month counts 30 days and a year 365.
std::int32_t DurationSeconds(const SYSTEMTIME& d) {
  std::int64_t days = d.wDay - 1;
  std::int64_t months = d.wMonth - 1;
  std::int64_t years = d.wYear - 1601;
  std::int64_t s = d.wSecond + 60LL * d.wMinute + 3600LL * d.wHour +
                   86400LL * (days + 30 * months + 365 * years);
  return s > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(s);
}
}  // namespace

void AppendExamReport(const char* text) {
  std::size_t used = std::strlen(ExamReportText);
  std::size_t add = std::strlen(text);
  if (used + add + 1 > sizeof ExamReportText) return;
  std::memcpy(ExamReportText + used, text, add + 1);
}

void StartExamClock() {
  GetSystemTime(&ExamStartTime);
  ExamTimerId = SetTimer(MainWindow, ExamClockTimer, 1000, OnExamTick);
}

void OnExamTick(HWND, UINT, UINT_PTR, DWORD) {
  // A clock left over from an exam that ended without it being stopped.
  if (StudyState.Mode != Exam) {
    KillTimer(MainWindow, ExamTimerId);
    return;
  }

  SYSTEMTIME now;
  GetSystemTime(&now);
  FILETIME start, current;
  SystemTimeToFileTime(&ExamStartTime, &start);
  SystemTimeToFileTime(&now, &current);
  std::uint64_t difference = Ticks(current) - Ticks(start);
  FILETIME span{static_cast<DWORD>(difference), static_cast<DWORD>(difference >> 32)};

  SYSTEMTIME broken;
  // Fails when the device clock now reads earlier than the start: the count stays.
  if (FileTimeToSystemTime(&span, &broken)) {
    std::int32_t fresh = DurationSeconds(broken);
    std::int32_t old = StudyState.ElapsedSeconds;
    StudyState.ElapsedSeconds = fresh;
    if (static_cast<std::int64_t>(fresh) - old > ClockJumpLimit) {
      MessageBoxW(MainWindow, u"Слишком большая разница времени", u"Ошибка",
                  MB_ICONINFORMATION);
      // Ticks go on inside the box; one of them may have ended the exam.
      if (StudyState.Mode != Exam) return;
    }
  }

  std::int32_t elapsed = StudyState.ElapsedSeconds;
  if (RulesExam.running)
    FormatRulesClockTitle(ClockTitle, 30);
  else
    FormatWide(ClockTitle, 30, "%.2d:%.2d (%d)", elapsed / 60, elapsed % 60,
               StudyState.ExamIndex);
  SetWindowTextW(MainWindow, ClockTitle);

  // All answered is left to the next navigation step.
  if (CheckExamEnd() == -2) FinishStudy();
}

int CheckExamEnd() {
  if (StudyState.Mode == Idle) return 0;
  if (RulesExam.running && RulesExam.failure != RulesVerdict::Open) return -3;
  bool all = true;
  for (int i = 1; i <= ExamSheetLength(); ++i)
    if (!ExamSheet[i].answered) all = false;
  if (all) return -1;
  if (static_cast<std::int64_t>(StudyState.ElapsedSeconds) >
      60LL * static_cast<std::int64_t>(ExamMinutes()))
    return -2;
  return 0;
}

void FinishStudy() {
  if (StudyState.Mode == Idle) return;
  // Stopped before the report, so no tick runs while it is shown.
  KillTimer(MainWindow, ExamTimerId);
  ExamEntry opened{};  // a wrong answer of today's exam the report opens in training
  if (StudyState.Mode == Exam) {
    // Stored before the report, which waits for the user: the sheet is final.
    SaveExamMistakes();
    AppendExamHistory(FinishedExamResult());
    if (RulesExam.running) {
      if (const int entry = ShowRulesExamReport()) opened = ExamSheet[entry];
    } else {
      ShowExamReport();
    }
  }
  ResetStudy();
  // The paint that follows the report's dialog shows the question.
  if (opened.ticket != 0) TrainAtQuestion(opened.ticket, opened.question);
}

void ShowExamReport() {
  ExamReportText[0] = 0;
  AppendExamReport(ReportHeader.data());
  int successes = 0;
  char line[ReportLineSize];
  for (int i = 1; i <= ExamLength; ++i) {
    const ExamEntry& e = ExamSheet[i];
    // An unanswered entry has chosen 0 and counts as an error.
    bool right = e.chosen != 0 && e.chosen == e.right;
    if (right) ++successes;
    const char* format = right ? SuccessLine.data() : ErrorLine.data();
    std::snprintf(line, sizeof line, format, i, e.ticket, e.question);
    AppendExamReport(line);
  }
  AppendExamReport(ReportSeparator.data());
  std::snprintf(line, sizeof line, SummaryLine.data(), successes);
  AppendExamReport(line);
  ShowComment(ExamReportText);
}
