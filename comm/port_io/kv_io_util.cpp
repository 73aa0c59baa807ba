/*
 * Turns a port name into the device name under which the port driver is opened, rewriting it in
 * the caller's buffer. GetProtocolCreateName tells LPT from USB by the first three letters, then
 * picks a mapping by the Windows kind that GetOsKind finds and keeps. The mappings report failure
 * through m_dwLastError and an empty buffer, while QueryPortOpenCounts uses the thread's last
 * error. The string look-up at the end works apart from this and shares one verified module handle
 * across calls.
 */
#include "kv_io_util.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "io_interface.h"
#include "io_trace.h"
#include "kv_io_strings.h"

namespace {

// As characters this is two backslashes, a dot and a backslash, the Win32 prefix for the device
// namespace.
const char kDevicePrefix[] = "\\\\.\\";
const char kVxdName[] = "Dravn00";
const char kProtocolName[] = "KVProtocol";

// Copies text into the buffer when it fits with its terminating zero.
bool Place(LPSTR buffer, DWORD size, const char *text) {
  size_t length = strlen(text);
  if (length + 1 > size) return false;
  memcpy(buffer, text, length + 1);
  return true;
}

void RemoveTrailingColon(LPSTR name) {
  size_t length = strlen(name);
  if (length && name[length - 1] == ':') name[length - 1] = '\0';
}

}  // namespace

// Compares the first three characters, folding only a to z, so "lpt1" and "LPT" both pass. A
// shorter string fails at its terminating zero, before anything behind it is read.
BOOL KVIoUtil::IsPortLPTW(LPCWSTR port) {
  IoTrace(IoTraceLevel_Flow, "IsPortLPTW()");
  if (!port) return FALSE;
  for (int i = 0; i < 3; ++i) {
    WCHAR c = port[i];
    if (c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - u'a' + u'A');
    if (c != u"LPT"[i]) return FALSE;
  }
  return TRUE;
}

BOOL KVIoUtil::IsPortLPT(LPCSTR port) {
  IoTrace(IoTraceLevel_Flow, "IsPortLPT()");
  return port && _strnicmp(port, "LPT", 3) == 0;
}

// A recognised kind is kept in m_nOsKind and later calls return it at once. Unknown doubles as
// "not looked up yet", so a failed or unrecognised look-up is repeated on the next call. NT 5
// means exactly 5.0; version 5.1 stays Unknown, and GetProtocolCreateName then maps no port.
int KVIoUtil::GetOsKind() {
  if (m_nOsKind != OsKind_Unknown) return m_nOsKind;
  OSVERSIONINFOA info;
  memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) {
    IoTrace(IoTraceLevel_Error, "***GetVersionEx Failed***");
    m_dwLastError = GetLastError();
    return OsKind_Unknown;
  }
  int kind = OsKind_Unknown;
  if (info.dwPlatformId == VER_PLATFORM_WIN32s) {
    kind = OsKind_Win32s;
  } else if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    // Only 4.0 counts as Win95; every other version of this platform is treated as Win98.
    kind = info.dwMajorVersion == 4 && info.dwMinorVersion == 0 ? OsKind_Win95 : OsKind_Win98;
  } else if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    if (info.dwMajorVersion == 3 && info.dwMinorVersion == 51)
      kind = OsKind_NT351;
    else if (info.dwMajorVersion == 4)
      kind = OsKind_NT4;
    else if (info.dwMajorVersion == 5 && info.dwMinorVersion == 0)
      kind = OsKind_NT5;
  }
  m_nOsKind = kind;
  return kind;
}

