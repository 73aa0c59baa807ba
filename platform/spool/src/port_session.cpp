// The job path's last step: the built-in local port monitor and the port
// monitor DLLs registered under Print\Monitors.
#include "quiv/kernel/errors.h"
#include "quiv/spool/port_session.h"

#include <winsplp.h>

#include <map>
#include <mutex>
#include <type_traits>

#include "quiv/kernel/machine.h"
#include "quiv/kernel/port_link.h"
#include "quiv/kernel/unicode.h"
#include "quiv/spool/spool_store.h"

namespace quiv::spool {

PortSession::~PortSession() = default;

BOOL PortSession::Read(BYTE *, DWORD, DWORD *read) {
  *read = 0;
  return Fail(ERROR_NOT_SUPPORTED);
}

namespace {

// LPT1: ... LPT9:, COM1: ... COM9: (the colon may be left out).
bool IsDevicePort(const std::u16string &port) {
  std::u16string name = Upcase(port);
  if (!name.empty() && name.back() == u':') name.pop_back();
  if (name.size() < 4) return false;
  std::u16string kind = name.substr(0, 3);
  if (kind != u"LPT" && kind != u"COM") return false;
  for (size_t i = 3; i < name.size(); ++i)
    if (name[i] < u'0' || name[i] > u'9') return false;
  return true;
}

bool IsNulPort(const std::u16string &port) { return EqualsNoCase(port, u"NUL:") || EqualsNoCase(port, u"NUL"); }

// Bytes that go nowhere.
class NulPort : public PortSession {
 public:
  BOOL Write(const BYTE *, DWORD size, DWORD *written) override {
    *written = size;
    return TRUE;
  }
  void End() override {}
};

// A device port (LPTn:, COMn:): its link to the device attached to it or,
// with none, to its capture file, appended to job after job as the device
// would receive them.
class DevicePort : public PortSession {
 public:
  explicit DevicePort(std::shared_ptr<PortLink> link) : link_(std::move(link)) {}
  BOOL Write(const BYTE *data, DWORD size, DWORD *written) override { return link_->Write(data, size, written); }
  BOOL Read(BYTE *data, DWORD size, DWORD *read) override { return link_->Read(data, size, read); }
  void End() override { link_.reset(); }

