// File system internals shared by the file functions: facts about host
// files, the Windows attributes kept beside them, share modes, 8.3 short
// names, FindFirstFile's wildcards, and the object behind a file handle.
#pragma once

#include <windows.h>

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/export.h"
#include "quiv/kernel/io_object.h"
#include "quiv/kernel/paths.h"

namespace quiv {

// What the file functions need to know about a host file.
struct HostFileInfo {
  mode_t mode = 0;
  uint64_t size = 0;
  uint64_t links = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  FILETIME creation{};  // birth time where the host file system keeps one, else the last write
  FILETIME lastAccess{};
  FILETIME lastWrite{};
  bool IsDirectory() const;
};

// stat of a host path, following links (a dangling link describes
// itself); false with errno set.
QUIV_INTERNAL bool StatHostPath(const std::string &host, HostFileInfo *info);
QUIV_INTERNAL bool StatHostDescriptor(int fd, HostFileInfo *info);

// A read or write through any handle or stream moves the file's
// last-access time, as on Windows. Like Windows, which keeps that time
// lazily, a process moves it at most once a second for each file, except
// that the first transfer after the file was opened for writing, or after
// its time was set, always does (a file written over is at once the most
// recently used).
QUIV_INTERNAL void NoteFileAccess(int fd, const std::string &host);
// An open with write access, or a last-access time set: the next transfer
// moves the time.
QUIV_INTERNAL void ForgetFileAccess(const std::string &host);

// Windows attributes of a host file. DIRECTORY comes from the host,
// READONLY of a file from its host write permission, the others (HIDDEN,
// SYSTEM, ARCHIVE, TEMPORARY ...) from the extended attribute
// "user.quiv.attributes". A file without one is ARCHIVE; nothing set reads
// as NORMAL. fd, when given, is an open descriptor of the same file.
QUIV_INTERNAL DWORD FileAttributesOf(const std::string &host, const HostFileInfo &info, int fd = -1);
// Stores attributes as SetFileAttributes does; READONLY of a file goes to
// the host write permission, which is also what keeps it when the file
// system has no extended attributes. ERROR_SUCCESS or a Win32 error.
QUIV_INTERNAL DWORD StoreFileAttributes(const std::string &host, const HostFileInfo &info, DWORD attributes, int fd = -1);
QUIV_INTERNAL bool IsReadOnlyFile(const HostFileInfo &info);

// Share modes across every handle of every process of the machine. Takes
// the share state of an open with `access` (a file access mask) and
// `share` (FILE_SHARE_*) on the open file description fd, after checking
// it against every other open of the same file. The state lasts until fd
// is closed (or its process ends). Opens without read, write or delete
// access neither conflict nor take state. ERROR_SUCCESS or
// ERROR_SHARING_VIOLATION. fd must be open for reading.
QUIV_INTERNAL DWORD AcquireShareAccess(int fd, DWORD access, DWORD share);

// The file access mask of a CreateFile access request: GENERIC_* mapped,
// and what CreateFile always adds (SYNCHRONIZE, FILE_READ_ATTRIBUTES).
QUIV_INTERNAL DWORD FileAccessMask(DWORD desired);

// 8.3 names. A name that is a valid 8.3 name (in any case) is its own
// short name; a long name gets BASIS~N.EXT, upper-cased, unique in its
// folder and kept once given.
QUIV_INTERNAL bool IsShortName(std::u16string_view name);
// Short name of an entry (a host name) of a host folder.
QUIV_INTERNAL std::u16string ShortNameOf(const std::string &folder, const std::string &entry);
// The entry of a host folder whose generated short name is `shortName`.
QUIV_INTERNAL bool FindByShortName(const std::string &folder, std::u16string_view shortName, std::string *entry);
// Gives a new entry (a host path) its short name at once, as Windows does
// when it creates a long name, so that earlier names get lower numbers.
QUIV_INTERNAL void AssignShortName(const std::string &host);
// Generated short names of every long-named entry of a host folder.
QUIV_INTERNAL std::unordered_map<std::string, std::u16string> ShortNamesOfFolder(const std::string &folder);

// FindFirstFile's pattern rules: '*' and '?', "*.*" for every name, a
// trailing '.' for names without extension; without regard to case.
QUIV_INTERNAL bool MatchesFilePattern(std::u16string_view pattern, std::u16string_view name);

// The object behind a handle that CreateFile opened on a file or folder.
// It owns its own host descriptor (so its own share state and file
// pointer); closing the last handle closes it, and deletes the file when it
// was opened with FILE_FLAG_DELETE_ON_CLOSE.
class QUIV_INTERNAL CFileObject final : public IoObject {
 public:
  CFileObject(int fd, DWORD access, std::string host, std::u16string path, bool directory, bool deleteOnClose);
  ~CFileObject() override;
  CFileObject(const CFileObject &) = delete;
  CFileObject &operator=(const CFileObject &) = delete;

