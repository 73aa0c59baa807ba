// The driver's DEVMODE: defaults, checks, merging and the printer's
// current one.
#include <windows.h>
#include <winddiui.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "devmode_helpers.h"
#include "driver_devmode.h"
#include "model_data.h"
#include "spool_info.h"

namespace {

const DWORD kDefaultFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR |
                             DM_DUPLEX | DM_TTOPTION | DM_COLLATE | DM_ICMMETHOD | DM_ICMINTENT | DM_MEDIATYPE | DM_DITHERTYPE;
static_assert(kDefaultFields == 0x0780DF03);

const DWORD kCompleteFields = DM_DEFAULTSOURCE | DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLOR | DM_DUPLEX | DM_COLLATE |
                              DM_ICMMETHOD | DM_ICMINTENT | DM_MEDIATYPE | DM_DITHERTYPE | DM_PRINTQUALITY;

const WORD kMinPublicSize = MIN_PUBLIC_SIZE;

template <class T>
T ReadAt(const BYTE *p, size_t offset) {
  T value;
  memcpy(&value, p + offset, sizeof(value));
  return value;
}

// The user's country uses Letter paper (also when it cannot be read).
bool CountryUsesLetter() {
  WCHAR text[16] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 16) <= 0) return true;
  LONG country = 0;
  int digits = 0;
  for (const WCHAR *p = text; *p >= u'0' && *p <= u'9' && digits < 6; ++p, ++digits) country = country * 10 + (*p - u'0');
  if (digits == 0) return true;
  return country == 1 || country == 2 || (country >= 50 && country <= 59) || (country >= 500 && country <= 599);
}

// Puts a Quality option number into dmPrintQuality (and QualityMode for
// the numbers below DMRES_HIGH).
void SetQualityOption(DriverDevMode *pdm, LONG number) {
  if (number >= DMRES_HIGH && number <= DMRES_DRAFT) {
    pdm->dm.dmPrintQuality = static_cast<short>(number);
    pdm->QualityMode = 0;
  } else if (number < DMRES_HIGH && number >= DMRES_HIGH - 0x7FFF) {
    pdm->dm.dmPrintQuality = DMRES_HIGH;
    pdm->QualityMode = static_cast<SHORT>(number - DMRES_HIGH);
  }
}

// Public fields and the byte where each ends, to tell which of them a
// shorter public part holds.
struct FieldEnd {
  DWORD bit;
  size_t end;
};
const FieldEnd kFieldEnds[] = {
    {DM_ORIENTATION, offsetof(DEVMODEW, dmOrientation) + 2},
    {DM_PAPERSIZE, offsetof(DEVMODEW, dmPaperSize) + 2},
    {DM_PAPERLENGTH, offsetof(DEVMODEW, dmPaperLength) + 2},
    {DM_PAPERWIDTH, offsetof(DEVMODEW, dmPaperWidth) + 2},
    {DM_SCALE, offsetof(DEVMODEW, dmScale) + 2},
    {DM_COPIES, offsetof(DEVMODEW, dmCopies) + 2},
    {DM_DEFAULTSOURCE, offsetof(DEVMODEW, dmDefaultSource) + 2},
    {DM_PRINTQUALITY, offsetof(DEVMODEW, dmPrintQuality) + 2},
    {DM_COLOR, offsetof(DEVMODEW, dmColor) + 2},
    {DM_DUPLEX, offsetof(DEVMODEW, dmDuplex) + 2},
    {DM_YRESOLUTION, offsetof(DEVMODEW, dmYResolution) + 2},
    {DM_TTOPTION, offsetof(DEVMODEW, dmTTOption) + 2},
    {DM_COLLATE, offsetof(DEVMODEW, dmCollate) + 2},
    {DM_FORMNAME, offsetof(DEVMODEW, dmFormName) + sizeof(WCHAR) * CCHFORMNAME},
    {DM_ICMMETHOD, offsetof(DEVMODEW, dmICMMethod) + 4},
    {DM_ICMINTENT, offsetof(DEVMODEW, dmICMIntent) + 4},
    {DM_MEDIATYPE, offsetof(DEVMODEW, dmMediaType) + 4},
    {DM_DITHERTYPE, offsetof(DEVMODEW, dmDitherType) + 4},
};

// dmFields without the fields that lie beyond the DEVMODE's public part.
DWORD FieldsPresent(const DEVMODEW *pdm) {
  if (pdm->dmSize < kMinPublicSize) return 0;
  DWORD fields = pdm->dmFields;
  for (const FieldEnd &field : kFieldEnds) {
    if (field.end > pdm->dmSize) fields &= ~field.bit;
  }
  return fields;
}

}  // namespace

