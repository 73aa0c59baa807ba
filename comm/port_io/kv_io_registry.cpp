/*
 * Gives access to the port drivers' keys below HKEY_LOCAL_MACHINE. An object holds one root key,
 * chosen by Windows kind and port, and at most one current key below it. The root must be open
 * before UseKey can make a key current, and the value methods then work on that key. A key opened
 * only to look is reopened with write access by Writable at the first change, using the paths kept
 * in m_szRootPath and m_szPath. The last module selected is remembered as well, and both
 * SetRegPathParameters and a nameless DeleteSubKey depend on it.
 */
#include "kv_io_registry.h"

#include <stdio.h>
#include <new>
#include <string.h>

#include "io_trace.h"
#include "kv_io_util.h"

namespace {

const char kVxdRoot[] = "System\\CurrentControlSet\\Services\\VxD";
const char kWdmRoot[] = "System\\CurrentControlSet\\Services";

// subKey is relative to the root and is what gets opened; removedName is relative to the parent
// key that DeleteSubKey opens. The two may differ in case, since registry key names compare
// without regard to it.
struct ModuleEntry {
  int index;
  const char *subKey;
  const char *removedName;  // the key the module delete removes
  bool eventLog;            // below "EventLog\System"
};

const ModuleEntry kModules[] = {
    {KVIoModule_EventLogDravn, "EventLog\\System\\dravn00", "Dravn00", true},
    {KVIoModule_EventLogDravp, "EventLog\\System\\dravp00", "Dravp00", true},
    {KVIoModule_Dravn, "Dravn00", "Dravn00", false},
    {KVIoModule_Dravp, "Dravp00", "Dravp00", false},
    {KVIoModule_Dravl, "Dravl00", "Dravl00", false},
};

// The module's entry when it exists on this Windows: the event log on NT,
// the VxD loader on 9x, the drivers everywhere.
const ModuleEntry *ModuleFor(int index) {
  int kind = KVIoUtil().GetOsKind();
  for (const ModuleEntry &m : kModules) {
    if (m.index != index) continue;
    if (m.eventLog && kind != OsKind_NT4 && kind != OsKind_NT5) return nullptr;
    if (index == KVIoModule_Dravl && kind != OsKind_Win95 && kind != OsKind_Win98) return nullptr;
    return &m;
  }
  return nullptr;
}

// A model name is one key's name.
bool ValidModel(LPCSTR model) { return model && *model && !strchr(model, '\\'); }

// Narrow form of a wide name, at most 1535 bytes.
bool NarrowName(LPCWSTR name, char (&out)[1536]) {
  int n = WideCharToMultiByte(CP_ACP, 0, name, -1, out, sizeof out, nullptr, nullptr);
  return n > 0;
}

}  // namespace

// Null means that the port has no root on this Windows, as for a port other than LPT on Windows
// 95. Otherwise the result is one of the two constant arrays itself, which CreateRegKeyRoot relies
// on when it compares pointers.
LPCSTR KVIoRegistry::RootPathFor(LPCSTR port) {
  if (!port) return nullptr;
  KVIoUtil util;
  bool lpt = util.IsPortLPT(port);
  switch (util.GetOsKind()) {
    case OsKind_Win95:
      return lpt ? kVxdRoot : nullptr;
    case OsKind_Win98:
      return lpt ? kVxdRoot : kWdmRoot;
    case OsKind_NT4:
    case OsKind_NT5:
      return kWdmRoot;
    default:
      return nullptr;
  }
}

// Only the root is opened here. A key must still be made current before values can be read or
// written.
KVIoRegistry::KVIoRegistry(LPCSTR port) { CreateRegKeyRoot(port); }

KVIoRegistry::KVIoRegistry(LPCSTR port, int moduleIndex) {
  IoTrace(IoTraceLevel_Flow, "KVIoRegistry::SetRegKeyRoot()");
  if (OpenRoot(port, FALSE) == ERROR_SUCCESS) SetRegKeyModuleSubKey(moduleIndex, FALSE);
}

// The create flag applies to both steps: TRUE creates the root and the model's key where missing,
// FALSE only opens what exists, for reading.
KVIoRegistry::KVIoRegistry(LPCSTR port, LPCSTR model, BOOL create) {
  if (!port) {
    Store(ERROR_INVALID_PARAMETER);
    return;
  }
  if (OpenRoot(port, create) == ERROR_SUCCESS) SetRegPathModel(model, create);
}

