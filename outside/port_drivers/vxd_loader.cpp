// Dravl00.vxd, the Windows 9x loader of the port drivers' I/O modules:
// control 0x182008 reloads them (the port VxD must be in the VMM32
// folder), 0x182004 unloads them.
#include <string>

#include "port_channel.h"

namespace {

// Both names are set by DeviceHandlerLoad before the device exists, so Control can log and unload
// can delete the device by the same name.
std::u16string g_registryPath;
std::u16string g_deviceName;

bool PortVxdPresent() {
  char system[MAX_PATH];
  UINT n = GetSystemDirectoryA(system, MAX_PATH);
  // A result of MAX_PATH or more means that the buffer was too small and holds no usable path.
  if (n == 0 || n >= MAX_PATH) return false;
  std::string path = std::string(system) + "\\VMM32\\Dravn00.vxd";
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// There is no state per open, so the context is null and Close has nothing to free.
DWORD WINAPI Open(LPVOID, const DEVICE_OPEN_PARAMS *, LPVOID *open) {
  *open = nullptr;
  return ERROR_SUCCESS;
}

DWORD WINAPI Read(LPVOID, LPVOID, DWORD, LPDWORD) { return ERROR_INVALID_FUNCTION; }
DWORD WINAPI Write(LPVOID, LPCVOID, DWORD, LPDWORD) { return ERROR_INVALID_FUNCTION; }

DWORD WINAPI Control(LPVOID, DWORD code, LPVOID, DWORD, LPVOID, DWORD, LPDWORD returned) {
  *returned = 0;
  if (code == DRV_CTL_0x182008) {
    // The answer depends on the file's presence alone.
    if (!PortVxdPresent()) return ERROR_FILE_NOT_FOUND;
    DriverLog(g_registryPath, "Dravl00: I/O modules reloaded\n");
    return ERROR_SUCCESS;
  }
  if (code == DRV_CTL_0x182004) {
    DriverLog(g_registryPath, "Dravl00: I/O modules unloaded\n");
    return ERROR_SUCCESS;
  }
  return ERROR_INVALID_FUNCTION;
}

VOID WINAPI Close(LPVOID) {}

const DEVICE_HANDLER_CALLS g_calls = {sizeof(DEVICE_HANDLER_CALLS), Open, Read, Write, Control, Close};

}  // namespace

extern "C" DWORD WINAPI DeviceHandlerLoad(LPCWSTR registryPath) {
  g_registryPath = registryPath;
  // The device is named after the last part of the path. Without a backslash, npos + 1 wraps to 0
  // and the whole path is the name.
  g_deviceName = g_registryPath.substr(g_registryPath.find_last_of(u'\\') + 1);
  return CreateHandlerDevice(g_deviceName.c_str(), &g_calls, nullptr) ? ERROR_SUCCESS : GetLastError();
}

extern "C" VOID WINAPI DeviceHandlerUnload(VOID) { DeleteHandlerDevice(g_deviceName.c_str()); }
