// The service control manager: OpenSCManager, CreateService, OpenService,
// StartService, ControlService, QueryServiceStatus(Ex), QueryServiceConfig,
// ChangeServiceConfig, DeleteService and CloseServiceHandle.
//
// A service's configuration is its key below
// HKLM\SYSTEM\CurrentControlSet\Services (Type, Start, ErrorControl,
// ImagePath, DisplayName, ObjectName, Group, DependOnService, and DeleteFlag
// once it is marked for delete), as Windows keeps it. Its running state is
// the machine's: a record in run/services that every process of the root
// reads. Kernel drivers start and stop at once, loading and unloading their
// device handler; the built-in "Spooler" service passes through the pending
// states for a moment, and while it is stopped the spooler's functions fail
// for every process of the machine. Other services have no program the
// layer could run. Windows 9x has no service manager.

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "quiv/kernel/device_handlers.h"
#include "quiv/kernel/errors.h"
#include "quiv/kernel/handles.h"
#include "quiv/kernel/machine.h"
#include "quiv/kernel/open_markers.h"
#include "quiv/kernel/registry_tree.h"
#include "quiv/kernel/services.h"
#include "quiv/kernel/unicode.h"

namespace quiv {

namespace {

constexpr char16_t kServicesKey[] = u"SYSTEM\\CurrentControlSet\\Services";
constexpr char16_t kSpooler[] = u"Spooler";
// How long the spooler takes to start or stop, and the wait hint it gives.
constexpr DWORD kSpoolerPendingMs = 300;
constexpr DWORD kSpoolerWaitHintMs = 500;

// --- configuration in the registry ----------------------------------------

struct Key {
  HKEY key = nullptr;
  ~Key() {
    if (key) RegCloseKey(key);
  }
};

std::u16string ServicePath(const std::u16string &name) { return std::u16string(kServicesKey) + u"\\" + name; }

struct Config {
  DWORD type = 0, start = SERVICE_DEMAND_START, errorControl = SERVICE_ERROR_NORMAL, tag = 0;
  std::u16string imagePath, group, dependencies /* NUL-separated, ends in NUL */, objectName, displayName;
  bool deleteFlag = false;
};

std::optional<std::u16string> ReadString(HKEY key, const char16_t *name) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return std::nullopt;
  std::u16string text(size / sizeof(WCHAR) + 1, u'\0');
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(text.data()), &size) != ERROR_SUCCESS)
    return std::nullopt;
  text.resize(size / sizeof(WCHAR));
  if (type != REG_MULTI_SZ)
    while (!text.empty() && text.back() == 0) text.pop_back();
  return text;
}

DWORD ReadDword(HKEY key, const char16_t *name, DWORD fallback) {
  DWORD value = 0, type = 0, size = sizeof value;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(&value), &size) != ERROR_SUCCESS || type != REG_DWORD)
    return fallback;
  return value;
}

void WriteDword(HKEY key, const char16_t *name, DWORD value) {
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
}

void WriteString(HKEY key, const char16_t *name, const std::u16string &text, DWORD type = REG_SZ) {
  std::u16string data = text;
  data += u'\0';
  if (type == REG_MULTI_SZ && (data.size() < 2 || data[data.size() - 2] != 0)) data += u'\0';
  RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE *>(data.data()),
                 static_cast<DWORD>(data.size() * sizeof(WCHAR)));
}

// A service's configuration; false when the service does not exist (a key
// without a Type is no service).
bool ReadConfig(const std::u16string &name, Config *config) {
  Key k;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ServicePath(name).c_str(), 0, KEY_READ, &k.key) != ERROR_SUCCESS) return false;
  config->type = ReadDword(k.key, u"Type", 0);
  if (!config->type) return false;
  config->start = ReadDword(k.key, u"Start", SERVICE_DEMAND_START);
  config->errorControl = ReadDword(k.key, u"ErrorControl", SERVICE_ERROR_NORMAL);
  config->tag = ReadDword(k.key, u"Tag", 0);
  config->imagePath = ReadString(k.key, u"ImagePath").value_or(u"");
  config->group = ReadString(k.key, u"Group").value_or(u"");
  config->dependencies = ReadString(k.key, u"DependOnService").value_or(u"");
  config->objectName = ReadString(k.key, u"ObjectName").value_or(u"");
  config->displayName = ReadString(k.key, u"DisplayName").value_or(name);
  config->deleteFlag = ReadDword(k.key, u"DeleteFlag", 0) != 0;
  return true;
}

bool IsDriver(DWORD type) { return (type & SERVICE_DRIVER) != 0; }

// The spooler's own service, as a fresh NT machine has it.
void EnsureSpoolerService() {
  Key k;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ServicePath(kSpooler).c_str(), 0, KEY_READ, &k.key) == ERROR_SUCCESS) return;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, ServicePath(kSpooler).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &k.key, nullptr) != ERROR_SUCCESS)
    return;
  bool nt4 = CurrentMachine().settings.os == OsKind::Nt4;
  WriteDword(k.key, u"Type", SERVICE_WIN32_OWN_PROCESS);
  WriteDword(k.key, u"Start", SERVICE_AUTO_START);
  WriteDword(k.key, u"ErrorControl", SERVICE_ERROR_NORMAL);
  WriteString(k.key, u"ImagePath", nt4 ? u"%SystemRoot%\\system32\\spoolss.exe" : u"%SystemRoot%\\system32\\spoolsv.exe",
              REG_EXPAND_SZ);
  WriteString(k.key, u"DisplayName", nt4 ? u"Spooler" : u"Print Spooler");
  WriteString(k.key, u"ObjectName", u"LocalSystem");
  WriteString(k.key, u"Group", u"SpoolerGroup");
}

