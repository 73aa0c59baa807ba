/*
 * Installs, reloads or removes the printer port drivers. The constructors do the work: Create
 * picks a class by Windows and port, and the constructor carries out the action and leaves
 * problems in m_dwStatus. For parallel ports an install schedules the string DLL's restoration,
 * writes registry lines from string resources, counts the model's use and reloads drivers if
 * asked. A removal lowers or deletes the model first, and takes away driver keys and files only
 * when no model is left. USB removal on Windows 98 is handed to another program, and one class
 * does nothing.
 */
#include "kv_io_install.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "io_trace.h"
#include "kv_io_install_text.h"
#include "kv_io_registry.h"
#include "kv_io_strings.h"
#include "kv_io_util.h"

namespace {

const char kStringDll[] = "Dravu00.dll";
const char kWininit[] = "WININIT.INI";
const char kRenameSection[] = "RENAME";
// AddRenameLine uses this both as its read buffer's size and as the limit for the section it
// writes back.
constexpr DWORD kSectionChars = 32767;

bool IsInstall(DWORD action) { return action == KVIoAction_InstallReload || action == KVIoAction_Install; }
// This leans on the order of the action values: the removals must stay between RemoveOneUnload and
// Remove, and another action placed in that range needs its own exclusion, as Reload has.
bool IsRemoval(DWORD action) {
  return action >= KVIoAction_RemoveOneUnload && action <= KVIoAction_Remove && action != KVIoAction_Reload;
}
bool Unloads(DWORD action) { return action == KVIoAction_RemoveOneUnload || action == KVIoAction_RemoveUnload; }

std::string SystemDirectory() {
  char path[MAX_PATH];
  UINT n = GetSystemDirectoryA(path, MAX_PATH);
  // A result of MAX_PATH or more is the size needed, not a length copied, so the buffer then holds
  // no usable path. Callers see failure as an empty string; otherwise the path ends in one
  // backslash, to which names can be added directly.
  if (n == 0 || n >= MAX_PATH) return std::string();
  std::string dir(path, n);
  if (dir.back() != '\\') dir += '\\';
  return dir;
}

bool FileExists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// DeleteFileA refuses a read-only file, and CopyFileA hands the attribute on to the copy. A
// missing file is left to the caller's next step.
void ClearReadOnly(const std::string &path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

// A copy of the string DLL under a name of the tick count that no file has
// yet ("%s%d.dl_" on NT, "%s%.8d.dl_" on 9x).
std::string CopyNameFor(const std::string &folder, bool eightDigits) {
  DWORD n = GetTickCount();
  // Brings the number into eight digits, so the base name fits the 8.3 form: 123456789 becomes
  // 23456790.
  if (eightDigits)
    while (n >= 100000000) n -= 99999999;
  for (;;) {
    char name[MAX_PATH + 32];
    snprintf(name, sizeof name, eightDigits ? "%s%.8lu.dl_" : "%s%lu.dl_", folder.c_str(), static_cast<unsigned long>(n));
    if (!FileExists(name)) return name;
    // Counts up until a name is free; in the eight-digit form 99999999 is followed by 0, so the
    // name never grows to nine digits.
    n = eightDigits && n >= 99999999 ? 0 : n + 1;
  }
}

// Adds a line to WININIT.INI's [RENAME] section, keeping every line there
// (a name such as NUL may stand in it many times). A section that would
// pass the profile's limit is left alone.
bool AddRenameLine(const std::string &key, const std::string &value) {
  std::vector<char> section(kSectionChars, '\0');
  // The section arrives as null-terminated lines. The returned length takes in the null of the
  // last line but not the closing one, and a read that had to be cut returns 32767 - 2 = 32765.
  DWORD length = GetPrivateProfileSectionA(kRenameSection, section.data(), kSectionChars, kWininit);
  bool ok;
  if (length == 0) {
    ok = WritePrivateProfileStringA(kRenameSection, key.c_str(), value.c_str(), kWininit) != FALSE;
  } else {
    std::string line = key + "=" + value;
    // A full read may have been cut; and the new section must fit.
    if (length >= kSectionChars - 2 || length + line.size() + 2 > kSectionChars) {
      IoTrace(IoTraceLevel_Error, "***Unable to Update %s***", kWininit);
      return false;
    }
    // The section is rewritten whole because writing a single key would change an existing line of
    // that name, such as an earlier NUL. The new line follows the last line's null and needs two
    // of its own: one for itself, one to close the section.
    std::string whole(section.data(), length);
    whole += line;
    whole += '\0';
    whole += '\0';
    ok = WritePrivateProfileSectionA(kRenameSection, whole.data(), kWininit) != FALSE;
  }
  // With all three strings null, Windows 9x flushes its cached copy of the file to disk.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, kWininit);
  if (!ok) IoTrace(IoTraceLevel_Error, "***Unable to Update %s***", kWininit);
  return ok;
}

// The pairs after MDL:<model>, and the model; false without it.
bool TakeModel(const std::vector<KVIoPair> &pairs, std::string *model) {
  // Only the first pair is looked at, so MDL has to lead the string; UpdateModelKey therefore
  // starts its loop at index 1.
  if (pairs.empty() || pairs.front().key != "MDL") return false;
  *model = pairs.front().value;
  return true;
}

// The model's key: its values and use count.
void UpdateModelKey(LPCSTR port, const std::vector<KVIoPair> &pairs, DWORD action) {
  std::string model;
  if (!TakeModel(pairs, &model)) return;
  if (IsInstall(action)) {
    KVIoRegistry reg(port, model.c_str(), TRUE);
    if (reg.GetError() != ERROR_SUCCESS) return;
    DWORD count = 0;
    // A missing count is taken as 0, so the first install writes 1 and each further one adds 1.
    if (reg.GetDwordValue("KVIOModelCount", &count) != ERROR_SUCCESS) count = 0;
    reg.SetDwordValue("KVIOModelCount", count + 1);
    KVIoUtil util;
    for (size_t i = 1; i < pairs.size(); ++i) {
      std::string name = ModelValueName(pairs[i].key);
      // Keys that have no registry value name are skipped, without failing the install.
      if (name.empty()) continue;
      // Text that does not start with a number turns into 0, which is written like any other
      // value.
      DWORD value = strtoul(pairs[i].value.c_str(), nullptr, 10);
      if (IsDataLinkModeCode(pairs[i].key)) util.MapDataLinkMode(&value);
      reg.SetDwordValue(name.c_str(), value);
    }
    return;
  }
  if (!IsRemoval(action)) return;
  DWORD count = 0;
  {
    // This object lives only in the inner block, so it is gone before the model's key is deleted
    // through config.
    KVIoRegistry reg(port, model.c_str());
    if (reg.GetError() != ERROR_SUCCESS) return;
    if (reg.GetDwordValue("KVIOModelCount", &count) != ERROR_SUCCESS) count = 0;
    if (action == KVIoAction_RemoveOneUnload || action == KVIoAction_RemoveOne) {
      // Removing one use lowers a count of 2 to 1 and keeps the key; a count of 1 or 0 falls
      // through to the deletion. The other removals delete the key whatever the count.
      if (count >= 2) {
        reg.SetDwordValue("KVIOModelCount", count - 1);
        return;
      }
    }
  }
  KVIoRegistry config(port);
  if (config.SetRegPathStaticDeviceConfig(TRUE) == ERROR_SUCCESS) config.DeleteSubKey(model.c_str());
}

// Writes the registry-line blocks that begin at a string id.
bool ApplyRegistryLines(LPCSTR port, UINT firstId) {
  KVIoRegistry reg(port);
  if (reg.GetError() != ERROR_SUCCESS) return false;
  KVIoUtil util;
  int kind = util.GetOsKind();
  char text[1024];
  // Walks a chain of blocks. A header at id 500 with a count of 3 has its values at 501 to 503,
  // and its next field names the following header, with 0 as the end. The first string, parse or
  // write that fails stops the walk, and values written until then stay.
  for (UINT id = firstId; id != 0;) {
    if (util.GetResourceString(id, text, sizeof text) == 0) return false;
    KVIoBlockHeader header;
    if (!ParseBlockHeader(text, &header)) return false;
    if (reg.SetRegKeySubPath(header.subPath.c_str()) != ERROR_SUCCESS) return false;
    for (DWORD i = 1; i <= header.count; ++i) {
      KVIoValueLine line;
      if (util.GetResourceString(id + i, text, sizeof text) == 0 || !ParseValueLine(text, kind, &line)) return false;
      LONG rc = ERROR_SUCCESS;
      switch (line.type) {
        case REG_SZ:
        case REG_MULTI_SZ:
          rc = reg.SetStringValue(line.name.c_str(), line.text.c_str(), line.type == REG_MULTI_SZ);
          break;
        case REG_DWORD:
          rc = reg.SetDwordValue(line.name.c_str(), line.number);
          break;
        // Every type other than the strings and REG_DWORD is written as raw bytes.
        default:
          rc = reg.SetBinaryValue(line.name.c_str(), line.binary.data(), static_cast<DWORD>(line.binary.size()));
      }
      if (rc != ERROR_SUCCESS) return false;
    }
    id = header.next;
  }
  return true;
}

// The open counts, or false when the port is in use by others or its use
// cannot be told. A port whose driver device is not there has no user.
bool PortFree(LPCSTR port, bool nineX) {
  WORD first = 0, second = 0;
  if (!KVIoUtil().QueryPortOpenCounts(port, &first, &second)) {
    DWORD error = GetLastError();
    // Other errors count as in use, so the drivers are not reloaded under a port whose state is
    // unknown.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  // On 9x the two counts are added, on NT only the second matters: counts of 1 and 1 mean in use
  // on 9x but free on NT.
  return nineX ? first + second <= 1 : second <= 1;
}

// Keeps LogLevel and LogToFile of the drivers' Parameters key across the
// lines that rewrite it.
struct LogSettings {
  DWORD level = 0, toFile = 0;
};

LogSettings ReadLogSettings(KVIoRegistry &reg) {
  LogSettings settings;
  // A value that cannot be read becomes 0, and WriteLogSettings later writes that 0 back.
  if (reg.GetDwordValue("LogLevel", &settings.level) != ERROR_SUCCESS) settings.level = 0;
  if (reg.GetDwordValue("LogToFile", &settings.toFile) != ERROR_SUCCESS) settings.toFile = 0;
  return settings;
}

void WriteLogSettings(KVIoRegistry &reg, const LogSettings &settings) {
  reg.SetDwordValue("LogLevel", settings.level);
  reg.SetDwordValue("LogToFile", settings.toFile);
}

// The drivers' Parameters key, created.
void OpenParametersKey(KVIoRegistry &reg) {
  if (reg.SetRegKeyModuleSubKey(KVIoModule_Dravn, TRUE) == ERROR_SUCCESS) reg.SetRegPathParameters(TRUE);
}

// A key that cannot be opened or queried answers false, so a removal in doubt keeps the drivers.
bool NoModelLeft(LPCSTR port) {
  KVIoRegistry reg(port);
  if (reg.SetRegPathStaticDeviceConfig(TRUE) != ERROR_SUCCESS) return false;
  DWORD subKeys = 0;
  return reg.QueryKeyInfo(&subKeys, nullptr, nullptr, nullptr, nullptr, FALSE) == ERROR_SUCCESS && subKeys == 0;
}

void DeleteModuleKey(LPCSTR port, int module) {
  KVIoRegistry reg(port, module);
  if (reg.GetError() == ERROR_SUCCESS) reg.DeleteSubKey(nullptr);
}

// A missing file is no error, and a failed deletion is only traced: the status of the removal does
// not show it.
void DeleteDriverFile(const std::string &path) {
  ClearReadOnly(path);
  if (FileExists(path) && !DeleteFileA(path.c_str())) IoTrace(IoTraceLevel_Error, "***Unable to Delete:%s***", path.c_str());
}

}  // namespace

// When this returns an object the action has already run, and its success has to be read from the
// status. Null means that this Windows and port are not served and that nothing was done.
KVIoInstall *KVIoInstall::Create(LPCSTR port, LPCSTR configuration, DWORD action) {
  IoTrace(IoTraceLevel_Flow, "KVIoInstall::Create() Ansi Enter");
  IoTrace(IoTraceLevel_Info, "Called with Port Name %s", port ? port : "");
  KVIoUtil util;
  bool lpt = util.IsPortLPT(port);
  switch (util.GetOsKind()) {
    case OsKind_Win95:
      return lpt ? new KVIoInstallVxd(port, configuration, action) : nullptr;
    case OsKind_Win98:
      if (lpt) return new KVIoInstallVxd(port, configuration, action);
      // The USB class builds a std::string from the port, so a null port must not reach it.
      return port ? new KVIoInstallUsb(port, configuration, action) : nullptr;
    case OsKind_NT4:
      return lpt ? new KVIoInstallWdm(port, configuration, action) : nullptr;
    case OsKind_NT5: {
      char mode[32];
      // Without the resource string the mode is 0, and NT5 then gets the class that does nothing,
      // also for a parallel port.
      int installMode = util.GetResourceString(IDS_KVIO_NT5_INSTALL_MODE, mode, sizeof mode) ? atoi(mode) : 0;
      if (lpt && installMode == 1) return new KVIoInstallWdm(port, configuration, action);
      return new KVIoInstallNone(port, configuration, action);
    }
    default:
      return nullptr;
  }
}

// --- NT: services -----------------------------------------------------------------

KVIoInstallWdm::KVIoInstallWdm(LPCSTR port, LPCSTR configuration, DWORD action) {
  // The parser receives the address of action and can change it, so it has to run before the first
  // test of action.
  std::vector<KVIoPair> pairs = ParseInstallString(configuration, &action);
  bool nt4 = KVIoUtil().GetOsKind() == OsKind_NT4;
  UINT before = nt4 ? IDS_KVIO_NT4_LINES_BEFORE : IDS_KVIO_NT5_LINES_BEFORE;
  UINT after = nt4 ? IDS_KVIO_NT4_LINES_AFTER : IDS_KVIO_NT5_LINES_AFTER;
  char folder[MAX_PATH];
  // Without the folder the file steps are skipped, while the registry and service steps still run.
  bool haveFolder = GetDriverDirectory(folder, sizeof folder) != nullptr;
  if (IsInstall(action)) {
    if (haveFolder) {
      // The string DLL in use is put back from a copy at the next start.
      std::string dll = std::string(folder) + kStringDll;
      std::string copy = CopyNameFor(folder, false);
      ClearReadOnly(dll);
      // A failed copy or rename is only traced; the install goes on and its status does not
      // change.
      if (!CopyFileA(dll.c_str(), copy.c_str(), FALSE))
        IoTrace(IoTraceLevel_Error, "***Unable to Copy File: %s***", dll.c_str());
      else if (!MoveFileExA(copy.c_str(), dll.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING))
        IoTrace(IoTraceLevel_Error, "***Unable to Mark For Rename:%s***", copy.c_str());
    }
    // A failure here ends the install before the drivers are reloaded and before the model is
    // counted.
    if (!ApplyRegistryLines(port, before)) {
      m_dwStatus = ERROR_REGISTRY_IO_FAILED;
      return;
    }
  }
  if (IsInstall(action) || action == KVIoAction_Reload) {
    // A port in use only sets the status: an install still writes its remaining lines and counts
    // the model. For an install without reload, ReloadDrivers returns success at once.
    m_dwStatus = PortFree(port, false) ? ReloadDrivers(action) : ERROR_DEPENDENT_SERVICES_RUNNING;
    if (action == KVIoAction_Reload) return;
    KVIoRegistry reg(port);
    OpenParametersKey(reg);
    // The settings must be read before the lines are applied and written after them, or the lines
    // would replace what was set on this machine. The key is opened again in between because the
    // lines may have rewritten it.
    LogSettings log = ReadLogSettings(reg);
    if (!ApplyRegistryLines(port, after)) m_dwStatus = ERROR_REGISTRY_IO_FAILED;
    OpenParametersKey(reg);
    WriteLogSettings(reg, log);
    UpdateModelKey(port, pairs, action);
    return;
  }
  if (!IsRemoval(action)) return;
  // The model goes first, so that the check after it sees what remains: while another model is
  // present, the drivers, their keys and their files stay.
  UpdateModelKey(port, pairs, action);
  if (!NoModelLeft(port)) return;
  if (PortFree(port, false)) {
    if (Unloads(action)) {
      // Only a spooler that would not stop leaves a mark on the status.
      DWORD unload = ReloadDrivers(action);
      if (unload != ERROR_SUCCESS && unload != ERROR_CAN_NOT_COMPLETE) m_dwStatus = unload;
    }
  } else if (Unloads(action)) {
    m_dwStatus = ERROR_DEPENDENT_SERVICES_RUNNING;
  }
  // The keys go even when the port was in use or the unload failed; the status set above reports
  // that case.
  DeleteModuleKey(port, KVIoModule_Dravn);
  if (nt4) DeleteModuleKey(port, KVIoModule_Dravp);
  DeleteModuleKey(port, KVIoModule_EventLogDravn);
  DeleteModuleKey(port, KVIoModule_EventLogDravp);
  if (haveFolder) {
    std::string dll = std::string(folder) + kStringDll;
    // The null target asks Windows to delete the DLL at the next start, whereas the .sys files
    // below are deleted at once.
    if (!MoveFileExA(dll.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
      IoTrace(IoTraceLevel_Error, "***Unable to Mark For Deletion:%s***", dll.c_str());
    DeleteDriverFile(std::string(folder) + "Dravn00.sys");
    if (nt4) DeleteDriverFile(std::string(folder) + "Dravp00.sys");
  }
}

DWORD KVIoInstallWdm::ReloadDrivers(DWORD action) {
  bool unload = Unloads(action);
  // Actions that neither reload nor unload leave here, before the spooler is touched.
  if (!unload && action != KVIoAction_InstallReload && action != KVIoAction_Reload) return ERROR_SUCCESS;
  bool nt4 = KVIoUtil().GetOsKind() == OsKind_NT4;
  KVIoService spooler("Spooler");
  bool stopped = spooler.StopService() != FALSE;
  if (!stopped) {
    DWORD error = GetLastError();
    // A spooler that is not running needs no stop, nor a start afterwards.
    if (error != ERROR_SERVICE_NOT_ACTIVE) {
      IoTrace(IoTraceLevel_Error, "***Unable to Stop Spooler***");
      // A failed stop without an error code must not look like success, so a timeout is reported
      // in its place.
      return error ? error : ERROR_SERVICE_REQUEST_TIMEOUT;
    }
  }
  Sleep(1000);
  IoTrace(IoTraceLevel_Info, "Waited 1 sec after stopping spooler");
  DWORD status = ERROR_SUCCESS;
  if (unload) {
    bool ok = KVIoService("dravn00").UnloadService() != FALSE;
    // The unload stands to the left of &&, so the second driver is unloaded even when the first
    // one failed.
    if (nt4) ok = KVIoService("dravp00").UnloadService() != FALSE && ok;
    status = ok ? ERROR_SUCCESS : ERROR_CAN_NOT_COMPLETE;
  } else {
    // The order is mirrored: dravn00 stops first and loads last, with dravp00 stopped and loaded
    // in between on NT 4.0. The results of the stops are not used; the loads decide the status.
    KVIoService("dravn00").StopService();
    Sleep(1000);
    IoTrace(IoTraceLevel_Info, "Waited 1 sec after stopping dravn");
    if (nt4) {
      KVIoService("dravp00").StopService();
      Sleep(1000);
      IoTrace(IoTraceLevel_Info, "Waited 1 sec after stopping dravp");
      if (!KVIoService("dravp00").LoadService()) {
        IoTrace(IoTraceLevel_Error, "***Unable to Load Dravp00***");
        status = ERROR_SERVICE_START_HANG;
      }
    }
    // Each driver is loaded on its own; the first failure is the status.
    if (!KVIoService("dravn00").LoadService()) {
      IoTrace(IoTraceLevel_Error, "***Unable to Load Dravn00***");
      if (status == ERROR_SUCCESS) status = ERROR_SERVICE_START_HANG;
    }
  }
  // Only a spooler stopped here is started again. A failed start is traced but leaves the drivers'
  // status as it is.
  if (stopped && !spooler.StartService()) IoTrace(IoTraceLevel_Error, "***Unable to Start Spooler***");
  return status;
}

LPSTR KVIoInstallWdm::GetDriverDirectory(LPSTR buffer, DWORD size) {
  std::string dir = SystemDirectory();
  if (dir.empty()) return nullptr;
  dir += "drivers\\";
  // The size must cover the null as well; a buffer too small gives null and is left unwritten.
  if (dir.size() + 1 > size) return nullptr;
  memcpy(buffer, dir.c_str(), dir.size() + 1);
  return buffer;
}

// --- 9x: the VxDs -------------------------------------------------------------------

KVIoInstallVxd::KVIoInstallVxd(LPCSTR port, LPCSTR configuration, DWORD action) {
  // As on NT, parsing comes first because it can change the action.
  std::vector<KVIoPair> pairs = ParseInstallString(configuration, &action);
  char folder[MAX_PATH];
  bool haveFolder = GetDriverDirectory(folder, sizeof folder) != nullptr;
  if (IsInstall(action)) {
    if (haveFolder) {
      std::string dll = std::string(folder) + kStringDll;
      std::string copy = CopyNameFor(folder, true);
      // Windows 9x does the swap from WININIT.INI, whose lines read target=source: the DLL is the
      // key and the copy the value.
      if (!CopyFileA(dll.c_str(), copy.c_str(), FALSE))
        IoTrace(IoTraceLevel_Error, "***Unable to Copy File: %s***", dll.c_str());
      else if (!AddRenameLine(dll, copy))
        IoTrace(IoTraceLevel_Error, "***Unable to Mark For Rename:%s***", copy.c_str());
    }
    // Unlike on NT, one set of lines is written, and all of it before the reload, so the reloaded
    // modules find the new values.
    KVIoRegistry reg(port);
    OpenParametersKey(reg);
    LogSettings log = ReadLogSettings(reg);
    if (!ApplyRegistryLines(port, IDS_KVIO_VXD_LINES)) m_dwStatus = ERROR_REGISTRY_IO_FAILED;
    OpenParametersKey(reg);
    WriteLogSettings(reg, log);
    UpdateModelKey(port, pairs, action);
  }
  if (IsInstall(action) || action == KVIoAction_Reload) {
    // A failed install keeps its status: the reload does not hide it.
    DWORD reload = PortFree(port, true) ? ReloadDrivers(action) : ERROR_DEPENDENT_SERVICES_RUNNING;
    if (m_dwStatus == ERROR_SUCCESS) m_dwStatus = reload;
    return;
  }
  if (!IsRemoval(action)) return;
  UpdateModelKey(port, pairs, action);
  if (!NoModelLeft(port)) return;
  KVIoRegistry usb("USB", KVIoModule_Dravn);
  // The USB drivers' key decides whether the string DLL may go, and it is looked up before the
  // module keys are deleted below.
  bool usbDrivers = usb.GetError() == ERROR_SUCCESS;
  if (PortFree(port, true)) {
    // The result is not kept, so a failed unload leaves no mark on the status.
    if (Unloads(action)) ReloadDrivers(action);
  } else if (Unloads(action)) {
    m_dwStatus = ERROR_DEPENDENT_SERVICES_RUNNING;
  }
  DeleteModuleKey(port, KVIoModule_Dravl);
  DeleteModuleKey(port, KVIoModule_Dravn);
  DeleteModuleKey(port, KVIoModule_Dravp);
  if (haveFolder) {
    std::string dll = std::string(folder) + kStringDll;
    // A NUL target means deletion at the next start. AddRenameLine keeps earlier NUL lines, so
    // files already listed there are still deleted.
    if (!usbDrivers && !AddRenameLine("NUL", dll))
      IoTrace(IoTraceLevel_Error, "***Unable to Mark For Deletion:%s***", dll.c_str());
    for (const char *vxd : {"Dravl00.vxd", "Dravn00.vxd", "Dravp00.vxd"}) DeleteDriverFile(std::string(folder) + vxd);
  }
}

DWORD KVIoInstallVxd::ReloadDrivers(DWORD action) {
  std::string shortName = "\\\\.\\Dravl00";
  HANDLE loader = CreateFileA(shortName.c_str(), 0, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  // The loader is tried by its short name first and then by its full path under the system
  // folder's VMM32; only when both fail is it reported as not found.
  if (loader == INVALID_HANDLE_VALUE) {
    std::string full = "\\\\.\\" + SystemDirectory() + "VMM32\\Dravl00.vxd";
    loader = CreateFileA(full.c_str(), 0, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  }
  if (loader == INVALID_HANDLE_VALUE) {
    IoTrace(IoTraceLevel_Error, "***Unable to Connect to VxD Loader***");
    return ERROR_SERVICE_NOT_FOUND;
  }
  DWORD status = ERROR_SUCCESS, returned = 0;
  // An install without reload matches neither branch: it opens and closes the loader, so its
  // status still tells whether the loader can be reached.
  if (action == KVIoAction_InstallReload || action == KVIoAction_Reload) {
    // The number equals KVIO_CTL_LOADER_RELOAD in io_interface.h, and the one below
    // KVIO_CTL_LOADER_UNLOAD. The same values mean other things to the port devices, so they must
    // go to the loader's handle.
    if (DeviceIoControl(loader, 0x182008, nullptr, 0, nullptr, 0, &returned, nullptr)) {
      IoTrace(IoTraceLevel_Info, "...IO Modules Reloaded Successfully\n");
    } else {
      IoTrace(IoTraceLevel_Error, "***Unable to Reloaded IO Modules***\n");
      status = ERROR_SERVICE_START_HANG;
    }
  } else if (Unloads(action)) {
    if (DeviceIoControl(loader, 0x182004, nullptr, 0, nullptr, 0, &returned, nullptr)) {
      IoTrace(IoTraceLevel_Info, "...IO Modules Unloaded Successfully\n");
    } else {
      IoTrace(IoTraceLevel_Error, "***Unable to Unload IO Modules***\n");
      status = ERROR_CAN_NOT_COMPLETE;
    }
  }
  CloseHandle(loader);
  return status;
}

LPSTR KVIoInstallVxd::GetDriverDirectory(LPSTR buffer, DWORD size) {
  std::string dir = SystemDirectory();
  if (dir.empty()) return nullptr;
  dir += "VMM32\\";
  if (dir.size() + 1 > size) return nullptr;
  memcpy(buffer, dir.c_str(), dir.size() + 1);
  return buffer;
}

// --- Windows 98 USB ---------------------------------------------------------------------

namespace {

// A model or serial that could add or change the port installer's
// switches, or reach another registry key, is refused.
bool SafeArgument(const std::string &text) {
  // Both parts go unquoted into a command line, and the model into a registry path as well: "M10
  // B" fails on its blank, and an empty text fails too.
  return !text.empty() && text[0] != '-' && text.find_first_of(" \t\"\\") == std::string::npos;
}

}  // namespace

KVIoInstallUsb::KVIoInstallUsb(LPCSTR port, LPCSTR configuration, DWORD action) {
  // Called only for its effect on action; the pairs are not used, and installs and reloads end at
  // the next line.
  ParseInstallString(configuration, &action);
  if (!IsRemoval(action)) return;
  std::string name(port);
  // The port must read USB/model/serial: in "USB/M10/A77" the slashes are at 3 and 7, which gives
  // M10 and A77. A further slash would stay in the serial.
  size_t first = name.find('/');
  size_t second = first == std::string::npos ? std::string::npos : name.find('/', first + 1);
  if (first == std::string::npos || name.substr(0, first) != "USB" || second == std::string::npos) {
    m_dwStatus = ERROR_UNKNOWN_PORT;
    return;
  }
  std::string model = name.substr(first + 1, second - first - 1);
  std::string serial = name.substr(second + 1);
  if (!SafeArgument(model) || !SafeArgument(serial)) {
    m_dwStatus = ERROR_UNKNOWN_PORT;
    return;
  }
  std::string key = "Software\\Tolvane\\KVIO\\" + model;
  char exec[512] = {};
  // One byte less than the zeroed buffer is offered, so the text ends in a null even when the
  // stored value has none.
  DWORD size = sizeof exec - 1, type = 0;
  HKEY hkey;
  bool found = false;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &hkey) == ERROR_SUCCESS) {
    found = RegQueryValueExA(hkey, "ExecFile", nullptr, &type, reinterpret_cast<BYTE *>(exec), &size) == ERROR_SUCCESS &&
            type == REG_SZ && exec[0];
    RegCloseKey(hkey);
  }
  if (!found) {
    m_dwStatus = ERROR_SERVICE_NOT_FOUND;
    return;
  }
  // The program's path is quoted: a blank in it names no other program.
  std::string command = "\"" + SystemDirectory() + exec + "\" -action=64 -model=" + model + " -serial=" + serial;
  // WinExec returns 32 or more once the program has started and does not wait for it to finish, so
  // the status says nothing about the removal's own outcome.
  if (WinExec(command.c_str(), SW_SHOWNORMAL) < 32) m_dwStatus = ERROR_SERVICE_NOT_FOUND;
}

// Nothing is reloaded for USB ports: the constructor does not call this, and success is the
// neutral answer.
DWORD KVIoInstallUsb::ReloadDrivers(DWORD action) {
  (void)action;
  return ERROR_SUCCESS;
}

LPSTR KVIoInstallUsb::GetDriverDirectory(LPSTR buffer, DWORD size) {
  std::string dir = SystemDirectory();
  if (dir.empty() || dir.size() + 1 > size) return nullptr;
  memcpy(buffer, dir.c_str(), dir.size() + 1);
  return buffer;
}

// --- nothing to do --------------------------------------------------------------------------

KVIoInstallNone::KVIoInstallNone(LPCSTR port, LPCSTR configuration, DWORD action) {
  (void)port, (void)configuration, (void)action;
}

// Create returns this class where no driver work is wanted; it answers success, while a null from
// Create stands for an unserved port.
DWORD KVIoInstallNone::ReloadDrivers(DWORD action) {
  (void)action;
  return ERROR_SUCCESS;
}

LPSTR KVIoInstallNone::GetDriverDirectory(LPSTR buffer, DWORD size) {
  (void)buffer, (void)size;
  return nullptr;
}
