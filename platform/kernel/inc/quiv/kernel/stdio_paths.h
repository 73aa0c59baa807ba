// The C runtime's fopen, remove and rename on Windows paths. The build binds
// the system's calls of them to these: programs and DLLs link with
// --wrap=fopen (and so on), and the system's static libraries have their
// references renamed (cmake/Quiv.cmake, quiv_windows_stdio).
#pragma once

#include <stdio.h>

#include "quiv/kernel/export.h"

extern "C" {
QUIV_INTERNAL FILE *__wrap_fopen(const char *path, const char *mode);
QUIV_INTERNAL int __wrap_remove(const char *path);
QUIV_INTERNAL int __wrap_rename(const char *oldName, const char *newName);
}
