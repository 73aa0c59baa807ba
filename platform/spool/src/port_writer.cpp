// The job path's last step: the built-in local port monitor and the port
// monitor DLLs registered under Print\Monitors.
#include "quiv/spool/port_writer.h"

#include <fcntl.h>
#include <unistd.h>
#include <winsplp.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>

#include "quiv/kernel/files.h"
#include "quiv/kernel/machine.h"
#include "quiv/kernel/unicode.h"
#include "quiv/spool/spool_store.h"

namespace quiv::spool {

// Turns the port a print job names into an object that takes the job's bytes. OpenPortWriter
// weighs the output file, FILE:, the null port, device ports, monitor DLLs and file paths in that
// order, and hands back the matching PortWriter or null. The caller then sends data through Write,
// which reports how much was taken, and finishes with End; writers that hold a descriptor, handle
// or port also call End when destroyed. Monitor DLLs come from LoadMonitor, whose process-wide
// cache under g_monitorsLock serves both job output and port listing.
PortWriter::~PortWriter() = default;

namespace {

// LPT1: ... LPT9:, COM1: ... COM9: (the colon may be left out).
bool IsDevicePort(const std::u16string &port) {
  // Works on an upper-cased copy without its colon: "lpt1:" becomes "LPT1", whose kind is "LPT"
  // and whose rest is the digit 1. A bare "COM:" shrinks to three characters and is refused by the
  // length check, which also keeps substr in range.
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
class NulWriter : public PortWriter {
 public:
  // Claims the full size as written, so a caller that counts bytes sees a complete write.
  BOOL Write(const BYTE *, DWORD size, DWORD *written) override {
    *written = size;
    return TRUE;
  }
  void End() override {}
};

// A device port's capture file, appended to job after job as the device
// would receive them.
class CaptureWriter : public PortWriter {
 public:
  // Takes ownership of the descriptor; End closes it.
  explicit CaptureWriter(int fd) : fd_(fd) {}
  ~CaptureWriter() override { End(); }
  BOOL Write(const BYTE *data, DWORD size, DWORD *written) override {
    *written = 0;
    // write() may take less than it was given, so the loop goes on from data + *written until
    // everything is out. An interrupted call is simply repeated.
    while (*written < size) {
      ssize_t n = write(fd_, data + *written, size - *written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A return of 0 sets no errno, so it is reported as a full disk.
        SetLastError(Win32ErrorFromErrno(n < 0 ? errno : ENOSPC));
        // Partial progress counts as success: if 60 of 100 bytes went out before the error, the
        // result is TRUE with *written at 60. The caller has to compare *written with size; FALSE
        // means that not one byte of this call was stored.
        return *written > 0;
      }
      *written += static_cast<DWORD>(n);
    }
    return TRUE;
  }
  void End() override {
    if (fd_ >= 0) close(fd_);
    // The reset to -1 makes a second End, such as the destructor's after an explicit one, do
    // nothing instead of closing a descriptor number that may have been reused.
    fd_ = -1;
  }

 private:
  int fd_;
};

// A file: FILE:'s output file, a DOC_INFO output file, or a port named by
// a path. Made anew for each job.
class FileWriter : public PortWriter {
 public:
  // Owns the handle from here on; End closes it once and then marks it invalid.
  explicit FileWriter(HANDLE file) : file_(file) {}
  ~FileWriter() override { End(); }
  BOOL Write(const BYTE *data, DWORD size, DWORD *written) override { return WriteFile(file_, data, size, written, nullptr); }
  void End() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE file_;
};

std::unique_ptr<PortWriter> OpenFile(const std::u16string &path) {
  // CREATE_ALWAYS empties an existing file, unlike the appending capture file. Other programs may
  // read the output while the job is being written, but not open it for writing.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<FileWriter>(file);
}

// --- port monitor DLLs -----------------------------------------------------

// A monitor DLL, loaded once per process and kept, as the spooler keeps
// its monitors.
struct MonitorDll {
  HMODULE module = nullptr;
  // Decides which of the two tables below is filled; each call into the DLL must test it first,
  // since the other table stays all null.
  bool nt = false;  // InitializePrintMonitor's table, else InitializeMonitorEx's
  MONITOR table = {};
  MONITOR9X table9x = {};
};

std::mutex g_monitorsLock;
std::map<std::u16string, std::shared_ptr<MonitorDll>> g_monitors;  // by upper-cased monitor name

// Finds or loads a monitor and runs its initialization function. The lock is held throughout, so
// two threads cannot initialize the same DLL twice. Null means that the load failed, now or on an
// earlier call.
std::shared_ptr<MonitorDll> LoadMonitor(const std::u16string &monitor, const std::u16string &dll) {
  // Another machine has other monitor DLLs.
  static std::once_flag reloadHook;
  std::call_once(reloadHook, [] {
    OnMachineReload([] {
      std::lock_guard<std::mutex> hold(g_monitorsLock);
      // Dropping the entries also forgets failed loads. A writer still at work holds its own
      // shared_ptr, so its function table outlives the clearing.
      g_monitors.clear();
    });
  });
  std::lock_guard<std::mutex> hold(g_monitorsLock);
  // Both names form the key, so a monitor registered again with a different DLL gets a fresh load
  // instead of the old entry.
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
    // The function takes a writable string, hence the local root rather than a constant.
    LPMONITOREX ex = init(root.data());
    if (!ex) return nullptr;
    // Copies no more than the DLL says it provides and no more than MONITOR holds. Functions
    // beyond a shorter table stay null, which the callers check for before each call.
    size_t size = std::min<size_t>(ex->dwMonitorSize, sizeof(MONITOR));
    memcpy(&loaded->table, &ex->Monitor, size);
    loaded->nt = true;
  } else if (auto init9x = reinterpret_cast<PFN_INITIALIZEMONITOREX>(GetProcAddress(loaded->module, "InitializeMonitorEx"))) {
    std::string ansiRoot = Ansi(root);
    if (!init9x(ansiRoot.data(), &loaded->table9x)) return nullptr;
  } else {
    return nullptr;
  }
  // Replaces the null placeholder only now, after initialization has succeeded.
  g_monitors[key] = loaded;
  return loaded;
}

class MonitorWriter : public PortWriter {
 public:
  // Takes over an already opened port, and shares the DLL's entry so that the table stays valid
  // until the port is closed.
  MonitorWriter(std::shared_ptr<MonitorDll> dll, HANDLE port) : dll_(std::move(dll)), port_(port) {}
  ~MonitorWriter() override { End(); }

