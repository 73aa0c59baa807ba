// Devices that the layer's device handlers create: the per-process table of
// loaded handlers and their devices, the machine's table of running
// drivers' devices (run/devices/<NAME>.dev) and the handle object that
// carries a device's calls.

#include "quiv/kernel/device_handlers.h"

#include <devhandler.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/machine.h"
#include "quiv/kernel/open_markers.h"
#include "quiv/kernel/unicode.h"

namespace quiv {

namespace {

using LoadEntry = DWORD(WINAPI *)(LPCWSTR);
using UnloadEntry = VOID(WINAPI *)(VOID);

// A handler module loaded into this process.
struct HandlerModule {
  HMODULE module = nullptr;
  std::u16string image;    // upper-cased Windows path
  std::u16string service;  // the NT service that loaded it, empty for a VxD
  UnloadEntry unload = nullptr;
  unsigned openHandles = 0;
  bool unloadOnLastClose = false;  // a 9x open with FILE_FLAG_DELETE_ON_CLOSE
};

struct HandlerDevice {
  std::u16string name;
  DEVICE_HANDLER_CALLS calls = {};
  void *context = nullptr;
  HandlerModule *module = nullptr;
};

struct State {
  std::recursive_mutex lock;
  std::map<std::u16string, std::unique_ptr<HandlerModule>> modules;  // by upper-cased image
  std::map<std::u16string, HandlerDevice> devices;                   // by upper-cased name
  HandlerModule *loading = nullptr;                                  // whose DeviceHandlerLoad runs
  std::string root;                                                  // the machine they belong to
};

State &Handlers() {
  static State *state = new State;
  return *state;
}

std::string DeviceFolderName(const std::u16string &upperName) { return "devices/" + Utf8FromUtf16(upperName); }
std::string OpensFolder(const std::u16string &upperName) { return DeviceFolderName(upperName) + ".opens"; }

struct MachineEntry {
  std::u16string service, image, registryPath;
};

bool ReadMachineEntry(const std::u16string &upperName, MachineEntry *entry) {
  // A device name is one name of run/devices, never a path out of it.
  if (upperName.empty() || upperName.find_first_of(u"\\/:") != std::u16string::npos ||
      upperName.find(u"..") != std::u16string::npos)
    return false;
  std::ifstream in(RunPath(DeviceFolderName(upperName) + ".dev"));
  std::string service, image, registryPath;
  if (!std::getline(in, service) || !std::getline(in, image) || !std::getline(in, registryPath)) return false;
  entry->service = Utf16FromUtf8(service);
  entry->image = Utf16FromUtf8(image);
  entry->registryPath = Utf16FromUtf8(registryPath);
  return true;
}

void WriteMachineEntry(const std::u16string &upperName, const MachineEntry &entry) {
  std::error_code ignored;
  std::filesystem::create_directories(RunPath("devices"), ignored);
  std::string path = RunPath(DeviceFolderName(upperName) + ".dev");
  std::string temp = path + "." + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::trunc);
    out << Utf8FromUtf16(entry.service) << '\n'
        << Utf8FromUtf16(entry.image) << '\n'
        << Utf8FromUtf16(entry.registryPath) << '\n';
  }
  std::filesystem::rename(temp, path, ignored);
}

// The machine's devices of a service.
std::vector<std::u16string> MachineDevicesOf(const std::u16string &service) {
  std::vector<std::u16string> names;
  std::error_code ec;
  for (const auto &file : std::filesystem::directory_iterator(RunPath("devices"), ec)) {
    std::string leaf = file.path().filename().string();
    if (leaf.size() < 5 || leaf.compare(leaf.size() - 4, 4, ".dev") != 0) continue;
    std::u16string name = Utf16FromUtf8(leaf.substr(0, leaf.size() - 4));
    MachineEntry entry;
    if (ReadMachineEntry(name, &entry) && EqualsNoCase(entry.service, service)) names.push_back(name);
  }
  return names;
}

