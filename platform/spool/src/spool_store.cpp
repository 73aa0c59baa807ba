/*
 * Keeps the spooler's lasting state in the registry and turns it into records: printers and
 * monitors with their ports under the machine's Print key, drivers below it by environment and
 * version, and printer connections under the current user. RegKey owns an open key and wraps typed
 * reads and writes, on which the record functions are built. Records are read afresh on each call.
 * EnsureDefaults fills in the local monitor and its ports before monitors or ports are listed. The
 * rest serves the API entry points: handle checks, conversion of DEVMODE between ANSI and wide
 * layout, and a packer that lays out variable data in a caller's buffer.
 */
#include "quiv/spool/spool_store.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/machine.h"
#include "quiv/kernel/registry_tree.h"
#include "quiv/kernel/services.h"
#include "quiv/kernel/unicode.h"
#include "quiv/spool/port_session.h"

namespace quiv::spool {

namespace {

// Opened below HKEY_LOCAL_MACHINE, while the connections key that follows is opened below
// HKEY_CURRENT_USER, so connections belong to a user and printers to the machine.
const std::u16string kPrintKey = u"SYSTEM\\CurrentControlSet\\Control\\Print";
const std::u16string kConnectionsKey = u"Printers\\Connections";
const std::u16string kNtEnvironment = u"Windows NT x86";
const std::u16string k9xEnvironment = u"Windows 4.0";
const std::u16string kLocalMonitor = u"Local Port";

// DEVMODE layout: the public parts differ by the two 32-character names.
constexpr size_t kDeviceNameChars = 32;
// Offset of dmSize, with dmDriverExtra in the word after it. The wide name takes 64 bytes instead
// of 32, which moves everything behind it by 32: 36 + 32 = 68.
constexpr size_t kSizeOffsetW = 68, kSizeOffsetA = 36;
// The form name is the second name field. What lies before it has been moved by the first name
// alone, so the offsets differ by 32 here and by 64 after it.
constexpr size_t kFormNameOffsetW = 102, kFormNameOffsetA = 70;
constexpr size_t kAfterFormNameW = kFormNameOffsetW + 2 * kDeviceNameChars;  // 166
constexpr size_t kAfterFormNameA = kFormNameOffsetA + kDeviceNameChars;      // 102

// Reads low byte first, one byte at a time, so the address need not be aligned.
WORD ReadWord(const void *base, size_t at) {
  const BYTE *p = static_cast<const BYTE *>(base) + at;
  return static_cast<WORD>(p[0] | p[1] << 8);
}

void WriteWord(BYTE *base, size_t at, WORD value) {
  base[at] = static_cast<BYTE>(value & 0xFF);
  base[at + 1] = static_cast<BYTE>(value >> 8);
}

// True once EnsureDefaults has looked at the registry. A machine reload clears it, since the new
// registry may lack the defaults.
std::atomic<bool> g_defaultsChecked{false};
// Keeps the reload callback from being registered more than once.
std::once_flag g_reloadHook;

}  // namespace

// --- registry helpers ------------------------------------------------------

RegKey &RegKey::operator=(RegKey &&other) noexcept {
  // Without this test a self-assignment would close the key and then keep null.
  if (this != &other) {
    Reset();
    key_ = other.key_;
    // The source gives up the key, so that it is closed once, by its new owner.
    other.key_ = nullptr;
  }
  return *this;
}

void RegKey::Reset() {
  if (key_) RegCloseKey(key_);
  key_ = nullptr;
}

// Closes the key held before, so one object can be used for several keys in turn. For that reason
// parent must not be this object's own key.
LONG RegKey::Open(HKEY parent, const std::u16string &path, REGSAM access) {
  Reset();
  return RegOpenKeyExW(parent, path.c_str(), 0, access, &key_);
}

// Opens the key if it exists and creates it otherwise, with missing keys along the path, so
// callers need not tell the two cases apart.
LONG RegKey::Create(HKEY parent, const std::u16string &path) {
  Reset();
  return RegCreateKeyExW(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
}

// Asks for the size first and then for the data. A missing value gives nullopt, while a value of
// length zero gives an empty vector.
std::optional<std::vector<BYTE>> RegKey::Binary(const char16_t *name, DWORD *type) const {
  DWORD kind = 0, size = 0;
  if (RegQueryValueExW(key_, name, nullptr, &kind, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  std::vector<BYTE> data(size);
  // If the value has grown since its size was asked for, this call fails and the value counts as
  // missing. If it has shrunk, the resize below drops the unused end.
  if (size && RegQueryValueExW(key_, name, nullptr, &kind, data.data(), &size) != ERROR_SUCCESS) return std::nullopt;
  data.resize(size);
  if (type) *type = kind;
  return data;
}

std::optional<std::u16string> RegKey::String(const char16_t *name) const {
  auto data = Binary(name);
  if (!data) return std::nullopt;
  // Works for any value type, taking the bytes as UTF-16. An odd last byte is dropped: 7 bytes
  // give 3 characters.
  std::u16string text(data->size() / 2, u'\0');
  if (!text.empty()) memcpy(text.data(), data->data(), text.size() * 2);
  // Registry text may be stored with or without its terminating null, so the text is cut at the
  // first null if there is one.
  size_t nul = text.find(u'\0');
  if (nul != std::u16string::npos) text.resize(nul);
  return text;
}

std::optional<DWORD> RegKey::Dword(const char16_t *name) const {
  auto data = Binary(name);
  // The length is checked but not the type, so a four-byte binary value is read as a number too.
  if (!data || data->size() != 4) return std::nullopt;
  DWORD value;
  memcpy(&value, data->data(), 4);
  return value;
}

std::vector<std::u16string> RegKey::MultiString(const char16_t *name) const {
  std::vector<std::u16string> out;
  auto data = Binary(name);
  if (!data) return out;
  std::u16string all(data->size() / 2, u'\0');
  if (!all.empty()) memcpy(all.data(), data->data(), all.size() * 2);
  size_t start = 0;
  while (start < all.size()) {
    size_t nul = all.find(u'\0', start);
    if (nul == std::u16string::npos) nul = all.size();
    // An empty string ends the list. For "a", null, "b", null, null, start goes 0, 2, 4, and at 4
    // the null is found at once. A list without its last null is read to its end.
    if (nul == start) break;
    out.push_back(all.substr(start, nul - start));
    start = nul + 1;
  }
  return out;
}

std::vector<std::u16string> RegKey::SubKeys() const {
  std::vector<std::u16string> out;
  for (DWORD i = 0;; ++i) {
    // A registry key name has at most 255 characters, so this holds the longest one with its null.
    WCHAR name[256];
    DWORD chars = 256;
    // An error of any kind ends the list, not just running out of keys. The names are gathered
    // first, so callers can open or change the keys while they go through the result.
    if (RegEnumKeyExW(key_, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    out.emplace_back(name, chars);
  }
  return out;
}

LONG RegKey::SetString(const char16_t *name, const std::u16string &value) const {
  // The length counts the terminating null: "RAW" is stored as 4 units, 8 bytes.
  return RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * 2));
}

LONG RegKey::SetDword(const char16_t *name, DWORD value) const {
  return RegSetValueExW(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), 4);
}

LONG RegKey::SetBinary(const char16_t *name, const std::vector<BYTE> &value) const {
  return RegSetValueExW(key_, name, 0, REG_BINARY, value.data(), static_cast<DWORD>(value.size()));
}

// Writes the form that MultiString reads, with a null after each string and one more at the end.
// An empty string inside the list would end it when read back, so callers should not pass one.
LONG RegKey::SetMultiString(const char16_t *name, const std::vector<std::u16string> &values) const {
  std::u16string all;
  for (const std::u16string &v : values) {
    all += v;
    all += u'\0';
  }
  all += u'\0';
  return RegSetValueExW(key_, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE *>(all.data()),
                        static_cast<DWORD>(all.size() * 2));
}

LONG DeleteTree(HKEY parent, const std::u16string &path) { return DeleteKeyTree(parent, path); }

// --- machine ---------------------------------------------------------------

std::u16string CurrentEnvironment() { return CurrentMachine().IsNt() ? kNtEnvironment : k9xEnvironment; }

// Returns the environment in its stored spelling, since registry paths are built from it. An empty
// result means that the name was refused and the last error is set.
std::u16string CheckEnvironment(const WCHAR *environment) {
  if (!environment || !environment[0]) return CurrentEnvironment();
  std::u16string_view name(environment, WideLength(environment));
  // Windows NT drivers are accepted on an NT machine alone, but the 9x environment is accepted on
  // both kinds.
  if (EqualsNoCase(name, kNtEnvironment) && CurrentMachine().IsNt()) return kNtEnvironment;
  if (EqualsNoCase(name, k9xEnvironment)) return k9xEnvironment;
  SetLastError(ERROR_INVALID_ENVIRONMENT);
  return std::u16string();
}

std::u16string DriverDirectory(const std::u16string &environment) {
  const Machine &m = CurrentMachine();
  // Windows 9x keeps its driver files straight in the system directory, whatever the environment.
  if (!m.IsNt()) return m.SystemDirectory();
  return m.SystemDirectory() + u"\\spool\\drivers\\" + (environment == k9xEnvironment ? u"win40" : u"w32x86");
}

// On Windows NT the version is a folder below the environment's own, such as
// "\spool\drivers\w32x86\3". On Windows 9x no version folder is added.
std::u16string DriverFileFolder(const std::u16string &environment, DWORD version) {
  std::u16string folder = DriverDirectory(environment);
  if (CurrentMachine().IsNt()) folder += u"\\" + Utf16FromUtf8(std::to_string(version));
  return folder;
}

// Newest first. FindDriver takes the first version that has the driver and DefaultDriverVersion
// takes the front, so the order matters and the list must not be empty.
std::vector<DWORD> DriverVersions(const std::u16string &environment) {
  if (environment == k9xEnvironment) return {0};
  if (CurrentMachine().settings.os == OsKind::Win2000) return {3, 2};
  return {2};
}

DWORD DefaultDriverVersion(const std::u16string &environment) { return DriverVersions(environment).front(); }

bool IsLocalServer(const WCHAR *name) {
  if (!name || !name[0]) return true;
  std::u16string_view text(name, WideLength(name));
  // Wants two backslashes and at least one character after them. A bare computer name without
  // backslashes is therefore not taken as the local server.
  if (text.size() < 3 || text.substr(0, 2) != u"\\\\") return false;
  return EqualsNoCase(text.substr(2), Utf16FromUtf8(CurrentMachine().settings.computerName));
}

bool CallerMayAdminister() {
  const Machine &m = CurrentMachine();
  // Windows 9x has no administrators, so there every caller may change the spooler.
  return !m.IsNt() || m.settings.admin;
}

// The name becomes one part of the path, so it must not hold a backslash.
std::u16string PrinterKeyPath(const std::u16string &printer) { return kPrintKey + u"\\Printers\\" + printer; }

// Gives a path such as "...\Environments\Windows NT x86\Drivers\Version-3\Generic". ReadDriver
// relies on the driver name being the last part and cuts it off to reach the version key.
std::u16string DriverKeyPath(const std::u16string &environment, DWORD version, const std::u16string &driver) {
  return kPrintKey + u"\\Environments\\" + environment + u"\\Drivers\\Version-" + Utf16FromUtf8(std::to_string(version)) + u"\\" +
         driver;
}

std::u16string MonitorKeyPath(const std::u16string &monitor) { return kPrintKey + u"\\Monitors\\" + monitor; }

// --- printers --------------------------------------------------------------

namespace {

// Fills what printers and connections have in common. A missing value gets a default instead of
// failing the read. Name and server are left to the callers, which get them in different ways.
void ReadPrinterValues(const RegKey &key, PrinterRecord *r) {
  r->share = key.String(u"Share Name").value_or(u"");
  r->port = key.String(u"Port").value_or(u"");
  r->driver = key.String(u"Printer Driver").value_or(u"");
  r->comment = key.String(u"Description").value_or(u"");
  r->location = key.String(u"Location").value_or(u"");
  r->sepFile = key.String(u"Separator File").value_or(u"");
  r->printProcessor = key.String(u"Print Processor").value_or(u"");
  r->datatype = key.String(u"Datatype").value_or(u"");
  r->parameters = key.String(u"Parameters").value_or(u"");
  r->attributes = key.Dword(u"Attributes").value_or(0);
  r->priority = key.Dword(u"Priority").value_or(1);
  r->defaultPriority = key.Dword(u"Default Priority").value_or(0);
  r->startTime = key.Dword(u"StartTime").value_or(0);
  r->untilTime = key.Dword(u"UntilTime").value_or(0);
  r->status = key.Dword(u"Status").value_or(0);
  // Timeouts are in milliseconds: 15 and 45 seconds when nothing is stored.
  r->dnsTimeout = key.Dword(u"dnsTimeout").value_or(15000);
  r->txTimeout = key.Dword(u"txTimeout").value_or(45000);
  r->devMode = key.Binary(u"Default DevMode").value_or(std::vector<BYTE>());
  // Drops a DEVMODE too short to hold its own size fields, 68 + 4 = 72 bytes, or one that claims
  // more bytes than were stored. The length test must come first, because DevModeSizeW reads up to
  // byte 71. Later users can then go by the stated size.
  if (r->devMode.size() < kSizeOffsetW + 4 || DevModeSizeW(r->devMode.data()) > r->devMode.size()) r->devMode.clear();
}

// ",,server,printer" for "\\server\printer".
std::u16string ConnectionKeyName(std::u16string_view name) {
  // Expects a name that starts with two backslashes, which are cut off and replaced by the two
  // commas. Commas stand in because a key name cannot hold backslashes.
  std::u16string out = u",," + std::u16string(name.substr(2));
  std::replace(out.begin(), out.end(), u'\\', u',');
  return out;
}

bool ReadConnection(const std::u16string &keyName, PrinterRecord *record) {
  RegKey key;
  if (key.Open(HKEY_CURRENT_USER, kConnectionsKey + u"\\" + keyName, KEY_READ) != ERROR_SUCCESS) return false;
  // ",,server,printer"
  if (keyName.size() < 5 || keyName.substr(0, 2) != u",,") return false;
  // For ",,srv,Office" the search starts at 2 and finds the comma at 5, which gives server "\\srv"
  // and name "\\srv\Office".
  size_t comma = keyName.find(u',', 2);
  if (comma == std::u16string::npos) return false;
  std::u16string server = u"\\\\" + keyName.substr(2, comma - 2);
  ReadPrinterValues(key, record);
  // A stored server value wins over the one in the key name, but the printer name below is still
  // built from the key name.
  record->server = key.String(u"Server").value_or(server);
  record->name = server + u"\\" + keyName.substr(comma + 1);
  // The record comes from a connection, so its attributes must say network and not local, whatever
  // is stored.
  record->attributes |= PRINTER_ATTRIBUTE_NETWORK;
  record->attributes &= ~PRINTER_ATTRIBUTE_LOCAL;
  return true;
}

}  // namespace

std::vector<std::u16string> LocalPrinterNames() {
  RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, kPrintKey + u"\\Printers", KEY_READ) != ERROR_SUCCESS) return {};
  std::vector<std::u16string> names;
  for (const std::u16string &child : key.SubKeys()) {
    RegKey printer;
    if (printer.Open(key.Get(), child, KEY_READ) != ERROR_SUCCESS) continue;
    // The stored name keeps the spelling given when the printer was added. The key's own name
    // serves if that value is missing.
    names.push_back(printer.String(u"Name").value_or(child));
  }
  return names;
}

// Accepts "Office", "\\BOX\Office" on computer BOX, and "\\srv\Office" for a connection of the
// current user. If it returns false, *record has not been touched.
bool ReadPrinterRecord(const std::u16string &name, PrinterRecord *record) {
  if (name.empty()) return false;
  std::u16string local = name;
  if (name.size() > 2 && name.substr(0, 2) == u"\\\\") {
    size_t slash = name.find(u'\\', 2);
    // "\\srv" alone names a server, not a printer.
    if (slash == std::u16string::npos) return false;
    std::u16string server = name.substr(0, slash);
    if (!IsLocalServer(server.c_str())) return ReadConnection(ConnectionKeyName(name), record);
    local = name.substr(slash + 1);
  }
  // A remaining backslash would lead into a subkey: "Office\PrinterDriverData" would open and be
  // taken for a printer.
  if (local.find_first_of(u"\\,") != std::u16string::npos) return false;
  RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, PrinterKeyPath(local), KEY_READ) != ERROR_SUCCESS) return false;
  *record = PrinterRecord();
  ReadPrinterValues(key, record);
  // Gives callers the stored spelling, since the key is found whatever the case of the name.
  record->name = key.String(u"Name").value_or(local);
  return true;
}

