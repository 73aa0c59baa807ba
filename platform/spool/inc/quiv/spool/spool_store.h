// The spooler's state, kept in the registry where Windows keeps it:
//   HKLM\SYSTEM\CurrentControlSet\Control\Print\Printers\<printer>
//       (and its PrinterDriverData key for the printer data)
//   ...\Print\Environments\<environment>\Drivers\Version-<n>\<driver>
//   ...\Print\Monitors\<monitor> (and its Ports key)
//   HKCU\Printers\Connections\,,<server>,<printer>
#pragma once

#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "quiv/kernel/export.h"
#include "quiv/kernel/handles.h"

namespace quiv::spool {

// --- registry helpers ------------------------------------------------------

class RegKey {
 public:
  RegKey() = default;
  explicit RegKey(HKEY key) : key_(key) {}
  ~RegKey() { Reset(); }
  RegKey(RegKey &&other) noexcept : key_(other.key_) { other.key_ = nullptr; }
  RegKey &operator=(RegKey &&other) noexcept;
  RegKey(const RegKey &) = delete;
  RegKey &operator=(const RegKey &) = delete;

  HKEY Get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }
  void Reset();

  // Both return a Windows error code.
  LONG Open(HKEY parent, const std::u16string &path, REGSAM access);
  LONG Create(HKEY parent, const std::u16string &path);

  std::optional<std::u16string> String(const char16_t *name) const;
  std::optional<DWORD> Dword(const char16_t *name) const;
  std::optional<std::vector<BYTE>> Binary(const char16_t *name, DWORD *type = nullptr) const;
  std::vector<std::u16string> MultiString(const char16_t *name) const;
  std::vector<std::u16string> SubKeys() const;

  LONG SetString(const char16_t *name, const std::u16string &value) const;
  LONG SetDword(const char16_t *name, DWORD value) const;
  LONG SetBinary(const char16_t *name, const std::vector<BYTE> &value) const;
  LONG SetMultiString(const char16_t *name, const std::vector<std::u16string> &values) const;

 private:
  HKEY key_ = nullptr;
};

// Deletes a key with everything below it.
LONG DeleteTree(HKEY parent, const std::u16string &path);

// --- records ---------------------------------------------------------------

struct PrinterRecord {
  std::u16string name;
  std::u16string server;  // "\\server" of a connection, else empty
  std::u16string share, port, driver, comment, location, sepFile, printProcessor, datatype, parameters;
  DWORD attributes = 0, priority = 1, defaultPriority = 0, startTime = 0, untilTime = 0, status = 0;
  DWORD dnsTimeout = 15000, txTimeout = 45000;
  std::vector<BYTE> devMode;  // DEVMODEW bytes; empty when none is stored
  DWORD jobs = 0;             // queued jobs, counted for GetPrinter and EnumPrinters
};

struct DriverRecord {
  DWORD version = 0;
  std::u16string name, environment;
  // Full paths in the driver folder of the environment and version.
  std::u16string driverPath, dataFile, configFile, helpFile;
  std::vector<std::u16string> dependentFiles;
  std::u16string monitor, defaultDataType;
};

struct MonitorRecord {
  std::u16string name, environment, dll;
};

struct PortRecord {
  std::u16string name, monitor, description;
  DWORD type = PORT_TYPE_WRITE;
};

// --- the store -------------------------------------------------------------

// Names of the environments a machine knows; the current one first.
std::u16string CurrentEnvironment();
// The canonical spelling of an environment name (NULL or empty: the
// current one), or empty with ERROR_INVALID_ENVIRONMENT.
std::u16string CheckEnvironment(const WCHAR *environment);
// Printer-driver folder of an environment, without the version folder.
std::u16string DriverDirectory(const std::u16string &environment);
// The version folder a driver's files live in.
std::u16string DriverFileFolder(const std::u16string &environment, DWORD version);
// The driver versions looked for, best first, in an environment.
std::vector<DWORD> DriverVersions(const std::u16string &environment);
DWORD DefaultDriverVersion(const std::u16string &environment);

// True when pName names this machine (NULL, empty, or \\computer).
bool IsLocalServer(const WCHAR *name);
// Writing the spooler's state needs an administrator on NT.
bool CallerMayAdminister();

std::u16string PrinterKeyPath(const std::u16string &printer);
std::u16string DriverKeyPath(const std::u16string &environment, DWORD version, const std::u16string &driver);
std::u16string MonitorKeyPath(const std::u16string &monitor);

std::vector<std::u16string> LocalPrinterNames();
// A local printer or a connection ("\\server\printer"), by name without
// regard to case; false when there is none.
bool ReadPrinterRecord(const std::u16string &name, PrinterRecord *record);
LONG WritePrinterRecord(const PrinterRecord &record);
std::vector<PrinterRecord> Connections();

bool ReadDriver(const std::u16string &environment, DWORD version, const std::u16string &name, DriverRecord *record);
// The best version of a driver in an environment.
bool FindDriver(const std::u16string &environment, const std::u16string &name, DriverRecord *record);
std::vector<DriverRecord> AllDrivers();

std::vector<MonitorRecord> Monitors();
// The ports monitors keep under their Ports keys, then those that monitor
// DLLs offer themselves. A port's key name holds a backslash of its name
// as a comma, so a port may be named by a file path ("C:\Out\job.prn");
// port names have no commas (a printer's ports are a comma-separated
// list).
std::vector<PortRecord> Ports();
// Adds a port of the local port monitor: a file path, or a device name.
// A Windows error code (ERROR_INVALID_PARAMETER for an empty name or one
// with a comma).
QUIV_INTERNAL LONG AddLocalPort(const std::u16string &name);
// Makes sure the local port monitor and its ports exist.
void EnsureDefaults();

