// ReadFile, WriteFile and the other functions on an open file handle.

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <typeinfo>

#include "quiv/kernel/clock.h"
#include "quiv/kernel/errors.h"
#include "quiv/kernel/files.h"

using namespace quiv;

namespace {

// The file object behind a kernel object, without a walk of the type
// hierarchy: CFileObject is final, so its exact type says it.
CFileObject *AsFile(KernelObject *object) {
  return typeid(*object) == typeid(CFileObject) ? static_cast<CFileObject *>(object) : nullptr;
}

uint64_t OverlappedOffset(const OVERLAPPED *o) { return (uint64_t(o->OffsetHigh) << 32) | o->Offset; }

// A seek on a handle without a file pointer (a device): the position
// asked for, as if it started at 0.
BOOL SeekWithoutPointer(LONGLONG distance, DWORD method, LONGLONG *position) {
  if (method > FILE_END) return Fail(ERROR_INVALID_PARAMETER);
  if (distance < 0) return Fail(ERROR_NEGATIVE_SEEK);
  if (position) *position = distance;
  return TRUE;
}

BOOL Seek(HANDLE hFile, LONGLONG distance, DWORD method, LONGLONG *position) {
  auto object = ReferenceHandleAs<IoObject>(hFile);
  if (!object) return FALSE;
  if (auto *file = AsFile(object.get())) return file->Seek(distance, method, position);
  return SeekWithoutPointer(distance, method, position);
}

}  // namespace

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
  return Guarded(FALSE, [&] {
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
    ObjectRef object = ReferenceHandle(hFile);
    if (!object) return FALSE;
    CFileObject *file = AsFile(object.get());
    IoObject *io = file ? file : dynamic_cast<IoObject *>(object.get());
    if (!io) return Fail(ERROR_INVALID_HANDLE);
    if (!lpBuffer && nNumberOfBytesToRead) return Fail(ERROR_NOACCESS);
    DWORD read = 0;
    BOOL ok;
    if (file && lpOverlapped)
      ok = file->ReadAt(OverlappedOffset(lpOverlapped), lpBuffer, nNumberOfBytesToRead, &read);
    else if (file)
      ok = file->Read(lpBuffer, nNumberOfBytesToRead, &read);
    else
      ok = io->Read(lpBuffer, nNumberOfBytesToRead, &read);
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = read;
    if (ok && file && read) NoteFileAccess(file->HostDescriptor(), file->HostPath());
    if (ok && lpOverlapped) {
      lpOverlapped->Internal = 0;
      lpOverlapped->InternalHigh = read;
    }
    return ok;
  });
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped) {
  return Guarded(FALSE, [&] {
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
    ObjectRef object = ReferenceHandle(hFile);
    if (!object) return FALSE;
    CFileObject *file = AsFile(object.get());
    IoObject *io = file ? file : dynamic_cast<IoObject *>(object.get());
    if (!io) return Fail(ERROR_INVALID_HANDLE);
    if (!lpBuffer && nNumberOfBytesToWrite) return Fail(ERROR_NOACCESS);
    DWORD written = 0;
    BOOL ok;
    if (file && lpOverlapped)
      ok = file->WriteAt(OverlappedOffset(lpOverlapped), lpBuffer, nNumberOfBytesToWrite, &written);
    else if (file)
      ok = file->Write(lpBuffer, nNumberOfBytesToWrite, &written);
    else
      ok = io->Write(lpBuffer, nNumberOfBytesToWrite, &written);
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = written;
    if (ok && file && written) NoteFileAccess(file->HostDescriptor(), file->HostPath());
    if (ok && lpOverlapped) {
      lpOverlapped->Internal = 0;
      lpOverlapped->InternalHigh = written;
    }
    return ok;
  });
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  LONGLONG distance = lpDistanceToMoveHigh ? static_cast<LONGLONG>((uint64_t(static_cast<DWORD>(*lpDistanceToMoveHigh)) << 32) |
                                                                   static_cast<DWORD>(lDistanceToMove))
                                           : lDistanceToMove;
  LONGLONG position = 0;
  if (!Seek(hFile, distance, dwMoveMethod, &position)) return INVALID_SET_FILE_POINTER;
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(position >> 32);
  DWORD low = static_cast<DWORD>(position);
  // A position whose low part looks like the failure value succeeds with
  // NO_ERROR, so that callers can tell.
  if (low == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR);
  return low;
}

BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer, DWORD dwMoveMethod) {
  LONGLONG position = 0;
  if (!Seek(hFile, liDistanceToMove.QuadPart, dwMoveMethod, &position)) return FALSE;
  if (lpNewFilePointer) lpNewFilePointer->QuadPart = position;
  return TRUE;
}

