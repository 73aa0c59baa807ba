// Filled shapes and arcs: Rectangle, RoundRect, Ellipse, Arc, ArcTo, Pie,
// Chord, Polygon, PolyPolygon. Each fills its inside with the brush, then
// draws its outline with the pen; inside BeginPath ... EndPath each adds
// its figure to the path.
#include <cmath>
#include <numbers>

#include "quiv/gdi/drawing.h"
#include "quiv/gdi/ellipse.h"
#include "quiv/gdi/path.h"
#include "quiv/gdi/polygon_scan.h"
#include "quiv/gdi/printer_engine.h"
#include "quiv/gdi/stroke.h"

using namespace quiv::gdi;

namespace {

constexpr double kPi = std::numbers::pi;

// The rows of a box with rounded corners (an ellipse when the corners are
// as large as the box): per row, how far the shape is in from each side
// and how far its one-pixel outline reaches in.
struct RoundedRows {
  LONG width, height;
  std::vector<EllipseRow> rows;  // left == width: the row is empty
};

RoundedRows MakeRoundedRows(LONG width, LONG height, LONG cornerWidth, LONG cornerHeight) {
  RoundedRows out{width, height, std::vector<EllipseRow>(static_cast<size_t>(std::max<LONG>(height, 0)))};
  cornerWidth = std::min(cornerWidth, width);
  cornerHeight = std::min(cornerHeight, height);
  if (cornerWidth >= width && cornerHeight >= height) {
    const EllipseShape shape(width, height);
    for (LONG y = 0; y < height; ++y) out.rows[static_cast<size_t>(y)] = shape.Row(y);
    return out;
  }
  if (cornerWidth < 2 || cornerHeight < 2) {
    for (LONG y = 0; y < height; ++y)
      out.rows[static_cast<size_t>(y)] = (y == 0 || y == height - 1) ? EllipseRow{0, width} : EllipseRow{0, 1};
    return out;
  }
  const EllipseShape corner(cornerWidth, cornerHeight);
  const LONG topRows = (cornerHeight + 1) / 2, bottomFrom = height - cornerHeight / 2;
  for (LONG y = 0; y < height; ++y) {
    const LONG r = y < topRows ? y : (y >= bottomFrom ? cornerHeight - (height - y) : -1);
    EllipseRow row{0, 1};
    if (r >= 0) {
      row = corner.Row(r);
      if (row.left >= cornerWidth) {
        row = EllipseRow{width, width};
      } else if (2 * row.inner >= cornerWidth) {
        row.inner = width - row.left;  // the straight top or bottom edge
      }
    }
    out.rows[static_cast<size_t>(y)] = row;
  }
  return out;
}

// Fills and outlines rounded rows at (left, top) with a cosmetic pen (or
// none): the outline runs with the pen, the inside with the brush.
void PaintRoundedRows(const RoundedRows &shape, LONG left, LONG top, BrushFill &brush, PenStroke *pen) {
  const LONG w = shape.width;
  for (LONG y = 0; y < shape.height; ++y) {
    const EllipseRow &row = shape.rows[static_cast<size_t>(y)];
    if (row.left >= w) continue;
    const LONG yy = top + y;
    if (!pen) {
      brush.Span(yy, left + row.left, left + w - row.left);
      continue;
    }
    if (row.inner >= w - row.inner) {
      pen->Span(yy, left + row.left, left + w - row.left);
      continue;
    }
    brush.Span(yy, left + row.inner, left + w - row.inner);
    pen->Span(yy, left + row.left, left + row.inner);
    pen->Span(yy, left + w - row.inner, left + w - row.left);
  }
}

// The region of rounded rows at (left, top).
Region RoundedRegion(const RoundedRows &shape, LONG left, LONG top) {
  Region::Builder builder;
  for (LONG y = 0; y < shape.height; ++y) {
    const EllipseRow &row = shape.rows[static_cast<size_t>(y)];
    if (row.left < shape.width) builder.AddSpan(top + y, left + row.left, left + shape.width - row.left);
  }
  return builder.Finish();
}

// Points of the ellipse inscribed in a box (sixteenths) as Bézier curves
// from one angle over a sweep (radians, counter-clockwise on the screen
// when positive): the start point, then three points per curve.
std::vector<std::pair<double, double>> ArcCurves(double left, double top, double right, double bottom, double start,
                                                 double sweep) {
  const double cx = (left + right) / 2, cy = (top + bottom) / 2, rx = (right - left) / 2, ry = (bottom - top) / 2;
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
  const double step = sweep / pieces;
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  auto at = [&](double a) { return std::pair<double, double>{cx + rx * std::cos(a), cy - ry * std::sin(a)}; };
  auto fine = [](double x, double y) { return std::pair<double, double>{x, y}; };
  std::vector<std::pair<double, double>> out;
  auto [x0, y0] = at(start);
  out.push_back(fine(x0, y0));
  for (int i = 0; i < pieces; ++i) {
    const double a0 = start + i * step, a1 = a0 + step;
    auto [sx, sy] = at(a0);
    auto [ex, ey] = at(a1);
    out.push_back(fine(sx - k * rx * std::sin(a0), sy - k * ry * std::cos(a0)));
    out.push_back(fine(ex + k * rx * std::sin(a1), ey + k * ry * std::cos(a1)));
    out.push_back(fine(ex, ey));
  }
  return out;
}

// The shapes under a mapping that turns rectangles, and on a printer whose
// driver takes figures: their figures filled and stroked.
void PaintFigures(DeviceContext &dc, const Path &path, bool fill) {
  if (PrinterFigures(dc, path, fill, true)) return;
  Painter painter(dc);
  if (fill) FillFigures(dc, painter, path);
  StrokeFigures(dc, painter, path);
}

// Where a shape's figure goes: into the path being recorded, or drawn at
// once through the mapping.
void AddOrPaint(DeviceContext &dc, const std::vector<POINT> &figure, bool curves, bool closed, bool fill) {
  Path local;
  Path *path = RecordingPath(dc);
  Path &target = path ? *path : local;
  target.MoveTo(figure[0]);
  if (curves) {
    for (size_t i = 1; i + 2 < figure.size(); i += 3) target.BezierTo(figure[i], figure[i + 1], figure[i + 2]);
  } else {
    for (size_t i = 1; i < figure.size(); ++i) target.LineTo(figure[i]);
  }
  if (closed) target.CloseFigure();
  if (!path) PaintFigures(dc, local, fill);
}

// A logical box in device sixteenths through a mapping that turns it.
std::vector<POINT> TransformedCurves(DeviceContext &dc, int left, int top, int right, int bottom, double start, double sweep) {
  // The curves in logical space, then each control point mapped.
  const Transform &t = dc.LogicalToDevice();
  std::vector<POINT> device;
  for (const auto &[lx, ly] : ArcCurves(left, top, right, bottom, start, sweep)) {
    double x, y;
    t.Apply(lx, ly, &x, &y);
    constexpr double kMost = 1 << 26;
    device.push_back(POINT{static_cast<LONG>(std::lround(std::clamp(x, -kMost, kMost) * 16)),
                           static_cast<LONG>(std::lround(std::clamp(y, -kMost, kMost) * 16))});
  }
  return device;
}

enum class ArcKind { kArc, kPie, kChord };

// A wide pen with dashes goes round curved shapes along their curves.
bool IsDashedWidePen(DeviceContext &dc) {
  const Selected &selected = dc.State().pen;
  if (!selected) return false;
  const PenObject &pen = *selected.As<PenObject>();
  const UINT style = pen.LineStyle();
  return pen.IsGeometric() && style != PS_SOLID && style != PS_INSIDEFRAME && style != PS_NULL &&
         PenWidthToDevice(dc, pen.Width()) > 1;
}

// Curved shapes keep a row per pixel of their box; boxes larger than this
// go through their curves instead, cut to the clip.
bool TooLargeForRows(DeviceContext &dc, int left, int top, int right, int bottom) {
  const RECT box = ToDeviceRect(dc, left, top, right, bottom);
  constexpr LONGLONG kMost = 1 << 15;
  return static_cast<LONGLONG>(box.right) - box.left > kMost || static_cast<LONGLONG>(box.bottom) - box.top > kMost;
}

// The angle of a point seen from a box's centre, counter-clockwise on the
// screen from the right.
double AngleFrom(double cx, double cy, double x, double y) { return std::atan2(-(y - cy), x - cx); }

double Wrap(double a) {
  while (a < 0) a += 2 * kPi;
  while (a >= 2 * kPi) a -= 2 * kPi;
  return a;
}

// Arc, Pie and Chord in device pixels with an upright mapping.
void PaintArc(DeviceContext &dc, const RECT &box, POINT radial1, POINT radial2, ArcKind kind) {
  Painter painter(dc);
  if (!painter.CanDraw()) return;
  const LONG w = box.right - box.left, h = box.bottom - box.top;
  if (w <= 0 || h <= 0) return;
  const double cx = box.left + (w - 1) / 2.0, cy = box.top + (h - 1) / 2.0;
  double start = AngleFrom(cx, cy, radial1.x, radial1.y), end = AngleFrom(cx, cy, radial2.x, radial2.y);
  const bool clockwise = dc.State().arcDirection == AD_CLOCKWISE;
  if (clockwise) std::swap(start, end);
  double sweep = Wrap(end - start);
  if (sweep == 0) sweep = 2 * kPi;
  // The outline pixels whose angle falls in the sweep, in order.
  const EllipseShape shape(w, h);
  std::vector<std::pair<double, POINT>> picked;
  for (const POINT &p : shape.Outline()) {
    const POINT q{box.left + p.x, box.top + p.y};
    const double offset = Wrap(AngleFrom(cx, cy, q.x, q.y) - start);
    if (offset <= sweep + 1e-9) picked.emplace_back(offset, q);
  }
  std::stable_sort(picked.begin(), picked.end(), [](const auto &l, const auto &r) { return l.first < r.first; });
  std::vector<POINT> arc;
  for (const auto &each : picked) arc.push_back(each.second);
  if (clockwise) std::reverse(arc.begin(), arc.end());
  if (arc.empty()) return;
  const POINT centre{static_cast<LONG>(std::lround(cx)), static_cast<LONG>(std::lround(cy))};
  if (kind != ArcKind::kArc) {
    BrushFill brush(dc, painter);
    if (brush) {
      std::vector<POINT> polygon = arc;
      if (kind == ArcKind::kPie) polygon.push_back(centre);
      const INT counts[] = {static_cast<INT>(polygon.size())};
      brush.Fill(Region::FromPolygons(polygon, counts, ALTERNATE));
    }
  }
  PenStroke pen(dc, painter);
  if (pen.IsNull()) return;
  std::vector<POINT> outline = arc;
  if (kind == ArcKind::kPie) outline.push_back(centre);
  const bool closed = kind != ArcKind::kArc;
  if (pen.IsWide()) {
    std::vector<POINT> fine;
    for (const POINT &p : outline) fine.push_back(PixelToFine(p));
    pen.Fill(pen.WideOutline(fine, closed));
    return;
  }
  // The arc's own pixels are each one step of the style; the straight
  // sides are lines.
  pen.Pixels(arc);
  if (kind == ArcKind::kPie) {
    const POINT sides[] = {arc.back(), centre, arc.front()};
    pen.Polyline(sides, false);
  } else if (kind == ArcKind::kChord && arc.size() > 1) {
    const POINT side[] = {arc.back(), arc.front()};
    pen.Polyline(side, false);
  }
}

BOOL ArcCall(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2, ArcKind kind, bool moveTo) {
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  DcState &state = dc->State();
  // The angles come from the logical radials, whichever way the mapping
  // turns them.
  const double lcx = (left + right) / 2.0, lcy = (top + bottom) / 2.0;
  double a1 = AngleFrom(lcx, lcy, x1, y1), a2 = AngleFrom(lcx, lcy, x2, y2);
  const bool flipped = [&] {
    const Transform &t = dc->LogicalToDevice();
    return t.m11 * t.m22 - t.m12 * t.m21 < 0;
  }();
  const bool clockwise = (state.arcDirection == AD_CLOCKWISE) != flipped;
  double sweep = clockwise ? -Wrap(a1 - a2) : Wrap(a2 - a1);
  if (sweep == 0) sweep = clockwise ? -2 * kPi : 2 * kPi;
  Path *path = RecordingPath(*dc);
  if (path || moveTo || !KeepsRectanglesUpright(*dc) || TooLargeForRows(*dc, left, top, right, bottom) ||
      PrinterTakesFigures(*dc)) {
    std::vector<POINT> curves = TransformedCurves(*dc, std::min(left, right), std::min(top, bottom), std::max(left, right) - 1,
                                                  std::max(top, bottom) - 1, a1, sweep);
    if (moveTo) {
      // ArcTo: a line from the current position to the arc's start first.
      std::vector<POINT> figure{ToDeviceFine(*dc, state.currentPosition)};
      if (path) {
        path->LineTo(curves[0]);
        for (size_t i = 1; i + 2 < curves.size(); i += 3) path->BezierTo(curves[i], curves[i + 1], curves[i + 2]);
      } else {
        Path local;
        local.MoveTo(figure[0]);
        local.LineTo(curves[0]);
        for (size_t i = 1; i + 2 < curves.size(); i += 3) local.BezierTo(curves[i], curves[i + 1], curves[i + 2]);
        PaintFigures(*dc, local, false);
      }
      // The current position moves to the arc's end, in logical terms.
      double x, y;
      dc->DeviceToLogical().Apply(curves.back().x / 16.0, curves.back().y / 16.0, &x, &y);
      state.currentPosition = POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
      return TRUE;
    }
    if (kind == ArcKind::kPie) {
      // The centre, then the arc, closed.
      double x, y;
      dc->LogicalToDevice().Apply(lcx, lcy, &x, &y);
      const POINT centre{static_cast<LONG>(std::lround(x * 16)), static_cast<LONG>(std::lround(y * 16))};
      Path local;
      Path &target = path ? *path : local;
      target.MoveTo(centre);
      target.LineTo(curves[0]);
      for (size_t i = 1; i + 2 < curves.size(); i += 3) target.BezierTo(curves[i], curves[i + 1], curves[i + 2]);
      target.CloseFigure();
      if (!path) PaintFigures(*dc, local, true);
      return TRUE;
    }
    AddOrPaint(*dc, curves, true, kind == ArcKind::kChord, kind == ArcKind::kChord);
    return TRUE;
  }
  PaintArc(*dc, ToDeviceRect(*dc, left, top, right, bottom), dc->ToDevice({x1, y1}), dc->ToDevice({x2, y2}), kind);
  return TRUE;
}

// The rounded-rectangle family with an upright mapping.
void PaintRounded(DeviceContext &dc, const RECT &box, LONG cornerWidth, LONG cornerHeight) {
  Painter painter(dc);
  if (!painter.CanDraw()) return;
  BrushFill brush(dc, painter);
  PenStroke pen(dc, painter);
  LONG w = box.right - box.left, h = box.bottom - box.top;
  if (pen.IsNull()) {
    // Without a pen the shape keeps its size, but a box too thin to curve
    // loses its right column and bottom row.
    const bool thin = w <= 2 || h <= 2;
    const RoundedRows rows =
        thin ? MakeRoundedRows(w - 1, h - 1, cornerWidth, cornerHeight) : MakeRoundedRows(w, h, cornerWidth, cornerHeight);
    PaintRoundedRows(rows, box.left, box.top, brush, nullptr);
    return;
  }
  if (!pen.IsWide()) {
    const RoundedRows rows = MakeRoundedRows(w, h, cornerWidth, cornerHeight);
    if (pen.IsSolid()) {
      PaintRoundedRows(rows, box.left, box.top, brush, &pen);
      return;
    }
    // A styled outline: the inside first, then the outline pixel by pixel.
    for (LONG y = 0; y < h; ++y) {
      const EllipseRow &row = rows.rows[static_cast<size_t>(y)];
      if (row.left < w && row.inner < w - row.inner) brush.Span(box.top + y, box.left + row.inner, box.left + w - row.inner);
    }
    if (cornerWidth >= w && cornerHeight >= h) {
      std::vector<POINT> outline = EllipseShape(w, h).Outline();
      for (POINT &p : outline) p = POINT{box.left + p.x, box.top + p.y};
      pen.Pixels(outline);
    } else {
      const POINT corners[] = {
          {box.left, box.top}, {box.right - 1, box.top}, {box.right - 1, box.bottom - 1}, {box.left, box.bottom - 1}};
      pen.Polyline(corners, true);
    }
    return;
  }
  // A wide pen straddles the outline; an inside-frame pen keeps within the box.
  const LONG pw = pen.Width();
  const LONG grow = pen.IsInsideFrame() ? 0 : (pw - 1) / 2, growEnd = pen.IsInsideFrame() ? 0 : pw / 2;
  const LONG ol = box.left - grow, ot = box.top - grow, ow = w + grow + growEnd, oh = h + grow + growEnd;
  const LONG cw = std::min(cornerWidth, w), ch = std::min(cornerHeight, h);
  const bool ellipse = cw >= w && ch >= h;
  const RoundedRows outer = MakeRoundedRows(ow, oh, ellipse ? ow : cw + grow + growEnd, ellipse ? oh : ch + grow + growEnd);
  const LONG iw = ow - 2 * pw, ih = oh - 2 * pw;
  Region inside;
  if (iw > 0 && ih > 0)
    inside = RoundedRegion(MakeRoundedRows(iw, ih, ellipse ? iw : std::max<LONG>(0, cw - 2 * pw + grow + growEnd),
                                           ellipse ? ih : std::max<LONG>(0, ch - 2 * pw + grow + growEnd)),
                           ol + pw, ot + pw);
  brush.Fill(inside);
  pen.Fill(Region::Combine(RoundedRegion(outer, ol, ot), inside, RGN_DIFF));
}

// Rectangle with an upright mapping.
void PaintRectangle(DeviceContext &dc, RECT box) {
  Painter painter(dc);
  if (!painter.CanDraw()) return;
  BrushFill brush(dc, painter);
  PenStroke pen(dc, painter);
  if (pen.IsNull()) {
    brush.Rect(RECT{box.left, box.top, box.right - 1, box.bottom - 1});
    return;
  }
  if (box.right <= box.left || box.bottom <= box.top) return;
  brush.Rect(RECT{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1});
  if (!pen.IsWide()) {
    // Round from the top right corner, counter-clockwise.
    const POINT corners[] = {
        {box.right - 1, box.top}, {box.left, box.top}, {box.left, box.bottom - 1}, {box.right - 1, box.bottom - 1}};
    pen.Polyline(corners, true);
    return;
  }
  const LONG pw = pen.Width();
  if (pen.IsInsideFrame()) {
    // The pen's outer edge runs along the box.
    box = RECT{box.left + pw / 2, box.top + pw / 2, box.right - (pw - 1) / 2, box.bottom - (pw - 1) / 2};
  }
  const POINT corners[] = {PixelToFine({box.left, box.top}), PixelToFine({box.right - 1, box.top}),
                           PixelToFine({box.right - 1, box.bottom - 1}), PixelToFine({box.left, box.bottom - 1})};
  pen.Fill(pen.WideOutline(corners, true));
}

// A rectangle as a path figure: like the drawn one it leaves out its right
// column and bottom row, and it goes round from the top right corner
// counter-clockwise.
std::vector<POINT> FineCorners(DeviceContext &dc, int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  --right;
  --bottom;
  return {ToDeviceFine(dc, {right, top}), ToDeviceFine(dc, {left, top}), ToDeviceFine(dc, {left, bottom}),
          ToDeviceFine(dc, {right, bottom})};
}

}  // namespace

