// The driver's entry, its devices and documents: DrvEnableDriver, the PDEV
// entries, DrvStartDoc/DrvEndDoc and DrvEscape.
#include <windows.h>
#include <wingdi.h>
#include <winddi.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "drawrec.h"
#include "record_writer.h"

namespace drawrec {

namespace {

// GDI finds an entry by its index and not by its place, so the order here is free, but an entry
// left out is one GDI does not call. DrvEnableDriver hands over the address of this table and no
// copy, so it has to live as long as the driver is loaded.
const DRVFN kFunctions[] = {
    {INDEX_DrvEnablePDEV, reinterpret_cast<PFN>(DrvEnablePDEV)},
    {INDEX_DrvCompletePDEV, reinterpret_cast<PFN>(DrvCompletePDEV)},
    {INDEX_DrvResetPDEV, reinterpret_cast<PFN>(DrvResetPDEV)},
    {INDEX_DrvDisablePDEV, reinterpret_cast<PFN>(DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, reinterpret_cast<PFN>(DrvEnableSurface)},
    {INDEX_DrvDisableSurface, reinterpret_cast<PFN>(DrvDisableSurface)},
    {INDEX_DrvStartBanding, reinterpret_cast<PFN>(DrvStartBanding)},
    {INDEX_DrvNextBand, reinterpret_cast<PFN>(DrvNextBand)},
    {INDEX_DrvStartDoc, reinterpret_cast<PFN>(DrvStartDoc)},
    {INDEX_DrvEndDoc, reinterpret_cast<PFN>(DrvEndDoc)},
    {INDEX_DrvStartPage, reinterpret_cast<PFN>(DrvStartPage)},
    {INDEX_DrvSendPage, reinterpret_cast<PFN>(DrvSendPage)},
    {INDEX_DrvBitBlt, reinterpret_cast<PFN>(DrvBitBlt)},
    {INDEX_DrvStretchBlt, reinterpret_cast<PFN>(DrvStretchBlt)},
    {INDEX_DrvCopyBits, reinterpret_cast<PFN>(DrvCopyBits)},
    {INDEX_DrvLineTo, reinterpret_cast<PFN>(DrvLineTo)},
    {INDEX_DrvPaint, reinterpret_cast<PFN>(DrvPaint)},
    {INDEX_DrvStrokePath, reinterpret_cast<PFN>(DrvStrokePath)},
    {INDEX_DrvFillPath, reinterpret_cast<PFN>(DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, reinterpret_cast<PFN>(DrvStrokeAndFillPath)},
    {INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(DrvRealizeBrush)},
    {INDEX_DrvTextOut, reinterpret_cast<PFN>(DrvTextOut)},
    {INDEX_DrvEscape, reinterpret_cast<PFN>(DrvEscape)},
};

// The structure is built whole and then cut to the caller's size, so a shorter DEVINFO gets its
// leading fields and nothing is written past its end.
void FillDevInfo(const DeviceBlock &block, ULONG cjDevInfo, DEVINFO *pdi) {
  DEVINFO info = {};
  info.flGraphicsCaps = GCAPS_HALFTONE;
  info.iDitherFormat = BMF_24BPP;
  // GDI gets the handle, but the block stays the owner: FreeBlock deletes the palette, so it must
  // last as long as the device.
  info.hpalDefault = block.palette;
  memcpy(pdi, &info, std::min<size_t>(cjDevInfo, sizeof info));
}

// The length of a pixel's diagonal, in the units of its sides: 1414/1000
// of a side for square pixels, else the root of the sum of the squares.
ULONG AspectXY(ULONG horzDpi, ULONG vertDpi) {
  // Integer division drops the fraction: 600 by 600 gives 848400 / 1000 = 848.
  if (horzDpi == vertDpi) return 1414 * horzDpi / 1000;
  // 64 bits, because the square of a resolution from 65536 up would no longer fit a ULONG.
  const uint64_t squares = uint64_t(horzDpi) * horzDpi + uint64_t(vertDpi) * vertDpi;
  // The root of a double can be off by one through rounding; the two loops settle it on the
  // largest whole number whose square fits. 600 by 300 gives 450000 and so 670, since 671 squared
  // is 450241.
  uint64_t root = uint64_t(std::sqrt(double(squares)));
  while (root * root > squares) --root;
  while ((root + 1) * (root + 1) <= squares) ++root;
  return ULONG(root);
}

// Reads the block's own copy of the devmode, so DrvEnablePDEV has to copy that before it calls
// this.
void FillGdiInfo(const DeviceBlock &block, ULONG cjCaps, ULONG *pdevcaps) {
  GDIINFO info = {};
  const ULONG horzDpi = DevModeWord(block, kHorzDpi), vertDpi = DevModeWord(block, kVertDpi);
  info.ulVersion = 0x4005;
  info.ulTechnology = DT_RASPRINTER;
  // Size and resolution describe the same printable area, first in millimetres and then in device
  // pixels; the whole sheet goes into szlPhysSize further down.
  info.ulHorzSize = DevModeWord(block, kPrintableWidthMm);
  info.ulVertSize = DevModeWord(block, kPrintableHeightMm);
  info.ulHorzRes = DevModeWord(block, kPrintableWidth);
  info.ulVertRes = DevModeWord(block, kPrintableHeight);
  info.cBitsPixel = 24;
  info.cPlanes = 1;
  info.ulNumColors = 1000;
  info.ulLogPixelsX = horzDpi;
  info.ulLogPixelsY = vertDpi;
  info.ulAspectX = horzDpi;
  info.ulAspectY = vertDpi;
  info.ulAspectXY = AspectXY(horzDpi, vertDpi);
  info.xStyleStep = 1;
  info.yStyleStep = 1;
  // With a step of 1 in both directions this is the number of pixels in one style unit of a
  // cosmetic line. 600 dpi gives 24 pixels, 1200 dpi gives 48, so a dash keeps its length of 1/25
  // inch on paper.
  info.denStyleStep = LONG(horzDpi / 25);
  // The distance from the sheet's corner to the printable area, in pixels, which lets applications
  // place output relative to the paper's edge.
  info.ptlPhysOffset.x = LONG(DevModeWord(block, kPrintableLeft));
  info.ptlPhysOffset.y = LONG(DevModeWord(block, kPrintableTop));
  info.szlPhysSize.cx = LONG(DevModeWord(block, kPhysicalWidth));
  info.szlPhysSize.cy = LONG(DevModeWord(block, kPhysicalHeight));
  info.ulPrimaryOrder = 4;
  info.ulHTPatternSize = 3;
  info.ulHTOutputFormat = 6;
  info.flHTFlags = 0x102;
  memcpy(pdevcaps, &info, std::min<size_t>(cjCaps, sizeof info));
}

// Frees what a block holds, then the block.
void FreeBlock(DeviceBlock *block) {
  // Each handle is tested because DrvEnablePDEV also calls this for a block that is half set up.
  // The printer handle is not closed here: it came from the caller.
  if (block->bandSurface) EngDeleteSurface(block->bandSurface);
  if (block->band.memory) EngFreeMem(block->band.memory);
  if (block->palette) EngDeletePalette(block->palette);
  if (block->module) EngFreeModule(block->module);
  // Wiped before the memory goes back, so that a stale handle does not find a block that still
  // carries its tags.
  block->leadingTag = block->trailingTag = 0;
  EngFreeMem(block);
}

}  // namespace

// Sets the error itself, so a caller that gets null just returns its failure value.
DeviceBlock *BlockOfSurface(SURFOBJ *pso) {
  DeviceBlock *block = pso ? ValidBlock(pso->dhpdev) : nullptr;
  if (!block) EngSetLastError(ERROR_INVALID_PARAMETER);
  return block;
}

}  // namespace drawrec

using namespace drawrec;

BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA *pded) {
  return Guarded<BOOL>(FALSE, [&](BOOL &) -> BOOL {
    // The table pointer is the last field: a caller's buffer must hold it
    // (16 bytes in 64-bit builds).
    if (!pded || cj < sizeof(DRVENABLEDATA)) {
      EngSetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (iEngineVersion < DDI_DRIVER_VERSION_NT4) {
      EngSetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    pded->iDriverVersion = DDI_DRIVER_VERSION_NT4;
    // Taken from the table, so a new entry needs no count changed by hand.
    pded->c = sizeof kFunctions / sizeof kFunctions[0];
    pded->pdrvfn = const_cast<DRVFN *>(kFunctions);
    return TRUE;
  });
}

DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW *pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF *phsurfPatterns, ULONG cjCaps,
                              ULONG *pdevcaps, ULONG cjDevInfo, DEVINFO *pdi, HDEV hdev, LPWSTR pwszDeviceName, HANDLE hDriver) {
  // Declared outside the guarded body so that the cleanup after it can still reach a block left
  // behind by an exception.
  DeviceBlock *block = nullptr;
  DHPDEV result = Guarded<DHPDEV>(nullptr, [&](DHPDEV &) -> DHPDEV {
    if (!pwszLogAddress || !phsurfPatterns || !pdevcaps || !pwszDeviceName || !pdi) {
      EngSetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // The zeroed memory matters: FreeBlock takes zero for a handle not yet made, and the flags and
    // brush numbers start from zero.
    block = static_cast<DeviceBlock *>(EngAllocMem(FL_ZERO_MEMORY, sizeof(DeviceBlock), kPoolTag));
    if (!block) {
      EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    block->leadingTag = block->trailingTag = kBlockTag;
    block->printer = hDriver;
    block->module = EngLoadModule(EngGetDriverName(hdev));
    block->palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    // A missing pdm is caught here together with the failed handles, when the block already
    // exists, so all three cases release it the same way. The null assignment keeps the cleanup
    // below from freeing it twice.
    if (!block->module || !block->palette || !pdm) {
      FreeBlock(block);
      block = nullptr;
      return nullptr;
    }
    memcpy(block->devmode, pdm, kDevModeSize);
    for (ULONG i = 0; i < cPat; ++i) phsurfPatterns[i] = nullptr;
    FillDevInfo(*block, cjDevInfo, pdi);
    FillGdiInfo(*block, cjCaps, pdevcaps);
    block->writePointer = block->recordBuffer;
    block->capacity = kRecordBufferSize;
    block->used = 0;
    // Ownership passes to GDI: with block null again, the cleanup after the guarded body leaves
    // the finished device alone.
    DeviceBlock *done = block;
    block = nullptr;
    return reinterpret_cast<DHPDEV>(done);
  });
  // An exception part of the way: the block goes.
  if (block) FreeBlock(block);
  return result;
}

VOID APIENTRY DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  Guarded<int>(0, [&](int &) {
    DeviceBlock *block = ValidBlock(dhpdev);
    if (!block) {
      EngSetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // The hdev that DrvEnablePDEV received served just to find the driver's name; this is the one
    // the block keeps.
    block->gdiDevice = hdev;
    return 0;
  });
}

BOOL APIENTRY DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  return Guarded<BOOL>(FALSE, [&](BOOL &) -> BOOL {
    DeviceBlock *old = ValidBlock(dhpdevOld), *fresh = ValidBlock(dhpdevNew);
    if (!old || !fresh) {
      EngSetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // Brush numbers go on counting across the change: if the old device gave out 0 to 4, the new
    // one starts at 5 and no number stands for two brushes.
    fresh->nextBrush = old->nextBrush;
    // Between documents there is nothing to continue, and the next DrvStartDoc begins afresh.
    if (old->flags & kDocumentOpen) {
      fresh->flags |= kDocumentOpen | kContinuesDoc;
      fresh->pageCount = old->pageCount;
      // The continuing device's StartDoc keeps the name the document has.
      memcpy(fresh->devmode + kDocumentNameOffset, old->devmode + kDocumentNameOffset, kDocumentNameChars * sizeof(WCHAR));
    }
    return TRUE;
  });
}

VOID APIENTRY DrvDisablePDEV(DHPDEV dhpdev) {
  Guarded<int>(0, [&](int &) {
    DeviceBlock *block = ValidBlock(dhpdev);
    if (!block) {
      EngSetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    FreeBlock(block);
    return 0;
  });
}

BOOL APIENTRY DrvStartDoc(SURFOBJ *pso, LPWSTR pwszDocName, DWORD) {
  return Guarded<BOOL>(FALSE, [&](BOOL &) -> BOOL {
    DeviceBlock *block = BlockOfSurface(pso);
    if (!block) return FALSE;
    if (!(block->flags & kContinuesDoc)) {
      // An assignment and not an OR: a new document also drops the sticky error that an earlier
      // one may have left, so recording works again.
      block->flags = kDocumentOpen;
      block->pageCount = 0;
      if (pwszDocName) {
        // The name is cut to leave a terminating zero, and the whole field is overwritten, so no
        // tail of a longer earlier name remains behind a shorter one.
        WCHAR name[kDocumentNameChars] = {};
        size_t n = 0;
        while (n < kDocumentNameChars - 1 && pwszDocName[n]) ++n;
        memcpy(name, pwszDocName, n * sizeof(WCHAR));
        memcpy(block->devmode + kDocumentNameOffset, name, sizeof name);
      }
    }
    auto *record = static_cast<StartDocRecord *>(EngAllocMem(FL_ZERO_MEMORY, sizeof(StartDocRecord), kPoolTag));
    if (!record) {
      // Without the sticky error the drawing entries would go on to record a document whose start
      // record was not sent.
      block->flags |= kStickyError;
      EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    record->type = REC_STARTDOC;
    memcpy(record->devmode, block->devmode, kDevModeSize);
    record->continuation = (block->flags & kContinuesDoc) ? kContinuesDocument : 0;
    BOOL written = WriteSingleRecord(block, record, sizeof *record);
    EngFreeMem(record);
    return written;
  });
}

BOOL APIENTRY DrvEndDoc(SURFOBJ *pso, FLONG) {
  return Guarded<BOOL>(FALSE, [&](BOOL &) -> BOOL {
    DeviceBlock *block = BlockOfSurface(pso);
    if (!block) return FALSE;
    // Nothing has to be flushed, since the last record of a group already empties the buffer. A
    // sticky error stays set until a new document starts.
    block->flags &= ~(kDocumentOpen | kPageOpen | kContinuesDoc);
    return TRUE;
  });
}

ULONG APIENTRY DrvEscape(SURFOBJ *, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG, PVOID) {
  // An escape that went wrong is one not supported.
  return Guarded<ULONG>(0, [&](ULONG &) -> ULONG {
    if (iEsc != QUERYESCSUPPORT || !pvIn || cjIn < sizeof(USHORT)) return 0;
    USHORT asked;
    // Copied out bytewise, as pvIn need not be aligned for a USHORT.
    memcpy(&asked, pvIn, sizeof asked);
    return asked == QUERYESCSUPPORT ? 1 : 0;
  });
}

BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ *, PATHOBJ *, CLIPOBJ *, XFORMOBJ *, BRUSHOBJ *, LINEATTRS *, BRUSHOBJ *, POINTL *,
                                   MIX, FLONG) {
  // GDI then fills and strokes the path in two calls.
  return FALSE;
}