 private:
  std::shared_ptr<PortLink> link_;
};

// A file: FILE:'s output file, a DOC_INFO output file, or a port named by
// a path. Made anew for each job.
class FilePort : public PortSession {
 public:
  explicit FilePort(HANDLE file) : file_(file) {}
  ~FilePort() override { End(); }
  BOOL Write(const BYTE *data, DWORD size, DWORD *written) override { return WriteFile(file_, data, size, written, nullptr); }
  void End() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE file_;
};

std::unique_ptr<PortSession> OpenFile(const std::u16string &path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<FilePort>(file);
}

// --- port monitor DLLs -----------------------------------------------------

// A monitor DLL, loaded once per process and kept, as the spooler keeps
// its monitors.
struct MonitorDll {
  HMODULE module = nullptr;
  bool nt = false;  // InitializePrintMonitor's table, else InitializeMonitorEx's
  MONITOR table = {};
  MONITOR9X table9x = {};
};

std::mutex g_monitorsLock;
std::map<std::u16string, std::shared_ptr<MonitorDll>> g_monitors;  // by upper-cased monitor name

std::shared_ptr<MonitorDll> LoadMonitor(const std::u16string &monitor, const std::u16string &dll) {
  // Another machine has other monitor DLLs.
  static std::once_flag reloadHook;
  std::call_once(reloadHook, [] {
    OnMachineReload([] {
      std::lock_guard<std::mutex> hold(g_monitorsLock);
      g_monitors.clear();
    });
  });
  std::lock_guard<std::mutex> hold(g_monitorsLock);
  std::u16string key = Upcase(monitor) + u"|" + Upcase(dll);
  auto found = g_monitors.find(key);
  if (found != g_monitors.end()) return found->second;
  auto loaded = std::make_shared<MonitorDll>();
  // A failed load is remembered too: the ports of a missing DLL stay away.
  g_monitors[key] = nullptr;
  loaded->module = LoadLibraryW(dll.c_str());
  if (!loaded->module) return nullptr;
  std::u16string root = MonitorKeyPath(monitor);
  if (auto init = reinterpret_cast<PFN_INITIALIZEPRINTMONITOR>(GetProcAddress(loaded->module, "InitializePrintMonitor"))) {
    LPMONITOREX ex = init(root.data());
    if (!ex) return nullptr;
    size_t size = std::min<size_t>(ex->dwMonitorSize, sizeof(MONITOR));
    memcpy(&loaded->table, &ex->Monitor, size);
    loaded->nt = true;
  } else if (auto init9x = reinterpret_cast<PFN_INITIALIZEMONITOREX>(GetProcAddress(loaded->module, "InitializeMonitorEx"))) {
    std::string ansiRoot = Ansi(root);
    if (!init9x(ansiRoot.data(), &loaded->table9x)) return nullptr;
  } else {
    return nullptr;
  }
  g_monitors[key] = loaded;
  return loaded;
}

// The two table kinds, by the width of their texts: InitializePrintMonitor's
// (wide, W) and InitializeMonitorEx's (ANSI).
template <bool W>
struct MonitorAbi {
  using Table = std::conditional_t<W, MONITOR, MONITOR9X>;
  using DocInfo = std::conditional_t<W, DOC_INFO_1W, DOC_INFO_1A>;
  using PortInfo = std::conditional_t<W, PORT_INFO_1W, PORT_INFO_1A>;
  using Char = std::conditional_t<W, WCHAR, char>;
  static const Table &Of(const MonitorDll &dll) {
    if constexpr (W)
      return dll.table;
    else
      return dll.table9x;
  }
};

// Calls f with the DLL's table kind: f.template operator()<W>().
template <class F>
auto WithAbi(const MonitorDll &dll, F &&f) {
  return dll.nt ? f.template operator()<true>() : f.template operator()<false>();
}

// The monitor ports this process has open, by upper-cased port name, so
// that a question for a port goes through the handle of the document open
// on it (a monitor may hand out one handle per port). Opening, closing and
// asking a port all happen under the lock.
std::mutex g_openPortsLock;
std::map<std::u16string, HANDLE> g_openPorts;

template <bool W>
class MonitorPort : public PortSession {
  using Abi = MonitorAbi<W>;

 public:
  MonitorPort(std::shared_ptr<MonitorDll> dll, const std::u16string &name, HANDLE port)
      : dll_(std::move(dll)), table_(Abi::Of(*dll_)), name_(Upcase(name)), port_(port) {}
  ~MonitorPort() override { End(); }

  bool Start(const PortDocument &doc) {
    if (!table_.pfnStartDocPort) return false;
    auto document = TextFor<W>(doc.document), printer = TextFor<W>(doc.printer), raw = TextFor<W>(u"RAW");
    typename Abi::DocInfo info = {document.data(), nullptr, raw.data()};
    started_ = table_.pfnStartDocPort(port_, printer.data(), doc.jobId, 1, reinterpret_cast<LPBYTE>(&info));
    return started_;
  }

  BOOL Write(const BYTE *data, DWORD size, DWORD *written) override {
    *written = 0;
    if (!table_.pfnWritePort) return Fail(ERROR_NOT_SUPPORTED);
    return table_.pfnWritePort(port_, const_cast<BYTE *>(data), size, written);
  }

  BOOL Read(BYTE *data, DWORD size, DWORD *read) override {
    *read = 0;
    if (!table_.pfnReadPort) return PortSession::Read(data, size, read);
    return table_.pfnReadPort(port_, data, size, read);
  }

  void End() override {
    if (!port_) return;
    if (started_ && table_.pfnEndDocPort) table_.pfnEndDocPort(port_);
    std::lock_guard<std::mutex> hold(g_openPortsLock);
    g_openPorts.erase(name_);
    if (table_.pfnClosePort) table_.pfnClosePort(port_);
    port_ = nullptr;
  }

