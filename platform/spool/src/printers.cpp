// Printers: OpenPrinter, ClosePrinter, AddPrinter, DeletePrinter,
// GetPrinter, SetPrinter, EnumPrinters.

#include <algorithm>
#include <cstring>
#include <type_traits>

#include <winddiui.h>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/machine.h"
#include "quiv/kernel/unicode.h"
#include "quiv/spool/driver_ui.h"
#include "quiv/spool/job_table.h"
#include "quiv/spool/jobs.h"
#include "quiv/spool/spool_store.h"

using namespace quiv;
using namespace quiv::spool;

namespace {

// Counted in UTF-16 units without the terminating null. ValidPrinterName applies it when a printer
// is added, so a name of exactly 220 units still passes.
constexpr size_t kMaxPrinterName = 220;
// Bit of PrinterRecord::status that the pause and resume commands set and clear. It is stored with
// the record, so a paused printer is still paused when the record is read again.
constexpr DWORD kStatusPaused = 0x00000001;

// Picks the ANSI or wide structure for each level, so that one template body can fill both. This
// works because the two forms have the same member names and differ in the type of their text
// pointers.
template <bool W>
struct Info {
  using Info1 = std::conditional_t<W, PRINTER_INFO_1W, PRINTER_INFO_1A>;
  using Info2 = std::conditional_t<W, PRINTER_INFO_2W, PRINTER_INFO_2A>;
  using Info4 = std::conditional_t<W, PRINTER_INFO_4W, PRINTER_INFO_4A>;
  using Info5 = std::conditional_t<W, PRINTER_INFO_5W, PRINTER_INFO_5A>;
};

// Size of one record of the level, 0 for a level there is none of.
template <bool W>
size_t InfoSize(DWORD level) {
  using T = Info<W>;
  switch (level) {
    case 1:
      return sizeof(typename T::Info1);
    case 2:
      return sizeof(typename T::Info2);
    case 4:
      return sizeof(typename T::Info4);
    case 5:
      return sizeof(typename T::Info5);
    default:
      // Callers use this 0 as the test for a level that is not supported, and must make that test
      // before packing.
      return 0;
  }
}

// Writes record number slot of the given level.
template <bool W>
void FillPrinter(Packer &p, size_t slot, DWORD level, const PrinterRecord &r) {
  using T = Info<W>;
  // Both helpers convert to the caller's character set first and then hand the text to the packer,
  // which returns the pointer to store in the record. That pointer is null while the packer is
  // just measuring.
  auto text = [&](const std::u16string &s) { return p.Put(TextFor<W>(s)); };
  auto optional = [&](const std::u16string &s) { return p.PutOptional(TextFor<W>(s)); };
  switch (level) {
    case 1:
      PackRecord<typename T::Info1>(p, slot, [&](typename T::Info1 &info) {
        info.Flags = PRINTER_ENUM_ICON8;
        // The three parts are joined even when one is empty: "Office" with driver "Generic" and no
        // location gives "Office,Generic,".
        info.pDescription = text(r.name + u"," + r.driver + u"," + r.location);
        info.pName = text(r.name);
        info.pComment = text(r.comment);
      });
      break;
    case 2:
      PackRecord<typename T::Info2>(p, slot, [&](typename T::Info2 &info) {
        // A local printer has an empty server, so this field goes through the optional form, while
        // the other texts of this level are written even when empty.
        info.pServerName = optional(r.server);
        info.pPrinterName = text(r.name);
        info.pShareName = text(r.share);
        info.pPortName = text(r.port);
        info.pDriverName = text(r.driver);
        info.pComment = text(r.comment);
        info.pLocation = text(r.location);
        // The record keeps the DEVMODE in wide form whatever the caller's character set, so the
        // conversion is chosen here by W.
        info.pDevMode = PutDevMode<W>(p, r.devMode);
        info.pSepFile = text(r.sepFile);
        info.pPrintProcessor = text(r.printProcessor);
        info.pDatatype = text(r.datatype);
        info.pParameters = text(r.parameters);
        info.Attributes = r.attributes;
        info.Priority = r.priority;
        info.DefaultPriority = r.defaultPriority;
        info.StartTime = r.startTime;
        info.UntilTime = r.untilTime;
        info.Status = r.status;
        // This count does not come from the registry. PackPrinters sets it just before packing.
        info.cJobs = r.jobs;
      });
      break;
    case 4:
      PackRecord<typename T::Info4>(p, slot, [&](typename T::Info4 &info) {
        info.pPrinterName = text(r.name);
        info.pServerName = optional(r.server);
        info.Attributes = r.attributes;
      });
      break;
    // Level 5 shares the default branch, so an unknown level would be written as level 5.
    // GetPrinterCore and EnumPrintersCore reject such levels with InfoSize before they get here.
    default:
      PackRecord<typename T::Info5>(p, slot, [&](typename T::Info5 &info) {
        info.pPrinterName = text(r.name);
        info.pPortName = text(r.port);
        info.Attributes = r.attributes;
        info.DeviceNotSelectedTimeout = r.dnsTimeout;
        info.TransmissionRetryTimeout = r.txTimeout;
      });
  }
}

// Takes the records by value because it writes job counts into them. The size of the record array
// is passed on separately from the texts, which the packer places as FillPrinter asks for them.
template <bool W>
BOOL PackPrinters(std::vector<PrinterRecord> records, DWORD level, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded) {
  // Level 2 is the one level that reports a job count, so the job table is left alone for the
  // others. Records with a server are connections and keep the count they came with.
  if (level == 2)
    for (PrinterRecord &r : records)
      if (r.server.empty()) r.jobs = JobTable::Instance().CountForPrinter(r.name);
  return PackRecords(buffer, cbBuf, pcbNeeded, records.size() * InfoSize<W>(level), [&](Packer &p) {
    for (size_t i = 0; i < records.size(); ++i) FillPrinter<W>(p, i, level, records[i]);
  });
}

// Access a caller asks for, with generic rights mapped.
ACCESS_MASK MapAccess(ACCESS_MASK access, bool server) {
  // A caller that asks for nothing still gets the basic right, so OpenPrinter without defaults
  // gives a handle fit for printing but not for changing the printer.
  if (access == 0) return server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE;
  if (access & GENERIC_ALL) access |= server ? (SERVER_ACCESS_ADMINISTER | SERVER_ACCESS_ENUMERATE) : PRINTER_ALL_ACCESS;
  if (access & (GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE)) access |= server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE;
  // Asking for the maximum does not by itself make an open fail: the administrator rights are
  // added just for a caller who may have them, so the check in OpenPrinterCore then passes.
  if (access & MAXIMUM_ALLOWED) {
    access |= server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE;
    if (CallerMayAdminister()) access |= server ? SERVER_ACCESS_ADMINISTER : PRINTER_ALL_ACCESS;
  }
  // The generic bits are dropped once translated, so that later tests on a handle's access see
  // specific rights alone.
  return access & ~(GENERIC_ALL | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | MAXIMUM_ALLOWED);
}

// Tells whether the mapped rights include one that changes the object. Use or enumerate alone
// gives false, while a single bit such as DELETE on a printer is enough for true. It expects the
// result of MapAccess, since it does not look at generic bits.
bool NeedsAdministrator(ACCESS_MASK access, bool server) {
  ACCESS_MASK admin = server ? SERVER_ACCESS_ADMINISTER : (PRINTER_ACCESS_ADMINISTER | DELETE | WRITE_DAC | WRITE_OWNER);
  return (access & admin) != 0;
}

// Looks at the rights granted when the handle was opened, not at who calls now. A handle opened
// for use alone is therefore refused even for an administrator.
bool MayAdminister(const PrinterHandle &h) { return (h.access & PRINTER_ACCESS_ADMINISTER) != 0; }

// A backslash would split the registry path built from the name, and a comma ends the printer name
// in the WIN.INI device line. ReadPrinterRecord refuses both characters too, so a printer stored
// under such a name could not be found again.
bool ValidPrinterName(const std::u16string &name) {
  return !name.empty() && name.size() <= kMaxPrinterName && name.find_first_of(u"\\,") == std::u16string::npos;
}

// Every port of a comma-separated list must exist.
bool PortsExist(const std::u16string &list) {
  if (list.empty()) return false;
  // Fetched once before the loop, because Ports walks the registry and asks monitor DLLs.
  std::vector<PortRecord> ports = Ports();
  size_t start = 0;
  // The test is <= so that an empty last item is still looked at: "LPT1:," has length 6, start
  // becomes 6 after the comma, and the empty item makes the list invalid. For "LPT1:,COM1:" start
  // goes 0, 6, 12 and the loop ends past length 11. Blanks around a name are not trimmed.
  while (start <= list.size()) {
    size_t comma = list.find(u',', start);
    if (comma == std::u16string::npos) comma = list.size();
    std::u16string_view one(list.data() + start, comma - start);
    if (one.empty() || std::none_of(ports.begin(), ports.end(), [&](const PortRecord &p) { return EqualsNoCase(p.name, one); }))
      return false;
    start = comma + 1;
  }
  return true;
}

// The length comes from the structure itself, its public part plus the driver's private part, so
// the caller's memory must hold that many bytes. Null gives an empty vector, which stands for no
// DEVMODE.
std::vector<BYTE> CopyDevModeW(const void *devMode) {
  size_t size = DevModeSizeW(devMode);
  const BYTE *bytes = static_cast<const BYTE *>(devMode);
  return size ? std::vector<BYTE>(bytes, bytes + size) : std::vector<BYTE>();
}

// A PRINTER_INFO_2 in wide form.
struct Info2Fields {
  std::u16string name, share, port, driver, comment, location, sepFile, printProcessor, datatype, parameters;
  // These flags keep a null pointer apart from an empty string. SetPrinter leaves a field alone
  // for null but clears several of them for an empty string.
  bool hasName = false, hasShare = false, hasPort = false, hasDriver = false, hasComment = false, hasLocation = false,
       hasSepFile = false, hasPrintProcessor = false, hasDatatype = false, hasParameters = false;
  // Wide form, empty when the caller gave none. There is no flag for it, so SetPrinter can replace
  // a stored DEVMODE but not remove it.
  std::vector<BYTE> devMode;
  DWORD attributes = 0, priority = 0, defaultPriority = 0, startTime = 0, untilTime = 0;
};

// Copies everything out of the caller's structure, so the cores below work on wide text and need
// no second version for ANSI. The server name, status and job count are not taken, so a caller
// cannot change them this way.
template <class Info2>
Info2Fields FieldsOf(const Info2 &info) {
  Info2Fields f;
  // The pointer type is deduced, so the same lambda calls the ANSI or the wide overload of Wide.
  auto take = [](auto *text, std::u16string *out, bool *has) {
    *has = text != nullptr;
    if (text) *out = Wide(text);
  };
  take(info.pPrinterName, &f.name, &f.hasName);
  take(info.pShareName, &f.share, &f.hasShare);
  take(info.pPortName, &f.port, &f.hasPort);
  take(info.pDriverName, &f.driver, &f.hasDriver);
  take(info.pComment, &f.comment, &f.hasComment);
  take(info.pLocation, &f.location, &f.hasLocation);
  take(info.pSepFile, &f.sepFile, &f.hasSepFile);
  take(info.pPrintProcessor, &f.printProcessor, &f.hasPrintProcessor);
  take(info.pDatatype, &f.datatype, &f.hasDatatype);
  take(info.pParameters, &f.parameters, &f.hasParameters);
  if (info.pDevMode) {
    // A wide DEVMODE is copied as it is. An ANSI one has shorter name fields and must be rebuilt
    // with other offsets.
    if constexpr (std::is_same_v<Info2, PRINTER_INFO_2W>)
      f.devMode = CopyDevModeW(info.pDevMode);
    else
      f.devMode = DevModeWFromA(info.pDevMode);
  }
  f.attributes = info.Attributes;
  f.priority = info.Priority;
  f.defaultPriority = info.DefaultPriority;
  f.startTime = info.StartTime;
  f.untilTime = info.UntilTime;
  return f;
}

HANDLE InsertPrinterHandle(std::shared_ptr<PrinterHandle> handle) { return InsertHandle(std::move(handle)); }

}  // namespace