// The incoming port name is only traced: all LPT ports get the same name, \\.\Dravn00. With
// fullPath the driver file is named instead, for example \\.\C:\WINDOWS\SYSTEM\VMM32\Dravn00.vxd.
// A result that does not fit empties the buffer.
LPSTR KVIoUtil::Map_Win9x_LPT(LPSTR buffer, DWORD size, BOOL fullPath) {
  IoTrace(IoTraceLevel_Flow, "KVIoUtil::Map_Win9x_LPT()");
  IoTrace(IoTraceLevel_Info, "KVIoUtil::Map_Win9x_LPT() Mapping Port %s", buffer);
  char name[MAX_PATH + 64];
  if (fullPath) {
    char system[MAX_PATH];
    UINT n = GetSystemDirectoryA(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) system[0] = '\0';
    snprintf(name, sizeof name, "%s%s\\VMM32\\%s.vxd", kDevicePrefix, system, kVxdName);
  } else {
    snprintf(name, sizeof name, "%s%s", kDevicePrefix, kVxdName);
  }
  if (!Place(buffer, size, name)) {
    buffer[0] = '\0';
    m_dwLastError = ERROR_INVALID_PARAMETER;
  }
  IoTrace(IoTraceLevel_Info, "KVIoUtil::Map_Win9x_LPT() New Mapped Name:%s", buffer);
  return buffer;
}

// Device names count from 0 and ports from 1, so "LPT2:" becomes \\.\KVProtocol1. The prefix test
// and colon removal are repeated here because the function does not rely on GetProtocolCreateName
// having done them.
LPSTR KVIoUtil::Map_NT4_LPT(LPSTR buffer, DWORD size) {
  IoTrace(IoTraceLevel_Flow, "KVIoUtil::Map_NT4_LPT()");
  IoTrace(IoTraceLevel_Info, "KVIoUtil::Map_NT4_LPT() Mapping Port %s", buffer);
  if (!IsPortLPT(buffer)) {
    buffer[0] = '\0';
    m_dwLastError = ERROR_INVALID_PARAMETER;
    return buffer;
  }
  RemoveTrailingColon(buffer);
  // The port number: its leading digits, none counting as 0. A number too
  // long for an int names no port.
  long long number = 0;
  // Starts behind the three letters and stops at the first character that is no digit. Testing the
  // limit after each digit keeps the 64-bit number itself from overflowing, however long the
  // digits run.
  for (const char *p = buffer + 3; *p >= '0' && *p <= '9'; ++p) {
    number = number * 10 + (*p - '0');
    if (number > INT_MAX) {
      buffer[0] = '\0';
      m_dwLastError = ERROR_INVALID_PARAMETER;
      return buffer;
    }
  }
  char name[64];
  snprintf(name, sizeof name, "%s%s%lld", kDevicePrefix, kProtocolName, number - 1);
  if (!Place(buffer, size, name)) {
    buffer[0] = '\0';
    m_dwLastError = ERROR_INVALID_PARAMETER;
  }
  IoTrace(IoTraceLevel_Info, "KVIoUtil::Map_NT4_LPT() New Mapped Name:%s", buffer);
  return buffer;
}

LPSTR KVIoUtil::Map_NT5_LPT(LPSTR buffer, DWORD size) {
  IoTrace(IoTraceLevel_Flow, "KVIoUtil::Map_NT5_LPT()");
  return Map_NT4_LPT(buffer, size);
}

// Builds prefix, name, underscore and protocol name in place, with slashes and spaces in the name
// turned into underscores. "KV 10/20" becomes \\.\KV_10_20_KVProtocol, which needs 4 + 8 + 1 + 10
// + 1 = 24 bytes. The size is checked before the first write, so the later appends have their
// room.
LPSTR KVIoUtil::Map_Win98_USB(LPSTR buffer, DWORD size) {
  IoTrace(IoTraceLevel_Flow, "KVIoUtil::Map_Win98_USB()");
  IoTrace(IoTraceLevel_Info, "KVIoUtil::Map_Win98_USB() Mapping Port %s", buffer);
  // The name comes from the device: one that could step out of the device
  // namespace ("\", ":") opens nothing.
  if (strpbrk(buffer, "\\:")) {
    buffer[0] = '\0';
    m_dwLastError = ERROR_INVALID_PARAMETER;
    return buffer;
  }
  size_t length = strlen(buffer);
  size_t needed = strlen(kDevicePrefix) + length + 1 + strlen(kProtocolName) + 1;
  if (needed > size) {
    buffer[0] = '\0';
    m_dwLastError = ERROR_INVALID_PARAMETER;
    return buffer;
  }
  size_t prefix = strlen(kDevicePrefix);
  // The text moves up within the same buffer, so source and target overlap and memcpy would not
  // do. Its terminating zero moves along, which the loop and the appends below depend on.
  memmove(buffer + prefix, buffer, length + 1);
  memcpy(buffer, kDevicePrefix, prefix);
  for (char *p = buffer + prefix; *p; ++p)
    if (*p == '/' || *p == ' ') *p = '_';
  strcat(buffer, "_");
  strcat(buffer, kProtocolName);
  IoTrace(IoTraceLevel_Info, "KVIoUtil::Map_Win98_USB() New Mapped Name:%s", buffer);
  return buffer;
}

