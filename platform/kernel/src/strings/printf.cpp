// wsprintf and wvsprintf; the runtime's _snprintf, _snwprintf and swprintf.

#include <windows.h>

#include <climits>

#include "format_engine.h"

#include "quiv/kernel/errors.h"

using quiv::Fail;

namespace quiv::strings {

namespace {

// wsprintf writes at most this many characters, the terminator included.
constexpr size_t kUserLimit = 1024;

template <class Char>
int UserFormat(Char *out, const Char *format, va_list args) {
  if (!out || !format) return Fail(ERROR_INVALID_PARAMETER, 0);
  VaListArgs source(args);
  Output<Char> output(out, kUserLimit - 1);
  FormatText(Dialect::User, format, source, output);
  size_t stored = output.Stored();
  out[stored] = 0;
  return static_cast<int>(stored);
}

// The runtime's rule: the length when it fits, the count without a
// terminator when it fits exactly, -1 when it does not fit.
template <class Char>
int CrtFormat(Char *out, size_t count, const Char *format, va_list args) {
  if (!format || (!out && count)) return -1;
  VaListArgs source(args);
  Output<Char> output(out, count);
  FormatText(Dialect::Crt, format, source, output);
  size_t length = output.Length();
  if (length > INT_MAX) return -1;
  if (!out) return static_cast<int>(length);
  if (length < count) out[length] = 0;
  return length <= count ? static_cast<int>(length) : -1;
}

}  // namespace

}  // namespace quiv::strings

using namespace quiv::strings;

int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist) { return UserFormat(lpOut, lpFmt, arglist); }

int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist) { return UserFormat(lpOut, lpFmt, arglist); }

int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
  va_list args;
  va_start(args, lpFmt);
  int result = UserFormat(lpOut, lpFmt, args);
  va_end(args);
  return result;
}

int WINAPIV wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...) {
  va_list args;
  va_start(args, lpFmt);
  int result = UserFormat(lpOut, lpFmt, args);
  va_end(args);
  return result;
}

int _vsnprintf(char *buffer, size_t count, const char *format, va_list args) { return CrtFormat(buffer, count, format, args); }

int _vsnwprintf(WCHAR *buffer, size_t count, const WCHAR *format, va_list args) { return CrtFormat(buffer, count, format, args); }

int _snprintf(char *buffer, size_t count, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int result = CrtFormat(buffer, count, format, args);
  va_end(args);
  return result;
}

int _snwprintf(WCHAR *buffer, size_t count, const WCHAR *format, ...) {
  va_list args;
  va_start(args, format);
  int result = CrtFormat(buffer, count, format, args);
  va_end(args);
  return result;
}

int swprintf(char16_t *buffer, const char16_t *format, ...) {
  if (!buffer || !format) return -1;
  va_list args;
  va_start(args, format);
  VaListArgs source(args);
  Output<char16_t> output(buffer, SIZE_MAX);
  FormatText(Dialect::Crt, format, source, output);
  va_end(args);
  buffer[output.Stored()] = 0;
  return output.Length() > INT_MAX ? -1 : static_cast<int>(output.Length());
}