// The driver file an ImagePath names, as a Windows path.
std::u16string DriverImage(const std::u16string &name, const std::u16string &imagePath) {
  std::u16string windows = CurrentMachine().WindowsDirectory();
  if (imagePath.empty()) return windows + u"\\System32\\drivers\\" + name + u".sys";
  std::vector<WCHAR> expanded(32768);
  DWORD n = ExpandEnvironmentStringsW(imagePath.c_str(), expanded.data(), static_cast<DWORD>(expanded.size()));
  std::u16string path = n && n <= expanded.size() ? std::u16string(expanded.data()) : imagePath;
  if (path.compare(0, 4, u"\\??\\") == 0) return path.substr(4);
  const std::u16string systemRoot = u"\\SystemRoot\\";
  if (path.size() > systemRoot.size() && EqualsNoCase(path.substr(0, systemRoot.size()), systemRoot))
    return windows + u"\\" + path.substr(systemRoot.size());
  if (path.size() >= 2 && path[1] == u':') return path;
  if (!path.empty() && path[0] == u'\\') return path;
  return windows + u"\\" + path;
}

// --- running state, shared by the machine ---------------------------------

struct Runtime {
  DWORD state = SERVICE_STOPPED;
  DWORD since = 0;  // tick count when the pending state began
  DWORD exitCode = ERROR_SUCCESS;
};

std::string RecordPath(const std::u16string &name) { return RunPath("services/" + Utf8FromUtf16(Upcase(name))); }
std::string HandlesFolder(const std::u16string &name) { return "services/" + Utf8FromUtf16(Upcase(name)) + ".handles"; }

// One process at a time changes the records.
class RecordLock {
 public:
  RecordLock() {
    std::error_code ignored;
    std::filesystem::create_directories(RunPath("services"), ignored);
    fd_ = open(RunPath("services/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0)
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~RecordLock() {
    if (fd_ >= 0) close(fd_);
  }
  RecordLock(const RecordLock &) = delete;
  RecordLock &operator=(const RecordLock &) = delete;

 private:
  int fd_ = -1;
};

bool ReadRecord(const std::u16string &name, Runtime *runtime) {
  std::ifstream in(RecordPath(name));
  return static_cast<bool>(in >> runtime->state >> runtime->since >> runtime->exitCode);
}

void WriteRecord(const std::u16string &name, const Runtime &runtime) {
  std::string path = RecordPath(name);
  std::string temp = path + "." + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::trunc);
    out << runtime.state << ' ' << runtime.since << ' ' << runtime.exitCode << '\n';
  }
  std::error_code ignored;
  std::filesystem::rename(temp, path, ignored);
}

bool IsSpooler(const std::u16string &name) { return EqualsNoCase(name, kSpooler); }

// The state now (under the record lock): a pending state that has run its
// time is over. Without a record the spooler runs when it starts
// automatically, and everything else is stopped.
Runtime CurrentRuntime(const std::u16string &name, const Config *config) {
  Runtime runtime;
  if (!ReadRecord(name, &runtime)) {
    if (IsSpooler(name) && (!config || config->start <= SERVICE_AUTO_START)) runtime.state = SERVICE_RUNNING;
    return runtime;
  }
  if (runtime.state == SERVICE_START_PENDING || runtime.state == SERVICE_STOP_PENDING) {
    if (GetTickCount() - runtime.since >= kSpoolerPendingMs) {
      runtime.state = runtime.state == SERVICE_START_PENDING ? SERVICE_RUNNING : SERVICE_STOPPED;
      WriteRecord(name, runtime);
    }
  }
  return runtime;
}

SERVICE_STATUS StatusOf(const std::u16string &name, const Config &config, const Runtime &runtime) {
  SERVICE_STATUS status = {};
  status.dwServiceType = config.type;
  status.dwCurrentState = runtime.state;
  if (runtime.state == SERVICE_RUNNING) status.dwControlsAccepted = SERVICE_ACCEPT_STOP;
  if (runtime.state == SERVICE_RUNNING && !IsDriver(config.type)) status.dwControlsAccepted |= SERVICE_ACCEPT_SHUTDOWN;
  status.dwWin32ExitCode = runtime.state == SERVICE_STOPPED ? runtime.exitCode : ERROR_SUCCESS;
  if (runtime.state == SERVICE_START_PENDING || runtime.state == SERVICE_STOP_PENDING) {
    status.dwCheckPoint = 1 + (GetTickCount() - runtime.since) / 100;
    status.dwWaitHint = kSpoolerWaitHintMs;
  }
  (void)name;
  return status;
}

// --- handles ---------------------------------------------------------------

class CScManagerObject final : public KernelObject {
 public:
  explicit CScManagerObject(DWORD access) : access_(access) {}
  const char *TypeName() const override { return "ServiceManager"; }
  DWORD Access() const { return access_; }