// --- printer handles -------------------------------------------------------

class JobSession;

class PrinterHandle : public KernelObject {
 public:
  const char *TypeName() const override { return "printer"; }

  bool server = false;     // the print server itself (OpenPrinter with no name)
  std::u16string printer;  // stored name of the printer
  ACCESS_MASK access = 0;
  bool deleted = false;
  std::u16string datatype;    // from PRINTER_DEFAULTS
  std::vector<BYTE> devMode;  // from PRINTER_DEFAULTS
  // The document open on the handle (StartDocPrinter to EndDocPrinter).
  std::shared_ptr<JobSession> job;
  // The handle a spooler-side DLL gets for its job: its writes go to the
  // job's port.
  bool jobOutput = false;
};

// False, with RPC_S_SERVER_UNAVAILABLE, while the machine's "Spooler"
// service is stopped: no call then reaches a spooler. Every call of the
// spooler asks it first (those on a printer handle through
// PrinterFromHandle).
bool SpoolerAnswers();

// The printer behind a handle; sets RPC_S_SERVER_UNAVAILABLE (see
// SpoolerAnswers), ERROR_INVALID_HANDLE (not a printer handle, or the
// server's where a printer is needed) or ERROR_PRINTER_DELETED.
std::shared_ptr<PrinterHandle> PrinterFromHandle(HANDLE handle, bool allowServer = false);

// --- text and DEVMODE conversion -------------------------------------------

std::u16string Wide(const char *ansi);
std::u16string Wide(const WCHAR *wide);
std::string Ansi(const std::u16string &wide);
// A stored text in the character width of a wide (W) or ANSI call.
template <bool W>
auto TextFor(const std::u16string &wide) {
  if constexpr (W)
    return wide;
  else
    return Ansi(wide);
}
// Size of a DEVMODE (public part and private part), 0 for none.
size_t DevModeSizeW(const void *devMode);
size_t DevModeSizeA(const void *devMode);
QUIV_INTERNAL std::vector<BYTE> DevModeWFromA(const void *devModeA);
std::vector<BYTE> DevModeAFromW(const std::vector<BYTE> &devModeW);

// --- output buffers --------------------------------------------------------

// Lays out the records an enumeration or query returns: fixed structures
// first, then the strings and DEVMODEs they point to. Run once to measure
// (no buffer) and once to write.
class Packer {
 public:
  Packer(BYTE *buffer, size_t fixedBytes) : buffer_(buffer), end_(fixedBytes) {}
  bool Writing() const { return buffer_ != nullptr; }
  DWORD Needed() const { return static_cast<DWORD>(end_); }
  BYTE *Fixed(size_t offset) const { return buffer_ + offset; }

  LPWSTR Put(const std::u16string &text);
  LPSTR Put(const std::string &text);
  // A string that may be absent (NULL pointer).
  LPWSTR PutOptional(const std::u16string &text) { return text.empty() ? nullptr : Put(text); }
  LPSTR PutOptional(const std::string &text) { return text.empty() ? nullptr : Put(text); }
  // Strings separated by NULs and ended by two.
  LPWSTR PutMulti(const std::vector<std::u16string> &texts);
  LPSTR PutMulti(const std::vector<std::string> &texts);
  void *PutBytes(const std::vector<BYTE> &bytes, size_t alignment);

 private:
  void *Reserve(size_t bytes, size_t alignment);
  BYTE *buffer_;
  size_t end_;
};

// One fixed record of an output buffer, at slot: fill sets its members
// (and puts the texts and DEVMODE they point to) in both passes; the
// record is copied into the buffer in the writing pass.
template <class Info, class Fill>
void PackRecord(Packer &p, size_t slot, Fill &&fill) {
  Info info = {};
  fill(info);
  if (p.Writing()) memcpy(p.Fixed(slot * sizeof(Info)), &info, sizeof(Info));
}

// A stored (wide) DEVMODE in the form of a wide (W) or ANSI record; null
// when there is none.
template <bool W>
auto PutDevMode(Packer &p, const std::vector<BYTE> &devModeW) {
  using DevMode = std::conditional_t<W, LPDEVMODEW, LPDEVMODEA>;
  if (devModeW.empty()) return DevMode{};
  if constexpr (W) {
    return static_cast<DevMode>(p.PutBytes(devModeW, 8));
  } else {
    std::vector<BYTE> narrow = DevModeAFromW(devModeW);
    return narrow.empty() ? DevMode{} : static_cast<DevMode>(p.PutBytes(narrow, 8));
  }
}

// Runs a two-pass fill: measure(count) and fill(packer) write the records.
// Returns FALSE with ERROR_INSUFFICIENT_BUFFER when the buffer is too small
// (*pcbNeeded always gets the size).
template <class Fill>
BOOL PackRecords(BYTE *buffer, DWORD cbBuf, DWORD *pcbNeeded, size_t fixedBytes, Fill &&fill) {
  Packer measure(nullptr, fixedBytes);
  fill(measure);
  DWORD needed = measure.Needed();
  if (pcbNeeded) *pcbNeeded = needed;
  if (cbBuf < needed || (!buffer && needed > 0)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  Packer write(buffer, fixedBytes);
  fill(write);
  return TRUE;
}

}  // namespace quiv::spool
