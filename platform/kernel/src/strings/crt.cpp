// The Windows runtime's string extensions and the WCHAR overloads of the
// C library's wide string functions. Case folding is the "C" locale's.

#include <windows.h>

#include <errno.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

template <class Char>
Char FoldLower(Char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<Char>(c + ('a' - 'A')) : c;
}

template <class Char>
Char FoldUpper(Char c) {
  return c >= 'a' && c <= 'z' ? static_cast<Char>(c - ('a' - 'A')) : c;
}

// Difference of the first characters that differ after folding to lower
// case, as the runtime returns it.
template <class Char, class Unsigned>
int CompareFolded(const Char *a, const Char *b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    int x = FoldLower(static_cast<Unsigned>(a[i])), y = FoldLower(static_cast<Unsigned>(b[i]));
    if (x != y || !x) return x - y;
  }
  return 0;
}

template <class Char>
Char *MapInPlace(Char *text, Char (*map)(Char)) {
  if (text)
    for (Char *p = text; *p; ++p) *p = map(*p);
  return text;
}

template <class Char>
size_t Length(const Char *text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

template <class Char>
Char *Duplicate(const Char *text) {
  if (!text) return nullptr;
  size_t bytes = (Length(text) + 1) * sizeof(Char);
  Char *copy = static_cast<Char *>(malloc(bytes));
  if (copy) memcpy(copy, text, bytes);
  return copy;
}

// Digits of a value in a radix from 2 to 36; a negative value has a sign
// only in radix 10, other radixes show its bits.
template <class Char>
Char *ToText(int64_t value, uint64_t bits, Char *buffer, int radix) {
  if (!buffer) return buffer;
  if (radix < 2 || radix > 36) {
    buffer[0] = 0;
    return buffer;
  }
  char digits[72];
  size_t n = 0;
  bool negative = radix == 10 && value < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : radix == 10 ? static_cast<uint64_t>(value) : bits;
  do {
    digits[n++] = "0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % static_cast<unsigned>(radix)];
    magnitude /= static_cast<unsigned>(radix);
  } while (magnitude);
  Char *p = buffer;
  if (negative) *p++ = '-';
  while (n) *p++ = static_cast<Char>(digits[--n]);
  *p = 0;
  return buffer;
}

template <class Char>
bool IsSpace(Char c) {
  return c == ' ' || (c >= 9 && c <= 13);
}

int DigitValue(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// strtol's parse: spaces, sign, 0x or 0 prefix by base, digits. Returns
// the magnitude clamped to limit, with the sign and where it stopped.
template <class Char>
uint64_t ParseInteger(const Char *text, const Char **end, int base, uint64_t limit, bool *negative, bool *overflow) {
  const Char *p = text;
  *negative = false;
  *overflow = false;
  while (IsSpace(*p)) ++p;
  if (*p == '-' || *p == '+') *negative = *p++ == '-';
  if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = p[0] == '0' ? 8 : 10;
  }
  if (base < 2 || base > 36) {
    *end = text;
    return 0;
  }
  const Char *digits = p;
  uint64_t value = 0;
  for (; DigitValue(*p) < base; ++p) {
    if (value > (limit - static_cast<uint64_t>(DigitValue(*p))) / static_cast<uint64_t>(base))
      *overflow = true;
    else
      value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(DigitValue(*p));
  }
  *end = p == digits ? text : p;
  return *overflow ? limit : value;
}

// atoi-style conversion: clamped to [min, max].
template <class Char>
int64_t ToInteger(const Char *text, int64_t min, int64_t max) {
  if (!text) return 0;
  bool negative, overflow;
  const Char *end;
  uint64_t magnitude = ParseInteger(text, &end, 10, static_cast<uint64_t>(max) + 1, &negative, &overflow);
  if (negative) return magnitude > static_cast<uint64_t>(max) ? min : -static_cast<int64_t>(magnitude);
  return magnitude > static_cast<uint64_t>(max) ? max : static_cast<int64_t>(magnitude);
}

}  // namespace

int _stricmp(const char *string1, const char *string2) { return CompareFolded<char, unsigned char>(string1, string2, SIZE_MAX); }

int _strnicmp(const char *string1, const char *string2, size_t count) {
  return CompareFolded<char, unsigned char>(string1, string2, count);
}

int _stricoll(const char *string1, const char *string2) { return _stricmp(string1, string2); }

char *_strlwr(char *string) { return MapInPlace<char>(string, FoldLower<char>); }

char *_strupr(char *string) { return MapInPlace<char>(string, FoldUpper<char>); }

char *_strdup(const char *string) { return Duplicate(string); }

int _wcsicmp(const WCHAR *string1, const WCHAR *string2) { return CompareFolded<char16_t, char16_t>(string1, string2, SIZE_MAX); }