  // Must succeed before Write is used. The document and printer names are passed as wide or ANSI
  // text to suit the DLL's table, and the data type is RAW.
  bool Start(const PortDocument &doc) {
    if (dll_->nt) {
      if (!dll_->table.pfnStartDocPort) return false;
      DOC_INFO_1W info = {const_cast<LPWSTR>(doc.document.c_str()), nullptr, const_cast<LPWSTR>(u"RAW")};
      std::u16string printer = doc.printer;
      started_ = dll_->table.pfnStartDocPort(port_, printer.data(), doc.jobId, 1, reinterpret_cast<LPBYTE>(&info));
    } else {
      if (!dll_->table9x.pfnStartDocPort) return false;
      std::string document = Ansi(doc.document), printer = Ansi(doc.printer);
      DOC_INFO_1A info = {document.data(), nullptr, const_cast<LPSTR>("RAW")};
      started_ = dll_->table9x.pfnStartDocPort(port_, printer.data(), doc.jobId, 1, reinterpret_cast<LPBYTE>(&info));
    }
    // Remembered for End, which calls EndDocPort only for a document that was really started.
    return started_;
  }

  BOOL Write(const BYTE *data, DWORD size, DWORD *written) override {
    *written = 0;
    auto write = dll_->nt ? dll_->table.pfnWritePort : dll_->table9x.pfnWritePort;
    if (!write) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return FALSE;
    }
    return write(port_, const_cast<BYTE *>(data), size, written);
  }

  void End() override {
    // A null port_ marks the writer as finished, so the destructor can follow an explicit End.
    if (!port_) return;
    if (started_) {
      // The document has to end before the port closes, as ClosePort gives up the handle that
      // EndDocPort needs.
      if (auto end = dll_->nt ? dll_->table.pfnEndDocPort : dll_->table9x.pfnEndDocPort) end(port_);
    }
    if (auto close = dll_->nt ? dll_->table.pfnClosePort : dll_->table9x.pfnClosePort) close(port_);
    port_ = nullptr;
  }