bool ModelFlag(CDatFile &dat, LPCWSTR key) {
  BOOL value = FALSE;
  return SUCCEEDED(dat.GetBoolean(key, &value)) && value;
}

const BYTE *PrivatePart(const DEVMODEW *pdm) { return reinterpret_cast<const BYTE *>(pdm) + pdm->dmSize; }
BYTE *PrivatePart(DEVMODEW *pdm) { return reinterpret_cast<BYTE *>(pdm) + pdm->dmSize; }

const CmdBuf *CmdBufOf(const DEVMODEW *pdm) {
  return reinterpret_cast<const CmdBuf *>(PrivatePart(pdm) + DRIVER_PRIVATE_OFFSET(CmdBuf));
}
CmdBuf *CmdBufOf(DEVMODEW *pdm) { return reinterpret_cast<CmdBuf *>(PrivatePart(pdm) + DRIVER_PRIVATE_OFFSET(CmdBuf)); }

bool IsOurDevMode(const DEVMODEW *pdm) {
  if (!pdm || pdm->dmDriverVersion != DRIVER_DEVMODE_VERSION || pdm->dmDriverExtra < DRIVER_EXTRA_SIZE) return false;
  if (pdm->dmSize < kMinPublicSize || pdm->dmSize > sizeof(DEVMODEW) || pdm->dmSize % 4 != 0) return false;
  const BYTE *p = PrivatePart(pdm);
  return ReadAt<DWORD>(p, DRIVER_PRIVATE_OFFSET(Signature)) == DRIVER_SIGNATURE &&
         (ReadAt<DWORD>(p, DRIVER_PRIVATE_OFFSET(CmdBuf)) & CMDBUF_TAG_MASK) == CMDBUF_TAG_BASE &&
         ReadAt<DWORD>(p, DRIVER_PRIVATE_OFFSET(CmdBufMarker)) == CMDBUF_MARKER &&
         ReadAt<DWORD>(p, DRIVER_PRIVATE_OFFSET(Signature2)) == DRIVER_SIGNATURE;
}

SHORT QualityModeOf(const DEVMODEW *pdm) {
  return IsOurDevMode(pdm) ? ReadAt<SHORT>(PrivatePart(pdm), DRIVER_PRIVATE_OFFSET(QualityMode)) : 0;
}

LONG QualityOptionOf(const DEVMODEW *pdm) {
  if (pdm->dmPrintQuality == DMRES_HIGH) return QualityModeOf(pdm) + DMRES_HIGH;
  return pdm->dmPrintQuality;
}

void SetDefaultDevMode(DriverDevMode *pdm, LPCWSTR pszPrinter) {
  memset(pdm, 0, sizeof(*pdm));
  DEVMODEW &dm = pdm->dm;
  CopyText(dm.dmDeviceName, CCHDEVICENAME, pszPrinter);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmDriverVersion = DRIVER_DEVMODE_VERSION;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmDriverExtra = DRIVER_EXTRA_SIZE;
  dm.dmFields = kDefaultFields;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  bool letter = CountryUsesLetter();
  dm.dmPaperSize = letter ? DMPAPER_LETTER : DMPAPER_A4;
  dm.dmScale = 100;
  dm.dmCopies = 1;
  dm.dmDefaultSource = DMBIN_AUTO;
  dm.dmPrintQuality = DMRES_MEDIUM;
  dm.dmColor = DMCOLOR_COLOR;
  dm.dmDuplex = DMDUP_SIMPLEX;
  dm.dmTTOption = DMTT_SUBDEV;
  dm.dmCollate = DMCOLLATE_FALSE;
  dm.dmICMMethod = DMICMMETHOD_NONE;
  dm.dmICMIntent = DMICM_COLORIMETRIC;
  dm.dmMediaType = DMMEDIA_STANDARD;
  dm.dmDitherType = DMDITHER_NONE;

  pdm->Signature = DRIVER_SIGNATURE;
  pdm->CmdBuf.tag = CMDBUF_TAG;
  pdm->CmdBufMarker = CMDBUF_MARKER;
  pdm->CustomPaperWidth = letter ? 850 : 2100;
  pdm->CustomPaperHeight = letter ? 1100 : 2970;
  pdm->CustomPaperMetric = letter ? 0 : 1;
  pdm->ZoomFactor = 100;
  CopyText(pdm->PrinterName, PRINTER_NAME_SIZE, pszPrinter);
  pdm->UserModeText = 1;
  pdm->Signature2 = DRIVER_SIGNATURE;

  if (pszPrinter) {
    CDatFile dat;
    if (SUCCEEDED(dat.OpenForPrinter(pszPrinter, FALSE))) {
      LONG number = 0;
      if (SUCCEEDED(dat.GetIndex(u"Media", nullptr, &number))) dm.dmMediaType = static_cast<DWORD>(number);
      if (SUCCEEDED(dat.GetIndex(u"Quality", nullptr, &number))) SetQualityOption(pdm, number);
      // A model without the country's paper keeps its own current paper,
      // so that the DEVMODE stays one the model data accepts.
      if (FAILED(dat.SetIndex(u"PaperSize", nullptr, dm.dmPaperSize)) && SUCCEEDED(dat.GetIndex(u"PaperSize", nullptr, &number)))
        dm.dmPaperSize = static_cast<short>(number);
      if (SUCCEEDED(dat.GetIndex(u"Bin", nullptr, &number))) dm.dmDefaultSource = static_cast<short>(number);
      if (SUCCEEDED(dat.GetInteger(u"ImageEnhancements", &number))) pdm->ImageEnhancements = number;
      pdm->AutoDuplex = ModelFlag(dat, u"SupportAutoDuplex") && ModelFlag(dat, u"MediaAutoDuplexCapable") &&
                        ModelFlag(dat, u"PaperSizeAutoDuplexCapable");
    }
  }
  pdm->FitwellPhysicalPaperSize = dm.dmPaperSize;
}

