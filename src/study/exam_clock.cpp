// The exam clock in the window title, the end of a study and the exam report.
#include "study/exam_clock.h"

#include <cstring>

#include "app/shell.h"
#include "dialogs/comment_dialog.h"
#include "settings/settings.h"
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

// UTF-8 to CP1251 for the texts of the report: ASCII and Cyrillic only.
// Stops at the end of the output, always terminated.
void ToCp1251(const char* utf8, char* out, std::size_t size) {
  std::size_t n = 0;
  auto put = [&](unsigned char c) {
    if (n + 1 < size) out[n++] = static_cast<char>(c);
  };
  for (const auto* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
    if (*p < 0x80) {
      put(*p++);
      continue;
    }
    if ((p[0] & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
      unsigned code = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
      p += 2;
      if (code >= 0x410 && code <= 0x44F)
        put(static_cast<unsigned char>(0xC0 + (code - 0x410)));
      else if (code == 0x401)
        put(0xA8);  // Ё
      else if (code == 0x451)
        put(0xB8);  // ё
      else
        put('?');
      continue;
    }
    put('?');
    ++p;
    while ((*p & 0xC0) == 0x80) ++p;
  }
  out[n] = 0;
}

// Appends only what fits whole, so the report never runs past its buffer.
void AppendReport(const char* text) {
  std::size_t used = std::strlen(ExamReportText);
  std::size_t add = std::strlen(text);
  if (used + add + 1 > sizeof ExamReportText) return;
  std::memcpy(ExamReportText + used, text, add + 1);
}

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
  FormatWide(ClockTitle, 30, "%.2d:%.2d (%d)", elapsed / 60, elapsed % 60,
             StudyState.ExamIndex);
  SetWindowTextW(MainWindow, ClockTitle);

  // All answered is left to the next navigation step.
  if (CheckExamEnd() == -2) FinishStudy();
}

int CheckExamEnd() {
  if (StudyState.Mode == Idle) return 0;
  bool all = true;
  for (int i = 1; i <= ExamLength; ++i)
    if (!ExamSheet[i].answered) all = false;
  if (all) return -1;
  if (static_cast<std::int64_t>(StudyState.ElapsedSeconds) >
      60LL * static_cast<std::int64_t>(Settings.time_max))
    return -2;
  return 0;
}

void FinishStudy() {
  if (StudyState.Mode == Idle) return;
  // Stopped before the report, so no tick runs while it is shown.
  KillTimer(MainWindow, ExamTimerId);
  if (StudyState.Mode == Exam) ShowExamReport();
  ResetStudy();
}

void ShowExamReport() {
  char header[64], separator[32], success[64], failure[64], summary[64];
  ToCp1251("Тест завершен\r\n-------------\r\n", header, sizeof header);
  ToCp1251("-------------\r\n", separator, sizeof separator);
  ToCp1251("Вопрос %d (%d-%d) - успешно\r\n", success, sizeof success);
  ToCp1251("Вопрос %d (%d-%d) - ошибка\r\n", failure, sizeof failure);
  ToCp1251("Успешных вопросов %d из 20\r\n", summary, sizeof summary);

  ExamReportText[0] = 0;
  AppendReport(header);
  int successes = 0;
  char line[ReportLineSize];
  for (int i = 1; i <= ExamLength; ++i) {
    const ExamEntry& e = ExamSheet[i];
    // An unanswered entry has chosen 0 and counts as an error.
    bool right = e.chosen != 0 && e.chosen == e.right;
    if (right) ++successes;
    std::snprintf(line, sizeof line, right ? success : failure, i, e.ticket, e.question);
    AppendReport(line);
  }
  AppendReport(separator);
  std::snprintf(line, sizeof line, summary, successes);
  AppendReport(line);
  ShowComment(ExamReportText);
}