// Creates or updates a printer. It stops at the first error without undoing what it has written,
// so a caller adding a printer must remove the key itself. Server and job count are not stored, as
// they do not belong to a local printer's settings.
LONG WritePrinterRecord(const PrinterRecord &r) {
  RegKey key;
  LONG status = key.Create(HKEY_LOCAL_MACHINE, PrinterKeyPath(r.name));
  if (status != ERROR_SUCCESS) return status;
  const std::pair<const char16_t *, const std::u16string *> strings[] = {
      {u"Name", &r.name},
      {u"Share Name", &r.share},
      {u"Port", &r.port},
      {u"Printer Driver", &r.driver},
      {u"Description", &r.comment},
      {u"Location", &r.location},
      {u"Separator File", &r.sepFile},
      {u"Print Processor", &r.printProcessor},
      {u"Datatype", &r.datatype},
      {u"Parameters", &r.parameters},
  };
  for (const auto &[name, value] : strings)
    if ((status = key.SetString(name, *value)) != ERROR_SUCCESS) return status;
  const std::pair<const char16_t *, DWORD> dwords[] = {
      {u"Attributes", r.attributes}, {u"Priority", r.priority},   {u"Default Priority", r.defaultPriority},
      {u"StartTime", r.startTime},   {u"UntilTime", r.untilTime}, {u"Status", r.status},
      {u"dnsTimeout", r.dnsTimeout}, {u"txTimeout", r.txTimeout},
  };
  for (const auto &[name, value] : dwords)
    if ((status = key.SetDword(name, value)) != ERROR_SUCCESS) return status;
  // An empty DEVMODE is stored by having no value. The result of the deletion is ignored because
  // the value may not have been there.
  if (r.devMode.empty())
    RegDeleteValueW(key.Get(), u"Default DevMode");
  else if ((status = key.SetBinary(u"Default DevMode", r.devMode)) != ERROR_SUCCESS)
    return status;
  RegKey data;
  // Makes sure that a printer has the subkey for its driver's data. The data already in it is
  // kept.
  return data.Create(key.Get(), u"PrinterDriverData");
}

