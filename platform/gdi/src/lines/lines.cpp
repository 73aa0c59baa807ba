// Lines and curves: MoveToEx, LineTo, Polyline, PolylineTo, PolyPolyline,
// PolyBezier, PolyBezierTo. Inside BeginPath ... EndPath they add to the
// path instead of drawing.
#include "quiv/gdi/drawing.h"
#include "quiv/gdi/path.h"
#include "quiv/gdi/printer_engine.h"
#include "quiv/gdi/stroke.h"

using namespace quiv::gdi;

namespace {

// Draws an open polyline of logical points with the DC's pen.
void DrawPolyline(DeviceContext &dc, std::span<const POINT> logical) {
  Painter painter(dc);
  PenStroke pen(dc, painter);
  if (pen.IsNull() || !painter.CanDraw()) return;
  auto fine = [&] {
    std::vector<POINT> out(logical.size());
    for (size_t i = 0; i < logical.size(); ++i) out[i] = ToDeviceFine(dc, logical[i]);
    return out;
  };
  if (dc.Kind() == DcKind::kPrinter) {
    // A printer's driver may draw solid one-pixel segments itself
    // (DrvLineTo), and any line as a figure (DrvStrokePath).
    std::vector<POINT> points = ToDevicePoints(dc, logical);
    if (!pen.IsWide() && pen.IsSolid() && PrinterLineTo(dc, points[0], points[1])) {
      for (size_t i = 1; i + 1 < points.size(); ++i) PrinterLineTo(dc, points[i], points[i + 1]);
      return;
    }
    if (PrinterTakesFigures(dc)) {
      const std::vector<POINT> corners = fine();
      Path figure;
      figure.MoveTo(corners[0]);
      for (size_t i = 1; i < corners.size(); ++i) figure.LineTo(corners[i]);
      PrinterFigures(dc, figure, false, true);
      return;
    }
  }
  if (pen.IsWide()) {
    pen.Fill(pen.WideOutline(fine(), false));
    return;
  }
  pen.Polyline(ToDevicePoints(dc, logical), false);
}

// The points of Bézier curves after `from` (3 per curve) made into lines.
std::vector<POINT> FlattenCurves(DeviceContext &dc, POINT from, std::span<const POINT> controls, std::vector<POINT> *fine) {
  std::vector<POINT> out;
  POINT start = ToDeviceFine(dc, from);
  out.push_back(start);
  for (size_t i = 0; i + 2 < controls.size(); i += 3) {
    const POINT c1 = ToDeviceFine(dc, controls[i]), c2 = ToDeviceFine(dc, controls[i + 1]),
                end = ToDeviceFine(dc, controls[i + 2]);
    FlattenBezier(start, c1, c2, end, out);
    start = end;
  }
  if (fine) *fine = out;
  for (POINT &p : out) p = FineToPixel(p);
  return out;
}

void DrawCurves(DeviceContext &dc, POINT from, std::span<const POINT> controls) {
  Painter painter(dc);
  PenStroke pen(dc, painter);
  if (pen.IsNull() || !painter.CanDraw()) return;
  if (PrinterTakesFigures(dc)) {
    Path figure;
    figure.MoveTo(ToDeviceFine(dc, from));
    for (size_t i = 0; i + 2 < controls.size(); i += 3)
      figure.BezierTo(ToDeviceFine(dc, controls[i]), ToDeviceFine(dc, controls[i + 1]), ToDeviceFine(dc, controls[i + 2]));
    PrinterFigures(dc, figure, false, true);
    return;
  }
  std::vector<POINT> fine;
  std::vector<POINT> points = FlattenCurves(dc, from, controls, &fine);
  if (pen.IsWide()) {
    pen.Fill(pen.WideOutline(fine, false));
    return;
  }
  pen.Polyline(points, false);
}

}  // namespace

extern "C" {

WINGDIAPI BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  DcState &state = dc->State();
  if (previous) *previous = state.currentPosition;
  state.currentPosition = POINT{x, y};
  if (Path *path = RecordingPath(*dc)) path->MoveTo(ToDeviceFine(*dc, state.currentPosition));
  return TRUE;
}

WINGDIAPI BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT position) {
  auto dc = FindDC(hdc);
  if (!dc || !position) return FALSE;
  *position = dc->State().currentPosition;
  return TRUE;
}

WINGDIAPI BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  DcState &state = dc->State();
  const POINT to{x, y};
  if (Path *path = RecordingPath(*dc)) {
    path->LineTo(ToDeviceFine(*dc, to));
  } else {
    const POINT line[] = {state.currentPosition, to};
    DrawPolyline(*dc, line);
  }
  state.currentPosition = to;
  return TRUE;
}

