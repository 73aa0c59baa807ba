/* Device I/O controls: DeviceIoControl. */
#ifndef QUIV_IOAPISET_H
#define QUIV_IOAPISET_H

#include "windef.h"
#include "winnt.h"
#include "fileapi.h"

#ifndef RC_INVOKED
QUIV_EXTERN_C_BEGIN

WINBASEAPI BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                                       LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned,
                                       LPOVERLAPPED lpOverlapped);

QUIV_EXTERN_C_END
#endif

#endif