KVIoRegistry::KVIoRegistry(LPCSTR port, LPCSTR model) : KVIoRegistry(port, model, FALSE) {}

KVIoRegistry::~KVIoRegistry() {
  if (m_hCurrentKey) RegCloseKey(m_hCurrentKey);
  if (m_hRootKey) RegCloseKey(m_hRootKey);
}

// Expects that no root is open yet, as in the constructors. Without create the root is opened with
// KEY_READ only, which is enough for looking; changes later ask for more access through Writable
// or DeleteSubKey.
LONG KVIoRegistry::OpenRoot(LPCSTR port, BOOL create) {
  if (create) return CreateRegKeyRoot(port);
  LPCSTR root = RootPathFor(port);
  if (!root) {
    IoTrace(IoTraceLevel_Error, "***KVIoRegistry: Invalid Port***");
    return Store(ERROR_INVALID_PARAMETER);
  }
  // Writable and DeleteSubKey build full paths from this copy, so it has to match the key behind
  // m_hRootKey.
  snprintf(m_szRootPath, sizeof m_szRootPath, "%s", root);
  LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, root, 0, KEY_READ, &m_hRootKey);
  if (rc != ERROR_SUCCESS) {
    m_hRootKey = nullptr;
    IoTrace(IoTraceLevel_Error, "***Open\\Create Root Key Failure:\"HKEY_LOCAL_MACHINE%s\" on Port:%s", root, port);
  }
  m_bRootWritable = false;
  return Store(rc);
}

LONG KVIoRegistry::CreateRegKeyRoot(LPCSTR port) {
  IoTrace(IoTraceLevel_Flow, "KVIoRegistry::CreateRegKeyRoot()");
  // A second root is refused, because overwriting m_hRootKey would lose the open handle and leave
  // the current key below a different root.
  if (m_hRootKey || !port) {
    IoTrace(IoTraceLevel_Error, "***KVIoRegistry::CreateRegKeyRoot() Invalid Parameter***");
    return Store(ERROR_INVALID_PARAMETER);
  }
  LPCSTR root = RootPathFor(port);
  if (!root) {
    IoTrace(IoTraceLevel_Error, "***KVIoRegistry: Invalid Port***");
    return Store(ERROR_INVALID_PARAMETER);
  }
  IoTrace(IoTraceLevel_Info, root == kVxdRoot ? "Using Vxd Registry Path" : "Using WDM Registry Path");
  snprintf(m_szRootPath, sizeof m_szRootPath, "%s", root);
  LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, root, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &m_hRootKey,
                            &m_dwScratch);
  if (rc != ERROR_SUCCESS) {
    m_hRootKey = nullptr;
    IoTrace(IoTraceLevel_Error, "***Open\\Create Root Key Failure:\"HKEY_LOCAL_MACHINE%s\" on Port:%s", root, port);
  }
  m_bRootWritable = rc == ERROR_SUCCESS;
  return Store(rc);
}

// Makes a key below the root current: opened for reading, or created for
// writing.
LONG KVIoRegistry::UseKey(LPCSTR subPath, BOOL create) {
  // The old key is closed before the new one is tried. After a failure there is no current key, so
  // a following write is refused instead of landing in the previous key.
  if (m_hCurrentKey) RegCloseKey(m_hCurrentKey);
  m_hCurrentKey = nullptr;
  m_bCurrentWritable = false;
  // The path has to fit whole, since Writable reopens the key from m_szPath and a shortened path
  // would name a different key.
  if (strlen(subPath) + 1 > sizeof m_szPath) return Store(ERROR_INVALID_PARAMETER);
  snprintf(m_szPath, sizeof m_szPath, "%s", subPath);
  LONG rc = create ? RegCreateKeyExA(m_hRootKey, subPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                     &m_hCurrentKey, &m_dwScratch)
                   : RegOpenKeyExA(m_hRootKey, subPath, 0, KEY_READ, &m_hCurrentKey);
  if (rc != ERROR_SUCCESS) m_hCurrentKey = nullptr;
  // A key that was merely opened has KEY_READ access, so it stays marked as not writable and the
  // first change goes through Writable.
  m_bCurrentWritable = rc == ERROR_SUCCESS && create;
  return Store(rc);
}

