/* The printer-driver UI interface: what the spooler and GDI call in a
   printer's configuration DLL, and the records they pass. */
#ifndef QUIV_WINDDIUI_H
#define QUIV_WINDDIUI_H

#include "windef.h"
#include "winnt.h"
#include "wingdi.h"
#include "winspool.h"

#ifndef RC_INVOKED
QUIV_EXTERN_C_BEGIN

/* DrvConvertDevMode modes. */
#define CDM_CONVERT 0x01
#define CDM_CONVERT351 0x02
#define CDM_DRIVER_DEFAULT 0x04

/* DrvPrinterEvent events. */
#define PRINTER_EVENT_INITIALIZE 1
#define PRINTER_EVENT_DELETE 2
#define PRINTER_EVENT_ADD_CONNECTION 3
#define PRINTER_EVENT_DELETE_CONNECTION 4

/* DrvDocumentEvent events and results. */
#define DOCUMENTEVENT_FIRST 1
#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13
#define DOCUMENTEVENT_LAST 14

#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_FAILURE (-1)

/* DOCUMENTEVENT_CREATEDCPRE input: pvOut receives the DEVMODE the driver
   hands out. For DOCUMENTEVENT_RESETDCPRE pvIn points to the application's
   DEVMODE pointer; for the two POST events it points to the pointer that
   the PRE event put into pvOut. */
/* DOCUMENTEVENT_ESCAPE input: ExtEscape's escape and input; pvOut and
   cbOut are its output buffer. */
typedef struct _DOCEVENT_ESCAPE {
  int iEscape;
  int cjInput;
  PVOID pvInData;
} DOCEVENT_ESCAPE, *PDOCEVENT_ESCAPE;

typedef struct _DOCEVENT_CREATEDCPRE {
  PWSTR pszDriver;
  PWSTR pszDevice;
  PDEVMODEW pdm;
  BOOL bIC;
} DOCEVENT_CREATEDCPRE, *PDCEVENT_CREATEDCPRE;

/* DrvDocumentPropertySheets without a property sheet: lParam points to
   this header. */
typedef struct _DOCUMENTPROPERTYHEADER {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  PDEVMODEW pdmIn;
  PDEVMODEW pdmOut;
  DWORD cbOut;
  DWORD fMode;
} DOCUMENTPROPERTYHEADER, *PDOCUMENTPROPERTYHEADER;

/* DrvDevicePropertySheets: the printer whose properties are shown.
   DPS_NOPERMISSION: the user may look but not change them. */
typedef struct _DEVICEPROPERTYHEADER {
  WORD cbSize;
  WORD Flags;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
} DEVICEPROPERTYHEADER, *PDEVICEPROPERTYHEADER;

#define DPS_NOPERMISSION 0x0001

typedef struct _DEVQUERYPRINT_INFO {
  WORD cbSize;
  WORD Level;
  HANDLE hPrinter;
  DEVMODEW *pDevMode;
  LPWSTR pszErrorStr;
  DWORD cchErrorStr;
  DWORD cchNeeded;
} DEVQUERYPRINT_INFO, *PDEVQUERYPRINT_INFO;

/* The common property-sheet UI's record (compstui.h has its fields). */
typedef struct _PROPSHEETUI_INFO *PPROPSHEETUI_INFO;

/* Entries of a printer's configuration DLL, found by name with
   GetProcAddress. */
typedef BOOL(WINAPI *PFN_DrvConvertDevMode)(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded, DWORD fMode);
typedef DWORD(WINAPI *PFN_DrvDeviceCapabilities)(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, VOID *pvOutput,
                                                 PDEVMODEW pDevMode);
typedef LONG(WINAPI *PFN_DrvDocumentProperties)(HWND hWnd, HANDLE hPrinter, PWSTR pDeviceName, PDEVMODEW pdmOutput,
                                                PDEVMODEW pdmInput, DWORD fMode);
typedef LONG(WINAPI *PFN_DrvAdvancedDocumentProperties)(HWND hWnd, HANDLE hPrinter, PWSTR pDeviceName, PDEVMODEW pdmOutput,
                                                        PDEVMODEW pdmInput);
typedef LONG(WINAPI *PFN_DrvDocumentPropertySheets)(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
typedef LONG(WINAPI *PFN_DrvDevicePropertySheets)(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
typedef BOOL(WINAPI *PFN_DrvPrinterEvent)(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam);
typedef INT(WINAPI *PFN_DrvDocumentEvent)(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);
typedef BOOL(WINAPI *PFN_DrvUpgradePrinter)(DWORD Level, LPBYTE pDriverUpgradeInfo);
typedef BOOL(WINAPI *PFN_DevQueryPrintEx)(PDEVQUERYPRINT_INFO pDQPInfo);
typedef BOOL(WINAPI *PFN_DevQueryPrint)(HANDLE hPrinter, LPDEVMODEW pDevMode, DWORD *pResID);
typedef BOOL(WINAPI *PFN_PrinterProperties)(HWND hWnd, HANDLE hPrinter);

/* The spooler's own: whether a job with this DEVMODE may print now. */
WINBASEAPI BOOL WINAPI DevQueryPrint(HANDLE hPrinter, LPDEVMODEW pDevMode, DWORD *pResID);

QUIV_EXTERN_C_END
#endif /* RC_INVOKED */
#endif
