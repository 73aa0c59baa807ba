// The driver's DEVMODE: the public DEVMODEW followed by the private part
// that carries the print options without a public field, the command
// block, the printer name and the page geometry. The graphics driver and
// the spooler-side DLL copy it whole, so the layout is fixed to the byte.
#pragma once

#include <windows.h>
#include <wingdi.h>
#include <winspool.h>

#include <cstddef>

#define DRIVER_DEVMODE_SIZE 1932
#define DRIVER_EXTRA_SIZE 1712
#define DRIVER_DEVMODE_VERSION 0x401D
#define DRIVER_SIGNATURE 0x8765833EUL

// Command block tag: the upper 24 bits mark the block, a fresh block has 01.
#define CMDBUF_TAG_MASK 0xFFFFFF00UL
#define CMDBUF_TAG_BASE 0xBADACC00UL
#define CMDBUF_TAG 0xBADACC01UL
#define CMDBUF_MARKER 0xBADACC00UL
// Printer data "CmdBufOffset": the block's offset behind the public part.
#define CMDBUF_OFFSET 4

#define CMDBUF_TEXT_SIZE 260
#define PRINTER_NAME_SIZE 260
#define DOCUMENT_NAME_SIZE 256

// Commands.
#define CMDBUF_NONE 0
#define CMDBUF_GET 1
#define CMDBUF_SET 2
#define CMDBUF_ENUM 3

// Answers in the status byte.
#define CMDBUF_STATUS_DONE 0
#define CMDBUF_STATUS_BAD_CODE 1
#define CMDBUF_STATUS_UNKNOWN_ITEM 2
#define CMDBUF_STATUS_REFUSED 3
#define CMDBUF_STATUS_READ_ONLY 4
#define CMDBUF_STATUS_OUT_OF_RANGE 5
#define CMDBUF_STATUS_PAST_END 6

// Item codes.
#define CMDBUF_ITEM_PAGE_BORDERS 1
#define CMDBUF_ITEM_FLIP_HORIZONTAL 2
#define CMDBUF_ITEM_ORDERED_PRINTING 3
#define CMDBUF_ITEM_BANNER_SUPPORT 4
#define CMDBUF_ITEM_BANNER 5
#define CMDBUF_ITEM_PREVIEW 7
#define CMDBUF_ITEM_AUTODUPLEX_UNIT 8
#define CMDBUF_ITEM_AUTODUPLEX 9
#define CMDBUF_ITEM_ROTATE180 10
#define CMDBUF_ITEM_PEN_TYPE 11
#define CMDBUF_ITEM_PAGE_MODE 256
#define CMDBUF_ITEM_PAGE_COUNT 512
#define CMDBUF_ITEM_COLOR_TEMP 1024
#define CMDBUF_ITEM_BRIGHTNESS 1280
#define CMDBUF_ITEM_VIVIDNESS 1536
#define CMDBUF_ITEM_INK_LEVELS 1792
#define CMDBUF_ITEM_ZOOM_FACTOR 3328
#define CMDBUF_ITEM_FITWELL_MODE 3584
#define CMDBUF_ITEM_FITWELL_PAPER 3840
#define CMDBUF_ITEM_EXTRA_DRY_TIME 4096
#define CMDBUF_ITEM_GRAYSCALE_MODE 4352
#define CMDBUF_ITEM_MEDIA 65536

struct CmdBuf {
  DWORD tag;
  BYTE command;
  BYTE status;
  SHORT index;
  DWORD item;
  LONG value;
  WCHAR text[CMDBUF_TEXT_SIZE];
};