// Loads a handler into this process (under the state lock).
DWORD LoadModule(State &s, const std::u16string &image, const std::u16string &service, const std::u16string &registryPath,
                 HandlerModule **loaded) {
  std::u16string key = Upcase(image);
  auto found = s.modules.find(key);
  if (found != s.modules.end()) {
    *loaded = found->second.get();
    return ERROR_SUCCESS;
  }
  if (GetFileAttributesW(image.c_str()) == INVALID_FILE_ATTRIBUTES) return ERROR_FILE_NOT_FOUND;
  HMODULE module = LoadLibraryW(image.c_str());
  if (!module) return GetLastError();
  auto load = reinterpret_cast<LoadEntry>(GetProcAddress(module, "DeviceHandlerLoad"));
  auto unload = reinterpret_cast<UnloadEntry>(GetProcAddress(module, "DeviceHandlerUnload"));
  if (!load || !unload) {
    FreeLibrary(module);
    return ERROR_BAD_DRIVER;
  }
  auto handler = std::make_unique<HandlerModule>();
  handler->module = module;
  handler->image = key;
  handler->service = service;
  handler->unload = unload;
  HandlerModule *previous = s.loading;
  s.loading = handler.get();
  DWORD error = load(registryPath.c_str());
  s.loading = previous;
  if (error != ERROR_SUCCESS) {
    for (auto it = s.devices.begin(); it != s.devices.end();)
      it = it->second.module == handler.get() ? s.devices.erase(it) : std::next(it);
    FreeLibrary(module);
    return error;
  }
  *loaded = handler.get();
  s.modules[key] = std::move(handler);
  return ERROR_SUCCESS;
}

// Unloads a handler from this process (under the state lock).
void UnloadModule(State &s, HandlerModule *handler) {
  s.loading = handler;
  handler->unload();
  s.loading = nullptr;
  for (auto it = s.devices.begin(); it != s.devices.end();)
    it = it->second.module == handler ? s.devices.erase(it) : std::next(it);
  HMODULE module = handler->module;
  s.modules.erase(handler->image);
  FreeLibrary(module);
}

// A process serves one machine at a time; a test's next machine finds the
// handlers of the last one unloaded (those still held stay until closed).
void ForgetOtherMachine(State &s) {
  const std::string &root = CurrentMachine().root;
  if (s.root == root) return;
  s.root = root;
  for (auto it = s.modules.begin(); it != s.modules.end();) {
    HandlerModule *module = (it++)->second.get();
    if (module->openHandles == 0) UnloadModule(s, module);
  }
}

// One handle's open of a handler device.
class CHandlerDeviceObject final : public IoObject {
 public:
  CHandlerDeviceObject(HandlerDevice device, void *open, const std::u16string &upperName)
      : device_(std::move(device)), open_(open), marker_(OpensFolder(upperName)) {}
  ~CHandlerDeviceObject() override {
    State &s = Handlers();
    std::lock_guard<std::recursive_mutex> hold(s.lock);
    if (device_.calls.Close) device_.calls.Close(open_);
    if (HandlerModule *module = device_.module) {
      if (--module->openHandles == 0 && module->unloadOnLastClose) UnloadModule(s, module);
    }
  }
  const char *TypeName() const override { return "Device"; }
  BOOL Read(void *buffer, DWORD toRead, DWORD *read) override {
    DWORD done = 0;
    DWORD error = device_.calls.Read ? device_.calls.Read(open_, buffer, toRead, &done) : ERROR_INVALID_FUNCTION;
    return Finish(error, done, toRead, read);
  }
  BOOL Write(const void *buffer, DWORD toWrite, DWORD *written) override {
    DWORD done = 0;
    DWORD error = device_.calls.Write ? device_.calls.Write(open_, buffer, toWrite, &done) : ERROR_INVALID_FUNCTION;
    return Finish(error, done, toWrite, written);
  }
  BOOL Control(DWORD code, void *in, DWORD inSize, void *out, DWORD outSize, DWORD *returned) override {
    DWORD done = 0;
    DWORD error =
        device_.calls.Control ? device_.calls.Control(open_, code, in, inSize, out, outSize, &done) : ERROR_INVALID_FUNCTION;
    // The count is the handler's word: the layer copies nothing, and a
    // control whose output is a value in the pointer's place may count
    // what it took (a VxD's write reports the bytes written).
    *returned = error == ERROR_SUCCESS ? done : 0;
    if (error != ERROR_SUCCESS) SetLastError(error);
    return error == ERROR_SUCCESS;
  }
  DWORD FileType() const override { return FILE_TYPE_UNKNOWN; }

