// Printer data: GetPrinterData and SetPrinterData, kept in the printer's
// PrinterDriverData key with their types.

#include <cstring>
#include <optional>

#include "quiv/kernel/errors.h"
#include "quiv/spool/port_session.h"
#include "quiv/spool/spool_store.h"

using namespace quiv;
using namespace quiv::spool;

namespace {

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The key that holds a printer's data.
DWORD DataKey(const PrinterRecord &record, bool write, RegKey *key) {
  LONG status;
  if (!record.server.empty()) {
    std::u16string connection = u",," + record.name.substr(2);
    for (char16_t &c : connection)
      if (c == u'\\') c = u',';
    std::u16string path = u"Printers\\Connections\\" + connection + u"\\PrinterDriverData";
    status = write ? key->Create(HKEY_CURRENT_USER, path) : key->Open(HKEY_CURRENT_USER, path, KEY_READ);
  } else {
    std::u16string path = PrinterKeyPath(record.name) + u"\\PrinterDriverData";
    status = write ? key->Create(HKEY_LOCAL_MACHINE, path) : key->Open(HKEY_LOCAL_MACHINE, path, KEY_READ);
  }
  if (!write && status == ERROR_FILE_NOT_FOUND) return ERROR_FILE_NOT_FOUND;
  return static_cast<DWORD>(status);
}

// Reads a value; text values come back in the form the caller asked for.
// A value the printer's key does not hold may be one the port's monitor
// reads from the printer: it comes as the monitor gives it, REG_BINARY.
DWORD GetData(HANDLE hPrinter, const std::u16string &name, bool hasName, LPDWORD pType, LPBYTE pData, DWORD nSize,
              LPDWORD pcbNeeded, bool wide) {
  auto h = PrinterFromHandle(hPrinter);
  if (!h) return GetLastError();
  if (!hasName || !pcbNeeded) return ERROR_INVALID_PARAMETER;
  // A local printer's data key is found by its stored name (which has no
  // backslash); the whole record is read only when it is needed.
  RegKey key;
  DWORD type = REG_NONE;
  std::optional<std::vector<BYTE>> value;
  if (h->printer.find(u'\\') == std::u16string::npos &&
      key.Open(HKEY_LOCAL_MACHINE, PrinterKeyPath(h->printer) + u"\\PrinterDriverData", KEY_READ) == ERROR_SUCCESS)
    value = key.Binary(name.c_str(), &type);
  PrinterRecord record;
  if (!value) {
    if (!ReadPrinterRecord(h->printer, &record)) return ERROR_PRINTER_DELETED;
    DWORD status = DataKey(record, false, &key);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return status;
    if (key) value = key.Binary(name.c_str(), &type);
  }
  if (!value) {
    if (!record.server.empty()) return ERROR_FILE_NOT_FOUND;
    DWORD status;
    status = PortData(FirstPort(record.port), name, pData, pData ? nSize : 0, pcbNeeded);
    if (status != ERROR_FILE_NOT_FOUND && pType) *pType = REG_BINARY;
    return status;
  }
  std::vector<BYTE> data = std::move(*value);
  if (!wide && IsText(type)) {
    std::u16string text(data.size() / 2, u'\0');
    if (!text.empty()) memcpy(text.data(), data.data(), text.size() * 2);
    std::string ansi = Ansi(text);
    data.assign(ansi.begin(), ansi.end());
  }
  if (pType) *pType = type;
  *pcbNeeded = static_cast<DWORD>(data.size());
  if (!pData || nSize < data.size()) return ERROR_MORE_DATA;
  if (!data.empty()) memcpy(pData, data.data(), data.size());
  return ERROR_SUCCESS;
}

DWORD SetData(HANDLE hPrinter, const std::u16string &name, bool hasName, DWORD type, const BYTE *pData, DWORD cbData, bool wide) {
  auto h = PrinterFromHandle(hPrinter);
  if (!h) return GetLastError();
  if (!hasName || (!pData && cbData)) return ERROR_INVALID_PARAMETER;
  if (!(h->access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  std::vector<BYTE> data(pData, pData + cbData);
  if (!wide && IsText(type)) {
    // Converted piece by piece, keeping the terminators.
    std::u16string text;
    size_t start = 0;
    while (start < cbData) {
      size_t n = strnlen(reinterpret_cast<const char *>(pData) + start, cbData - start);
      text += Wide(std::string(reinterpret_cast<const char *>(pData) + start, n).c_str());
      if (start + n < cbData) text += u'\0';
      start += n + 1;
    }
    data.resize(text.size() * 2);
    if (!text.empty()) memcpy(data.data(), text.data(), data.size());
  }
  PrinterRecord record;
  if (!ReadPrinterRecord(h->printer, &record)) return ERROR_PRINTER_DELETED;
  RegKey key;
  DWORD status = DataKey(record, true, &key);
  if (status != ERROR_SUCCESS) return status;
  // Stored exactly as given: the bytes after the data are no NUL, so that
  // RegSetValueEx ends no string itself.
  const DWORD size = static_cast<DWORD>(data.size());
  data.insert(data.end(), {0xFF, 0xFF});
  return static_cast<DWORD>(RegSetValueExW(key.Get(), name.c_str(), 0, type, data.data(), size));
}

}  // namespace

DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
  return GuardedStatus([&]() -> DWORD {
    return GetData(hPrinter, Wide(pValueName), pValueName != nullptr, pType, pData, nSize, pcbNeeded, true);
  });
}

DWORD WINAPI GetPrinterDataA(HANDLE hPrinter, LPCSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
  return GuardedStatus([&]() -> DWORD {
    return GetData(hPrinter, Wide(pValueName), pValueName != nullptr, pType, pData, nSize, pcbNeeded, false);
  });
}

DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
  return GuardedStatus(
      [&]() -> DWORD { return SetData(hPrinter, Wide(pValueName), pValueName != nullptr, Type, pData, cbData, true); });
}

DWORD WINAPI SetPrinterDataA(HANDLE hPrinter, LPCSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
  return GuardedStatus(
      [&]() -> DWORD { return SetData(hPrinter, Wide(pValueName), pValueName != nullptr, Type, pData, cbData, false); });
}
