// String comparison and case mapping by locale: lstrcmp, lstrcmpi,
// CompareString (all in Windows' word sort, word_sort.cpp), LCMapString.

#include <windows.h>

#include <string>

#include "code_pages.h"
#include "locale_data.h"
#include "quiv/kernel/errors.h"
#include "quiv/kernel/unicode.h"
#include "word_sort.h"

using quiv::Fail;

namespace quiv::strings {

namespace {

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
  if (!a || !b || !ResolveLocale(locale)) return Fail(ERROR_INVALID_PARAMETER, false);
  if (flags & ~known) return Fail(ERROR_INVALID_FLAGS, false);
  return true;
}

// Common checks of LCMapStringA/W; false with the last error set.
bool CheckMap(LCID locale, DWORD flags, const void *source, int sourceCount, const void *dest, int destCount) {
  if (!source || sourceCount == 0 || destCount < 0 || (destCount > 0 && !dest) || !ResolveLocale(locale))
    return Fail(ERROR_INVALID_PARAMETER, false);
  if (flags != LCMAP_UPPERCASE && flags != LCMAP_LOWERCASE) return Fail(ERROR_INVALID_FLAGS, false);
  return true;
}

template <class Char>
int CopyMapped(const std::basic_string<Char> &mapped, Char *dest, int destCount) {
  if (destCount == 0) return static_cast<int>(mapped.size());
  if (mapped.size() > static_cast<size_t>(destCount)) return Fail(ERROR_INSUFFICIENT_BUFFER, 0);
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
  int order = WordSortCompare(Counted(lpString1, cchCount1), Counted(lpString2, cchCount2), dwCmpFlags & NORM_IGNORECASE,
                              dwCmpFlags & NORM_IGNORESYMBOLS);
  return CSTR_EQUAL + Sign(order);
}

int WINAPI CompareStringA(LCID Locale, DWORD dwCmpFlags, LPCSTR lpString1, int cchCount1, LPCSTR lpString2, int cchCount2) {
  if (!CheckCompare(Locale, dwCmpFlags, lpString1, lpString2)) return 0;
  UINT cp = ComparePage(Locale);
  int order = WordSortCompare(WideCounted(cp, lpString1, cchCount1), WideCounted(cp, lpString2, cchCount2),
                              dwCmpFlags & NORM_IGNORECASE, dwCmpFlags & NORM_IGNORESYMBOLS);
  return CSTR_EQUAL + Sign(order);
}

int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2) {
  if (!lpString1 || !lpString2) return CompareNullable(lpString1, lpString2);
  return Sign(WordSortCompare(quiv::WideArg(lpString1), quiv::WideArg(lpString2), false, false));
}

int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2) {
  if (!lpString1 || !lpString2) return CompareNullable(lpString1, lpString2);
  return Sign(WordSortCompare(quiv::WideArg(lpString1), quiv::WideArg(lpString2), true, false));
}

int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) {
  if (!lpString1 || !lpString2) return CompareNullable(lpString1, lpString2);
  return Sign(WordSortCompare(quiv::Utf16FromAnsi(lpString1), quiv::Utf16FromAnsi(lpString2), false, false));
}

int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
  if (!lpString1 || !lpString2) return CompareNullable(lpString1, lpString2);
  return Sign(WordSortCompare(quiv::Utf16FromAnsi(lpString1), quiv::Utf16FromAnsi(lpString2), true, false));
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
