// PrintDlg for the default printer (PD_RETURNDEFAULT): its DEVMODE and
// DEVNAMES, and a DC or IC when asked; CommDlgExtendedError.
//
// The spooler is reached through winspool.drv loaded when needed: the
// spooler shows drivers' pages through the window manager, so the window
// manager does not link the spooler.
#include <commdlg.h>
#include <winspool.h>

#include <cstring>
#include <string>

#include "common_dialogs.h"
#include "quiv/kernel/unicode.h"

using namespace quiv;

namespace {

// Serves both PrintDlg calls through ReturnDefault: the profile names the default printer, its
// driver supplies the DEVMODE, a DC or IC is opened on request, and the settings and names go back
// as global memory blocks, which then belong to the caller. The DEVMODE stays wide until the DC
// exists and is narrowed last. This error code is one per thread and shared with the file dialogs,
// which set it through SetCommDlgError; ReturnDefault clears it first, so CommDlgExtendedError
// tells of the thread's last call.
thread_local DWORD t_error = 0;

struct DefaultPrinter {
  std::u16string device, driver, port;
};

// WIN.INI's [windows] device=name,driver,port.
bool ReadDefaultPrinter(DefaultPrinter *printer) {
  WCHAR line[MAX_PATH * 3] = {};
  GetProfileStringW(u"windows", u"device", u"", line, MAX_PATH * 3);
  std::u16string text = line;
  size_t first = text.find(u',');
  // No entry, or one that starts with a comma, names no printer.
  if (text.empty() || first == 0) return false;
  printer->device = text.substr(0, first);
  // Laser,winspool,LPT1: splits into its three parts; with one comma only, the rest is the driver
  // and the port stays empty.
  if (first != std::u16string::npos) {
    size_t second = text.find(u',', first + 1);
    printer->driver = text.substr(first + 1, second == std::u16string::npos ? std::u16string::npos : second - first - 1);
    if (second != std::u16string::npos) printer->port = text.substr(second + 1);
  }
  return true;
}

// The printer's default DEVMODE (W) from its driver, in a movable block.
HGLOBAL DefaultDevMode(const std::u16string &device) {
  HMODULE spooler = LoadLibraryW(u"winspool.drv");
  if (spooler == nullptr) return nullptr;
  auto openPrinter = reinterpret_cast<decltype(&OpenPrinterW)>(GetProcAddress(spooler, "OpenPrinterW"));
  auto closePrinter = reinterpret_cast<decltype(&ClosePrinter)>(GetProcAddress(spooler, "ClosePrinter"));
  auto documentProperties = reinterpret_cast<decltype(&DocumentPropertiesW)>(GetProcAddress(spooler, "DocumentPropertiesW"));
  HGLOBAL block = nullptr;
  HANDLE printer = nullptr;
  // With a function missing the printer is not opened, and the answer is null.
  if (openPrinter && closePrinter && documentProperties && openPrinter(const_cast<LPWSTR>(device.c_str()), &printer, nullptr)) {
    // The first call has no buffer and asks for the size, which covers the driver's private part
    // too.
    LONG size = documentProperties(nullptr, printer, const_cast<LPWSTR>(device.c_str()), nullptr, nullptr, 0);
    if (size > 0 && (block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)size)) != nullptr) {
      auto *devMode = static_cast<DEVMODEW *>(GlobalLock(block));
      LONG result = documentProperties(nullptr, printer, const_cast<LPWSTR>(device.c_str()), devMode, nullptr, DM_OUT_BUFFER);
      GlobalUnlock(block);
      if (result < 0) {
        GlobalFree(block);
        block = nullptr;
      }
    }
    // Before FreeLibrary, since closePrinter points into the library.
    closePrinter(printer);
  }
  FreeLibrary(spooler);
  return block;
}

// DEVNAMES with the three names in the caller's width.
template <class Char, class Convert>
HGLOBAL MakeDevNames(const DefaultPrinter &printer, Convert convert) {
  std::basic_string<Char> driver = convert(printer.driver), device = convert(printer.device), port = convert(printer.port);
  // Offsets in DEVNAMES count characters from the block's start, so its 8 bytes are 4 wide
  // characters or 8 ANSI ones.
  size_t header = sizeof(DEVNAMES) / sizeof(Char);
  size_t chars = header + driver.size() + 1 + device.size() + 1 + port.size() + 1;
  // The offsets are WORDs and could not reach further.
  if (chars > 0xFFFF) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, chars * sizeof(Char));
  if (block == nullptr) return nullptr;
  auto *names = static_cast<DEVNAMES *>(GlobalLock(block));
  Char *text = reinterpret_cast<Char *>(names);
  size_t at = header;
  auto put = [&](const std::basic_string<Char> &s, WORD *offset) {
    *offset = (WORD)at;
    std::memcpy(text + at, s.c_str(), (s.size() + 1) * sizeof(Char));
    at += s.size() + 1;
  };
  // With wide characters the driver goes to 4, and a driver called winspool, 8 characters and a
  // terminator, puts the device at 13.
  put(driver, &names->wDriverOffset);
  put(device, &names->wDeviceOffset);
  put(port, &names->wOutputOffset);
  names->wDefault = DN_DEFAULTPRN;
  GlobalUnlock(block);
  return block;
}

