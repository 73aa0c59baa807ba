// dravn00.sys, the NT kernel driver of the ports: one device per port,
// "KVProtocol" + (n - 1) for LPTn (LPT1 to LPT3), and for every USB printer
// the machine knows (its interface under the USB printer class, with
// "Product" and "SerialNumber") the port name "USB/product/serial" with
// '/' and ' ' as '_' and "_KVProtocol" added. Reads and writes go to what
// is attached to the port; a USB device answers control 0x182004 with its
// status byte, and refuses a write while the paper is out.
#include <stdio.h>
#include <string.h>

#include <memory>
#include <vector>

#include "port_channel.h"

namespace {

const char16_t kUsbPrinterClass[] = u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{455800EC-32D1-4717-94C0-776FD99A473E}";

struct PortDevice {
  std::u16string name, port;
  bool usb = false;
};

std::u16string g_registryPath;
std::vector<std::unique_ptr<PortDevice>> g_devices;

std::u16string ReadText(HKEY key, LPCWSTR name) {
  WCHAR text[256];
  DWORD size = sizeof text - sizeof(WCHAR), type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(text), &size) != ERROR_SUCCESS || type != REG_SZ)
    return std::u16string();
  text[size / sizeof(WCHAR)] = 0;
  return text;
}

// The USB printers' port names.
std::vector<std::u16string> UsbPorts() {
  std::vector<std::u16string> ports;
  HKEY classKey;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUsbPrinterClass, 0, KEY_READ, &classKey) != ERROR_SUCCESS) return ports;
  WCHAR sub[256];
  for (DWORD i = 0; RegEnumKeyW(classKey, i, sub, 256) == ERROR_SUCCESS; ++i) {
    HKEY device;
    if (RegOpenKeyExW(classKey, sub, 0, KEY_READ, &device) != ERROR_SUCCESS) continue;
    std::u16string product = ReadText(device, u"Product"), serial = ReadText(device, u"SerialNumber");
    RegCloseKey(device);
    if (!product.empty() && !serial.empty()) ports.push_back(u"USB/" + product + u"/" + serial);
  }
  RegCloseKey(classKey);
  return ports;
}

DWORD WINAPI Open(LPVOID context, const DEVICE_OPEN_PARAMS *, LPVOID *open) {
  *open = new CPortChannel(static_cast<PortDevice *>(context)->port);
  return ERROR_SUCCESS;
}

PortDevice *DeviceOf(CPortChannel *channel) {
  for (auto &d : g_devices)
    if (d->port == channel->Port()) return d.get();
  return nullptr;
}

DWORD WINAPI Read(LPVOID open, LPVOID buffer, DWORD size, LPDWORD read) {
  return static_cast<CPortChannel *>(open)->Read(buffer, size, read);
}

DWORD WINAPI Write(LPVOID open, LPCVOID buffer, DWORD size, LPDWORD written) {
  auto *channel = static_cast<CPortChannel *>(open);
  PortDevice *device = DeviceOf(channel);
  if (device && device->usb && (channel->Status() & DRV_STATUS_PAPER_OUT)) {
    *written = 0;
    return ERROR_NOT_READY;
  }
  return channel->Write(buffer, size, written);
}

DWORD WINAPI Control(LPVOID open, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned) {
  auto *channel = static_cast<CPortChannel *>(open);
  PortDevice *device = DeviceOf(channel);
  if (!device) return ERROR_INVALID_HANDLE;
  if (code == DRV_CTL_OPEN_COUNTS) return AnswerOpenCounts(device->name.c_str(), out, outSize, returned);
  if (code == DRV_CTL_0x182004 && device->usb) {
    if (!in || inSize < 1 || !out || outSize < 1) return ERROR_INVALID_PARAMETER;
    *static_cast<BYTE *>(out) = channel->Status();
    *returned = 1;
    return ERROR_SUCCESS;
  }
  return ERROR_INVALID_FUNCTION;
}

VOID WINAPI Close(LPVOID open) { delete static_cast<CPortChannel *>(open); }

const DEVICE_HANDLER_CALLS g_calls = {sizeof(DEVICE_HANDLER_CALLS), Open, Read, Write, Control, Close};

}  // namespace

extern "C" DWORD WINAPI DeviceHandlerLoad(LPCWSTR registryPath) {
  g_registryPath = registryPath;
  g_devices.clear();
  for (int n = 1; n <= 3; ++n) {
    auto device = std::make_unique<PortDevice>();
    device->port = u"LPT" + std::u16string(1, static_cast<char16_t>(u'0' + n));
    device->name = u"KVProtocol" + std::u16string(1, static_cast<char16_t>(u'0' + n - 1));
    g_devices.push_back(std::move(device));
  }
  for (const std::u16string &port : UsbPorts()) {
    auto device = std::make_unique<PortDevice>();
    device->port = port;
    device->usb = true;
    for (char16_t c : port) device->name.push_back(c == u'/' || c == u' ' ? u'_' : c);
    device->name += u"_KVProtocol";
    g_devices.push_back(std::move(device));
  }
  for (auto &device : g_devices)
    if (!CreateHandlerDevice(device->name.c_str(), &g_calls, device.get())) return GetLastError();
  DriverLog(g_registryPath, "dravn00: loaded\n");
  return ERROR_SUCCESS;
}

extern "C" VOID WINAPI DeviceHandlerUnload(VOID) {
  for (auto &device : g_devices) DeleteHandlerDevice(device->name.c_str());
  g_devices.clear();
}