// The current key opened again for writing, when it was opened to look.
LONG KVIoRegistry::Writable() {
  if (!m_hCurrentKey) return ERROR_INVALID_PARAMETER;
  if (m_bCurrentWritable) return ERROR_SUCCESS;
  char path[600];
  // With the WDM root and the path "Dravn00" this gives
  // "System\CurrentControlSet\Services\Dravn00", opened directly below HKEY_LOCAL_MACHINE.
  snprintf(path, sizeof path, "%s\\%s", m_szRootPath, m_szPath);
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key);
  if (rc != ERROR_SUCCESS) return rc;
  // The read handle is given up only once the new one is open, so when write access is refused the
  // key can still be read.
  RegCloseKey(m_hCurrentKey);
  m_hCurrentKey = key;
  m_bCurrentWritable = true;
  return ERROR_SUCCESS;
}

// Always creates the key when it is missing. The remembered module does not change, so
// SetRegPathParameters and a nameless DeleteSubKey still refer to the module selected before.
LONG KVIoRegistry::SetRegKeySubPath(LPCSTR subPath) {
  if (!m_hRootKey) return Store(ERROR_INTERNAL_ERROR);
  LONG rc = UseKey(subPath, TRUE);
  if (rc != ERROR_SUCCESS) IoTrace(IoTraceLevel_Error, "***SetRegKeySubPath() Failed***");
  return rc;
}

LONG KVIoRegistry::SetRegKeyModuleSubKey(int moduleIndex, BOOL create) {
  // KVIoModule_Stored stands for the module selected last, which allows returning to its key after
  // work on another one.
  if (moduleIndex == KVIoModule_Stored) moduleIndex = m_nModuleIndex;
  const ModuleEntry *module = ModuleFor(moduleIndex);
  if (!module) {
    IoTrace(IoTraceLevel_Error, "***Invalid SubKey Enumeration***");
    return Store(ERROR_INVALID_PARAMETER);
  }
  if (!m_hRootKey) return Store(ERROR_INTERNAL_ERROR);
  LONG rc = UseKey(module->subKey, create);
  // The index is remembered only on success. After a failure the earlier module stays selected
  // although no key is current.
  if (rc == ERROR_SUCCESS)
    m_nModuleIndex = moduleIndex;
  else
    IoTrace(IoTraceLevel_Error, "***SetRegKeyModuleSubKey() Failed***");
  return rc;
}

LONG KVIoRegistry::SetRegPathParameters(BOOL create) {
  // Only the drivers have a Parameters key here, not the event log entries. The range test relies
  // on the driver values lying together in the enumeration, from KVIoModule_Dravn to
  // KVIoModule_Dravl.
  if (m_nModuleIndex < KVIoModule_Dravn || m_nModuleIndex > KVIoModule_Dravl) return Store(ERROR_INVALID_PARAMETER);
  if (!m_hRootKey) return Store(ERROR_INVALID_PARAMETER);
  char path[64];
  snprintf(path, sizeof path, "%s\\Parameters", ModuleFor(m_nModuleIndex) ? ModuleFor(m_nModuleIndex)->subKey : "");
  LONG rc = UseKey(path, create);
  if (rc != ERROR_SUCCESS) IoTrace(IoTraceLevel_Error, "***SetRegPathParameters() Failed***");
  return rc;
}

LONG KVIoRegistry::SetRegPathStaticDeviceConfig(BOOL create) {
  if (!m_hRootKey) return Store(ERROR_INVALID_PARAMETER);
  // This path lies below Dravn00, so success also selects that module. A nameless DeleteSubKey
  // afterwards removes the whole Dravn00 key, not just this one.
  LONG rc = UseKey("Dravn00\\Parameters\\StaticDeviceConfig", create);
  if (rc == ERROR_SUCCESS)
    m_nModuleIndex = KVIoModule_Dravn;
  else
    IoTrace(IoTraceLevel_Error, "***SetRegPathStaticDeviceConfig() Failed***");
  return rc;
}

