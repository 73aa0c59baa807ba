// Shapes, lines and paths on a printer DC: the figures with the PATHOBJ,
// CLIPOBJ, BRUSHOBJ, LINEATTRS, XFORMOBJ and MIX the driver's path entries
// get, and GDI's way down when the driver refuses them.
#include <algorithm>
#include <cmath>
#include <span>

#include "printer_calls.h"
#include "quiv/gdi/drawing.h"
#include "quiv/gdi/raster.h"
#include "quiv/gdi/stroke.h"

namespace quiv::ddi {
namespace {

// The style of a pen in LINEATTRS terms: a cosmetic pen's in style units,
// a geometric pen's in world units.
void SetLineAttributes(gdi::DeviceContext &dc, const gdi::PenObject &pen, FigureCall &call) {
  LINEATTRS &line = call.line;
  const UINT style = pen.LineStyle();
  const LONG deviceWidth = gdi::PenWidthToDevice(dc, pen.Width());
  // A pen that is not extended still counts as geometric once its width maps to more than one
  // device pixel, so the same pen can change kind with the DC's transform.
  call.geometric = pen.IsGeometric() || (!pen.IsExtended() && deviceWidth > 1);
  line.eMiterLimit = dc.State().miterLimit;
  line.elStyleState.l = 0;
  // Appends lengths to call.style. Geometric entries are floats multiplied by scale; cosmetic ones
  // are integers and ignore it.
  auto units = [&](std::initializer_list<LONG> lengths, FLOAT scale) {
    for (LONG n : lengths) {
      FLOAT_LONG entry{};
      if (call.geometric)
        entry.e = FLOAT(n) * scale;
      else
        entry.l = n;
      call.style.push_back(entry);
    }
  };
  if (!call.geometric) {
    line.fl = 0;
    line.iJoin = JOIN_ROUND;
    line.iEndCap = ENDCAP_ROUND;
    line.elWidth.l = 1;
    switch (style) {
      case PS_ALTERNATE:
        line.fl = LA_ALTERNATE;
        break;
      case PS_DASH:
        // Entries alternate between drawn and skipped lengths, starting with a drawn one: 6 units
        // on, 2 off.
        units({6, 2}, 1);
        break;
      case PS_DOT:
        units({1, 1}, 1);
        break;
      case PS_DASHDOT:
        units({3, 2, 1, 2}, 1);
        break;
      case PS_DASHDOTDOT:
        units({3, 1, 1, 1, 1, 1}, 1);
        break;
      case PS_USERSTYLE:
        for (DWORD entry : pen.StyleEntries()) units({LONG(entry)}, 1);
        break;
      default:
        break;
    }
  } else {
    line.fl = LA_GEOMETRIC;
    // Width 0 is raised to 1, since the dash lengths below are multiples of it.
    line.elWidth.e = FLOAT(std::max<DWORD>(pen.Width(), 1));
    const DWORD cap = pen.IsExtended() ? pen.Style() & PS_ENDCAP_MASK : PS_ENDCAP_ROUND;
    const DWORD join = pen.IsExtended() ? pen.Style() & PS_JOIN_MASK : PS_JOIN_ROUND;
    line.iEndCap = cap == PS_ENDCAP_SQUARE ? ENDCAP_SQUARE : cap == PS_ENDCAP_FLAT ? ENDCAP_BUTT : ENDCAP_ROUND;
    line.iJoin = join == PS_JOIN_BEVEL ? JOIN_BEVEL : join == PS_JOIN_MITER ? JOIN_MITER : JOIN_ROUND;
    // Pens of CreatePen wider than a pixel draw solid whatever their style.
    const FLOAT width = line.elWidth.e;
    if (pen.IsExtended()) {
      switch (style) {
        case PS_DASH:
          // Lengths are multiples of the pen's width: a width of 10 gives dashes of 30 and gaps of
          // 10.
          units({3, 1}, width);
          break;
        case PS_DOT:
          units({1, 1}, width);
          break;
        case PS_DASHDOT:
          units({3, 1, 1, 1}, width);
          break;
        case PS_DASHDOTDOT:
          units({3, 1, 1, 1, 1, 1}, width);
          break;
        case PS_USERSTYLE:
          // User lengths are already in world units, so they are not multiplied by the width.
          for (DWORD entry : pen.StyleEntries()) units({LONG(entry)}, 1);
          break;
        default:
          break;
      }
    }
  }
  if (!call.style.empty()) line.fl |= LA_STYLED;
  // Only the count is stored here. PlayFigures sets pstyle from the call it is given, because a
  // pointer taken now could dangle once the FigureCall is copied.
  line.cstyle = ULONG(call.style.size());
}

// How far a stroke reaches beyond the figures' points, in pixels.
LONG StrokeReach(gdi::DeviceContext &dc, const gdi::PenObject &pen, const LINEATTRS &line) {
  if (!(line.fl & LA_GEOMETRIC)) return 1;
  const double half = gdi::PenWidthToDevice(dc, pen.Width()) / 2.0;
  // A miter tip may reach the miter limit times half the width; otherwise 1.5 covers the corner of
  // a square cap, about 1.41 half widths out. For 10 pixels, a miter limit of 10 gives 51 and a
  // round join gives 9.
  const double miter = line.iJoin == JOIN_MITER ? std::max(1.0f, line.eMiterLimit) : 1.5;
  return LONG(std::ceil(half * miter)) + 1;
}

// The objects of one call into one band.
struct BandObjects {
  SURFOBJ *so = nullptr;
  RECT bounds{};
  gdi::RectList clipRects;
  EngineClip clip;
  EnginePath path;
  EnginePath outline;  // strokeByFill
  EngineBrush fillBrush, strokeBrush;
  EngineXform xform;
  // Its pstyle points into the FigureCall's style vector, so the call must outlive this object.
  LINEATTRS line{};
  POINTL brushOrigin{};
  XFORMOBJ *pxo = nullptr;
};

// Curves made lines, for a driver that would not take them.
bool Flatten(EnginePath &path) {
  // False tells the caller that there were no curves to flatten, so offering the driver the same
  // path again would be pointless.
  if (!(path.po.fl & PO_BEZIERS)) return false;
  path.path.FlattenInPlace();
  path.Finish();
  return true;
}

// Figures filled with a brush by a fill mode.
void Fill(Pdev &pdev, const FigureCall &call, BandObjects &o, EnginePath &path, EngineBrush &brush, FLONG mode) {
  if (pdev.Hooks(HOOK_FILLPATH)) {
    auto fill = pdev.Entry<PFN_DrvFillPath>(INDEX_DrvFillPath);
    auto once = [&] {
      // Finish also rewinds the enumeration, so a second try starts at the first point even if the
      // driver read part of the path before refusing.
      path.Finish();
      return fill(o.so, &path.po, &o.clip.co, &brush.bo, &o.brushOrigin, call.mix, mode);
    };
    if (once() || (Flatten(path) && once())) return;
    // Refused twice: the region the figures cover, painted.
    gdi::Region covered = path.path.ToRegion(mode == FP_WINDINGMODE ? WINDING : ALTERNATE);
    // The region call takes no path, so the band's clip has to be merged into the area itself.
    gdi::RectList area = gdi::IntersectRectLists(gdi::RectList(covered.Rects().begin(), covered.Rects().end()), o.clipRects);
    if (area.empty()) return;
    EngineClip region;
    region.Set(area, o.bounds);
    // The driver's own paint entry is tried first; EngPaint does the work if it is not hooked or
    // refuses.
    if (pdev.Hooks(HOOK_PAINT) && pdev.Entry<PFN_DrvPaint>(INDEX_DrvPaint)(o.so, &region.co, &brush.bo, &o.brushOrigin, call.mix))
      return;
    EngPaint(o.so, &region.co, &brush.bo, &o.brushOrigin, call.mix);
    return;
  }
  path.Finish();
  EngFillPath(o.so, &path.po, &o.clip.co, &brush.bo, &o.brushOrigin, call.mix, mode);
}

void Stroke(Pdev &pdev, const FigureCall &call, BandObjects &o) {
  if (pdev.Hooks(HOOK_STROKEPATH)) {
    auto stroke = pdev.Entry<PFN_DrvStrokePath>(INDEX_DrvStrokePath);
    auto once = [&] {
      o.path.Finish();
      // Each attempt gets a fresh copy, because the driver receives a writable LINEATTRS and may
      // advance its style state; a retry must start from the original one.
      LINEATTRS line = o.line;
      return stroke(o.so, &o.path.po, &o.clip.co, o.pxo, &o.strokeBrush.bo, &o.brushOrigin, &line, call.mix);
    };
    if (once() || (Flatten(o.path) && once())) return;
  }
  // Reached without the hook or after a refusal, in which case the path may already have been
  // flattened.
  o.path.Finish();
  LINEATTRS line = o.line;
  EngStrokePath(o.so, &o.path.po, &o.clip.co, o.pxo, &o.strokeBrush.bo, &o.brushOrigin, &line, call.mix);
}

// The outline a geometric pen covers along figures, as WidenPath makes it.
gdi::Path Widened(gdi::DeviceContext &dc, const gdi::Path &path) {
  gdi::Painter painter(dc);
  gdi::PenStroke pen(dc, painter);
  std::vector<POINT> points;
  std::vector<INT> counts;
  std::vector<bool> closed;
  path.Flatten(points, counts, closed);
  gdi::Path out;
  size_t at = 0;
  for (size_t f = 0; f < counts.size(); ++f) {
    // The flattened points of all figures lie in one array, so each figure is the span of
    // counts[f] points starting at the running offset.
    pen.WidenFigure(std::span<const POINT>(points.data() + at, size_t(counts[f])), closed[f], out);
    at += size_t(counts[f]);
  }
  return out;
}

}  // namespace

// Collects from the DC what a drawing needs, in coordinates that do not depend on a band, so
// PlayFigures can replay it into each band without the DC.
FigureCall MakeFigureCall(gdi::DeviceContext &dc, const gdi::Path &path, bool fill, bool stroke, FLONG graphicsCaps) {
  FigureCall call;
  const gdi::DcState &state = dc.State();
  const POINT origin = dc.TargetOrigin();
  call.path = path;
  // Path points are 28.4 fixed point, so the pixel origin is multiplied by 16.
  call.path.Offset({origin.x * 16, origin.y * 16});
  if (call.path.IsEmpty()) return call;
  if (fill) {
    call.fillBrush = BrushOf(dc);
    call.fill = call.fillBrush.kind != BrushSource::kNull;
  }
  const gdi::PenObject *pen = stroke ? state.pen.As<gdi::PenObject>() : nullptr;
  LONG reach = 1;
  // A PS_NULL pen leaves no outline, so the call remains a fill alone.
  if (pen && pen->LineStyle() != PS_NULL) {
    call.stroke = true;
    SetLineAttributes(dc, *pen, call);
    reach = StrokeReach(dc, *pen, call.line);
    if (call.geometric && pen->FillBrush()) {
      call.strokeBrush = BrushOf(dc, pen->FillBrush().get());
    } else {
      call.strokeBrush.kind = BrushSource::kSolid;
      call.strokeBrush.colour = pen->IsDcPen() ? state.dcPenColor : pen->Colour();
    }
  }
  if (!call.fill && !call.stroke) return call;
  // The figures' bounds and what the pen adds, within the DC's clip.
  const auto &points = call.path.Points();
  LONG left = points[0].x, top = points[0].y, right = left, bottom = top;
  for (const POINT &p : points) {
    left = std::min(left, p.x), top = std::min(top, p.y);
    right = std::max(right, p.x), bottom = std::max(bottom, p.y);
  }
  // Left and top round down to pixels, right and bottom round up, and the last + 1 is there
  // because those edges are exclusive. With reach 1, x from 24 to 40 (1.5 to 2.5 pixels) gives 0
  // to 5.
  call.clip = ClipWithin(
      dc, {(left >> 4) - reach, (top >> 4) - reach, ((right + 15) >> 4) + reach + 1, ((bottom + 15) >> 4) + reach + 1});
  call.brushOrigin = {state.brushOrg.x + origin.x, state.brushOrg.y + origin.y};
  call.mix = MixOf(dc);
  call.fillMode = state.polyFillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
  call.xform = dc.LogicalToDevice();
  // The transform yields pixels, so the origin is added here without the factor of 16.
  call.xform.dx += origin.x;
  call.xform.dy += origin.y;
  if (call.stroke && call.geometric && !(graphicsCaps & GCAPS_GEOMETRICWIDE)) {
    call.strokeByFill = true;
    // Widening works from the DC's own coordinates, hence the unshifted path; the result then gets
    // the same offset as call.path so that fill and outline line up.
    call.outline = Widened(dc, path);
    call.outline.Offset({origin.x * 16, origin.y * 16});
  }
  return call;
}

void PlayFigures(Pdev &pdev, const FigureCall &call, POINTL band) {
  EngineSurface *surface = pdev.Surface();
  if (!surface || !surface->raster) return;
  BandObjects o;
  o.so = &surface->so;
  o.bounds = surface->raster->Bounds();
  o.clipRects = BandClip(call.clip, band, o.bounds);
  if (o.clipRects.empty()) return;
  o.clip.Set(o.clipRects, o.bounds);
  const bool curves = (pdev.DevInfo().flGraphicsCaps & GCAPS_BEZIERS) != 0;
  for (auto [engine, figures] : {std::pair{&o.path, &call.path}, std::pair{&o.outline, &call.outline}}) {
    // A copy is taken because the shift and the flattening change the path, while the call must
    // stay intact for other bands.
    engine->path = *figures;
    engine->path.Offset({-band.x * 16, -band.y * 16});
    if (!curves) engine->path.FlattenInPlace();
    engine->Finish();
  }
  for (auto [brush, source] : {std::pair{&o.fillBrush, &call.fillBrush}, std::pair{&o.strokeBrush, &call.strokeBrush}}) {
    brush->Set(*source, pdev.Palette());
    brush->pdev = &pdev;
    brush->target = surface;
  }
  o.line = call.line;
  o.line.pstyle = call.style.empty() ? nullptr : const_cast<FLOAT_LONG *>(call.style.data());
  o.xform.transform = call.xform;
  o.xform.transform.dx -= band.x;
  o.xform.transform.dy -= band.y;
  // Cosmetic lines have no width to transform, so the driver gets no XFORMOBJ for them.
  o.pxo = call.geometric ? &o.xform.xo : nullptr;
  o.brushOrigin = {call.brushOrigin.x - band.x, call.brushOrigin.y - band.y};

  // The combined entry is for true strokes only; an outline drawn as a fill needs its own brush
  // and fill mode. If the driver refuses twice, the separate calls below take over.
  if (call.fill && call.stroke && !call.strokeByFill && pdev.Hooks(HOOK_STROKEANDFILLPATH)) {
    auto both = pdev.Entry<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath);
    auto once = [&] {
      o.path.Finish();
      LINEATTRS line = o.line;
      return both(o.so, &o.path.po, &o.clip.co, o.pxo, &o.strokeBrush.bo, &line, &o.fillBrush.bo, &o.brushOrigin, call.mix,
                  call.fillMode);
    };
    if (once() || (Flatten(o.path) && once())) return;
  }
  // The fill comes before the outline so that the pen's inner half stays on top of it.
  if (call.fill) Fill(pdev, call, o, o.path, o.fillBrush, call.fillMode);
  // Winding mode keeps overlapping parts of the widened outline filled, where alternate mode would
  // leave holes.
  if (call.stroke && call.strokeByFill) Fill(pdev, call, o, o.outline, o.strokeBrush, FP_WINDINGMODE);
  if (call.stroke && !call.strokeByFill) Stroke(pdev, call, o);
}

}  // namespace quiv::ddi
