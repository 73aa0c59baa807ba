// The registry's enumerations: RegEnumKey(Ex), RegEnumValue and
// RegQueryInfoKey.

#include <windows.h>

#include <algorithm>
#include <string>

#include "quiv/kernel/clock.h"
#include "quiv/kernel/unicode.h"
#include "registry_shared.h"

using namespace quiv;
using namespace quiv::registry;

namespace {

// A name as the form's characters.
template <class Char>
std::basic_string<Char> FormName(const std::u16string &name);
// The general template has no body, so a Char other than char16_t or char fails at link time
// instead of getting an unconverted name.
template <>
std::u16string FormName<char16_t>(const std::u16string &name) {
  return name;
}
template <>
std::string FormName<char>(const std::u16string &name) {
  return AnsiFromUtf16(name);
}

// Counts without the NUL. The A length is taken from the converted text, so it agrees with what
// CopyName compares and reports for the same name.
template <class Char>
DWORD FormLength(const std::u16string &name) {
  if constexpr (sizeof(Char) == 1)
    return static_cast<DWORD>(AnsiFromUtf16(name).size());
  else
    return static_cast<DWORD>(name.size());
}

// Copies a name with its NUL when it fits (in characters, NUL included).
template <class Char>
bool CopyName(const std::basic_string<Char> &text, Char *buffer, LPDWORD size) {
  // Equality fails too, because the NUL needs a place: "abc" fits a size of 4 but not 3, and a
  // size of 0 fails even for an empty name. On failure neither the buffer nor *size is touched.
  if (*size <= text.size()) return false;
  std::copy(text.begin(), text.end(), buffer);
  // The size goes in as capacity and comes out as length without the NUL: 4 becomes 3 for "abc". A
  // caller looping over an index must set it again before each call.
  buffer[text.size()] = 0;
  *size = static_cast<DWORD>(text.size());
  return true;
}

// Keys have no class here: an empty one is reported.
template <class Char>
void NoClass(Char *buffer, LPDWORD size) {
  // Without a size the buffer's capacity is unknown, so nothing is written to it.
  if (!size) return;
  if (buffer && *size > 0) buffer[0] = 0;
  *size = 0;
}

// Runs read(entry) on the key's entry, loaded as asked, when the handle
// holds the rights; gives read's result unless the key cannot be read.
template <class Read>
LONG ReadKeyFor(HKEY key, DWORD rights, bool values, bool children, Read &&read) {
  // A read that uses entry.values or entry.children must ask for that list through the matching
  // flag.
  KeyRef ref;
  LONG status = ResolveFor(key, rights, &ref);
  if (status != ERROR_SUCCESS) return status;
  // There are two outcomes: the store's own status and the one read returns. The lambda keeps the
  // second here, and a store failure takes precedence over it.
  LONG result = ERROR_SUCCESS;
  status = Store::Instance().ReadKey(ref.id, values, children, [&](const KeyEntry &entry) { result = read(entry); });
  return status != ERROR_SUCCESS ? status : result;
}

// The index is a position in the children as loaded by this call: with three subkeys 0 to 2
// succeed and 3 ends the enumeration. Every call reads the key anew, so adding or deleting subkeys
// between calls can shift positions.
template <class Char>
LONG EnumKey(HKEY key, DWORD index, Char *name, LPDWORD nameSize, Char *cls, LPDWORD clsSize, PFILETIME written) {
  if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
  return ReadKeyFor(key, KEY_ENUMERATE_SUB_KEYS, false, true, [&](const KeyEntry &entry) -> LONG {
    if (index >= entry.children.size()) return ERROR_NO_MORE_ITEMS;
    const SubKeyEntry &child = entry.children[index];
    // The name goes first, so a short buffer leaves the class and the time unwritten. The needed
    // length is not reported here; QueryInfo's maxSubKey plus one for the NUL is enough for any
    // subkey.
    if (!CopyName(FormName<Char>(child.name), name, nameSize)) return ERROR_MORE_DATA;
    NoClass(cls, clsSize);
    if (written) *written = FileTimeFromValue(child.written);
    return ERROR_SUCCESS;
  });
}

// ERROR_MORE_DATA when the name or the data does not fit: then only the
// type and the data size needed are given back, nothing else is written.
template <class Char>
LONG EnumValue(HKEY key, DWORD index, Char *name, LPDWORD nameSize, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  // Data without its size is refused, while a size without data is allowed.
  if (!name || !nameSize || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  return ReadKeyFor(key, KEY_QUERY_VALUE, true, false, [&](const KeyEntry &entry) -> LONG {
    if (index >= entry.values.size()) return ERROR_NO_MORE_ITEMS;
    const ValueEntry &value = entry.values[index];
    DataView view(value, sizeof(Char) == 1);
    std::basic_string<Char> text = FormName<Char>(value.name);
    if (type) *type = value.type;
    // Both sizes are tested before anything is copied, so the name is never written without its
    // data. For "Path" with a name size of 5 and 10 bytes of data in an 8-byte buffer, 5 <= 4 is
    // false but 8 < 10 is true: *dataSize becomes 10 and *nameSize stays 5. With null data only
    // the name can fail this test.
    if (*nameSize <= text.size() || (data && *dataSize < view.bytes.size())) {
      if (dataSize) *dataSize = static_cast<DWORD>(view.bytes.size());
      return ERROR_MORE_DATA;
    }
    // The result can be ignored, since the test above has already established that the name fits.
    CopyName(text, name, nameSize);
    return CopyBytes(view.bytes, data, dataSize);
  });
}

template <class Char>
LONG QueryInfo(HKEY key, Char *cls, LPDWORD clsSize, LPDWORD subKeys, LPDWORD maxSubKey, LPDWORD maxClass, LPDWORD values,
               LPDWORD maxValueName, LPDWORD maxValueData, LPDWORD security, PFILETIME written) {
  if (cls && !clsSize) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  // ReadKeyFor is not needed: the lambda below has no failure of its own, so ReadKey's status is
  // the whole answer.
  LONG status = ResolveFor(key, KEY_QUERY_VALUE, &ref);
  if (status != ERROR_SUCCESS) return status;
  return Store::Instance().ReadKey(ref.id, true, true, [&](const KeyEntry &entry) {
    NoClass(cls, clsSize);
    if (subKeys) *subKeys = static_cast<DWORD>(entry.children.size());
    // Lengths leave out the NUL, so subkeys "ab" and "abcd" give 4 and a caller needs room for 5.
    // A key without subkeys gives 0.
    if (maxSubKey) {
      DWORD longest = 0;
      for (const SubKeyEntry &child : entry.children) longest = std::max(longest, FormLength<Char>(child.name));
      *maxSubKey = longest;
    }
    if (maxClass) *maxClass = 0;
    if (values) *values = static_cast<DWORD>(entry.values.size());
    if (maxValueName) {
      DWORD longest = 0;
      for (const ValueEntry &value : entry.values) longest = std::max(longest, FormLength<Char>(value.name));
      *maxValueName = longest;
    }
    // The stored size, for both forms: never less than the A form needs.
    if (maxValueData) {
      DWORD largest = 0;
      for (const ValueEntry &value : entry.values) largest = std::max(largest, static_cast<DWORD>(value.data.size()));
      *maxValueData = largest;
    }
    // No descriptor size is computed; the answer is 0 for every key.
    if (security) *security = 0;
    if (written) *written = FileTimeFromValue(entry.written);
  });
}

}  // namespace

// Char is deduced from the name and class pointers, which is what selects the W or A form. The
// unnamed reserved parameter is ignored, whatever is passed.
LONG APIENTRY RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD, LPWSTR lpClass,
                            LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  return GuardedStatus([&] { return EnumKey(hKey, dwIndex, lpName, lpcchName, lpClass, lpcchClass, lpftLastWriteTime); });
}