// Leaves the remembered module alone, so a nameless DeleteSubKey does not remove the model. To
// remove one, make StaticDeviceConfig current and pass the model's name to DeleteSubKey.
LONG KVIoRegistry::SetRegPathModel(LPCSTR model, BOOL create) {
  if (!m_hRootKey) return Store(ERROR_INVALID_PARAMETER);
  // An empty name or one with a '\' would reach other keys (and their
  // removal).
  if (!ValidModel(model)) {
    IoTrace(IoTraceLevel_Error, "***Failed to SetRegPath to Model:%s***", model ? model : "");
    return Store(ERROR_INVALID_PARAMETER);
  }
  char path[600];
  int n = snprintf(path, sizeof path, "Dravn00\\Parameters\\StaticDeviceConfig\\%s", model);
  // snprintf returns the full length even when it had to cut the text, so a name too long for
  // m_szPath is refused and never opened in shortened form. The fixed part takes 38 characters: a
  // model name of 10 gives n = 48 and needs 49 bytes.
  if (n < 0 || static_cast<size_t>(n) + 1 > sizeof m_szPath) {
    IoTrace(IoTraceLevel_Error, "***Failed to SetRegPath to Model:%s***", model);
    return Store(ERROR_INVALID_PARAMETER);
  }
  LONG rc = UseKey(path, create);
  if (rc != ERROR_SUCCESS) IoTrace(IoTraceLevel_Error, "***Failed to SetRegPath to Model:%s***", model);
  return rc;
}

// The Open methods never create: a missing key comes back as an error and leaves no key current.
LONG KVIoRegistry::OpenModuleSubKey(int moduleIndex) { return SetRegKeyModuleSubKey(moduleIndex, FALSE); }
LONG KVIoRegistry::OpenParameters() { return SetRegPathParameters(FALSE); }
LONG KVIoRegistry::OpenStaticDeviceConfig() { return SetRegPathStaticDeviceConfig(FALSE); }
LONG KVIoRegistry::OpenModel(LPCSTR model) { return SetRegPathModel(model, FALSE); }

LONG KVIoRegistry::OpenModel(LPCWSTR model) {
  char narrow[1536];
  if (!model || !NarrowName(model, narrow)) {
    IoTrace(IoTraceLevel_Error, "***Converstion from Unicode to Ansi Failed***");
    return Store(model ? static_cast<LONG>(GetLastError()) : ERROR_INVALID_PARAMETER);
  }
  return OpenModel(static_cast<LPCSTR>(narrow));
}

// Unlike the enumerations, this returns its result without passing it to Store. The maximum name
// lengths exclude the closing zero, so buffers sized from them need one character more.
LONG KVIoRegistry::QueryKeyInfo(LPDWORD subKeys, LPDWORD maxSubKeyLength, LPDWORD values, LPDWORD maxValueNameLength,
                                LPDWORD maxValueLength, BOOL root) {
  HKEY key = root ? m_hRootKey : m_hCurrentKey;
  if (!key) return ERROR_INVALID_PARAMETER;
  return RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, subKeys, maxSubKeyLength, nullptr, values, maxValueNameLength,
                          maxValueLength, nullptr, nullptr);
}

// Callers count index up from 0 until ERROR_NO_MORE_ITEMS, which passes through Store like a
// failure. Deleting keys while counting up would skip some, as the remaining ones move down.
LONG KVIoRegistry::EnumKey(DWORD index, LPWSTR name, DWORD size, BOOL root) {
  HKEY key = root ? m_hRootKey : m_hCurrentKey;
  if (!key) return Store(ERROR_INVALID_PARAMETER);
  return Store(RegEnumKeyW(key, index, name, size));
}

LONG KVIoRegistry::EnumKey(DWORD index, LPSTR name, DWORD size, BOOL root) {
  HKEY key = root ? m_hRootKey : m_hCurrentKey;
  if (!key) return Store(ERROR_INVALID_PARAMETER);
  return Store(RegEnumKeyA(key, index, name, size));
}

// nameSize and dataSize are both input and output: they hold the buffer sizes before the call and
// the lengths found after it, so they must be set again for each index.
LONG KVIoRegistry::EnumValue(DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD type, LPBYTE data, LPDWORD dataSize, BOOL root) {
  HKEY key = root ? m_hRootKey : m_hCurrentKey;
  if (!key) return Store(ERROR_INVALID_PARAMETER);
  return Store(RegEnumValueW(key, index, name, nameSize, nullptr, type, data, dataSize));
}

LONG KVIoRegistry::EnumValue(DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD type, LPBYTE data, LPDWORD dataSize, BOOL root) {
  HKEY key = root ? m_hRootKey : m_hCurrentKey;
  if (!key) return Store(ERROR_INVALID_PARAMETER);
  return Store(RegEnumValueA(key, index, name, nameSize, nullptr, type, data, dataSize));
}