 private:
  DWORD access_;
};

class CServiceObject final : public KernelObject {
 public:
  CServiceObject(std::u16string name, DWORD access) : name_(std::move(name)), access_(access), marker_(HandlesFolder(name_)) {}
  const char *TypeName() const override { return "Service"; }
  const std::u16string &Name() const { return name_; }
  DWORD Access() const { return access_; }

 private:
  std::u16string name_;
  DWORD access_;
  OpenMarker marker_;
};

// The rights a handle is asked for: the generic ones mapped.
DWORD MapManagerAccess(DWORD access) {
  if (access & GENERIC_ALL) access |= SC_MANAGER_ALL_ACCESS;
  if (access & GENERIC_READ) access |= SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS;
  if (access & GENERIC_WRITE) access |= SC_MANAGER_CREATE_SERVICE | SC_MANAGER_MODIFY_BOOT_CONFIG;
  if (access & GENERIC_EXECUTE) access |= SC_MANAGER_CONNECT | SC_MANAGER_LOCK;
  return (access | SC_MANAGER_CONNECT) & 0x000F00FF;
}

DWORD MapServiceAccess(DWORD access) {
  if (access & GENERIC_ALL) access |= SERVICE_ALL_ACCESS;
  if (access & GENERIC_READ)
    access |= SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_INTERROGATE | SERVICE_ENUMERATE_DEPENDENTS;
  if (access & GENERIC_WRITE) access |= SERVICE_CHANGE_CONFIG;
  if (access & GENERIC_EXECUTE) access |= SERVICE_START | SERVICE_STOP | SERVICE_PAUSE_CONTINUE | SERVICE_USER_DEFINED_CONTROL;
  return access & 0x000F01FF;
}

// What a user who is not an administrator may ask of the manager and of a
// service.
constexpr DWORD kUserManagerRights =
    SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS | READ_CONTROL;
constexpr DWORD kUserServiceRights = SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_ENUMERATE_DEPENDENTS |
                                     SERVICE_INTERROGATE | SERVICE_USER_DEFINED_CONTROL | READ_CONTROL;

bool IsAdmin() { return CurrentMachine().settings.admin; }

std::shared_ptr<CScManagerObject> Manager(SC_HANDLE handle) {
  return ReferenceHandleAs<CScManagerObject>(reinterpret_cast<HANDLE>(handle));
}

// A service handle with the rights a call needs.
std::shared_ptr<CServiceObject> Service(SC_HANDLE handle, DWORD needed) {
  auto service = ReferenceHandleAs<CServiceObject>(reinterpret_cast<HANDLE>(handle));
  if (service && (service->Access() & needed) != needed) return Fail(ERROR_ACCESS_DENIED, nullptr);
  return service;
}

bool ValidServiceName(std::u16string_view name) {
  return !name.empty() && name.size() <= 256 && name.find_first_of(u"\\/") == std::u16string_view::npos;
}

// Removes a service marked for delete once it is stopped and no handle of
// any process holds it (under the record lock).
void RemoveIfDeleted(const std::u16string &name) {
  Config config;
  if (!ReadConfig(name, &config) || !config.deleteFlag) return;
  if (CurrentRuntime(name, &config).state != SERVICE_STOPPED) return;
  if (CountOpenMarkers(HandlesFolder(name)).machine != 0) return;
  DeleteKeyTree(HKEY_LOCAL_MACHINE, ServicePath(name));
  unlink(RecordPath(name).c_str());
}

// The display name of another service, if one has it.
bool DisplayNameTaken(const std::u16string &display, const std::u16string &except) {
  Key k;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kServicesKey, 0, KEY_READ, &k.key) != ERROR_SUCCESS) return false;
  WCHAR sub[260];
  for (DWORD i = 0; RegEnumKeyW(k.key, i, sub, 260) == ERROR_SUCCESS; ++i) {
    std::u16string other(sub);
    if (EqualsNoCase(other, except)) continue;
    Config config;
    if (!ReadConfig(other, &config)) continue;
    if (EqualsNoCase(config.displayName, display) || EqualsNoCase(other, display)) return true;
  }
  return false;
}

DWORD StartNamedService(const std::u16string &name) {
  RecordLock lock;
  Config config;
  if (!ReadConfig(name, &config)) return ERROR_SERVICE_DOES_NOT_EXIST;
  if (config.deleteFlag) return ERROR_SERVICE_MARKED_FOR_DELETE;
  if (config.start == SERVICE_DISABLED) return ERROR_SERVICE_DISABLED;
  Runtime runtime = CurrentRuntime(name, &config);
  if (runtime.state != SERVICE_STOPPED) return ERROR_SERVICE_ALREADY_RUNNING;
  if (IsDriver(config.type)) {
    DWORD error = LoadServiceDriver(name, DriverImage(name, config.imagePath), ServicePath(name));
    runtime.state = error == ERROR_SUCCESS ? SERVICE_RUNNING : SERVICE_STOPPED;
    runtime.exitCode = error;
    WriteRecord(name, runtime);
    return error;
  }
  if (!IsSpooler(name)) return ERROR_SERVICE_REQUEST_TIMEOUT;
  runtime.state = SERVICE_START_PENDING;
  runtime.since = GetTickCount();
  runtime.exitCode = ERROR_SUCCESS;
  WriteRecord(name, runtime);
  return ERROR_SUCCESS;
}