// --- open and close --------------------------------------------------------

namespace {

// Shared body of both OpenPrinter forms. It decides between server and printer, maps the access,
// checks it, and looks the printer up before a handle is made, so a failed open leaves null in
// *phPrinter.
BOOL OpenPrinterCore(const std::u16string &name, bool hasName, LPHANDLE phPrinter, ACCESS_MASK desired,
                     const std::u16string &datatype, std::vector<BYTE> devMode) {
  if (!SpoolerAnswers()) return FALSE;
  if (!phPrinter) return Fail(ERROR_INVALID_PARAMETER);
  *phPrinter = nullptr;
  auto handle = std::make_shared<PrinterHandle>();
  // No name, an empty name or this computer's own name opens the server. On a computer called BOX,
  // "\\BOX" is the server, but "\\BOX\Office" is a printer because IsLocalServer compares the
  // whole rest of the name.
  handle->server = !hasName || name.empty() || IsLocalServer(name.c_str());
  handle->access = MapAccess(desired, handle->server);
  // Windows 9x has no printer security: every handle may change the printer.
  if (!CurrentMachine().IsNt()) handle->access |= handle->server ? SERVER_ACCESS_ADMINISTER : PRINTER_ALL_ACCESS;
  // Must follow the mapping, as generic rights show what they need only once translated. On
  // Windows 9x the rights added above do not lead to a refusal, since CallerMayAdminister is true
  // there.
  if (NeedsAdministrator(handle->access, handle->server) && !CallerMayAdminister()) return Fail(ERROR_ACCESS_DENIED);
  if (!handle->server) {
    PrinterRecord record;
    if (!ReadPrinterRecord(name, &record)) return Fail(ERROR_INVALID_PRINTER_NAME);
    // The handle keeps the name as the record gives it, not as the caller typed it, and no copy of
    // the settings. Later calls read the record again by this name and so see changes made through
    // other handles.
    handle->printer = record.name;
  }
  handle->datatype = datatype;
  handle->devMode = std::move(devMode);
  HANDLE h = InsertPrinterHandle(std::move(handle));
  if (!h) return FALSE;
  *phPrinter = h;
  return TRUE;
}

}  // namespace

