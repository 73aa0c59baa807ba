// BRUSHOBJ: BRUSHOBJ_pvAllocRbrush, BRUSHOBJ_pvGetRbrush and
// BRUSHOBJ_ulGetBrushColor.
//
// A brush that is not a solid colour reaches the driver with iSolidColor
// 0xFFFFFFFF; the driver asks for its realisation with
// BRUSHOBJ_pvGetRbrush, and the engine calls the driver's DrvRealizeBrush
// once with the brush's pattern as a surface and a translation from the
// pattern's colours to the device's:
// - a hatch: an 8x8 one-bit pattern, 0 where the hatch line is and 1 in
//   the gaps, translated from (hatch colour, background colour); iHatch is
//   the HS_ style;
// - a pattern: its tile, one bit per pixel for a monochrome pattern
//   (translated from text colour, background colour), else 24 bits of
//   blue, green, red; iHatch is HS_DDI_MAX;
// - a solid colour, when the driver asks for one anyway: an 8x8 tile of
//   the colour.
#include <windows.h>
#include <winddi.h>

#include <cstdlib>
#include <cstring>

#include "quiv/ddi/driver_host.h"
#include "quiv/ddi/engine_objects.h"
#include "quiv/gdi/raster.h"

namespace quiv::ddi {
namespace {

struct TempSurface {
  HBITMAP handle = nullptr;
  SURFOBJ *so = nullptr;
  explicit TempSurface(HBITMAP h) : handle(h), so(h ? EngLockSurface(reinterpret_cast<HSURF>(h)) : nullptr) {}
  ~TempSurface() {
    if (so) EngUnlockSurface(so);
    if (handle) EngDeleteSurface(reinterpret_cast<HSURF>(handle));
  }
};

EnginePalette IndexedPalette(COLORREF first, COLORREF second) {
  EnginePalette palette;
  palette.mode = PAL_INDEXED;
  palette.colours = {first & 0xFFFFFF, second & 0xFFFFFF};
  return palette;
}

}  // namespace

void EngineBrush::Set(const BrushSource &brush, const EnginePalette &devicePalette) {
  source = brush;
  realization.reset();
  realizeFailed = false;
  bo.pvRbrush = nullptr;
  bo.flColorType = 0;
  bo.iSolidColor = brush.kind == BrushSource::kSolid ? devicePalette.FromColour(brush.colour) : 0xFFFFFFFF;
}

}  // namespace quiv::ddi

using namespace quiv::ddi;

PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ *pbo, ULONG cj) {
  if (!pbo || cj == 0) return nullptr;
  EngineBrush *brush = EngineBrush::From(pbo);
  void *block = std::calloc(1, cj);
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  brush->realization = std::shared_ptr<void>(block, std::free);
  return block;
}

PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ *pbo) {
  if (!pbo) return nullptr;
  if (pbo->pvRbrush) return pbo->pvRbrush;
  EngineBrush *brush = EngineBrush::From(pbo);
  if (brush->realizing || brush->realizeFailed || !brush->pdev || brush->source.kind == BrushSource::kNull) return nullptr;
  auto realize = brush->pdev->Entry<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush);
  if (!realize) return nullptr;

  const BrushSource &source = brush->source;
  const EnginePalette &device = brush->pdev->Palette();
  std::unique_ptr<EngineXlate> xlate;
  HBITMAP pattern = nullptr;
  ULONG iHatch = HS_DDI_MAX;
  SIZEL eight{8, 8};
  if (source.kind == BrushSource::kHatch) {
    pattern = EngCreateBitmap(eight, 4, BMF_1BPP, BMF_TOPDOWN, nullptr);
    if (SURFOBJ *so = pattern ? &FindSurface(reinterpret_cast<HSURF>(pattern))->so : nullptr) {
      for (int y = 0; y < 8; ++y) static_cast<BYTE *>(so->pvScan0)[y * so->lDelta] = BYTE(~quiv::gdi::HatchRow(source.hatch, y));
    }
    xlate = EngineXlate::Between(IndexedPalette(source.colour, source.background), device);
    iHatch = source.hatch;
  } else if (source.kind == BrushSource::kPattern && source.monochrome) {
    pattern = EngCreateBitmap({source.width, source.height}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
    if (pattern) {
      quiv::gdi::Surface &pixels = *FindSurface(reinterpret_cast<HSURF>(pattern))->raster;
      for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) pixels.SetPixel(x, y, source.tile[size_t(y * source.width + x)] ? 1 : 0);
    }
    xlate = EngineXlate::Between(IndexedPalette(source.foreground, source.background), device);
  } else {
    bool solid = source.kind == BrushSource::kSolid;
    int w = solid ? 8 : source.width, h = solid ? 8 : source.height;
    pattern = EngCreateBitmap({w, h}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
    if (pattern) {
      quiv::gdi::Surface &pixels = *FindSurface(reinterpret_cast<HSURF>(pattern))->raster;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          COLORREF c = solid ? source.colour : source.tile[size_t(y * w + x)];
          pixels.SetPixel(x, y, pixels.Format().FromColour(c));
        }
    }
    EnginePalette bgr;
    bgr.mode = PAL_BGR;
    xlate = EngineXlate::Between(bgr, device);
  }
  TempSurface patternSurface(pattern);
  if (!patternSurface.so || !xlate) return nullptr;

  brush->realizing = true;
  BOOL ok = FALSE;
  try {
    ok = realize(pbo, brush->target ? &brush->target->so : nullptr, patternSurface.so, nullptr, &xlate->xo, iHatch);
  } catch (...) {
    ok = FALSE;
  }
  brush->realizing = false;
  if (!ok || !brush->realization) {
    brush->realizeFailed = true;
    return nullptr;
  }
  pbo->pvRbrush = brush->realization.get();
  return pbo->pvRbrush;
}

ULONG APIENTRY BRUSHOBJ_ulGetBrushColor(BRUSHOBJ *pbo) {
  if (!pbo) return 0xFFFFFFFF;
  EngineBrush *brush = EngineBrush::From(pbo);
  if (brush->source.kind != BrushSource::kSolid) return 0xFFFFFFFF;
  return brush->source.colour & 0xFFFFFF;
}
