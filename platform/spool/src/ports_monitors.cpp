// Ports and port monitors: EnumPorts, AddMonitor, DeleteMonitor,
// EnumMonitors.

#include <cstring>
#include <type_traits>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/unicode.h"
#include "quiv/spool/spool_store.h"

using namespace quiv;
using namespace quiv::spool;

namespace {

// The two tables a server lists at levels 1 and 2: its ports and its
// monitors, each record type with the structures of both levels.
template <bool W>
struct PortTable {
  using Record = PortRecord;
  using Info1 = std::conditional_t<W, PORT_INFO_1W, PORT_INFO_1A>;
  using Info2 = std::conditional_t<W, PORT_INFO_2W, PORT_INFO_2A>;
  static std::vector<Record> Read() { return Ports(); }
  // The type of info selects the overload and with it the level, which lets EnumTable use one
  // lambda for both structures.
  static void Fill(Info1 &info, Packer &p, const Record &port) { info.pName = p.Put(TextFor<W>(port.name)); }
  static void Fill(Info2 &info, Packer &p, const Record &port) {
    info.pPortName = p.Put(TextFor<W>(port.name));
    info.pMonitorName = p.Put(TextFor<W>(port.monitor));
    info.pDescription = p.Put(TextFor<W>(port.description));
    info.fPortType = port.type;
  }
};

// Has the same shape as PortTable, which is what EnumTable builds on: Record, Info1, Info2, Read
// and a Fill for each level.
template <bool W>
struct MonitorTable {
  using Record = MonitorRecord;
  using Info1 = std::conditional_t<W, MONITOR_INFO_1W, MONITOR_INFO_1A>;
  using Info2 = std::conditional_t<W, MONITOR_INFO_2W, MONITOR_INFO_2A>;
  static std::vector<Record> Read() { return Monitors(); }
  static void Fill(Info1 &info, Packer &p, const Record &m) { info.pName = p.Put(TextFor<W>(m.name)); }
  static void Fill(Info2 &info, Packer &p, const Record &m) {
    info.pName = p.Put(TextFor<W>(m.name));
    info.pEnvironment = p.Put(TextFor<W>(m.environment));
    info.pDLLName = p.Put(TextFor<W>(m.dll));
  }
};

// EnumPorts and EnumMonitors: checks the arguments, then packs the
// table's records at level 1 or 2.
template <class Table>
BOOL EnumTable(const WCHAR *server, DWORD level, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  // The order of the checks decides which error a caller sees when several arguments are wrong.
  // *pcReturned is cleared as soon as the pointers are known to be good, so later failures report
  // zero records.
  if (!SpoolerAnswers()) return FALSE;
  if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
  *pcReturned = 0;
  if (!IsLocalServer(server)) return Fail(ERROR_INVALID_NAME);
  if (level != 1 && level != 2) return Fail(ERROR_INVALID_LEVEL);
  using Info1 = typename Table::Info1;
  using Info2 = typename Table::Info2;
  // One snapshot serves both the size calculation and the filling, so the count cannot change in
  // between.
  std::vector<typename Table::Record> records = Table::Read();
  size_t size = level == 1 ? sizeof(Info1) : sizeof(Info2);
  // The size passed covers only the fixed structures; the strings are added through Packer::Put.
  // With 8-byte pointers, three ports at level 1 need 3 * 8 = 24 bytes before any text.
  if (!PackRecords(buffer, cbBuf, pcbNeeded, records.size() * size, [&](Packer &p) {
        for (size_t i = 0; i < records.size(); ++i) {
          auto fill = [&](auto &info) { Table::Fill(info, p, records[i]); };
          if (level == 1)
            PackRecord<Info1>(p, i, fill);
          else
            PackRecord<Info2>(p, i, fill);
        }
      }))
    return FALSE;
  *pcReturned = static_cast<DWORD>(records.size());
  return TRUE;
}

// The result points into the caller's vector and is valid only as long as that vector lives and is
// not changed.
const MonitorRecord *FindMonitor(const std::vector<MonitorRecord> &monitors, const std::u16string &name) {
  for (const MonitorRecord &m : monitors)
    if (EqualsNoCase(m.name, name)) return &m;
  return nullptr;
}

// Shared by the W and A entry points. hasInfo and hasEnvironment carry what the converted strings
// no longer show: whether the caller's pointers were null.
BOOL AddMonitorCore(const WCHAR *server, DWORD level, bool hasInfo, const std::u16string &name, const std::u16string &environment,
                    bool hasEnvironment, const std::u16string &dll) {
  if (!SpoolerAnswers()) return FALSE;
  if (!IsLocalServer(server)) return Fail(ERROR_INVALID_NAME);
  // Tested before hasInfo, so a wrong level gives ERROR_INVALID_LEVEL even though the entry points
  // then pass no info.
  if (level != 2) return Fail(ERROR_INVALID_LEVEL);
  // The name becomes a registry key, where a backslash would separate it into nested keys.
  if (!hasInfo || name.empty() || dll.empty() || name.find(u'\\') != std::u16string::npos) return Fail(ERROR_INVALID_PARAMETER);
  // An absent environment is passed as null rather than as an empty string, so the check can tell
  // the two apart.
  if (CheckEnvironment(hasEnvironment ? environment.c_str() : nullptr).empty()) return FALSE;
  if (!CallerMayAdminister()) return Fail(ERROR_ACCESS_DENIED);
  // The temporary list is gone after this statement, so the pointer is only tested for null and
  // not kept.
  if (FindMonitor(Monitors(), name)) return Fail(ERROR_PRINT_MONITOR_ALREADY_INSTALLED);
  RegKey key;
  LONG status = key.Create(HKEY_LOCAL_MACHINE, MonitorKeyPath(name));
  // Written only if the key could be created; the first failing registry status becomes the
  // caller's error.
  if (status == ERROR_SUCCESS) status = key.SetString(u"Driver", dll);
  if (status != ERROR_SUCCESS) return Fail(static_cast<DWORD>(status));
  return TRUE;
}

// Refuses to remove a monitor while a readable local printer record names one of its ports;
// otherwise deletes its whole registry key.
BOOL DeleteMonitorCore(const WCHAR *server, const WCHAR *environment, const std::u16string &name) {
  if (!SpoolerAnswers()) return FALSE;
  if (!IsLocalServer(server)) return Fail(ERROR_INVALID_NAME);
  if (CheckEnvironment(environment).empty()) return FALSE;
  if (!CallerMayAdminister()) return Fail(ERROR_ACCESS_DENIED);
  // Kept in a local because monitor points into it until the key is deleted below.
  std::vector<MonitorRecord> monitors = Monitors();
  const MonitorRecord *monitor = FindMonitor(monitors, name);
  if (!monitor) return Fail(ERROR_UNKNOWN_PRINT_MONITOR);
  // A monitor whose port a printer prints to stays.
  for (const PortRecord &port : Ports()) {
    if (!EqualsNoCase(port.monitor, monitor->name)) continue;
    for (const std::u16string &printer : LocalPrinterNames()) {
      PrinterRecord r;
      if (!ReadPrinterRecord(printer, &r)) continue;
      // Commas at both ends make each entry of the port list match as a whole: ",NET1," is not
      // found in ",NET10,LPT1:,", whereas a plain search for "NET1" would hit "NET10". Both sides
      // are upper-cased, so case does not matter.
      std::u16string list = u"," + r.port + u",";
      if (Upcase(list).find(Upcase(u"," + port.name + u",")) != std::u16string::npos) return Fail(ERROR_PRINT_MONITOR_IN_USE);
    }
  }
  // Uses the name as registered, not the caller's spelling of it.
  LONG status = DeleteTree(HKEY_LOCAL_MACHINE, MonitorKeyPath(monitor->name));
  if (status != ERROR_SUCCESS) return Fail(static_cast<DWORD>(status));
  return TRUE;
}

}  // namespace