// --- QueryServiceConfig's packing -----------------------------------------

template <class Char>
struct Packer {
  BYTE *base;
  DWORD size;
  DWORD used;
  // Places a string (NUL-terminated, or a list ending in two NULs) after
  // the record; null when it does not fit.
  Char *Place(const std::basic_string<Char> &text) {
    DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(Char));
    DWORD at = used;
    used += bytes;
    if (!base || used > size) return nullptr;
    Char *out = reinterpret_cast<Char *>(base + at);
    memcpy(out, text.c_str(), bytes);
    return out;
  }
};

// A list of strings, each ending in a NUL, the list in a second one, with
// every string converted by `convert`; the list ends at its first empty
// string.
template <class Convert>
auto ConvertedList(const std::u16string &list, Convert convert) {
  decltype(convert(list)) out;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(u'\0', start);
    if (end == std::u16string::npos) end = list.size();
    if (end == start) break;
    out += convert(list.substr(start, end - start));
    out += typename decltype(out)::value_type(0);
    start = end + 1;
  }
  return out;
}

std::string AnsiList(const std::u16string &list) {
  return ConvertedList(list, [](const std::u16string &s) { return AnsiFromUtf16(s); });
}

std::u16string WideList(const std::u16string &list) {
  return ConvertedList(list, [](const std::u16string &s) { return s; });
}

template <class Record, class Char, class Convert, class ConvertList>
BOOL QueryConfig(SC_HANDLE hService, Record *out, DWORD size, LPDWORD needed, Convert convert, ConvertList convertList) {
  auto service = Service(hService, SERVICE_QUERY_CONFIG);
  if (!service) return FALSE;
  if (!needed) return Fail(RPC_X_NULL_REF_POINTER);
  Config config;
  if (!ReadConfig(service->Name(), &config)) return Fail(ERROR_SERVICE_DOES_NOT_EXIST);
  Packer<Char> packer{reinterpret_cast<BYTE *>(out), out ? size : 0, static_cast<DWORD>(sizeof(Record))};
  std::basic_string<Char> image = convert(config.imagePath), group = convert(config.group),
                          dependencies = convertList(config.dependencies), account = convert(config.objectName),
                          display = convert(config.displayName);
  Record record = {};
  record.dwServiceType = config.type;
  record.dwStartType = config.start;
  record.dwErrorControl = config.errorControl;
  record.dwTagId = config.tag;
  record.lpBinaryPathName = packer.Place(image);
  record.lpLoadOrderGroup = packer.Place(group);
  // The dependencies end with a second NUL.
  record.lpDependencies = packer.Place(dependencies);
  record.lpServiceStartName = packer.Place(account);
  record.lpDisplayName = packer.Place(display);
  *needed = packer.used;
  if (!out || packer.used > size) return Fail(ERROR_INSUFFICIENT_BUFFER);
  *out = record;
  return TRUE;
}

}  // namespace

// Every spooler call asks this, so the answer is kept with the identity of
// the record it was read from: a record is only ever replaced whole (a new
// file renamed over it), so another inode, size or time means another
// state. A pending state is read again each time, as it ends with time.
bool SpoolerServiceRunning() {
  const Machine &machine = CurrentMachine();
  if (!machine.IsNt()) return true;
  struct Answer {
    std::mutex lock;
    std::string root, record;
    bool kept = false, running = true;
    struct stat seen = {};
  };
  static Answer *answer = new Answer;
  std::lock_guard<std::mutex> hold(answer->lock);
  if (answer->root != machine.root) {
    answer->root = machine.root;
    answer->record = RecordPath(kSpooler);
    answer->kept = false;
  }
  // A machine that never stopped its spooler has no record of it.
  struct stat info;
  if (stat(answer->record.c_str(), &info) != 0) return true;
  const struct stat &seen = answer->seen;
  if (answer->kept && info.st_ino == seen.st_ino && info.st_size == seen.st_size && info.st_mtim.tv_sec == seen.st_mtim.tv_sec &&
      info.st_mtim.tv_nsec == seen.st_mtim.tv_nsec && info.st_ctim.tv_sec == seen.st_ctim.tv_sec &&
      info.st_ctim.tv_nsec == seen.st_ctim.tv_nsec)
    return answer->running;
  RecordLock lock;
  Config config;
  bool known = ReadConfig(kSpooler, &config);
  DWORD state = CurrentRuntime(kSpooler, known ? &config : nullptr).state;
  answer->running = state == SERVICE_RUNNING || state == SERVICE_STOP_PENDING;
  // What was read is what the record holds now (a pending state that ran
  // its time has just been written back).
  answer->kept = (state == SERVICE_RUNNING || state == SERVICE_STOPPED) && stat(answer->record.c_str(), &answer->seen) == 0;
  return answer->running;
}

