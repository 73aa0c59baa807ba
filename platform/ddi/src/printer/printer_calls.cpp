// What the calls a printer DC hands its driver share: the brush, the clip
// and the mix from the DC, and the clip of a band.
#include "printer_calls.h"

namespace quiv::ddi {

BrushSource BrushOf(gdi::DeviceContext &dc, const gdi::BrushObject *given) {
  BrushSource source;
  const gdi::DcState &state = dc.State();
  // A brush passed in wins over the one selected in the DC, while the text colour, background
  // colour and background mode come from the DC either way.
  const gdi::BrushObject *brush = given ? given : state.brush.As<gdi::BrushObject>();
  source.kind = BrushSource::kNull;
  if (!brush) return source;
  source.background = state.bkColor;
  source.foreground = state.textColor;
  source.transparent = state.bkMode == TRANSPARENT;
  switch (brush->Style()) {
    case BS_SOLID:
      source.kind = BrushSource::kSolid;
      // The DC brush takes its colour from the DC state, not from the brush object.
      source.colour = brush->IsDcBrush() ? state.dcBrushColor : brush->Colour();
      break;
    case BS_HATCHED:
      source.kind = BrushSource::kHatch;
      source.colour = brush->Colour();
      source.hatch = ULONG(brush->Log().lbHatch);
      break;
    case BS_NULL:
      break;
    default: {
      const gdi::BrushObject::Tile &tile = brush->PatternTile();
      // A tile without a size, or one that holds palette indexes, leaves the kind at kNull.
      if (tile.width <= 0 || tile.height <= 0 || tile.paletteIndexes) break;
      source.kind = BrushSource::kPattern;
      source.width = tile.width;
      source.height = tile.height;
      source.monochrome = tile.monochrome;
      source.tile = tile.colours;
    }
  }
  return source;
}

gdi::RectList ClipWithin(gdi::DeviceContext &dc, const RECT &bounds) {
  gdi::RectList out;
  const POINT origin = dc.TargetOrigin();
  for (const RECT &c : dc.ClipRects()) {
    // A clip of 10 to 50 with the origin at 100 and bounds ending at 120 gives 110 to 120. Empty
    // parts are dropped, so an empty list means nothing is visible.
    RECT part = gdi::IntersectRects({c.left + origin.x, c.top + origin.y, c.right + origin.x, c.bottom + origin.y}, bounds);
    if (!gdi::IsEmptyRect(part)) out.push_back(part);
  }
  return out;
}

gdi::RectList BandClip(const gdi::RectList &clip, POINTL band, const RECT &bounds) {
  gdi::RectList out;
  for (const RECT &r : clip) {
    // For a band at y 300, a page rectangle from 290 to 350 becomes -10 to 50 and is cut to 0 to
    // 50.
    RECT part = gdi::IntersectRects({r.left - band.x, r.top - band.y, r.right - band.x, r.bottom - band.y}, bounds);
    if (!gdi::IsEmptyRect(part)) out.push_back(part);
  }
  return out;
}

// The low byte is the foreground mix and the high byte the background mix, so R2_COPYPEN (13)
// gives 0x0D0D.
MIX MixOf(gdi::DeviceContext &dc) { return MIX(dc.State().rop2) | MIX(dc.State().rop2) << 8; }

}  // namespace quiv::ddi
