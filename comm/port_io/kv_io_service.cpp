// The service steps of the NT install.
#include <stdio.h>
#include <string.h>

#include "io_trace.h"
#include "kv_io_install.h"

namespace {

// Limit handed to each wait for one state change, in milliseconds. A reload through LoadService
// can use it twice, once for the stop and once for the start.
constexpr DWORD kServiceWaitMs = 15000;

// Handles of one step, closed on every path.
struct ServiceHandles {
  // Both stay null until Open fills them, so the destructor closes just what was opened, even when
  // Open got the manager but not the service.
  SC_HANDLE manager = nullptr, service = nullptr;
  ~ServiceHandles() {
    if (service) CloseServiceHandle(service);
    if (manager) CloseServiceHandle(manager);
  }
  bool Open(LPCWSTR name, const char *step) {
    manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) {
      IoTrace(IoTraceLevel_Error, "OpenSCManager() in %s() failed!", step);
      return false;
    }
    service = OpenServiceW(manager, name, SERVICE_ALL_ACCESS);
    if (!service) {
      IoTrace(IoTraceLevel_Error, "OpenServiceW() in %s() failed!", step);
      return false;
    }
    return true;
  }
};

// The error code is taken first and put back last, because the formatting and tracing in between
// may overwrite it. The zeroed buffer makes an error without a system text print as an empty
// string.
void TraceSystemError(const char *what) {
  DWORD error = GetLastError();
  char message[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, message, sizeof message, nullptr);
  IoTrace(IoTraceLevel_Error, "%s", what);
  IoTrace(IoTraceLevel_Error, "Error Code: %d, Error: %s", static_cast<int>(error), message);
  SetLastError(error);
}

}  // namespace

// A name without a dot gets the driver extension for its file, so "Dravn00" gives "Dravn00.sys"; a
// name with a dot is kept as the file name. The forced zero at index 63 ends the service name even
// when the conversion ran out of room.
KVIoService::KVIoService(LPCSTR name) {
  MultiByteToWideChar(CP_ACP, 0, name, -1, m_szName, 64);
  m_szName[63] = 0;
  snprintf(m_szFile, sizeof m_szFile, strchr(name, '.') ? "%s" : "%s.sys", name);
}

// Polls until the service reports the wanted state. It gives up when the timeout has passed, or
// sooner when two polls in a row show the same state and checkpoint, which means no progress
// during the service's own wait hint. Both cases set ERROR_TIMEOUT.
BOOL KVIoService::WaitForServiceState(SC_HANDLE service, DWORD state, DWORD timeout) {
  DWORD start = GetTickCount();
  SERVICE_STATUS status = {};
  DWORD lastState = 0, lastCheckPoint = 0;
  bool first = true;
  for (;;) {
    if (!QueryServiceStatus(service, &status)) return FALSE;
    if (status.dwCurrentState == state) return TRUE;
    // A timeout of -1 waits without a time limit. The unsigned difference stays right when the
    // tick count wraps past zero.
    if (timeout != static_cast<DWORD>(-1) && GetTickCount() - start >= timeout) {
      SetLastError(ERROR_TIMEOUT);
      return FALSE;
    }
    if (!first && status.dwCurrentState == lastState && status.dwCheckPoint == lastCheckPoint) {
      SetLastError(ERROR_TIMEOUT);
      return FALSE;
    }
    first = false;
    lastState = status.dwCurrentState;
    lastCheckPoint = status.dwCheckPoint;
    // A hint of 2000 sleeps 2000 ms and a hint of 0 sleeps 50 ms, so the loop never spins. The
    // timeout is not checked during the sleep, so a wait can overrun it by one hint.
    Sleep(status.dwWaitHint > 50 ? status.dwWaitHint : 50);
  }
}

