// LoadLibrary, FreeLibrary, GetProcAddress, GetModuleHandle and
// GetModuleFileName over ELF shared objects that carry the module
// descriptor and over the system modules (Windows' own DLLs, which are
// the platform's libraries), and the module list they share.

#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "elf_file.h"
#include "module_list.h"
#include "quiv/kernel/errors.h"
#include "quiv/kernel/machine.h"
#include "quiv/kernel/paths.h"
#include "quiv/kernel/process_env.h"
#include "quiv/kernel/unicode.h"

extern "C" int __cxa_atexit(void (*function)(void *), void *argument, void *dso);
extern "C" void *__dso_handle __attribute__((visibility("hidden")));

namespace quiv::modules {

namespace {

struct LoaderState {
  std::recursive_mutex lock;
  std::vector<std::unique_ptr<Module>> modules;  // in load order, the program first
  uint64_t nextSerial = 1;
};

void Trace(const char *what, const std::string &detail) {
  const char *debug = getenv("QUIV_DEBUG");
  if (debug && strcmp(debug, "1") == 0) fprintf(stderr, "quiv loader: %s: %s\n", what, detail.c_str());
}

LoaderState &State() {
  static LoaderState *state = [] {
    auto *s = new LoaderState;
    s->modules.push_back(MakeProgramModule());
    // kernel32.dll is in every process.
    if (const SystemModule *kernel = FindSystemModule(u"kernel32.dll"))
      if (void *library = OpenSystemLibrary(*kernel)) {
        s->modules.push_back(MakeSystemModule(*kernel, library));
        s->modules.back()->permanent = true;
        s->modules.back()->serial = s->nextSerial++;
      }
    return s;
  }();
  return *state;
}

Module *ProgramModule() { return State().modules.front().get(); }

Module *FindLoaded(std::u16string_view name, bool byPath) {
  for (auto &m : State().modules) {
    if (m->dataFile || m->unloading) continue;
    std::u16string path = ModulePath(*m);
    if (byPath ? EqualsNoCase(path, name) : EqualsNoCase(FileNamePart(path), name)) return m.get();
  }
  return nullptr;
}

// --- Loading and unloading --------------------------------------------------

void DetachAtExit(void *serialValue);

bool Attach(Module *m) {
  m->attached = true;
  if (!m->entry) return true;
  if (!m->entry(m->handle, DLL_PROCESS_ATTACH, nullptr)) {
    m->entry(m->handle, DLL_PROCESS_DETACH, nullptr);
    m->attached = false;
    return false;
  }
  // Modules still loaded at exit are detached in the reverse order of
  // their loading, before the C++ statics that they made are destroyed.
  __cxa_atexit(DetachAtExit, reinterpret_cast<void *>(static_cast<uintptr_t>(m->serial)), &__dso_handle);
  return true;
}

void DetachAtExit(void *serialValue) {
  auto serial = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(serialValue));
  LoaderState &state = State();
  // A thread that still holds the lock at exit keeps its modules attached.
  std::unique_lock<std::recursive_mutex> hold(state.lock, std::try_to_lock);
  if (!hold.owns_lock()) return;
  for (auto &m : state.modules)
    if (m->serial == serial && m->attached && !m->program && !m->dataFile) {
      m->attached = false;
      if (m->entry) m->entry(m->handle, DLL_PROCESS_DETACH, reinterpret_cast<LPVOID>(1));
      return;
    }
}

void Remove(Module *m) {
  auto &list = State().modules;
  auto it = std::find_if(list.begin(), list.end(), [m](const auto &p) { return p.get() == m; });
  if (it == list.end()) return;
  std::unique_ptr<Module> owned = std::move(*it);
  list.erase(it);
  if (owned->dl) dlclose(owned->dl);
}

Module *Add(std::unique_ptr<Module> m) {
  LoaderState &state = State();
  m->serial = state.nextSerial++;
  state.modules.push_back(std::move(m));
  return state.modules.back().get();
}

DWORD LoadDataFile(const std::u16string &full, const std::string &host, HMODULE *result) {
  ElfFile elf;
  DWORD error = elf.Open(host);
  if (error == ERROR_FILE_NOT_FOUND) return ERROR_MOD_NOT_FOUND;
  if (error != ERROR_SUCCESS) return error;
  if (!elf.IsModule()) return ERROR_BAD_EXE_FORMAT;
  auto m = std::make_unique<Module>();
  m->dataFile = true;
  m->refs = 1;
  m->path = full;
  m->host = host;
  elf.ReadSection(QUIV_MODULE_RESOURCE_SECTION, &m->fileResources);
  m->resourceImage = m->fileResources;
  m->dataFileToken = std::make_unique<char[]>(16);
  m->handle = reinterpret_cast<HMODULE>(reinterpret_cast<uintptr_t>(m->dataFileToken.get()) | 1);
  *result = Add(std::move(m))->handle;
  return ERROR_SUCCESS;
}

DWORD LoadImage(const std::u16string &full, const std::string &host, DWORD flags, HMODULE *result) {
  ElfFile elf;
  DWORD error = elf.Open(host);
  if (error == ERROR_FILE_NOT_FOUND) return ERROR_MOD_NOT_FOUND;
  if (error != ERROR_SUCCESS) return error;
  if (!elf.IsModule() || !elf.IsSharedObject()) return ERROR_BAD_EXE_FORMAT;
  void *dl = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    const char *why = dlerror();
    Trace("dlopen failed", why ? why : host);
    return ERROR_MOD_NOT_FOUND;
  }
  // The same file under another name: the module already loaded.
  for (auto &loaded : State().modules)
    if (loaded->dl == dl && !loaded->unloading) {
      dlclose(dl);
      ++loaded->refs;
      if (!loaded->attached && !(flags & DONT_RESOLVE_DLL_REFERENCES) && !Attach(loaded.get())) {
        --loaded->refs;
        return ERROR_DLL_INIT_FAILED;
      }
      *result = loaded->handle;
      return ERROR_SUCCESS;
    }
  const QuivModuleDescriptor *descriptor = ValidDescriptor(OwnSymbol(dl, QUIV_MODULE_DESCRIPTOR_SYMBOL));
  Dl_info info;
  if (!descriptor || !dladdr(descriptor, &info) || !info.dli_fbase) {
    dlclose(dl);
    return ERROR_BAD_EXE_FORMAT;
  }
  auto m = std::make_unique<Module>();
  m->handle = static_cast<HMODULE>(info.dli_fbase);
  m->dl = dl;
  m->refs = 1;
  m->path = full;
  m->host = host;
  m->descriptor = descriptor;
  m->resourceImage = DescriptorResources(descriptor);
  m->entry = reinterpret_cast<DllEntry>(OwnSymbol(dl, "DllMain"));
  Module *added = Add(std::move(m));
  if (!(flags & DONT_RESOLVE_DLL_REFERENCES) && !Attach(added)) {
    Remove(added);
    return ERROR_DLL_INIT_FAILED;
  }
  *result = added->handle;
  return ERROR_SUCCESS;
}

