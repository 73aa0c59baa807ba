// Drives and volumes: drive types, free space, volume information. Every
// drive of the machine is a fixed disk; its space is that of the host file
// system holding its folder.

#include <sys/statvfs.h>

#include <cstring>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/files.h"
#include "quiv/kernel/machine.h"
#include "quiv/kernel/unicode.h"

namespace quiv {

DWORD VolumeSerialNumber(char16_t driveLetter) {
  // Stable for a machine root and drive.
  uint32_t hash = 2166136261u;
  std::string key = CurrentMachine().root + ":" + static_cast<char>(UpcaseChar(driveLetter));
  for (unsigned char c : key) hash = (hash ^ c) * 16777619u;
  return hash;
}

}  // namespace quiv

using namespace quiv;

namespace {

bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The drive a root path names ("C:\", "C:", "\"), the current one for
// null; 0 for none.
char16_t DriveOf(LPCWSTR root) {
  std::u16string current;
  std::u16string_view path;
  if (root) {
    path = WideArg(root);
  } else {
    current = CurrentDirectoryPath();
    path = current;
  }
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == u':') return UpcaseChar(path[0]);
  if (!path.empty() && IsSeparator(path[0]) && !(path.size() >= 2 && IsSeparator(path[1]))) {
    current = CurrentDirectoryPath();
    return UpcaseChar(current[0]);
  }
  return 0;
}

bool DriveHost(char16_t drive, std::string *host) {
  *host = DriveFolder(drive);
  if (!host->empty()) return true;
  if (drive == u'Z') {
    host->assign(1, '/');
    return true;
  }
  return false;
}

bool SpaceOf(const std::string &host, uint64_t *available, uint64_t *total, uint64_t *free) {
  struct statvfs vfs;
  if (statvfs(host.c_str(), &vfs) != 0) return false;
  *available = uint64_t(vfs.f_bavail) * vfs.f_frsize;
  *total = uint64_t(vfs.f_blocks) * vfs.f_frsize;
  *free = uint64_t(vfs.f_bfree) * vfs.f_frsize;
  return true;
}

void Store(LPDWORD out, DWORD value) {
  if (out) *out = value;
}

void Store(PULARGE_INTEGER out, uint64_t value) {
  if (out) out->QuadPart = value;
}

template <class Char>
bool CopyName(std::u16string_view name, Char *buffer, DWORD size) {
  if (!buffer) return true;
  if (size <= name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) buffer[i] = static_cast<Char>(name[i]);
  buffer[name.size()] = 0;
  return true;
}

template <class Char>
BOOL VolumeInformation(LPCWSTR root, Char *volumeName, DWORD volumeNameSize, LPDWORD serial, LPDWORD maxComponent, LPDWORD flags,
                       Char *fileSystemName, DWORD fileSystemNameSize) {
  char16_t drive = 0;
  if (!root) {
    drive = DriveOf(nullptr);
  } else {
    std::u16string_view path = WideArg(root);
    if (path.size() < 3 || !IsDriveLetter(path[0]) || path[1] != u':' || !IsSeparator(path[2]))
      return Fail(path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]) ? ERROR_BAD_NETPATH : ERROR_INVALID_NAME);
    if (path.size() > 3) return Fail(ERROR_DIR_NOT_ROOT);
    drive = UpcaseChar(path[0]);
  }
  std::string host;
  if (!drive || !DriveHost(drive, &host)) return Fail(ERROR_PATH_NOT_FOUND);
  std::u16string_view fileSystem = CurrentMachine().IsNt() ? u"NTFS" : u"FAT32";
  if (!CopyName(u"", volumeName, volumeNameSize) || !CopyName(fileSystem, fileSystemName, fileSystemNameSize))
    return Fail(ERROR_BAD_LENGTH);
  Store(serial, VolumeSerialNumber(drive));
  Store(maxComponent, 255);
  Store(flags, FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK);
  return TRUE;
}

}  // namespace

UINT WINAPI GetDriveTypeW(LPCWSTR lpRootPathName) {
  return Guarded<UINT>(0, [&]() -> UINT {
    char16_t drive = DriveOf(lpRootPathName);
    std::string host;
    return drive && DriveHost(drive, &host) ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
  });
}

UINT WINAPI GetDriveTypeA(LPCSTR lpRootPathName) {
  return Guarded<UINT>(0, [&]() -> UINT {
    if (!lpRootPathName) return GetDriveTypeW(nullptr);
    return GetDriveTypeW(Utf16FromAnsi(lpRootPathName).c_str());
  });
}