LONG KVIoRegistry::SetRegValue(LPCSTR name, DWORD type, const BYTE *data, DWORD size) {
  if (!m_hCurrentKey) {
    IoTrace(IoTraceLevel_Error, "***SetRegValue Failed***");
    return Store(ERROR_INVALID_PARAMETER);
  }
  // A key opened for reading is upgraded here, so callers may look first and write later without
  // selecting the key again.
  LONG rc = Writable();
  if (rc == ERROR_SUCCESS) rc = RegSetValueExA(m_hCurrentKey, name, 0, type, data, size);
  return Store(rc);
}

LONG KVIoRegistry::QueryRegValue(LPCSTR name, LPBYTE data, LPDWORD size) {
  if (!m_hCurrentKey) {
    IoTrace(IoTraceLevel_Error, "***QueryRegValue Failed***");
    return Store(ERROR_INVALID_PARAMETER);
  }
  // The value's type goes to m_dwScratch, where GetStringValue checks it. Creating a key
  // overwrites the same field, so it has to be read right after the query.
  return Store(RegQueryValueExA(m_hCurrentKey, name, nullptr, &m_dwScratch, data, size));
}

LONG KVIoRegistry::GetDwordValue(LPCSTR name, LPDWORD value) {
  // The size of 4 limits what may be written to *value; a longer stored value returns
  // ERROR_MORE_DATA.
  DWORD size = sizeof(DWORD);
  return QueryRegValue(name, reinterpret_cast<LPBYTE>(value), &size);
}

