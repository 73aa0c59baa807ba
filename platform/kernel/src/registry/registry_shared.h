// What the registry functions share inside the layer: key handles and
// their rights, value data as the A and W forms give it. Each function runs
// behind GuardedStatus (quiv/kernel/errors.h).
#pragma once

#include <windows.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quiv/kernel/errors.h"
#include "store.h"

namespace quiv::registry {

struct KeyRef {
  KeyId id = 0;
  KeyId root = 0;
  DWORD access = 0;
};

// The registry functions report through their result; the last error stays
// as it was.
class KeepLastError {
 public:
  KeepLastError() : saved_(GetLastError()) {}
  ~KeepLastError() { SetLastError(saved_); }
  KeepLastError(const KeepLastError &) = delete;
  KeepLastError &operator=(const KeepLastError &) = delete;

 private:
  DWORD saved_;
};

// The key a handle names, with the rights the handle holds.
LONG Resolve(HKEY key, KeyRef *ref);
// Resolve, then ERROR_ACCESS_DENIED unless the handle holds the rights.
LONG ResolveFor(HKEY key, DWORD rights, KeyRef *ref);
LONG OpenKey(HKEY key, std::u16string_view subKey, REGSAM desired, PHKEY result);
LONG CreateKey(HKEY key, std::u16string_view subKey, REGSAM desired, PHKEY result, LPDWORD disposition);

bool IsStringType(DWORD type);
// String data as the A forms give it: each run between NULs converted to
// the ANSI code page, the NULs kept. An odd last byte is dropped.
std::string AnsiFromStored(const std::vector<BYTE> &data);
// Data into a caller's buffer: the size needed is always reported;
// ERROR_MORE_DATA when the buffer is too small (nothing copied).
LONG CopyBytes(std::span<const BYTE> bytes, LPBYTE data, LPDWORD size);

// A value's data as one of the forms gives it.
struct DataView {
  std::string converted;
  std::span<const BYTE> bytes;
  DataView(const ValueEntry &value, bool ansi) {
    if (ansi && IsStringType(value.type)) {
      converted = AnsiFromStored(value.data);
      bytes = std::span<const BYTE>(reinterpret_cast<const BYTE *>(converted.data()), converted.size());
    } else {
      bytes = value.data;
    }
  }
};

LONG QueryValue(HKEY key, std::u16string_view name, LPDWORD type, LPBYTE data, LPDWORD size, bool ansi);
LONG SetValue(HKEY key, std::u16string_view name, DWORD type, const BYTE *data, DWORD size, bool ansi);

}  // namespace quiv::registry
