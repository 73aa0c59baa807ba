// DocumentProperties, AdvancedDocumentProperties, DeviceCapabilities,
// PrinterProperties, DevQueryPrint and DocumentEvent: the spooler loads the printer
// driver's configuration DLL and calls its exports. The narrow forms
// convert the DEVMODE to the wide form and back, with the driver's private
// part unchanged. A prompt, and the printer's properties, show the
// driver's property sheet through the common property-sheet UI
// (compstui.dll); the driver writes the edited DEVMODE into the output
// buffer when the sheet's result reaches it, so the buffer changes only
// when the user pressed OK.
#include "quiv/kernel/errors.h"
#include "quiv/spool/driver_ui.h"

#include <windows.h>
#include <compstui.h>
#include <winddiui.h>
#include <wingdi.h>
#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "quiv/kernel/machine.h"
#include "quiv/spool/spool_store.h"

using quiv::Fail;
using quiv::Guarded;

namespace quiv::spool {

namespace {

// The wide DEVMODE is longer by its two name fields.
constexpr LONG kWideExtraBytes = sizeof(DEVMODEW) - sizeof(DEVMODEA);

class OwnedPrinter {
 public:
  OwnedPrinter() = default;
  ~OwnedPrinter() {
    if (handle_) ClosePrinter(handle_);
  }
  OwnedPrinter(const OwnedPrinter &) = delete;
  OwnedPrinter &operator=(const OwnedPrinter &) = delete;
  // The handle given, or one opened by name.
  HANDLE Use(HANDLE given, LPCWSTR name) {
    if (given) return given;
    if (!name || !OpenPrinterW(name, &handle_, nullptr)) handle_ = nullptr;
    return handle_;
  }

 private:
  HANDLE handle_ = nullptr;
};

// The configuration DLL of the printer's driver, loaded while it lives.
class ConfigDll {
 public:
  ~ConfigDll() {
    if (module_) FreeLibrary(module_);
  }
  bool Load(HANDLE printer) {
    DWORD needed = 0;
    if (GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return false;
    const DRIVER_INFO_2W *info = reinterpret_cast<const DRIVER_INFO_2W *>(buffer.data());
    if (!info->pConfigFile || !*info->pConfigFile) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER, false);
    module_ = LoadLibraryW(info->pConfigFile);
    return module_ != nullptr;
  }
  // Leaves the DLL loaded for the rest of the process: what it keeps
  // between the events of a document lives on.
  void Keep() { module_ = nullptr; }
  template <class Function>
  Function Find(const char *name) const {
    return reinterpret_cast<Function>(GetProcAddress(module_, name));
  }

