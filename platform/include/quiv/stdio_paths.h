/* The C runtime's file functions on Windows paths.

   Windows code opens files with fopen("C:\\WINNT\\TEMP\\x.log", "a") and
   its kin. This header makes those calls go through the machine's path
   mapping: fopen, remove and rename become quiv_fopen, quiv_remove and
   quiv_rename (by macro), and _wfopen, _access, _unlink, _mkdir and _stat
   are provided as the Windows runtime has them. Paths are Windows paths in
   the ANSI code page (_wfopen: UTF-16); reading and writing go on through
   the usual FILE functions.

   The build includes this header ahead of every source of the system's
   libraries, programs and DLLs (cmake/Quiv.cmake passes -include); it
   must come before any other header so that every later mention of fopen,
   remove and rename, including those inside standard headers, is renamed
   alike. Code that needs host paths (the platform itself, tools, tests)
   is built without it.

   Windows semantics kept:
   - mode "t" (the default) is text mode: "\n" is written as "\r\n" and
     "\r\n" read as "\n"; "b" is binary. Other mode letters are ignored.
   - opens share as the Windows runtime does (read and write, not delete):
     fopen fails with EACCES while a handle of any process denies that.
   - a read-only file cannot be opened for writing (EACCES).
   - remove and _unlink delete files only; rename does not replace an
     existing file (EACCES). */
#ifndef QUIV_STDIO_PATHS_H
#define QUIV_STDIO_PATHS_H

#ifndef RC_INVOKED
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#ifdef __cplusplus
#include <cstdio>
extern "C" {
#else
#include <uchar.h>
#endif

#define QUIV_STDIO_API __attribute__((visibility("default")))

QUIV_STDIO_API FILE *quiv_fopen(const char *path, const char *mode);
QUIV_STDIO_API int quiv_remove(const char *path);
QUIV_STDIO_API int quiv_rename(const char *oldName, const char *newName);

QUIV_STDIO_API FILE *_wfopen(const char16_t *path, const char16_t *mode);
QUIV_STDIO_API int _access(const char *path, int mode);
QUIV_STDIO_API int _unlink(const char *path);
QUIV_STDIO_API int _mkdir(const char *path);

/* The Windows runtime's _stat record. st_dev and st_rdev hold the drive
   number (0 for A:); st_ctime is the creation time. */
#define _S_IFMT 0xF000
#define _S_IFDIR 0x4000
#define _S_IFCHR 0x2000
#define _S_IFREG 0x8000
#define _S_IREAD 0x0100
#define _S_IWRITE 0x0080
#define _S_IEXEC 0x0040
struct _stat {
  unsigned int st_dev;
  unsigned short st_ino;
  unsigned short st_mode;
  short st_nlink;
  short st_uid;
  short st_gid;
  unsigned int st_rdev;
  long st_size;
  /* As in struct stat: st_atime, st_mtime and st_ctime (macros of
     <sys/stat.h>) name the seconds of these. */
  struct timespec st_atim;
  struct timespec st_mtim;
  struct timespec st_ctim;
};
QUIV_STDIO_API int _stat(const char *path, struct _stat *buffer);

#ifdef __cplusplus
}
namespace std {
using ::quiv_fopen;
using ::quiv_remove;
using ::quiv_rename;
}  // namespace std
#endif

#define fopen quiv_fopen
#define remove quiv_remove
#define rename quiv_rename

#endif /* RC_INVOKED */
#endif
