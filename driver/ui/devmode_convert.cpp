// Conversion between the forms of the DEVMODE (DrvConvertDevMode).
#include <windows.h>
#include <winddiui.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "devmode_helpers.h"
#include "driver_devmode.h"
#include "proppages.h"

namespace {

// dmSize of the NT 3.51 form and its whole size with the private part.
const WORD kSize351 = 188;
const LONG kTotal351 = kSize351 + DRIVER_EXTRA_SIZE;

WORD SpecVersionFor(WORD size, WORD own) {
  switch (size) {
    case 188:
      return 0x320;
    case 212:
      return 0x400;
    case 220:
      return 0x401;
    default:
      return own;
  }
}

}  // namespace

bool ConvertDevModeForm(const DEVMODEW *pIn, DEVMODEW *pOut, LPCWSTR pszPrinter) {
  if (!pIn || !pOut || pIn->dmSize < MIN_PUBLIC_SIZE || pOut->dmSize < MIN_PUBLIC_SIZE) return false;
  const WORD outSize = pOut->dmSize;
  const WORD outVersion = pOut->dmDriverVersion;
  const WORD outExtra = pOut->dmDriverExtra;
  const WORD outSpec = pOut->dmSpecVersion;

  // Another driver's private bytes never land in ours.
  std::vector<BYTE> privatePart;
  if (IsOurDevMode(pIn)) {
    const BYTE *source = PrivatePart(pIn);
    privatePart.assign(source, source + std::min(pIn->dmDriverExtra, outExtra));
  }
  memmove(pOut, pIn, std::min(pIn->dmSize, outSize));
  pOut->dmSize = outSize;
  pOut->dmDriverVersion = outVersion;
  pOut->dmDriverExtra = outExtra;
  pOut->dmSpecVersion = SpecVersionFor(outSize, outSpec);

  BYTE *target = PrivatePart(pOut);
  if (!privatePart.empty()) {
    memcpy(target, privatePart.data(), privatePart.size());
  } else if (outVersion == DRIVER_DEVMODE_VERSION && outExtra >= DRIVER_EXTRA_SIZE && !IsOurDevMode(pOut)) {
    DriverDevMode defaults;
    SetDefaultDevMode(&defaults, pszPrinter);
    memcpy(target, reinterpret_cast<const BYTE *>(&defaults) + sizeof(DEVMODEW), DRIVER_EXTRA_SIZE);
  }
  return true;
}

BOOL DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded, DWORD fMode) {
  if (!pcbNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  switch (fMode) {
    case CDM_CONVERT: {
      if (!pdmOut) break;
      LONG needed = LONG{pdmOut->dmSize} + pdmOut->dmDriverExtra;
      if (*pcbNeeded < needed || !ConvertDevModeForm(pdmIn, pdmOut, pPrinterName)) break;
      *pcbNeeded = needed;
      return TRUE;
    }
    case CDM_CONVERT351: {
      if (*pcbNeeded < kTotal351) {
        *pcbNeeded = kTotal351;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
      }
      if (!pdmOut || !pdmIn) break;
      // The input may be the output buffer itself: convert from a copy.
      std::vector<BYTE> input(reinterpret_cast<const BYTE *>(pdmIn),
                              reinterpret_cast<const BYTE *>(pdmIn) + pdmIn->dmSize + pdmIn->dmDriverExtra);
      memset(pdmOut, 0, kTotal351);
      pdmOut->dmSpecVersion = 0x320;
      pdmOut->dmSize = kSize351;
      pdmOut->dmDriverVersion = DRIVER_DEVMODE_VERSION;
      pdmOut->dmDriverExtra = DRIVER_EXTRA_SIZE;
      if (!ConvertDevModeForm(reinterpret_cast<const DEVMODEW *>(input.data()), pdmOut, pPrinterName)) break;
      *pcbNeeded = kTotal351;
      return TRUE;
    }
    case CDM_DRIVER_DEFAULT: {
      if (*pcbNeeded < DRIVER_DEVMODE_SIZE) {
        *pcbNeeded = DRIVER_DEVMODE_SIZE;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
      }
      if (!pdmOut) break;
      DriverDevMode defaults;
      SetDefaultDevMode(&defaults, pPrinterName);
      memcpy(pdmOut, &defaults, DRIVER_DEVMODE_SIZE);
      *pcbNeeded = DRIVER_DEVMODE_SIZE;
      return TRUE;
    }
    default:
      break;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
