// Version and system information: GetVersion(Ex), GetComputerName,
// GetUserName and the Windows and system folders.

#include <stdlib.h>

#include <algorithm>
#include <string>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/machine.h"
#include "quiv/kernel/unicode.h"

using namespace quiv;

namespace {

struct VersionNumbers {
  DWORD major, minor, build, platform;
  const char *csd;
};

VersionNumbers VersionOf(OsKind os) {
  switch (os) {
    case OsKind::Win95:
      return {4, 0, 950, VER_PLATFORM_WIN32_WINDOWS, ""};
    case OsKind::Win98:
      return {4, 10, 1998, VER_PLATFORM_WIN32_WINDOWS, ""};
    case OsKind::WinMe:
      return {4, 90, 3000, VER_PLATFORM_WIN32_WINDOWS, ""};
    case OsKind::Nt4:
      return {4, 0, 1381, VER_PLATFORM_WIN32_NT, "Service Pack 6"};
    case OsKind::Win2000:
      return {5, 0, 2195, VER_PLATFORM_WIN32_NT, "Service Pack 4"};
  }
  return {5, 0, 2195, VER_PLATFORM_WIN32_NT, ""};
}

// On Windows 9x the build number's high word repeats the version.
DWORD BuildField(const VersionNumbers &v) {
  if (v.platform == VER_PLATFORM_WIN32_WINDOWS) return (v.major << 24) | (v.minor << 16) | v.build;
  return v.build;
}

template <class Info, class Char>
BOOL FillVersion(Info *info, size_t baseSize, size_t exSize) {
  if (!info || (info->dwOSVersionInfoSize != baseSize && info->dwOSVersionInfoSize != exSize))
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  OsKind os = CurrentMachine().settings.os;
  VersionNumbers v = VersionOf(os);
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = BuildField(v);
  info->dwPlatformId = v.platform;
  size_t i = 0;
  for (; v.csd[i] && i < 127; ++i) info->szCSDVersion[i] = static_cast<Char>(v.csd[i]);
  info->szCSDVersion[i] = 0;
  return TRUE;
}

template <class Ex>
void FillVersionEx(Ex *ex) {
  OsKind os = CurrentMachine().settings.os;
  ex->wServicePackMajor = os == OsKind::Nt4 ? 6 : os == OsKind::Win2000 ? 4 : 0;
  ex->wServicePackMinor = 0;
  ex->wSuiteMask = 0;
  ex->wProductType = VER_NT_WORKSTATION;
  ex->wReserved = 0;
}

}  // namespace

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
  if (!FillVersion<OSVERSIONINFOA, char>(info, sizeof(OSVERSIONINFOA), sizeof(OSVERSIONINFOEXA))) return FALSE;
  if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXA)) FillVersionEx(reinterpret_cast<OSVERSIONINFOEXA *>(info));
  return TRUE;
}

BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info) {
  if (!FillVersion<OSVERSIONINFOW, char16_t>(info, sizeof(OSVERSIONINFOW), sizeof(OSVERSIONINFOEXW))) return FALSE;
  if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXW)) FillVersionEx(reinterpret_cast<OSVERSIONINFOEXW *>(info));
  return TRUE;
}

DWORD WINAPI GetVersion(void) {
  VersionNumbers v = VersionOf(CurrentMachine().settings.os);
  // Low word: major, minor. High word: the build on NT; on 9x the two top
  // bits are set, and only Windows 95 gives its build beside them.
  DWORD low = v.major | (v.minor << 8);
  DWORD high = v.platform == VER_PLATFORM_WIN32_NT ? v.build : 0xC000 | (v.build == 950 ? v.build : 0);
  return low | (high << 16);
}

namespace {

// Copies text with the Windows "size in, length out" rule: on success the
// length without the terminator, else the size needed with it.
template <class Char>
BOOL CopyName(const std::basic_string<Char> &name, Char *buffer, LPDWORD size) {
  if (!size) return Fail(ERROR_INVALID_PARAMETER);
  if (!buffer || *size <= name.size()) {
    *size = static_cast<DWORD>(name.size() + 1);
    return Fail(ERROR_BUFFER_OVERFLOW);
  }
  std::copy(name.begin(), name.end(), buffer);
  buffer[name.size()] = 0;
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}

std::u16string ComputerName() {
  std::u16string name = Upcase(Utf16FromUtf8(CurrentMachine().settings.computerName));
  if (name.size() > MAX_COMPUTERNAME_LENGTH) name.resize(MAX_COMPUTERNAME_LENGTH);
  return name;
}

// The directory functions' rule: the length copied, or the size needed
// (with the terminator) when the buffer is too small.
template <class Char>
UINT CopyFolder(const std::basic_string<Char> &folder, Char *buffer, UINT size) {
  if (!buffer || size <= folder.size()) return static_cast<UINT>(folder.size() + 1);
  std::copy(folder.begin(), folder.end(), buffer);
  buffer[folder.size()] = 0;
  return static_cast<UINT>(folder.size());
}

}  // namespace

BOOL WINAPI GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize) { return CopyName(AnsiFromUtf16(ComputerName()), lpBuffer, nSize); }

BOOL WINAPI GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize) { return CopyName(ComputerName(), lpBuffer, nSize); }

namespace {
std::u16string UserName() {
  const char *user = getenv("QUIV_USER");
  return Utf16FromUtf8(user && *user ? user : "User");
}

// GetUserName counts the terminator in the length it gives back.
template <class Char>
BOOL CopyUserName(const std::basic_string<Char> &name, Char *buffer, LPDWORD size) {
  if (!size) return Fail(ERROR_INVALID_PARAMETER);
  if (!buffer || *size <= name.size()) {
    *size = static_cast<DWORD>(name.size() + 1);
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::copy(name.begin(), name.end(), buffer);
  buffer[name.size()] = 0;
  *size = static_cast<DWORD>(name.size() + 1);
  return TRUE;
}
}  // namespace

BOOL WINAPI GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer) {
  return CopyUserName(AnsiFromUtf16(UserName()), lpBuffer, pcbBuffer);
}

BOOL WINAPI GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) { return CopyUserName(UserName(), lpBuffer, pcbBuffer); }

UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
  return CopyFolder(AnsiFromUtf16(CurrentMachine().WindowsDirectory()), lpBuffer, uSize);
}

UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return CopyFolder(CurrentMachine().WindowsDirectory(), lpBuffer, uSize);
}

UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
  return CopyFolder(AnsiFromUtf16(CurrentMachine().SystemDirectory()), lpBuffer, uSize);
}

UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return CopyFolder(CurrentMachine().SystemDirectory(), lpBuffer, uSize);
}