 private:
  HMODULE module_ = nullptr;
};

// Shows a driver's property sheet: the function the sheet is built by
// (DrvDocumentPropertySheets or DrvDevicePropertySheets) and its header.
// The result the driver's pages set: CPSUI_OK or CPSUI_CANCEL, or -1 when
// no sheet could be shown.
LONG ShowDriverSheet(HWND owner, PFNPROPSHEETUI function, LPARAM header) {
  HMODULE compstui = LoadLibraryW(u"compstui.dll");
  auto show = compstui ? reinterpret_cast<decltype(&CommonPropertySheetUIW)>(GetProcAddress(compstui, "CommonPropertySheetUIW"))
                       : nullptr;
  DWORD result = CPSUI_CANCEL;
  LONG shown = show ? show(owner, function, header, &result) : -1;
  if (compstui) FreeLibrary(compstui);
  return shown < 0 ? -1 : LONG(result);
}

std::u16string PrinterName(HANDLE printer, LPCWSTR given) {
  if (given && *given) return given;
  std::shared_ptr<PrinterHandle> handle = PrinterFromHandle(printer);
  return handle ? handle->printer : std::u16string();
}

LONG DocumentPropertiesCore(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pOut, PDEVMODEW pIn, DWORD fMode) {
  OwnedPrinter owned;
  HANDLE printer = owned.Use(hPrinter, pDeviceName);
  if (!printer) return -1;
  ConfigDll dll;
  if (!dll.Load(printer)) return -1;
  std::u16string name = PrinterName(printer, pDeviceName);
  auto legacy = dll.Find<PFN_DrvDocumentProperties>("DrvDocumentProperties");
  auto sheets = dll.Find<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets");
  const bool sizeQuery = fMode == 0 || !pOut;
  if (sheets) {
    DOCUMENTPROPERTYHEADER header = {};
    header.cbSize = sizeof(header);
    header.hPrinter = printer;
    header.pszPrinterName = name.data();
    // The input counts only with DM_IN_BUFFER, as on Windows.
    header.pdmIn = (fMode & DM_IN_BUFFER) ? pIn : nullptr;
    header.pdmOut = sizeQuery ? nullptr : pOut;
    header.fMode = sizeQuery ? 0 : fMode;
    if ((fMode & DM_IN_PROMPT) && !sizeQuery) {
      // The output buffer is as large as the driver's DEVMODE.
      DOCUMENTPROPERTYHEADER sizeHeader = header;
      sizeHeader.pdmIn = sizeHeader.pdmOut = nullptr;
      sizeHeader.fMode = 0;
      LONG size = sheets(nullptr, reinterpret_cast<LPARAM>(&sizeHeader));
      header.cbOut = size > 0 ? DWORD(size) : 0;
      LONG result = ShowDriverSheet(hWnd, reinterpret_cast<PFNPROPSHEETUI>(sheets), reinterpret_cast<LPARAM>(&header));
      if (result < 0) return -1;
      return result == CPSUI_OK ? IDOK : IDCANCEL;
    }
    LONG result = sheets(nullptr, reinterpret_cast<LPARAM>(&header));
    if (sizeQuery) return result > 0 ? result : -1;
    return result > 0 ? IDOK : -1;
  }
  if (legacy) return legacy(hWnd, printer, name.data(), pOut, pIn, fMode);
  return Fail(ERROR_NOT_SUPPORTED, -1);
}

// The wide copy of a narrow DEVMODE, or none.
std::vector<BYTE> WideCopy(const DEVMODEA *pdm) { return pdm ? DevModeWFromA(pdm) : std::vector<BYTE>(); }

// Writes a wide DEVMODE back into a narrow caller's buffer.
void NarrowBack(const std::vector<BYTE> &wide, DEVMODEA *pOut) {
  std::vector<BYTE> narrow = DevModeAFromW(wide);
  if (!narrow.empty()) memcpy(pOut, narrow.data(), narrow.size());
}

PDEVMODEW AsDevMode(std::vector<BYTE> &bytes) { return bytes.empty() ? nullptr : reinterpret_cast<PDEVMODEW>(bytes.data()); }

// Slots of the name lists DeviceCapabilities gives, in characters.
size_t NameSlot(WORD capability) {
  switch (capability) {
    case DC_BINNAMES:
      return 24;
    case DC_PAPERNAMES:
    case DC_FILEDEPENDENCIES:
      return 64;
    default:
      return 0;
  }
}

thread_local bool t_inDevQueryPrint = false;

}  // namespace

void SendPrinterEvent(const std::u16string &printer, INT event) {
  if (!CurrentMachine().IsNt()) return;
  DWORD error = GetLastError();
  HANDLE handle = nullptr;
  if (OpenPrinterW(printer.c_str(), &handle, nullptr)) {
    {
      ConfigDll dll;
      auto function = dll.Load(handle) ? dll.Find<PFN_DrvPrinterEvent>("DrvPrinterEvent") : nullptr;
      std::u16string name = printer;
      if (function) function(name.data(), event, 0, 0);
    }
    ClosePrinter(handle);
  }
  SetLastError(error);
}

}  // namespace quiv::spool

using namespace quiv::spool;

LONG WINAPI DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput, PDEVMODEW pDevModeInput,
                                DWORD fMode) {
  return Guarded<LONG>(
      -1, [&]() -> LONG { return DocumentPropertiesCore(hWnd, hPrinter, pDeviceName, pDevModeOutput, pDevModeInput, fMode); });
}

LONG WINAPI DocumentPropertiesA(HWND hWnd, HANDLE hPrinter, LPSTR pDeviceName, PDEVMODEA pDevModeOutput, PDEVMODEA pDevModeInput,
                                DWORD fMode) {
  return Guarded<LONG>(-1, [&]() -> LONG {
    std::u16string name = pDeviceName ? Wide(pDeviceName) : std::u16string();
    LPWSTR pName = pDeviceName ? name.data() : nullptr;
    LONG wideSize = DocumentPropertiesCore(hWnd, hPrinter, pName, nullptr, nullptr, 0);
    if (fMode == 0 || !pDevModeOutput) return wideSize > kWideExtraBytes ? wideSize - kWideExtraBytes : wideSize;
    if (wideSize <= 0) return wideSize;
    std::vector<BYTE> in = WideCopy(pDevModeInput);
    std::vector<BYTE> out(std::max<size_t>(wideSize, sizeof(DEVMODEW)), 0);
    LONG result = DocumentPropertiesCore(hWnd, hPrinter, pName, AsDevMode(out), AsDevMode(in), fMode);
    if (result == IDOK) NarrowBack(out, pDevModeOutput);
    return result;
  });
}