// Another reference to a module already loaded.
HMODULE Reuse(Module *m, DWORD flags) {
  if (m->program || m->permanent) return m->handle;
  ++m->refs;
  if (!m->attached && !(flags & (DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE)) && !Attach(m)) {
    --m->refs;
    return Fail(ERROR_DLL_INIT_FAILED, nullptr);
  }
  return m->handle;
}

// A system module: the one in the list, else its library (never closed).
HMODULE LoadSystem(const SystemModule &row, DWORD flags) {
  for (auto &m : State().modules)
    if (m->system == &row && !m->unloading) return Reuse(m.get(), flags);
  void *library = OpenSystemLibrary(row);
  if (!library) {
    Trace("system library missing", row.library);
    return Fail(ERROR_MOD_NOT_FOUND, nullptr);
  }
  return Add(MakeSystemModule(row, library))->handle;
}

HMODULE Load(std::u16string_view name, HANDLE file, DWORD flags) {
  const DWORD known = DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE | LOAD_WITH_ALTERED_SEARCH_PATH;
  if (file || (flags & ~known)) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  if (name.empty()) return Fail(ERROR_MOD_NOT_FOUND, nullptr);
  std::u16string fileName = WithDefaultExtension(name);
  std::lock_guard<std::recursive_mutex> hold(LoaderLock());
  // A bare name is the module of that name already loaded, from any folder.
  if (!HasPath(fileName))
    if (Module *m = FindLoaded(fileName, false)) return Reuse(m, flags);
  std::u16string full;
  std::string host;
  // Known DLLs are always the built-in. Another system module gives way
  // to a file in the program's folder, unless the process imports it
  // already (its library is loaded): then the name is that module's.
  if (const SystemModule *row = SystemModuleNamed(fileName))
    if (row->known || HasPath(fileName) || SystemLibraryPresent(*row) || !InProgramFolder(fileName, &full, &host))
      return LoadSystem(*row, flags);
  if (full.empty() && SearchModuleFile(name, &full, &host) != ERROR_SUCCESS) return Fail(ERROR_MOD_NOT_FOUND, nullptr);
  if (Module *m = FindLoaded(full, true)) return Reuse(m, flags);
  HMODULE result = nullptr;
  DWORD error = (flags & LOAD_LIBRARY_AS_DATAFILE) ? LoadDataFile(full, host, &result) : LoadImage(full, host, flags, &result);
  if (error != ERROR_SUCCESS) return Fail(error, nullptr);
  return result;
}