 private:
  // A read or write count beyond the buffer is the handler's fault, never
  // the caller's.
  static BOOL Finish(DWORD error, DWORD done, DWORD limit, DWORD *count) {
    if (error == ERROR_SUCCESS && done > limit) error = ERROR_INVALID_USER_BUFFER;
    *count = error == ERROR_SUCCESS ? done : 0;
    if (error != ERROR_SUCCESS) return Fail(error);
    return TRUE;
  }

  HandlerDevice device_;
  void *open_;
  OpenMarker marker_;
};

// The VxD a 9x device name stands for: a file path as given, else NAME.vxd
// in the system folder or its VMM32 folder. Empty when there is none.
std::u16string VxdImageFor(const std::u16string &name, std::u16string *deviceName) {
  const Machine &m = CurrentMachine();
  auto exists = [](const std::u16string &path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; };
  if (name.find_first_of(u"\\:") != std::u16string::npos) {
    size_t slash = name.find_last_of(u"\\:");
    std::u16string leaf = name.substr(slash + 1);
    size_t dot = leaf.rfind(u'.');
    *deviceName = Upcase(dot == std::u16string::npos ? leaf : leaf.substr(0, dot));
    return exists(name) ? name : std::u16string();
  }
  *deviceName = Upcase(name);
  for (const std::u16string &folder : {m.SystemDirectory(), m.SystemDirectory() + u"\\VMM32"}) {
    std::u16string path = folder + u"\\" + name + u".vxd";
    if (exists(path)) return path;
  }
  return std::u16string();
}

}  // namespace

DWORD OpenHandlerDevice(const DeviceOpenRequest &request, std::shared_ptr<IoObject> *object) {
  State &s = Handlers();
  std::lock_guard<std::recursive_mutex> hold(s.lock);
  ForgetOtherMachine(s);
  std::u16string name = Upcase(request.name);
  const Machine &machine = CurrentMachine();
  HandlerModule *vxd = nullptr;
  if (machine.IsNt()) {
    // A driver's device is there while its service runs, whoever started it.
    MachineEntry entry;
    if (!ReadMachineEntry(name, &entry)) return ERROR_FILE_NOT_FOUND;
    if (!s.devices.count(name)) {
      HandlerModule *loaded = nullptr;
      DWORD error = LoadModule(s, entry.image, entry.service, entry.registryPath, &loaded);
      if (error != ERROR_SUCCESS) return ERROR_FILE_NOT_FOUND;
    }
  } else if (MachineEntry entry; ReadMachineEntry(name, &entry)) {
    // A WDM driver's device (Windows 98 and Me), there while its device is.
    if (!s.devices.count(name)) {
      HandlerModule *loaded = nullptr;
      if (LoadModule(s, entry.image, entry.service, entry.registryPath, &loaded) != ERROR_SUCCESS) return ERROR_FILE_NOT_FOUND;
    }
  } else {
    std::u16string deviceName;
    std::u16string image = VxdImageFor(request.name, &deviceName);
    name = deviceName;
    if (!s.devices.count(name)) {
      if (image.empty()) return ERROR_FILE_NOT_FOUND;
      size_t slash = image.find_last_of(u"\\");
      std::u16string key = u"System\\CurrentControlSet\\Services\\VxD\\" + image.substr(slash + 1, image.size() - slash - 5);
      DWORD error = LoadModule(s, image, std::u16string(), key, &vxd);
      if (error != ERROR_SUCCESS) return error == ERROR_FILE_NOT_FOUND ? error : ERROR_GEN_FAILURE;
    }
  }
  auto found = s.devices.find(name);
  if (found == s.devices.end()) return ERROR_FILE_NOT_FOUND;
  HandlerDevice device = found->second;
  DEVICE_OPEN_PARAMS params = {request.name.c_str(), request.access, request.share, request.disposition,
                               request.flagsAndAttributes};
  void *open = nullptr;
  DWORD error = device.calls.Open ? device.calls.Open(device.context, &params, &open) : ERROR_SUCCESS;
  if (error != ERROR_SUCCESS) {
    // A VxD that this open loaded goes again.
    if (vxd && vxd->openHandles == 0) UnloadModule(s, vxd);
    return error;
  }
  if (device.module) {
    ++device.module->openHandles;
    if (!machine.IsNt() && (request.flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE)) device.module->unloadOnLastClose = true;
  }
  *object = std::make_shared<CHandlerDeviceObject>(device, open, name);
  return ERROR_SUCCESS;
}