// DEVMODEW's A form: the names narrowed, the rest (and the driver's
// private part) as it is.
HGLOBAL AnsiDevMode(HGLOBAL wide) {
  // Takes the wide block over: it is freed even when the new one cannot be allocated, so the
  // caller must use only the result.
  if (wide == nullptr) return nullptr;
  auto *source = static_cast<DEVMODEW *>(GlobalLock(wide));
  size_t extra = source->dmDriverExtra;
  // Each character of the two names shrinks from two bytes to one, so 220 bytes become 156.
  size_t ansiSize = source->dmSize - (CCHDEVICENAME + CCHFORMNAME);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, ansiSize + extra);
  if (block != nullptr) {
    auto *target = static_cast<DEVMODEA *>(GlobalLock(block));
    std::string device = AnsiFromUtf16(std::u16string(source->dmDeviceName, WideLength(source->dmDeviceName)));
    // At most 31 bytes are copied; the zeroed block supplies the terminator.
    std::memcpy(target->dmDeviceName, device.c_str(), std::min<size_t>(device.size(), CCHDEVICENAME - 1));
    // The fields between the two names.
    std::memcpy(&target->dmSpecVersion, &source->dmSpecVersion,
                offsetof(DEVMODEW, dmFormName) - offsetof(DEVMODEW, dmSpecVersion));
    std::string form = AnsiFromUtf16(std::u16string(source->dmFormName, WideLength(source->dmFormName)));
    std::memcpy(target->dmFormName, form.c_str(), std::min<size_t>(form.size(), CCHFORMNAME - 1));
    size_t tail = source->dmSize - offsetof(DEVMODEW, dmLogPixels);
    std::memcpy(&target->dmLogPixels, &source->dmLogPixels, tail);
    // The copy above brought the wide size along, so it is set afterwards.
    target->dmSize = (WORD)ansiSize;
    // The private part follows the public one, whose end lies at a different place in each form.
    std::memcpy(reinterpret_cast<BYTE *>(target) + ansiSize, reinterpret_cast<BYTE *>(source) + source->dmSize, extra);
    GlobalUnlock(block);
  }
  GlobalUnlock(wide);
  GlobalFree(wide);
  return block;
}

template <class PD, class Char, class Convert>
BOOL ReturnDefault(PD *pd, bool ansi, Convert convert) {
  t_error = 0;
  if (pd == nullptr || pd->lStructSize != sizeof(PD)) {
    t_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!(pd->Flags & PD_RETURNDEFAULT)) {
    // Only the default printer is served; no program here asks the user
    // to choose.
    t_error = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  // The blocks are made here; handles passed in would be overwritten and lost.
  if (pd->hDevMode != nullptr || pd->hDevNames != nullptr) {
    t_error = PDERR_RETDEFFAILURE;
    return FALSE;
  }
  DefaultPrinter printer;
  if (!ReadDefaultPrinter(&printer)) {
    t_error = PDERR_NODEFAULTPRN;
    return FALSE;
  }
  HGLOBAL devMode = DefaultDevMode(printer.device);
  if (devMode == nullptr) {
    t_error = PDERR_PRINTERNOTFOUND;
    return FALSE;
  }
  if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
    auto *dm = static_cast<const DEVMODEW *>(GlobalLock(devMode));
    // PD_RETURNDC wins when both flags are set. The block stays locked for the call, as dm points
    // into it.
    HDC dc = (pd->Flags & PD_RETURNDC) ? CreateDCW(nullptr, printer.device.c_str(), nullptr, dm)
                                       : CreateICW(nullptr, printer.device.c_str(), nullptr, dm);
    GlobalUnlock(devMode);
    if (dc == nullptr) {
      // Not yet handed over, so it is freed here.
      GlobalFree(devMode);
      t_error = PDERR_CREATEICFAILURE;
      return FALSE;
    }
    pd->hDC = dc;
  }
  // After the DC is made, since AnsiDevMode frees the wide block.
  pd->hDevMode = ansi ? AnsiDevMode(devMode) : devMode;
  pd->hDevNames = MakeDevNames<Char>(printer, convert);
  return TRUE;
}

std::u16string Same(const std::u16string &text) { return text; }
std::string Narrowed(const std::u16string &text) { return AnsiFromUtf16(text); }

}  // namespace

void quiv::user::SetCommDlgError(DWORD error) { t_error = error; }

DWORD WINAPI CommDlgExtendedError(void) { return t_error; }

BOOL WINAPI PrintDlgW(LPPRINTDLGW lppd) { return ReturnDefault<PRINTDLGW, char16_t>(lppd, false, Same); }

BOOL WINAPI PrintDlgA(LPPRINTDLGA lppd) { return ReturnDefault<PRINTDLGA, char>(lppd, true, Narrowed); }