struct DriverDevMode {
  DEVMODEW dm;
  DWORD Signature;
  ::CmdBuf CmdBuf;
  DWORD CmdBufMarker;
  LONG PageMode;
  LONG PageCount;
  LONG PageBorders;
  LONG FlipHorizontal;
  LONG Rotate180;
  LONG OrderedPrinting;
  LONG Banner;
  LONG Reserved;
  LONG Intensity;
  LONG ColorTemp;
  LONG Brightness;
  LONG Vividness;
  LONG InkLevels;
  LONG GrayScaleMode;
  LONG ImageEnhancements;
  LONG ImageEnhancementsSet;
  LONG CustomPaperWidth;
  LONG CustomPaperHeight;
  LONG CustomPaperMetric;
  LONG PreviewRequested;
  LONG AutoDuplex;
  LONG PenType;
  LONG ZoomFactor;
  LONG FitwellMode;
  LONG FitwellPhysicalPaperSize;
  WORD ExtraDryTime;
  SHORT QualityMode;
  LONG LowMemoryMode;
  WCHAR PrinterName[PRINTER_NAME_SIZE];
  WCHAR DocumentName[DOCUMENT_NAME_SIZE];
  LONG UserModeText;
  // Page geometry, written by GetDevModeGeometry.
  WORD PrintableWidthMm;
  WORD PrintableHeightMm;
  WORD PrintableWidth;
  WORD PrintableHeight;
  WORD PrintableLeft;
  WORD PrintableTop;
  WORD PhysicalWidth;
  WORD PhysicalHeight;
  WORD HorzRes;
  WORD VertRes;
  DWORD Signature2;
};

static_assert(sizeof(CmdBuf) == 536);
static_assert(offsetof(CmdBuf, command) == 4 && offsetof(CmdBuf, status) == 5);
static_assert(offsetof(CmdBuf, index) == 6 && offsetof(CmdBuf, item) == 8);
static_assert(offsetof(CmdBuf, value) == 12 && offsetof(CmdBuf, text) == 16);

static_assert(sizeof(DriverDevMode) == DRIVER_DEVMODE_SIZE);
static_assert(sizeof(DriverDevMode) - sizeof(DEVMODEW) == DRIVER_EXTRA_SIZE);
static_assert(offsetof(DriverDevMode, Signature) == 220);
static_assert(offsetof(DriverDevMode, CmdBuf) == 220 + CMDBUF_OFFSET);
static_assert(offsetof(DriverDevMode, CmdBufMarker) == 760);
static_assert(offsetof(DriverDevMode, PageMode) == 764);
static_assert(offsetof(DriverDevMode, PageCount) == 768);
static_assert(offsetof(DriverDevMode, PageBorders) == 772);
static_assert(offsetof(DriverDevMode, FlipHorizontal) == 776);
static_assert(offsetof(DriverDevMode, Rotate180) == 780);
static_assert(offsetof(DriverDevMode, OrderedPrinting) == 784);
static_assert(offsetof(DriverDevMode, Banner) == 788);
static_assert(offsetof(DriverDevMode, Reserved) == 792);
static_assert(offsetof(DriverDevMode, Intensity) == 796);
static_assert(offsetof(DriverDevMode, ColorTemp) == 800);
static_assert(offsetof(DriverDevMode, Brightness) == 804);
static_assert(offsetof(DriverDevMode, Vividness) == 808);
static_assert(offsetof(DriverDevMode, InkLevels) == 812);
static_assert(offsetof(DriverDevMode, GrayScaleMode) == 816);
static_assert(offsetof(DriverDevMode, ImageEnhancements) == 820);
static_assert(offsetof(DriverDevMode, ImageEnhancementsSet) == 824);
static_assert(offsetof(DriverDevMode, CustomPaperWidth) == 828);
static_assert(offsetof(DriverDevMode, CustomPaperHeight) == 832);
static_assert(offsetof(DriverDevMode, CustomPaperMetric) == 836);
static_assert(offsetof(DriverDevMode, PreviewRequested) == 840);
static_assert(offsetof(DriverDevMode, AutoDuplex) == 844);
static_assert(offsetof(DriverDevMode, PenType) == 848);
static_assert(offsetof(DriverDevMode, ZoomFactor) == 852);
static_assert(offsetof(DriverDevMode, FitwellMode) == 856);
static_assert(offsetof(DriverDevMode, FitwellPhysicalPaperSize) == 860);
static_assert(offsetof(DriverDevMode, ExtraDryTime) == 864);
static_assert(offsetof(DriverDevMode, QualityMode) == 866);
static_assert(offsetof(DriverDevMode, LowMemoryMode) == 868);
static_assert(offsetof(DriverDevMode, PrinterName) == 872);
static_assert(offsetof(DriverDevMode, DocumentName) == 1392);
static_assert(offsetof(DriverDevMode, UserModeText) == 1904);
static_assert(offsetof(DriverDevMode, PrintableWidthMm) == 1908);
static_assert(offsetof(DriverDevMode, PrintableHeightMm) == 1910);
static_assert(offsetof(DriverDevMode, PrintableWidth) == 1912);
static_assert(offsetof(DriverDevMode, PrintableHeight) == 1914);
static_assert(offsetof(DriverDevMode, PrintableLeft) == 1916);
static_assert(offsetof(DriverDevMode, PrintableTop) == 1918);
static_assert(offsetof(DriverDevMode, PhysicalWidth) == 1920);
static_assert(offsetof(DriverDevMode, PhysicalHeight) == 1922);
static_assert(offsetof(DriverDevMode, HorzRes) == 1924);
static_assert(offsetof(DriverDevMode, VertRes) == 1926);
static_assert(offsetof(DriverDevMode, Signature2) == 1928);

