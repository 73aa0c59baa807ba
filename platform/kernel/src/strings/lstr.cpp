// lstrlen, lstrcpy, lstrcpyn, lstrcat; CharUpper, CharLower, CharNext,
// CharPrev and the IsChar* classes. The A forms go through the machine's
// ANSI code page, so Cyrillic works on a 1251 machine.

#include <windows.h>

#include <cstring>

#include "char_class.h"
#include "code_pages.h"
#include "quiv/kernel/errors.h"
#include "quiv/kernel/unicode.h"

using quiv::Fail;

namespace quiv::strings {

namespace {

template <class Char>
size_t Length(const Char *text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

template <class Char>
Char *Copy(Char *destination, const Char *source) {
  if (!destination || !source) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  size_t n = Length(source);
  memmove(destination, source, (n + 1) * sizeof(Char));
  return destination;
}

template <class Char>
Char *CopyN(Char *destination, const Char *source, int maxLength) {
  if (!destination || !source) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  // A count below 1 leaves the buffer alone rather than write without a bound.
  if (maxLength <= 0) return destination;
  size_t limit = static_cast<size_t>(maxLength) - 1, n = 0;
  for (; n < limit && source[n]; ++n) destination[n] = source[n];
  destination[n] = 0;
  return destination;
}

template <class Char>
Char *Concatenate(Char *destination, const Char *source) {
  if (!destination || !source) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  Copy(destination + Length(destination), source);
  return destination;
}

// A character's form that the ANSI code page can hold, else the byte itself.
char MapAnsi(char byte, char16_t (*map)(char16_t)) {
  const CodePage *page = CodePage::Find(CP_ACP);
  char16_t mapped = map(page->Decode(static_cast<unsigned char>(byte)));
  unsigned char out;
  return page->Encode(mapped, false, &out) ? static_cast<char>(out) : byte;
}

char16_t AnsiChar(CHAR ch) { return CodePage::Find(CP_ACP)->Decode(static_cast<unsigned char>(ch)); }

// The single-character form: a pointer value below 0x10000 is a character.
bool IsCharArgument(const void *p) { return reinterpret_cast<UINT_PTR>(p) >> 16 == 0; }

LPSTR MapStringA(LPSTR text, char16_t (*map)(char16_t)) {
  if (IsCharArgument(text)) {
    char c = static_cast<char>(reinterpret_cast<UINT_PTR>(text));
    return reinterpret_cast<LPSTR>(static_cast<UINT_PTR>(static_cast<unsigned char>(MapAnsi(c, map))));
  }
  for (char *p = text; *p; ++p) *p = MapAnsi(*p, map);
  return text;
}

LPWSTR MapStringW(LPWSTR text, char16_t (*map)(char16_t)) {
  if (IsCharArgument(text))
    return reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(map(static_cast<char16_t>(reinterpret_cast<UINT_PTR>(text)))));
  for (char16_t *p = text; *p; ++p) *p = map(*p);
  return text;
}

DWORD MapBufferA(LPSTR text, DWORD length, char16_t (*map)(char16_t)) {
  if (!text) return 0;
  for (DWORD i = 0; i < length; ++i) text[i] = MapAnsi(text[i], map);
  return length;
}

DWORD MapBufferW(LPWSTR text, DWORD length, char16_t (*map)(char16_t)) {
  if (!text) return 0;
  for (DWORD i = 0; i < length; ++i) text[i] = map(text[i]);
  return length;
}

}  // namespace

}  // namespace quiv::strings

using namespace quiv::strings;
using quiv::DowncaseChar;
using quiv::UpcaseChar;

int WINAPI lstrlenA(LPCSTR lpString) {
  if (!lpString) return Fail(ERROR_INVALID_PARAMETER, 0);
  return static_cast<int>(strlen(lpString));
}

int WINAPI lstrlenW(LPCWSTR lpString) {
  if (!lpString) return Fail(ERROR_INVALID_PARAMETER, 0);
  return static_cast<int>(Length(lpString));
}

LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2) { return Copy(lpString1, lpString2); }
LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2) { return Copy(lpString1, lpString2); }
LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) { return CopyN(lpString1, lpString2, iMaxLength); }
LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength) { return CopyN(lpString1, lpString2, iMaxLength); }
LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2) { return Concatenate(lpString1, lpString2); }
LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2) { return Concatenate(lpString1, lpString2); }

LPSTR WINAPI CharUpperA(LPSTR lpsz) { return MapStringA(lpsz, UpcaseChar); }
LPWSTR WINAPI CharUpperW(LPWSTR lpsz) { return MapStringW(lpsz, UpcaseChar); }
LPSTR WINAPI CharLowerA(LPSTR lpsz) { return MapStringA(lpsz, DowncaseChar); }
LPWSTR WINAPI CharLowerW(LPWSTR lpsz) { return MapStringW(lpsz, DowncaseChar); }
DWORD WINAPI CharUpperBuffA(LPSTR lpsz, DWORD cchLength) { return MapBufferA(lpsz, cchLength, UpcaseChar); }
DWORD WINAPI CharUpperBuffW(LPWSTR lpsz, DWORD cchLength) { return MapBufferW(lpsz, cchLength, UpcaseChar); }
DWORD WINAPI CharLowerBuffA(LPSTR lpsz, DWORD cchLength) { return MapBufferA(lpsz, cchLength, DowncaseChar); }
DWORD WINAPI CharLowerBuffW(LPWSTR lpsz, DWORD cchLength) { return MapBufferW(lpsz, cchLength, DowncaseChar); }

// The ANSI code pages of the layer have one byte per character.
LPSTR WINAPI CharNextA(LPCSTR lpsz) { return const_cast<LPSTR>(*lpsz ? lpsz + 1 : lpsz); }
LPWSTR WINAPI CharNextW(LPCWSTR lpsz) { return const_cast<LPWSTR>(*lpsz ? lpsz + 1 : lpsz); }
LPSTR WINAPI CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent) {
  return const_cast<LPSTR>(lpszCurrent > lpszStart ? lpszCurrent - 1 : lpszStart);
}
LPWSTR WINAPI CharPrevW(LPCWSTR lpszStart, LPCWSTR lpszCurrent) {
  return const_cast<LPWSTR>(lpszCurrent > lpszStart ? lpszCurrent - 1 : lpszStart);
}

BOOL WINAPI IsCharAlphaW(WCHAR ch) { return IsAlphaChar(ch); }
BOOL WINAPI IsCharAlphaNumericW(WCHAR ch) { return IsAlphaChar(ch) || IsDigitChar(ch); }
BOOL WINAPI IsCharUpperW(WCHAR ch) { return IsUpperChar(ch); }
BOOL WINAPI IsCharLowerW(WCHAR ch) { return IsLowerChar(ch); }
BOOL WINAPI IsCharAlphaA(CHAR ch) { return IsCharAlphaW(AnsiChar(ch)); }
BOOL WINAPI IsCharAlphaNumericA(CHAR ch) { return IsCharAlphaNumericW(AnsiChar(ch)); }
BOOL WINAPI IsCharUpperA(CHAR ch) { return IsCharUpperW(AnsiChar(ch)); }
BOOL WINAPI IsCharLowerA(CHAR ch) { return IsCharLowerW(AnsiChar(ch)); }
