/* Generic-text mappings: the runtime's string functions for TCHAR, wide
   with UNICODE or _UNICODE, narrow otherwise. */
#ifndef QUIV_TCHAR_H
#define QUIV_TCHAR_H

#include "windef.h"

#ifndef RC_INVOKED
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "corecrt.h"

#if defined(UNICODE) || defined(_UNICODE)
#define __T(x) u##x
typedef WCHAR _TCHAR;
#define _tcslen wcslen
#define _tcscpy wcscpy
#define _tcsncpy wcsncpy
#define _tcscat wcscat
#define _tcscmp wcscmp
#define _tcsicmp _wcsicmp
#define _tcsnicmp _wcsnicmp
#define _tcschr wcschr
#define _tcsrchr wcsrchr
#define _tcsstr wcsstr
#define _tcsupr _wcsupr
#define _tcslwr _wcslwr
#define _tcsdup _wcsdup
#define _tcstol wcstol
#define _ttoi _wtoi
#define _ttol _wtol
#define _itot _itow
#define _stprintf swprintf
#define _sntprintf _snwprintf
#define _vsntprintf _vsnwprintf
#else
#define __T(x) x
typedef char _TCHAR;
#define _tcslen strlen
#define _tcscpy strcpy
#define _tcsncpy strncpy
#define _tcscat strcat
#define _tcscmp strcmp
#define _tcsicmp _stricmp
#define _tcsnicmp _strnicmp
#define _tcschr strchr
#define _tcsrchr strrchr
#define _tcsstr strstr
#define _tcsupr _strupr
#define _tcslwr _strlwr
#define _tcsdup _strdup
#define _tcstol strtol
#define _ttoi atoi
#define _ttol atol
#define _itot _itoa
#define _stprintf sprintf
#define _sntprintf _snprintf
#define _vsntprintf _vsnprintf
#endif

#define _T(x) __T(x)
#define _TEXT(x) __T(x)

#endif /* RC_INVOKED */
#endif
