/* Device handlers: the modules of the layer that stand in for kernel-mode
   drivers (.sys files of NT kernel-driver services, dynamically loaded 9x
   VxDs). A handler module exports

     DWORD WINAPI DeviceHandlerLoad(LPCWSTR lpRegistryPath);
     VOID WINAPI DeviceHandlerUnload(VOID);

   The layer calls DeviceHandlerLoad when the driver's service starts (NT)
   or when a program opens the VxD (9x), and in every further process that
   opens one of its devices; lpRegistryPath is the driver's key below
   HKEY_LOCAL_MACHINE. The handler creates its devices there with
   CreateHandlerDevice and returns ERROR_SUCCESS, or a Win32 error that
   fails the start. DeviceHandlerUnload deletes them again.

   Controls are buffered: the layer hands the caller's buffer pointers and
   sizes to the handler as they are and never reads or writes through them
   itself (a VxD control may carry a 32-bit value in a pointer's place), and
   the byte count it reports is the handler's; a read or write count larger
   than the buffer is refused. Every call returns ERROR_SUCCESS or the Win32 error that the
   caller's ReadFile, WriteFile or DeviceIoControl reports.

   A handler's port path reaches the machine's physical port (what is
   attached to LPT1, or to a USB port) through a port link. */
#ifndef QUIV_DEVHANDLER_H
#define QUIV_DEVHANDLER_H

#include "windef.h"
#include "winnt.h"

#ifndef RC_INVOKED
QUIV_EXTERN_C_BEGIN

typedef struct _DEVICE_OPEN_PARAMS {
  LPCWSTR lpDeviceName; /* as the caller wrote it after \\.\ */
  DWORD dwDesiredAccess;
  DWORD dwShareMode;
  DWORD dwCreationDisposition;
  DWORD dwFlagsAndAttributes;
} DEVICE_OPEN_PARAMS;

typedef struct _DEVICE_HANDLER_CALLS {
  DWORD cbSize;
  /* Opens the device for one handle; *lppOpenContext travels to the other
     calls of that handle. */
  DWORD(WINAPI *Open)(LPVOID lpDeviceContext, const DEVICE_OPEN_PARAMS *lpParams, LPVOID *lppOpenContext);
  DWORD(WINAPI *Read)(LPVOID lpOpenContext, LPVOID lpBuffer, DWORD nSize, LPDWORD lpRead);
  DWORD(WINAPI *Write)(LPVOID lpOpenContext, LPCVOID lpBuffer, DWORD nSize, LPDWORD lpWritten);
  DWORD(WINAPI *Control)
  (LPVOID lpOpenContext, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize, LPVOID lpOutBuffer, DWORD nOutBufferSize,
   LPDWORD lpBytesReturned);
  /* The handle's last close. */
  VOID(WINAPI *Close)(LPVOID lpOpenContext);
} DEVICE_HANDLER_CALLS;

/* Creates (or, in a further process, attaches) a named device of the
   calling handler. */
WINBASEAPI BOOL WINAPI CreateHandlerDevice(LPCWSTR lpDeviceName, const DEVICE_HANDLER_CALLS *lpCalls, LPVOID lpDeviceContext);
WINBASEAPI BOOL WINAPI DeleteHandlerDevice(LPCWSTR lpDeviceName);

/* Open handles of a device: those of the calling process and those of the
   whole machine (the calling process's among them). */
WINBASEAPI BOOL WINAPI QueryHandlerDeviceOpens(LPCWSTR lpDeviceName, LPDWORD lpProcessOpens, LPDWORD lpMachineOpens);

/* Port links: the machine's end of a physical port ("LPT1", a USB port
   name). Written bytes go to what is attached to the port (or to the
   port's capture file when nothing is), reads return what it sends back
   (0 bytes when nothing is waiting), and the status byte is its status
   lines: 0x80 not busy, 0x20 paper out, 0x10 selected, 0x08 no error;
   0 when nothing is attached. Close with CloseHandle. */
WINBASEAPI HANDLE WINAPI OpenPortLink(LPCWSTR lpPortName);
WINBASEAPI BOOL WINAPI GetPortLinkStatus(HANDLE hLink, LPBYTE lpStatus);

QUIV_EXTERN_C_END
#endif

#endif
