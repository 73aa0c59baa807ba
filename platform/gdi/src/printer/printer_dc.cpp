// Printer DCs: CreateDC/CreateIC on a printer, the document and its pages
// (StartDoc, StartPage, EndPage, EndDoc, AbortDoc), ResetDC, Escape and
// ExtEscape, and what DeleteDC does for a printer DC.
//
// A printer DC holds the spooler's handle on its printer, the printer's
// graphics driver enabled through the engine (win32k.sys) and its own copy
// of the DEVMODE. The driver UI DLL hears every step through the
// spooler's DocumentEvent. The document goes to a spooler job of the
// printer's data type (never RAW: only other jobs pass the printer's
// spooler-side DLL). Drawing goes through GDI's raster into the driver's
// surface; on a banding surface the page is drawn whole into a page of the
// surface's format and each band gets its rows when the page ends.
#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "quiv/gdi/device_context.h"
#include "quiv/gdi/printer_engine.h"
#include "quiv/spool/spool_store.h"

namespace quiv::gdi {
namespace {

PrinterEngine *g_engine = nullptr;

struct PrinterDc {
  HANDLE printer = nullptr;
  std::u16string name;
  std::u16string datatype;
  std::vector<BYTE> devmode;  // the DC's DEVMODE, private part included
  std::unique_ptr<PrinterDevice> device;
  bool information = false;
  bool inDoc = false;
  bool inPage = false;
  DWORD jobId = 0;
  SurfaceRef page;  // a banding surface's whole page
  ABORTPROC abortProc = nullptr;
};

struct PrinterTable {
  std::mutex lock;
  std::unordered_map<HDC, std::shared_ptr<PrinterDc>> dcs;
};
PrinterTable &Printers() {
  static PrinterTable *table = new PrinterTable;
  return *table;
}

std::shared_ptr<PrinterDc> FindPrinterDc(HDC hdc) {
  PrinterTable &table = Printers();
  std::lock_guard<std::mutex> hold(table.lock);
  auto it = table.dcs.find(hdc);
  return it == table.dcs.end() ? nullptr : it->second;
}

PrinterEngine *Engine() {
  if (!g_engine) LoadLibraryW(u"win32k.sys");  // registers itself
  return g_engine;
}

std::vector<BYTE> CopyOf(const DEVMODEW *devmode) {
  if (!devmode || devmode->dmSize < offsetof(DEVMODEW, dmFields)) return {};
  const BYTE *bytes = reinterpret_cast<const BYTE *>(devmode);
  return std::vector<BYTE>(bytes, bytes + devmode->dmSize + devmode->dmDriverExtra);
}

const DEVMODEW *DevModeOf(const std::vector<BYTE> &bytes) {
  return bytes.empty() ? nullptr : reinterpret_cast<const DEVMODEW *>(bytes.data());
}

// What GetPrinter/GetPrinterDriver answer at level 2, in a buffer of
// their size.
template <class Info>
std::vector<BYTE> Level2(HANDLE printer, BOOL(WINAPI *get)(HANDLE, DWORD, LPBYTE, DWORD, LPDWORD)) {
  DWORD needed = 0;
  get(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(Info)) return {};
  std::vector<BYTE> buffer(needed);
  if (!get(printer, 2, buffer.data(), needed, &needed)) return {};
  return buffer;
}

BOOL WINAPI GetDriver2(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  return GetPrinterDriverW(printer, nullptr, level, buffer, size, needed);
}

int Event(PrinterDc &pdc, HDC hdc, int event, ULONG sizeIn, PVOID in, ULONG sizeOut = 0, PVOID out = nullptr) {
  return DocumentEvent(pdc.printer, hdc, event, sizeIn, in, sizeOut, out);
}

// The page of a banding surface: the surface's width and format, the
// device's height, white.
SurfaceRef WhitePage(const Surface &band, int height) {
  auto page = std::make_shared<Surface>(band.Width(), height, band.Format());
  Pixel white = band.Format().FromColour(RGB(255, 255, 255));
  if (white == band.Format().ValueMask()) {
    std::memset(page->Bits(), 0xFF, page->RowBytes() * size_t(height));
  } else {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < band.Width(); ++x) page->SetPixel(x, y, white);
  }
  return page;
}

void PointAtSurface(DeviceContext &dc, PrinterDc &pdc) {
  SurfaceRef pixels = pdc.device ? pdc.device->Pixels() : nullptr;
  if (pixels && pdc.device->Banding()) {
    if (!pdc.page) pdc.page = WhitePage(*pixels, dc.GetCap(VERTRES));
    dc.SetTarget(pdc.page);
  } else {
    dc.SetTarget(pixels);
  }
  dc.InvalidateClip();
}

void EndDocument(PrinterDc &pdc, HDC hdc, bool aborted) {
  if (aborted) {
    Event(pdc, hdc, DOCUMENTEVENT_ABORTDOC, 0, nullptr);
    pdc.device->EndDoc(true);
    AbortPrinter(pdc.printer);
  } else {
    Event(pdc, hdc, DOCUMENTEVENT_ENDDOC, 0, nullptr);
    pdc.device->EndDoc(false);
    EndDocPrinter(pdc.printer);
    Event(pdc, hdc, DOCUMENTEVENT_ENDDOCPOST, 0, nullptr);
  }
  pdc.inDoc = false;
  pdc.inPage = false;
  pdc.jobId = 0;
}

}  // namespace

