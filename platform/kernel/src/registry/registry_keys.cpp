// The registry's key functions: opening, creating, deleting and closing
// keys, the predefined keys, and the access rights of key handles.
//
// HKEY_CLASSES_ROOT is HKLM\SOFTWARE\Classes, HKEY_CURRENT_USER is
// HKEY_USERS\.DEFAULT, HKEY_CURRENT_CONFIG is
// HKLM\SYSTEM\CurrentControlSet\Hardware Profiles\Current.

#include <windows.h>

#include <memory>
#include <string>

#include "quiv/kernel/handles.h"
#include "quiv/kernel/machine.h"
#include "quiv/kernel/unicode.h"
#include "registry_shared.h"

using namespace quiv;
using namespace quiv::registry;

namespace {

class RegistryKey : public KernelObject {
 public:
  RegistryKey(KeyId id, KeyId root) : id(id), root(root), epoch(Store::Instance().Epoch()) {}
  const char *TypeName() const override { return "RegistryKey"; }
  const KeyId id;
  const KeyId root;      // kMachineKey or kUsersKey: the tree whose rules apply
  const uint64_t epoch;  // the machine it was opened on
};

// On NT a user who is not an administrator may only read below
// HKEY_LOCAL_MACHINE (and so HKEY_CLASSES_ROOT). 9x checks nothing.
bool ReadOnlyFor(KeyId root) {
  if (root != kMachineKey || ElevatedScope::Active()) return false;
  const Machine &machine = CurrentMachine();
  return machine.IsNt() && !machine.settings.admin;
}

DWORD AllowedAccess(KeyId root) { return ReadOnlyFor(root) ? KEY_READ : KEY_ALL_ACCESS; }

LONG GrantAccess(KeyId root, REGSAM desired, DWORD *granted) {
  if (!CurrentMachine().IsNt()) {
    *granted = KEY_ALL_ACCESS;
    return ERROR_SUCCESS;
  }
  DWORD want = desired & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
  if (want & GENERIC_READ) want |= KEY_READ;
  if (want & GENERIC_WRITE) want |= KEY_WRITE;
  if (want & GENERIC_EXECUTE) want |= KEY_EXECUTE;
  if (want & GENERIC_ALL) want |= KEY_ALL_ACCESS;
  want &= ~DWORD(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
  DWORD allowed = AllowedAccess(root);
  if (want & MAXIMUM_ALLOWED) want = (want & ~DWORD(MAXIMUM_ALLOWED)) | allowed;
  if (want & ~(allowed | SYNCHRONIZE)) return ERROR_ACCESS_DENIED;
  *granted = want;
  return ERROR_SUCCESS;
}

bool Holds(const KeyRef &key, DWORD rights) { return (key.access & rights) == rights; }

// HKEY_CLASSES_ROOT + n as n, for both the sign-extended and the plain
// 32-bit spelling; -1 for any other handle.
int PredefinedIndex(HKEY key) {
  auto value = static_cast<uint64_t>(reinterpret_cast<UINT_PTR>(key));
  auto high = static_cast<uint32_t>(value >> 32);
  auto low = static_cast<uint32_t>(value);
  if ((high != 0 && high != 0xFFFFFFFFu) || (low & 0xFFFFFFF0u) != 0x80000000u) return -1;
  return static_cast<int>(low & 0xF);
}

// The keys behind HKEY_CLASSES_ROOT, HKEY_CURRENT_USER and
// HKEY_CURRENT_CONFIG.
const PathParts kClasses = {u"SOFTWARE", u"Classes"};
const PathParts kCurrentUser = {u".DEFAULT"};
const PathParts kCurrentConfig = {u"SYSTEM", u"CurrentControlSet", u"Hardware Profiles", u"Current"};

// Keys that Windows never deletes: the hives and the keys behind the
// predefined roots (without them those roots would fail for good).
bool IsPermanentKey(KeyId id) {
  static const struct {
    KeyId root;
    PathParts path;
  } kPermanent[] = {
      {kMachineKey, {u"SOFTWARE"}}, {kMachineKey, {u"SYSTEM"}}, {kMachineKey, {u"HARDWARE"}},  {kMachineKey, {u"SAM"}},
      {kMachineKey, {u"SECURITY"}}, {kMachineKey, kClasses},    {kMachineKey, kCurrentConfig}, {kUsersKey, kCurrentUser},
  };
  for (const auto &permanent : kPermanent) {
    KeyId found = 0;
    if (Store::Instance().Find(permanent.root, permanent.path, &found) == ERROR_SUCCESS && found == id) return true;
  }
  return false;
}

}  // namespace

namespace quiv::registry {

LONG Resolve(HKEY key, KeyRef *ref) {
  int predefined = PredefinedIndex(key);
  if (predefined >= 0) {
    LONG status = ERROR_SUCCESS;
    switch (predefined) {
      case 0:
        ref->root = kMachineKey;
        status = Store::Instance().Find(kMachineKey, kClasses, &ref->id);
        break;
      case 1:
        ref->root = kUsersKey;
        status = Store::Instance().Find(kUsersKey, kCurrentUser, &ref->id);
        break;
      case 2:
        ref->id = ref->root = kMachineKey;
        break;
      case 3:
        ref->id = ref->root = kUsersKey;
        break;
      case 5:
        ref->root = kMachineKey;
        status = Store::Instance().Find(kMachineKey, kCurrentConfig, &ref->id);
        break;
      default:
        return ERROR_INVALID_HANDLE;
    }
    ref->access = AllowedAccess(ref->root);
    return status;
  }
  KeepLastError keep;
  DWORD access = 0;
  auto object = std::dynamic_pointer_cast<RegistryKey>(ReferenceHandle(key, &access));
  if (!object) return ERROR_INVALID_HANDLE;
  if (object->epoch != Store::Instance().Epoch()) return ERROR_KEY_DELETED;
  ref->id = object->id;
  ref->root = object->root;
  ref->access = access;
  return ERROR_SUCCESS;
}

// Resolve, then ERROR_ACCESS_DENIED unless the handle holds the rights.
LONG ResolveFor(HKEY key, DWORD rights, KeyRef *ref) {
  LONG status = Resolve(key, ref);
  if (status != ERROR_SUCCESS) return status;
  return Holds(*ref, rights) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

}  // namespace quiv::registry

namespace {

// Splits a sub-key path. A leading backslash is refused as Windows does;
// a trailing one and doubled ones are ignored. A key name has at most 255
// characters.
LONG SplitPath(std::u16string_view path, PathParts *parts) {
  if (!path.empty() && path.front() == u'\\') return ERROR_BAD_PATHNAME;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    if (end - start > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
    if (end > start) parts->push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

LONG NewHandle(KeyId id, KeyId root, DWORD access, PHKEY result) {
  KeepLastError keep;
  HANDLE handle = InsertHandle(std::make_shared<RegistryKey>(id, root), access);
  if (!handle) return ERROR_NOT_ENOUGH_MEMORY;
  *result = reinterpret_cast<HKEY>(handle);
  return ERROR_SUCCESS;
}

// The key a handle names and a sub-key path below it, split.
LONG ResolvePath(HKEY key, std::u16string_view subKey, KeyRef *base, PathParts *parts) {
  LONG status = Resolve(key, base);
  if (status != ERROR_SUCCESS) return status;
  return SplitPath(subKey, parts);
}

}  // namespace

namespace quiv::registry {

LONG OpenKey(HKEY key, std::u16string_view subKey, REGSAM desired, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  KeyRef base;
  PathParts parts;
  LONG status = ResolvePath(key, subKey, &base, &parts);
  if (status != ERROR_SUCCESS) return status;
  KeyId id = 0;
  status = Store::Instance().Find(base.id, parts, &id);
  if (status != ERROR_SUCCESS) return status;
  DWORD granted = 0;
  status = GrantAccess(base.root, desired, &granted);
  if (status != ERROR_SUCCESS) return status;
  return NewHandle(id, base.root, granted, result);
}

LONG CreateKey(HKEY key, std::u16string_view subKey, REGSAM desired, PHKEY result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  KeyRef base;
  PathParts parts;
  LONG status = ResolvePath(key, subKey, &base, &parts);
  if (status != ERROR_SUCCESS) return status;
  DWORD granted = 0;
  status = GrantAccess(base.root, desired, &granted);
  if (status != ERROR_SUCCESS) return status;
  KeyId id = 0;
  bool created = false;
  status = Store::Instance().Find(base.id, parts, &id);
  if (status == ERROR_FILE_NOT_FOUND) {
    if (ReadOnlyFor(base.root)) return ERROR_ACCESS_DENIED;
    status = Store::Instance().Create(base.id, parts, &id, &created);
  }
  if (status != ERROR_SUCCESS) return status;
  status = NewHandle(id, base.root, granted, result);
  if (status == ERROR_SUCCESS && disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return status;
}

}  // namespace quiv::registry

namespace {

LONG DeleteKey(HKEY key, std::u16string_view subKey) {
  KeyRef base;
  PathParts parts;
  LONG status = ResolvePath(key, subKey, &base, &parts);
  if (status != ERROR_SUCCESS) return status;
  KeyId id = 0;
  status = Store::Instance().Find(base.id, parts, &id);
  if (status != ERROR_SUCCESS) return status;
  if (ReadOnlyFor(base.root) || IsPermanentKey(id)) return ERROR_ACCESS_DENIED;
  // The NT rule on every OS kind: a key with sub-keys stays. Callers delete
  // trees from the leaves and rely on the refusal to keep keys that are
  // not empty.
  status = Store::Instance().DeleteKey(id);
  if (status == ERROR_KEY_DELETED && !parts.empty()) status = ERROR_FILE_NOT_FOUND;
  return status;
}

}  // namespace

LONG APIENTRY RegCloseKey(HKEY hKey) {
  if (PredefinedIndex(hKey) >= 0) return ERROR_SUCCESS;
  KeepLastError keep;
  if (!std::dynamic_pointer_cast<RegistryKey>(ReferenceHandle(hKey))) return ERROR_INVALID_HANDLE;
  return RemoveHandle(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG APIENTRY RegFlushKey(HKEY hKey) {
  return GuardedStatus([&] {
    KeyRef ref;
    LONG status = Resolve(hKey, &ref);
    return status != ERROR_SUCCESS ? status : Store::Instance().Flush();
  });
}

LONG APIENTRY RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  return GuardedStatus([&] { return OpenKey(hKey, WideArg(lpSubKey), samDesired, phkResult); });
}

LONG APIENTRY RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  return GuardedStatus([&] { return OpenKey(hKey, WideFromAnsiArg(lpSubKey), samDesired, phkResult); });
}

// RegOpenKey with no sub-key gives back the handle it was given.
LONG APIENTRY RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  return GuardedStatus([&]() -> LONG {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    if (!lpSubKey || !*lpSubKey) {
      KeyRef ref;
      LONG status = Resolve(hKey, &ref);
      *phkResult = status == ERROR_SUCCESS ? hKey : nullptr;
      return status;
    }
    return OpenKey(hKey, WideArg(lpSubKey), MAXIMUM_ALLOWED, phkResult);
  });
}

LONG APIENTRY RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  return GuardedStatus([&]() -> LONG {
    if (!lpSubKey || !*lpSubKey) return RegOpenKeyW(hKey, nullptr, phkResult);
    return RegOpenKeyW(hKey, WideFromAnsiArg(lpSubKey).c_str(), phkResult);
  });
}

// REG_OPTION_VOLATILE keys are kept like the others.
LONG APIENTRY RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired, LPSECURITY_ATTRIBUTES,
                              PHKEY phkResult, LPDWORD lpdwDisposition) {
  return GuardedStatus([&] { return CreateKey(hKey, WideArg(lpSubKey), samDesired, phkResult, lpdwDisposition); });
}

LONG APIENTRY RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired, LPSECURITY_ATTRIBUTES,
                              PHKEY phkResult, LPDWORD lpdwDisposition) {
  return GuardedStatus([&] { return CreateKey(hKey, WideFromAnsiArg(lpSubKey), samDesired, phkResult, lpdwDisposition); });
}

LONG APIENTRY RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  return GuardedStatus([&] { return CreateKey(hKey, WideArg(lpSubKey), MAXIMUM_ALLOWED, phkResult, nullptr); });
}

LONG APIENTRY RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  return GuardedStatus([&] { return CreateKey(hKey, WideFromAnsiArg(lpSubKey), MAXIMUM_ALLOWED, phkResult, nullptr); });
}

LONG APIENTRY RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  return GuardedStatus([&] { return lpSubKey ? DeleteKey(hKey, WideArg(lpSubKey)) : ERROR_INVALID_PARAMETER; });
}

LONG APIENTRY RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  return GuardedStatus([&] { return lpSubKey ? DeleteKey(hKey, WideFromAnsiArg(lpSubKey)) : ERROR_INVALID_PARAMETER; });
}
