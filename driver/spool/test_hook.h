// The optional test hook: a test DLL, testhook.dll, that a test machine
// puts beside spoolside.dll. When it is there, the first drawing write of
// the process creates its agent and lets it take over spoolside's debug
// output.
#pragma once

#include <windows.h>

// spoolside's debug output goes through this slot; the test agent may put
// its own function in it.
typedef void(WINAPI *PFN_OUTPUTDEBUGSTRINGW)(LPCWSTR);
extern PFN_OUTPUTDEBUGSTRINGW g_pfnOutputDebugStringW;

// The agent the hook DLL's `_CreateAgent@0` returns. Only its ninth
// operation is called: with the address of a slot that holds one of
// spoolside's imported entry points, and 1.
struct ITestAgent {
  virtual void WINAPI Unused1() = 0;
  virtual void WINAPI Unused2() = 0;
  virtual void WINAPI Unused3() = 0;
  virtual void WINAPI Unused4() = 0;
  virtual void WINAPI Unused5() = 0;
  virtual void WINAPI Unused6() = 0;
  virtual void WINAPI Unused7() = 0;
  virtual void WINAPI Unused8() = 0;
  virtual void WINAPI HookImport(void *pSlot, DWORD dwValue) = 0;
};
typedef ITestAgent *(WINAPI *PFN_CREATEAGENT)();

// Loads the hook at most once per process (any thread, any job): only
// testhook.dll in spoolside.dll's own folder, by its full path.
void LoadTestHookOnce();
// The same from a given folder (with its trailing backslash), for tests.
// TRUE when an agent took the hook.
BOOL LoadTestHookFrom(LPCWSTR pszFolder);
