// Attributes, deleting, copying and moving files, creating and removing
// folders.

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "quiv/kernel/clock.h"
#include "quiv/kernel/errors.h"
#include "quiv/kernel/files.h"
#include "quiv/kernel/machine.h"
#include "quiv/kernel/unicode.h"

namespace quiv {

DWORD MapFilePath(std::u16string_view path, HostMapping *mapping) {
  DWORD error = MapPath(path, mapping);
  if (error == ERROR_SUCCESS && mapping->isDevice) error = ERROR_FILE_NOT_FOUND;
  return error;
}

}  // namespace quiv

using namespace quiv;

namespace {

// Maps an existing file or folder.
DWORD MapExisting(LPCWSTR name, HostMapping *m, HostFileInfo *info) {
  if (!name) return ERROR_INVALID_PARAMETER;
  DWORD error = MapFilePath(WideArg(name), m);
  if (error != ERROR_SUCCESS) return error;
  if (!m->exists) return MissingPathError(*m);
  if (m->trailingSeparator && !m->isDirectory) return ERROR_PATH_NOT_FOUND;
  if (!StatHostPath(m->host, info)) return Win32ErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

// Whether a file may lose its name now: no open of it denies delete.
DWORD CheckDeletable(const std::string &host, int *fd) {
  *fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (*fd < 0) return ERROR_SUCCESS;  // unreadable on the host: no share state to look at
  DWORD error = AcquireShareAccess(*fd, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (error != ERROR_SUCCESS) {
    close(*fd);
    *fd = -1;
  }
  return error;
}

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

// CopyFile's work: contents, last write time and attributes.
DWORD CopyHostFile(const HostMapping &from, const HostMapping &to, bool failIfExists) {
  std::shared_ptr<CFileObject> in, out;
  bool existed = false;
  DWORD error = OpenHostFile(from, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING, 0, &in, &existed);
  if (error != ERROR_SUCCESS) return error;
  HostFileInfo info;
  if (!in->Query(&info)) return GetLastError();
  DWORD attributes = FileAttributesOf(from.host, info, in->HostDescriptor()) & ~FILE_ATTRIBUTE_NORMAL;
  error = OpenHostFile(to, GENERIC_WRITE, 0, failIfExists ? CREATE_NEW : CREATE_ALWAYS, attributes & ~FILE_ATTRIBUTE_READONLY,
                       &out, &existed);
  if (error != ERROR_SUCCESS) return error;
  int src = in->HostDescriptor(), dst = out->HostDescriptor();
  bool ok = true;
  for (;;) {
    ssize_t n = copy_file_range(src, nullptr, dst, nullptr, 1 << 20, 0);
    if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
      char buffer[65536];
      n = read(src, buffer, sizeof buffer);
      for (ssize_t done = 0; n > 0 && done < n;) {
        ssize_t w = write(dst, buffer + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
          n = -1;
          break;
        }
        done += w;
      }
    }
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
  }
  if (!ok) {
    error = errno == 0 ? ERROR_DISK_FULL : Win32ErrorFromErrno(errno);
    unlink(out->HostPath().c_str());
    return error;
  }
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_NOW;
  times[1] = UnixFromFileTime(info.lastWrite);
  futimens(dst, times);
  // A copied program stays a program: the host's execute bits go with it.
  struct stat source, copied;
  if (fstat(src, &source) == 0 && (source.st_mode & 0111) && fstat(dst, &copied) == 0)
    fchmod(dst, copied.st_mode | (source.st_mode & 0111));
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    HostFileInfo copied;
    if (out->Query(&copied)) error = StoreFileAttributes(out->HostPath(), copied, attributes | FILE_ATTRIBUTE_ARCHIVE, dst);
  }
  return error;
}

// The host path a moved file gets: the typed last name in the existing
// folder.
std::string NewHostName(const HostMapping &to) {
  size_t slash = to.host.rfind('/');
  size_t sep = to.full.rfind(u'\\');
  return to.host.substr(0, slash + 1) + Utf8FromUtf16(std::u16string_view(to.full).substr(sep + 1));
}

DWORD MoveFileByName(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  if (!lpExistingFileName) return ERROR_INVALID_PARAMETER;
  if (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT) {
    if (dwFlags & MOVEFILE_COPY_ALLOWED) return ERROR_INVALID_PARAMETER;
    std::u16string source, target;
    if (!*lpExistingFileName) return ERROR_PATH_NOT_FOUND;
    if (!FullWindowsPath(WideArg(lpExistingFileName), &source)) return ERROR_INVALID_NAME;
    if (lpNewFileName && *lpNewFileName && !FullWindowsPath(WideArg(lpNewFileName), &target)) return ERROR_INVALID_NAME;
    bool deleting = !lpNewFileName || !*lpNewFileName;
    return RecordPendingRename(source, deleting ? nullptr : &target, dwFlags & MOVEFILE_REPLACE_EXISTING);
  }
  if (!lpNewFileName) return ERROR_INVALID_PARAMETER;
  HostMapping from, to;
  HostFileInfo fromInfo, toInfo;
  DWORD error = MapExisting(lpExistingFileName, &from, &fromInfo);
  if (error != ERROR_SUCCESS) return error;
  error = MapFilePath(WideArg(lpNewFileName), &to);
  if (error != ERROR_SUCCESS) return error;
  if (!to.exists && !to.parentExists) return ERROR_PATH_NOT_FOUND;
  bool same = to.exists && StatHostPath(to.host, &toInfo) && toInfo.device == fromInfo.device && toInfo.inode == fromInfo.inode;
  bool replacing = to.exists && !same;
  if (replacing) {
    if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) return ERROR_ALREADY_EXISTS;
    if (to.isDirectory || fromInfo.IsDirectory() || IsReadOnlyFile(toInfo)) return ERROR_ACCESS_DENIED;
  }
  if (UpcaseChar(from.full[0]) != UpcaseChar(to.full[0]) && !(dwFlags & MOVEFILE_COPY_ALLOWED)) return ERROR_NOT_SAME_DEVICE;
  Descriptor fromLock, toLock;
  if (!fromInfo.IsDirectory() && (error = CheckDeletable(from.host, &fromLock.fd)) != ERROR_SUCCESS) return error;
  if (replacing && (error = CheckDeletable(to.host, &toLock.fd)) != ERROR_SUCCESS) return error;
  std::string target = replacing ? to.host : NewHostName(to);
  if (target == from.host) return ERROR_SUCCESS;
  int rc = replacing ? rename(from.host.c_str(), target.c_str())
                     : renameat2(AT_FDCWD, from.host.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  if (rc == 0) {
    AssignShortName(target);
    return ERROR_SUCCESS;
  }
  if (errno == EEXIST) return ERROR_ALREADY_EXISTS;
  if (errno == EXDEV && (dwFlags & MOVEFILE_COPY_ALLOWED) && !fromInfo.IsDirectory()) {
    error = CopyHostFile(from, to, !replacing);
    if (error == ERROR_SUCCESS && unlink(from.host.c_str()) != 0) error = Win32ErrorFromErrno(errno);
    return error;
  }
  if (errno == ENOTEMPTY || errno == EINVAL) return ERROR_ACCESS_DENIED;
  return Win32ErrorFromErrno(errno);
}

}  // namespace

DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
  return Guarded<DWORD>(INVALID_FILE_ATTRIBUTES, [&]() -> DWORD {
    HostMapping m;
    HostFileInfo info;
    DWORD error = MapExisting(lpFileName, &m, &info);
    if (error != ERROR_SUCCESS) return Fail(error, INVALID_FILE_ATTRIBUTES);
    return FileAttributesOf(m.host, info);
  });
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
  return Guarded<DWORD>(INVALID_FILE_ATTRIBUTES, [&]() -> DWORD {
    if (!lpFileName) return GetFileAttributesW(nullptr);
    return GetFileAttributesW(Utf16FromAnsi(lpFileName).c_str());
  });
}

BOOL WINAPI GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation) {
  return Guarded(FALSE, [&] {
    if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation) return Fail(ERROR_INVALID_PARAMETER);
    HostMapping m;
    HostFileInfo info;
    DWORD error = MapExisting(lpFileName, &m, &info);
    if (error != ERROR_SUCCESS) return Fail(error);
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    data.dwFileAttributes = FileAttributesOf(m.host, info);
    data.ftCreationTime = info.creation;
    data.ftLastAccessTime = info.lastAccess;
    data.ftLastWriteTime = info.lastWrite;
    if (!info.IsDirectory()) {
      data.nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
      data.nFileSizeLow = static_cast<DWORD>(info.size);
    }
    *static_cast<WIN32_FILE_ATTRIBUTE_DATA *>(lpFileInformation) = data;
    return TRUE;
  });
}

BOOL WINAPI GetFileAttributesExA(LPCSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation) {
  return Guarded(FALSE, [&] {
    if (!lpFileName) return GetFileAttributesExW(nullptr, fInfoLevelId, lpFileInformation);
    return GetFileAttributesExW(Utf16FromAnsi(lpFileName).c_str(), fInfoLevelId, lpFileInformation);
  });
}

BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  return Guarded(FALSE, [&] {
    HostMapping m;
    HostFileInfo info;
    DWORD error = MapExisting(lpFileName, &m, &info);
    if (error == ERROR_SUCCESS) error = StoreFileAttributes(m.host, info, dwFileAttributes);
    return BoolFromError(error);
  });
}

BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
  return Guarded(FALSE, [&] {
    if (!lpFileName) return SetFileAttributesW(nullptr, dwFileAttributes);
    return SetFileAttributesW(Utf16FromAnsi(lpFileName).c_str(), dwFileAttributes);
  });
}

BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
  return Guarded(FALSE, [&] {
    if (!lpFileName) return Fail(ERROR_INVALID_PARAMETER);
    HostMapping m;
    DWORD error = MapFilePath(WideArg(lpFileName), &m);
    if (error != ERROR_SUCCESS) return Fail(error);
    if (m.trailingSeparator && !m.isDirectory) return Fail(ERROR_INVALID_NAME);
    if (!m.exists) return Fail(MissingPathError(m));
    HostFileInfo info;
    if (!StatHostPath(m.host, &info)) return Fail(Win32ErrorFromErrno(errno));
    if (info.IsDirectory() || IsReadOnlyFile(info)) return Fail(ERROR_ACCESS_DENIED);
    Descriptor lock;
    if ((error = CheckDeletable(m.host, &lock.fd)) != ERROR_SUCCESS) return Fail(error);
    if (unlink(m.host.c_str()) != 0) return Fail(Win32ErrorFromErrno(errno));
    return TRUE;
  });
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  return Guarded(FALSE, [&] {
    if (!lpFileName) return DeleteFileW(nullptr);
    return DeleteFileW(Utf16FromAnsi(lpFileName).c_str());
  });
}

BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
  return Guarded(FALSE, [&] {
    HostMapping from, to;
    HostFileInfo info;
    DWORD error = MapExisting(lpExistingFileName, &from, &info);
    if (error != ERROR_SUCCESS) return Fail(error);
    if (info.IsDirectory()) return Fail(ERROR_ACCESS_DENIED);
    if (!lpNewFileName) return Fail(ERROR_INVALID_PARAMETER);
    if ((error = MapFilePath(WideArg(lpNewFileName), &to)) != ERROR_SUCCESS) return Fail(error);
    if (to.exists && to.isDirectory) return Fail(ERROR_ACCESS_DENIED);
    if ((error = CopyHostFile(from, to, bFailIfExists)) != ERROR_SUCCESS) return Fail(error);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  });
}

BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
  return Guarded(FALSE, [&] {
    std::u16string from = WideFromAnsiArg(lpExistingFileName), to = WideFromAnsiArg(lpNewFileName);
    return CopyFileW(lpExistingFileName ? from.c_str() : nullptr, lpNewFileName ? to.c_str() : nullptr, bFailIfExists);
  });
}

// Windows 95, 98 and Me have no MoveFileEx; their programs keep renames for
// the next start in WININIT.INI instead.
BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  return Guarded(FALSE, [&] {
    if (!CurrentMachine().IsNt()) return Fail(ERROR_CALL_NOT_IMPLEMENTED);
    return BoolFromError(MoveFileByName(lpExistingFileName, lpNewFileName, dwFlags));
  });
}

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  return Guarded(FALSE, [&] {
    std::u16string from = WideFromAnsiArg(lpExistingFileName), to = WideFromAnsiArg(lpNewFileName);
    return MoveFileExW(lpExistingFileName ? from.c_str() : nullptr, lpNewFileName ? to.c_str() : nullptr, dwFlags);
  });
}

BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
  return Guarded(FALSE, [&] { return BoolFromError(MoveFileByName(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED)); });
}

BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
  return Guarded(FALSE, [&] {
    std::u16string from = WideFromAnsiArg(lpExistingFileName), to = WideFromAnsiArg(lpNewFileName);
    return MoveFileW(lpExistingFileName ? from.c_str() : nullptr, lpNewFileName ? to.c_str() : nullptr);
  });
}

BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  return Guarded(FALSE, [&] {
    (void)lpSecurityAttributes;
    if (!lpPathName) return Fail(ERROR_PATH_NOT_FOUND);
    HostMapping m;
    DWORD error = MapFilePath(WideArg(lpPathName), &m);
    if (error != ERROR_SUCCESS) return Fail(error);
    if (m.exists) return Fail(ERROR_ALREADY_EXISTS);
    if (!m.parentExists) return Fail(ERROR_PATH_NOT_FOUND);
    if (mkdir(m.host.c_str(), 0777) != 0) return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : Win32ErrorFromErrno(errno));
    AssignShortName(m.host);
    return TRUE;
  });
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  return Guarded(FALSE, [&] {
    if (!lpPathName) return CreateDirectoryW(nullptr, lpSecurityAttributes);
    return CreateDirectoryW(Utf16FromAnsi(lpPathName).c_str(), lpSecurityAttributes);
  });
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName) {
  return Guarded(FALSE, [&] {
    HostMapping m;
    HostFileInfo info;
    DWORD error = MapExisting(lpPathName, &m, &info);
    if (error != ERROR_SUCCESS) return Fail(error);
    if (!info.IsDirectory()) return Fail(ERROR_DIRECTORY);
    if (m.host == DriveFolder(m.full[0]) || m.host == "/") return Fail(ERROR_ACCESS_DENIED);
    if (FileAttributesOf(m.host, info) & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
    if (rmdir(m.host.c_str()) != 0) return Fail(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : Win32ErrorFromErrno(errno));
    return TRUE;
  });
}

BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
  return Guarded(FALSE, [&] {
    if (!lpPathName) return RemoveDirectoryW(nullptr);
    return RemoveDirectoryW(Utf16FromAnsi(lpPathName).c_str());
  });
}
