/* The Windows C runtime's extensions (_stricmp, _itoa, _snprintf ...) and,
   for C++, WCHAR overloads of the C library's wide string functions.

   The runtime functions work in the "C" locale: case folding touches A-Z
   and a-z only, as the Windows runtime does until a program sets a locale.
   In the printf family %s takes a string of the function's own width and
   %S one of the other width (converted through the ANSI code page). */
#ifndef QUIV_CORECRT_H
#define QUIV_CORECRT_H

#include "windef.h"

#ifndef RC_INVOKED
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>

QUIV_EXTERN_C_BEGIN

WINBASEAPI int _stricmp(const char *string1, const char *string2);
WINBASEAPI int _strnicmp(const char *string1, const char *string2, size_t count);
WINBASEAPI int _stricoll(const char *string1, const char *string2);
WINBASEAPI char *_strlwr(char *string);
WINBASEAPI char *_strupr(char *string);
/* Freed with free(). */
WINBASEAPI char *_strdup(const char *string);

WINBASEAPI char *_itoa(int value, char *buffer, int radix);
WINBASEAPI char *_ltoa(LONG value, char *buffer, int radix);
WINBASEAPI char *_ultoa(ULONG value, char *buffer, int radix);
WINBASEAPI LONGLONG _atoi64(const char *string);

/* The length written, or -1 when the output did not fit; a terminator is
   written only when there is room for it. */
WINBASEAPI int _snprintf(char *buffer, size_t count, const char *format, ...);
WINBASEAPI int _vsnprintf(char *buffer, size_t count, const char *format, va_list args);

WINBASEAPI int _wcsicmp(const WCHAR *string1, const WCHAR *string2);
WINBASEAPI int _wcsnicmp(const WCHAR *string1, const WCHAR *string2, size_t count);
WINBASEAPI WCHAR *_wcslwr(WCHAR *string);
WINBASEAPI WCHAR *_wcsupr(WCHAR *string);
WINBASEAPI WCHAR *_wcsdup(const WCHAR *string);

WINBASEAPI WCHAR *_itow(int value, WCHAR *buffer, int radix);
WINBASEAPI WCHAR *_ltow(LONG value, WCHAR *buffer, int radix);
WINBASEAPI int _wtoi(const WCHAR *string);
WINBASEAPI LONG _wtol(const WCHAR *string);

WINBASEAPI int _snwprintf(WCHAR *buffer, size_t count, const WCHAR *format, ...);
WINBASEAPI int _vsnwprintf(WCHAR *buffer, size_t count, const WCHAR *format, va_list args);

/* fopen on a UTF-16 Windows path; the mode as fopen takes it. The
   system's fopen, remove and rename take Windows paths in the ANSI code
   page: the build binds them to the platform's (see cmake/Quiv.cmake).
   Text mode (the default, "t") writes "\n" as "\r\n" and reads "\r\n" as
   "\n"; files open shared for reading and writing as the Windows runtime
   opens them; remove deletes files only; rename does not replace an
   existing file (EACCES). */
WINBASEAPI FILE *_wfopen(const WCHAR *path, const WCHAR *mode);

/* The program's arguments as the runtime splits its command line (see
   CommandLineToArgvW): __argv in the ANSI code page, __wargv in UTF-16,
   each ending with a null pointer. */
extern __attribute__((visibility("default"))) int __argc;
extern __attribute__((visibility("default"))) char **__argv;
extern __attribute__((visibility("default"))) WCHAR **__wargv;

QUIV_EXTERN_C_END

#ifdef __cplusplus
/* The C library's declarations come first, so that the std:: names the
   C++ library takes the address of (std::wcstol in std::stol) keep
   naming only them. */
#include <cwchar>
#include <cwctype>

#define QUIV_CRTAPI __attribute__((visibility("default")))

/* Overloads for WCHAR (char16_t) strings beside glibc's wchar_t ones. */
QUIV_CRTAPI size_t wcslen(const char16_t *string);
QUIV_CRTAPI char16_t *wcscpy(char16_t *destination, const char16_t *source);
QUIV_CRTAPI char16_t *wcsncpy(char16_t *destination, const char16_t *source, size_t count);
QUIV_CRTAPI char16_t *wcscat(char16_t *destination, const char16_t *source);
QUIV_CRTAPI char16_t *wcsncat(char16_t *destination, const char16_t *source, size_t count);
QUIV_CRTAPI int wcscmp(const char16_t *string1, const char16_t *string2);
QUIV_CRTAPI int wcsncmp(const char16_t *string1, const char16_t *string2, size_t count);
QUIV_CRTAPI const char16_t *wcschr(const char16_t *string, char16_t c);
QUIV_CRTAPI const char16_t *wcsrchr(const char16_t *string, char16_t c);
QUIV_CRTAPI const char16_t *wcsstr(const char16_t *string, const char16_t *search);
inline char16_t *wcschr(char16_t *string, char16_t c) {
  return const_cast<char16_t *>(wcschr(static_cast<const char16_t *>(string), c));
}
inline char16_t *wcsrchr(char16_t *string, char16_t c) {
  return const_cast<char16_t *>(wcsrchr(static_cast<const char16_t *>(string), c));
}
inline char16_t *wcsstr(char16_t *string, const char16_t *search) {
  return const_cast<char16_t *>(wcsstr(static_cast<const char16_t *>(string), search));
}
/* Windows' long is 32 bits: results are clamped to LONG and ULONG. */
QUIV_CRTAPI long wcstol(const char16_t *string, char16_t **end, int base);
QUIV_CRTAPI unsigned long wcstoul(const char16_t *string, char16_t **end, int base);
QUIV_CRTAPI char16_t towupper(char16_t c);
QUIV_CRTAPI char16_t towlower(char16_t c);
QUIV_CRTAPI int iswspace(char16_t c);
/* The Windows form without a count: %s is a WCHAR string. */
QUIV_CRTAPI int swprintf(char16_t *buffer, const char16_t *format, ...);
#endif /* __cplusplus */

#endif /* RC_INVOKED */
#endif
