/* The Windows runtime's folder functions on Windows paths (ANSI code page). */
#ifndef QUIV_DIRECT_H
#define QUIV_DIRECT_H

#include "windef.h"

#ifndef RC_INVOKED
QUIV_EXTERN_C_BEGIN

WINBASEAPI int _mkdir(const char *path);

QUIV_EXTERN_C_END
#endif /* RC_INVOKED */
#endif
