// SYSTEMTIME <-> FILETIME (100-ns units since 1601-01-01), as on the device.
#include "platform/win.h"

namespace {
// Converts between calendar fields and a 64-bit count of 100-ns ticks, stored as two 32-bit
// halves. Going in, the fields are checked and summed. Going back, whole days are taken off by
// year, then by month, under the same leap-year rules.
constexpr std::int64_t TicksPerSecond = 10'000'000;
constexpr std::int64_t TicksPerDay = TicksPerSecond * 86'400;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}
// Days from 1601-01-01 to the given date.
std::int64_t DaysFromEpoch(int y, int m, int d) {
  std::int64_t days = 0;
  int years = y - 1601;
  // 1601 opens a 400-year cycle, so the divisions count the leap days before y: for 1605, years is
  // 4 and gives one, that of 1604.
  days += 365LL * years + years / 4 - years / 100 + years / 400;
  for (int i = 1; i < m; ++i) days += DaysInMonth(y, i);
  return days + d - 1;
}
}  // namespace

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft) {
  if (!st || !ft) return FALSE;
  // The month is tested before the day because DaysInMonth indexes its table with it; wDayOfWeek
  // is ignored.
  if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
      st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 ||
      st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999)
    return FALSE;
  std::int64_t t = DaysFromEpoch(st->wYear, st->wMonth, st->wDay) * TicksPerDay +
                   (st->wHour * 3600LL + st->wMinute * 60LL + st->wSecond) * TicksPerSecond +
                   st->wMilliseconds * 10'000LL;
  auto u = static_cast<std::uint64_t>(t);
  ft->dwLowDateTime = static_cast<DWORD>(u);
  ft->dwHighDateTime = static_cast<DWORD>(u >> 32);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st) {
  if (!ft || !st) return FALSE;
  std::uint64_t u = (static_cast<std::uint64_t>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
  if (u > 0x7FFFFFFFFFFFFFFFull) return FALSE;  // negative times have no date
  auto t = static_cast<std::int64_t>(u);
  std::int64_t days = t / TicksPerDay;
  std::int64_t rest = t % TicksPerDay;
  st->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  int y = 1601;
  for (;;) {
    int len = IsLeap(y) ? 366 : 365;
    if (days < len) break;
    days -= len;
    ++y;
    // The largest tick counts fall in 30828, which SystemTimeToFileTime refuses too; wDayOfWeek is
    // already written by then.
    if (y > 30827) return FALSE;
  }
  // days now counts from 0 within the year: 59 in a common year loses 31 and 28, giving 1 March.
  int m = 1;
  while (days >= DaysInMonth(y, m)) days -= DaysInMonth(y, m++);
  st->wYear = static_cast<WORD>(y);
  st->wMonth = static_cast<WORD>(m);
  st->wDay = static_cast<WORD>(days + 1);
  std::int64_t secs = rest / TicksPerSecond;
  st->wHour = static_cast<WORD>(secs / 3600);
  st->wMinute = static_cast<WORD>(secs / 60 % 60);
  st->wSecond = static_cast<WORD>(secs % 60);
  // Ticks below a whole millisecond are dropped.
  st->wMilliseconds = static_cast<WORD>(rest % TicksPerSecond / 10'000);
  return TRUE;
}