std::u16string RestartServices() {
  std::u16string failed;
  if (!CurrentMachine().IsNt()) {
    // No services: the start loads the drivers of the devices there.
    ClearMachineDevices();
    return StartDeviceDrivers();
  }
  {
    RecordLock lock;
    std::error_code ignored;
    for (const auto &file : std::filesystem::directory_iterator(RunPath("services"), ignored))
      if (file.path().filename() != ".lock") std::filesystem::remove_all(file.path(), ignored);
    ClearMachineDevices();
  }
  EnsureSpoolerService();
  std::vector<std::u16string> drivers, others;
  {
    Key k;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kServicesKey, 0, KEY_READ, &k.key) == ERROR_SUCCESS) {
      WCHAR sub[260];
      for (DWORD i = 0; RegEnumKeyW(k.key, i, sub, 260) == ERROR_SUCCESS; ++i) {
        Config config;
        if (!ReadConfig(sub, &config)) continue;
        if (config.deleteFlag) {
          // A service marked for delete goes with the restart.
          DeleteKeyTree(HKEY_LOCAL_MACHINE, ServicePath(sub));
          --i;
          continue;
        }
        if (config.start > SERVICE_AUTO_START) continue;
        (IsDriver(config.type) ? drivers : others).push_back(sub);
      }
    }
  }
  for (const auto *list : {&drivers, &others})
    for (const std::u16string &name : *list) {
      if (IsSpooler(name)) {
        // At the desktop the spooler has long finished starting.
        RecordLock lock;
        WriteRecord(name, Runtime{SERVICE_RUNNING, 0, ERROR_SUCCESS});
        continue;
      }
      if (StartNamedService(name) != ERROR_SUCCESS) failed += (failed.empty() ? u"" : u", ") + name;
    }
  {
    // A spooler that does not start by itself stays stopped after the start.
    RecordLock lock;
    Runtime runtime;
    if (!ReadRecord(kSpooler, &runtime)) WriteRecord(kSpooler, Runtime{SERVICE_STOPPED, 0, ERROR_SUCCESS});
  }
  return failed;
}

}  // namespace quiv

using namespace quiv;

// --- the manager -----------------------------------------------------------

SC_HANDLE WINAPI OpenSCManagerW(LPCWSTR lpMachineName, LPCWSTR lpDatabaseName, DWORD dwDesiredAccess) {
  if (!CurrentMachine().IsNt()) return Fail(ERROR_CALL_NOT_IMPLEMENTED, nullptr);
  std::u16string machine(WideArg(lpMachineName));
  while (!machine.empty() && machine[0] == u'\\') machine.erase(0, 1);
  if (!machine.empty() && !EqualsNoCase(machine, Utf16FromAnsi(CurrentMachine().settings.computerName)))
    return Fail(RPC_S_SERVER_UNAVAILABLE, nullptr);
  if (lpDatabaseName && !EqualsNoCase(WideArg(lpDatabaseName), SERVICES_ACTIVE_DATABASEW))
    return Fail(ERROR_INVALID_NAME, nullptr);
  DWORD access = MapManagerAccess(dwDesiredAccess);
  if (!IsAdmin() && (access & ~kUserManagerRights)) return Fail(ERROR_ACCESS_DENIED, nullptr);
  EnsureSpoolerService();
  HANDLE handle = InsertHandle(std::make_shared<CScManagerObject>(access));
  if (handle) SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<SC_HANDLE>(handle);
}

SC_HANDLE WINAPI OpenSCManagerA(LPCSTR lpMachineName, LPCSTR lpDatabaseName, DWORD dwDesiredAccess) {
  std::u16string machine = WideFromAnsiArg(lpMachineName), database = WideFromAnsiArg(lpDatabaseName);
  return OpenSCManagerW(lpMachineName ? machine.c_str() : nullptr, lpDatabaseName ? database.c_str() : nullptr, dwDesiredAccess);
}