extern "C" {

WINGDIAPI BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  if (RecordingPath(*dc) || !KeepsRectanglesUpright(*dc) || PrinterTakesFigures(*dc)) {
    AddOrPaint(*dc, FineCorners(*dc, left, top, right, bottom), false, true, true);
    return TRUE;
  }
  PaintRectangle(*dc, ToDeviceRect(*dc, left, top, right, bottom));
  return TRUE;
}

WINGDIAPI BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  if (RecordingPath(*dc) || !KeepsRectanglesUpright(*dc) || TooLargeForRows(*dc, left, top, right, bottom) ||
      IsDashedWidePen(*dc) || PrinterTakesFigures(*dc)) {
    // Four quarter curves joined by the straight sides.
    const int l = std::min(left, right), r = std::max(left, right) - 1, t = std::min(top, bottom), b = std::max(top, bottom) - 1;
    const int ew = std::min(std::abs(width), r - l), eh = std::min(std::abs(height), b - t);
    std::vector<POINT> figure;
    auto corner = [&](int cl, int ct, double start) {
      std::vector<POINT> q = TransformedCurves(*dc, cl, ct, cl + ew, ct + eh, start, kPi / 2);
      if (figure.empty()) {
        figure = q;
      } else {
        // A straight side to the corner's start, as a degenerate curve.
        const POINT from = figure.back();
        figure.insert(figure.end(), {from, q[0], q[0]});
        figure.insert(figure.end(), q.begin() + 1, q.end());
      }
    };
    corner(r - ew, t, 0);
    corner(l, t, kPi / 2);
    corner(l, b - eh, kPi);
    corner(r - ew, b - eh, 3 * kPi / 2);
    AddOrPaint(*dc, figure, true, true, true);
    return TRUE;
  }
  const RECT box = ToDeviceRect(*dc, left, top, right, bottom);
  const RECT corner = ToDeviceRect(*dc, 0, 0, width, height);
  PaintRounded(*dc, box, corner.right - corner.left, corner.bottom - corner.top);
  return TRUE;
}

