// Module handles. (The loader replaces this with the real module list.)

#include <windows.h>

namespace {
char g_programModule;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  if (!lpModuleName) return reinterpret_cast<HMODULE>(&g_programModule);
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
  if (!lpModuleName) return reinterpret_cast<HMODULE>(&g_programModule);
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}