 private:
  std::shared_ptr<MonitorDll> dll_;
  HANDLE port_;
  bool started_ = false;
};

// Level 1 port names from a monitor's EnumPorts.
std::vector<std::u16string> EnumMonitorPorts(const MonitorDll &dll) {
  std::vector<std::u16string> out;
  DWORD needed = 0, count = 0;
  if (dll.nt) {
    if (!dll.table.pfnEnumPorts) return out;
    // The first call has no buffer and serves only to learn the size in needed; its result is
    // ignored on purpose.
    dll.table.pfnEnumPorts(nullptr, 1, nullptr, 0, &needed, &count);
    // The extra structure keeps the buffer non-empty even when needed is 0. If the list outgrows
    // it before the second call, that call fails and the result is an empty list.
    std::vector<BYTE> buffer(needed + sizeof(PORT_INFO_1W));
    if (!dll.table.pfnEnumPorts(nullptr, 1, buffer.data(), static_cast<DWORD>(buffer.size()), &needed, &count)) return out;
    for (DWORD i = 0; i < count; ++i) {
      LPWSTR name = reinterpret_cast<PORT_INFO_1W *>(buffer.data())[i].pName;
      // pName is the monitor's pointer, often into the buffer itself, so the text is copied out
      // before the buffer goes.
      if (name) out.push_back(Wide(name));
    }
  } else {
    if (!dll.table9x.pfnEnumPorts) return out;
    dll.table9x.pfnEnumPorts(nullptr, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed + sizeof(PORT_INFO_1A));
    if (!dll.table9x.pfnEnumPorts(nullptr, 1, buffer.data(), static_cast<DWORD>(buffer.size()), &needed, &count)) return out;
    for (DWORD i = 0; i < count; ++i) {
      LPSTR name = reinterpret_cast<PORT_INFO_1A *>(buffer.data())[i].pName;
      if (name) out.push_back(Wide(name));
    }
  }
  return out;
}

// Opens the port and starts the document in one step, so a writer that is returned is ready for
// Write.
std::unique_ptr<PortWriter> OpenMonitorPort(const std::shared_ptr<MonitorDll> &dll, const PortDocument &doc) {
  HANDLE port = nullptr;
  BOOL opened;
  if (dll->nt) {
    std::u16string name = doc.port;
    opened = dll->table.pfnOpenPort && dll->table.pfnOpenPort(name.data(), &port);
  } else {
    std::string name = Ansi(doc.port);
    opened = dll->table9x.pfnOpenPort && dll->table9x.pfnOpenPort(name.data(), &port);
  }
  if (!opened) {
    // A monitor may fail without setting an error; this gives the caller a reason in that case.
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_UNKNOWN_PORT);
    return nullptr;
  }
  auto writer = std::make_unique<MonitorWriter>(dll, port);
  // On failure the unique_ptr destroys the writer, whose End closes the port without ending a
  // document.
  if (!writer->Start(doc)) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_NOT_READY);
    return nullptr;
  }
  return writer;
}

// The monitor DLL that offers a port; null for a port of the local
// monitor, and for one whose monitor DLL does not load (*unavailable).
std::shared_ptr<MonitorDll> MonitorOfPort(const std::u16string &port, bool *unavailable) {
  *unavailable = false;
  // The recorded ports decide first: a match names its monitor, and the search ends there, whether
  // or not that DLL loads.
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
  // For a port not on record, each loadable monitor is asked for its own list. A DLL that fails to
  // load here is passed over and leaves *unavailable false.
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

// "LPT1:,COM1:" gives "LPT1:"; without a comma find returns npos and the whole string comes back.
std::u16string FirstPort(const std::u16string &ports) { return ports.substr(0, ports.find(u',')); }

bool PortNeedsOutputFile(const std::u16string &port) { return EqualsNoCase(port, u"FILE:"); }

// "lpt1:" and "LPT1" both lead to ports/LPT1.prn, so the spelling does not split the capture.
// Other ports give an empty string.
std::string PortCapturePath(const std::u16string &port) {
  if (!IsDevicePort(port)) return std::string();
  std::u16string name = Upcase(port);
  if (name.back() == u':') name.pop_back();
  return CurrentMachine().HostPath("ports/" + Utf8FromUtf16(name) + ".prn");
}

std::vector<std::u16string> MonitorDllPorts(const std::u16string &monitor, const std::u16string &dll) {
  std::shared_ptr<MonitorDll> loaded = LoadMonitor(monitor, dll);
  return loaded ? EnumMonitorPorts(*loaded) : std::vector<std::u16string>();
}

std::unique_ptr<PortWriter> OpenPortWriter(const PortDocument &doc) {
  // An output file overrides the port, even FILE: or NUL:.
  if (!doc.outputFile.empty()) {
    auto file = OpenFile(doc.outputFile);
    return file;
  }
  if (PortNeedsOutputFile(doc.port)) {
    // Windows would ask for a file name; nobody answers here.
    SetLastError(ERROR_CANCELLED);
    return nullptr;
  }
  if (IsNulPort(doc.port)) return std::make_unique<NulWriter>();
  // Checked ahead of the monitors, so a device name goes to its capture file even if a monitor DLL
  // offers the same port.
  if (IsDevicePort(doc.port)) {
    std::string path = PortCapturePath(doc.port);
    std::error_code ignored;
    // A failure here is left to open, which then fails and supplies the error code.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
      SetLastError(Win32ErrorFromErrno(errno));
      return nullptr;
    }
    return std::make_unique<CaptureWriter>(fd);
  }
  bool unavailable = false;
  if (std::shared_ptr<MonitorDll> dll = MonitorOfPort(doc.port, &unavailable)) return OpenMonitorPort(dll, doc);
  // A local port named by a file path; the port of a monitor that is not
  // there takes no job.
  if (!unavailable && doc.port.find_first_of(u"\\/") != std::u16string::npos) return OpenFile(doc.port);
  SetLastError(ERROR_UNKNOWN_PORT);
  return nullptr;
}

}  // namespace quiv::spool