LONG APIENTRY RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR lpClass, LPDWORD lpcchClass,
                            PFILETIME lpftLastWriteTime) {
  return GuardedStatus([&] { return EnumKey(hKey, dwIndex, lpName, lpcchName, lpClass, lpcchClass, lpftLastWriteTime); });
}

// The size is passed by value, so the length written back lands in the local copy and the caller
// relies on the NUL. Char must be spelled out because it cannot be deduced from the nullptr class.
LONG APIENTRY RegEnumKeyW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD cchName) {
  return GuardedStatus([&] { return EnumKey<char16_t>(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr); });
}

LONG APIENTRY RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
  return GuardedStatus([&] { return EnumKey<char>(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr); });
}

LONG APIENTRY RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD, LPDWORD lpType,
                            LPBYTE lpData, LPDWORD lpcbData) {
  return GuardedStatus([&] { return EnumValue(hKey, dwIndex, lpValueName, lpcchValueName, lpType, lpData, lpcbData); });
}

LONG APIENTRY RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD, LPDWORD lpType,
                            LPBYTE lpData, LPDWORD lpcbData) {
  return GuardedStatus([&] { return EnumValue(hKey, dwIndex, lpValueName, lpcchValueName, lpType, lpData, lpcbData); });
}

// The type of lpClass alone picks the form, so this works even when the pointer is null.
LONG APIENTRY RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                               LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                               LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
  return GuardedStatus([&] {
    return QueryInfo(hKey, lpClass, lpcchClass, lpcSubKeys, lpcbMaxSubKeyLen, lpcbMaxClassLen, lpcValues, lpcbMaxValueNameLen,
                     lpcbMaxValueLen, lpcbSecurityDescriptor, lpftLastWriteTime);
  });
}

// Name lengths are counted after conversion here, but lpcbMaxValueLen receives the same number as
// in the W form.
LONG APIENTRY RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                               LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                               LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
  return GuardedStatus([&] {
    return QueryInfo(hKey, lpClass, lpcchClass, lpcSubKeys, lpcbMaxSubKeyLen, lpcbMaxClassLen, lpcValues, lpcbMaxValueNameLen,
                     lpcbMaxValueLen, lpcbSecurityDescriptor, lpftLastWriteTime);
  });
}
