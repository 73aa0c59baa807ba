// DocumentProperties without a dialog: the printer's DEVMODE, merges and
// the command block.
#include <windows.h>
#include <winddiui.h>

#include <cstring>

#include "cmd_buf.h"
#include "driver_devmode.h"
#include "model_data.h"
#include "proppages.h"
#include "spool_info.h"

// Answers requests for a job's DEVMODE without showing a dialog. DrvDocumentProperties and the
// sheet entry, when called without sheet data, both end in SimpleDocumentProperties, which gives
// the size, runs a command block found in the input, or merges the input over the printer's
// current settings. It returns 1 when done, 0 when a command's model data cannot be prepared and
// -1 on an error.
LONG SimpleDocumentProperties(PDOCUMENTPROPERTYHEADER pHeader) {
  OutputDebugStringW(u"Entering SimpleDocumentProperties");
  if (!pHeader) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  pHeader->cbOut = DRIVER_DEVMODE_SIZE;
  if (pHeader->fMode == 0 || !pHeader->pdmOut) {
    OutputDebugStringW(u"inside DDPS returning sizeof");
    return DRIVER_DEVMODE_SIZE;
  }

  CPrinterHandle opened;
  HANDLE hPrinter = pHeader->hPrinter;
  // A handle from the caller wins; the name is opened only without one. If that fails too,
  // hPrinter stays null and the command path below gives 0.
  if (!hPrinter && opened.Open(pHeader->pszPrinterName)) hPrinter = opened.Get();

  DEVMODEW *pIn = pHeader->pdmIn;
  DEVMODEW *pOut = pHeader->pdmOut;
  // The ownership test has to come first, since CmdBufOf is meant only for a DEVMODE that
  // IsOurDevMode accepts.
  if (pIn && IsOurDevMode(pIn) && CmdBufOf(pIn)->command != CMDBUF_NONE) {
    CDatFile dat;
    if (!hPrinter || !PrepareDatForDevMode(hPrinter, &dat, pIn, TRUE)) return 0;
    // The output holds the driver's size: a longer private part is cut to ours.
    const size_t bytes = size_t{pIn->dmSize} + DRIVER_EXTRA_SIZE;
    // The two buffers may overlap, hence memmove. With a dmSize of 220 this copies 220 + 1712 =
    // 1932 bytes.
    if (pOut != pIn) memmove(pOut, pIn, bytes);
    pOut->dmDriverExtra = DRIVER_EXTRA_SIZE;
    ProcessCmdBuf(pIn, pOut, &dat, hPrinter);
    return 1;
  }

  CPrinterDevMode current(hPrinter);
  if (!current.IsValid()) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INVALID_PRINTER_NAME);
    return -1;
  }
  // Merged in a copy: the input may be the output buffer.
  DriverDevMode merged;
  memcpy(&merged, current.Get(), sizeof(merged));
  if ((pHeader->fMode & DM_IN_BUFFER) && pIn) MergeDevMode(&merged, pIn, hPrinter);
  memcpy(pOut, &merged, sizeof(merged));
  return 1;
}

extern "C" {

LONG WINAPI DrvDocumentProperties(HWND, HANDLE hPrinter, PWSTR pDeviceName, PDEVMODEW pdmOutput, PDEVMODEW pdmInput,
                                  DWORD fMode) {
  // The size query is answered here because a positive result further down becomes IDOK, which
  // would hide the size.
  if (fMode == 0 || !pdmOutput) return DRIVER_DEVMODE_SIZE;
  if (fMode & DM_PROMPT) return IDCANCEL;
  DOCUMENTPROPERTYHEADER header = {};
  header.cbSize = sizeof(header);
  header.hPrinter = hPrinter;
  header.pszPrinterName = pDeviceName;
  header.pdmIn = pdmInput;
  header.pdmOut = pdmOutput;
  header.fMode = fMode;
  LONG result = SimpleDocumentProperties(&header);
  if (result > 0) return IDOK;
  return result == 0 ? IDCANCEL : result;
}

LONG WINAPI DrvAdvancedDocumentProperties(HWND, HANDLE, PWSTR, PDEVMODEW pdmOutput, PDEVMODEW) {
  return pdmOutput ? 0 : DRIVER_DEVMODE_SIZE;
}

LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  // Here lParam is the header itself, and the result goes back untranslated, not as IDOK or
  // IDCANCEL.
  if (!pPSUIInfo) return SimpleDocumentProperties(reinterpret_cast<PDOCUMENTPROPERTYHEADER>(lParam));
  // The document property sheet comes with the property pages.
  SetLastError(ERROR_NOT_SUPPORTED);
  return -1;
}

}  // extern "C"