BOOL WINAPI SetEndOfFile(HANDLE hFile) {
  return Guarded(FALSE, [&] {
    auto object = ReferenceHandleAs<IoObject>(hFile);
    if (!object) return FALSE;
    if (auto *file = AsFile(object.get())) return file->SetEnd();
    return TRUE;
  });
}

BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  return Guarded(FALSE, [&] {
    auto object = ReferenceHandleAs<IoObject>(hFile);
    if (!object) return FALSE;
    if (!lpFileSize) return Fail(ERROR_INVALID_PARAMETER);
    lpFileSize->QuadPart = 0;
    if (auto *file = AsFile(object.get())) {
      HostFileInfo info;
      if (!file->Query(&info)) return FALSE;
      if (!file->IsDirectory()) lpFileSize->QuadPart = static_cast<LONGLONG>(info.size);
    }
    return TRUE;
  });
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(hFile, &size)) return INVALID_FILE_SIZE;
  if (lpFileSizeHigh) *lpFileSizeHigh = size.HighPart;
  if (size.LowPart == INVALID_FILE_SIZE) SetLastError(NO_ERROR);
  return size.LowPart;
}

DWORD WINAPI GetFileType(HANDLE hFile) {
  ObjectRef object = ReferenceHandle(hFile);
  if (!object) return FILE_TYPE_UNKNOWN;
  auto *io = dynamic_cast<IoObject *>(object.get());
  if (!io) return Fail(ERROR_INVALID_HANDLE, FILE_TYPE_UNKNOWN);
  return io->FileType();
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
  return Guarded(FALSE, [&] {
    auto object = ReferenceHandleAs<IoObject>(hFile);
    if (!object) return FALSE;
    return object->Flush();
  });
}

BOOL WINAPI GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation) {
  return Guarded(FALSE, [&] {
    auto file = ReferenceHandleAs<CFileObject>(hFile);
    if (!file) return FALSE;
    if (!lpFileInformation) return Fail(ERROR_INVALID_PARAMETER);
    HostFileInfo info;
    if (!file->Query(&info)) return FALSE;
    BY_HANDLE_FILE_INFORMATION out = {};
    out.dwFileAttributes = FileAttributesOf(file->HostPath(), info, file->HostDescriptor());
    out.ftCreationTime = info.creation;
    out.ftLastAccessTime = info.lastAccess;
    out.ftLastWriteTime = info.lastWrite;
    const std::u16string &path = file->WindowsPath();
    out.dwVolumeSerialNumber = VolumeSerialNumber(path.empty() ? u'C' : path[0]);
    if (!info.IsDirectory()) {
      out.nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
      out.nFileSizeLow = static_cast<DWORD>(info.size);
    }
    out.nNumberOfLinks = static_cast<DWORD>(info.links);
    out.nFileIndexHigh = static_cast<DWORD>(info.inode >> 32);
    out.nFileIndexLow = static_cast<DWORD>(info.inode);
    *lpFileInformation = out;
    return TRUE;
  });
}

BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime) {
  return Guarded(FALSE, [&] {
    auto file = ReferenceHandleAs<CFileObject>(hFile);
    if (!file) return FALSE;
    HostFileInfo info;
    if (!file->Query(&info)) return FALSE;
    if (lpCreationTime) *lpCreationTime = info.creation;
    if (lpLastAccessTime) *lpLastAccessTime = info.lastAccess;
    if (lpLastWriteTime) *lpLastWriteTime = info.lastWrite;
    return TRUE;
  });
}

// The host keeps no settable creation time; that part is accepted and not
// kept. A time of 0 (or all ones) leaves that time as it is.
BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME *lpCreationTime, const FILETIME *lpLastAccessTime,
                        const FILETIME *lpLastWriteTime) {
  return Guarded(FALSE, [&] {
    (void)lpCreationTime;
    auto file = ReferenceHandleAs<CFileObject>(hFile);
    if (!file) return FALSE;
    if (!(file->Access() & FILE_WRITE_ATTRIBUTES)) return Fail(ERROR_ACCESS_DENIED);
    auto wanted = [](const FILETIME *ft) {
      timespec ts;
      uint64_t value = ft ? FileTimeValue(*ft) : 0;
      if (value == 0 || value == ~uint64_t(0)) {
        ts.tv_sec = 0;
        ts.tv_nsec = UTIME_OMIT;
      } else {
        ts = UnixFromFileTime(*ft);
      }
      return ts;
    };
    timespec times[2] = {wanted(lpLastAccessTime), wanted(lpLastWriteTime)};
    int rc = futimens(file->HostDescriptor(), times);
    if (rc != 0 && errno == EBADF) rc = utimensat(AT_FDCWD, file->HostPath().c_str(), times, 0);
    if (rc != 0) return Fail(Win32ErrorFromErrno(errno));
    if (times[0].tv_nsec != UTIME_OMIT) ForgetFileAccess(file->HostPath());
    return TRUE;
  });
}