// Wide turns null into an empty string, so whether a name was given is passed beside it.
BOOL WINAPI OpenPrinterW(LPCWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
  return Guarded(FALSE, [&] {
    return OpenPrinterCore(Wide(pPrinterName), pPrinterName != nullptr, phPrinter, pDefault ? pDefault->DesiredAccess : 0,
                           pDefault ? Wide(pDefault->pDatatype) : std::u16string(),
                           pDefault ? CopyDevModeW(pDefault->pDevMode) : std::vector<BYTE>());
  });
}

BOOL WINAPI OpenPrinterA(LPCSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA pDefault) {
  // Unlike CopyDevModeW, DevModeWFromA reads its argument without a null test, so pDevMode is
  // tested here first.
  return Guarded(FALSE, [&] {
    return OpenPrinterCore(Wide(pPrinterName), pPrinterName != nullptr, phPrinter, pDefault ? pDefault->DesiredAccess : 0,
                           pDefault ? Wide(pDefault->pDatatype) : std::u16string(),
                           pDefault && pDefault->pDevMode ? DevModeWFromA(pDefault->pDevMode) : std::vector<BYTE>());
  });
}

BOOL WINAPI ClosePrinter(HANDLE hPrinter) {
  return Guarded(FALSE, [&] {
    if (!SpoolerAnswers()) return FALSE;
    // This reference keeps the object alive while its document is ended, even if another thread
    // removes the handle meanwhile.
    auto handle = ReferenceHandleAs<PrinterHandle>(hPrinter);
    if (!handle) return FALSE;
    // A document still open is ended, so that nothing written is lost.
    EndDocumentOnClose(*handle);
    // Comes last, so the document is ended while the handle is still in the table.
    return RemoveHandle(hPrinter) ? TRUE : FALSE;
  });
}

