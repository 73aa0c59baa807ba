// ASSERT and TRACE: what they write goes to the debugger's output.
#include <afx.h>

#include <stdio.h>

void AFXAPI AfxAssertFailedLine(LPCSTR lpszFileName, int nLine) {
  char szMessage[MAX_PATH + 64];
  _snprintf(szMessage, sizeof szMessage, "Assertion failed: %s(%d)\n", lpszFileName ? lpszFileName : "?", nLine);
  szMessage[sizeof szMessage - 1] = '\0';
  OutputDebugStringA(szMessage);
}

void AFX_CDECL AfxTrace(LPCTSTR lpszFormat, ...) {
  va_list args;
  va_start(args, lpszFormat);
  CString message;
  message.FormatV(lpszFormat, args);
  va_end(args);
  OutputDebugString(message);
}
