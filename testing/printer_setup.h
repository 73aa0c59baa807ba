// Installs a printer on the current machine through the spooler, as a
// printer installer would: the driver (its files copied into the driver
// folder) and the printer on a port. Tests that use it link quiv_spool.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <string>

namespace quiv::testing {

struct PrinterSetup {
  std::u16string printer = u"Tintline 460";
  std::u16string driver = u"Tintline 460";
  // Full Windows paths are copied into the driver folder; bare names are
  // taken to be there already.
  std::u16string dataFile = u"tintline460.dat";
  std::u16string driverFile = u"drawrec.dll";
  std::u16string configFile = u"proppages.dll";
  std::u16string port = u"LPT1:";
};

// ERROR_SUCCESS, or the error of the step that failed.
inline DWORD InstallPrinter(const PrinterSetup &s) {
  DRIVER_INFO_3W driver = {};
  driver.cVersion = 0;  // the machine's own version
  driver.pName = const_cast<LPWSTR>(s.driver.c_str());
  driver.pDriverPath = const_cast<LPWSTR>(s.driverFile.c_str());
  driver.pDataFile = const_cast<LPWSTR>(s.dataFile.c_str());
  driver.pConfigFile = const_cast<LPWSTR>(s.configFile.c_str());
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver))) return GetLastError();
  PRINTER_INFO_2W info = {};
  info.pPrinterName = const_cast<LPWSTR>(s.printer.c_str());
  info.pDriverName = const_cast<LPWSTR>(s.driver.c_str());
  info.pPortName = const_cast<LPWSTR>(s.port.c_str());
  HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  if (!printer) return GetLastError();
  ClosePrinter(printer);
  return ERROR_SUCCESS;
}

}  // namespace quiv::testing