BOOL WINAPI EnumPortsW(LPCWSTR pName, DWORD Level, LPBYTE pPorts, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  return Guarded(FALSE, [&] { return EnumTable<PortTable<true>>(pName, Level, pPorts, cbBuf, pcbNeeded, pcReturned); });
}

BOOL WINAPI EnumPortsA(LPCSTR pName, DWORD Level, LPBYTE pPorts, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  return Guarded(FALSE, [&] {
    std::u16string server = Wide(pName);
    // Null is passed on as null, not as the converted string, so the server check sees what the
    // caller gave. The local string keeps the converted text alive during the call.
    return EnumTable<PortTable<false>>(pName ? server.c_str() : nullptr, Level, pPorts, cbBuf, pcbNeeded, pcReturned);
  });
}

BOOL WINAPI EnumMonitorsW(LPCWSTR pName, DWORD Level, LPBYTE pMonitors, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  return Guarded(FALSE, [&] { return EnumTable<MonitorTable<true>>(pName, Level, pMonitors, cbBuf, pcbNeeded, pcReturned); });
}

BOOL WINAPI EnumMonitorsA(LPCSTR pName, DWORD Level, LPBYTE pMonitors, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  return Guarded(FALSE, [&] {
    std::u16string server = Wide(pName);
    return EnumTable<MonitorTable<false>>(pName ? server.c_str() : nullptr, Level, pMonitors, cbBuf, pcbNeeded, pcReturned);
  });
}