std::vector<PrinterRecord> Connections() {
  std::vector<PrinterRecord> out;
  RegKey key;
  if (key.Open(HKEY_CURRENT_USER, kConnectionsKey, KEY_READ) != ERROR_SUCCESS) return out;
  for (const std::u16string &child : key.SubKeys()) {
    PrinterRecord record;
    // Keys whose names do not have the form of a connection are skipped.
    if (ReadConnection(child, &record)) out.push_back(record);
  }
  return out;
}

// --- drivers ---------------------------------------------------------------

bool ReadDriver(const std::u16string &environment, DWORD version, const std::u16string &name, DriverRecord *r) {
  // A backslash would lead to a deeper key that is not a driver.
  if (name.empty() || name.find(u'\\') != std::u16string::npos) return false;
  RegKey versionKey;
  std::u16string path = DriverKeyPath(environment, version, name);
  // Opens the version key by cutting the driver name and the backslash before it from the path.
  // The parent is needed because its list of children shows how the name was spelled when stored.
  if (versionKey.Open(HKEY_LOCAL_MACHINE, path.substr(0, path.size() - name.size() - 1), KEY_READ) != ERROR_SUCCESS) return false;
  // The name as it was stored.
  std::u16string stored;
  for (const std::u16string &child : versionKey.SubKeys())
    if (EqualsNoCase(child, name)) stored = child;
  RegKey key;
  if (stored.empty() || key.Open(versionKey.Get(), stored, KEY_READ) != ERROR_SUCCESS) return false;
  std::u16string folder = DriverFileFolder(environment, version) + u"\\";
  auto file = [&](const char16_t *value) {
    // The registry holds bare file names, so the folder is put in front. An empty name stays
    // empty, or a missing help file would look like the folder itself.
    std::u16string f = key.String(value).value_or(u"");
    return f.empty() ? f : folder + f;
  };
  *r = DriverRecord();
  r->version = version;
  r->name = stored;
  r->environment = environment;
  r->driverPath = file(u"Driver");
  r->dataFile = file(u"Data File");
  r->configFile = file(u"Configuration File");
  r->helpFile = file(u"Help File");
  for (const std::u16string &f : key.MultiString(u"Dependent Files")) r->dependentFiles.push_back(folder + f);
  r->monitor = key.String(u"Monitor").value_or(u"");
  r->defaultDataType = key.String(u"Datatype").value_or(u"");
  return true;
}