int _wcsnicmp(const WCHAR *string1, const WCHAR *string2, size_t count) {
  return CompareFolded<char16_t, char16_t>(string1, string2, count);
}

WCHAR *_wcslwr(WCHAR *string) { return MapInPlace<char16_t>(string, FoldLower<char16_t>); }

WCHAR *_wcsupr(WCHAR *string) { return MapInPlace<char16_t>(string, FoldUpper<char16_t>); }

WCHAR *_wcsdup(const WCHAR *string) { return Duplicate(string); }

char *_itoa(int value, char *buffer, int radix) { return ToText(value, static_cast<uint32_t>(value), buffer, radix); }

char *_ltoa(LONG value, char *buffer, int radix) { return ToText(value, static_cast<uint32_t>(value), buffer, radix); }

char *_ultoa(ULONG value, char *buffer, int radix) { return ToText(value, value, buffer, radix); }

WCHAR *_itow(int value, WCHAR *buffer, int radix) { return ToText(value, static_cast<uint32_t>(value), buffer, radix); }

WCHAR *_ltow(LONG value, WCHAR *buffer, int radix) { return ToText(value, static_cast<uint32_t>(value), buffer, radix); }

LONGLONG _atoi64(const char *string) { return ToInteger(string, INT64_MIN, INT64_MAX); }

int _wtoi(const WCHAR *string) { return static_cast<int>(ToInteger(string, INT_MIN, INT_MAX)); }

LONG _wtol(const WCHAR *string) { return static_cast<LONG>(ToInteger(string, INT32_MIN, INT32_MAX)); }

size_t wcslen(const char16_t *string) { return Length(string); }

char16_t *wcscpy(char16_t *destination, const char16_t *source) {
  memmove(destination, source, (Length(source) + 1) * sizeof(char16_t));
  return destination;
}

char16_t *wcsncpy(char16_t *destination, const char16_t *source, size_t count) {
  size_t i = 0;
  for (; i < count && source[i]; ++i) destination[i] = source[i];
  for (; i < count; ++i) destination[i] = 0;
  return destination;
}

char16_t *wcscat(char16_t *destination, const char16_t *source) {
  wcscpy(destination + Length(destination), source);
  return destination;
}

char16_t *wcsncat(char16_t *destination, const char16_t *source, size_t count) {
  char16_t *p = destination + Length(destination);
  size_t i = 0;
  for (; i < count && source[i]; ++i) p[i] = source[i];
  p[i] = 0;
  return destination;
}

int wcscmp(const char16_t *string1, const char16_t *string2) { return wcsncmp(string1, string2, SIZE_MAX); }

int wcsncmp(const char16_t *string1, const char16_t *string2, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (string1[i] != string2[i]) return string1[i] < string2[i] ? -1 : 1;
    if (!string1[i]) break;
  }
  return 0;
}

const char16_t *wcschr(const char16_t *string, char16_t c) {
  for (;; ++string) {
    if (*string == c) return string;
    if (!*string) return nullptr;
  }
}

const char16_t *wcsrchr(const char16_t *string, char16_t c) {
  const char16_t *found = nullptr;
  for (;; ++string) {
    if (*string == c) found = string;
    if (!*string) return found;
  }
}

const char16_t *wcsstr(const char16_t *string, const char16_t *search) {
  size_t n = Length(search);
  for (; *string; ++string)
    if (wcsncmp(string, search, n) == 0) return string;
  return n == 0 ? string : nullptr;
}

long wcstol(const char16_t *string, char16_t **end, int base) {
  bool negative, overflow;
  const char16_t *stop;
  uint64_t limit = static_cast<uint64_t>(INT32_MAX) + 1;
  uint64_t magnitude = ParseInteger(string, &stop, base, limit, &negative, &overflow);
  if (end) *end = const_cast<char16_t *>(stop);
  if (!negative && magnitude > INT32_MAX) {
    errno = ERANGE;
    return INT32_MAX;
  }
  if (overflow) errno = ERANGE;
  return negative ? -static_cast<long>(magnitude) : static_cast<long>(magnitude);
}

unsigned long wcstoul(const char16_t *string, char16_t **end, int base) {
  bool negative, overflow;
  const char16_t *stop;
  uint64_t magnitude = ParseInteger(string, &stop, base, UINT32_MAX, &negative, &overflow);
  if (end) *end = const_cast<char16_t *>(stop);
  if (overflow) {
    errno = ERANGE;
    return UINT32_MAX;
  }
  // As strtoul: a negative number is the unsigned value of its negation.
  return negative ? static_cast<uint32_t>(0 - magnitude) : static_cast<unsigned long>(magnitude);
}

char16_t towupper(char16_t c) { return FoldUpper(c); }

char16_t towlower(char16_t c) { return FoldLower(c); }

int iswspace(char16_t c) {
  // The space characters of Unicode the runtime knows.
  return IsSpace(c) || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}