// --- add and delete --------------------------------------------------------

namespace {

// Shared body of both AddPrinter forms. The checks run from server and level to rights, name,
// driver, port and share, and the first that fails decides the error. Nothing is written until
// they have passed. A null f means that the caller passed no structure.
HANDLE AddPrinterCore(const WCHAR *server, DWORD level, const Info2Fields *f) {
  if (!SpoolerAnswers()) return nullptr;
  if (!IsLocalServer(server)) return Fail(ERROR_INVALID_NAME, nullptr);
  if (level != 2) return Fail(ERROR_INVALID_LEVEL, nullptr);
  if (!f) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  if (!CallerMayAdminister()) return Fail(ERROR_ACCESS_DENIED, nullptr);
  if (!ValidPrinterName(f->name)) return Fail(ERROR_INVALID_PRINTER_NAME, nullptr);
  PrinterRecord existing;
  // Registry keys ignore case, so "office" is refused when "Office" exists.
  if (ReadPrinterRecord(f->name, &existing)) return Fail(ERROR_PRINTER_ALREADY_EXISTS, nullptr);
  DriverRecord driver;
  if (!FindDriver(CurrentEnvironment(), f->driver, &driver)) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER, nullptr);
  if (!PortsExist(f->port)) return Fail(ERROR_UNKNOWN_PORT, nullptr);
  // A shared printer needs a name to be shared under. A share name without the shared attribute is
  // accepted and stored.
  if ((f->attributes & PRINTER_ATTRIBUTE_SHARED) && f->share.empty()) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  PrinterRecord r;
  r.name = f->name;
  r.share = f->share;
  r.port = f->port;
  // Takes the spelling under which the driver is registered, not the caller's.
  r.driver = driver.name;
  r.comment = f->comment;
  r.location = f->location;
  r.sepFile = f->sepFile;
  // Print processor and data type are not left empty. SetPrinterCore keeps to this by ignoring
  // empty strings for both.
  r.printProcessor = f->printProcessor.empty() ? u"WinPrint" : f->printProcessor;
  r.datatype = f->datatype.empty() ? u"RAW" : f->datatype;
  r.parameters = f->parameters;
  // A printer kept under the machine's key is local by definition, whatever the caller says.
  // Shared and network, 0x08 | 0x10 = 0x18, becomes shared and local, 0x48.
  r.attributes = (f->attributes & ~PRINTER_ATTRIBUTE_NETWORK) | PRINTER_ATTRIBUTE_LOCAL;
  // Priority 0 means not given and becomes 1, which is also what a record without the value reads
  // as.
  r.priority = f->priority ? f->priority : 1;
  r.defaultPriority = f->defaultPriority;
  r.startTime = f->startTime;
  r.untilTime = f->untilTime;
  r.devMode = f->devMode;
  LONG status = WritePrinterRecord(r);
  if (status != ERROR_SUCCESS) {
    // WritePrinterRecord stops at its first error and may leave a key with some of its values.
    // Without this removal LocalPrinterNames would list the half-made printer.
    DeleteTree(HKEY_LOCAL_MACHINE, PrinterKeyPath(r.name));
    return Fail(static_cast<DWORD>(status), nullptr);
  }
  // Sent after the record is stored, so whoever handles the event can already read the printer.
  SendPrinterEvent(r.name, PRINTER_EVENT_INITIALIZE);
  auto handle = std::make_shared<PrinterHandle>();
  handle->printer = r.name;
  // No mapping is needed here, since the caller has passed the administrator check above.
  handle->access = PRINTER_ALL_ACCESS;
  return InsertPrinterHandle(std::move(handle));
}

}  // namespace

