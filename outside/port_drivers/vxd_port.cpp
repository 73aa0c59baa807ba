// Dravn00.vxd, the Windows 9x VxD that serves every parallel port. A
// program opens the VxD, then a port with the open control, and gets a
// 32-bit port handle that the other controls carry in the place of a
// buffer pointer (with the size 4).
#include <stdio.h>
#include <string.h>

#include <map>
#include <memory>
#include <mutex>

#include "port_channel.h"

namespace {

std::u16string g_registryPath;
std::u16string g_deviceName;
std::mutex g_lock;
DWORD g_nextHandle = 0x100;

// One open of the VxD and the ports opened through it.
struct VxdOpen {
  std::map<DWORD, std::unique_ptr<CPortChannel>> ports;
};

DWORD HandleIn(LPVOID slot) { return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(slot)); }

CPortChannel *PortOf(VxdOpen *open, DWORD handle) {
  auto found = open->ports.find(handle);
  return found == open->ports.end() ? nullptr : found->second.get();
}

// "LPTn", in any case, with its terminating zero inside the input.
bool ParallelPortName(LPCVOID in, DWORD size, std::u16string *port) {
  const char *name = static_cast<const char *>(in);
  if (!name || size < 5 || name[size - 1] != '\0') return false;
  if (_strnicmp(name, "LPT", 3) != 0) return false;
  size_t length = strlen(name);
  if (length < 4) return false;
  for (size_t i = 3; i < length; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  port->assign(u"LPT");
  for (size_t i = 3; i < length; ++i) port->push_back(static_cast<char16_t>(name[i]));
  return true;
}

DWORD WINAPI Open(LPVOID, const DEVICE_OPEN_PARAMS *, LPVOID *open) {
  *open = new VxdOpen;
  return ERROR_SUCCESS;
}

DWORD WINAPI Read(LPVOID, LPVOID, DWORD, LPDWORD) { return ERROR_INVALID_FUNCTION; }
DWORD WINAPI Write(LPVOID, LPCVOID, DWORD, LPDWORD) { return ERROR_INVALID_FUNCTION; }

DWORD WINAPI Control(LPVOID context, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned) {
  auto *open = static_cast<VxdOpen *>(context);
  std::lock_guard<std::mutex> hold(g_lock);
  switch (code) {
    case DRV_CTL_VXD_OPEN: {
      std::u16string port;
      if (!ParallelPortName(in, inSize, &port)) return ERROR_INVALID_PARAMETER;
      if (!out || outSize < sizeof(DWORD)) return ERROR_INSUFFICIENT_BUFFER;
      // A test knob: the port opens without a handle.
      DWORD handle = DriverParameter(g_registryPath, u"SimulateZeroHandle", 0) ? 0 : g_nextHandle++;
      if (handle) open->ports[handle] = std::make_unique<CPortChannel>(port);
      memcpy(out, &handle, sizeof handle);
      *returned = sizeof handle;
      return ERROR_SUCCESS;
    }
    case DRV_CTL_VXD_READ: {
      CPortChannel *port = inSize == sizeof(DWORD) ? PortOf(open, HandleIn(in)) : nullptr;
      if (!port) return ERROR_INVALID_HANDLE;
      return port->Read(out, outSize, returned);
    }
    case DRV_CTL_VXD_WRITE: {
      CPortChannel *port = outSize == sizeof(DWORD) ? PortOf(open, HandleIn(out)) : nullptr;
      if (!port) return ERROR_INVALID_HANDLE;
      return port->Write(in, inSize, returned);
    }
    case DRV_CTL_VXD_CLOSE:
      if (inSize != sizeof(DWORD) || !open->ports.erase(HandleIn(in))) return ERROR_INVALID_HANDLE;
      return ERROR_SUCCESS;
    case DRV_CTL_PASS_IN_0:
    case DRV_CTL_0x182008:
    case DRV_CTL_PASS_IN_C:
    case DRV_CTL_PASS_IN_10:
      // Controls no caller of the system sends: the port handle must be one.
      return inSize == sizeof(DWORD) && PortOf(open, HandleIn(in)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    case DRV_CTL_0x182004:
      return outSize == sizeof(DWORD) && PortOf(open, HandleIn(out)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    case DRV_CTL_OPEN_COUNTS:
      return AnswerOpenCounts(g_deviceName.c_str(), out, outSize, returned);
    default:
      return ERROR_INVALID_FUNCTION;
  }
}

VOID WINAPI Close(LPVOID context) {
  std::lock_guard<std::mutex> hold(g_lock);
  delete static_cast<VxdOpen *>(context);
}

const DEVICE_HANDLER_CALLS g_calls = {sizeof(DEVICE_HANDLER_CALLS), Open, Read, Write, Control, Close};

}  // namespace

extern "C" DWORD WINAPI DeviceHandlerLoad(LPCWSTR registryPath) {
  g_registryPath = registryPath;
  g_deviceName = g_registryPath.substr(g_registryPath.find_last_of(u'\\') + 1);
  DriverLog(g_registryPath, "Dravn00: loaded\n");
  return CreateHandlerDevice(g_deviceName.c_str(), &g_calls, nullptr) ? ERROR_SUCCESS : GetLastError();
}

extern "C" VOID WINAPI DeviceHandlerUnload(VOID) { DeleteHandlerDevice(g_deviceName.c_str()); }
