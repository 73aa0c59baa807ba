// The path calls: BeginPath ... EndPath, CloseFigure, FillPath,
// StrokePath, StrokeAndFillPath, WidenPath, FlattenPath, PathToRegion,
// GetPath and SelectClipPath.
#include <cmath>

#include "quiv/gdi/drawing.h"
#include "quiv/gdi/path.h"
#include "quiv/gdi/printer_engine.h"
#include "quiv/gdi/region_object.h"
#include "quiv/gdi/stroke.h"

#include "quiv/kernel/errors.h"

using quiv::Fail;
using namespace quiv::gdi;

namespace {

// The closed path of a DC (after EndPath), or null with the error GDI
// gives when there is none.
Path *ClosedPath(DeviceContext &dc) {
  auto &state = dc.State().path;
  if (!state || state->phase != PathState::Phase::kClosed) return Fail(ERROR_CAN_NOT_COMPLETE, nullptr);
  // FlattenPath and WidenPath rewrite the path in place, so a PathState that a saved state also
  // holds is copied first. `state` is a reference into the DC, so the copy becomes the DC's own.
  if (state.use_count() > 1) state = std::make_shared<PathState>(*state);
  return &state->path;
}

// Drops only this DC's reference; a saved state that shares the PathState keeps it. Until the next
// BeginPath and EndPath, ClosedPath then fails on this DC.
void DiscardPath(DeviceContext &dc) { dc.State().path.reset(); }

}  // namespace

namespace quiv::gdi {

void FillFigures(DeviceContext &dc, Painter &painter, const Path &path) {
  BrushFill brush(dc, painter);
  if (!brush) return;
  const RECT bounds = BoundingBox(painter.Clip());
  // The clip bounds count from the target's top, the path from the DC's origin, so the origin is
  // taken off. Clip rows 100 to 200 with an origin at y = 40 limit the scan to path rows 60 to
  // 160, and rows outside the clip cost nothing.
  const POINT origin = painter.Origin();
  brush.Fill(path.ToRegion(dc.State().polyFillMode, bounds.top - origin.y, bounds.bottom - origin.y));
}

void StrokeFigures(DeviceContext &dc, Painter &painter, const Path &path) {
  PenStroke pen(dc, painter);
  if (pen.IsNull()) return;
  std::vector<POINT> points;
  std::vector<INT> counts;
  std::vector<bool> closed;
  path.Flatten(points, counts, closed);
  // Flatten puts all figures end to end in `points`, and `at` marks where figure f begins. The
  // outlines of a wide pen are united before the one Fill, so pixels where figures overlap are
  // painted once.
  if (pen.IsWide()) {
    Region all;
    size_t at = 0;
    for (size_t f = 0; f < counts.size(); ++f) {
      std::span<const POINT> figure(points.data() + at, static_cast<size_t>(counts[f]));
      all = Region::Combine(all, pen.WideOutline(figure, closed[f]), RGN_OR);
      at += static_cast<size_t>(counts[f]);
    }
    pen.Fill(all);
    return;
  }
  size_t at = 0;
  for (size_t f = 0; f < counts.size(); ++f) {
    std::vector<POINT> pixels(static_cast<size_t>(counts[f]));
    // A thin pen draws on whole pixels, while the flattened points are still in sixteenths of a
    // pixel.
    for (INT k = 0; k < counts[f]; ++k) pixels[static_cast<size_t>(k)] = FineToPixel(points[at + static_cast<size_t>(k)]);
    pen.Polyline(pixels, closed[f]);
    at += static_cast<size_t>(counts[f]);
  }
}

}  // namespace quiv::gdi

namespace {

// FillPath, StrokePath, StrokeAndFillPath: the inside first, then the
// outline; the path is used up.
BOOL PaintPath(HDC hdc, bool fill, bool stroke) {
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  Path *path = ClosedPath(*dc);
  if (!path) return FALSE;
  // A printer driver that takes figures gets the path itself, not pixels. The answer is false
  // outside an open page or on another kind of DC, and the raster code below then does the work.
  if (PrinterFigures(*dc, *path, fill, stroke)) {
    DiscardPath(*dc);
    return TRUE;
  }
  Painter painter(*dc);
  if (fill) FillFigures(*dc, painter, *path);
  if (stroke) StrokeFigures(*dc, painter, *path);
  // `path` points into the state dropped here, so this has to follow the last use of it.
  DiscardPath(*dc);
  return TRUE;
}

}  // namespace

