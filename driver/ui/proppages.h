// The entries of the printer's configuration DLL (proppages.dll), as the
// spooler and GDI call them. DevQueryPrint and PrinterProperties are
// exported under those names; their C names differ so that they can call
// the spooler's functions of the same names.
#pragma once

#include <windows.h>
#include <winddiui.h>

extern "C" {
BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded, DWORD fMode);
DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, VOID *pvOutput, PDEVMODEW pDevMode);
LONG WINAPI DrvDocumentProperties(HWND hWnd, HANDLE hPrinter, PWSTR pDeviceName, PDEVMODEW pdmOutput, PDEVMODEW pdmInput,
                                  DWORD fMode);
LONG WINAPI DrvAdvancedDocumentProperties(HWND hWnd, HANDLE hPrinter, PWSTR pDeviceName, PDEVMODEW pdmOutput, PDEVMODEW pdmInput);
LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam);
INT WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);
BOOL WINAPI DrvUpgradePrinter(DWORD Level, LPBYTE pDriverUpgradeInfo);
BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO pDQPInfo);
BOOL WINAPI UiDevQueryPrint(HANDLE hPrinter, LPDEVMODEW pDevMode, DWORD *pResID);
BOOL WINAPI UiPrinterProperties(HWND hWnd, HANDLE hPrinter);
}