DWORD WINAPI GetLogicalDrives(void) {
  DWORD drives = 1u << 25;  // Z: is always there
  for (char16_t letter = u'A'; letter < u'Z'; ++letter)
    if (!DriveFolder(letter).empty()) drives |= 1u << (letter - u'A');
  return drives;
}

// Sizes in clusters of 8 sectors of 512 bytes, more sectors where a large
// disk needs them to fit 32 bits. Windows 95, 98 and Me report at most
// 2 GB here, as they do.
BOOL WINAPI GetDiskFreeSpaceW(LPCWSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                              LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters) {
  return Guarded(FALSE, [&] {
    char16_t drive = DriveOf(lpRootPathName);
    std::string host;
    if (!drive || !DriveHost(drive, &host)) return Fail(ERROR_PATH_NOT_FOUND);
    uint64_t available, total, free;
    if (!SpaceOf(host, &available, &total, &free)) return Fail(ERROR_NOT_READY);
    uint64_t sectors = 8;
    if (!CurrentMachine().IsNt()) {
      constexpr uint64_t kLimit = 65535ull * 32768;
      available = std::min(available, kLimit);
      total = std::min(total, kLimit);
      sectors = 64;
    }
    while (total / (512 * sectors) > 0xFFFFFFFFull) sectors *= 2;
    Store(lpSectorsPerCluster, static_cast<DWORD>(sectors));
    Store(lpBytesPerSector, 512);
    Store(lpNumberOfFreeClusters, static_cast<DWORD>(available / (512 * sectors)));
    Store(lpTotalNumberOfClusters, static_cast<DWORD>(total / (512 * sectors)));
    return TRUE;
  });
}

BOOL WINAPI GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                              LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters) {
  return Guarded(FALSE, [&] {
    std::u16string root = WideFromAnsiArg(lpRootPathName);
    return GetDiskFreeSpaceW(lpRootPathName ? root.c_str() : nullptr, lpSectorsPerCluster, lpBytesPerSector,
                             lpNumberOfFreeClusters, lpTotalNumberOfClusters);
  });
}

BOOL WINAPI GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes) {
  return Guarded(FALSE, [&] {
    std::string host;
    if (!lpDirectoryName) {
      if (!DriveHost(DriveOf(nullptr), &host)) return Fail(ERROR_PATH_NOT_FOUND);
    } else {
      HostMapping m;
      DWORD error = MapFilePath(WideArg(lpDirectoryName), &m);
      if (error != ERROR_SUCCESS) return Fail(error);
      if (!m.exists) return Fail(MissingPathError(m));
      host = m.host;
    }
    uint64_t available, total, free;
    if (!SpaceOf(host, &available, &total, &free)) return Fail(ERROR_NOT_READY);
    Store(lpFreeBytesAvailableToCaller, available);
    Store(lpTotalNumberOfBytes, total);
    Store(lpTotalNumberOfFreeBytes, free);
    return TRUE;
  });
}

BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes) {
  return Guarded(FALSE, [&] {
    std::u16string name = WideFromAnsiArg(lpDirectoryName);
    return GetDiskFreeSpaceExW(lpDirectoryName ? name.c_str() : nullptr, lpFreeBytesAvailableToCaller, lpTotalNumberOfBytes,
                               lpTotalNumberOfFreeBytes);
  });
}

BOOL WINAPI GetVolumeInformationW(LPCWSTR lpRootPathName, LPWSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                                  LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength, LPDWORD lpFileSystemFlags,
                                  LPWSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize) {
  return Guarded(FALSE, [&] {
    return VolumeInformation(lpRootPathName, lpVolumeNameBuffer, nVolumeNameSize, lpVolumeSerialNumber, lpMaximumComponentLength,
                             lpFileSystemFlags, lpFileSystemNameBuffer, nFileSystemNameSize);
  });
}

BOOL WINAPI GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                                  LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength, LPDWORD lpFileSystemFlags,
                                  LPSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize) {
  return Guarded(FALSE, [&] {
    std::u16string root = WideFromAnsiArg(lpRootPathName);
    return VolumeInformation(lpRootPathName ? root.c_str() : nullptr, lpVolumeNameBuffer, nVolumeNameSize, lpVolumeSerialNumber,
                             lpMaximumComponentLength, lpFileSystemFlags, lpFileSystemNameBuffer, nFileSystemNameSize);
  });
}
