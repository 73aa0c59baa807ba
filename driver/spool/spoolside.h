// The exports of spoolside.dll, the entries the spooler calls for each job.
#pragma once

#include <windows.h>

extern "C" {
HANDLE WINAPI DrvSplStartDoc(HANDLE hPrinter, DWORD JobId);
BOOL WINAPI DrvSplStartPage(HANDLE hDriver);
BOOL WINAPI DrvSplWritePrinter(HANDLE hDriver, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
BOOL WINAPI DrvSplEndPage(HANDLE hDriver);
VOID WINAPI DrvSplEndDoc(HANDLE hDriver);
BOOL WINAPI DrvSplAbort(HANDLE hDriver);
VOID WINAPI DrvSplClose(HANDLE hDriver);
}