BOOL IsCompleteDevMode(const DEVMODEW *pdm) {
  if (!pdm || pdm->dmSize < offsetof(DEVMODEW, dmDitherType) + sizeof(DWORD)) return FALSE;
  if ((pdm->dmFields & kCompleteFields) != kCompleteFields) return FALSE;
  return (pdm->dmOrientation == DMORIENT_PORTRAIT || pdm->dmOrientation == DMORIENT_LANDSCAPE) && pdm->dmPaperSize != 0 &&
         (pdm->dmColor == DMCOLOR_MONOCHROME || pdm->dmColor == DMCOLOR_COLOR) && pdm->dmDuplex >= DMDUP_SIMPLEX &&
         pdm->dmDuplex <= DMDUP_HORIZONTAL && (pdm->dmCollate == DMCOLLATE_FALSE || pdm->dmCollate == DMCOLLATE_TRUE) &&
         (pdm->dmICMMethod == DMICMMETHOD_NONE || pdm->dmICMMethod == DMICMMETHOD_SYSTEM) &&
         pdm->dmICMIntent == DMICM_COLORIMETRIC && pdm->dmDitherType == DMDITHER_NONE && pdm->dmPrintQuality >= DMRES_HIGH &&
         pdm->dmPrintQuality <= DMRES_DRAFT;
}

BOOL PrepareDatForDevMode(HANDLE hPrinter, CDatFile *pDat, const DEVMODEW *pdm, BOOL bLoadStrings) {
  if (!pDat || !IsCompleteDevMode(pdm)) return FALSE;
  CDriverInfo driver;
  if (!driver.Read(hPrinter) || !driver.Get()->pDataFile) return FALSE;
  if (FAILED(pDat->Open(static_cast<LPCWSTR>(driver.Get()->pDataFile), bLoadStrings, 0))) return FALSE;
  return SUCCEEDED(pDat->SetIndex(u"Media", nullptr, static_cast<LONG>(pdm->dmMediaType))) &&
         SUCCEEDED(pDat->SetIndex(u"Quality", nullptr, QualityOptionOf(pdm))) &&
         SUCCEEDED(pDat->SetIndex(u"Bin", nullptr, pdm->dmDefaultSource)) &&
         SUCCEEDED(pDat->SetIndex(u"PaperSize", nullptr, pdm->dmPaperSize));
}

bool AutoDuplexUnitPresent(CDatFile &dat, HANDLE hPrinter, LONG *pValue) {
  DWORD stored = 0;
  if (ReadPrinterDword(hPrinter, u"QuivEnableAutoDuplexer", &stored)) {
    if (pValue) *pValue = static_cast<LONG>(stored);
    return stored != 0;
  }
  bool model = ModelFlag(dat, u"SupportAutoDuplex");
  if (pValue) *pValue = model ? 1 : 0;
  return model;
}

bool AutoDuplexAllowed(CDatFile &dat, HANDLE hPrinter, LONG paper) {
  return AutoDuplexUnitPresent(dat, hPrinter, nullptr) && ModelFlag(dat, u"MediaAutoDuplexCapable") &&
         SUCCEEDED(dat.SetIndex(u"PaperSize", nullptr, paper)) && ModelFlag(dat, u"PaperSizeAutoDuplexCapable");
}

