// The DC an Eng rendering call draws through.
#include "quiv/ddi/render_dc.h"

#include <cmath>

#include "quiv/ddi/driver_host.h"
#include "quiv/gdi/raster.h"

namespace quiv::ddi {

// Sets up a memory DC over an engine surface so that an Eng call draws with GDI's own raster. The
// constructor binds the target and clip, then UseMix, UseBrush and UsePen translate the driver's
// MIX, BRUSHOBJ and LINEATTRS into the DC's state, which the caller then paints with. A null
// target, or a surface without a raster such as a device surface, returns before ready_ is set, so
// callers test Ready() before anything else; the other methods read target_ without checking it.
RenderDc::RenderDc(SURFOBJ *target, CLIPOBJ *clip) : dc_(gdi::DcKind::kMemory, gdi::ScreenCaps()) {
  target_ = target ? EngineSurface::From(target) : nullptr;
  if (!target_ || !target_->raster) return;
  dc_.SetTarget(target_->raster);
  const RECT bounds = target_->raster->Bounds();
  if (clip && clip->iDComplexity != DC_TRIVIAL) {
    auto region = std::make_shared<gdi::ClipRegion>();
    // A complex clip with no rectangles falls back to its bounding rectangle.
    if (clip->iDComplexity == DC_COMPLEX && !EngineClip::From(clip)->rects.empty()) {
      region->rects = gdi::IntersectRectList(EngineClip::From(clip)->rects, bounds);
    } else {
      RECT r{clip->rclBounds.left, clip->rclBounds.top, clip->rclBounds.right, clip->rclBounds.bottom};
      r = gdi::IntersectRects(r, bounds);
      if (!gdi::IsEmptyRect(r)) region->rects.push_back(r);
    }
    // Assigned even when the intersection left no rectangles, so a clip that misses the surface
    // stays different from a trivial one, which sets no region here.
    dc_.State().clip = region;
  }
  dc_.InvalidateClip();
  dc_.State().bkMode = OPAQUE;
  ready_ = true;
}

COLORREF RenderDc::SolidColour(const BRUSHOBJ *brush) const {
  const gdi::PixelFormat &format = target_->raster->Format();
  return format.ToColour(brush->iSolidColor & format.ValueMask());
}

// Only the low byte, the foreground mix, is used: 0x0D0D gives 13, R2_COPYPEN. Values outside 1 to
// 16 also become R2_COPYPEN.
void RenderDc::UseMix(MIX mix) {
  int rop2 = int(mix & 0xFF);
  dc_.State().rop2 = rop2 >= R2_BLACK && rop2 <= R2_WHITE ? rop2 : R2_COPYPEN;
}

// The old brush is cleared first, so a false return (no brush, or a null one) leaves nothing
// selected. EngPaint and EngFillPath take false as nothing to draw and still succeed.
bool RenderDc::UseBrush(BRUSHOBJ *brush, const POINTL *origin) {
  gdi::DcState &state = dc_.State();
  state.brush = gdi::Selected();
  if (origin) state.brushOrg = {origin->x, origin->y};
  if (!brush) return false;
  // 0xFFFFFFFF marks a brush that is not one solid colour; its kind and colours then come from the
  // engine's BrushSource.
  if (brush->iSolidColor != 0xFFFFFFFF) {
    LOGBRUSH log{BS_SOLID, SolidColour(brush), 0};
    state.brush = gdi::Selected(nullptr, std::make_shared<gdi::BrushObject>(log));
    return true;
  }
  const BrushSource &source = EngineBrush::From(brush)->source;
  std::shared_ptr<gdi::BrushObject> object;
  switch (source.kind) {
    case BrushSource::kHatch:
      object = std::make_shared<gdi::BrushObject>(LOGBRUSH{BS_HATCHED, source.colour, source.hatch});
      state.bkColor = source.background;
      state.bkMode = source.transparent ? TRANSPARENT : OPAQUE;
      break;
    case BrushSource::kPattern: {
      object = std::make_shared<gdi::BrushObject>(LOGBRUSH{BS_PATTERN, 0, 0});
      gdi::BrushObject::Tile tile;
      tile.width = source.width;
      tile.height = source.height;
      tile.monochrome = source.monochrome;
      tile.colours = source.tile;
      object->SetTile(std::move(tile));
      state.textColor = source.foreground;
      state.bkColor = source.background;
      break;
    }
    case BrushSource::kSolid:
      object = std::make_shared<gdi::BrushObject>(LOGBRUSH{BS_SOLID, source.colour, 0});
      break;
    case BrushSource::kNull:
      return false;
  }
  state.brush = gdi::Selected(nullptr, object);
  return true;
}

// Builds either a geometric pen, whose width follows the transform, or a cosmetic pen one pixel
// wide. A false return means there is no brush to take a colour from.
bool RenderDc::UsePen(BRUSHOBJ *brush, const LINEATTRS *attributes, XFORMOBJ *xform) {
  gdi::DcState &state = dc_.State();
  state.pen = gdi::Selected();
  if (!brush) return false;
  COLORREF colour = brush->iSolidColor != 0xFFFFFFFF ? SolidColour(brush) : EngineBrush::From(brush)->source.colour;
  LOGBRUSH log{BS_SOLID, colour, 0};
  if (attributes && (attributes->fl & LA_GEOMETRIC)) {
    double width = attributes->elWidth.e;
    if (xform) {
      const gdi::Transform &t = EngineXform::From(xform)->transform;
      // The root of the determinant's size gives one average scale for both axes: with m11 = 2,
      // m22 = 8 and no shear, a width of 3 becomes 3 * 4 = 12.
      width *= std::sqrt(std::fabs(t.m11 * t.m22 - t.m12 * t.m21));
    }
    // The order follows the ENDCAP_ and JOIN_ values, which index these arrays; values past the
    // last one take the round style.
    DWORD caps[] = {PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE, PS_ENDCAP_FLAT};
    DWORD joins[] = {PS_JOIN_ROUND, PS_JOIN_BEVEL, PS_JOIN_MITER};
    DWORD style = PS_GEOMETRIC | PS_SOLID | caps[attributes->iEndCap <= ENDCAP_BUTT ? attributes->iEndCap : 0] |
                  joins[attributes->iJoin <= JOIN_MITER ? attributes->iJoin : 0];
    state.pen =
        gdi::Selected(nullptr, std::make_shared<gdi::PenObject>(style, DWORD(std::lround(width)), log, std::vector<DWORD>()));
    state.miterLimit = attributes->eMiterLimit > 1 ? attributes->eMiterLimit : 10.0f;
    return true;
  }
  // Cosmetic: solid, alternate, or styled by the style array, an element
  // of n style units lasting n * denStyleStep / xStyleStep pixels.
  DWORD style = PS_COSMETIC | PS_SOLID;
  std::vector<DWORD> entries;
  if (attributes && (attributes->fl & LA_ALTERNATE)) {
    style = PS_COSMETIC | PS_ALTERNATE;
  } else if (attributes && (attributes->fl & LA_STYLED) && attributes->pstyle && attributes->cstyle > 0) {
    LONG step = 1, den = 1;
    if (Pdev *pdev = FindPdev(target_->so.hdev)) {
      if (pdev->Info().xStyleStep > 0 && pdev->Info().denStyleStep > 0) {
        step = pdev->Info().xStyleStep;
        den = pdev->Info().denStyleStep;
      }
    }
    for (ULONG i = 0; i < attributes->cstyle; ++i) {
      LONG units = attributes->pstyle[i].l > 0 ? attributes->pstyle[i].l : 1;
      // With denStyleStep 3 and xStyleStep 1, an element of 4 units lasts 12 pixels. The division
      // truncates, so the floor of 1 keeps short elements from vanishing.
      entries.push_back(DWORD(std::max<LONG>(1, units * den / step)));
    }
    style = PS_COSMETIC | PS_USERSTYLE;
  }
  auto pen = std::make_shared<gdi::PenObject>(style, 1, log, std::move(entries));
  pen->MarkStyleInPixels();
  state.pen = gdi::Selected(nullptr, pen);
  return true;
}

}  // namespace quiv::ddi