template <class Char>
DWORD CopyModuleFileName(HMODULE handle, Char *buffer, DWORD size) {
  std::lock_guard<std::recursive_mutex> hold(LoaderLock());
  Module *m = FindModule(handle);
  if (!m || m->dataFile) return Fail(ERROR_MOD_NOT_FOUND, 0);
  std::basic_string<Char> path;
  if constexpr (sizeof(Char) == 1)
    path = AnsiFromUtf16(ModulePath(*m));
  else
    path = ModulePath(*m);
  if (size == 0 || !buffer) return Fail(size == 0 ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER, 0);
  if (path.size() < size) {
    std::copy(path.begin(), path.end(), buffer);
    buffer[path.size()] = 0;
    return static_cast<DWORD>(path.size());
  }
  // Cut short, but always terminated.
  std::copy(path.begin(), path.begin() + (size - 1), buffer);
  buffer[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size - 1;
}

HMODULE ModuleHandleByName(std::u16string_view name) {
  std::lock_guard<std::recursive_mutex> hold(LoaderLock());
  if (name.empty()) return Fail(ERROR_MOD_NOT_FOUND, nullptr);
  std::u16string fileName = WithDefaultExtension(name);
  Module *m = nullptr;
  if (HasPath(fileName)) {
    std::u16string full;
    if (FullWindowsPath(fileName, &full)) m = FindLoaded(full, true);
  } else {
    m = FindLoaded(fileName, false);
  }
  if (!m) return Fail(ERROR_MOD_NOT_FOUND, nullptr);
  return m->handle;
}

}  // namespace

// --- Shared with the resource and version functions -------------------------

std::recursive_mutex &LoaderLock() { return State().lock; }

Module *FindModule(HMODULE handle) {
  if (!handle) return ProgramModule();
  for (auto &m : State().modules)
    if (m->handle == handle) return m.get();
  return nullptr;
}

const std::vector<ResourceEntry> *ModuleResources(Module *m, DWORD *error) {
  if (!m->resourcesParsed) {
    m->resourcesParsed = true;
    m->resourcesValid = !m->resourceImage.empty() && ParseResImage(m->resourceImage, &m->resources);
  }
  if (!m->resourcesValid) {
    *error = ERROR_RESOURCE_DATA_NOT_FOUND;
    return nullptr;
  }
  return &m->resources;
}

const ResourceEntry *FindResourceEntry(HMODULE hModule, HRSRC resource) {
  auto at = reinterpret_cast<uintptr_t>(resource);
  auto inModule = [at](Module *m) -> const ResourceEntry * {
    if (!m->resourcesValid || m->resources.empty()) return nullptr;
    auto first = reinterpret_cast<uintptr_t>(m->resources.data());
    auto end = first + m->resources.size() * sizeof(ResourceEntry);
    if (at < first || at >= end || (at - first) % sizeof(ResourceEntry) != 0) return nullptr;
    return &m->resources[(at - first) / sizeof(ResourceEntry)];
  };
  if (!resource) return nullptr;
  if (Module *m = FindModule(hModule))
    if (const ResourceEntry *e = inModule(m)) return e;
  for (auto &m : State().modules)
    if (const ResourceEntry *e = inModule(m.get())) return e;
  return nullptr;
}

