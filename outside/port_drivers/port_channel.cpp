/*
 * Moves bytes between an open port and the machine's port link, and serves the drivers' open
 * counts, parameters and logging. Read, Write and Status all go through Link(), which keeps one
 * handle until the destructor closes it. Failures come back as Win32 error codes, except in
 * Status(), which turns them into 0.
 */
#include "port_channel.h"

#include <string.h>

CPortChannel::~CPortChannel() {
  if (m_link != INVALID_HANDLE_VALUE) CloseHandle(m_link);
}

bool CPortChannel::Link() {
  // A failed open leaves the handle invalid, so the next call tries again.
  if (m_link == INVALID_HANDLE_VALUE) m_link = OpenPortLink(m_port.c_str());
  return m_link != INVALID_HANDLE_VALUE;
}

DWORD CPortChannel::Write(LPCVOID data, DWORD size, LPDWORD written) {
  *written = 0;
  if (!Link()) return GetLastError();
  if (!WriteFile(m_link, data, size, written, nullptr)) return GetLastError();
  return ERROR_SUCCESS;
}

DWORD CPortChannel::Read(LPVOID data, DWORD size, LPDWORD read) {
  *read = 0;
  if (!Link()) return GetLastError();
  if (!ReadFile(m_link, data, size, read, nullptr)) return GetLastError();
  return ERROR_SUCCESS;
}

BYTE CPortChannel::Status() {
  BYTE status = 0;
  if (!Link() || !GetPortLinkStatus(m_link, &status)) return 0;
  return status;
}

DWORD AnswerOpenCounts(LPCWSTR device, LPVOID out, DWORD outSize, LPDWORD returned) {
  if (!out || outSize < sizeof(DWORD)) return ERROR_INSUFFICIENT_BUFFER;
  DWORD process = 0, machine = 0;
  if (!QueryHandlerDeviceOpens(device, &process, &machine)) return GetLastError();
  // The asking process's own open is taken off: 2 opens there and 3 on the machine give
  // 0x00030001. The machine count stops at 0xFFFF.
  DWORD others = process ? process - 1 : 0;
  DWORD counts = (others & 0xFFFF) | (machine > 0xFFFF ? 0xFFFF0000 : machine << 16);
  memcpy(out, &counts, sizeof counts);
  *returned = sizeof counts;
  return ERROR_SUCCESS;
}

DWORD DriverParameter(const std::u16string &registryPath, LPCWSTR name, DWORD fallback) {
  std::u16string path = registryPath + u"\\Parameters";
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return fallback;
  DWORD value = 0, size = sizeof value, type = 0;
  LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(&value), &size);
  RegCloseKey(key);
  // A value of another type counts as absent.
  return rc == ERROR_SUCCESS && type == REG_DWORD ? value : fallback;
}

void DriverLog(const std::u16string &registryPath, const char *text) {
  if (DriverParameter(registryPath, u"LogLevel", 0) == 0) return;
  OutputDebugStringA(text);
}
