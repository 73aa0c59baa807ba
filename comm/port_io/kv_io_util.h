// KVIoUtil: which Windows the process runs on, whether a port is a parallel
// port, the device name that reaches the port drivers for a spooler port
// name, data-link mode numbers, the port's open counts and the port
// drivers' strings.
#pragma once

#include <windows.h>

enum OsKind {
  OsKind_Unknown = 0,  // NT 3.x other than 3.51, NT 5.1 and later, an unknown platform
  OsKind_Win32s = 1,
  OsKind_Win95 = 2,
  OsKind_Win98 = 3,  // 98 and Me
  OsKind_NT351 = 4,
  OsKind_NT4 = 5,
  OsKind_NT5 = 6,  // Windows 2000
};

class KVIoUtil {
 public:
  KVIoUtil() = default;
  virtual ~KVIoUtil() = default;

  virtual BOOL IsPortLPTW(LPCWSTR port);
  // True when the name begins with "LPT" in any case.
  virtual BOOL IsPortLPT(LPCSTR port);
  // The OS kind, kept once known. A failed version query is not kept: the
  // next call asks again.
  virtual int GetOsKind();
  // The buffer holds the port name on entry and the device name on return
  // (empty, or the name unchanged, with the last error set on failure).
  virtual LPWSTR GetProtocolCreateName(LPWSTR buffer, DWORD size, BOOL fullPath);
  virtual LPSTR GetProtocolCreateName(LPSTR buffer, DWORD size, BOOL fullPath);
  virtual DWORD GetError() { return m_dwLastError; }
  // The two 16-bit open counts of a port. FALSE, with both 0 and the
  // system's error in the last error, when the port cannot be opened or
  // does not answer: a busy port is never reported as free.
  virtual BOOL QueryPortOpenCounts(LPCSTR port, WORD *first, WORD *second);
  // Windows 2000 numbers for a data-link mode; FALSE when it has none.
  virtual BOOL MapDataLinkMode(DWORD *mode);

  LPSTR Map_Win9x_LPT(LPSTR buffer, DWORD size, BOOL fullPath);
  LPSTR Map_NT4_LPT(LPSTR buffer, DWORD size);
  LPSTR Map_NT5_LPT(LPSTR buffer, DWORD size);
  LPSTR Map_Win98_USB(LPSTR buffer, DWORD size);
  LPSTR Map_NT5_USB(LPSTR buffer, DWORD size);

  // A string of the port drivers' table (61440 and up): from the running
  // program's own module when its string 61440 is the signature, else from
  // the string DLL Dravu00 of the system folder, loaded as a data file.
  // Characters loaded, 0 on failure.
  int GetResourceString(UINT id, LPSTR buffer, int size);

 private:
  int m_nOsKind = OsKind_Unknown;
  DWORD m_dwLastError = ERROR_SUCCESS;
};
