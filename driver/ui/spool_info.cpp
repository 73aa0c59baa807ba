// Printer and driver information from the spooler.
#include "spool_info.h"

#include <wingdi.h>

namespace {

// Fetches printer and driver records from the spooler and reads single printer values straight
// from the registry. Both Read methods use the same two-step query to fill the buffer their object
// keeps, and DevModeBytes checks the DEVMODE inside such a record before giving its size. Strings
// and structures that a record points to lie in that same buffer, so they last only as long as it
// does.
const WCHAR kPrintersKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\";

template <class Query>
bool ReadLevel2(std::vector<BYTE> *buffer, Query query) {
  DWORD needed = 0;
  // The first call passes no buffer and is expected to fail with ERROR_INSUFFICIENT_BUFFER while
  // reporting the size; another error means there is no record to fetch.
  if (!query(nullptr, 0, &needed)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return false;
  }
  if (needed == 0) return false;
  buffer->assign(needed, 0);
  DWORD again = 0;
  if (!query(buffer->data(), needed, &again)) {
    // Emptied so that a half-filled record is not taken for a valid one; DevModeBytes then gives
    // 0.
    buffer->clear();
    return false;
  }
  return true;
}

}  // namespace

bool CPrinterInfo::Read(HANDLE hPrinter) {
  return ReadLevel2(&m_buffer, [hPrinter](BYTE *data, DWORD size, DWORD *needed) {
    return GetPrinterW(hPrinter, 2, data, size, needed) != FALSE;
  });
}

size_t CPrinterInfo::DevModeBytes() const {
  if (m_buffer.empty()) return 0;
  const BYTE *begin = m_buffer.data();
  const BYTE *end = begin + m_buffer.size();
  const BYTE *dm = reinterpret_cast<const BYTE *>(Get()->pDevMode);
  // The pointer must lie in the buffer with room up to dmFields, because dmSize and dmDriverExtra,
  // read next, sit just before that field.
  if (!dm || dm < begin || dm > end || static_cast<size_t>(end - dm) < offsetof(DEVMODEW, dmFields)) return 0;
  const DEVMODEW *pdm = reinterpret_cast<const DEVMODEW *>(dm);
  size_t bytes = size_t{pdm->dmSize} + pdm->dmDriverExtra;
  // The stated sizes must fit what is left of the buffer: 220 + 1712 needs 1932 bytes from the
  // DEVMODE on.
  if (pdm->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD) || bytes > static_cast<size_t>(end - dm)) return 0;
  return bytes;
}

bool CDriverInfo::Read(HANDLE hPrinter) {
  return ReadLevel2(&m_buffer, [hPrinter](BYTE *data, DWORD size, DWORD *needed) {
    return GetPrinterDriverW(hPrinter, nullptr, 2, data, size, needed) != FALSE;
  });
}

bool CPrinterHandle::Open(LPCWSTR pszPrinter, ACCESS_MASK access) {
  // The old handle goes first, even for a null name, so a failed Open does not leave the previous
  // printer attached.
  Close();
  if (!pszPrinter) return false;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
  HANDLE hPrinter = nullptr;
  if (!OpenPrinterW(pszPrinter, &hPrinter, access ? &defaults : nullptr)) return false;
  Attach(hPrinter);
  return true;
}

// The name is copied into the caller's string because info and its buffer are gone on return.
bool PrinterNameOf(HANDLE hPrinter, std::u16string *pName) {
  CPrinterInfo info;
  if (!info.Read(hPrinter) || !info.Get()->pPrinterName) return false;
  *pName = info.Get()->pPrinterName;
  return true;
}

bool ReadPrinterDword(LPCWSTR pszPrinter, LPCWSTR pszValue, DWORD *pValue) {
  if (!pszPrinter || !*pszPrinter) return false;
  std::u16string path = kPrintersKey;
  path += pszPrinter;
  path += u"\\PrinterDriverData";
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<LPCWSTR>(path.c_str()), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof(value);
  LONG result = RegQueryValueExW(key, pszValue, nullptr, &type, reinterpret_cast<BYTE *>(&value), &size);
  RegCloseKey(key);
  // Data longer than four bytes fails the query, and shorter data leaves the upper bytes at the
  // zero set above.
  if (result != ERROR_SUCCESS || size == 0) return false;
  *pValue = value;
  return true;
}

bool ReadPrinterDword(HANDLE hPrinter, LPCWSTR pszValue, DWORD *pValue) {
  std::u16string name;
  return PrinterNameOf(hPrinter, &name) && ReadPrinterDword(name.c_str(), pszValue, pValue);
}

void CopyText(WCHAR *pszDest, size_t cchDest, const WCHAR *pszSource) {
  if (cchDest == 0) return;
  size_t i = 0;
  if (pszSource) {
    // One place is kept for the terminator: a cchDest of 4 turns "Letter" into "Let". A null
    // source gives an empty string.
    for (; i + 1 < cchDest && pszSource[i]; ++i) pszDest[i] = pszSource[i];
  }
  pszDest[i] = 0;
}

OsVersion CurrentOsVersion() {
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  OsVersion version;
  // If the query fails, the caller gets OsVersion as it was constructed.
  if (GetVersionExW(&info)) {
    version.nt = info.dwPlatformId == VER_PLATFORM_WIN32_NT;
    version.major = info.dwMajorVersion;
  }
  return version;
}