BOOL WINAPI AddMonitorW(LPCWSTR pName, DWORD Level, LPBYTE pMonitors) {
  return Guarded(FALSE, [&] {
    auto *info = reinterpret_cast<const MONITOR_INFO_2W *>(pMonitors);
    // The buffer is read as MONITOR_INFO_2 only at level 2, since another level would mean another
    // layout. Otherwise empty strings go to AddMonitorCore, which rejects the call.
    bool ok = info && Level == 2;
    return AddMonitorCore(pName, Level, ok, ok ? Wide(info->pName) : u"", ok ? Wide(info->pEnvironment) : u"",
                          ok && info->pEnvironment, ok ? Wide(info->pDLLName) : u"");
  });
}

BOOL WINAPI AddMonitorA(LPCSTR pName, DWORD Level, LPBYTE pMonitors) {
  return Guarded(FALSE, [&] {
    auto *info = reinterpret_cast<const MONITOR_INFO_2A *>(pMonitors);
    // Guards each field access below, as in AddMonitorW; the ANSI fields are widened so that both
    // forms share one core.
    bool ok = info && Level == 2;
    std::u16string server = Wide(pName);
    return AddMonitorCore(pName ? server.c_str() : nullptr, Level, ok, ok ? Wide(info->pName) : u"",
                          ok ? Wide(info->pEnvironment) : u"", ok && info->pEnvironment, ok ? Wide(info->pDLLName) : u"");
  });
}

BOOL WINAPI DeleteMonitorW(LPCWSTR pName, LPCWSTR pEnvironment, LPCWSTR pMonitorName) {
  return Guarded(FALSE, [&] { return DeleteMonitorCore(pName, pEnvironment, Wide(pMonitorName)); });
}

BOOL WINAPI DeleteMonitorA(LPCSTR pName, LPCSTR pEnvironment, LPCSTR pMonitorName) {
  return Guarded(FALSE, [&] {
    std::u16string server = Wide(pName), environment = Wide(pEnvironment);
    // Server and environment keep their null state, while the monitor name is passed as plain text
    // and simply has to match a registered one.
    return DeleteMonitorCore(pName ? server.c_str() : nullptr, pEnvironment ? environment.c_str() : nullptr, Wide(pMonitorName));
  });
}
