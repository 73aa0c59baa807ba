/* Time: the tick count and performance counter of the machine's clock
   (both run at the machine's time scale), Sleep, and the wall clock. */
#ifndef QUIV_BASE_TIME_H
#define QUIV_BASE_TIME_H

#include "../windef.h"

#ifndef RC_INVOKED
QUIV_EXTERN_C_BEGIN

WINBASEAPI DWORD WINAPI GetTickCount(void);
WINBASEAPI ULONGLONG WINAPI GetTickCount64(void);
WINBASEAPI void WINAPI Sleep(DWORD dwMilliseconds);
WINBASEAPI DWORD WINAPI SleepEx(DWORD dwMilliseconds, BOOL bAlertable);
WINBASEAPI BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER *lpPerformanceCount);
WINBASEAPI BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER *lpFrequency);

WINBASEAPI void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);
WINBASEAPI void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);
WINBASEAPI void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);

QUIV_EXTERN_C_END
#endif /* RC_INVOKED */
#endif