WINGDIAPI BOOL WINAPI Polyline(HDC hdc, const POINT *points, int count) {
  auto dc = FindDC(hdc);
  if (!dc || !points || count < 2) return FALSE;
  std::span<const POINT> all(points, static_cast<size_t>(count));
  if (Path *path = RecordingPath(*dc)) {
    path->MoveTo(ToDeviceFine(*dc, all[0]));
    for (size_t i = 1; i < all.size(); ++i) path->LineTo(ToDeviceFine(*dc, all[i]));
    return TRUE;
  }
  DrawPolyline(*dc, all);
  return TRUE;
}

WINGDIAPI BOOL WINAPI PolylineTo(HDC hdc, const POINT *points, DWORD count) {
  auto dc = FindDC(hdc);
  if (!dc || !points) return FALSE;
  if (count == 0) return TRUE;
  DcState &state = dc->State();
  if (Path *path = RecordingPath(*dc)) {
    for (DWORD i = 0; i < count; ++i) path->LineTo(ToDeviceFine(*dc, points[i]));
  } else {
    std::vector<POINT> all{state.currentPosition};
    all.insert(all.end(), points, points + count);
    DrawPolyline(*dc, all);
  }
  state.currentPosition = points[count - 1];
  return TRUE;
}

WINGDIAPI BOOL WINAPI PolyPolyline(HDC hdc, const POINT *points, const DWORD *counts, DWORD polylines) {
  auto dc = FindDC(hdc);
  if (!dc || !points || !counts || polylines == 0) return FALSE;
  for (DWORD i = 0; i < polylines; ++i)
    if (counts[i] < 2) return FALSE;
  size_t first = 0;
  for (DWORD i = 0; i < polylines; ++i) {
    if (!Polyline(hdc, points + first, static_cast<int>(counts[i]))) return FALSE;
    first += counts[i];
  }
  return TRUE;
}

WINGDIAPI BOOL WINAPI PolyBezier(HDC hdc, const POINT *points, DWORD count) {
  auto dc = FindDC(hdc);
  // A start point and three points per curve.
  if (!dc || !points || count < 4 || (count - 1) % 3 != 0) return FALSE;
  if (Path *path = RecordingPath(*dc)) {
    path->MoveTo(ToDeviceFine(*dc, points[0]));
    for (DWORD i = 1; i + 2 < count; i += 3)
      path->BezierTo(ToDeviceFine(*dc, points[i]), ToDeviceFine(*dc, points[i + 1]), ToDeviceFine(*dc, points[i + 2]));
    return TRUE;
  }
  DrawCurves(*dc, points[0], std::span<const POINT>(points + 1, count - 1));
  return TRUE;
}

WINGDIAPI BOOL WINAPI PolyBezierTo(HDC hdc, const POINT *points, DWORD count) {
  auto dc = FindDC(hdc);
  if (!dc || !points || count == 0 || count % 3 != 0) return FALSE;
  DcState &state = dc->State();
  if (Path *path = RecordingPath(*dc)) {
    for (DWORD i = 0; i + 2 < count; i += 3)
      path->BezierTo(ToDeviceFine(*dc, points[i]), ToDeviceFine(*dc, points[i + 1]), ToDeviceFine(*dc, points[i + 2]));
  } else {
    DrawCurves(*dc, state.currentPosition, std::span<const POINT>(points, count));
  }
  state.currentPosition = points[count - 1];
  return TRUE;
}

WINGDIAPI int WINAPI SetArcDirection(HDC hdc, int direction) {
  auto dc = FindDC(hdc);
  if (!dc || (direction != AD_COUNTERCLOCKWISE && direction != AD_CLOCKWISE)) return 0;
  int previous = dc->State().arcDirection;
  dc->State().arcDirection = direction;
  return previous;
}

WINGDIAPI int WINAPI GetArcDirection(HDC hdc) {
  auto dc = FindDC(hdc);
  return dc ? dc->State().arcDirection : 0;
}

WINGDIAPI BOOL WINAPI SetMiterLimit(HDC hdc, FLOAT limit, FLOAT *previous) {
  auto dc = FindDC(hdc);
  if (!dc || limit < 1) return FALSE;
  if (previous) *previous = dc->State().miterLimit;
  dc->State().miterLimit = limit;
  return TRUE;
}

WINGDIAPI BOOL WINAPI GetMiterLimit(HDC hdc, FLOAT *limit) {
  auto dc = FindDC(hdc);
  if (!dc || !limit) return FALSE;
  *limit = dc->State().miterLimit;
  return TRUE;
}

}  // extern "C"