  const char *TypeName() const override { return "File"; }
  BOOL Read(void *buffer, DWORD toRead, DWORD *read) override;
  BOOL Write(const void *buffer, DWORD toWrite, DWORD *written) override;
  DWORD FileType() const override { return FILE_TYPE_DISK; }
  BOOL Flush() override;
  int HostDescriptor() const override { return fd_; }

  // ReadFile and WriteFile with an OVERLAPPED offset: at that offset, the
  // file pointer left after the transfer.
  BOOL ReadAt(uint64_t offset, void *buffer, DWORD toRead, DWORD *read);
  BOOL WriteAt(uint64_t offset, const void *buffer, DWORD toWrite, DWORD *written);
  // SetFilePointerEx: FILE_BEGIN, FILE_CURRENT or FILE_END.
  BOOL Seek(LONGLONG distance, DWORD method, LONGLONG *position);
  BOOL SetEnd();
  BOOL Query(HostFileInfo *info) const;

  DWORD Access() const { return access_; }
  bool IsDirectory() const { return directory_; }
  const std::string &HostPath() const { return host_; }
  const std::u16string &WindowsPath() const { return path_; }

 private:
  BOOL CheckData(DWORD needed) const;

  int fd_;
  DWORD access_;
  std::string host_;
  std::u16string path_;
  bool directory_;
  bool deleteOnClose_;
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
  uint64_t deleteHold_ = 0;
};

// Files opened with FILE_FLAG_DELETE_ON_CLOSE: held while open, deleted as
// the process exits when still open, and by the next process of the
// machine to start when their process was killed. A file held under a
// device and inode of 0 is one about to be made under a name of its own
// (a passing file): it goes by its name.
QUIV_INTERNAL uint64_t HoldDeleteOnClose(const std::string &host, uint64_t device, uint64_t inode, bool directory);
QUIV_INTERNAL void ReleaseDeleteOnClose(uint64_t hold);
QUIV_INTERNAL void SweepOrphanedDeleteOnClose();
// Deletes a file or empty folder while its name still names that file.
QUIV_INTERNAL void DeleteIfSameFile(const std::string &host, uint64_t device, uint64_t inode, bool directory);

// MapPath for the functions that work on files and folders by name: a
// device path is no file (ERROR_FILE_NOT_FOUND).
QUIV_INTERNAL DWORD MapFilePath(std::u16string_view path, HostMapping *mapping);
// The error for a path that does not exist: ERROR_FILE_NOT_FOUND when its
// folder exists, else ERROR_PATH_NOT_FOUND.
inline DWORD MissingPathError(const HostMapping &mapping) {
  return mapping.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// Records a MOVEFILE_DELAY_UNTIL_REBOOT rename (or, without target, a
// delete) as NT keeps it for the next start. Full Windows paths.
QUIV_INTERNAL DWORD RecordPendingRename(const std::u16string &source, const std::u16string *target, bool replace);

// The serial number GetVolumeInformation gives a drive.
QUIV_INTERNAL DWORD VolumeSerialNumber(char16_t driveLetter);

// CreateFile on a mapped path that is not a device: every disposition,
// attribute and share rule. *existed tells whether the file was there
// before. ERROR_SUCCESS or the Win32 error.
QUIV_INTERNAL DWORD OpenHostFile(HostMapping mapping, DWORD desiredAccess, DWORD shareMode, DWORD disposition,
                                 DWORD flagsAndAttributes, std::shared_ptr<CFileObject> *file, bool *existed);

}  // namespace quiv