void SetPrinterEngine(PrinterEngine *engine) { g_engine = engine; }

HDC CreatePrinterDC(LPCWSTR device, const DEVMODEW *devmode, bool information) {
  if (!device || !*device) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto pdc = std::make_shared<PrinterDc>();
  pdc->name = device;
  pdc->information = information;
  if (!OpenPrinterW(device, &pdc->printer, nullptr)) return nullptr;
  auto fail = [&](DWORD error) -> HDC {
    ClosePrinter(pdc->printer);
    SetLastError(error);
    return nullptr;
  };

  // The driver UI hands out the DEVMODE the DC is made with (its own with
  // the application's merged in); without an answer the application's, or
  // else the printer's.
  DOCEVENT_CREATEDCPRE pre{const_cast<PWSTR>(u"WINSPOOL"), const_cast<PWSTR>(device), const_cast<PDEVMODEW>(devmode),
                           information};
  PDEVMODEW handedOut = nullptr;
  int answer = Event(*pdc, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof handedOut, &handedOut);
  if (answer == DOCUMENTEVENT_FAILURE) return fail(ERROR_INVALID_PARAMETER);
  std::vector<BYTE> printerInfo = Level2<PRINTER_INFO_2W>(pdc->printer, GetPrinterW);
  std::vector<BYTE> driverInfo = Level2<DRIVER_INFO_2W>(pdc->printer, GetDriver2);
  const auto *info = reinterpret_cast<const PRINTER_INFO_2W *>(printerInfo.data());
  const auto *driver = reinterpret_cast<const DRIVER_INFO_2W *>(driverInfo.data());
  if (answer == DOCUMENTEVENT_SUCCESS && handedOut) pdc->devmode = CopyOf(handedOut);
  if (pdc->devmode.empty()) pdc->devmode = CopyOf(devmode);
  if (pdc->devmode.empty() && info) pdc->devmode = CopyOf(info->pDevMode);
  if (info && info->pDatatype && *info->pDatatype && lstrcmpiW(info->pDatatype, u"RAW") != 0) pdc->datatype = info->pDatatype;
  if (pdc->datatype.empty()) pdc->datatype = u"NT EMF 1.008";

  DWORD error = ERROR_BAD_DRIVER;
  PrinterEngine *engine = Engine();
  if (engine && driver && driver->pDriverPath)
    pdc->device = engine->Open(driver->pDriverPath, pdc->name, info && info->pPortName ? info->pPortName : u"", pdc->printer,
                               DevModeOf(pdc->devmode), information, &error);
  if (!pdc->device) {
    if (answer == DOCUMENTEVENT_SUCCESS) Event(*pdc, nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof handedOut, &handedOut);
    return fail(error);
  }
  HDC hdc = CreateDeviceContext(information ? DcKind::kInformation : DcKind::kPrinter, pdc->device->Caps(), nullptr);
  if (!hdc) return fail(ERROR_NOT_ENOUGH_MEMORY);
  if (!information) PointAtSurface(*FindDC(hdc), *pdc);
  {
    PrinterTable &table = Printers();
    std::lock_guard<std::mutex> hold(table.lock);
    table.dcs[hdc] = pdc;
  }
  // The POST event lets the UI free what it handed out: the DC has its copy.
  if (answer == DOCUMENTEVENT_SUCCESS) Event(*pdc, hdc, DOCUMENTEVENT_CREATEDCPOST, sizeof handedOut, &handedOut);
  return hdc;
}

