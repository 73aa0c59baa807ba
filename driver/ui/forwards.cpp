// DevQueryPrint and PrinterProperties of the DLL pass their arguments to
// the spooler's functions of the same names.
#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

#include "proppages.h"

extern "C" {

BOOL WINAPI UiDevQueryPrint(HANDLE hPrinter, LPDEVMODEW pDevMode, DWORD *pResID) {
  return DevQueryPrint(hPrinter, pDevMode, pResID);
}

BOOL WINAPI UiPrinterProperties(HWND hWnd, HANDLE hPrinter) { return PrinterProperties(hWnd, hPrinter); }

}  // extern "C"