 private:
  std::shared_ptr<MonitorDll> dll_;
  const typename Abi::Table &table_;
  std::u16string name_;
  HANDLE port_;
  bool started_ = false;
};

// Level 1 port names from a monitor's EnumPorts.
std::vector<std::u16string> EnumMonitorPorts(const MonitorDll &dll) {
  return WithAbi(dll, [&]<bool W>() {
    using Info = typename MonitorAbi<W>::PortInfo;
    const auto &table = MonitorAbi<W>::Of(dll);
    std::vector<std::u16string> out;
    if (!table.pfnEnumPorts) return out;
    DWORD needed = 0, count = 0;
    table.pfnEnumPorts(nullptr, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed + sizeof(Info));
    if (!table.pfnEnumPorts(nullptr, 1, buffer.data(), static_cast<DWORD>(buffer.size()), &needed, &count)) return out;
    count = std::min<DWORD>(count, static_cast<DWORD>(buffer.size() / sizeof(Info)));
    for (DWORD i = 0; i < count; ++i)
      if (auto name = reinterpret_cast<Info *>(buffer.data())[i].pName) out.push_back(Wide(name));
    return out;
  });
}

// OpenPort; call with g_openPortsLock held.
template <bool W>
BOOL OpenMonitorHandle(const MonitorDll &dll, const std::u16string &port, HANDLE *handle) {
  const auto &table = MonitorAbi<W>::Of(dll);
  auto name = TextFor<W>(port);
  *handle = nullptr;
  return table.pfnOpenPort && table.pfnOpenPort(name.data(), handle);
}

std::unique_ptr<PortSession> OpenMonitorPort(const std::shared_ptr<MonitorDll> &dll, const PortDocument &doc) {
  return WithAbi(*dll, [&]<bool W>() -> std::unique_ptr<PortSession> {
    std::unique_ptr<MonitorPort<W>> session;
    {
      std::lock_guard<std::mutex> hold(g_openPortsLock);
      HANDLE port = nullptr;
      if (!OpenMonitorHandle<W>(*dll, doc.port, &port)) {
        if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_UNKNOWN_PORT);
        return nullptr;
      }
      g_openPorts[Upcase(doc.port)] = port;
      session = std::make_unique<MonitorPort<W>>(dll, doc.port, port);
    }
    if (!session->Start(doc)) {
      if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_NOT_READY);
      return nullptr;
    }
    return session;
  });
}

// GetPrinterDataFromPort for a value name; call with g_openPortsLock held.
template <bool W>
DWORD AskPort(const MonitorDll &dll, HANDLE port, const std::u16string &value, BYTE *data, DWORD size, DWORD *needed) {
  const auto &table = MonitorAbi<W>::Of(dll);
  if (!table.pfnGetPrinterDataFromPort) return ERROR_FILE_NOT_FOUND;
  auto name = TextFor<W>(value);
  DWORD returned = 0;
  SetLastError(ERROR_SUCCESS);
  using Text = typename MonitorAbi<W>::Char *;
  if (table.pfnGetPrinterDataFromPort(port, 0, name.data(), nullptr, 0, reinterpret_cast<Text>(data), size, &returned)) {
    *needed = std::min(returned, size);
    return ERROR_SUCCESS;
  }
  DWORD error = GetLastError();
  if (error != ERROR_INSUFFICIENT_BUFFER && error != ERROR_MORE_DATA) return ERROR_FILE_NOT_FOUND;
  *needed = returned;
  return ERROR_MORE_DATA;
}