WINGDIAPI BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  if (RecordingPath(*dc) || !KeepsRectanglesUpright(*dc) || TooLargeForRows(*dc, left, top, right, bottom) ||
      IsDashedWidePen(*dc) || PrinterTakesFigures(*dc)) {
    // Like the drawn ellipse, the figure leaves out the right column and the
    // bottom row of its box.
    const int l = std::min(left, right), r = std::max(left, right) - 1, t = std::min(top, bottom), b = std::max(top, bottom) - 1;
    AddOrPaint(*dc, TransformedCurves(*dc, l, t, r, b, 0, 2 * kPi), true, true, true);
    return TRUE;
  }
  const RECT box = ToDeviceRect(*dc, left, top, right, bottom);
  PaintRounded(*dc, box, box.right - box.left, box.bottom - box.top);
  return TRUE;
}

WINGDIAPI BOOL WINAPI Arc(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return ArcCall(hdc, left, top, right, bottom, x1, y1, x2, y2, ArcKind::kArc, false);
}

WINGDIAPI BOOL WINAPI ArcTo(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return ArcCall(hdc, left, top, right, bottom, x1, y1, x2, y2, ArcKind::kArc, true);
}

WINGDIAPI BOOL WINAPI Pie(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return ArcCall(hdc, left, top, right, bottom, x1, y1, x2, y2, ArcKind::kPie, false);
}

