// The registry's value functions: RegQueryValueEx, RegSetValueEx,
// RegDeleteValue and the default values of RegQueryValue and RegSetValue,
// with the A forms' strings converted through the ANSI code page.

#include <windows.h>

#include <cstring>
#include <span>
#include <string>

#include "quiv/kernel/unicode.h"
#include "registry_shared.h"

using namespace quiv;
using namespace quiv::registry;

namespace quiv::registry {

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// String data as the A forms give it: each run between NULs converted to
// the ANSI code page, the NULs kept. An odd last byte is dropped.
std::string AnsiFromStored(const std::vector<BYTE> &data) {
  std::u16string text(data.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  std::string out;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != 0) continue;
    out += AnsiFromUtf16(std::u16string_view(text).substr(start, i - start));
    if (i < text.size()) out += '\0';
    start = i + 1;
  }
  return out;
}

// String data of the A forms as stored: UTF-16LE, NULs kept.
std::vector<BYTE> StoredFromAnsi(const BYTE *data, DWORD size) {
  std::string_view bytes(reinterpret_cast<const char *>(data), size);
  std::u16string text;
  size_t start = 0;
  for (size_t i = 0; i <= bytes.size(); ++i) {
    if (i < bytes.size() && bytes[i] != 0) continue;
    text += Utf16FromAnsi(bytes.substr(start, i - start));
    if (i < bytes.size()) text += u'\0';
    start = i + 1;
  }
  std::vector<BYTE> out(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    out[2 * i] = static_cast<BYTE>(text[i] & 0xFF);
    out[2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
  }
  return out;
}

// Data into a caller's buffer: the size needed is always reported;
// ERROR_MORE_DATA when the buffer is too small (nothing copied).
LONG CopyBytes(std::span<const BYTE> bytes, LPBYTE data, LPDWORD size) {
  if (!size) return ERROR_SUCCESS;
  auto need = static_cast<DWORD>(bytes.size());
  if (data) {
    if (*size < need) {
      *size = need;
      return ERROR_MORE_DATA;
    }
    if (need) memcpy(data, bytes.data(), need);
  }
  *size = need;
  return ERROR_SUCCESS;
}

// REG_SZ and REG_EXPAND_SZ: the strings whose terminator the calls mend.
bool IsSingleStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// The size of a string to store: one given without its terminator gets
// it when a NUL follows the data, as Windows takes it.
DWORD StringSizeToStore(DWORD type, const BYTE *data, DWORD size, bool ansi) {
  if (!IsSingleStringType(type) || !data || size == 0) return size;
  if (ansi) return data[size - 1] != 0 && data[size] == 0 ? size + 1 : size;
  if (size % 2) return size;
  bool ended = data[size - 2] == 0 && data[size - 1] == 0;
  return !ended && data[size] == 0 && data[size + 1] == 0 ? size + 2 : size;
}

LONG QueryValue(HKEY key, std::u16string_view name, LPDWORD type, LPBYTE data, LPDWORD size, bool ansi) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  LONG status = ResolveFor(key, KEY_QUERY_VALUE, &ref);
  if (status != ERROR_SUCCESS) return status;
  const DWORD room = size ? *size : 0;
  LONG result = ERROR_SUCCESS;
  status = Store::Instance().ReadValue(ref.id, name, [&](const ValueEntry &value) {
    if (type) *type = value.type;
    DataView view(value, ansi);
    result = CopyBytes(view.bytes, data, size);
    // An A string stored without its terminator ends with a NUL where the
    // buffer has room; the size stays the one stored.
    const size_t need = view.bytes.size();
    if (result == ERROR_SUCCESS && ansi && data && IsSingleStringType(value.type) && room > need &&
        (need == 0 || view.bytes[need - 1] != 0))
      data[need] = 0;
  });
  return status != ERROR_SUCCESS ? status : result;
}

LONG SetValue(HKEY key, std::u16string_view name, DWORD type, const BYTE *data, DWORD size, bool ansi) {
  KeyRef ref;
  LONG status = ResolveFor(key, KEY_SET_VALUE, &ref);
  if (status != ERROR_SUCCESS) return status;
  if (!data && size) return ERROR_NOACCESS;
  size = StringSizeToStore(type, data, size, ansi);
  if (ansi && IsStringType(type)) {
    std::vector<BYTE> stored = StoredFromAnsi(data, size);
    return Store::Instance().SetValue(ref.id, name, type, stored);
  }
  return Store::Instance().SetValue(ref.id, name, type, std::span<const BYTE>(data, data ? size : 0));
}

}  // namespace quiv::registry

