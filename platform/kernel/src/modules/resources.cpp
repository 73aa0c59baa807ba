// FindResource, LoadResource, LockResource, SizeofResource, LoadString over
// the .res image of a loaded module or data file.

#include <string.h>

#include <algorithm>

#include "module_list.h"
#include "quiv/kernel/errors.h"
#include "quiv/kernel/resources.h"
#include "quiv/kernel/unicode.h"

namespace quiv {

using modules::LoaderLock;
using modules::Module;

namespace {

// The resources of a module handle; null with the last error set.
const std::vector<ResourceEntry> *ResourcesOf(HMODULE handle) {
  Module *m = modules::FindModule(handle);
  if (!m) return Fail(ERROR_INVALID_HANDLE, nullptr);
  DWORD error = ERROR_SUCCESS;
  const std::vector<ResourceEntry> *entries = modules::ModuleResources(m, &error);
  if (!entries) SetLastError(error);
  return entries;
}

const ResourceEntry *Find(HMODULE handle, const ResourceId &type, const ResourceId &name, LANGID language) {
  const std::vector<ResourceEntry> *entries = ResourcesOf(handle);
  if (!entries) return nullptr;
  DWORD error = ERROR_SUCCESS;
  const ResourceEntry *e = SelectResource(*entries, type, name, language, &error);
  if (!e) SetLastError(error);
  return e;
}

// String `id` of the module's string tables: block id / 16 + 1, entry
// id % 16. A block without the entry holds it as an empty string.
std::optional<std::u16string_view> FindString(HMODULE handle, UINT id) {
  WORD number = static_cast<WORD>(id & 0xFFFF);
  const ResourceEntry *e =
      Find(handle, ResourceId::Number(6 /* RT_STRING */), ResourceId::Number(static_cast<WORD>((number >> 4) + 1)), 0);
  if (!e) return std::nullopt;
  std::optional<std::u16string_view> text = StringFromBlock(e->data, number & 15);
  return text ? text : std::u16string_view();
}

}  // namespace

std::optional<std::span<const BYTE>> FindModuleResource(HMODULE module, LPCWSTR type, LPCWSTR name, LANGID language) {
  std::lock_guard<std::recursive_mutex> hold(LoaderLock());
  const ResourceEntry *e = Find(module, ResourceIdFromArg(type), ResourceIdFromArg(name), language);
  if (!e) return std::nullopt;
  return e->data;
}

std::optional<std::u16string_view> FindModuleString(HMODULE module, UINT id) {
  std::lock_guard<std::recursive_mutex> hold(LoaderLock());
  return FindString(module, id);
}

}  // namespace quiv

using namespace quiv;

HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
  return Guarded<HRSRC>(nullptr, [&]() -> HRSRC {
    std::lock_guard<std::recursive_mutex> hold(LoaderLock());
    const ResourceEntry *e = Find(hModule, ResourceIdFromArg(lpType), ResourceIdFromArg(lpName), wLanguage);
    return reinterpret_cast<HRSRC>(const_cast<ResourceEntry *>(e));
  });
}

HRSRC WINAPI FindResourceExA(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD wLanguage) {
  return Guarded<HRSRC>(nullptr, [&]() -> HRSRC {
    std::lock_guard<std::recursive_mutex> hold(LoaderLock());
    const ResourceEntry *e = Find(hModule, ResourceIdFromArg(lpType), ResourceIdFromArg(lpName), wLanguage);
    return reinterpret_cast<HRSRC>(const_cast<ResourceEntry *>(e));
  });
}

HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  return Guarded<HRSRC>(nullptr, [&]() -> HRSRC { return FindResourceExW(hModule, lpType, lpName, 0); });
}

HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) { return FindResourceExA(hModule, lpType, lpName, 0); }

HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
  return Guarded<HGLOBAL>(nullptr, [&]() -> HGLOBAL {
    std::lock_guard<std::recursive_mutex> hold(LoaderLock());
    const ResourceEntry *e = modules::FindResourceEntry(hModule, hResInfo);
    if (!e) return Fail(ERROR_INVALID_HANDLE, nullptr);
    return const_cast<BYTE *>(e->data.data());
  });
}

LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    std::lock_guard<std::recursive_mutex> hold(LoaderLock());
    const ResourceEntry *e = modules::FindResourceEntry(hModule, hResInfo);
    if (!e) return Fail(ERROR_INVALID_HANDLE, 0);
    return static_cast<DWORD>(e->data.size());
  });
}

BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }

int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  return Guarded<int>(0, [&]() -> int {
    if (!lpBuffer || cchBufferMax < 0) return 0;
    std::lock_guard<std::recursive_mutex> hold(LoaderLock());
    std::optional<std::u16string_view> text = FindString(hInstance, uID);
    if (cchBufferMax == 0) {
      // The caller gets a pointer to the resource's own (unterminated) text.
      const WCHAR *start = text ? text->data() : nullptr;
      memcpy(lpBuffer, &start, sizeof start);
      return text ? static_cast<int>(text->size()) : 0;
    }
    size_t n = text ? std::min(text->size(), static_cast<size_t>(cchBufferMax - 1)) : 0;
    if (n) memcpy(lpBuffer, text->data(), n * sizeof(WCHAR));
    lpBuffer[n] = 0;
    return static_cast<int>(n);
  });
}

int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
  return Guarded<int>(0, [&]() -> int {
    if (!lpBuffer || cchBufferMax <= 0) return 0;
    std::lock_guard<std::recursive_mutex> hold(LoaderLock());
    std::optional<std::u16string_view> text = FindString(hInstance, uID);
    std::string ansi = text ? AnsiFromUtf16(*text) : std::string();
    size_t n = std::min(ansi.size(), static_cast<size_t>(cchBufferMax - 1));
    memcpy(lpBuffer, ansi.data(), n);
    lpBuffer[n] = 0;
    return static_cast<int>(n);
  });
}
