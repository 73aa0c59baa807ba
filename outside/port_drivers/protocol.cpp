// Dravp00 (Dravp00.vxd on Windows 9x, the kernel driver dravp00.sys on NT
// 4.0): the protocol layer under the port driver. It has a device of its
// own name that answers only the open counts.
#include <string>

#include "port_channel.h"

namespace {

std::u16string g_deviceName;

DWORD WINAPI Open(LPVOID, const DEVICE_OPEN_PARAMS *, LPVOID *open) {
  *open = nullptr;
  return ERROR_SUCCESS;
}

DWORD WINAPI Read(LPVOID, LPVOID, DWORD, LPDWORD) { return ERROR_INVALID_FUNCTION; }
DWORD WINAPI Write(LPVOID, LPCVOID, DWORD, LPDWORD) { return ERROR_INVALID_FUNCTION; }

DWORD WINAPI Control(LPVOID, DWORD code, LPVOID, DWORD, LPVOID out, DWORD outSize, LPDWORD returned) {
  if (code == DRV_CTL_OPEN_COUNTS) return AnswerOpenCounts(g_deviceName.c_str(), out, outSize, returned);
  return ERROR_INVALID_FUNCTION;
}

VOID WINAPI Close(LPVOID) {}

const DEVICE_HANDLER_CALLS g_calls = {sizeof(DEVICE_HANDLER_CALLS), Open, Read, Write, Control, Close};

}  // namespace

extern "C" DWORD WINAPI DeviceHandlerLoad(LPCWSTR registryPath) {
  std::u16string path(registryPath);
  g_deviceName = path.substr(path.find_last_of(u'\\') + 1);
  return CreateHandlerDevice(g_deviceName.c_str(), &g_calls, nullptr) ? ERROR_SUCCESS : GetLastError();
}

extern "C" VOID WINAPI DeviceHandlerUnload(VOID) { DeleteHandlerDevice(g_deviceName.c_str()); }
