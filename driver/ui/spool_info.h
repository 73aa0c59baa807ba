// Printer and driver information from the spooler, each in a buffer of
// its own, and printer data read where the spooler keeps it.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "handle_holder.h"

// PRINTER_INFO_2W of an open printer.
class CPrinterInfo {
 public:
  bool Read(HANDLE hPrinter);
  const PRINTER_INFO_2W *Get() const { return reinterpret_cast<const PRINTER_INFO_2W *>(m_buffer.data()); }
  // Size of the stored DEVMODE that the buffer holds in full, 0 for none.
  size_t DevModeBytes() const;

 private:
  std::vector<BYTE> m_buffer;
};

// DRIVER_INFO_2W of an open printer's driver.
class CDriverInfo {
 public:
  bool Read(HANDLE hPrinter);
  const DRIVER_INFO_2W *Get() const { return reinterpret_cast<const DRIVER_INFO_2W *>(m_buffer.data()); }

 private:
  std::vector<BYTE> m_buffer;
};

// A printer handle the driver opens itself, closed when the holder goes.
class CPrinterHandle : public CPrinterHolder {
 public:
  // OpenPrinter with the access asked (0: the spooler's default).
  bool Open(LPCWSTR pszPrinter, ACCESS_MASK access = 0);
};

// The name of the printer an open handle stands for.
bool PrinterNameOf(HANDLE hPrinter, std::u16string *pName);

// A DWORD printer data value of the printer, read from the spooler's
// registry key "...\Print\Printers\<printer>\PrinterDriverData"; false
// when it cannot be read.
bool ReadPrinterDword(HANDLE hPrinter, LPCWSTR pszValue, DWORD *pValue);
bool ReadPrinterDword(LPCWSTR pszPrinter, LPCWSTR pszValue, DWORD *pValue);

// Copies at most cchDest - 1 characters and a terminator.
void CopyText(WCHAR *pszDest, size_t cchDest, const WCHAR *pszSource);

// The Windows version: whether NT, and the major version.
struct OsVersion {
  bool nt = false;
  DWORD major = 0;
};
OsVersion CurrentOsVersion();
