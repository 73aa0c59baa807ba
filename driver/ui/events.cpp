// Printer and document events: printer set-up for the NT 4.0 printing
// path, the DEVMODE handed to the graphics driver, the status monitor.
#include <windows.h>
#include <winddiui.h>

#include <cstring>
#include <string>

#include "driver_devmode.h"
#include "model_data.h"
#include "proppages.h"
#include "spool_info.h"

namespace {

bool HasQuote(const std::u16string &text) { return text.find(u'"') != std::u16string::npos; }

std::u16string Quoted(const std::u16string &text) { return u"\"" + text + u"\""; }

std::u16string FolderOf(const WCHAR *path) {
  std::u16string text = path ? path : u"";
  size_t slash = text.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : text.substr(0, slash);
}

// Starts a command line; with bWait, waits for the program and gives its
// exit code.
bool Run(std::u16string commandLine, const WCHAR *pszDirectory, WORD wShow, bool bWait, DWORD *pExitCode) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  if (wShow) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = wShow;
  }
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, pszDirectory,
                      &startup, &process))
    return false;
  bool ok = true;
  if (bWait) {
    ok = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(process.hProcess, pExitCode);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return ok;
}

// The model's installer program, run once the printer is set up. It ends
// with exit code 1 when the set-up succeeded.
BOOL RunInstaller(const std::u16string &program, const WCHAR *pszDataFile, const WCHAR *pszPrinter, const OsVersion &os) {
  std::u16string directory;
  DWORD needed = 0;
  GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed);
  if (needed == 0) return FALSE;
  std::u16string buffer(needed / sizeof(WCHAR) + 1, u'\0');
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE *>(buffer.data()),
                                  static_cast<DWORD>(buffer.size() * sizeof(WCHAR)), &needed))
    return FALSE;
  directory = buffer.c_str();
  if (os.nt) directory += os.major == 5 ? u"\\3" : u"\\2";
  const std::u16string dataFile = pszDataFile ? pszDataFile : u"";
  const std::u16string printer = pszPrinter ? pszPrinter : u"";
  // Every part quoted: a blank in a path or name cannot split the line,
  // and a quote in one is refused.
  if (HasQuote(program) || HasQuote(dataFile) || HasQuote(printer) || HasQuote(directory)) return FALSE;
  std::u16string commandLine = Quoted(directory + u"\\" + program) + u" " + Quoted(dataFile) + u" " + Quoted(printer);
  DWORD exitCode = 0;
  if (!Run(commandLine, nullptr, SW_RESTORE, true, &exitCode)) return FALSE;
  return exitCode == 1 ? TRUE : FALSE;
}

void StartStatusMonitor(HANDLE hPrinter) {
  CPrinterInfo printer;
  CDriverInfo driver;
  if (!printer.Read(hPrinter) || !driver.Read(hPrinter) || !printer.Get()->pPrinterName) return;
  const std::u16string folder = FolderOf(driver.Get()->pDataFile);
  if (folder.empty()) return;
  CDatFile dat;
  WCHAR program[DAT_TEXT_SIZE] = {};
  if (FAILED(dat.OpenForPrinter(printer.Get()->pPrinterName, FALSE)) || FAILED(dat.GetString(u"Wardlow", program))) return;
  const std::u16string name = printer.Get()->pPrinterName;
  const std::u16string driverName = printer.Get()->pDriverName ? printer.Get()->pDriverName : u"";
  if (HasQuote(name) || HasQuote(driverName) || HasQuote(folder) || HasQuote(program)) return;
  std::u16string commandLine = Quoted(folder + u"\\" + program) + u" -f" + Quoted(name) + u" -m" + Quoted(driverName);
  Run(commandLine, folder.c_str(), 0, false, nullptr);
}

// The DEVMODE for a device context: the printer's, with the application's
// merged in, the printer's fields and the page geometry.
INT HandOutDevMode(HANDLE hPrinter, const DEVMODEW *pApp, PVOID pvOut) {
  PDEVMODEW *ppOut = static_cast<PDEVMODEW *>(pvOut);
  *ppOut = nullptr;
  HGLOBAL hBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DRIVER_DEVMODE_SIZE);
  if (!hBlock) return DOCUMENTEVENT_FAILURE;
  DriverDevMode *pdm = static_cast<DriverDevMode *>(GlobalLock(hBlock));
  bool ok = false;
  try {
    CPrinterDevMode current(hPrinter);
    if (pdm && current.IsValid()) {
      memcpy(pdm, current.Get(), DRIVER_DEVMODE_SIZE);
      ok =
          (!pApp || MergeDevMode(pdm, pApp, hPrinter)) && UpdatePrinterFields(pdm, hPrinter) && GetDevModeGeometry(hPrinter, pdm);
    }
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    if (pdm) GlobalUnlock(hBlock);
    GlobalFree(hBlock);
    return DOCUMENTEVENT_FAILURE;
  }
  *ppOut = &pdm->dm;
  return DOCUMENTEVENT_SUCCESS;
}

