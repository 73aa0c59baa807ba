// The spooler-side driver host: loads the DLL that the printer data value
// "SPLUserModePrinterDriver" names from the printer driver's folder and
// calls its DrvSpl exports for one job.
#include "quiv/spool/driver_host.h"

#include "quiv/kernel/machine.h"
#include "quiv/spool/spool_store.h"

namespace quiv::spool {

namespace {

// The DLL the printer names, as a full path in its driver's folder; empty
// for none.
std::u16string SplDllPath(const std::u16string &printer) {
  PrinterRecord record;
  if (!ReadPrinterRecord(printer, &record) || !record.server.empty()) return std::u16string();
  RegKey data;
  if (data.Open(HKEY_LOCAL_MACHINE, PrinterKeyPath(record.name) + u"\\PrinterDriverData", KEY_READ) != ERROR_SUCCESS)
    return std::u16string();
  std::u16string dll = data.String(u"SPLUserModePrinterDriver").value_or(u"");
  if (dll.empty()) return dll;
  if (dll.find(u'\\') != std::u16string::npos) return dll;
  DriverRecord driver;
  if (!FindDriver(CurrentEnvironment(), record.driver, &driver)) return dll;
  return DriverFileFolder(driver.environment, driver.version) + u"\\" + dll;
}

}  // namespace

std::unique_ptr<SplDriver> SplDriver::ForPrinter(const std::u16string &printer, DWORD *error) {
  *error = ERROR_SUCCESS;
  // Windows 9x has no spooler-side driver DLLs.
  if (!CurrentMachine().IsNt()) return nullptr;
  std::u16string path = SplDllPath(printer);
  if (path.empty()) return nullptr;
  // Kept loaded for the life of the process, as the spooler keeps it.
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) {
    *error = GetLastError() ? GetLastError() : ERROR_MOD_NOT_FOUND;
    return nullptr;
  }
  auto driver = std::make_unique<SplDriver>();
  driver->module_ = module;
  auto find = [&](const char *name) { return GetProcAddress(module, name); };
  driver->startDoc_ = reinterpret_cast<PFN_DRVSPLSTARTDOC>(find("DrvSplStartDoc"));
  driver->startPage_ = reinterpret_cast<PFN_DRVSPLSTARTPAGE>(find("DrvSplStartPage"));
  driver->write_ = reinterpret_cast<PFN_DRVSPLWRITEPRINTER>(find("DrvSplWritePrinter"));
  driver->endPage_ = reinterpret_cast<PFN_DRVSPLENDPAGE>(find("DrvSplEndPage"));
  driver->endDoc_ = reinterpret_cast<PFN_DRVSPLENDDOC>(find("DrvSplEndDoc"));
  driver->close_ = reinterpret_cast<PFN_DRVSPLCLOSE>(find("DrvSplClose"));
  driver->abort_ = reinterpret_cast<PFN_DRVSPLABORT>(find("DrvSplAbort"));
  if (!driver->startDoc_ || !driver->write_ || !driver->endDoc_ || !driver->close_) {
    *error = ERROR_PROC_NOT_FOUND;
    return nullptr;
  }
  return driver;
}

bool SplDriver::StartDoc(HANDLE printer, DWORD jobId) {
  context_ = startDoc_(printer, jobId);
  return context_ != nullptr;
}

BOOL SplDriver::StartPage() { return startPage_ ? startPage_(context_) : TRUE; }

BOOL SplDriver::Write(LPVOID data, DWORD size, LPDWORD written) { return write_(context_, data, size, written); }

BOOL SplDriver::EndPage() { return endPage_ ? endPage_(context_) : TRUE; }

void SplDriver::EndDoc() {
  if (!context_) return;
  endDoc_(context_);
  close_(context_);
  context_ = nullptr;
}

void SplDriver::Abort() {
  if (!context_) return;
  if (abort_) abort_(context_);
  close_(context_);
  context_ = nullptr;
}

}  // namespace quiv::spool