extern "C" {

WINGDIAPI BOOL WINAPI BeginPath(HDC hdc) {
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  // A new path replaces any earlier one; it starts at the current position.
  auto state = std::make_shared<PathState>();
  // MoveTo only notes a pending start, which enters the path with the first line or curve.
  // BeginPath followed directly by EndPath therefore leaves a path of no points. The position is
  // converted with the transform in force now.
  state->path.MoveTo(ToDeviceFine(*dc, dc->State().currentPosition));
  dc->State().path = std::move(state);
  return TRUE;
}

WINGDIAPI BOOL WINAPI EndPath(HDC hdc) {
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  auto &state = dc->State().path;
  if (!state || state->phase != PathState::Phase::kRecording) return Fail(ERROR_CAN_NOT_COMPLETE);
  if (state.use_count() > 1) state = std::make_shared<PathState>(*state);
  // From here on RecordingPath returns null, so nothing more is added, and ClosedPath starts to
  // find the path. A second EndPath fails on the phase test above.
  state->phase = PathState::Phase::kClosed;
  return TRUE;
}

WINGDIAPI BOOL WINAPI AbortPath(HDC hdc) {
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  // Works while recording and after EndPath alike, and succeeds even when there is no path.
  DiscardPath(*dc);
  return TRUE;
}

WINGDIAPI BOOL WINAPI CloseFigure(HDC hdc) {
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  Path *path = RecordingPath(*dc);
  if (!path) return Fail(ERROR_CAN_NOT_COMPLETE);
  // Without a line or curve since the last move there is nothing to close; the path stays as it is
  // and the call still succeeds.
  path->CloseFigure();
  return TRUE;
}

WINGDIAPI BOOL WINAPI FillPath(HDC hdc) { return PaintPath(hdc, true, false); }

WINGDIAPI BOOL WINAPI StrokePath(HDC hdc) { return PaintPath(hdc, false, true); }

WINGDIAPI BOOL WINAPI StrokeAndFillPath(HDC hdc) { return PaintPath(hdc, true, true); }

WINGDIAPI BOOL WINAPI FlattenPath(HDC hdc) {
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  Path *path = ClosedPath(*dc);
  if (!path) return FALSE;
  path->FlattenInPlace();
  return TRUE;
}

// The path becomes the outline of what the pen would paint along it; that
// needs a pen wider than a pixel or a geometric one.
WINGDIAPI BOOL WINAPI WidenPath(HDC hdc) {
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  Path *path = ClosedPath(*dc);
  if (!path) return FALSE;
  const Selected &selected = dc->State().pen;
  const PenObject *pen = selected ? selected.As<PenObject>() : nullptr;
  // The width of a pen that is not geometric is judged in device units, so the same pen can pass
  // or fail depending on the DC's transform.
  if (!pen || pen->LineStyle() == PS_NULL || (!pen->IsGeometric() && PenWidthToDevice(*dc, pen->Width()) <= 1))
    return Fail(ERROR_CAN_NOT_COMPLETE);
  Painter painter(*dc);
  PenStroke stroke(*dc, painter);
  std::vector<POINT> points;
  std::vector<INT> counts;
  std::vector<bool> closed;
  path->Flatten(points, counts, closed);
  // Built apart from the DC's path, so that a figure that fails halfway leaves the old path whole.
  Path widened;
  size_t at = 0;
  for (size_t f = 0; f < counts.size(); ++f) {
    if (!stroke.WidenFigure(std::span<const POINT>(points.data() + at, static_cast<size_t>(counts[f])), closed[f], widened))
      return Fail(ERROR_NOT_ENOUGH_MEMORY);
    at += static_cast<size_t>(counts[f]);
  }
  *path = std::move(widened);
  return TRUE;
}

WINGDIAPI HRGN WINAPI PathToRegion(HDC hdc) {
  auto dc = FindDC(hdc);
  if (!dc) return nullptr;
  Path *path = ClosedPath(*dc);
  if (!path) return nullptr;
  Region region = path->ToRegion(dc->State().polyFillMode);
  // The region is a value of its own by now, so the path can go. It is used up even if no handle
  // comes back.
  DiscardPath(*dc);
  return InsertRegion(std::move(region));
}

WINGDIAPI BOOL WINAPI SelectClipPath(HDC hdc, int mode) {
  auto dc = FindDC(hdc);
  // The mode is tested before the path is touched, so a bad mode leaves the path in place for
  // another call.
  if (!dc || mode < RGN_MIN || mode > RGN_MAX) return FALSE;
  Path *path = ClosedPath(*dc);
  if (!path) return FALSE;
  Region region = path->ToRegion(dc->State().polyFillMode);
  DiscardPath(*dc);
  Region current;
  // With no clip region set, the whole device rectangle stands in for it. RGN_DIFF then leaves
  // everything on the device but the path's inside.
  if (!GetClipRegion(*dc, &current)) current = Region(dc->DeviceRect());
  Region result = mode == RGN_COPY ? region : Region::Combine(current, region, mode);
  SetClipRegion(*dc, &result);
  return TRUE;
}

WINGDIAPI int WINAPI GetPath(HDC hdc, LPPOINT points, LPBYTE types, int size) {
  auto dc = FindDC(hdc);
  if (!dc) return -1;
  Path *path = ClosedPath(*dc);
  if (!path) return -1;
  const int count = static_cast<int>(path->Points().size());
  // Size 0 asks for the count alone and the buffers are not looked at. The path is not used up, so
  // a caller can ask for the count, allocate and call again.
  if (size == 0) return count;
  if (!points || !types || size < count) return Fail(ERROR_INVALID_PARAMETER, -1);
  // Back to logical coordinates.
  const Transform &toLogical = dc->DeviceToLogical();
  for (int i = 0; i < count; ++i) {
    const POINT &p = path->Points()[static_cast<size_t>(i)];
    double x, y;
    // Stored points are sixteenths of a device pixel: 40 is 2.5 pixels, which under an identity
    // transform lround turns into 3, and -40 into -3, as halves go away from zero.
    toLogical.Apply(p.x / 16.0, p.y / 16.0, &x, &y);
    points[i] = POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
    types[i] = path->Types()[static_cast<size_t>(i)];
  }
  return count;
}

}  // extern "C"