LPSTR KVIoUtil::Map_NT5_USB(LPSTR buffer, DWORD size) {
  IoTrace(IoTraceLevel_Flow, "KVIoUtil::Map_NT5_USB()");
  return Map_Win98_USB(buffer, size);
}

// The buffer holds the port name on entry and the device name on return, and must have at least
// 128 bytes even for short names. USB names are mapped for Win98 and NT5 only, LPT names also for
// Win95 and NT4.
LPSTR KVIoUtil::GetProtocolCreateName(LPSTR buffer, DWORD size, BOOL fullPath) {
  IoTrace(IoTraceLevel_Flow, "KVIoUtil::GetProtocolCreateName() Enter");
  if (!buffer) {
    m_dwLastError = ERROR_INVALID_PARAMETER;
  } else if (size < 128) {
    buffer[0] = '\0';
    m_dwLastError = ERROR_INVALID_PARAMETER;
  } else if (IsPortLPT(buffer)) {
    IoTrace(IoTraceLevel_Info, "Connecting to LPT Port");
    CharUpperA(buffer);
    RemoveTrailingColon(buffer);
    switch (GetOsKind()) {
      case OsKind_Win95:
      case OsKind_Win98:
        Map_Win9x_LPT(buffer, size, fullPath);
        break;
      case OsKind_NT4:
        Map_NT4_LPT(buffer, size);
        break;
      case OsKind_NT5:
        Map_NT5_LPT(buffer, size);
        break;
      default:
        buffer[0] = '\0';
        m_dwLastError = ERROR_INVALID_PARAMETER;
    }
  } else {
    IoTrace(IoTraceLevel_Info, "Connecting to USB Port");
    switch (GetOsKind()) {
      case OsKind_Win98:
        Map_Win98_USB(buffer, size);
        break;
      case OsKind_NT5:
        Map_NT5_USB(buffer, size);
        break;
      default:
        IoTrace(IoTraceLevel_Error, "***Invalid Port***");
        m_dwLastError = ERROR_INVALID_PARAMETER;
    }
  }
  if (buffer && (m_dwLastError != ERROR_SUCCESS || buffer[0] == '\0'))
    IoTrace(IoTraceLevel_Error, "***Error Forming CreateFile Name***");
  IoTrace(IoTraceLevel_Flow, "KVIoUtil::GetProtocolCreateName() Exit");
  return buffer;
}

// Size counts characters here, not bytes. The work is done by the narrow version on a local copy,
// whose result is converted back. A mapping that emptied the copy gives an empty wide name,
// because the conversion still writes the terminating zero.
LPWSTR KVIoUtil::GetProtocolCreateName(LPWSTR buffer, DWORD size, BOOL fullPath) {
  IoTrace(IoTraceLevel_Flow, "KVIoUtil::GetProtocolCreateName() Wide Enter");
  if (buffer && size >= 128) {
    char narrow[512];
    int n = WideCharToMultiByte(CP_ACP, 0, buffer, -1, narrow, 511, nullptr, nullptr);
    if (n == 0 || n > 511) {
      buffer[0] = 0;
      m_dwLastError = ERROR_INTERNAL_ERROR;
    } else {
      GetProtocolCreateName(narrow, sizeof narrow, fullPath);
      if (!MultiByteToWideChar(CP_ACP, 0, narrow, -1, buffer, static_cast<int>(size))) {
        buffer[0] = 0;
        m_dwLastError = ERROR_INTERNAL_ERROR;
      }
    }
  }
  IoTrace(IoTraceLevel_Flow, "KVIoUtil::GetProtocolCreateName() Wide Exit");
  return buffer;
}

