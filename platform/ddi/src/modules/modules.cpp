// EngGetDriverName, EngLoadModule, EngMapModule, EngFreeModule: a driver
// reads its own files (its DLL, data files) as data.
#include <windows.h>
#include <winddi.h>

#include <memory>
#include <vector>

#include "quiv/ddi/driver_host.h"
#include "quiv/ddi/engine_handles.h"

namespace {

struct LoadedModule {
  std::vector<BYTE> bytes;
};

}  // namespace

using namespace quiv::ddi;

LPWSTR APIENTRY EngGetDriverName(HDEV hdev) {
  Pdev *pdev = FindPdev(hdev);
  if (!pdev) return nullptr;
  return const_cast<LPWSTR>(pdev->DriverPath().c_str());
}

// The whole file is read into memory: drivers map their data files to read
// tables out of them.
HANDLE APIENTRY EngLoadModule(LPWSTR pwsz) {
  if (!pwsz || !*pwsz) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HANDLE file = CreateFileW(pwsz, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  auto module = std::make_shared<LoadedModule>();
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart < 0x7FFFFFFF;
  if (ok) {
    module->bytes.resize(size_t(size.QuadPart));
    DWORD read = 0;
    ok = module->bytes.empty() ||
         (ReadFile(file, module->bytes.data(), DWORD(module->bytes.size()), &read, nullptr) && read == module->bytes.size());
  }
  CloseHandle(file);
  if (!ok) {
    SetLastError(ERROR_READ_FAULT);
    return nullptr;
  }
  return reinterpret_cast<HANDLE>(EngineHandles::Get().Insert(HandleKind::kModule, module));
}

PVOID APIENTRY EngMapModule(HANDLE h, PULONG pSize) {
  auto module = FindHandle<LoadedModule>(HandleKind::kModule, h);
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (pSize) *pSize = ULONG(module->bytes.size());
  return module->bytes.data();
}

VOID APIENTRY EngFreeModule(HANDLE h) { EngineHandles::Get().Remove(HandleKind::kModule, reinterpret_cast<uintptr_t>(h)); }