BOOL MergeDevMode(DriverDevMode *pTarget, const DEVMODEW *pApp, HANDLE hPrinter) {
  if (!pTarget || !pApp) return TRUE;
  DEVMODEW &t = pTarget->dm;
  CDatFile dat;
  PrepareDatForDevMode(hPrinter, &dat, &t, FALSE);

  const bool appIsOurs = IsOurDevMode(pApp);
  const DWORD fields = FieldsPresent(pApp);
  const SHORT targetQualityMode = pTarget->QualityMode;
  bool qualityTaken = false;
  SHORT appQualityMode = 0;

  if (fields & DM_MEDIATYPE) {
    t.dmFields |= DM_MEDIATYPE;
    if (SUCCEEDED(dat.SetIndex(u"Media", nullptr, static_cast<LONG>(pApp->dmMediaType))))
      t.dmMediaType = pApp->dmMediaType;
    else
      dat.SetIndex(u"Media", nullptr, static_cast<LONG>(t.dmMediaType));
  }
  if (fields & DM_PRINTQUALITY) {
    t.dmFields |= DM_PRINTQUALITY;
    appQualityMode = pApp->dmPrintQuality == DMRES_HIGH ? QualityModeOf(pApp) : 0;
    LONG option = pApp->dmPrintQuality == DMRES_HIGH ? appQualityMode + DMRES_HIGH : pApp->dmPrintQuality;
    if (SUCCEEDED(dat.SetIndex(u"Quality", nullptr, option))) {
      t.dmPrintQuality = pApp->dmPrintQuality;
      qualityTaken = true;
    } else {
      dat.SetIndex(u"Quality", nullptr, QualityOptionOf(&t));
    }
  }
  if (fields & DM_PAPERLENGTH) {
    t.dmFields |= DM_PAPERLENGTH;
    t.dmPaperLength = 0;
  }
  if (fields & DM_PAPERWIDTH) {
    t.dmFields |= DM_PAPERWIDTH;
    t.dmPaperWidth = 0;
  }
  if (fields & DM_PAPERSIZE) {
    t.dmFields |= DM_PAPERSIZE;
    t.dmFields &= ~DM_FORMNAME;
    if (SUCCEEDED(dat.SetIndex(u"PaperSize", nullptr, pApp->dmPaperSize)))
      t.dmPaperSize = pApp->dmPaperSize;
    else
      dat.SetIndex(u"PaperSize", nullptr, t.dmPaperSize);
  }
  if (fields & DM_DEFAULTSOURCE) {
    t.dmFields |= DM_DEFAULTSOURCE;
    if (SUCCEEDED(dat.SetIndex(u"Bin", nullptr, pApp->dmDefaultSource)))
      t.dmDefaultSource = pApp->dmDefaultSource;
    else
      dat.SetIndex(u"Bin", nullptr, t.dmDefaultSource);
  }
  if (fields & DM_ORIENTATION) {
    t.dmFields |= DM_ORIENTATION;
    if (pApp->dmOrientation == DMORIENT_PORTRAIT || pApp->dmOrientation == DMORIENT_LANDSCAPE)
      t.dmOrientation = pApp->dmOrientation;
  }
  if (fields & DM_SCALE) t.dmScale = 100;
  if (fields & DM_COPIES) {
    t.dmFields |= DM_COPIES;
    LONG maxCopies = 0;
    if (SUCCEEDED(dat.GetInteger(u"MaxCopies", &maxCopies))) {
      LONG copies = pApp->dmCopies;
      if (copies <= 0) copies = 1;
      if (copies > maxCopies) copies = maxCopies;
      t.dmCopies = static_cast<short>(std::clamp<LONG>(copies, 1, 0x7FFF));
    }
  }
  if (fields & DM_COLOR) {
    t.dmFields |= DM_COLOR;
    if (pApp->dmColor == DMCOLOR_MONOCHROME || pApp->dmColor == DMCOLOR_COLOR) t.dmColor = pApp->dmColor;
  }
  if (fields & DM_DUPLEX) {
    t.dmFields |= DM_DUPLEX;
    if (pApp->dmDuplex >= DMDUP_SIMPLEX && pApp->dmDuplex <= DMDUP_HORIZONTAL) t.dmDuplex = pApp->dmDuplex;
  }
  if (fields & DM_COLLATE) {
    t.dmFields |= DM_COLLATE;
    if (pApp->dmCollate == DMCOLLATE_FALSE || pApp->dmCollate == DMCOLLATE_TRUE) t.dmCollate = pApp->dmCollate;
  }
  if (fields & DM_ICMMETHOD) {
    t.dmFields |= DM_ICMMETHOD;
    if (pApp->dmICMMethod == DMICMMETHOD_NONE || pApp->dmICMMethod == DMICMMETHOD_SYSTEM) t.dmICMMethod = pApp->dmICMMethod;
  }
  if (fields & DM_ICMINTENT) {
    t.dmFields |= DM_ICMINTENT;
    t.dmICMIntent = DMICM_COLORIMETRIC;
  }
  if (fields & DM_DITHERTYPE) {
    t.dmFields |= DM_DITHERTYPE;
    t.dmDitherType = DMDITHER_NONE;
  }

  if (appIsOurs) {
    // The settings travel with the private part; the printer it is for
    // stays the target's.
    WCHAR printerName[PRINTER_NAME_SIZE];
    memcpy(printerName, pTarget->PrinterName, sizeof(printerName));
    memcpy(reinterpret_cast<BYTE *>(pTarget) + sizeof(DEVMODEW), PrivatePart(pApp), DRIVER_EXTRA_SIZE);
    memcpy(pTarget->PrinterName, printerName, sizeof(printerName));
  }
  // QualityMode belongs to the print quality that was taken.
  pTarget->QualityMode = qualityTaken ? appQualityMode : targetQualityMode;

  DWORD symmetric = 0;
  if (pTarget->FitwellMode == 0 && ReadPrinterDword(hPrinter, u"QuivSymmetricMargins", &symmetric) && symmetric != 0)
    pTarget->FitwellMode = 4;

  if (t.dmDuplex != DMDUP_SIMPLEX && pTarget->AutoDuplex) {
    LONG paper = pTarget->FitwellMode == 1 ? pTarget->FitwellPhysicalPaperSize : t.dmPaperSize;
    pTarget->AutoDuplex = AutoDuplexAllowed(dat, hPrinter, paper) ? 1 : 0;
  }
  if (pTarget->Rotate180) pTarget->Rotate180 = ModelFlag(dat, u"PaperSizeFlipVertCapable") ? 1 : 0;
  return TRUE;
}