HANDLE WINAPI AddPrinterW(LPCWSTR pName, DWORD Level, LPBYTE pPrinter) {
  return Guarded<HANDLE>(nullptr, [&]() -> HANDLE {
    Info2Fields f;
    // The cast is valid for level 2 alone, as other levels have other layouts. For those f stays
    // empty and AddPrinterCore refuses the level before it looks at f.
    if (pPrinter && Level == 2) f = FieldsOf(*reinterpret_cast<const PRINTER_INFO_2W *>(pPrinter));
    return AddPrinterCore(pName, Level, pPrinter ? &f : nullptr);
  });
}

HANDLE WINAPI AddPrinterA(LPCSTR pName, DWORD Level, LPBYTE pPrinter) {
  return Guarded<HANDLE>(nullptr, [&]() -> HANDLE {
    Info2Fields f;
    if (pPrinter && Level == 2) f = FieldsOf(*reinterpret_cast<const PRINTER_INFO_2A *>(pPrinter));
    // Kept in a local variable because the core gets a pointer into it. A null name is passed on
    // as null.
    std::u16string server = Wide(pName);
    return AddPrinterCore(pName ? server.c_str() : nullptr, Level, pPrinter ? &f : nullptr);
  });
}

BOOL WINAPI DeletePrinter(HANDLE hPrinter) {
  return Guarded(FALSE, [&] {
    auto h = PrinterFromHandle(hPrinter);
    if (!h) return FALSE;
    PrinterRecord record;
    // The printer may have been deleted through another handle since this one was opened, so the
    // record is read again.
    if (!ReadPrinterRecord(h->printer, &record)) return Fail(ERROR_PRINTER_DELETED);
    // Either right is enough to delete. A record with a server is a connection, which is not
    // deleted through this call.
    if (!(h->access & (PRINTER_ACCESS_ADMINISTER | DELETE)) || !record.server.empty()) return Fail(ERROR_ACCESS_DENIED);
    DWORD status = DeletePrinterWhenDone(record.name);
    if (status != ERROR_SUCCESS) return Fail(status);
    // From now on PrinterFromHandle refuses this handle with ERROR_PRINTER_DELETED. ClosePrinter
    // looks handles up without that check, so the caller can still close it.
    h->deleted = true;
    return TRUE;
  });
}

