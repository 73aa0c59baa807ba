// The file object behind CreateFile handles, and CreateFile itself.

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "quiv/kernel/devices.h"
#include "quiv/kernel/errors.h"
#include "quiv/kernel/files.h"
#include "quiv/kernel/unicode.h"

namespace quiv {

namespace {

// Opens files, folders and devices by their Windows names and gives file handles their reading,
// writing, seeking and flushing on a Linux descriptor. CreateFileA and CreateFileW lead to
// CreateFileNamed, which maps the name, sends devices to OpenDevice and the rest to OpenHostFile,
// and puts the object behind a handle. OpenHostFile opens or creates first, then checks attributes
// and share access, and only then truncates, so an open refused by those checks leaves the old
// contents alone. CFileObject owns the descriptor and checks the granted access itself, as the
// descriptor may allow more than the caller asked for.
constexpr DWORD kReadAccess = FILE_READ_DATA | FILE_EXECUTE;
constexpr DWORD kWriteAccess = FILE_WRITE_DATA | FILE_APPEND_DATA;
constexpr DWORD kMostPerCall = 0x7ffff000;  // Linux's limit for one read

// Attributes CreateFile gives a file it creates or overwrites.
constexpr DWORD kCreateAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

int OpenDescriptor(const std::string &host, int flags, mode_t mode = 0) {
  int fd;
  do fd = open(host.c_str(), flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// Whether an open descriptor is a folder (or cannot be told from one). A
// read of no bytes answers for less than a stat: only a folder refuses it,
// with EISDIR. A descriptor that cannot be read (O_PATH) is asked by stat,
// which fills *info.
bool IsFolderDescriptor(int fd, HostFileInfo *info, bool *haveInfo) {
  char none;
  ssize_t n;
  do n = ::read(fd, &none, 0);
  while (n < 0 && errno == EINTR);
  if (n == 0) return false;
  if (errno == EISDIR) return true;
  *haveInfo = StatHostDescriptor(fd, info);
  // A failed stat counts as a folder, so OpenHostFile drops its quick open and goes through the
  // full lookup instead.
  return !*haveInfo || info->IsDirectory();
}

}  // namespace

// Takes over fd, which the destructor closes. For delete-on-close the device and inode are noted
// now for DeleteIfSameFile, because by the time of closing the path alone may name another file.
CFileObject::CFileObject(int fd, DWORD access, std::string host, std::u16string path, bool directory, bool deleteOnClose)
    : fd_(fd),
      access_(access),
      host_(std::move(host)),
      path_(std::move(path)),
      directory_(directory),
      deleteOnClose_(deleteOnClose) {
  HostFileInfo info;
  if (deleteOnClose_ && StatHostDescriptor(fd_, &info)) {
    device_ = info.device;
    inode_ = info.inode;
    deleteHold_ = HoldDeleteOnClose(host_, device_, inode_, directory_);
  }
}

// The descriptor is closed last: while it is open, the inode number cannot be given to a new file,
// so the comparison by device and inode keeps its meaning.
CFileObject::~CFileObject() {
  if (deleteOnClose_) {
    DeleteIfSameFile(host_, device_, inode_, directory_);
    ReleaseDeleteOnClose(deleteHold_);
  }
  close(fd_);
}

// Any one of the needed bits is enough: a handle with only FILE_EXECUTE may read, one with only
// FILE_APPEND_DATA may write. The test uses the granted access because the descriptor may be
// readable even when the caller asked only for writing.
BOOL CFileObject::CheckData(DWORD needed) const {
  if (directory_) return Fail(ERROR_INVALID_FUNCTION);
  if (!(access_ & needed)) return Fail(ERROR_ACCESS_DENIED);
  return TRUE;
}

// The end of the file is success with a short count: asking for 100 bytes with 40 left reads 40
// and stops. A request above kMostPerCall goes on after a full first part: 0x80000000 bytes are
// read as 0x7ffff000, then 0x1000.
BOOL CFileObject::Read(void *buffer, DWORD toRead, DWORD *read) {
  if (read) *read = 0;
  if (!CheckData(kReadAccess)) return FALSE;
  char *at = static_cast<char *>(buffer);
  DWORD done = 0;
  while (done < toRead) {
    DWORD asked = toRead - done;
    ssize_t n = ::read(fd_, at + done, asked);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (read) *read = done;
      return Fail(Win32ErrorFromErrno(errno));
    }
    done += static_cast<DWORD>(n);
    // A file gives less than asked only at its end (or past the most one
    // read call gives).
    if (n == 0 || static_cast<DWORD>(n) < std::min<DWORD>(asked, kMostPerCall)) break;
  }
  if (read) *read = done;
  return TRUE;
}

BOOL CFileObject::Write(const void *buffer, DWORD toWrite, DWORD *written) {
  if (written) *written = 0;
  if (!CheckData(kWriteAccess)) return FALSE;
  const char *at = static_cast<const char *>(buffer);
  DWORD done = 0;
  while (done < toWrite) {
    ssize_t n = ::write(fd_, at + done, toWrite - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (written) *written = done;
      return Fail(n == 0 ? ERROR_DISK_FULL : Win32ErrorFromErrno(errno));
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  return TRUE;
}

BOOL CFileObject::ReadAt(uint64_t offset, void *buffer, DWORD toRead, DWORD *read) {
  if (read) *read = 0;
  if (!CheckData(kReadAccess)) return FALSE;
  char *at = static_cast<char *>(buffer);
  DWORD done = 0;
  while (done < toRead) {
    DWORD asked = toRead - done;
    ssize_t n = pread(fd_, at + done, asked, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(Win32ErrorFromErrno(errno));
    done += static_cast<DWORD>(n);
    if (n == 0 || static_cast<DWORD>(n) < std::min<DWORD>(asked, kMostPerCall)) break;
  }
  // pread did not move the file pointer, so it is set behind the data just read, as Windows does
  // for a synchronous handle: 40 bytes read at offset 100 leave it at 140.
  lseek(fd_, static_cast<off_t>(offset + done), SEEK_SET);
  if (read) *read = done;
  return TRUE;
}

BOOL CFileObject::WriteAt(uint64_t offset, const void *buffer, DWORD toWrite, DWORD *written) {
  if (written) *written = 0;
  if (!CheckData(kWriteAccess)) return FALSE;
  const char *at = static_cast<const char *>(buffer);
  DWORD done = 0;
  while (done < toWrite) {
    ssize_t n = pwrite(fd_, at + done, toWrite - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (written) *written = done;
      return Fail(n == 0 ? ERROR_DISK_FULL : Win32ErrorFromErrno(errno));
    }
    done += static_cast<DWORD>(n);
  }
  lseek(fd_, static_cast<off_t>(offset + done), SEEK_SET);
  if (written) *written = done;
  return TRUE;
}

// Works out an absolute target first, so a refused seek leaves the pointer where it was. From
// position 100 a distance of -150 gives -50 and ERROR_NEGATIVE_SEEK; FILE_END with a size of 10
// and a distance of -4 gives 6. A target past the end is allowed and does not change the size by
// itself.
BOOL CFileObject::Seek(LONGLONG distance, DWORD method, LONGLONG *position) {
  LONGLONG base;
  switch (method) {
    case FILE_BEGIN:
      base = 0;
      break;
    case FILE_CURRENT:
      base = lseek(fd_, 0, SEEK_CUR);
      break;
    case FILE_END: {
      HostFileInfo info;
      if (!StatHostDescriptor(fd_, &info)) return Fail(Win32ErrorFromErrno(errno));
      base = static_cast<LONGLONG>(info.size);
      break;
    }
    default:
      return Fail(ERROR_INVALID_PARAMETER);
  }
  if (base < 0) return Fail(Win32ErrorFromErrno(errno));
  LONGLONG target;
  if (__builtin_add_overflow(base, distance, &target)) return Fail(ERROR_INVALID_PARAMETER);
  if (target < 0) return Fail(ERROR_NEGATIVE_SEEK);
  if (lseek(fd_, static_cast<off_t>(target), SEEK_SET) < 0) return Fail(Win32ErrorFromErrno(errno));
  if (position) *position = target;
  return TRUE;
}

// Cuts or extends the file at the current pointer, so callers seek first; an extension reads as
// zeros. FILE_APPEND_DATA alone is not enough here.
BOOL CFileObject::SetEnd() {
  if (!CheckData(FILE_WRITE_DATA)) return FALSE;
  off_t here = lseek(fd_, 0, SEEK_CUR);
  if (here < 0 || ftruncate(fd_, here) != 0) return Fail(Win32ErrorFromErrno(errno));
  return TRUE;
}

BOOL CFileObject::Flush() {
  if (directory_ || !(access_ & kWriteAccess)) return Fail(ERROR_ACCESS_DENIED);
  // fsync answers EINVAL for descriptors that do not support syncing, such as some special files,
  // so that answer counts as success.
  if (fsync(fd_) != 0 && errno != EINVAL) return Fail(Win32ErrorFromErrno(errno));
  return TRUE;
}

BOOL CFileObject::Query(HostFileInfo *info) const {
  if (!StatHostDescriptor(fd_, info)) return Fail(Win32ErrorFromErrno(errno));
  return TRUE;
}

// Returns a Win32 error code; *file is set only on success. The descriptor belongs to this
// function until a CFileObject takes it over, so error exits after the open must close it.
// *existed tells the caller whether the file was already there, which later decides
// ERROR_ALREADY_EXISTS.
DWORD OpenHostFile(HostMapping m, DWORD desiredAccess, DWORD shareMode, DWORD disposition, DWORD flagsAndAttributes,
                   std::shared_ptr<CFileObject> *file, bool *existed) {
  DWORD access = FileAccessMask(desiredAccess);
  bool deleteOnClose = flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE;
  // The flag implies the DELETE right, so the share check sees it like a caller's own request for
  // DELETE.
  if (deleteOnClose) access |= DELETE;
  DWORD attributes = flagsAndAttributes & kCreateAttributes;
  bool wantsData = access & (kReadAccess | kWriteAccess);
  bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  // Read access always: the share state is a read lock.
  int flags = O_CLOEXEC | (((access & kWriteAccess) || truncate) ? O_RDWR : O_RDONLY);
  // Append access without write access: the kernel then puts every write at the end, wherever the
  // pointer stands.
  if ((access & FILE_APPEND_DATA) && !(access & FILE_WRITE_DATA)) flags |= O_APPEND;

  // The facts of an existing file matter to writing, truncating and
  // deleting it (READONLY, the attributes an overwrite must name); anything
  // else only asks whether it is a folder.
  bool needsInfo = (access & kWriteAccess) || truncate || deleteOnClose;
  HostFileInfo info;
  bool haveInfo = false;

  // A file that is there as written opens at once; anything else is looked
  // up first.
  int fd = -1;
  bool checked = false;  // fd is known to be no folder
  if (!m.lookedUp) {
    if ((disposition == OPEN_EXISTING || disposition == OPEN_ALWAYS) && !m.trailingSeparator) {
      // A failure here is not reported: MapPath below may still find the name, and any error then
      // comes from the full checks.
      fd = OpenDescriptor(m.host, flags);
      bool folder = false;
      if (fd >= 0 && needsInfo) {
        haveInfo = StatHostDescriptor(fd, &info);
        folder = !haveInfo || info.IsDirectory();
      } else if (fd >= 0) {
        folder = IsFolderDescriptor(fd, &info, &haveInfo);
      }
      if (folder) {
        close(fd);
        fd = -1;
      }
      checked = fd >= 0;
    }
    if (fd >= 0) {
      m.exists = m.parentExists = m.lookedUp = true;
    } else {
      HostMapping looked;
      DWORD error = MapPath(m.full, &looked);
      if (error != ERROR_SUCCESS) return error;
      m = std::move(looked);
    }
  }
  *existed = m.exists;
  if (m.trailingSeparator && !(m.exists && m.isDirectory)) return ERROR_INVALID_NAME;

  if (m.exists && m.isDirectory) {
    // Folders open only for their handle (times, change notification ...).
    if (!(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS)) return ERROR_ACCESS_DENIED;
    if (disposition == CREATE_NEW) return ERROR_FILE_EXISTS;
    if (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) return ERROR_ACCESS_DENIED;
    int dir = OpenDescriptor(m.host, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // O_PATH needs no read permission on the folder, but still gives a descriptor that can be
    // asked for the folder's facts.
    if (dir < 0) dir = OpenDescriptor(m.host, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return Win32ErrorFromErrno(errno);
    *file = std::make_shared<CFileObject>(dir, access, m.host, m.full, true, deleteOnClose);
    return ERROR_SUCCESS;
  }
  if (!m.exists) {
    if (!m.parentExists) return ERROR_PATH_NOT_FOUND;
    if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) return ERROR_FILE_NOT_FOUND;
  }

  bool created = false;
  // Another process may create or delete the file between lookup and open, so such a clash flips
  // *existed and the next try goes the other way. With CREATE_ALWAYS, an open that gives ENOENT is
  // followed by an exclusive create, and if that gives EEXIST, by an open again. After 8 tries the
  // caller gets ERROR_SHARING_VIOLATION. A descriptor from the quick open skips the loop.
  for (int tries = 0; fd < 0 && tries < 8; ++tries) {
    if (*existed) {
      if (disposition == CREATE_NEW) return ERROR_FILE_EXISTS;
      fd = OpenDescriptor(m.host, flags);
      if (fd < 0 && errno == ENOENT && disposition != OPEN_EXISTING && disposition != TRUNCATE_EXISTING) {
        *existed = false;  // deleted meanwhile
        continue;
      }
      // An open without data access needs no read permission.
      if (fd < 0 && errno == EACCES && !wantsData && !truncate) fd = OpenDescriptor(m.host, O_PATH | O_CLOEXEC);
      if (fd < 0) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(errno);
    } else {
      // The mode binds later opens, not this one, so a new read-only file can still be written
      // through the handle that created it.
      mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
      // O_EXCL makes success prove that this call made the file, so the checks meant for existing
      // files can be skipped.
      fd = OpenDescriptor(m.host, flags | O_CREAT | O_EXCL, mode);
      if (fd < 0 && errno == EEXIST) {
        *existed = true;  // created meanwhile
        continue;
      }
      if (fd < 0) return errno == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno);
      created = true;
      AssignShortName(m.host);
    }
  }
  if (fd < 0) return ERROR_SHARING_VIOLATION;

  auto fail = [fd](DWORD error) {
    close(fd);
    return error;
  };
  if ((needsInfo || created) && !haveInfo && !StatHostDescriptor(fd, &info)) return fail(Win32ErrorFromErrno(errno));
  if (!created) {
    // A folder here took the name since it was looked up.
    bool folder = needsInfo ? info.IsDirectory() : !checked && IsFolderDescriptor(fd, &info, &haveInfo);
    if (folder) return fail(ERROR_ACCESS_DENIED);
    // Opens that write, truncate or delete on close are refused on a read-only file. Permission
    // bits alone would not stop root, for whom the open succeeds.
    if (needsInfo && IsReadOnlyFile(info)) return fail(ERROR_ACCESS_DENIED);
    if (disposition == CREATE_ALWAYS) {
      // Overwriting a hidden or system file must name those attributes.
      DWORD current = FileAttributesOf(m.host, info, fd);
      DWORD guarded = current & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
      // With HIDDEN and SYSTEM set (2 | 4 = 6) and only HIDDEN asked for, 2 differs from 6 and the
      // open is refused; a file with neither bit passes, as 0 equals 0.
      if ((guarded & attributes) != guarded) return fail(ERROR_ACCESS_DENIED);
    }
  }
  DWORD error = AcquireShareAccess(fd, access, shareMode);
  if (error != ERROR_SUCCESS) return fail(error);
  // Truncation waits until here because O_TRUNC at the open would have emptied a file that the
  // read-only, attribute or share check then refused.
  if (!created && truncate && ftruncate(fd, 0) != 0) return fail(Win32ErrorFromErrno(errno));
  if (created || disposition == CREATE_ALWAYS) {
    // New contents: the attributes asked for, and ARCHIVE.
    DWORD wanted = attributes | FILE_ATTRIBUTE_ARCHIVE;
    // A created file with nothing beyond ARCHIVE and READONLY needs no store, since its mode
    // already carries READONLY: attributes of 0 give 0x20 on both sides. HIDDEN gives 0x22 against
    // 0x20 and is stored. An overwritten file is stored in either case, to replace its old
    // attributes.
    if (!created || wanted != (FILE_ATTRIBUTE_ARCHIVE | (attributes & FILE_ATTRIBUTE_READONLY))) {
      error = StoreFileAttributes(m.host, info, wanted, fd);
      if (error != ERROR_SUCCESS) return fail(error);
    }
  }
  *file = std::make_shared<CFileObject>(fd, access, std::move(m.host), std::move(m.full), false, deleteOnClose);
  return ERROR_SUCCESS;
}

}  // namespace quiv

using namespace quiv;

namespace {

// CreateFile on a name, for both forms.
HANDLE CreateFileNamed(std::u16string_view name, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                       DWORD disposition, DWORD flagsAndAttributes) {
  // Truncating is writing: TRUNCATE_EXISTING needs write access.
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
      (disposition == TRUNCATE_EXISTING && !(FileAccessMask(desiredAccess) & FILE_WRITE_DATA))) {
    return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  }
  DWORD handleFlags = (security && security->bInheritHandle) ? HANDLE_FLAG_INHERIT : 0;
  HostMapping mapping;
  DWORD error = MapPath(name, &mapping, false);
  ObjectRef object;
  bool existed = false;
  if (error == ERROR_SUCCESS && mapping.isDevice) {
    DeviceOpenRequest request;
    request.name = mapping.device;
    request.access = desiredAccess;
    request.share = shareMode;
    request.disposition = disposition;
    request.flagsAndAttributes = flagsAndAttributes;
    std::shared_ptr<IoObject> device;
    error = OpenDevice(request, &device);
    object = std::move(device);
  } else if (error == ERROR_SUCCESS) {
    std::shared_ptr<CFileObject> file;
    error = OpenHostFile(std::move(mapping), desiredAccess, shareMode, disposition, flagsAndAttributes, &file, &existed);
    if (file && (file->Access() & kWriteAccess)) ForgetFileAccess(file->HostPath());
    object = std::move(file);
  }
  if (error != ERROR_SUCCESS) return Fail(error, INVALID_HANDLE_VALUE);
  HANDLE handle = InsertHandle(std::move(object), FileAccessMask(desiredAccess), handleFlags);
  if (!handle) return INVALID_HANDLE_VALUE;
  // These two dispositions succeed on an existing file and tell of it only through the last error,
  // which callers read to learn whether they made the file. That is why Fail is used below with a
  // valid handle.
  bool reused = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
  return Fail(reused ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS, handle);
}

}  // namespace

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                          HANDLE hTemplateFile) {
  return Guarded<HANDLE>(INVALID_HANDLE_VALUE, [&]() -> HANDLE {
    (void)hTemplateFile;
    if (!lpFileName) return Fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    return CreateFileNamed(WideArg(lpFileName), dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition,
                           dwFlagsAndAttributes);
  });
}

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  return Guarded<HANDLE>(INVALID_HANDLE_VALUE, [&]() -> HANDLE {
    if (!lpFileName)
      return CreateFileW(nullptr, dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition, dwFlagsAndAttributes,
                         hTemplateFile);
    // ASCII is itself in every ANSI code page: such a name is widened as it
    // is, on the stack.
    size_t length = strlen(lpFileName);
    if (length < MAX_PATH) {
      char16_t wide[MAX_PATH];
      unsigned char high = 0;
      for (size_t i = 0; i < length; ++i) {
        // Gathers the bits of all bytes, so a single byte of 0x80 or more shows: 0x61 | 0xE9 is
        // 0xE9, and the name goes through Utf16FromAnsi instead.
        high |= static_cast<unsigned char>(lpFileName[i]);
        wide[i] = static_cast<unsigned char>(lpFileName[i]);
      }
      if (high < 0x80)
        return CreateFileNamed(std::u16string_view(wide, length), dwDesiredAccess, dwShareMode, lpSecurityAttributes,
                               dwCreationDisposition, dwFlagsAndAttributes);
    }
    return CreateFileNamed(Utf16FromAnsi(lpFileName), dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition,
                           dwFlagsAndAttributes);
  });
}