// The monitor DLL that offers a port; null for a port of the local
// monitor, and for one whose monitor DLL does not load (*unavailable).
std::shared_ptr<MonitorDll> MonitorOfPort(const std::u16string &port, bool *unavailable) {
  *unavailable = false;
  for (const PortRecord &p : Ports()) {
    if (!EqualsNoCase(p.name, port)) continue;
    for (const MonitorRecord &m : Monitors()) {
      if (!EqualsNoCase(m.name, p.monitor) || IsLocalMonitorDll(m.dll)) continue;
      std::shared_ptr<MonitorDll> dll = LoadMonitor(m.name, m.dll);
      *unavailable = dll == nullptr;
      return dll;
    }
    return nullptr;
  }
  for (const MonitorRecord &m : Monitors()) {
    if (IsLocalMonitorDll(m.dll)) continue;
    std::shared_ptr<MonitorDll> dll = LoadMonitor(m.name, m.dll);
    if (!dll) continue;
    for (const std::u16string &name : EnumMonitorPorts(*dll))
      if (EqualsNoCase(name, port)) return dll;
  }
  return nullptr;
}

}  // namespace

bool IsLocalMonitorDll(const std::u16string &dll) {
  return dll.empty() || EqualsNoCase(dll, u"localspl.dll") || EqualsNoCase(dll, u"localmon.dll");
}

std::u16string FirstPort(const std::u16string &ports) { return ports.substr(0, ports.find(u',')); }

bool PortNeedsOutputFile(const std::u16string &port) { return EqualsNoCase(port, u"FILE:"); }

std::string PortCapturePath(const std::u16string &port) {
  if (!IsDevicePort(port)) return std::string();
  std::u16string name = Upcase(port);
  if (name.back() == u':') name.pop_back();
  return CurrentMachine().HostPath("ports/" + Utf8FromUtf16(name) + ".prn");
}

DWORD PortData(const std::u16string &port, const std::u16string &name, BYTE *data, DWORD size, DWORD *needed) {
  *needed = 0;
  bool unavailable = false;
  std::shared_ptr<MonitorDll> dll = MonitorOfPort(port, &unavailable);
  if (!dll) return ERROR_FILE_NOT_FOUND;
  return WithAbi(*dll, [&]<bool W>() {
    std::lock_guard<std::mutex> hold(g_openPortsLock);
    auto open = g_openPorts.find(Upcase(port));
    if (open != g_openPorts.end()) return AskPort<W>(*dll, open->second, name, data, size, needed);
    HANDLE handle = nullptr;
    if (!OpenMonitorHandle<W>(*dll, port, &handle)) return DWORD{ERROR_FILE_NOT_FOUND};
    DWORD result = AskPort<W>(*dll, handle, name, data, size, needed);
    const auto &table = MonitorAbi<W>::Of(*dll);
    if (table.pfnClosePort) table.pfnClosePort(handle);
    return result;
  });
}

std::vector<std::u16string> MonitorDllPorts(const std::u16string &monitor, const std::u16string &dll) {
  std::shared_ptr<MonitorDll> loaded = LoadMonitor(monitor, dll);
  return loaded ? EnumMonitorPorts(*loaded) : std::vector<std::u16string>();
}

std::unique_ptr<PortSession> OpenPortSession(const PortDocument &doc) {
  if (!doc.outputFile.empty()) {
    auto file = OpenFile(doc.outputFile);
    return file;
  }
  if (PortNeedsOutputFile(doc.port)) {
    // Windows would ask for a file name; nobody answers here.
    return Fail(ERROR_CANCELLED, nullptr);
  }
  if (IsNulPort(doc.port)) return std::make_unique<NulPort>();
  if (IsDevicePort(doc.port)) {
    std::shared_ptr<PortLink> link = OpenPortLinkObject(doc.port);
    return link ? std::make_unique<DevicePort>(std::move(link)) : nullptr;
  }
  bool unavailable = false;
  if (std::shared_ptr<MonitorDll> dll = MonitorOfPort(doc.port, &unavailable)) return OpenMonitorPort(dll, doc);
  // A local port named by a file path; the port of a monitor that is not
  // there takes no job.
  if (!unavailable && doc.port.find_first_of(u"\\/") != std::u16string::npos) return OpenFile(doc.port);
  return Fail(ERROR_UNKNOWN_PORT, nullptr);
}

}  // namespace quiv::spool