LONG WINAPI AdvancedDocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                        PDEVMODEW pDevModeInput) {
  return Guarded<LONG>(-1, [&]() -> LONG {
    OwnedPrinter owned;
    HANDLE printer = owned.Use(hPrinter, pDeviceName);
    if (!printer) return -1;
    ConfigDll dll;
    if (!dll.Load(printer)) return -1;
    // A driver with a property sheet shows it; the older entry is asked otherwise.
    auto advanced = dll.Find<PFN_DrvAdvancedDocumentProperties>("DrvAdvancedDocumentProperties");
    if (advanced && !dll.Find<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets")) {
      std::u16string name = PrinterName(printer, pDeviceName);
      return advanced(hWnd, printer, name.data(), pDevModeOutput, pDevModeInput);
    }
    if (!pDevModeOutput) return DocumentPropertiesCore(hWnd, printer, pDeviceName, nullptr, nullptr, 0);
    return DocumentPropertiesCore(hWnd, printer, pDeviceName, pDevModeOutput, pDevModeInput,
                                  DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT) == IDOK
               ? 1
               : 0;
  });
}

LONG WINAPI AdvancedDocumentPropertiesA(HWND hWnd, HANDLE hPrinter, LPSTR pDeviceName, PDEVMODEA pDevModeOutput,
                                        PDEVMODEA pDevModeInput) {
  return Guarded<LONG>(0, [&]() -> LONG {
    std::u16string name = pDeviceName ? Wide(pDeviceName) : std::u16string();
    LPWSTR pName = pDeviceName ? name.data() : nullptr;
    LONG wideSize = AdvancedDocumentPropertiesW(hWnd, hPrinter, pName, nullptr, nullptr);
    if (!pDevModeOutput) return wideSize > kWideExtraBytes ? wideSize - kWideExtraBytes : wideSize;
    if (wideSize <= 0) wideSize = DocumentPropertiesCore(hWnd, hPrinter, pName, nullptr, nullptr, 0);
    if (wideSize <= 0) return 0;
    std::vector<BYTE> in = WideCopy(pDevModeInput);
    std::vector<BYTE> out(std::max<size_t>(wideSize, sizeof(DEVMODEW)), 0);
    LONG result = AdvancedDocumentPropertiesW(hWnd, hPrinter, pName, AsDevMode(out), AsDevMode(in));
    if (result == 1) NarrowBack(out, pDevModeOutput);
    return result;
  });
}

int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR, WORD fwCapability, LPWSTR pOutput, const DEVMODEW *pDevMode) {
  return Guarded<int>(-1, [&]() -> int {
    OwnedPrinter owned;
    HANDLE printer = owned.Use(nullptr, pDevice);
    if (!printer) return -1;
    ConfigDll dll;
    if (!dll.Load(printer)) return -1;
    auto capabilities = dll.Find<PFN_DrvDeviceCapabilities>("DrvDeviceCapabilities");
    if (!capabilities) return Fail(ERROR_NOT_SUPPORTED, -1);
    std::u16string name = pDevice;
    return static_cast<int>(capabilities(printer, name.data(), fwCapability, pOutput, const_cast<PDEVMODEW>(pDevMode)));
  });
}

