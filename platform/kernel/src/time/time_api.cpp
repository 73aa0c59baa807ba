// GetTickCount, Sleep, the performance counter and the wall clock.
//
// The tick count, the performance counter and Sleep follow the machine's
// time scale; the wall clock (GetSystemTime, GetLocalTime, and the C
// runtime's time()) is the host's and is not scaled.

#include <errno.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include "machine_clock.h"
#include "quiv/kernel/clock.h"

#include "quiv/kernel/errors.h"

using quiv::Fail;
namespace {

// Performance counter units: 100 ns.
constexpr LONGLONG kPerformanceFrequency = 10000000;

void HostSleep(DWORD milliseconds) {
  timespec left;
  left.tv_sec = milliseconds / 1000;
  left.tv_nsec = long(milliseconds % 1000) * 1000000;
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

SYSTEMTIME SystemTimeFromTm(const tm &t, long nanoseconds) {
  SYSTEMTIME st;
  st.wYear = WORD(t.tm_year + 1900);
  st.wMonth = WORD(t.tm_mon + 1);
  st.wDayOfWeek = WORD(t.tm_wday);
  st.wDay = WORD(t.tm_mday);
  st.wHour = WORD(t.tm_hour);
  st.wMinute = WORD(t.tm_min);
  st.wSecond = WORD(t.tm_sec > 59 ? 59 : t.tm_sec);  // no leap second in SYSTEMTIME
  st.wMilliseconds = WORD(nanoseconds / 1000000);
  return st;
}

}  // namespace

DWORD WINAPI GetTickCount(void) { return static_cast<DWORD>(quiv::MachineClockNanos() / 1000000); }

ULONGLONG WINAPI GetTickCount64(void) { return quiv::MachineClockNanos() / 1000000; }

void WINAPI Sleep(DWORD dwMilliseconds) {
  DWORD host = quiv::ScaleTimeout(dwMilliseconds);
  if (host == 0) {
    sched_yield();
    return;
  }
  if (host == INFINITE) {
    for (;;) pause();
  }
  HostSleep(host);
}

// The layer queues no APCs or I/O completion routines, so an alertable
// sleep always runs its full time.
DWORD WINAPI SleepEx(DWORD dwMilliseconds, BOOL bAlertable) {
  (void)bAlertable;
  Sleep(dwMilliseconds);
  return 0;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER *lpPerformanceCount) {
  if (!lpPerformanceCount) return Fail(ERROR_INVALID_PARAMETER);
  lpPerformanceCount->QuadPart = static_cast<LONGLONG>(quiv::MachineClockNanos() / 100);
  return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER *lpFrequency) {
  if (!lpFrequency) return Fail(ERROR_INVALID_PARAMETER);
  lpFrequency->QuadPart = kPerformanceFrequency;
  return TRUE;
}

void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
  if (!lpSystemTime) return;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm t;
  gmtime_r(&now.tv_sec, &t);
  *lpSystemTime = SystemTimeFromTm(t, now.tv_nsec);
}

// Local time is the host's time zone (TZ), not one derived from the
// machine's locale.
void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  if (!lpSystemTime) return;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm t;
  localtime_r(&now.tv_sec, &t);
  *lpSystemTime = SystemTimeFromTm(t, now.tv_nsec);
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
  if (!lpSystemTimeAsFileTime) return;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  *lpSystemTimeAsFileTime = quiv::FileTimeFromUnix(now);
}
