/* Shell functions: the subset the system uses. */
#ifndef QUIV_SHELLAPI_H
#define QUIV_SHELLAPI_H

#include "windef.h"

#ifndef RC_INVOKED
QUIV_EXTERN_C_BEGIN

/* The files of a drop (WM_DROPFILES). */
DECLARE_HANDLE(HDROP);

/* The command line split as the C runtime splits argv: the program name up
   to its closing quote or the first blank, then arguments with 2n
   backslashes before a quote giving n and toggling the quoting, 2n + 1
   giving n and a quote. An empty line gives the program's path. The array
   and its strings are one block, freed with LocalFree. */
WINSHELLAPI LPWSTR *WINAPI CommandLineToArgvW(LPCWSTR lpCmdLine, int *pNumArgs);

QUIV_EXTERN_C_END
#endif /* RC_INVOKED */
#endif