bool PrinterBlit(DeviceContext &dc, const BlitRequest &request) {
  auto pdc = FindPrinterDc(dc.Handle());
  return pdc && pdc->inPage && pdc->device && pdc->device->Blit(dc, request);
}

bool PrinterLineTo(DeviceContext &dc, POINT from, POINT to) {
  auto pdc = FindPrinterDc(dc.Handle());
  return pdc && pdc->inPage && pdc->device && pdc->device->LineTo(dc, from, to);
}

bool PrinterPaint(DeviceContext &dc, const Region &region, const BrushObject *brush) {
  auto pdc = FindPrinterDc(dc.Handle());
  return pdc && pdc->inPage && pdc->device && pdc->device->Paint(dc, region, brush);
}

bool PrinterTakesFigures(DeviceContext &dc) {
  if (dc.Kind() != DcKind::kPrinter) return false;
  auto pdc = FindPrinterDc(dc.Handle());
  return pdc && pdc->inPage && pdc->device && pdc->device->TakesFigures();
}

bool PrinterFigures(DeviceContext &dc, const Path &path, bool fill, bool stroke) {
  if (!PrinterTakesFigures(dc)) return false;
  FindPrinterDc(dc.Handle())->device->Figures(dc, path, fill, stroke);
  return true;
}

bool PrinterTextOut(DeviceContext &dc, const PrinterText &text) {
  if (dc.Kind() != DcKind::kPrinter) return false;
  auto pdc = FindPrinterDc(dc.Handle());
  return pdc && pdc->inPage && pdc->device && pdc->device->Text(dc, text);
}

// DeleteDC of a printer DC: an open document is aborted, the UI hears
// DELETEDC, the driver is disabled and the printer closed.
void ReleasePrinterDC(HDC hdc) {
  std::shared_ptr<PrinterDc> pdc;
  {
    PrinterTable &table = Printers();
    std::lock_guard<std::mutex> hold(table.lock);
    auto it = table.dcs.find(hdc);
    if (it == table.dcs.end()) return;
    pdc = it->second;
    table.dcs.erase(it);
  }
  if (pdc->inDoc) EndDocument(*pdc, hdc, true);
  Event(*pdc, hdc, DOCUMENTEVENT_DELETEDC, 0, nullptr);
  pdc->device.reset();
  ClosePrinter(pdc->printer);
}

}  // namespace quiv::gdi

using namespace quiv::gdi;

