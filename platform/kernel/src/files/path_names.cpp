// Path names: the current folder, full, short and long path names, and
// temporary file names.

#include <time.h>

#include <cstring>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/files.h"
#include "quiv/kernel/unicode.h"

using namespace quiv;

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The length without the NUL when the text fits, else the size needed
// with the NUL, as the path functions return it.
DWORD CopyOut(std::u16string_view text, LPWSTR buffer, DWORD size) {
  if (buffer && size > text.size()) {
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return static_cast<DWORD>(text.size());
  }
  return static_cast<DWORD>(text.size() + 1);
}

DWORD CopyOut(std::string_view text, LPSTR buffer, DWORD size) {
  if (buffer && size > text.size()) {
    memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = 0;
    return static_cast<DWORD>(text.size());
  }
  return static_cast<DWORD>(text.size() + 1);
}

// A path with each existing component in its short (or long) name; "."
// and "..", separators and the drive keep the caller's form, so a relative
// path stays relative.
DWORD ConvertNames(std::u16string_view path, bool toShort, std::u16string *out) {
  if (path.empty()) return ERROR_INVALID_PARAMETER;
  std::u16string done;
  size_t pos = 0;
  if (path.size() >= 2 && path[1] == u':') {
    done = path.substr(0, 2);
    pos = 2;
  }
  while (pos < path.size() && IsSeparator(path[pos])) done += path[pos++];
  while (pos < path.size()) {
    size_t end = pos;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::u16string_view component = path.substr(pos, end - pos);
    if (component == u"." || component == u"..") {
      done += component;
    } else {
      HostMapping m;
      DWORD error = MapFilePath(done + std::u16string(component), &m);
      if (error != ERROR_SUCCESS) return error;
      if (!m.exists) return ERROR_FILE_NOT_FOUND;
      size_t slash = m.host.rfind('/');
      std::string folder = slash == 0 ? "/" : m.host.substr(0, slash);
      std::string entry = m.host.substr(slash + 1);
      done += toShort ? ShortNameOf(folder, entry) : Utf16FromUtf8(entry);
    }
    pos = end;
    while (pos < path.size() && IsSeparator(path[pos])) done += path[pos++];
  }
  *out = std::move(done);
  return ERROR_SUCCESS;
}

std::u16string Hex(unsigned value) {
  static const char16_t digits[] = u"0123456789ABCDEF";
  std::u16string text;
  do {
    text.insert(text.begin(), digits[value & 15]);
    value >>= 4;
  } while (value);
  return text;
}

// GetTempFileName's work on wide strings; 0 with the last error on failure.
UINT TempFileName(std::u16string_view path, std::u16string_view prefix, UINT unique, std::u16string *name) {
  HostMapping m;
  if (MapFilePath(path, &m) != ERROR_SUCCESS || !m.exists || !m.isDirectory) return Fail(ERROR_DIRECTORY, 0);
  std::u16string base(path);
  if (!IsSeparator(base.back())) base += u'\\';
  base += prefix.substr(0, 3);
  if (base.size() + 4 + 4 >= MAX_PATH) return Fail(ERROR_BUFFER_OVERFLOW, 0);
  unique &= 0xFFFF;
  if (unique) {
    *name = base + Hex(unique) + u".tmp";
    return unique;
  }
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  unsigned start = static_cast<unsigned>(now.tv_sec * 1000 + now.tv_nsec / 1000000) % 0xFFFF;
  for (unsigned i = 0; i < 0xFFFF; ++i) {
    unsigned n = (start + i) % 0xFFFF + 1;
    std::u16string candidate = base + Hex(n) + u".tmp";
    HANDLE file = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      *name = candidate;
      SetLastError(ERROR_SUCCESS);
      return n;
    }
    DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return 0;
  }
  return Fail(ERROR_FILE_EXISTS, 0);
}

}  // namespace

DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
  return Guarded<DWORD>(0, [&]() -> DWORD { return CopyOut(CurrentDirectoryPath(), lpBuffer, nBufferLength); });
}

DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
  return Guarded<DWORD>(0, [&]() -> DWORD { return CopyOut(AnsiFromUtf16(CurrentDirectoryPath()), lpBuffer, nBufferLength); });
}

BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName) {
  return Guarded(FALSE, [&] {
    if (!lpPathName) return Fail(ERROR_INVALID_PARAMETER);
    HostMapping m;
    DWORD error = MapFilePath(WideArg(lpPathName), &m);
    if (error != ERROR_SUCCESS) return Fail(error);
    if (!m.exists) return Fail(MissingPathError(m));
    if (!m.isDirectory) return Fail(ERROR_DIRECTORY);
    std::u16string path = m.full;
    if (path.size() > 3 && path.back() == u'\\') path.pop_back();
    SetCurrentDirectoryPath(std::move(path));
    return TRUE;
  });
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName) {
  return Guarded(FALSE, [&] {
    if (!lpPathName) return SetCurrentDirectoryW(nullptr);
    return SetCurrentDirectoryW(Utf16FromAnsi(lpPathName).c_str());
  });
}

DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR *lpFilePart) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    if (!lpFileName) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string full;
    if (!*lpFileName || !FullWindowsPath(WideArg(lpFileName), &full)) return Fail(ERROR_INVALID_NAME);
    DWORD n = CopyOut(full, lpBuffer, nBufferLength);
    if (n < nBufferLength && lpFilePart) *lpFilePart = full.back() == u'\\' ? nullptr : lpBuffer + full.rfind(u'\\') + 1;
    return n;
  });
}

DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR *lpFilePart) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    if (!lpFileName) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string full;
    if (!*lpFileName || !FullWindowsPath(Utf16FromAnsi(lpFileName), &full)) return Fail(ERROR_INVALID_NAME);
    std::string text = AnsiFromUtf16(full);
    DWORD n = CopyOut(text, lpBuffer, nBufferLength);
    if (n < nBufferLength && lpFilePart) {
      size_t folder = AnsiFromUtf16(std::u16string_view(full).substr(0, full.rfind(u'\\') + 1)).size();
      *lpFilePart = full.back() == u'\\' ? nullptr : lpBuffer + folder;
    }
    return n;
  });
}

DWORD WINAPI GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    if (!lpszLongPath) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string out;
    DWORD error = ConvertNames(WideArg(lpszLongPath), true, &out);
    if (error != ERROR_SUCCESS) return Fail(error);
    return CopyOut(out, lpszShortPath, cchBuffer);
  });
}

DWORD WINAPI GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    if (!lpszLongPath) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string out;
    DWORD error = ConvertNames(Utf16FromAnsi(lpszLongPath), true, &out);
    if (error != ERROR_SUCCESS) return Fail(error);
    return CopyOut(AnsiFromUtf16(out), lpszShortPath, cchBuffer);
  });
}

DWORD WINAPI GetLongPathNameW(LPCWSTR lpszShortPath, LPWSTR lpszLongPath, DWORD cchBuffer) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    if (!lpszShortPath) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string out;
    DWORD error = ConvertNames(WideArg(lpszShortPath), false, &out);
    if (error != ERROR_SUCCESS) return Fail(error);
    return CopyOut(out, lpszLongPath, cchBuffer);
  });
}

DWORD WINAPI GetLongPathNameA(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    if (!lpszShortPath) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string out;
    DWORD error = ConvertNames(Utf16FromAnsi(lpszShortPath), false, &out);
    if (error != ERROR_SUCCESS) return Fail(error);
    return CopyOut(AnsiFromUtf16(out), lpszLongPath, cchBuffer);
  });
}

UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName) {
  return Guarded<UINT>(0, [&]() -> UINT {
    if (!lpPathName || !lpTempFileName) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string name;
    UINT n = TempFileName(WideArg(lpPathName), WideArg(lpPrefixString), uUnique, &name);
    if (n) CopyOut(name, lpTempFileName, MAX_PATH);
    return n;
  });
}

UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
  return Guarded<UINT>(0, [&]() -> UINT {
    if (!lpPathName || !lpTempFileName) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string name;
    UINT n = TempFileName(Utf16FromAnsi(lpPathName), WideFromAnsiArg(lpPrefixString), uUnique, &name);
    if (n) CopyOut(AnsiFromUtf16(name), lpTempFileName, MAX_PATH);
    return n;
  });
}