class CDatFile;

// Offset of a private field from the start of the private part.
#define DRIVER_PRIVATE_OFFSET(field) (offsetof(DriverDevMode, field) - sizeof(DEVMODEW))

// True when the DEVMODE carries this driver's private part behind its
// public part (at dmSize, whatever form the public part has).
bool IsOurDevMode(const DEVMODEW *pdm);
// The private part of a DEVMODE that IsOurDevMode accepts.
const BYTE *PrivatePart(const DEVMODEW *pdm);
BYTE *PrivatePart(DEVMODEW *pdm);
// The command block of such a DEVMODE.
const CmdBuf *CmdBufOf(const DEVMODEW *pdm);
CmdBuf *CmdBufOf(DEVMODEW *pdm);
// QualityMode of an own DEVMODE, 0 for any other.
SHORT QualityModeOf(const DEVMODEW *pdm);
// The Quality option number that a DEVMODE's print quality stands for.
LONG QualityOptionOf(const DEVMODEW *pdm);

// Fills the defaults; with a printer name, from the printer's model data.
void SetDefaultDevMode(DriverDevMode *pdm, LPCWSTR pszPrinter);
BOOL IsCompleteDevMode(const DEVMODEW *pdm);
// Opens the printer's model data and selects Media, Quality, Bin and
// PaperSize from the DEVMODE.
BOOL PrepareDatForDevMode(HANDLE hPrinter, CDatFile *pDat, const DEVMODEW *pdm, BOOL bLoadStrings);
// Merges an application's DEVMODE into the driver's.
BOOL MergeDevMode(DriverDevMode *pTarget, const DEVMODEW *pApp, HANDLE hPrinter);
BOOL UpdatePrinterFields(DriverDevMode *pdm, HANDLE hPrinter);
BOOL UpdatePrinterFields(DriverDevMode *pdm, LPCWSTR pszPrinter);
// Computes the page geometry fields; FALSE leaves them unchanged.
BOOL GetDevModeGeometry(HANDLE hPrinter, DriverDevMode *pdm);

// The printer's current DriverDevMode.
class CPrinterDevMode {
 public:
  explicit CPrinterDevMode(LPCWSTR pszPrinter);
  explicit CPrinterDevMode(HANDLE hPrinter);

  bool IsValid() const { return m_bValid; }
  const DriverDevMode *Get() const { return m_bValid ? &m_devMode : nullptr; }
  DriverDevMode *Get() { return m_bValid ? &m_devMode : nullptr; }

 private:
  void Read(HANDLE hPrinter);

  DriverDevMode m_devMode;
  bool m_bValid;
};