namespace {

LONG DeleteValue(HKEY key, std::u16string_view name) {
  KeyRef ref;
  LONG status = ResolveFor(key, KEY_SET_VALUE, &ref);
  if (status != ERROR_SUCCESS) return status;
  return Store::Instance().DeleteValue(ref.id, name);
}

// RegQueryValue: the default value of a key or sub-key; a key without one
// gives an empty string.
template <class Char>
LONG QueryDefault(HKEY key, std::u16string_view subKey, Char *data, PLONG size) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  HKEY target = key;
  HKEY opened = nullptr;
  if (!subKey.empty()) {
    LONG status = OpenKey(key, subKey, KEY_QUERY_VALUE, &opened);
    if (status != ERROR_SUCCESS) return status;
    target = opened;
  }
  DWORD bytes = size && *size > 0 ? static_cast<DWORD>(*size) : 0;
  LONG status = QueryValue(target, u"", nullptr, reinterpret_cast<LPBYTE>(data), size ? &bytes : nullptr, sizeof(Char) == 1);
  if (status == ERROR_FILE_NOT_FOUND) {
    bytes = sizeof(Char);
    status = ERROR_SUCCESS;
    if (data && *size < static_cast<LONG>(sizeof(Char)))
      status = ERROR_MORE_DATA;
    else if (data)
      data[0] = 0;
  }
  if (size && (status == ERROR_SUCCESS || status == ERROR_MORE_DATA)) *size = static_cast<LONG>(bytes);
  if (opened) RegCloseKey(opened);
  return status;
}

// RegSetValue: sets the default value of a key or sub-key (created when
// missing) to a string.
template <class Char>
LONG SetDefault(HKEY key, std::u16string_view subKey, DWORD type, const Char *data) {
  if (type != REG_SZ || !data) return ERROR_INVALID_PARAMETER;
  HKEY target = key;
  HKEY created = nullptr;
  if (!subKey.empty()) {
    LONG status = CreateKey(key, subKey, KEY_SET_VALUE, &created, nullptr);
    if (status != ERROR_SUCCESS) return status;
    target = created;
  }
  size_t length = 0;
  while (data[length]) ++length;
  LONG status = SetValue(target, u"", REG_SZ, reinterpret_cast<const BYTE *>(data),
                         static_cast<DWORD>((length + 1) * sizeof(Char)), sizeof(Char) == 1);
  if (created) RegCloseKey(created);
  return status;
}

}  // namespace

LONG APIENTRY RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  return GuardedStatus([&] { return QueryValue(hKey, WideArg(lpValueName), lpType, lpData, lpcbData, false); });
}

LONG APIENTRY RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  return GuardedStatus([&] { return QueryValue(hKey, WideFromAnsiArg(lpValueName), lpType, lpData, lpcbData, true); });
}

LONG APIENTRY RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE *lpData, DWORD cbData) {
  return GuardedStatus([&] { return SetValue(hKey, WideArg(lpValueName), dwType, lpData, cbData, false); });
}

LONG APIENTRY RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE *lpData, DWORD cbData) {
  return GuardedStatus([&] { return SetValue(hKey, WideFromAnsiArg(lpValueName), dwType, lpData, cbData, true); });
}

LONG APIENTRY RegQueryValueW(HKEY hKey, LPCWSTR lpSubKey, LPWSTR lpData, PLONG lpcbData) {
  return GuardedStatus([&] { return QueryDefault(hKey, WideArg(lpSubKey), lpData, lpcbData); });
}

LONG APIENTRY RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData) {
  return GuardedStatus([&] { return QueryDefault(hKey, WideFromAnsiArg(lpSubKey), lpData, lpcbData); });
}

LONG APIENTRY RegSetValueW(HKEY hKey, LPCWSTR lpSubKey, DWORD dwType, LPCWSTR lpData, DWORD) {
  return GuardedStatus([&] { return SetDefault(hKey, WideArg(lpSubKey), dwType, lpData); });
}

LONG APIENTRY RegSetValueA(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD) {
  return GuardedStatus([&] { return SetDefault(hKey, WideFromAnsiArg(lpSubKey), dwType, lpData); });
}

LONG APIENTRY RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  return GuardedStatus([&] { return DeleteValue(hKey, WideArg(lpValueName)); });
}

LONG APIENTRY RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  return GuardedStatus([&] { return DeleteValue(hKey, WideFromAnsiArg(lpValueName)); });
}
