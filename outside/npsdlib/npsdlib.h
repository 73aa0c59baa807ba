// npsdlib, the printer-add DLL that Glue calls: C strings, C calling
// convention, 0 for success.
#pragma once

#include <windows.h>

enum NpsdResult {
  eSUCCESS = 0,
  eNPSD_BAD_ARGUMENT = 1,     // a missing or empty argument, or an unknown flag
  eNPSD_NAME_TAKEN = 2,       // a printer of that name exists
  eNPSD_INF_UNREADABLE = 3,   // the INF cannot be opened or parsed
  eNPSD_INF_UNSUPPORTED = 4,  // the INF uses something this DLL does not handle
  eNPSD_NO_DRIVER = 5,        // the INF has no model of that name
  eNPSD_FILE_MISSING = 6,     // a file the INF copies is not on the disk
  eNPSD_COPY_FAILED = 7,      // a driver file could not be copied
  eNPSD_DRIVER_FAILED = 8,    // the spooler refused the driver
  eNPSD_PRINTER_FAILED = 9,   // the spooler refused the printer
  eNPSD_SPOOLER_FAILED = 10,  // the spooler could not list its printers
  eNPSD_DATA_DAMAGED = 11,    // the driver's data file does not open as model data
};

// Flag of INPW_addPrinter: install the driver from the INF, then add the
// printer.
#define NPSD_ADD_DRIVER_AND_PRINTER 1

extern "C" {
int INPW_printerNameIsUnique(const char *pszPrinterName);
int INPW_InfHasDriver(const char *pszDriverName, const char *pszInfPathname);
int INPW_addPrinter(const char *pszDriverName, const char *pszInfPathname, const char *pszPort, const char *pszComment,
                    const char *pszLocation, const char *pszPrinterName, int nFlags);
int INPW_setUtilDllPath(const char *pszUtilPath);
}
