// The optional test hook.
#include "test_hook.h"

#include <mutex>
#include <string>

#include "job_context.h"

PFN_OUTPUTDEBUGSTRINGW g_pfnOutputDebugStringW = OutputDebugStringW;

namespace {

// The agent lives as long as the process.
ITestAgent *g_pAgent = nullptr;

std::u16string ModuleFolder(HMODULE module) {
  WCHAR path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::u16string();
  std::u16string folder(path, n);
  size_t slash = folder.find_last_of(u"\\/");
  return slash == std::u16string::npos ? std::u16string() : folder.substr(0, slash + 1);
}

}  // namespace

BOOL LoadTestHookFrom(LPCWSTR pszFolder) {
  if (!pszFolder || !*pszFolder) return FALSE;
  // By full path only: a testhook.dll found along the search order (the
  // application's folder, the current folder, PATH) is never loaded.
  std::u16string path = std::u16string(pszFolder) + u"testhook.dll";
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return FALSE;
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) return FALSE;
  auto create = reinterpret_cast<PFN_CREATEAGENT>(GetProcAddress(module, "_CreateAgent@0"));
  if (!create) {
    FreeLibrary(module);
    return FALSE;
  }
  try {
    g_pAgent = create();
    if (!g_pAgent) return FALSE;
    g_pAgent->HookImport(&g_pfnOutputDebugStringW, 1);
  } catch (...) {
    // The agent is a test's; whatever it throws, the job goes on.
    return FALSE;
  }
  return TRUE;
}

void LoadTestHookOnce() {
  static std::once_flag s_once;
  std::call_once(s_once, [] {
    if (!g_hSpoolsideModule) return;
    std::u16string folder = ModuleFolder(g_hSpoolsideModule);
    if (!folder.empty()) LoadTestHookFrom(folder.c_str());
  });
}