SC_HANDLE WINAPI CreateServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, LPCWSTR lpDisplayName, DWORD dwDesiredAccess,
                                DWORD dwServiceType, DWORD dwStartType, DWORD dwErrorControl, LPCWSTR lpBinaryPathName,
                                LPCWSTR lpLoadOrderGroup, LPDWORD lpdwTagId, LPCWSTR lpDependencies, LPCWSTR lpServiceStartName,
                                LPCWSTR lpPassword) {
  (void)lpPassword;  // an account's password is never kept in the clear
  auto manager = Manager(hSCManager);
  if (!manager) return nullptr;
  if (!(manager->Access() & SC_MANAGER_CREATE_SERVICE)) return Fail(ERROR_ACCESS_DENIED, nullptr);
  std::u16string name(WideArg(lpServiceName));
  if (!ValidServiceName(name)) return Fail(ERROR_INVALID_NAME, nullptr);
  DWORD kind = dwServiceType & ~SERVICE_INTERACTIVE_PROCESS;
  bool driver = kind == SERVICE_KERNEL_DRIVER || kind == SERVICE_FILE_SYSTEM_DRIVER;
  bool win32 = kind == SERVICE_WIN32_OWN_PROCESS || kind == SERVICE_WIN32_SHARE_PROCESS;
  if ((!driver && !win32) || (driver && (dwServiceType & SERVICE_INTERACTIVE_PROCESS)) || dwStartType > SERVICE_DISABLED ||
      (win32 && dwStartType < SERVICE_AUTO_START) || dwErrorControl > SERVICE_ERROR_CRITICAL || !lpBinaryPathName ||
      !*lpBinaryPathName) {
    return Fail(ERROR_INVALID_PARAMETER, nullptr);
  }
  std::u16string display = lpDisplayName && *lpDisplayName ? std::u16string(WideArg(lpDisplayName)) : name;
  {
    RecordLock lock;
    Config existing;
    if (ReadConfig(name, &existing))
      return Fail(existing.deleteFlag ? ERROR_SERVICE_MARKED_FOR_DELETE : ERROR_SERVICE_EXISTS, nullptr);
    if (DisplayNameTaken(display, name)) return Fail(ERROR_DUPLICATE_SERVICE_NAME, nullptr);
    Key k;
    LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, ServicePath(name).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &k.key, nullptr);
    if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc), nullptr);
    WriteDword(k.key, u"Type", dwServiceType);
    WriteDword(k.key, u"Start", dwStartType);
    WriteDword(k.key, u"ErrorControl", dwErrorControl);
    WriteString(k.key, u"ImagePath", std::u16string(WideArg(lpBinaryPathName)), REG_EXPAND_SZ);
    WriteString(k.key, u"DisplayName", display);
    if (lpLoadOrderGroup && *lpLoadOrderGroup) WriteString(k.key, u"Group", std::u16string(WideArg(lpLoadOrderGroup)));
    if (lpDependencies && *lpDependencies) {
      const char16_t *p = lpDependencies;
      std::u16string list;
      while (*p) {
        size_t n = WideLength(p);
        list.append(p, n + 1);
        p += n + 1;
      }
      WriteString(k.key, u"DependOnService", list, REG_MULTI_SZ);
    }
    if (win32)
      WriteString(k.key, u"ObjectName",
                  lpServiceStartName && *lpServiceStartName ? std::u16string(WideArg(lpServiceStartName)) : u"LocalSystem");
    if (lpdwTagId) *lpdwTagId = 0;
    RemoveIfDeleted(name);
  }
  HANDLE handle = InsertHandle(std::make_shared<CServiceObject>(name, MapServiceAccess(dwDesiredAccess)));
  return reinterpret_cast<SC_HANDLE>(handle);
}

SC_HANDLE WINAPI CreateServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, LPCSTR lpDisplayName, DWORD dwDesiredAccess,
                                DWORD dwServiceType, DWORD dwStartType, DWORD dwErrorControl, LPCSTR lpBinaryPathName,
                                LPCSTR lpLoadOrderGroup, LPDWORD lpdwTagId, LPCSTR lpDependencies, LPCSTR lpServiceStartName,
                                LPCSTR lpPassword) {
  auto arg = [](LPCSTR text, std::u16string *holder) -> LPCWSTR {
    if (!text) return nullptr;
    *holder = Utf16FromAnsi(text);
    return holder->c_str();
  };
  std::u16string name, display, path, group, account;
  std::u16string dependencies;
  if (lpDependencies) {
    for (const char *p = lpDependencies; *p; p += strlen(p) + 1) {
      dependencies += Utf16FromAnsi(p);
      dependencies += u'\0';
    }
    dependencies += u'\0';
  }
  (void)lpPassword;
  return CreateServiceW(hSCManager, arg(lpServiceName, &name), arg(lpDisplayName, &display), dwDesiredAccess, dwServiceType,
                        dwStartType, dwErrorControl, arg(lpBinaryPathName, &path), arg(lpLoadOrderGroup, &group), lpdwTagId,
                        lpDependencies ? dependencies.c_str() : nullptr, arg(lpServiceStartName, &account), nullptr);
}

SC_HANDLE WINAPI OpenServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, DWORD dwDesiredAccess) {
  auto manager = Manager(hSCManager);
  if (!manager) return nullptr;
  std::u16string name(WideArg(lpServiceName));
  if (!ValidServiceName(name)) return Fail(ERROR_INVALID_NAME, nullptr);
  Config config;
  if (!ReadConfig(name, &config)) return Fail(ERROR_SERVICE_DOES_NOT_EXIST, nullptr);
  DWORD access = MapServiceAccess(dwDesiredAccess);
  if (!IsAdmin() && (access & ~kUserServiceRights)) return Fail(ERROR_ACCESS_DENIED, nullptr);
  HANDLE handle = InsertHandle(std::make_shared<CServiceObject>(name, access));
  if (handle) SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<SC_HANDLE>(handle);
}

SC_HANDLE WINAPI OpenServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, DWORD dwDesiredAccess) {
  std::u16string name = WideFromAnsiArg(lpServiceName);
  return OpenServiceW(hSCManager, lpServiceName ? name.c_str() : nullptr, dwDesiredAccess);
}

BOOL WINAPI CloseServiceHandle(SC_HANDLE hSCObject) {
  ObjectRef object = ReferenceHandle(reinterpret_cast<HANDLE>(hSCObject));
  if (!object) return FALSE;
  auto *service = dynamic_cast<CServiceObject *>(object.get());
  if (!service && !dynamic_cast<CScManagerObject *>(object.get())) return Fail(ERROR_INVALID_HANDLE);
  std::u16string name = service ? service->Name() : std::u16string();
  object.reset();
  ObjectRef removed;
  if (!RemoveHandle(reinterpret_cast<HANDLE>(hSCObject), &removed)) return FALSE;
  removed.reset();
  if (!name.empty()) {
    RecordLock lock;
    RemoveIfDeleted(name);
  }
  return TRUE;
}