void FreeHandedOut(PVOID pvIn) {
  PDEVMODEW pdm = *static_cast<PDEVMODEW *>(pvIn);
  if (!pdm) return;
  HGLOBAL hBlock = GlobalHandle(pdm);
  if (!hBlock) return;
  GlobalUnlock(hBlock);
  GlobalFree(hBlock);
}

}  // namespace

extern "C" {

BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD, LPARAM) {
  try {
    CDatFile dat;
    CDriverInfo driver;
    bool opened = false;
    {
      CPrinterHandle printer;
      opened = printer.Open(pPrinterName) && driver.Read(printer.Get()) && driver.Get()->pDataFile &&
               SUCCEEDED(dat.Open(static_cast<LPCWSTR>(driver.Get()->pDataFile), FALSE, 0));
    }
    // Only the set-up events have work to do; the others tell whether the
    // model data opened.
    if (DriverEvent != PRINTER_EVENT_INITIALIZE && DriverEvent != PRINTER_EVENT_ADD_CONNECTION) return opened ? TRUE : FALSE;
    if (!opened) return FALSE;

    // A model without a spooler-side DLL is not set up for the NT 4.0
    // printing path: nothing is written, and without "CmdBufOffset" no
    // reader takes the command block for usable.
    WCHAR hook[DAT_TEXT_SIZE] = {};
    if (FAILED(dat.GetString(u"User Mode Hook", hook))) return FALSE;
    CPrinterHandle admin;
    if (!admin.Open(pPrinterName, PRINTER_ACCESS_ADMINISTER)) return FALSE;
    const OsVersion os = CurrentOsVersion();
    // A kernel-mode driver of the NT 4.0 kind is not set up on later systems.
    if (driver.Get()->cVersion == 2 && os.major > 4) return FALSE;
    if (os.major < 5) {
      DWORD bytes = static_cast<DWORD>((std::char_traits<char16_t>::length(hook) + 1) * sizeof(WCHAR));
      if (SetPrinterDataW(admin.Get(), u"SPLUserModePrinterDriver", REG_SZ, reinterpret_cast<BYTE *>(hook), bytes) !=
          ERROR_SUCCESS)
        return FALSE;
    }
    DWORD offset = CMDBUF_OFFSET;
    if (SetPrinterDataW(admin.Get(), u"CmdBufOffset", REG_DWORD, reinterpret_cast<BYTE *>(&offset), sizeof(offset)) !=
        ERROR_SUCCESS)
      return FALSE;
    admin.Close();

    WCHAR installer[DAT_TEXT_SIZE] = {};
    if (FAILED(dat.GetString(u"InstallNTExe", installer))) return TRUE;
    return RunInstaller(installer, driver.Get()->pDataFile, pPrinterName, os);
  } catch (...) {
    return FALSE;
  }
}

INT WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC, INT iEsc, ULONG, PVOID pvIn, ULONG, PVOID pvOut) {
  try {
    switch (iEsc) {
      case DOCUMENTEVENT_STARTDOC:
        if (hPrinter) StartStatusMonitor(hPrinter);
        return DOCUMENTEVENT_SUCCESS;
      case DOCUMENTEVENT_CREATEDCPRE:
      case DOCUMENTEVENT_RESETDCPRE: {
        if (!hPrinter || !pvIn || !pvOut) return DOCUMENTEVENT_UNSUPPORTED;
        const DEVMODEW *pApp =
            iEsc == DOCUMENTEVENT_CREATEDCPRE ? static_cast<DOCEVENT_CREATEDCPRE *>(pvIn)->pdm : *static_cast<PDEVMODEW *>(pvIn);
        // Without an application DEVMODE the device context gets the
        // printer's own.
        return HandOutDevMode(hPrinter, pApp, pvOut);
      }
      case DOCUMENTEVENT_CREATEDCPOST:
      case DOCUMENTEVENT_RESETDCPOST:
        if (pvIn) FreeHandedOut(pvIn);
        return DOCUMENTEVENT_SUCCESS;
      case DOCUMENTEVENT_ESCAPE:
        return DOCUMENTEVENT_UNSUPPORTED;
      default:
        return DOCUMENTEVENT_SUCCESS;
    }
  } catch (...) {
    return DOCUMENTEVENT_FAILURE;
  }
}

BOOL WINAPI DrvUpgradePrinter(DWORD, LPBYTE) { return TRUE; }

BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO) { return TRUE; }

}  // extern "C"