// Returns the newest version that has the driver. On Windows 2000 version 3 is tried before
// version 2.
bool FindDriver(const std::u16string &environment, const std::u16string &name, DriverRecord *record) {
  if (name.empty() || name.find(u'\\') != std::u16string::npos) return false;
  for (DWORD version : DriverVersions(environment))
    if (ReadDriver(environment, version, name, record)) return true;
  return false;
}

std::vector<DriverRecord> AllDrivers() {
  std::vector<DriverRecord> out;
  // Looks through both environments on any machine, since an NT machine can hold 9x drivers as
  // well. Versions are taken from the keys found, not from DriverVersions.
  for (const std::u16string &environment : {kNtEnvironment, k9xEnvironment}) {
    RegKey drivers;
    if (drivers.Open(HKEY_LOCAL_MACHINE, kPrintKey + u"\\Environments\\" + environment + u"\\Drivers", KEY_READ) != ERROR_SUCCESS)
      continue;
    for (const std::u16string &versionKey : drivers.SubKeys()) {
      // "Version-" has 8 characters and a number must follow, so the shortest valid name has 9.
      // "Version-3" then gives 3.
      if (versionKey.size() < 9 || !EqualsNoCase(versionKey.substr(0, 8), u"Version-")) continue;
      DWORD version = static_cast<DWORD>(std::stoul(Utf8FromUtf16(versionKey.substr(8))));
      RegKey versions;
      if (versions.Open(drivers.Get(), versionKey, KEY_READ) != ERROR_SUCCESS) continue;
      for (const std::u16string &name : versions.SubKeys()) {
        DriverRecord record;
        if (ReadDriver(environment, version, name, &record)) out.push_back(record);
      }
    }
  }
  return out;
}