// --- one service -----------------------------------------------------------

BOOL WINAPI StartServiceW(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCWSTR *lpServiceArgVectors) {
  (void)dwNumServiceArgs, (void)lpServiceArgVectors;
  auto service = Service(hService, SERVICE_START);
  if (!service) return FALSE;
  DWORD error = StartNamedService(service->Name());
  if (error != ERROR_SUCCESS) return Fail(error);
  return TRUE;
}

BOOL WINAPI StartServiceA(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCSTR *lpServiceArgVectors) {
  (void)dwNumServiceArgs, (void)lpServiceArgVectors;
  return StartServiceW(hService, 0, nullptr);
}

BOOL WINAPI ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus) {
  DWORD needed = dwControl == SERVICE_CONTROL_STOP                                             ? SERVICE_STOP
                 : dwControl == SERVICE_CONTROL_PAUSE || dwControl == SERVICE_CONTROL_CONTINUE ? SERVICE_PAUSE_CONTINUE
                 : dwControl == SERVICE_CONTROL_INTERROGATE                                    ? SERVICE_INTERROGATE
                                                                                               : SERVICE_USER_DEFINED_CONTROL;
  auto service = Service(hService, needed);
  if (!service) return FALSE;
  if (!lpServiceStatus) return Fail(ERROR_INVALID_ADDRESS);
  const std::u16string &name = service->Name();
  RecordLock lock;
  Config config;
  if (!ReadConfig(name, &config)) return Fail(ERROR_SERVICE_DOES_NOT_EXIST);
  Runtime runtime = CurrentRuntime(name, &config);
  *lpServiceStatus = StatusOf(name, config, runtime);
  if (runtime.state == SERVICE_STOPPED) return Fail(ERROR_SERVICE_NOT_ACTIVE);
  if (dwControl == SERVICE_CONTROL_INTERROGATE) return TRUE;
  if (dwControl != SERVICE_CONTROL_STOP) return Fail(ERROR_INVALID_SERVICE_CONTROL);
  if (runtime.state != SERVICE_RUNNING) return Fail(ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
  if (IsDriver(config.type)) {
    // Handles open on its devices keep working; no new one can be opened.
    UnloadServiceDriver(name);
    runtime.state = SERVICE_STOPPED;
    runtime.exitCode = ERROR_SUCCESS;
  } else {
    runtime.state = SERVICE_STOP_PENDING;
    runtime.since = GetTickCount();
  }
  WriteRecord(name, runtime);
  *lpServiceStatus = StatusOf(name, config, runtime);
  RemoveIfDeleted(name);
  return TRUE;
}

BOOL WINAPI QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus) {
  auto service = Service(hService, SERVICE_QUERY_STATUS);
  if (!service) return FALSE;
  if (!lpServiceStatus) return Fail(ERROR_INVALID_ADDRESS);
  RecordLock lock;
  Config config;
  if (!ReadConfig(service->Name(), &config)) return Fail(ERROR_SERVICE_DOES_NOT_EXIST);
  *lpServiceStatus = StatusOf(service->Name(), config, CurrentRuntime(service->Name(), &config));
  return TRUE;
}