// --- get and set -----------------------------------------------------------

namespace {

template <bool W>
BOOL GetPrinterCore(HANDLE hPrinter, DWORD level, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded) {
  auto h = PrinterFromHandle(hPrinter);
  if (!h) return FALSE;
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  // Needed before packing, because FillPrinter has no branch for a wrong level.
  if (!InfoSize<W>(level)) return Fail(ERROR_INVALID_LEVEL);
  PrinterRecord record;
  if (!ReadPrinterRecord(h->printer, &record)) return Fail(ERROR_PRINTER_DELETED);
  return PackPrinters<W>({record}, level, buffer, cbBuf, pcbNeeded);
}

// Reads the record, changes the copy and writes it back whole. f2 holds real data for level 2 with
// command 0, raw is the caller's buffer, and wide tells how to read raw at levels 4 and 5. A
// request refused by one of the checks leaves the stored record as it was.
BOOL SetPrinterCore(HANDLE hPrinter, DWORD level, const Info2Fields *f2, const BYTE *raw, DWORD command, bool wide) {
  auto h = PrinterFromHandle(hPrinter);
  if (!h) return FALSE;
  if (!MayAdminister(*h)) return Fail(ERROR_ACCESS_DENIED);
  PrinterRecord r;
  if (!ReadPrinterRecord(h->printer, &r)) return Fail(ERROR_PRINTER_DELETED);
  // Connections can be read here but not changed, since their settings belong to another computer.
  if (!r.server.empty()) return Fail(ERROR_ACCESS_DENIED);
  if (command != 0) {
    // A command goes with level 0, where raw is not a printer structure.
    if (level != 0) return Fail(ERROR_INVALID_LEVEL);
    switch (command) {
      case PRINTER_CONTROL_PAUSE:
        r.status |= kStatusPaused;
        break;
      case PRINTER_CONTROL_RESUME:
        r.status &= ~kStatusPaused;
        break;
      case PRINTER_CONTROL_PURGE:
        // Purging removes the jobs and leaves the record as it is. The common write below then
        // stores the same values again.
        for (const JobRecord &job : JobTable::Instance().ForPrinter(r.name)) DeleteJob(job.id);
        break;
      case PRINTER_CONTROL_SET_STATUS:
        if (!raw) return Fail(ERROR_INVALID_PARAMETER);
        {
          // A printer being deleted stays marked.
          DWORD pending = r.status & PRINTER_STATUS_PENDING_DELETION;
          // The new status replaces the other bits, paused included. With a stored status of 0x5
          // (paused, pending deletion) and 0x2 from the caller, the result is 0x2 | 0x4 = 0x6.
          memcpy(&r.status, raw, sizeof(DWORD));
          r.status |= pending;
        }
        break;
      default:
        return Fail(ERROR_INVALID_PRINTER_COMMAND);
    }
  } else if (!raw) {
    return Fail(ERROR_INVALID_PARAMETER);
  } else if (level == 2) {
    const Info2Fields &f = *f2;
    // A printer cannot be renamed this way. The name may be left null or repeated in any case, so
    // a structure from GetPrinter can be passed back.
    if (f.hasName && !EqualsNoCase(f.name, r.name)) return Fail(ERROR_INVALID_PRINTER_NAME);
    // The driver is looked up just when it changes, so other settings can still be saved after the
    // printer's driver has been removed.
    if (f.hasDriver && !f.driver.empty() && !EqualsNoCase(f.driver, r.driver)) {
      DriverRecord driver;
      if (!FindDriver(CurrentEnvironment(), f.driver, &driver)) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
      r.driver = driver.name;
    }
    // As for the driver, an empty or unchanged port is not checked, and a new one may be a list.
    if (f.hasPort && !f.port.empty() && !EqualsNoCase(f.port, r.port)) {
      if (!PortsExist(f.port)) return Fail(ERROR_UNKNOWN_PORT);
      r.port = f.port;
    }
    // For share, comment, location, separator file and parameters an empty string clears the
    // value. For print processor and data type it is ignored, because a printer needs both.
    if (f.hasShare) r.share = f.share;
    if (f.hasComment) r.comment = f.comment;
    if (f.hasLocation) r.location = f.location;
    if (f.hasSepFile) r.sepFile = f.sepFile;
    if (f.hasPrintProcessor && !f.printProcessor.empty()) r.printProcessor = f.printProcessor;
    if (f.hasDatatype && !f.datatype.empty()) r.datatype = f.datatype;
    if (f.hasParameters) r.parameters = f.parameters;
    if (!f.devMode.empty()) r.devMode = f.devMode;
    // Plain numbers have no way to say "not given", so these replace the stored values, zero
    // included. A caller who wants to change one field should start from what GetPrinter returned.
    // Priority is the exception, where 0 keeps the old one.
    r.attributes = (f.attributes & ~PRINTER_ATTRIBUTE_NETWORK) | PRINTER_ATTRIBUTE_LOCAL;
    r.priority = f.priority ? f.priority : r.priority;
    r.defaultPriority = f.defaultPriority;
    r.startTime = f.startTime;
    r.untilTime = f.untilTime;
  } else if (level == 4) {
    // Level 4 changes the attributes alone. The names in the structure are not looked at.
    DWORD attributes = wide ? reinterpret_cast<const PRINTER_INFO_4W *>(raw)->Attributes
                            : reinterpret_cast<const PRINTER_INFO_4A *>(raw)->Attributes;
    r.attributes = (attributes & ~PRINTER_ATTRIBUTE_NETWORK) | PRINTER_ATTRIBUTE_LOCAL;
  } else if (level == 5) {
    std::u16string port;
    DWORD attributes, dns, tx;
    if (wide) {
      auto *i = reinterpret_cast<const PRINTER_INFO_5W *>(raw);
      // A null port becomes an empty string, which the test below takes as no change.
      port = Wide(i->pPortName), attributes = i->Attributes, dns = i->DeviceNotSelectedTimeout, tx = i->TransmissionRetryTimeout;
    } else {
      auto *i = reinterpret_cast<const PRINTER_INFO_5A *>(raw);
      port = Wide(i->pPortName), attributes = i->Attributes, dns = i->DeviceNotSelectedTimeout, tx = i->TransmissionRetryTimeout;
    }
    if (!port.empty() && !EqualsNoCase(port, r.port)) {
      if (!PortsExist(port)) return Fail(ERROR_UNKNOWN_PORT);
      r.port = port;
    }
    r.attributes = (attributes & ~PRINTER_ATTRIBUTE_NETWORK) | PRINTER_ATTRIBUTE_LOCAL;
    r.dnsTimeout = dns;
    r.txTimeout = tx;
  } else {
    // Also reached for level 0 with command 0, which asks for nothing.
    return Fail(ERROR_INVALID_LEVEL);
  }
  // Must come before the wake-up below, so that threads looking at the printer again find the new
  // status.
  LONG status = WritePrinterRecord(r);
  if (status != ERROR_SUCCESS) return Fail(static_cast<DWORD>(status));
  if (command != 0) {
    // Writers and despoolers look at their jobs again; a resumed printer's
    // waiting jobs go to its port.
    JobTable::Instance().Touch();
    // Follows every command that leaves the printer unpaused, not just resume: a purge, or a new
    // status without the paused bit, also starts waiting jobs.
    if (!(r.status & kStatusPaused)) Despool(r.name);
  }
  return TRUE;
}

}  // namespace

BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  return Guarded(FALSE, [&] { return GetPrinterCore<true>(hPrinter, Level, pPrinter, cbBuf, pcbNeeded); });
}

BOOL WINAPI GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  return Guarded(FALSE, [&] { return GetPrinterCore<false>(hPrinter, Level, pPrinter, cbBuf, pcbNeeded); });
}

BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  return Guarded(FALSE, [&] {
    Info2Fields f;
    // With a command the buffer is not a PRINTER_INFO_2, even if the caller passes level 2, so it
    // is not read as one. The core then refuses the level.
    if (pPrinter && Level == 2 && Command == 0) f = FieldsOf(*reinterpret_cast<const PRINTER_INFO_2W *>(pPrinter));
    return SetPrinterCore(hPrinter, Level, &f, pPrinter, Command, true);
  });
}

BOOL WINAPI SetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  return Guarded(FALSE, [&] {
    Info2Fields f;
    if (pPrinter && Level == 2 && Command == 0) f = FieldsOf(*reinterpret_cast<const PRINTER_INFO_2A *>(pPrinter));
    return SetPrinterCore(hPrinter, Level, &f, pPrinter, Command, false);
  });
}

// --- enumeration -----------------------------------------------------------

namespace {

// The default printer of WIN.INI's [windows] device= line.
std::u16string DefaultPrinterName() {
  WCHAR device[MAX_PATH] = {};
  GetProfileStringW(u"windows", u"device", u"", device, MAX_PATH);
  std::u16string text = Wide(device);
  // "Office,winspool,LPT1:" gives "Office". Without a comma find returns npos and the whole text
  // is taken. An empty line gives an empty name, which ReadPrinterRecord refuses.
  return text.substr(0, text.find(u','));
}

// Collects records in the order default, local, connections and packs them in one go. Flags that
// select none of these give success with no records. The count stays 0 when packing fails, for
// instance because the buffer is too small.
template <bool W>
BOOL EnumPrintersCore(DWORD flags, const std::u16string &name, bool hasName, DWORD level, LPBYTE buffer, DWORD cbBuf,
                      LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!SpoolerAnswers()) return FALSE;
  if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
  *pcReturned = 0;
  if (!InfoSize<W>(level)) return Fail(ERROR_INVALID_LEVEL);
  bool local = (flags & PRINTER_ENUM_LOCAL) != 0;
  if (flags & PRINTER_ENUM_NAME) {
    // Another computer cannot be listed by name. No name or this computer's own name means the
    // same as asking for the local printers.
    if (hasName && !name.empty() && !IsLocalServer(name.c_str())) return Fail(ERROR_INVALID_NAME);
    local = true;
  }
  std::vector<PrinterRecord> records;
  // Keeps the first record of a name, ignoring case. The default printer is added first, so it
  // stays at the head of the list when the local printers bring it again. The search is linear,
  // which suits the short lists met here.
  auto add = [&](const PrinterRecord &r) {
    for (const PrinterRecord &e : records)
      if (EqualsNoCase(e.name, r.name)) return;
    records.push_back(r);
  };
  // On Windows NT this flag adds nothing, and it is not an error.
  if ((flags & PRINTER_ENUM_DEFAULT) && !CurrentMachine().IsNt()) {
    PrinterRecord r;
    if (ReadPrinterRecord(DefaultPrinterName(), &r)) add(r);
  }
  if (local) {
    for (const std::u16string &printer : LocalPrinterNames()) {
      PrinterRecord r;
      // A printer deleted between listing the names and reading its record is left out.
      if (ReadPrinterRecord(printer, &r)) add(r);
    }
  }
  if (flags & PRINTER_ENUM_CONNECTIONS)
    for (const PrinterRecord &r : Connections()) add(r);
  if (!PackPrinters<W>(records, level, buffer, cbBuf, pcbNeeded)) return FALSE;
  *pcReturned = static_cast<DWORD>(records.size());
  return TRUE;
}

}  // namespace

BOOL WINAPI EnumPrintersW(DWORD Flags, LPCWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                          LPDWORD pcReturned) {
  return Guarded(FALSE, [&] {
    return EnumPrintersCore<true>(Flags, Wide(Name), Name != nullptr, Level, pPrinterEnum, cbBuf, pcbNeeded, pcReturned);
  });
}

BOOL WINAPI EnumPrintersA(DWORD Flags, LPCSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                          LPDWORD pcReturned) {
  return Guarded(FALSE, [&] {
    return EnumPrintersCore<false>(Flags, Wide(Name), Name != nullptr, Level, pPrinterEnum, cbBuf, pcbNeeded, pcReturned);
  });
}
