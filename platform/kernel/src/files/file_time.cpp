// FILETIME conversions: to and from SYSTEMTIME, local time, DOS times.
// Local time is the host's time zone, as GetLocalTime gives it; the bias
// applied is the one in force now, as Windows applies it.

#include <time.h>

#include "quiv/kernel/clock.h"
#include "quiv/kernel/errors.h"

using namespace quiv;

namespace {

constexpr uint64_t kTicksPerSecond = 10000000;
constexpr uint64_t kTicksPerDay = kTicksPerSecond * 86400;
constexpr int64_t kDays1601To1970 = 134774;
constexpr uint64_t kLargest = 0x7FFFFFFFFFFFFFFFull;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = static_cast<unsigned>(y - era * 400);
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t *y, unsigned *m, unsigned *d) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

unsigned DaysInMonth(unsigned year, unsigned month) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

int64_t LocalBiasTicks() {
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  return static_cast<int64_t>(local.tm_gmtoff) * static_cast<int64_t>(kTicksPerSecond);
}

BOOL Shift(const FILETIME *in, FILETIME *out, int64_t ticks) {
  if (!in || !out) return Fail(ERROR_INVALID_PARAMETER);
  int64_t value = static_cast<int64_t>(FileTimeValue(*in));
  int64_t shifted;
  if (value < 0 || __builtin_add_overflow(value, ticks, &shifted) || shifted < 0) return Fail(ERROR_INVALID_PARAMETER);
  *out = FileTimeFromValue(static_cast<uint64_t>(shifted));
  return TRUE;
}

}  // namespace

BOOL WINAPI FileTimeToSystemTime(const FILETIME *lpFileTime, LPSYSTEMTIME lpSystemTime) {
  if (!lpFileTime || !lpSystemTime) return Fail(ERROR_INVALID_PARAMETER);
  uint64_t value = FileTimeValue(*lpFileTime);
  if (value > kLargest) return Fail(ERROR_INVALID_PARAMETER);
  int64_t days = static_cast<int64_t>(value / kTicksPerDay);
  uint64_t inDay = value % kTicksPerDay;
  int64_t year;
  unsigned month, day;
  CivilFromDays(days - kDays1601To1970, &year, &month, &day);
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  st.wHour = static_cast<WORD>(inDay / (kTicksPerSecond * 3600));
  st.wMinute = static_cast<WORD>(inDay / (kTicksPerSecond * 60) % 60);
  st.wSecond = static_cast<WORD>(inDay / kTicksPerSecond % 60);
  st.wMilliseconds = static_cast<WORD>(inDay / 10000 % 1000);
  *lpSystemTime = st;
  return TRUE;
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME *lpSystemTime, LPFILETIME lpFileTime) {
  if (!lpSystemTime || !lpFileTime) return Fail(ERROR_INVALID_PARAMETER);
  const SYSTEMTIME &st = *lpSystemTime;
  if (st.wYear < 1601 || st.wYear > 30828 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
      st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 || st.wMilliseconds > 999)
    return Fail(ERROR_INVALID_PARAMETER);
  uint64_t days = static_cast<uint64_t>(DaysFromCivil(st.wYear, st.wMonth, st.wDay) + kDays1601To1970);
  uint64_t seconds = uint64_t(st.wHour) * 3600 + uint64_t(st.wMinute) * 60 + st.wSecond;
  uint64_t value = days * kTicksPerDay + seconds * kTicksPerSecond + uint64_t(st.wMilliseconds) * 10000;
  if (value > kLargest) return Fail(ERROR_INVALID_PARAMETER);
  *lpFileTime = FileTimeFromValue(value);
  return TRUE;
}

BOOL WINAPI FileTimeToLocalFileTime(const FILETIME *lpFileTime, LPFILETIME lpLocalFileTime) {
  return Shift(lpFileTime, lpLocalFileTime, LocalBiasTicks());
}

BOOL WINAPI LocalFileTimeToFileTime(const FILETIME *lpLocalFileTime, LPFILETIME lpFileTime) {
  return Shift(lpLocalFileTime, lpFileTime, -LocalBiasTicks());
}

LONG WINAPI CompareFileTime(const FILETIME *lpFileTime1, const FILETIME *lpFileTime2) {
  uint64_t a = FileTimeValue(*lpFileTime1), b = FileTimeValue(*lpFileTime2);
  return a < b ? -1 : a > b ? 1 : 0;
}

// DOS dates cover 1980 to 2107, in two-second steps.
BOOL WINAPI FileTimeToDosDateTime(const FILETIME *lpFileTime, LPWORD lpFatDate, LPWORD lpFatTime) {
  SYSTEMTIME st;
  if (!lpFatDate || !lpFatTime || !FileTimeToSystemTime(lpFileTime, &st)) return Fail(ERROR_INVALID_PARAMETER);
  if (st.wYear < 1980 || st.wYear > 2107) return Fail(ERROR_INVALID_PARAMETER);
  *lpFatDate = static_cast<WORD>(((st.wYear - 1980) << 9) | (st.wMonth << 5) | st.wDay);
  *lpFatTime = static_cast<WORD>((st.wHour << 11) | (st.wMinute << 5) | (st.wSecond / 2));
  return TRUE;
}