BOOL UpdatePrinterFields(DriverDevMode *pdm, HANDLE hPrinter) {
  CPrinterInfo info;
  if (!pdm || !info.Read(hPrinter) || !info.Get()->pPrinterName) return FALSE;
  CopyText(pdm->PrinterName, PRINTER_NAME_SIZE, info.Get()->pPrinterName);
  DWORD userModeText = 0;
  pdm->UserModeText =
      ReadPrinterDword(info.Get()->pPrinterName, u"QuivEnableUserModeText", &userModeText) && userModeText == 0 ? 0 : 1;
  CDatFile dat;
  if (PrepareDatForDevMode(hPrinter, &dat, &pdm->dm, FALSE) && !pdm->ImageEnhancementsSet) {
    LONG enhancements = 0;
    if (SUCCEEDED(dat.GetInteger(u"ImageEnhancements", &enhancements))) pdm->ImageEnhancements = enhancements;
  }
  return TRUE;
}

BOOL UpdatePrinterFields(DriverDevMode *pdm, LPCWSTR pszPrinter) {
  CPrinterHandle printer;
  return printer.Open(pszPrinter) && UpdatePrinterFields(pdm, printer.Get());
}

CPrinterDevMode::CPrinterDevMode(LPCWSTR pszPrinter) : m_devMode(), m_bValid(false) {
  CPrinterHandle printer;
  if (printer.Open(pszPrinter)) Read(printer.Get());
}

CPrinterDevMode::CPrinterDevMode(HANDLE hPrinter) : m_devMode(), m_bValid(false) {
  if (hPrinter) Read(hPrinter);
}

void CPrinterDevMode::Read(HANDLE hPrinter) {
  CPrinterInfo info;
  if (!info.Read(hPrinter) || !info.Get()->pPrinterName) return;
  const size_t bytes = info.DevModeBytes();
  const DEVMODEW *stored = bytes ? info.Get()->pDevMode : nullptr;
  if (stored && stored->dmSize == sizeof(DEVMODEW) && bytes >= DRIVER_DEVMODE_SIZE && IsOurDevMode(stored)) {
    memcpy(&m_devMode, stored, DRIVER_DEVMODE_SIZE);
    m_devMode.dm.dmDriverExtra = DRIVER_EXTRA_SIZE;
  } else {
    SetDefaultDevMode(&m_devMode, info.Get()->pPrinterName);
    if (stored && IsOurDevMode(stored)) ConvertDevModeForm(stored, &m_devMode.dm, info.Get()->pPrinterName);
  }
  m_bValid = true;
}
