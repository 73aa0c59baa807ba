/* The Windows runtime's low-level file functions on Windows paths: _access,
   _unlink and _stat (which the Windows runtime declares in <sys/stat.h>;
   that name is the host's here). Paths are in the ANSI code page.
   - _unlink deletes files only; _access checks existence (mode 0) and
     write access (mode 2) by the READONLY attribute.
   - _stat fills the record as the 64-bit Windows runtime does: st_dev and
     st_rdev hold the drive number (0 for A:), st_ctime is the creation
     time, the times are seconds since 1970. */
#ifndef QUIV_IO_H
#define QUIV_IO_H

#include "windef.h"

#ifndef RC_INVOKED
QUIV_EXTERN_C_BEGIN

WINBASEAPI int _access(const char *path, int mode);
WINBASEAPI int _unlink(const char *path);

#define _S_IFMT 0xF000
#define _S_IFDIR 0x4000
#define _S_IFCHR 0x2000
#define _S_IFREG 0x8000
#define _S_IREAD 0x0100
#define _S_IWRITE 0x0080
#define _S_IEXEC 0x0040

/* The layout of the 64-bit runtime's struct _stat (_stat64i32). */
struct _stat {
  unsigned int st_dev;
  unsigned short st_ino;
  unsigned short st_mode;
  short st_nlink;
  short st_uid;
  short st_gid;
  unsigned int st_rdev;
  LONG st_size;
  LONGLONG st_atime;
  LONGLONG st_mtime;
  LONGLONG st_ctime;
};
WINBASEAPI int _stat(const char *path, struct _stat *buffer);

QUIV_EXTERN_C_END

#ifdef __cplusplus
static_assert(sizeof(struct _stat) == 48, "struct _stat as the 64-bit Windows runtime lays it out");
static_assert(offsetof(struct _stat, st_rdev) == 16 && offsetof(struct _stat, st_size) == 20 &&
                  offsetof(struct _stat, st_atime) == 24 && offsetof(struct _stat, st_ctime) == 40,
              "struct _stat as the 64-bit Windows runtime lays it out");
#endif
#endif /* RC_INVOKED */
#endif