BOOL WINAPI QueryServiceStatusEx(SC_HANDLE hService, SC_STATUS_TYPE InfoLevel, LPBYTE lpBuffer, DWORD cbBufSize,
                                 LPDWORD pcbBytesNeeded) {
  if (InfoLevel != SC_STATUS_PROCESS_INFO) return Fail(ERROR_INVALID_LEVEL);
  auto service = Service(hService, SERVICE_QUERY_STATUS);
  if (!service) return FALSE;
  if (!pcbBytesNeeded) return Fail(RPC_X_NULL_REF_POINTER);
  *pcbBytesNeeded = sizeof(SERVICE_STATUS_PROCESS);
  if (!lpBuffer || cbBufSize < sizeof(SERVICE_STATUS_PROCESS)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  SERVICE_STATUS status;
  if (!QueryServiceStatus(hService, &status)) return FALSE;
  SERVICE_STATUS_PROCESS process = {};
  memcpy(&process, &status, sizeof status);
  // Drivers run in no process; the spooler's process is the machine's own.
  process.dwProcessId = 0;
  memcpy(lpBuffer, &process, sizeof process);
  return TRUE;
}

BOOL WINAPI QueryServiceConfigW(SC_HANDLE hService, LPQUERY_SERVICE_CONFIGW lpServiceConfig, DWORD cbBufSize,
                                LPDWORD pcbBytesNeeded) {
  return QueryConfig<QUERY_SERVICE_CONFIGW, char16_t>(
      hService, lpServiceConfig, cbBufSize, pcbBytesNeeded, [](const std::u16string &s) { return s; }, WideList);
}

BOOL WINAPI QueryServiceConfigA(SC_HANDLE hService, LPQUERY_SERVICE_CONFIGA lpServiceConfig, DWORD cbBufSize,
                                LPDWORD pcbBytesNeeded) {
  return QueryConfig<QUERY_SERVICE_CONFIGA, char>(
      hService, lpServiceConfig, cbBufSize, pcbBytesNeeded, [](const std::u16string &s) { return AnsiFromUtf16(s); }, AnsiList);
}

BOOL WINAPI ChangeServiceConfigW(SC_HANDLE hService, DWORD dwServiceType, DWORD dwStartType, DWORD dwErrorControl,
                                 LPCWSTR lpBinaryPathName, LPCWSTR lpLoadOrderGroup, LPDWORD lpdwTagId, LPCWSTR lpDependencies,
                                 LPCWSTR lpServiceStartName, LPCWSTR lpPassword, LPCWSTR lpDisplayName) {
  (void)lpPassword;
  auto service = Service(hService, SERVICE_CHANGE_CONFIG);
  if (!service) return FALSE;
  const std::u16string &name = service->Name();
  RecordLock lock;
  Config config;
  if (!ReadConfig(name, &config)) return Fail(ERROR_SERVICE_DOES_NOT_EXIST);
  if (config.deleteFlag) return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
  DWORD type = dwServiceType == SERVICE_NO_CHANGE ? config.type : dwServiceType;
  DWORD start = dwStartType == SERVICE_NO_CHANGE ? config.start : dwStartType;
  DWORD kind = type & ~SERVICE_INTERACTIVE_PROCESS;
  bool driver = kind == SERVICE_KERNEL_DRIVER || kind == SERVICE_FILE_SYSTEM_DRIVER;
  bool win32 = kind == SERVICE_WIN32_OWN_PROCESS || kind == SERVICE_WIN32_SHARE_PROCESS;
  if ((!driver && !win32) || start > SERVICE_DISABLED || (win32 && start < SERVICE_AUTO_START) ||
      (dwErrorControl != SERVICE_NO_CHANGE && dwErrorControl > SERVICE_ERROR_CRITICAL))
    return Fail(ERROR_INVALID_PARAMETER);
  if (lpDisplayName && *lpDisplayName && DisplayNameTaken(std::u16string(WideArg(lpDisplayName)), name))
    return Fail(ERROR_DUPLICATE_SERVICE_NAME);
  Key k;
  LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, ServicePath(name).c_str(), 0, KEY_ALL_ACCESS, &k.key);
  if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc));
  if (dwServiceType != SERVICE_NO_CHANGE) WriteDword(k.key, u"Type", dwServiceType);
  if (dwStartType != SERVICE_NO_CHANGE) WriteDword(k.key, u"Start", dwStartType);
  if (dwErrorControl != SERVICE_NO_CHANGE) WriteDword(k.key, u"ErrorControl", dwErrorControl);
  if (lpBinaryPathName) WriteString(k.key, u"ImagePath", std::u16string(WideArg(lpBinaryPathName)), REG_EXPAND_SZ);
  if (lpLoadOrderGroup) WriteString(k.key, u"Group", std::u16string(WideArg(lpLoadOrderGroup)));
  if (lpDependencies) {
    std::u16string list;
    for (const char16_t *p = lpDependencies; *p; p += WideLength(p) + 1) list.append(p, WideLength(p) + 1);
    WriteString(k.key, u"DependOnService", list, REG_MULTI_SZ);
  }
  if (lpServiceStartName && win32) WriteString(k.key, u"ObjectName", std::u16string(WideArg(lpServiceStartName)));
  if (lpDisplayName && *lpDisplayName) WriteString(k.key, u"DisplayName", std::u16string(WideArg(lpDisplayName)));
  if (lpdwTagId) *lpdwTagId = config.tag;
  return TRUE;
}

BOOL WINAPI ChangeServiceConfigA(SC_HANDLE hService, DWORD dwServiceType, DWORD dwStartType, DWORD dwErrorControl,
                                 LPCSTR lpBinaryPathName, LPCSTR lpLoadOrderGroup, LPDWORD lpdwTagId, LPCSTR lpDependencies,
                                 LPCSTR lpServiceStartName, LPCSTR lpPassword, LPCSTR lpDisplayName) {
  (void)lpPassword;
  auto arg = [](LPCSTR text, std::u16string *holder) -> LPCWSTR {
    if (!text) return nullptr;
    *holder = Utf16FromAnsi(text);
    return holder->c_str();
  };
  std::u16string path, group, account, display, dependencies;
  if (lpDependencies) {
    for (const char *p = lpDependencies; *p; p += strlen(p) + 1) {
      dependencies += Utf16FromAnsi(p);
      dependencies += u'\0';
    }
    dependencies += u'\0';
  }
  return ChangeServiceConfigW(hService, dwServiceType, dwStartType, dwErrorControl, arg(lpBinaryPathName, &path),
                              arg(lpLoadOrderGroup, &group), lpdwTagId, lpDependencies ? dependencies.c_str() : nullptr,
                              arg(lpServiceStartName, &account), nullptr, arg(lpDisplayName, &display));
}

BOOL WINAPI DeleteService(SC_HANDLE hService) {
  auto service = Service(hService, DELETE);
  if (!service) return FALSE;
  const std::u16string &name = service->Name();
  RecordLock lock;
  Config config;
  if (!ReadConfig(name, &config)) return Fail(ERROR_SERVICE_DOES_NOT_EXIST);
  if (config.deleteFlag) return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
  Key k;
  LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, ServicePath(name).c_str(), 0, KEY_ALL_ACCESS, &k.key);
  if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc));
  WriteDword(k.key, u"DeleteFlag", 1);
  return TRUE;
}