// --- monitors and ports ----------------------------------------------------

namespace {

// A port's key name: registry key names cannot hold its backslashes.
std::u16string PortKeyName(std::u16string name) {
  std::replace(name.begin(), name.end(), u'\\', u',');
  return name;
}

// Undoes PortKeyName: "\\srv\queue" is stored as ",,srv,queue" and comes back unchanged. This
// holds because AddLocalPort refuses names with commas of their own.
std::u16string PortName(std::u16string keyName) {
  std::replace(keyName.begin(), keyName.end(), u',', u'\\');
  return keyName;
}

// Writes what Ports reads back. The first error is kept and the later steps are skipped.
LONG WritePortKey(HKEY monitor, const std::u16string &name, DWORD type) {
  RegKey port;
  LONG status = port.Create(monitor, u"Ports\\" + PortKeyName(name));
  if (status == ERROR_SUCCESS) status = port.SetString(u"Description", kLocalMonitor);
  if (status == ERROR_SUCCESS) status = port.SetDword(u"Type", type);
  return status;
}

}  // namespace

// Gives a new registry the local monitor and its standard ports. Monitors and AddLocalPort call it
// first, so neither needs to care whether the key exists yet.
void EnsureDefaults() {
  std::call_once(g_reloadHook, [] { OnMachineReload([] { g_defaultsChecked = false; }); });
  if (g_defaultsChecked.exchange(true)) return;
  RegKey existing;
  // An existing monitor key means that the defaults were written before. They are not written
  // again, so a port removed since then does not come back.
  if (existing.Open(HKEY_LOCAL_MACHINE, MonitorKeyPath(kLocalMonitor), KEY_READ) == ERROR_SUCCESS) return;
  RegKey monitor;
  if (monitor.Create(HKEY_LOCAL_MACHINE, MonitorKeyPath(kLocalMonitor)) != ERROR_SUCCESS) {
    g_defaultsChecked = false;  // try again once someone may write
    return;
  }
  monitor.SetString(u"Driver", CurrentMachine().settings.os == OsKind::Win2000 ? u"localspl.dll" : u"localmon.dll");
  const struct {
    const char16_t *name;
    DWORD type;
  } ports[] = {{u"LPT1:", PORT_TYPE_WRITE | PORT_TYPE_READ}, {u"LPT2:", PORT_TYPE_WRITE | PORT_TYPE_READ},
               {u"LPT3:", PORT_TYPE_WRITE | PORT_TYPE_READ}, {u"COM1:", PORT_TYPE_WRITE | PORT_TYPE_READ},
               {u"COM2:", PORT_TYPE_WRITE | PORT_TYPE_READ}, {u"COM3:", PORT_TYPE_WRITE | PORT_TYPE_READ},
               {u"COM4:", PORT_TYPE_WRITE | PORT_TYPE_READ}, {u"FILE:", PORT_TYPE_WRITE}};
  for (const auto &p : ports) WritePortKey(monitor.Get(), p.name, p.type);
}