extern "C" {

WINGDIAPI int WINAPI StartDocW(HDC hdc, const DOCINFOW *lpdi) {
  auto pdc = FindPrinterDc(hdc);
  if (!pdc || pdc->information) {
    SetLastError(ERROR_INVALID_HANDLE);
    return SP_ERROR;
  }
  if (!lpdi || lpdi->cbSize < int(sizeof(DOCINFOW) - sizeof(DWORD))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  if (pdc->inDoc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  const DOCINFOW *doc = lpdi;
  if (Event(*pdc, hdc, DOCUMENTEVENT_STARTDOC, sizeof doc, &doc) == DOCUMENTEVENT_FAILURE) {
    SetLastError(ERROR_CANCELLED);
    return SP_ERROR;
  }
  std::u16string name = lpdi->lpszDocName ? lpdi->lpszDocName : u"";
  DOC_INFO_1W job{const_cast<LPWSTR>(name.c_str()), const_cast<LPWSTR>(lpdi->lpszOutput),
                  const_cast<LPWSTR>(pdc->datatype.c_str())};
  DWORD jobId = StartDocPrinterW(pdc->printer, 1, reinterpret_cast<LPBYTE>(&job));
  if (!jobId) return SP_ERROR;
  if (!pdc->device->StartDoc(name.c_str(), jobId)) {
    AbortPrinter(pdc->printer);
    SetLastError(ERROR_CANCELLED);
    return SP_ERROR;
  }
  pdc->inDoc = true;
  pdc->jobId = jobId;
  Event(*pdc, hdc, DOCUMENTEVENT_STARTDOCPOST, sizeof jobId, &jobId);
  return int(jobId);
}

WINGDIAPI int WINAPI StartDocA(HDC hdc, const DOCINFOA *lpdi) {
  if (!lpdi) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  auto widen = [](LPCSTR text, std::u16string &out) -> LPCWSTR {
    if (!text) return nullptr;
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    out.assign(size_t(n > 0 ? n : 1), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
    return out.c_str();
  };
  std::u16string name, output, datatype;
  DOCINFOW wide{int(sizeof(DOCINFOW)), widen(lpdi->lpszDocName, name), widen(lpdi->lpszOutput, output),
                widen(lpdi->lpszDatatype, datatype), lpdi->cbSize >= int(sizeof(DOCINFOA)) ? lpdi->fwType : 0};
  if (lpdi->cbSize < int(sizeof(DOCINFOA) - sizeof(DWORD))) wide.cbSize = 0;
  return StartDocW(hdc, &wide);
}

WINGDIAPI int WINAPI StartPage(HDC hdc) {
  auto pdc = FindPrinterDc(hdc);
  if (!pdc || !pdc->inDoc) {
    SetLastError(pdc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return SP_ERROR;
  }
  if (pdc->inPage) return 1;
  if (Event(*pdc, hdc, DOCUMENTEVENT_STARTPAGE, 0, nullptr) == DOCUMENTEVENT_FAILURE) return SP_ERROR;
  StartPagePrinter(pdc->printer);
  if (!pdc->device->StartPage()) {
    EndPagePrinter(pdc->printer);
    return SP_ERROR;
  }
  pdc->inPage = true;
  if (DeviceContextRef dc = FindDC(hdc)) {
    if (pdc->page) pdc->page = nullptr;  // a fresh white page
    PointAtSurface(*dc, *pdc);
  }
  return 1;
}

WINGDIAPI int WINAPI EndPage(HDC hdc) {
  auto pdc = FindPrinterDc(hdc);
  if (!pdc || !pdc->inPage) {
    SetLastError(pdc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return SP_ERROR;
  }
  Event(*pdc, hdc, DOCUMENTEVENT_ENDPAGE, 0, nullptr);
  // The application's abort procedure is asked before the page goes out
  // and before each band; its FALSE cancels the job.
  bool cancelled = false;
  auto carryOn = [&] {
    if (!pdc->abortProc || cancelled) return !cancelled;
    cancelled = !pdc->abortProc(hdc, 0);
    return !cancelled;
  };
  bool sent = (pdc->device->Banding() || carryOn()) && pdc->device->SendPage(pdc->page.get(), carryOn);
  EndPagePrinter(pdc->printer);
  pdc->inPage = false;
  if (cancelled) {
    EndDocument(*pdc, hdc, true);
    SetLastError(ERROR_PRINT_CANCELLED);
    return SP_APPABORT;
  }
  return sent ? 1 : SP_ERROR;
}

WINGDIAPI int WINAPI EndDoc(HDC hdc) {
  auto pdc = FindPrinterDc(hdc);
  if (!pdc || !pdc->inDoc) {
    SetLastError(pdc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return SP_ERROR;
  }
  // A page left open ends with the document.
  if (pdc->inPage) EndPage(hdc);
  EndDocument(*pdc, hdc, false);
  return 1;
}

WINGDIAPI int WINAPI AbortDoc(HDC hdc) {
  auto pdc = FindPrinterDc(hdc);
  if (!pdc || !pdc->inDoc) {
    SetLastError(pdc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return SP_ERROR;
  }
  if (pdc->inPage) EndPagePrinter(pdc->printer);
  EndDocument(*pdc, hdc, true);
  return 1;
}

// A new DEVMODE for the DC, between pages: the UI hands out the DEVMODE
// to use, the driver's device is reset to it and the DC takes its new
// capabilities. Refused inside a page.
WINGDIAPI HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW *lpdm) {
  auto pdc = FindPrinterDc(hdc);
  DeviceContextRef dc = FindDC(hdc);
  if (!pdc || !dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (pdc->inPage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  PDEVMODEW app = const_cast<PDEVMODEW>(lpdm);
  PDEVMODEW handedOut = nullptr;
  int answer = Event(*pdc, hdc, DOCUMENTEVENT_RESETDCPRE, sizeof app, &app, sizeof handedOut, &handedOut);
  if (answer == DOCUMENTEVENT_FAILURE) return nullptr;
  std::vector<BYTE> devmode = CopyOf(answer == DOCUMENTEVENT_SUCCESS && handedOut ? handedOut : lpdm);
  if (devmode.empty()) devmode = pdc->devmode;
  bool ok = pdc->device->Reset(DevModeOf(devmode));
  if (answer == DOCUMENTEVENT_SUCCESS) Event(*pdc, hdc, DOCUMENTEVENT_RESETDCPOST, sizeof handedOut, &handedOut);
  if (!ok) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  pdc->devmode = std::move(devmode);
  dc->Caps() = pdc->device->Caps();
  dc->SetDeviceSize({dc->GetCap(HORZRES), dc->GetCap(VERTRES)});
  pdc->page = nullptr;
  if (!pdc->information) PointAtSurface(*dc, *pdc);
  return hdc;
}

WINGDIAPI HDC WINAPI ResetDCA(HDC hdc, const DEVMODEA *lpdm) {
  std::vector<BYTE> wide = lpdm ? quiv::spool::DevModeWFromA(lpdm) : std::vector<BYTE>();
  return ResetDCW(hdc, wide.empty() ? nullptr : reinterpret_cast<const DEVMODEW *>(wide.data()));
}

// The driver's escapes. QUERYESCSUPPORT also answers for the escapes GDI
// itself carries out (the document and page ones).
WINGDIAPI int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData) {
  auto pdc = FindPrinterDc(hdc);
  if (!pdc) {
    if (FindDC(hdc)) return 0;  // other DCs support no escapes
    SetLastError(ERROR_INVALID_HANDLE);
    return SP_ERROR;
  }
  if (cjInput < 0 || cjOutput < 0 || (cjInput > 0 && !lpInData)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  // The driver UI hears of every escape before the driver carries it out.
  DOCEVENT_ESCAPE escape{iEscape, cjInput, const_cast<LPSTR>(lpInData)};
  Event(*pdc, hdc, DOCUMENTEVENT_ESCAPE, sizeof escape, &escape, ULONG(cjOutput), lpOutData);
  if (iEscape == QUERYESCSUPPORT && cjInput >= int(sizeof(DWORD))) {
    DWORD asked = 0;
    std::memcpy(&asked, lpInData, sizeof asked);
    if (asked == QUERYESCSUPPORT || asked == NEWFRAME || asked == ABORTDOC || asked == STARTDOC || asked == ENDDOC ||
        asked == SETABORTPROC)
      return 1;
  }
  return int(pdc->device->Escape(ULONG(iEscape), ULONG(cjInput), const_cast<LPSTR>(lpInData), ULONG(cjOutput), lpOutData));
}

// The procedure GDI asks, while a page goes out, whether to carry on.
WINGDIAPI int WINAPI SetAbortProc(HDC hdc, ABORTPROC proc) {
  auto pdc = FindPrinterDc(hdc);
  if (!pdc || pdc->information) {
    SetLastError(ERROR_INVALID_HANDLE);
    return SP_ERROR;
  }
  pdc->abortProc = proc;
  return 1;
}

WINGDIAPI int WINAPI Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut) {
  switch (iEscape) {
    case NEWFRAME: {
      int ended = EndPage(hdc);
      return ended > 0 ? StartPage(hdc) : ended;
    }
    case ABORTDOC:
      return AbortDoc(hdc);
    case ENDDOC:
      return EndDoc(hdc);
    case SETABORTPROC:
      return SetAbortProc(hdc, reinterpret_cast<ABORTPROC>(const_cast<LPSTR>(pvIn)));
    case STARTDOC: {
      std::u16string name;
      for (int i = 0; pvIn && i < cjIn && pvIn[i]; ++i) name.push_back(char16_t(BYTE(pvIn[i])));
      DOCINFOW doc{int(sizeof(DOCINFOW)), name.c_str(), nullptr, nullptr, 0};
      int job = StartDocW(hdc, &doc);
      return job > 0 ? StartPage(hdc) : job;
    }
    default:
      return ExtEscape(hdc, iEscape, cjIn, pvIn, 0, static_cast<LPSTR>(pvOut));
  }
}

}  // extern "C"
