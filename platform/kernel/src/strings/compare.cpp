// String comparison and case mapping by locale: lstrcmp, lstrcmpi,
// CompareString, LCMapString.
//
// The order is an approximation of Windows' word sort: symbols before
// digits before letters, letters alphabetical whatever their case, and
// between strings that differ only in case the lower-case one first.

#include <windows.h>

#include <string>

#include "char_class.h"
#include "code_pages.h"
#include "locale_data.h"
#include "quiv/unicode.h"

namespace quiv::strings {

namespace {

int Group(char16_t c) {
  if (IsDigitChar(c)) return 1;
  if (IsAlphaChar(c)) return 2;
  return 0;
}

// <0, 0 or >0.
int CompareText(std::u16string_view a, std::u16string_view b, bool ignoreCase, bool ignoreSymbols) {
  std::u16string x, y;
  if (ignoreSymbols) {
    for (char16_t c : a)
      if (Group(c)) x += c;
    for (char16_t c : b)
      if (Group(c)) y += c;
    a = x;
    b = y;
  }
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t ua = UpcaseChar(a[i]), ub = UpcaseChar(b[i]);
    if (ua == ub) continue;
    int ga = Group(ua), gb = Group(ub);
    if (ga != gb) return ga < gb ? -1 : 1;
    return ua < ub ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  if (!ignoreCase)
    for (size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return DowncaseChar(a[i]) == a[i] ? -1 : 1;
  return 0;
}

int Sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

std::u16string_view Counted(const char16_t *text, int count) {
  return std::u16string_view(text, count < 0 ? WideLength(text) : static_cast<size_t>(count));
}

std::u16string WideCounted(UINT codePage, const char *text, int count) {
  return DecodeText(codePage, std::string_view(text, count < 0 ? strlen(text) : static_cast<size_t>(count)));
}

template <class Char>
int CompareNullable(const Char *a, const Char *b) {
  if (!a && !b) return 0;
  return a ? 1 : -1;
}

bool CheckCompare(LCID locale, DWORD flags, const void *a, const void *b) {
  const DWORD known =
      NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | SORT_STRINGSORT | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH;
  if (!a || !b || !ResolveLocale(locale)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (flags & ~known) {
    SetLastError(ERROR_INVALID_FLAGS);
    return false;
  }
  return true;
}

// Common checks of LCMapStringA/W; false with the last error set.
bool CheckMap(LCID locale, DWORD flags, const void *source, int sourceCount, const void *dest, int destCount) {
  if (!source || sourceCount == 0 || destCount < 0 || (destCount > 0 && !dest) || !ResolveLocale(locale)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (flags != LCMAP_UPPERCASE && flags != LCMAP_LOWERCASE) {
    SetLastError(ERROR_INVALID_FLAGS);
    return false;
  }
  return true;
}

template <class Char>
int CopyMapped(const std::basic_string<Char> &mapped, Char *dest, int destCount) {
  if (destCount == 0) return static_cast<int>(mapped.size());
  if (mapped.size() > static_cast<size_t>(destCount)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(mapped.begin(), mapped.end(), dest);
  return static_cast<int>(mapped.size());
}

UINT ComparePage(LCID locale) {
  UINT cp = LocaleAnsiCodePage(ResolveLocale(locale));
  return cp ? cp : CP_ACP;
}

}  // namespace

}  // namespace quiv::strings

using namespace quiv::strings;

int WINAPI CompareStringW(LCID Locale, DWORD dwCmpFlags, LPCWSTR lpString1, int cchCount1, LPCWSTR lpString2, int cchCount2) {
  if (!CheckCompare(Locale, dwCmpFlags, lpString1, lpString2)) return 0;
  int order = CompareText(Counted(lpString1, cchCount1), Counted(lpString2, cchCount2), dwCmpFlags & NORM_IGNORECASE,
                          dwCmpFlags & NORM_IGNORESYMBOLS);
  return CSTR_EQUAL + Sign(order);
}

int WINAPI CompareStringA(LCID Locale, DWORD dwCmpFlags, LPCSTR lpString1, int cchCount1, LPCSTR lpString2, int cchCount2) {
  if (!CheckCompare(Locale, dwCmpFlags, lpString1, lpString2)) return 0;
  UINT cp = ComparePage(Locale);
  int order = CompareText(WideCounted(cp, lpString1, cchCount1), WideCounted(cp, lpString2, cchCount2),
                          dwCmpFlags & NORM_IGNORECASE, dwCmpFlags & NORM_IGNORESYMBOLS);
  return CSTR_EQUAL + Sign(order);
}

int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2) {
  if (!lpString1 || !lpString2) return CompareNullable(lpString1, lpString2);
  return Sign(CompareText(quiv::WideArg(lpString1), quiv::WideArg(lpString2), false, false));
}

int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2) {
  if (!lpString1 || !lpString2) return CompareNullable(lpString1, lpString2);
  return Sign(CompareText(quiv::WideArg(lpString1), quiv::WideArg(lpString2), true, false));
}

int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) {
  if (!lpString1 || !lpString2) return CompareNullable(lpString1, lpString2);
  return Sign(CompareText(quiv::Utf16FromAnsi(lpString1), quiv::Utf16FromAnsi(lpString2), false, false));
}

int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
  if (!lpString1 || !lpString2) return CompareNullable(lpString1, lpString2);
  return Sign(CompareText(quiv::Utf16FromAnsi(lpString1), quiv::Utf16FromAnsi(lpString2), true, false));
}

int WINAPI LCMapStringW(LCID Locale, DWORD dwMapFlags, LPCWSTR lpSrcStr, int cchSrc, LPWSTR lpDestStr, int cchDest) {
  if (!CheckMap(Locale, dwMapFlags, lpSrcStr, cchSrc, lpDestStr, cchDest)) return 0;
  // A count of -1 takes the terminator along.
  std::u16string_view source(lpSrcStr, cchSrc < 0 ? quiv::WideLength(lpSrcStr) + 1 : static_cast<size_t>(cchSrc));
  std::u16string mapped = dwMapFlags == LCMAP_UPPERCASE ? quiv::Upcase(source) : quiv::Downcase(source);
  return CopyMapped(mapped, lpDestStr, cchDest);
}

int WINAPI LCMapStringA(LCID Locale, DWORD dwMapFlags, LPCSTR lpSrcStr, int cchSrc, LPSTR lpDestStr, int cchDest) {
  if (!CheckMap(Locale, dwMapFlags, lpSrcStr, cchSrc, lpDestStr, cchDest)) return 0;
  UINT cp = ComparePage(Locale);
  std::u16string source = WideCounted(cp, lpSrcStr, cchSrc < 0 ? static_cast<int>(strlen(lpSrcStr) + 1) : cchSrc);
  std::u16string mapped = dwMapFlags == LCMAP_UPPERCASE ? quiv::Upcase(source) : quiv::Downcase(source);
  return CopyMapped(EncodeText(cp, mapped), lpDestStr, cchDest);
}