LONG AddLocalPort(const std::u16string &name) {
  // A comma would turn into a backslash when the name is read back, and port lists are split at
  // commas.
  if (name.empty() || name.find(u',') != std::u16string::npos) return ERROR_INVALID_PARAMETER;
  // Creates the monitor key if need be, as the open below does not.
  EnsureDefaults();
  RegKey monitor;
  LONG status = monitor.Open(HKEY_LOCAL_MACHINE, MonitorKeyPath(kLocalMonitor), KEY_ALL_ACCESS);
  return status == ERROR_SUCCESS ? WritePortKey(monitor.Get(), name, PORT_TYPE_WRITE) : status;
}

std::vector<MonitorRecord> Monitors() {
  EnsureDefaults();
  std::vector<MonitorRecord> out;
  RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, kPrintKey + u"\\Monitors", KEY_READ) != ERROR_SUCCESS) return out;
  for (const std::u16string &name : key.SubKeys()) {
    RegKey monitor;
    if (monitor.Open(key.Get(), name, KEY_READ) != ERROR_SUCCESS) continue;
    // The monitor's own name is its key name. It is listed even if it has no driver value, with an
    // empty DLL name.
    out.push_back({name, CurrentEnvironment(), monitor.String(u"Driver").value_or(u"")});
  }
  return out;
}

// Lists the ports stored in the registry first and then those offered by monitor DLLs. A port
// without a description shows its monitor's name.
std::vector<PortRecord> Ports() {
  std::vector<PortRecord> out;
  for (const MonitorRecord &m : Monitors()) {
    RegKey ports;
    if (ports.Open(HKEY_LOCAL_MACHINE, MonitorKeyPath(m.name) + u"\\Ports", KEY_READ) != ERROR_SUCCESS) continue;
    for (const std::u16string &keyName : ports.SubKeys()) {
      RegKey port;
      if (port.Open(ports.Get(), keyName, KEY_READ) != ERROR_SUCCESS) continue;
      out.push_back({PortName(keyName), m.name, port.String(u"Description").value_or(m.name),
                     port.Dword(u"Type").value_or(PORT_TYPE_WRITE)});
    }
  }
  // The ports a monitor DLL offers itself.
  for (const MonitorRecord &m : Monitors()) {
    // The local monitor's ports were already read from the registry above.
    if (IsLocalMonitorDll(m.dll)) continue;
    for (const std::u16string &name : MonitorDllPorts(m.name, m.dll)) {
      // The registry entry wins when both have the port, as it carries a stored description and
      // type.
      if (std::any_of(out.begin(), out.end(), [&](const PortRecord &p) { return EqualsNoCase(p.name, name); })) continue;
      out.push_back({name, m.name, m.name, PORT_TYPE_WRITE | PORT_TYPE_READ});
    }
  }
  return out;
}

