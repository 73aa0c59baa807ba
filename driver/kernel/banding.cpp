// The band surface and the page and band entries. The surface is a 1-bpp
// banding surface whose memory holds one band; GDI plays each page as a
// single band, and the page and band records go into the stream.
#include <windows.h>
#include <winddi.h>

#include <cstring>

#include "drawrec.h"
#include "record_writer.h"

namespace drawrec {

namespace {

// Creates and frees the 1-bpp surface GDI draws on and turns GDI's page and band calls into
// type-only records. DrvEnableSurface sizes the band from the DEVMODE, allocates its memory and
// wraps a bitmap around it; DrvDisableSurface undoes this. In between, DrvStartPage opens a page,
// DrvStartBanding sets the band origin and DrvNextBand closes the page and reports that no band is
// left. These entries share the device block, whose sticky error flag, once set, makes the page
// entries and DrvNextBand fail.
constexpr ULONG kMaxBandSize = 250000;
// The drawing calls GDI passes to the driver for this surface instead of drawing them itself. A
// hook added here needs its Drv entry, and the assertion below has to change with it.
constexpr FLONG kHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH | HOOK_FILLPATH |
                         HOOK_STROKEANDFILLPATH | HOOK_LINETO | HOOK_COPYBITS;
static_assert(kHooks == 0x5FB);

// Rounds a line up to whole bytes, then to 4 bytes, and halves the height until the band fits. For
// 4961 x 7016 pixels the stride goes from 621 to 624 bytes, and the height through 3508, 1754, 877
// and 438 to 219, which takes 136656 bytes.
void SetGeometry(BandDescription *band) {
  band->bitsPerPixel = 1;
  band->bandHeight = band->pageHeight;
  for (;;) {
    band->stride = ((band->width + 7) / 8 * 8 * band->bitsPerPixel / 8 + 3) / 4 * 4;
    band->bandSize = band->bandHeight * band->stride;
    // A single line is accepted even above the limit; halving it again would leave a band of no
    // lines.
    if (band->bandSize <= kMaxBandSize || band->bandHeight <= 1) return;
    band->bandHeight /= 2;
  }
}

BOOL WriteTypeRecord(DeviceBlock *block, uint32_t type) { return WriteSingleRecord(block, &type, sizeof type); }

// The end of a page, as DrvSendPage does it.
BOOL EndPage(DeviceBlock *block) {
  if (block->flags & kStickyError) return FALSE;
  block->flags &= ~kPageOpen;
  return TRUE;
}

// DrvStartBanding and DrvNextBand: the block, or null with the error set.
DeviceBlock *BandBlock(SURFOBJ *pso, POINTL *pptl) {
  DeviceBlock *block = BlockOfSurface(pso);
  if (block && !pptl) {
    // Set only when the surface is valid, since the flag lives in its block.
    block->flags |= kStickyError;
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return block;
}

}  // namespace

// Fills in both inputs before SetGeometry reads them; the resolution and memory fields stay
// untouched.
void ComputeBandGeometry(ULONG width, ULONG pageHeight, BandDescription *band) {
  band->width = width;
  band->pageHeight = pageHeight;
  SetGeometry(band);
}

}  // namespace drawrec

using namespace drawrec;

HSURF APIENTRY DrvEnableSurface(DHPDEV dhpdev) {
  return Guarded<HSURF>(nullptr, [&](HSURF &) -> HSURF {
    DeviceBlock *block = ValidBlock(dhpdev);
    if (!block) {
      EngSetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    BandDescription &band = block->band;
    band.horzDpi = DevModeWord(*block, kHorzDpi);
    band.vertDpi = DevModeWord(*block, kVertDpi);
    ComputeBandGeometry(DevModeWord(*block, kPrintableWidth), DevModeWord(*block, kPrintableHeight), &band);
    // The block keeps this pointer because the bitmap made below uses the memory as its bits, so
    // it has to outlive the surface.
    band.memory = static_cast<BYTE *>(EngAllocMem(FL_ZERO_MEMORY, band.bandSize, kPoolTag));
    if (!band.memory) {
      EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    memset(band.memory, 0xFF, band.bandSize);
    // The surface has the full page height although the memory may hold fewer lines, which is why
    // it is marked as a banding surface below.
    SIZEL size = {LONG(band.width), LONG(band.pageHeight)};
    HSURF surface = reinterpret_cast<HSURF>(EngCreateBitmap(size, LONG(band.stride), BMF_1BPP, 0, band.memory));
    if (!surface || !EngAssociateSurface(surface, block->gdiDevice, kHooks)) {
      if (surface) EngDeleteSurface(surface);
      EngSetLastError(ERROR_INVALID_FUNCTION);
      return nullptr;
    }
    EngMarkBandingSurface(surface);
    // Stored only after every step has succeeded, so DrvDisableSurface finds either a complete
    // surface or null.
    block->bandSurface = surface;
    return surface;
  });
}

VOID APIENTRY DrvDisableSurface(DHPDEV dhpdev) {
  Guarded<int>(0, [&](int &) {
    DeviceBlock *block = ValidBlock(dhpdev);
    if (!block) {
      EngSetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // The surface goes before the memory its bits lie in. Clearing both pointers afterwards makes
    // a repeated call do nothing.
    if (block->bandSurface) EngDeleteSurface(block->bandSurface);
    if (block->band.memory) EngFreeMem(block->band.memory);
    block->bandSurface = nullptr;
    block->band.memory = nullptr;
    return 0;
  });
}

BOOL APIENTRY DrvStartBanding(SURFOBJ *pso, POINTL *pptl) {
  return Guarded<BOOL>(FALSE, [&](BOOL &) -> BOOL {
    DeviceBlock *block = BandBlock(pso, pptl);
    if (!block) return FALSE;
    pptl->x = pptl->y = 0;
    block->bandActive = TRUE;
    return WriteTypeRecord(block, REC_STARTBANDING);
  });
}

BOOL APIENTRY DrvNextBand(SURFOBJ *pso, POINTL *pptl) {
  return Guarded<BOOL>(FALSE, [&](BOOL &) -> BOOL {
    // A position of -1, -1 tells GDI that no band follows. It is set before the checks, so it
    // holds on the failing paths too.
    if (pptl) pptl->x = pptl->y = -1;
    DeviceBlock *block = BandBlock(pso, pptl);
    if (!block || (block->flags & kStickyError)) return FALSE;
    block->bandActive = FALSE;
    if (!EndPage(block)) return FALSE;
    return WriteTypeRecord(block, REC_NEXTBAND);
  });
}

BOOL APIENTRY DrvStartPage(SURFOBJ *pso) {
  return Guarded<BOOL>(FALSE, [&](BOOL &) -> BOOL {
    DeviceBlock *block = BlockOfSurface(pso);
    if (!block || (block->flags & kStickyError)) return FALSE;
    // A repeated call for an open page neither erases the band nor writes or counts a second page.
    if (block->flags & kPageOpen) return TRUE;
    if (block->band.memory) memset(block->band.memory, 0xFF, block->band.bandSize);
    if (WriteTypeRecord(block, REC_STARTPAGE)) {
      // The page counts as open only once its record has been written.
      block->flags |= kPageOpen;
      ++block->pageCount;
    }
    return TRUE;
  });
}

BOOL APIENTRY DrvSendPage(SURFOBJ *pso) {
  return Guarded<BOOL>(FALSE, [&](BOOL &) -> BOOL {
    DeviceBlock *block = BlockOfSurface(pso);
    // Only clears the open-page flag, so that the next DrvStartPage begins a new page; no record
    // is written.
    return block ? EndPage(block) : FALSE;
  });
}
