// Printer drivers: AddPrinterDriver(Ex), GetPrinterDriver,
// GetPrinterDriverDirectory, DeletePrinterDriver(Ex).

#include <algorithm>
#include <cstring>
#include <set>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/unicode.h"
#include "quiv/spool/spool_store.h"

using namespace quiv;
using namespace quiv::spool;

namespace {

// Registers printer drivers as registry keys plus folders of files, looks them up for a printer
// and removes them again. The exported A and W calls bring their arguments to UTF-16 and share one
// core per operation; DriverFields carries what an add call asks for, whatever its level and
// character width. Adding places the files first and writes the registry key after, while deleting
// removes the keys first and then, on request, the files no remaining driver names. A driver query
// goes from printer handle to printer record to driver record, then packs the result into the
// caller's buffer.
struct DriverFields {
  DWORD version = 0;
  std::u16string name, environment, driverPath, dataFile, configFile, helpFile, monitor, datatype;
  std::vector<std::u16string> dependentFiles;
};

// Works for the level 2 and level 3 records in either width, since it relies on member names
// alone. The strings are copied into f, so nothing there points into the caller's record
// afterwards.
template <class Info2>
void TakeLevel2(const Info2 &info, DriverFields *f) {
  f->version = info.cVersion;
  f->name = Wide(info.pName);
  f->environment = Wide(info.pEnvironment);
  f->driverPath = Wide(info.pDriverPath);
  f->dataFile = Wide(info.pDataFile);
  f->configFile = Wide(info.pConfigFile);
}

// Splits a list of null-terminated strings that ends with an empty one. For "a\0bc\0\0" the first
// pass finds n = 1 and moves on 2 characters, the second finds n = 2 and moves on 3, and the null
// found there ends the loop. A null pointer gives an empty list.
template <class Char>
std::vector<std::u16string> SplitMulti(const Char *multi) {
  std::vector<std::u16string> out;
  if (!multi) return out;
  while (*multi) {
    size_t n = 0;
    while (multi[n]) ++n;
    // The choice has to be made at compile time, because std::string cannot be built from 16-bit
    // characters and that branch would not compile for the W records.
    if constexpr (sizeof(Char) == 1)
      out.push_back(Wide(std::string(multi, n).c_str()));
    else
      out.push_back(Wide(multi));
    // The extra 1 steps over the terminator; without it the loop would stop after the first
    // string.
    multi += n + 1;
  }
  return out;
}

// Takes the members a level 3 record adds to level 2. With level 2 these fields stay empty, which
// AddPrinterDriverCore accepts.
template <class Info3>
void TakeLevel3(const Info3 &info, DriverFields *f) {
  f->helpFile = Wide(info.pHelpFile);
  f->dependentFiles = SplitMulti(info.pDependentFiles);
  f->monitor = Wide(info.pMonitorName);
  f->datatype = Wide(info.pDefaultDataType);
}

// The colon counts as a separator too, so a drive-relative "C:a.dll" gives "a.dll" just as
// "C:\drv\a.dll" does. A path without any separator comes back unchanged, which PlaceFile uses to
// recognise a bare name.
std::u16string FileName(const std::u16string &path) {
  size_t slash = path.find_last_of(u"\\/:");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Creates a folder and the folders above it.
void MakeFolders(const std::u16string &folder) {
  // The search starts at index 3 to pass over the root "C:\". For "C:\a\b\c" it finds the
  // separators at 4 and 6 and creates "C:\a" and "C:\a\b"; the call after the loop creates the
  // full path. Results are not checked, as CreateDirectoryW also fails for a folder that already
  // exists.
  for (size_t at = folder.find(u'\\', 3); at != std::u16string::npos; at = folder.find(u'\\', at + 1))
    CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
  CreateDirectoryW(folder.c_str(), nullptr);
}

// Brings a driver file into the version folder: a file named with a folder
// elsewhere is copied there; a bare name is taken to be there already.
DWORD PlaceFile(const std::u16string &given, const std::u16string &folder) {
  // Equal strings mean that no folder was given, so there is nothing to copy. Whether the file
  // really is in the version folder is not checked.
  std::u16string name = FileName(given);
  if (name == given) return ERROR_SUCCESS;
  std::u16string target = folder + u"\\" + name;
  // A path that already points into the version folder must not be copied onto itself, as
  // CopyFileW would fail and the whole add with it.
  if (EqualsNoCase(given, target)) return ERROR_SUCCESS;
  // FALSE lets the copy replace a file of the same name, so adding a driver again refreshes its
  // files.
  if (!CopyFileW(given.c_str(), target.c_str(), FALSE)) return GetLastError();
  return ERROR_SUCCESS;
}

// For the calls that change drivers: the environment they name, or empty
// with the last error set when the caller is no administrator or the
// environment is unknown.
std::u16string EnvironmentToChange(const WCHAR *environmentArg) {
  // Rights are checked before the environment, so a caller without them gets ERROR_ACCESS_DENIED
  // even when the environment name is wrong too.
  if (!CallerMayAdminister()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return std::u16string();
  }
  return CheckEnvironment(environmentArg);
}

// Validates, places the files and then writes the registry key. The checks come before any change,
// and their order decides which error a call with several mistakes reports.
BOOL AddPrinterDriverCore(const WCHAR *server, DWORD level, const DriverFields *f, const WCHAR *environmentArg) {
  if (!SpoolerAnswers()) return FALSE;
  if (!IsLocalServer(server)) return Fail(ERROR_INVALID_NAME);
  // Must come before the look at the fields: the exported calls leave them empty for other levels,
  // and the caller should hear about the level, not about missing names.
  if (level != 2 && level != 3) return Fail(ERROR_INVALID_LEVEL);
  // Name, driver, data and configuration file are required at both levels. A backslash in the name
  // is refused because the name goes into a registry key path, where it separates keys.
  if (!f || f->name.empty() || f->driverPath.empty() || f->dataFile.empty() || f->configFile.empty() ||
      f->name.find(u'\\') != std::u16string::npos) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  std::u16string environment = EnvironmentToChange(environmentArg);
  if (environment.empty()) return FALSE;
  std::vector<DWORD> versions = DriverVersions(environment);
  // A version the environment doesn't list is replaced by the first one listed. If the list were
  // {3, 2}, a driver asking for 2 would stay at 2 and one asking for 7 would be stored as 3. From
  // here on, folder, key and the "Version" value all use the chosen number.
  DWORD version = std::find(versions.begin(), versions.end(), f->version) != versions.end() ? f->version : versions.front();
  std::u16string folder = DriverFileFolder(environment, version);
  MakeFolders(folder);
  std::vector<std::u16string> files = {f->driverPath, f->dataFile, f->configFile};
  if (!f->helpFile.empty()) files.push_back(f->helpFile);
  files.insert(files.end(), f->dependentFiles.begin(), f->dependentFiles.end());
  // Runs before the key is created, so a failed copy ends the call without registering a driver
  // whose files are incomplete.
  for (const std::u16string &file : files) {
    DWORD error = PlaceFile(file, folder);
    if (error != ERROR_SUCCESS) return Fail(error);
  }
  RegKey key;
  LONG status = key.Create(HKEY_LOCAL_MACHINE, DriverKeyPath(environment, version, f->name));
  std::vector<std::u16string> dependents;
  // The registry holds bare file names, since the files now belong to the version folder and the
  // folders they came from no longer matter.
  for (const std::u16string &d : f->dependentFiles) dependents.push_back(FileName(d));
  // Each write depends on the status so far, so the first failure skips the rest and is the error
  // reported. The level 3 values are written for level 2 as well, then with empty contents.
  if (status == ERROR_SUCCESS) status = key.SetString(u"Driver", FileName(f->driverPath));
  if (status == ERROR_SUCCESS) status = key.SetString(u"Data File", FileName(f->dataFile));
  if (status == ERROR_SUCCESS) status = key.SetString(u"Configuration File", FileName(f->configFile));
  if (status == ERROR_SUCCESS) status = key.SetString(u"Help File", FileName(f->helpFile));
  if (status == ERROR_SUCCESS) status = key.SetMultiString(u"Dependent Files", dependents);
  if (status == ERROR_SUCCESS) status = key.SetString(u"Monitor", f->monitor);
  if (status == ERROR_SUCCESS) status = key.SetString(u"Datatype", f->datatype);
  if (status == ERROR_SUCCESS) status = key.SetDword(u"Version", version);
  if (status != ERROR_SUCCESS) return Fail(static_cast<DWORD>(status));
  return TRUE;
}

// The string type handed to the packer: UTF-16 for the W calls, bytes for the A calls.
template <bool W>
using Str = std::conditional_t<W, std::u16string, std::string>;

// The branch is chosen at compile time because the two results have different types, and each
// would fail to compile as the other.
template <bool W>
Str<W> Text(const std::u16string &s) {
  if constexpr (W)
    return s;
  else
    return Ansi(s);
}

// Fills the members that levels 2 and 3 share. The record is a local of the caller, which still
// has to copy it into the buffer.
template <bool W, class Info>
void FillCommon(Packer &p, const DriverRecord &r, Info *info) {
  info->cVersion = r.version;
  info->pName = p.Put(Text<W>(r.name));
  info->pEnvironment = p.Put(Text<W>(r.environment));
  info->pDriverPath = p.Put(Text<W>(r.driverPath));
  info->pDataFile = p.Put(Text<W>(r.dataFile));
  info->pConfigFile = p.Put(Text<W>(r.configFile));
}

// Lays out one driver as a fixed record followed by the strings it points to. Any level other than
// 1 and 2 is treated as 3, so the caller must have checked the range.
template <bool W>
BOOL PackDriver(const DriverRecord &r, DWORD level, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded) {
  using Info1 = std::conditional_t<W, DRIVER_INFO_1W, DRIVER_INFO_1A>;
  using Info2 = std::conditional_t<W, DRIVER_INFO_2W, DRIVER_INFO_2A>;
  using Info3 = std::conditional_t<W, DRIVER_INFO_3W, DRIVER_INFO_3A>;
  size_t fixed = level == 1 ? sizeof(Info1) : level == 2 ? sizeof(Info2) : sizeof(Info3);
  return PackRecords(buffer, cbBuf, pcbNeeded, fixed, [&](Packer &p) {
    if (level == 1) {
      Info1 info = {};
      info.pName = p.Put(Text<W>(r.name));
      // The record is built on the stack and copied only while the packer is writing; the Put
      // calls before it run either way. memcpy also spares the code from relying on the alignment
      // of the caller's buffer.
      if (p.Writing()) memcpy(p.Fixed(0), &info, sizeof(info));
    } else if (level == 2) {
      Info2 info = {};
      FillCommon<W>(p, r, &info);
      if (p.Writing()) memcpy(p.Fixed(0), &info, sizeof(info));
    } else {
      Info3 info = {};
      FillCommon<W>(p, r, &info);
      info.pHelpFile = p.PutOptional(Text<W>(r.helpFile));
      // Without dependent files the pointer keeps the null it got from the zeroed record.
      if (!r.dependentFiles.empty()) {
        std::vector<Str<W>> files;
        for (const std::u16string &f : r.dependentFiles) files.push_back(Text<W>(f));
        info.pDependentFiles = p.PutMulti(files);
      }
      info.pMonitorName = p.PutOptional(Text<W>(r.monitor));
      info.pDefaultDataType = p.PutOptional(Text<W>(r.defaultDataType));
      if (p.Writing()) memcpy(p.Fixed(0), &info, sizeof(info));
    }
  });
}

// Follows the handle to the printer, the printer to its driver name, and the name to a driver of
// the requested environment. The same printer can therefore yield different drivers for different
// environments.
template <bool W>
BOOL GetPrinterDriverCore(HANDLE hPrinter, const WCHAR *environmentArg, DWORD level, LPBYTE buffer, DWORD cbBuf,
                          LPDWORD pcbNeeded) {
  auto h = PrinterFromHandle(hPrinter);
  if (!h) return FALSE;
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  if (level < 1 || level > 3) return Fail(ERROR_INVALID_LEVEL);
  std::u16string environment = CheckEnvironment(environmentArg);
  if (environment.empty()) return FALSE;
  PrinterRecord printer;
  // The printer is read anew on each call, so a handle that has outlived its printer ends here.
  if (!ReadPrinterRecord(h->printer, &printer)) return Fail(ERROR_PRINTER_DELETED);
  DriverRecord driver;
  if (!FindDriver(environment, printer.driver, &driver)) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  return PackDriver<W>(driver, level, buffer, cbBuf, pcbNeeded);
}

// Width is a run-time flag here, unlike in the driver query, because the result is one plain
// string and no record type depends on it.
BOOL DriverDirectoryCore(const WCHAR *server, const WCHAR *environmentArg, DWORD level, bool wide, LPBYTE buffer, DWORD cbBuf,
                         LPDWORD pcbNeeded) {
  if (!SpoolerAnswers()) return FALSE;
  if (!IsLocalServer(server)) return Fail(ERROR_INVALID_NAME);
  if (level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string environment = CheckEnvironment(environmentArg);
  if (environment.empty()) return FALSE;
  std::u16string folder = DriverDirectory(environment);
  std::string ansi = Ansi(folder);
  // Sizes are in bytes and include the terminator. A folder of 6 characters needs (6 + 1) * 2 = 14
  // bytes wide, or 7 as single-byte text. The ANSI size is taken from the converted string, since
  // its length can differ from the UTF-16 length.
  DWORD needed = wide ? static_cast<DWORD>((folder.size() + 1) * 2) : static_cast<DWORD>(ansi.size() + 1);
  *pcbNeeded = needed;
  // The needed size is stored by now, so a first call with a null buffer learns how much to
  // allocate.
  if (!buffer || cbBuf < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  // The cast gives both arms of the conditional a common pointer type.
  memcpy(buffer, wide ? static_cast<const void *>(folder.c_str()) : ansi.c_str(), needed);
  return TRUE;
}

// Removes a driver in the versions asked for: all the environment lists, or just versionFlag when
// DPD_DELETE_SPECIFIC_VERSION is set. The driver is looked up and checked for use before the first
// key goes.
BOOL DeletePrinterDriverCore(const WCHAR *server, const WCHAR *environmentArg, const std::u16string &name, DWORD deleteFlags,
                             DWORD versionFlag) {
  if (!SpoolerAnswers()) return FALSE;
  if (!IsLocalServer(server)) return Fail(ERROR_INVALID_NAME);
  if (name.empty()) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string environment = EnvironmentToChange(environmentArg);
  if (environment.empty()) return FALSE;
  std::vector<DWORD> versions = DriverVersions(environment);
  if (deleteFlags & DPD_DELETE_SPECIFIC_VERSION) versions = {versionFlag};
  std::vector<DriverRecord> doomed;
  // Versions without this driver are passed over, and the call fails when none has it. The records
  // are kept because the file names in them are needed after their keys are gone.
  for (DWORD version : versions) {
    DriverRecord r;
    if (ReadDriver(environment, version, name, &r)) doomed.push_back(r);
  }
  if (doomed.empty()) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  // Printers are consulted just for the current environment. A printer record names its driver
  // without a version, so one match refuses the call whichever version was to be deleted.
  if (environment == CurrentEnvironment()) {
    for (const std::u16string &printer : LocalPrinterNames()) {
      PrinterRecord p;
      if (ReadPrinterRecord(printer, &p) && EqualsNoCase(p.driver, name)) return Fail(ERROR_PRINTER_DRIVER_IN_USE);
    }
  }
  for (const DriverRecord &r : doomed) {
    LONG status = DeleteTree(HKEY_LOCAL_MACHINE, DriverKeyPath(environment, r.version, r.name));
    if (status != ERROR_SUCCESS) return Fail(static_cast<DWORD>(status));
  }
  // Has to follow the key deletion: AllDrivers would otherwise still report the doomed drivers,
  // and all their files would count as in use.
  if (deleteFlags & (DPD_DELETE_UNUSED_FILES | DPD_DELETE_ALL_FILES)) {
    // Files no remaining driver names.
    std::set<std::u16string> kept;
    for (const DriverRecord &r : AllDrivers()) {
      // Names are folded to upper case on both sides, because Windows file names compare without
      // regard to case.
      for (const std::u16string &f : {r.driverPath, r.dataFile, r.configFile, r.helpFile}) kept.insert(Upcase(f));
      for (const std::u16string &f : r.dependentFiles) kept.insert(Upcase(f));
    }
    for (const DriverRecord &r : doomed) {
      std::vector<std::u16string> files = {r.driverPath, r.dataFile, r.configFile, r.helpFile};
      files.insert(files.end(), r.dependentFiles.begin(), r.dependentFiles.end());
      // The skip for empty names covers drivers without a help file. A file that can't be deleted
      // does not fail the call, as the driver itself is already unregistered.
      for (const std::u16string &f : files)
        if (!f.empty() && !kept.count(Upcase(f))) DeleteFileW(f.c_str());
    }
  }
  return TRUE;
}

}  // namespace

BOOL WINAPI AddPrinterDriverExW(LPCWSTR pName, DWORD Level, LPBYTE pDriverInfo, DWORD dwFileCopyFlags) {
  return Guarded(FALSE, [&] {
    (void)dwFileCopyFlags;
    DriverFields f;
    if (pDriverInfo && (Level == 2 || Level == 3)) {
      // A level 3 record starts with the same members as level 2, so it can be read as level 2
      // first and then once more for the rest.
      TakeLevel2(*reinterpret_cast<const DRIVER_INFO_2W *>(pDriverInfo), &f);
      if (Level == 3) TakeLevel3(*reinterpret_cast<const DRIVER_INFO_3W *>(pDriverInfo), &f);
    }
    // A null record is passed on as null fields, which the core reports as
    // ERROR_INVALID_PARAMETER. The environment comes from the record itself, with an empty one
    // passed as null.
    return AddPrinterDriverCore(pName, Level, pDriverInfo ? &f : nullptr,
                                f.environment.empty() ? nullptr : f.environment.c_str());
  });
}

BOOL WINAPI AddPrinterDriverExA(LPCSTR pName, DWORD Level, LPBYTE pDriverInfo, DWORD dwFileCopyFlags) {
  return Guarded(FALSE, [&] {
    (void)dwFileCopyFlags;
    DriverFields f;
    if (pDriverInfo && (Level == 2 || Level == 3)) {
      TakeLevel2(*reinterpret_cast<const DRIVER_INFO_2A *>(pDriverInfo), &f);
      if (Level == 3) TakeLevel3(*reinterpret_cast<const DRIVER_INFO_3A *>(pDriverInfo), &f);
    }
    std::u16string server = Wide(pName);
    // c_str() never returns null, so a null server name has to be passed on explicitly or it would
    // turn into a string.
    return AddPrinterDriverCore(pName ? server.c_str() : nullptr, Level, pDriverInfo ? &f : nullptr,
                                f.environment.empty() ? nullptr : f.environment.c_str());
  });
}

BOOL WINAPI AddPrinterDriverW(LPCWSTR pName, DWORD Level, LPBYTE pDriverInfo) {
  return Guarded(FALSE, [&] { return AddPrinterDriverExW(pName, Level, pDriverInfo, 0); });
}

BOOL WINAPI AddPrinterDriverA(LPCSTR pName, DWORD Level, LPBYTE pDriverInfo) {
  return Guarded(FALSE, [&] { return AddPrinterDriverExA(pName, Level, pDriverInfo, 0); });
}

BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPCWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                              LPDWORD pcbNeeded) {
  return Guarded(FALSE, [&] { return GetPrinterDriverCore<true>(hPrinter, pEnvironment, Level, pDriverInfo, cbBuf, pcbNeeded); });
}

BOOL WINAPI GetPrinterDriverA(HANDLE hPrinter, LPCSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                              LPDWORD pcbNeeded) {
  return Guarded(FALSE, [&] {
    // The converted string must outlive the core call, which receives a pointer into it.
    std::u16string environment = Wide(pEnvironment);
    return GetPrinterDriverCore<false>(hPrinter, pEnvironment ? environment.c_str() : nullptr, Level, pDriverInfo, cbBuf,
                                       pcbNeeded);
  });
}

BOOL WINAPI GetPrinterDriverDirectoryW(LPCWSTR pName, LPCWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory, DWORD cbBuf,
                                       LPDWORD pcbNeeded) {
  return Guarded(FALSE,
                 [&] { return DriverDirectoryCore(pName, pEnvironment, Level, true, pDriverDirectory, cbBuf, pcbNeeded); });
}

BOOL WINAPI GetPrinterDriverDirectoryA(LPCSTR pName, LPCSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory, DWORD cbBuf,
                                       LPDWORD pcbNeeded) {
  return Guarded(FALSE, [&] {
    std::u16string server = Wide(pName), environment = Wide(pEnvironment);
    return DriverDirectoryCore(pName ? server.c_str() : nullptr, pEnvironment ? environment.c_str() : nullptr, Level, false,
                               pDriverDirectory, cbBuf, pcbNeeded);
  });
}

BOOL WINAPI DeletePrinterDriverExW(LPCWSTR pName, LPCWSTR pEnvironment, LPCWSTR pDriverName, DWORD dwDeleteFlag,
                                   DWORD dwVersionFlag) {
  return Guarded(FALSE,
                 [&] { return DeletePrinterDriverCore(pName, pEnvironment, Wide(pDriverName), dwDeleteFlag, dwVersionFlag); });
}

BOOL WINAPI DeletePrinterDriverExA(LPCSTR pName, LPCSTR pEnvironment, LPCSTR pDriverName, DWORD dwDeleteFlag,
                                   DWORD dwVersionFlag) {
  return Guarded(FALSE, [&] {
    std::u16string server = Wide(pName), environment = Wide(pEnvironment);
    return DeletePrinterDriverCore(pName ? server.c_str() : nullptr, pEnvironment ? environment.c_str() : nullptr,
                                   Wide(pDriverName), dwDeleteFlag, dwVersionFlag);
  });
}

// With both flags 0, the driver goes in every version its environment lists, and its files stay on
// disk.
BOOL WINAPI DeletePrinterDriverW(LPCWSTR pName, LPCWSTR pEnvironment, LPCWSTR pDriverName) {
  return Guarded(FALSE, [&] { return DeletePrinterDriverExW(pName, pEnvironment, pDriverName, 0, 0); });
}

BOOL WINAPI DeletePrinterDriverA(LPCSTR pName, LPCSTR pEnvironment, LPCSTR pDriverName) {
  return Guarded(FALSE, [&] { return DeletePrinterDriverExA(pName, pEnvironment, pDriverName, 0, 0); });
}