// --- handles ---------------------------------------------------------------

bool SpoolerAnswers() {
  if (SpoolerServiceRunning()) return true;
  // Sets the last error as well, so callers just return their own failure value.
  return Fail(RPC_S_SERVER_UNAVAILABLE, false);
}

// Common entry check for calls on a printer handle. It tests the spooler first, then the kind of
// handle, then whether it is a server handle where a printer is needed, and last whether the
// printer was deleted through it. The returned reference keeps the object alive during the call.
std::shared_ptr<PrinterHandle> PrinterFromHandle(HANDLE handle, bool allowServer) {
  if (!SpoolerAnswers()) return nullptr;
  auto printer = ReferenceHandleAs<PrinterHandle>(handle);
  if (!printer) return nullptr;
  if (printer->server && !allowServer) return Fail(ERROR_INVALID_HANDLE, nullptr);
  if (printer->deleted) return Fail(ERROR_PRINTER_DELETED, nullptr);
  return printer;
}

// --- text and DEVMODE ------------------------------------------------------

std::u16string Wide(const char *ansi) { return ansi ? Utf16FromAnsi(ansi) : std::u16string(); }
// Null becomes an empty string in both overloads, so callers who must tell the two apart test the
// pointer themselves.
std::u16string Wide(const WCHAR *wide) { return wide ? std::u16string(wide, WideLength(wide)) : std::u16string(); }
std::string Ansi(const std::u16string &wide) { return AnsiFromUtf16(wide); }

// Whole length: public part plus private driver data, for example 220 + 100 = 320. The memory must
// hold at least 72 bytes, since the two sizes are at 68 and 70. Null counts as length 0.
size_t DevModeSizeW(const void *devMode) {
  if (!devMode) return 0;
  return static_cast<size_t>(ReadWord(devMode, kSizeOffsetW)) + ReadWord(devMode, kSizeOffsetW + 2);
}

size_t DevModeSizeA(const void *devMode) {
  if (!devMode) return 0;
  return static_cast<size_t>(ReadWord(devMode, kSizeOffsetA)) + ReadWord(devMode, kSizeOffsetA + 2);
}

namespace {

// A fixed 32-character name field.
void NameWFromA(const BYTE *a, BYTE *w) {
  // A full field may have no terminating null, so the search stops at 32 characters.
  size_t n = strnlen(reinterpret_cast<const char *>(a), kDeviceNameChars);
  std::u16string text = Utf16FromAnsi(std::string_view(reinterpret_cast<const char *>(a), n));
  // Leaves room for a null: at most 31 characters are kept, and the memset clears the rest of the
  // field.
  text.resize(std::min(text.size(), kDeviceNameChars - 1));
  memset(w, 0, 2 * kDeviceNameChars);
  memcpy(w, text.data(), 2 * text.size());
}

void NameAFromW(const BYTE *w, BYTE *a) {
  std::u16string text(kDeviceNameChars, u'\0');
  memcpy(text.data(), w, 2 * kDeviceNameChars);
  // Takes the whole field when no null is found in it.
  text.resize(text.find(u'\0') == std::u16string::npos ? kDeviceNameChars : text.find(u'\0'));
  std::string ansi = AnsiFromUtf16(text);
  // Cut after the conversion, because one wide character can need more than one ANSI byte.
  ansi.resize(std::min(ansi.size(), kDeviceNameChars - 1));
  memset(a, 0, kDeviceNameChars);
  memcpy(a, ansi.data(), ansi.size());
}

}  // namespace