WINGDIAPI BOOL WINAPI Chord(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return ArcCall(hdc, left, top, right, bottom, x1, y1, x2, y2, ArcKind::kChord, false);
}

WINGDIAPI BOOL WINAPI PolyPolygon(HDC hdc, const POINT *points, const INT *counts, int polygons) {
  auto dc = FindDC(hdc);
  if (!dc || !points || !counts || polygons <= 0) return FALSE;
  size_t total = 0;
  for (int i = 0; i < polygons; ++i) {
    if (counts[i] < 2) return FALSE;
    total += static_cast<size_t>(counts[i]);
  }
  std::span<const POINT> all(points, total);
  if (Path *path = RecordingPath(*dc)) {
    size_t at = 0;
    for (int i = 0; i < polygons; ++i) {
      std::vector<POINT> figure;
      for (INT k = 0; k < counts[i]; ++k) figure.push_back(ToDeviceFine(*dc, all[at + static_cast<size_t>(k)]));
      path->AddClosedFigure(figure);
      at += static_cast<size_t>(counts[i]);
    }
    return TRUE;
  }
  if (PrinterTakesFigures(*dc)) {
    Path figures;
    size_t at = 0;
    for (int i = 0; i < polygons; ++i) {
      std::vector<POINT> figure;
      for (INT k = 0; k < counts[i]; ++k) figure.push_back(ToDeviceFine(*dc, all[at + static_cast<size_t>(k)]));
      figures.AddClosedFigure(figure);
      at += static_cast<size_t>(counts[i]);
    }
    PrinterFigures(*dc, figures, true, true);
    return TRUE;
  }
  Painter painter(*dc);
  if (!painter.CanDraw()) return TRUE;
  const std::vector<POINT> device = ToDevicePoints(*dc, all);
  std::span<const INT> countSpan(counts, static_cast<size_t>(polygons));
  BrushFill brush(*dc, painter);
  if (brush) {
    PolygonScanner scanner(device, countSpan, dc->State().polyFillMode);
    const RECT bounds = BoundingBox(painter.Clip());
    scanner.LimitRows(bounds.top - painter.Origin().y, bounds.bottom - painter.Origin().y);
    LONG y;
    std::vector<PolygonScanner::Span> spans;
    while (scanner.NextRow(y, spans))
      for (const auto &s : spans) brush.Span(y, s.first, s.second);
  }
  PenStroke pen(*dc, painter);
  if (pen.IsNull()) return TRUE;
  size_t at = 0;
  Region wide;
  for (int i = 0; i < polygons; ++i) {
    std::span<const POINT> figure(device.data() + at, static_cast<size_t>(counts[i]));
    if (pen.IsWide()) {
      std::vector<POINT> fine;
      for (size_t k = 0; k < figure.size(); ++k) fine.push_back(ToDeviceFine(*dc, all[at + k]));
      wide = Region::Combine(wide, pen.WideOutline(fine, true), RGN_OR);
    } else {
      pen.Polyline(figure, true);
    }
    at += static_cast<size_t>(counts[i]);
  }
  if (pen.IsWide()) pen.Fill(wide);
  return TRUE;
}

WINGDIAPI BOOL WINAPI Polygon(HDC hdc, const POINT *points, int count) {
  if (count < 2) return FALSE;
  const INT counts[] = {count};
  return PolyPolygon(hdc, points, counts, 1);
}

}  // extern "C"
