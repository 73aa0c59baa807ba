// Entry of spoolside.dll: the spooler's threads need no notifications.
#include <windows.h>

#include "job_context.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  if (dwReason == DLL_PROCESS_ATTACH) {
    g_hSpoolsideModule = hInstance;
    DisableThreadLibraryCalls(hInstance);
  }
  return TRUE;
}