DWORD ReadFileResources(const std::string &host, std::vector<BYTE> *resources, bool *found) {
  ElfFile elf;
  DWORD error = elf.Open(host);
  if (error != ERROR_SUCCESS) return error;
  if (!elf.IsModule()) return ERROR_BAD_EXE_FORMAT;
  *found = elf.ReadSection(QUIV_MODULE_RESOURCE_SECTION, resources) && !resources->empty();
  return ERROR_SUCCESS;
}

}  // namespace quiv::modules

using namespace quiv;
using namespace quiv::modules;

HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  return Guarded<HMODULE>(nullptr, [&]() -> HMODULE { return Load(WideArg(lpLibFileName), hFile, dwFlags); });
}

HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  return Guarded<HMODULE>(nullptr, [&]() -> HMODULE { return Load(WideFromAnsiArg(lpLibFileName), hFile, dwFlags); });
}

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) { return LoadLibraryExW(lpLibFileName, nullptr, 0); }

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) { return LoadLibraryExA(lpLibFileName, nullptr, 0); }

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  return Guarded(FALSE, [&] {
    std::lock_guard<std::recursive_mutex> hold(LoaderLock());
    Module *m = hLibModule ? FindModule(hLibModule) : nullptr;
    if (!m) return Fail(ERROR_INVALID_HANDLE);
    if (m->program || m->permanent || m->unloading) return TRUE;
    if (--m->refs > 0) return TRUE;
    m->unloading = true;
    if (m->attached) {
      m->attached = false;
      if (m->entry) m->entry(m->handle, DLL_PROCESS_DETACH, nullptr);
    }
    Remove(m);
    return TRUE;
  });
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  return Guarded<FARPROC>(nullptr, [&]() -> FARPROC {
    std::lock_guard<std::recursive_mutex> hold(LoaderLock());
    Module *m = FindModule(hModule);
    if (!m) return Fail(ERROR_MOD_NOT_FOUND, nullptr);
    if (m->system) {
      if (void *function = SystemExport(*m->system, m->systemLibrary, lpProcName)) return reinterpret_cast<FARPROC>(function);
      return Fail(ERROR_PROC_NOT_FOUND, nullptr);
    }
    const QuivModuleDescriptor *d = m->dataFile ? nullptr : m->descriptor;
    if (d && d->exports && lpProcName) {
      bool byOrdinal = IS_INTRESOURCE(lpProcName);
      auto ordinal = static_cast<uint32_t>(reinterpret_cast<ULONG_PTR>(lpProcName));
      for (uint32_t i = 0; i < d->exportCount; ++i) {
        const QuivModuleExport &e = d->exports[i];
        bool match = byOrdinal ? (ordinal != 0 && e.ordinal == ordinal) : (e.name && strcmp(e.name, lpProcName) == 0);
        if (match) return reinterpret_cast<FARPROC>(const_cast<void *>(e.address));
      }
    }
    return Fail(ERROR_PROC_NOT_FOUND, nullptr);
  });
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
  return Guarded<HMODULE>(nullptr, [&]() -> HMODULE {
    if (!lpModuleName) {
      std::lock_guard<std::recursive_mutex> hold(LoaderLock());
      return ProgramModule()->handle;
    }
    return ModuleHandleByName(WideArg(lpModuleName));
  });
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  return Guarded<HMODULE>(nullptr, [&]() -> HMODULE {
    if (!lpModuleName) return GetModuleHandleW(nullptr);
    return ModuleHandleByName(Utf16FromAnsi(lpModuleName));
  });
}

DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  return Guarded<DWORD>(0, [&]() -> DWORD { return CopyModuleFileName(hModule, lpFilename, nSize); });
}

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  return Guarded<DWORD>(0, [&]() -> DWORD { return CopyModuleFileName(hModule, lpFilename, nSize); });
}

BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule) {
  std::lock_guard<std::recursive_mutex> hold(LoaderLock());
  if (!hLibModule || !FindModule(hLibModule)) return Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}