// Rebuilds the structure in five pieces: name, fixed fields, form name, the rest with the driver's
// private data, and the corrected size. The result is empty if the input ends before the form name
// does, so structures without that field are not converted.
std::vector<BYTE> DevModeWFromA(const void *devModeA) {
  const BYTE *a = static_cast<const BYTE *>(devModeA);
  size_t size = ReadWord(a, kSizeOffsetA), extra = ReadWord(a, kSizeOffsetA + 2);
  if (size < kAfterFormNameA) return {};
  // Both names grow by 32 bytes, 64 together. An ANSI structure of 156 bytes with 100 private
  // bytes becomes 220 + 100 = 320.
  std::vector<BYTE> w(size + 2 * kDeviceNameChars + extra);
  NameWFromA(a, w.data());
  // Moves the 38 bytes between the two names, from 32 to 64, which puts their end at 102, where
  // the wide form name begins.
  memcpy(w.data() + 2 * kDeviceNameChars, a + kDeviceNameChars, kFormNameOffsetA - kDeviceNameChars);
  NameWFromA(a + kFormNameOffsetA, w.data() + kFormNameOffsetW);
  // In the same example 156 - 102 + 100 = 154 bytes go to offset 166 and end at 320. The private
  // data is copied byte for byte, as its layout belongs to the driver.
  memcpy(w.data() + kAfterFormNameW, a + kAfterFormNameA, size - kAfterFormNameA + extra);
  // The block copy above brought the ANSI size along, so it is replaced. The private size next to
  // it stays right.
  WriteWord(w.data(), kSizeOffsetW, static_cast<WORD>(size + 2 * kDeviceNameChars));
  return w;
}

std::vector<BYTE> DevModeAFromW(const std::vector<BYTE> &w) {
  // The vector must reach past the form name before the size fields in it are read.
  if (w.size() < kAfterFormNameW) return {};
  size_t size = ReadWord(w.data(), kSizeOffsetW), extra = ReadWord(w.data(), kSizeOffsetW + 2);
  // Keeps the subtractions below from wrapping round and the copies within the vector. 220 + 100
  // passes for a vector of 320 bytes, but not for one of 319.
  if (size < kAfterFormNameW || size + extra > w.size()) return {};
  std::vector<BYTE> a(size - 2 * kDeviceNameChars + extra);
  NameAFromW(w.data(), a.data());
  memcpy(a.data() + kDeviceNameChars, w.data() + 2 * kDeviceNameChars, kFormNameOffsetA - kDeviceNameChars);
  NameAFromW(w.data() + kFormNameOffsetW, a.data() + kFormNameOffsetA);
  memcpy(a.data() + kAfterFormNameA, w.data() + kAfterFormNameW, size - kAfterFormNameW + extra);
  WriteWord(a.data(), kSizeOffsetA, static_cast<WORD>(size - 2 * kDeviceNameChars));
  return a;
}

// --- packer ----------------------------------------------------------------

void *Packer::Reserve(size_t bytes, size_t alignment) {
  // Rounds up to the next multiple: 13 with alignment 4 becomes 16. The alignment must not be 0.
  end_ = (end_ + alignment - 1) / alignment * alignment;
  // When not writing, it returns null but still moves the end. A caller can thus run the same code
  // to measure and to write, and both runs arrive at the same length.
  void *at = Writing() ? buffer_ + end_ : nullptr;
  end_ += bytes;
  return at;
}

LPWSTR Packer::Put(const std::u16string &text) {
  // Room for the text and its null, so "RAW" takes 8 bytes here and 4 in the ANSI form.
  auto *at = static_cast<WCHAR *>(Reserve((text.size() + 1) * 2, 2));
  if (at) memcpy(at, text.c_str(), (text.size() + 1) * 2);
  return at;
}

LPSTR Packer::Put(const std::string &text) {
  auto *at = static_cast<char *>(Reserve(text.size() + 1, 1));
  if (at) memcpy(at, text.c_str(), text.size() + 1);
  return at;
}

LPWSTR Packer::PutMulti(const std::vector<std::u16string> &texts) {
  std::u16string all;
  for (const std::u16string &t : texts) all += t + u'\0';
  // An empty list still needs two nulls: this one and the one that c_str supplies below.
  if (texts.empty()) all += u'\0';
  // The extra unit is the null that closes the list. "a" and "b" take 5 units: two letters, their
  // two nulls and the closing one.
  auto *at = static_cast<WCHAR *>(Reserve((all.size() + 1) * 2, 2));
  if (at) memcpy(at, all.c_str(), (all.size() + 1) * 2);
  return at;
}

LPSTR Packer::PutMulti(const std::vector<std::string> &texts) {
  std::string all;
  for (const std::string &t : texts) all += t + '\0';
  if (texts.empty()) all += '\0';
  auto *at = static_cast<char *>(Reserve(all.size() + 1, 1));
  if (at) memcpy(at, all.c_str(), all.size() + 1);
  return at;
}

// The caller names the alignment, since bytes alone do not show what structure they hold. An empty
// vector copies nothing but may still move the end to the next aligned place.
void *Packer::PutBytes(const std::vector<BYTE> &bytes, size_t alignment) {
  void *at = Reserve(bytes.size(), alignment);
  if (at && !bytes.empty()) memcpy(at, bytes.data(), bytes.size());
  return at;
}

}  // namespace quiv::spool