BOOL KVIoService::StartService() {
  IoTrace(IoTraceLevel_Info, "Attempting to Start Service:%s\n", m_szFile);
  ServiceHandles h;
  if (!h.Open(m_szName, "StartService")) return FALSE;
  if (!StartServiceW(h.service, 0, nullptr)) {
    TraceSystemError("Failed to start service:");
    IoTrace(IoTraceLevel_Error, "***Unable to Start Service***\n");
    return FALSE;
  }
  if (!WaitForServiceState(h.service, SERVICE_RUNNING, kServiceWaitMs)) {
    IoTrace(IoTraceLevel_Error, "Failed to wait for the service to start.");
    return FALSE;
  }
  IoTrace(IoTraceLevel_Info, "....Start Successful\n");
  return TRUE;
}

BOOL KVIoService::StopService() {
  IoTrace(IoTraceLevel_Info, "Attempting to Stop Service:%s\n", m_szFile);
  ServiceHandles h;
  if (!h.Open(m_szName, "StopService")) return FALSE;
  SERVICE_STATUS status;
  if (!ControlService(h.service, SERVICE_CONTROL_STOP, &status)) {
    IoTrace(IoTraceLevel_Error, "***Unable to Stop Service***\n");
    return FALSE;
  }
  if (!WaitForServiceState(h.service, SERVICE_STOPPED, kServiceWaitMs)) {
    IoTrace(IoTraceLevel_Error, "Failed to wait for the service to stop.");
    return FALSE;
  }
  IoTrace(IoTraceLevel_Info, "....Stop Successful\n");
  return TRUE;
}

BOOL KVIoService::UnloadService() {
  IoTrace(IoTraceLevel_Info, "Attempting to Unload:%s\n", m_szFile);
  ServiceHandles h;
  if (!h.Open(m_szName, "UnloadService")) return FALSE;
  SERVICE_STATUS status;
  // A driver that is not running needs no stop before its delete.
  BOOL stopped = ControlService(h.service, SERVICE_CONTROL_STOP, &status) || GetLastError() == ERROR_SERVICE_NOT_ACTIVE;
  // The order matters: the delete is reached only once the driver has stopped. For a driver that
  // was not running, the wait returns at its first query.
  if (!stopped || !WaitForServiceState(h.service, SERVICE_STOPPED, kServiceWaitMs) || !DeleteService(h.service)) {
    IoTrace(IoTraceLevel_Error, "***Unable to Unload Service***\n");
    return FALSE;
  }
  IoTrace(IoTraceLevel_Info, "....Unload Successful\n");
  return TRUE;
}

BOOL KVIoService::LoadService() {
  IoTrace(IoTraceLevel_Info, "Attempting to Load:%s\n", m_szFile);
  // A successful stop proves that the service is registered and was running, so a restart is
  // enough. Otherwise it may be missing or merely stopped, and the create below tells which.
  if (StopService()) return StartService();
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager) {
    IoTrace(IoTraceLevel_Error, "***Unable to Load Service***\n");
    return FALSE;
  }
  char system[MAX_PATH];
  UINT n = GetSystemDirectoryA(system, MAX_PATH);
  char image[MAX_PATH + 96];
  snprintf(image, sizeof image, "%s\\drivers\\%s", n && n < MAX_PATH ? system : "", m_szFile);
  WCHAR wideImage[MAX_PATH + 96];
  MultiByteToWideChar(CP_ACP, 0, image, -1, wideImage, MAX_PATH + 96);
  SC_HANDLE service = CreateServiceW(manager, m_szName, m_szName, SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START,
                                     SERVICE_ERROR_NORMAL, wideImage, nullptr, nullptr, nullptr, nullptr, nullptr);
  BOOL ok = FALSE;
  // An existing registration counts as success, because it only needs starting. The new handle is
  // closed first, since StartService opens its own.
  if (service || GetLastError() == ERROR_SERVICE_EXISTS) {
    if (service) CloseServiceHandle(service);
    ok = StartService();
  } else {
    TraceSystemError("Failed to create service.");
  }
  CloseServiceHandle(manager);
  IoTrace(IoTraceLevel_Info, ok ? "....Load Successful\n" : "***Unable to Load Service***\n");
  return ok;
}