// Translates the mode in place, on NT5 only; other kinds keep the value and succeed. There 5
// becomes 16, while a value absent from the table, such as 10, is left unchanged and returns
// FALSE.
BOOL KVIoUtil::MapDataLinkMode(DWORD *mode) {
  if (GetOsKind() != OsKind_NT5) return TRUE;
  static const struct {
    DWORD in, out;
  } table[] = {{2, 2}, {3, 0}, {4, 4}, {5, 16}, {6, 256}, {7, 0}, {8, 1024}, {9, 0}, {11, 128}};
  for (const auto &entry : table)
    if (entry.in == *mode) {
      *mode = entry.out;
      return TRUE;
    }
  return FALSE;
}

// The driver answers with both counts packed in one DWORD, the first in the low word: 0x00020001
// gives 1 and 2. Both outputs are zeroed before any check, so they read 0 after every failure.
BOOL KVIoUtil::QueryPortOpenCounts(LPCSTR port, WORD *first, WORD *second) {
  *first = 0;
  *second = 0;
  if (!port) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  IoInterface *io =
      IoInterface::CreateRaw(port, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!io) return FALSE;
  DWORD counts = 0, returned = 0;
  BOOL ok = io->Control(KVIO_CTL_OPEN_COUNTS, nullptr, 0, &counts, sizeof counts, &returned, nullptr);
  // Kept before the delete, since closing the device may change the last error.
  DWORD error = GetLastError();
  delete io;
  // A call that succeeds with a reply of another length counts as failed too, with
  // ERROR_INVALID_DATA.
  if (!ok || returned != sizeof counts) {
    SetLastError(ok ? ERROR_INVALID_DATA : error);
    return FALSE;
  }
  *first = LOWORD(counts);
  *second = HIWORD(counts);
  return TRUE;
}

// --- the port drivers' strings ----------------------------------------------

namespace {

// Set together once a module has proved its signature, then used by all later calls. The module is
// not released here afterwards, so the handle stays valid for them.
HMODULE g_hResourceModule = nullptr;
bool g_bResourceVerified = false;

// A null module or a missing string 61440 gives false, so a failed load can be passed in directly.
// The whole text must match, which keeps strings of an unrelated table with the same ids from
// being used.
bool CarriesSignature(HMODULE module) {
  char signature[512];
  return module && LoadStringA(module, IDS_KVIO_SIGNATURE, signature, sizeof signature) > 0 &&
         strcmp(signature, KVIO_SIGNATURE_TEXT) == 0;
}

}  // namespace

// Looks in the running program first, then in Dravu00.dll in the system directory. If neither
// carries the signature nothing is remembered, and the next call searches again. A return of 0
// means either no verified table or no string for this id.
int KVIoUtil::GetResourceString(UINT id, LPSTR buffer, int size) {
  if (!g_bResourceVerified) {
    HMODULE own = GetModuleHandleA(nullptr);
    if (CarriesSignature(own)) {
      g_hResourceModule = own;
      g_bResourceVerified = true;
    } else {
      char path[MAX_PATH + 16];
      UINT n = GetSystemDirectoryA(path, MAX_PATH);
      if (n && n < MAX_PATH) {
        // The 16 spare bytes hold these 12 characters: at most 259 + 12 + 1 = 272 of 276 are used.
        strcat(path, "\\Dravu00.dll");
        // Loaded as data only, so the DLL's code does not run and just its resources can be read.
        HMODULE strings = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (CarriesSignature(strings)) {
          g_hResourceModule = strings;
          g_bResourceVerified = true;
        } else if (strings) {
          FreeLibrary(strings);
        }
      }
    }
  }
  int loaded = 0;
  if (g_bResourceVerified && g_hResourceModule) loaded = LoadStringA(g_hResourceModule, id, buffer, size);
  if (loaded == 0) IoTrace(IoTraceLevel_Error, "***KVIoUtil::GetResourceString() Failed***");
  return loaded;
}