int WINAPI DeviceCapabilitiesA(LPCSTR pDevice, LPCSTR pPort, WORD fwCapability, LPSTR pOutput, const DEVMODEA *pDevMode) {
  return Guarded<int>(-1, [&]() -> int {
    if (!pDevice) return Fail(ERROR_INVALID_PARAMETER, -1);
    std::u16string device = Wide(pDevice);
    std::u16string port = pPort ? Wide(pPort) : std::u16string();
    std::vector<BYTE> wideDevMode = WideCopy(pDevMode);
    const DEVMODEW *pWide = wideDevMode.empty() ? nullptr : reinterpret_cast<const DEVMODEW *>(wideDevMode.data());
    LPCWSTR pWidePort = pPort ? port.c_str() : nullptr;
    const size_t slot = NameSlot(fwCapability);
    if (!slot || !pOutput)
      return DeviceCapabilitiesW(device.c_str(), pWidePort, fwCapability, reinterpret_cast<LPWSTR>(pOutput), pWide);
    // Name lists: each slot converted to the code page, cut to fit its slot.
    int count = DeviceCapabilitiesW(device.c_str(), pWidePort, fwCapability, nullptr, pWide);
    if (count <= 0) return count;
    std::vector<WCHAR> names(static_cast<size_t>(count) * slot, 0);
    int written = DeviceCapabilitiesW(device.c_str(), pWidePort, fwCapability, names.data(), pWide);
    if (written <= 0) return written;
    written = std::min(written, count);
    for (int i = 0; i < written; ++i) {
      std::u16string text(&names[i * slot], std::find(&names[i * slot], &names[i * slot] + slot, u'\0'));
      std::string ansi = Ansi(text);
      if (ansi.size() > slot - 1) ansi.resize(slot - 1);
      char *target = pOutput + i * slot;
      memset(target, 0, slot);
      memcpy(target, ansi.data(), ansi.size());
    }
    return written;
  });
}

BOOL WINAPI PrinterProperties(HWND hWnd, HANDLE hPrinter) {
  return Guarded(FALSE, [&] {
    if (!PrinterFromHandle(hPrinter)) return FALSE;
    ConfigDll dll;
    if (!dll.Load(hPrinter)) return FALSE;
    auto sheets = dll.Find<PFN_DrvDevicePropertySheets>("DrvDevicePropertySheets");
    if (!sheets) return Fail(ERROR_NOT_SUPPORTED);
    std::u16string name = PrinterName(hPrinter, nullptr);
    DEVICEPROPERTYHEADER header = {sizeof(header), 0, hPrinter, name.data()};
    // Who may not administer the printer sees its properties unchangeable.
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW access = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    if (OpenPrinterW(name.data(), &admin, &access))
      ClosePrinter(admin);
    else
      header.Flags |= DPS_NOPERMISSION;
    LONG result = ShowDriverSheet(hWnd, reinterpret_cast<PFNPROPSHEETUI>(sheets), reinterpret_cast<LPARAM>(&header));
    if (result == CPSUI_OK) return TRUE;
    return result < 0 ? FALSE : Fail(ERROR_CANCELLED);
  });
}

BOOL WINAPI DevQueryPrint(HANDLE hPrinter, LPDEVMODEW pDevMode, DWORD *pResID) {
  return Guarded(FALSE, [&] {
    if (pResID) *pResID = 0;
    if (!PrinterFromHandle(hPrinter)) return FALSE;
    ConfigDll dll;
    // A printer whose driver cannot be asked holds no job back.
    if (!dll.Load(hPrinter)) return TRUE;
    if (auto query = dll.Find<PFN_DevQueryPrintEx>("DevQueryPrintEx")) {
      WCHAR reason[256] = {};
      DEVQUERYPRINT_INFO info = {sizeof(info), 1, hPrinter, pDevMode, reason, 256, 0};
      return query(&info);
    }
    auto query = dll.Find<PFN_DevQueryPrint>("DevQueryPrint");
    // The driver's DevQueryPrint may hand the question back to the spooler.
    if (!query || t_inDevQueryPrint) return TRUE;
    t_inDevQueryPrint = true;
    BOOL result = query(hPrinter, pDevMode, pResID);
    t_inDevQueryPrint = false;
    return result;
  });
}

int WINAPI DocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
  return Guarded<int>(DOCUMENTEVENT_FAILURE, [&]() -> int {
    if (!PrinterFromHandle(hPrinter)) return DOCUMENTEVENT_FAILURE;
    ConfigDll dll;
    if (!dll.Load(hPrinter)) return DOCUMENTEVENT_FAILURE;
    auto event = dll.Find<PFN_DrvDocumentEvent>("DrvDocumentEvent");
    if (!event) return DOCUMENTEVENT_UNSUPPORTED;
    // A printer DC's events come one by one; the driver keeps its state
    // from CREATEDCPRE to DELETEDC, as it does in Windows' spooler.
    dll.Keep();
    return event(hPrinter, hdc, iEsc, cbIn, pvIn, cbOut, pvOut);
  });
}