DWORD LoadServiceDriver(const std::u16string &service, const std::u16string &image, const std::u16string &registryPath) {
  State &s = Handlers();
  std::lock_guard<std::recursive_mutex> hold(s.lock);
  ForgetOtherMachine(s);
  // A handler left over from an earlier run of the service is loaded anew.
  auto found = s.modules.find(Upcase(image));
  if (found != s.modules.end() && found->second->openHandles == 0) UnloadModule(s, found->second.get());
  HandlerModule *loaded = nullptr;
  DWORD error = LoadModule(s, image, service, registryPath, &loaded);
  if (error != ERROR_SUCCESS) return error;
  for (const auto &[name, device] : s.devices)
    if (device.module == loaded) WriteMachineEntry(name, MachineEntry{service, image, registryPath});
  return ERROR_SUCCESS;
}

void UnloadServiceDriver(const std::u16string &service) {
  for (const std::u16string &name : MachineDevicesOf(service)) unlink(RunPath(DeviceFolderName(name) + ".dev").c_str());
  State &s = Handlers();
  std::lock_guard<std::recursive_mutex> hold(s.lock);
  for (auto it = s.modules.begin(); it != s.modules.end();) {
    HandlerModule *module = (it++)->second.get();
    if (EqualsNoCase(module->service, service) && module->openHandles == 0) UnloadModule(s, module);
  }
}

unsigned ServiceDeviceOpens(const std::u16string &service) {
  unsigned opens = 0;
  for (const std::u16string &name : MachineDevicesOf(service)) opens += CountOpenMarkers(OpensFolder(name)).machine;
  return opens;
}

void ClearMachineDevices() {
  std::error_code ignored;
  std::filesystem::remove_all(RunPath("devices"), ignored);
}

}  // namespace quiv

using namespace quiv;

BOOL WINAPI CreateHandlerDevice(LPCWSTR lpDeviceName, const DEVICE_HANDLER_CALLS *lpCalls, LPVOID lpDeviceContext) {
  if (!lpDeviceName || !*lpDeviceName || !lpCalls || lpCalls->cbSize < sizeof(DEVICE_HANDLER_CALLS))
    return Fail(ERROR_INVALID_PARAMETER);
  State &s = Handlers();
  std::lock_guard<std::recursive_mutex> hold(s.lock);
  HandlerDevice device;
  device.name = Upcase(lpDeviceName);
  device.calls = *lpCalls;
  device.context = lpDeviceContext;
  device.module = s.loading;
  auto found = s.devices.find(device.name);
  if (found != s.devices.end() && found->second.module != device.module) return Fail(ERROR_ALREADY_EXISTS);
  std::u16string key = device.name;
  s.devices[key] = std::move(device);
  return TRUE;
}

BOOL WINAPI DeleteHandlerDevice(LPCWSTR lpDeviceName) {
  if (!lpDeviceName) return Fail(ERROR_INVALID_PARAMETER);
  State &s = Handlers();
  std::lock_guard<std::recursive_mutex> hold(s.lock);
  if (!s.devices.erase(Upcase(lpDeviceName))) return Fail(ERROR_FILE_NOT_FOUND);
  return TRUE;
}

BOOL WINAPI QueryHandlerDeviceOpens(LPCWSTR lpDeviceName, LPDWORD lpProcessOpens, LPDWORD lpMachineOpens) {
  if (!lpDeviceName || !lpProcessOpens || !lpMachineOpens) return Fail(ERROR_INVALID_PARAMETER);
  MarkerCounts counts = CountOpenMarkers(OpensFolder(Upcase(lpDeviceName)));
  *lpProcessOpens = counts.thisProcess;
  *lpMachineOpens = counts.machine;
  return TRUE;
}