LONG KVIoRegistry::SetDwordValue(LPCSTR name, DWORD value) {
  return SetRegValue(name, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
}

// *size is the buffer's size on entry and, on success only, the byte count including the closing
// zero. After an error it is unchanged and does not tell the size needed.
LONG KVIoRegistry::GetStringValue(LPCSTR name, LPSTR buffer, LPDWORD size) {
  if (!buffer || !size) return Store(ERROR_INVALID_PARAMETER);
  DWORD bytes = *size;
  LONG rc = QueryRegValue(name, reinterpret_cast<LPBYTE>(buffer), &bytes);
  if (rc != ERROR_SUCCESS) return rc;
  if (m_dwScratch != REG_SZ && m_dwScratch != REG_EXPAND_SZ && m_dwScratch != REG_MULTI_SZ) return Store(ERROR_INVALID_DATA);
  // A value stored without its zero still ends in one.
  if (bytes == 0 || buffer[bytes - 1] != '\0') {
    // Two bytes "ab" stored without a zero, read into a buffer of 8, get it at index 2 and *size
    // becomes 3. A buffer of 2 has no room for it and returns ERROR_MORE_DATA.
    if (bytes >= *size) return Store(ERROR_MORE_DATA);
    buffer[bytes++] = '\0';
  }
  *size = bytes;
  return ERROR_SUCCESS;
}

// The text ends at its first zero, so with multi the list holds a single string. "abc" is stored
// as 4 bytes in the REG_SZ form and as 5 in the REG_MULTI_SZ form.
LONG KVIoRegistry::SetStringValue(LPCSTR name, LPCSTR text, BOOL multi) {
  if (!text) return Store(ERROR_INVALID_PARAMETER);
  DWORD length = static_cast<DWORD>(strlen(text));
  if (!multi) return SetRegValue(name, REG_SZ, reinterpret_cast<const BYTE *>(text), length + 1);
  // The list's two closing zeros, in a copy of its own.
  char *copy = new (std::nothrow) char[length + 2];
  if (!copy) return Store(ERROR_NOT_ENOUGH_MEMORY);
  memcpy(copy, text, length);
  copy[length] = '\0';
  copy[length + 1] = '\0';
  LONG rc = SetRegValue(name, REG_MULTI_SZ, reinterpret_cast<const BYTE *>(copy), length + 2);
  delete[] copy;
  return rc;
}

LONG KVIoRegistry::SetBinaryValue(LPCSTR name, const BYTE *data, DWORD size) { return SetRegValue(name, REG_BINARY, data, size); }

// Serves as the whole body of a wide-name overload: it declares narrow, reads the parameter called
// name and returns. The call is pasted in after the conversion, so it can use narrow, and the cast
// picks the LPCSTR overload. Only the value's name is converted; text and data pass through
// unchanged.
#define KVIO_WIDE_NAME(call, message)                \
  char narrow[1536];                                 \
  if (!name || !NarrowName(name, narrow)) {          \
    IoTrace(IoTraceLevel_Error, message);            \
    return Store(static_cast<LONG>(GetLastError())); \
  }                                                  \
  return call

LONG KVIoRegistry::GetDwordValue(LPCWSTR name, LPDWORD value) {
  KVIO_WIDE_NAME(GetDwordValue(static_cast<LPCSTR>(narrow), value), "***Converstion from Unicode to Ansi Failed***");
}
LONG KVIoRegistry::SetDwordValue(LPCWSTR name, DWORD value) {
  KVIO_WIDE_NAME(SetDwordValue(static_cast<LPCSTR>(narrow), value), "***Converstion from Unicode to Ansi Failed***");
}
LONG KVIoRegistry::GetStringValue(LPCWSTR name, LPSTR buffer, LPDWORD size) {
  KVIO_WIDE_NAME(GetStringValue(static_cast<LPCSTR>(narrow), buffer, size), "***Converstion from Unicode to Ansi Failed***");
}
LONG KVIoRegistry::SetStringValue(LPCWSTR name, LPCSTR text, BOOL multi) {
  KVIO_WIDE_NAME(SetStringValue(static_cast<LPCSTR>(narrow), text, multi), "***Converstion from Unicode to Ansi Failed***");
}
LONG KVIoRegistry::SetBinaryValue(LPCWSTR name, const BYTE *data, DWORD size) {
  KVIO_WIDE_NAME(SetBinaryValue(static_cast<LPCSTR>(narrow), data, size), "***Conversion from Unicode to Ansi Failed***");
}

// Forces the current key's changes to disk instead of leaving them to the system's delayed
// writing. Without a current key it does nothing.
void KVIoRegistry::Flush() {
  if (m_hCurrentKey) RegFlushKey(m_hCurrentKey);
}

// Removes the children first, because RegDeleteKeyA on NT refuses a key that still has subkeys.
// The enumeration stays at index 0, since each removal moves the next child there, and a child
// that cannot be removed ends the loop instead of being tried forever. A missing key is reported
// as an error.
LONG KVIoRegistry::DeleteKeyTree(HKEY parent, LPCSTR name) {
  if (!parent || !name) return Store(ERROR_INVALID_PARAMETER);
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExA(parent, name, 0, KEY_ALL_ACCESS, &key);
  if (rc != ERROR_SUCCESS) return Store(rc);
  char sub[512];
  while (rc == ERROR_SUCCESS && RegEnumKeyA(key, 0, sub, sizeof sub) == ERROR_SUCCESS) rc = DeleteKeyTree(key, sub);
  RegCloseKey(key);
  if (rc == ERROR_SUCCESS) rc = RegDeleteKeyA(parent, name);
  return Store(rc);
}

// With a name, removes that child of the current key and everything below it. With null, removes
// the remembered module's own key, after which no key is current.
LONG KVIoRegistry::DeleteSubKey(LPCSTR name) {
  if (name) {
    if (!m_hCurrentKey) return Store(ERROR_INVALID_PARAMETER);
    LONG rc = Writable();
    if (rc != ERROR_SUCCESS) return Store(rc);
    return DeleteKeyTree(m_hCurrentKey, name);
  }
  // On NT a deleted key lingers until its last handle is closed, so the object's own handle, which
  // may lie inside the module's key, goes first.
  if (m_hCurrentKey) RegCloseKey(m_hCurrentKey);
  m_hCurrentKey = nullptr;
  m_bCurrentWritable = false;
  const ModuleEntry *module = ModuleFor(m_nModuleIndex);
  if (!module || !m_hRootKey) return Store(ERROR_INVALID_PARAMETER);
  HKEY parent = nullptr;
  char path[128];
  // For the event log entry of dravn00 the parent is the root plus "\EventLog\System", for the
  // driver Dravn00 it is the root itself. It is opened anew by full path because m_hRootKey may
  // have only read access.
  snprintf(path, sizeof path, module->eventLog ? "%s\\EventLog\\System" : "%s", m_szRootPath);
  LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &parent);
  if (rc != ERROR_SUCCESS) return Store(rc);
  rc = DeleteKeyTree(parent, module->removedName);
  RegFlushKey(parent);
  RegCloseKey(parent);
  return Store(rc);
}
