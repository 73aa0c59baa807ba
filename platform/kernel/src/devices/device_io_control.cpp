// DeviceIoControl.

#include <windows.h>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/io_object.h"

using namespace quiv;

BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize, LPVOID lpOutBuffer,
                            DWORD nOutBufferSize, LPDWORD lpBytesReturned, LPOVERLAPPED lpOverlapped) {
  auto object = ReferenceHandleAs<IoObject>(hDevice);
  if (!object) return FALSE;
  // Without an OVERLAPPED the count has to go somewhere.
  if (!lpBytesReturned && !lpOverlapped) return Fail(ERROR_INVALID_PARAMETER);
  DWORD returned = 0;
  BOOL ok = object->Control(dwIoControlCode, lpInBuffer, nInBufferSize, lpOutBuffer, nOutBufferSize, &returned);
  if (lpBytesReturned) *lpBytesReturned = returned;
  if (lpOverlapped) {
    lpOverlapped->Internal = ok ? 0 : GetLastError();
    lpOverlapped->InternalHigh = returned;
  }
  return ok;
}
