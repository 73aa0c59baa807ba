// Pens and brushes made ready for drawing: cosmetic walks, wide outlines
// with caps and joins, brush fills.
#include "quiv/gdi/stroke.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "quiv/gdi/drawing.h"
#include "quiv/gdi/ellipse.h"
#include "quiv/gdi/path.h"
#include "quiv/gdi/polygon_scan.h"

namespace quiv::gdi {

BrushFill::BrushFill(DeviceContext &dc, Painter &painter) : painter_(painter), rop_(Rop2ToRop3(dc.State().rop2)) {
  const Selected &brush = dc.State().brush;
  if (brush && painter.CanDraw()) ink_ = RealizeBrush(dc, *brush.As<BrushObject>());
}

BrushFill::BrushFill(DeviceContext &dc, Painter &painter, const BrushObject &brush, BYTE rop3) : painter_(painter), rop_(rop3) {
  if (painter.CanDraw()) ink_ = RealizeBrush(dc, brush);
}

namespace {

// How long a logical length is on the device: the square root of the
// mapping's area scale.
double LengthScale(DeviceContext &dc) {
  const Transform &t = dc.LogicalToDevice();
  return std::sqrt(std::fabs(t.m11 * t.m22 - t.m12 * t.m21));
}

// The dashes and gaps of a geometric pen in device pixels: the predefined
// styles in multiples of the pen's width, a user style in logical units.
// An odd count of user entries runs twice, on and off swapped.
std::vector<double> GeometricDashes(DeviceContext &dc, const PenObject &pen, LONG width) {
  auto times = [](std::initializer_list<double> units, double length) {
    std::vector<double> runs;
    for (double u : units) runs.push_back(u * length);
    return runs;
  };
  switch (pen.LineStyle()) {
    case PS_DASH:
      return times({3, 1}, width);
    case PS_DOT:
      return times({1, 1}, width);
    case PS_DASHDOT:
      return times({3, 1, 1, 1}, width);
    case PS_DASHDOTDOT:
      return times({3, 1, 1, 1, 1, 1}, width);
    case PS_USERSTYLE: {
      const double scale = LengthScale(dc);
      std::vector<double> runs;
      for (DWORD entry : pen.StyleEntries()) runs.push_back(entry * scale);
      if (runs.size() % 2) runs.insert(runs.end(), runs.begin(), runs.end());
      return runs;
    }
    default:
      return {};
  }
}

}  // namespace

LONG PenWidthToDevice(DeviceContext &dc, DWORD width) {
  if (width <= 1) return 1;
  // The width scales as a horizontal length does.
  const LONG device = static_cast<LONG>(std::lround(width * LengthScale(dc)));
  return device < 1 ? 1 : device;
}

Region PenDot(POINT centre, LONG width) {
  const LONG left = centre.x - width / 2, top = centre.y - width / 2;
  if (width <= 1) return Region(centre.x, centre.y, centre.x + 1, centre.y + 1);
  const EllipseShape dot(width, width);
  Region::Builder builder;
  for (LONG r = 0; r < width; ++r)
    if (dot.Reaches(r)) builder.AddSpan(top + r, left + dot.Row(r).left, left + width - dot.Row(r).left);
  return builder.Finish();
}

PenStroke::PenStroke(DeviceContext &dc, Painter &painter) : painter_(painter), rop_(Rop2ToRop3(dc.State().rop2)) {
  const DcState &state = dc.State();
  const Selected &selected = state.pen;
  if (!selected) return;
  const PenObject &pen = *selected.As<PenObject>();
  const UINT style = pen.LineStyle();
  if (style == PS_NULL) return;
  // The pen's shape on this device.
  insideFrame_ = style == PS_INSIDEFRAME;
  miterLimit_ = state.miterLimit;
  std::vector<double> geometricDashes;
  if (pen.IsGeometric() || (!pen.IsExtended() && pen.Width() > 1)) {
    width_ = PenWidthToDevice(dc, pen.Width());
    if (pen.IsExtended()) {
      endCap_ = pen.Style() & PS_ENDCAP_MASK;
      join_ = pen.Style() & PS_JOIN_MASK;
      // Pens of CreatePen wider than a pixel draw solid whatever their style.
      geometricDashes = GeometricDashes(dc, pen, width_);
    }
  }
  const bool cosmetic = width_ <= 1 && !pen.IsGeometric();
  if (width_ > 1) {
    for (double run : geometricDashes) wideDashes_.push_back(run * kSubpixel);
  } else if (!cosmetic) {
    // One pixel wide: a cosmetic walk with the geometric lengths.
    std::vector<DWORD> runs;
    for (double run : geometricDashes) runs.push_back(static_cast<DWORD>(std::max(1L, std::lround(run))));
    dashes_ = LineDashes(std::move(runs));
  } else {
    width_ = 1;
    dashes_ = pen.StyleInPixels() ? LineDashes(pen.StyleEntries()) : LineDashes::ForPenStyle(pen.Style(), pen.StyleEntries());
  }
  if (!painter.CanDraw()) return;
  // What it paints with.
  null_ = false;
  // Work outside the clip's bounds shows nowhere.
  const RECT bounds = BoundingBox(painter.Clip());
  const POINT origin = painter.Origin();
  window_ = RECT{bounds.left - origin.x, bounds.top - origin.y, bounds.right - origin.x, bounds.bottom - origin.y};
  Surface &surface = painter.Target();
  const COLORREF colour = pen.IsDcPen() ? state.dcPenColor : pen.Colour();
  ink_ = Ink::Solid(surface, InkPixel(dc, surface, colour));
  if (pen.FillBrush() && pen.IsGeometric()) wideBrush_.emplace(dc, painter, *pen.FillBrush(), rop_);
  // The gaps of a styled cosmetic line show the background colour;
  // PS_ALTERNATE leaves them alone, as geometric pens do.
  if (cosmetic && !dashes_.IsSolid() && state.bkMode == OPAQUE && style != PS_ALTERNATE)
    gapInk_ = Ink::Solid(surface, InkPixel(dc, surface, state.bkColor));
  if (!wideBrush_ && rop_ == 0xF0 && (surface.BitsPerPixel() == 24 || surface.BitsPerPixel() == 32)) {
    direct_ = true;
    pixelBytes_ = surface.BitsPerPixel() / 8;
    const Pixel p = ink_->SolidPixel();
    for (int i = 0; i < pixelBytes_; ++i) pixel_[i] = static_cast<BYTE>(p >> (8 * i));
    origin_ = painter.Origin();
    row0_ = surface.Row(0);
    stride_ = surface.Stride();
    if (painter.Clip().size() == 1) {
      singleClip_ = true;
      clipRect_ = painter.Clip().front();
    }
  }
}

void PenStroke::Run(LONG y, LONG x0, LONG x1, bool on) {
  if (on)
    Span(y, x0, x1);
  else if (gapInk_)
    painter_.FillSpan(y, x0, x1, *gapInk_, rop_);
}

void PenStroke::DirectSpan(LONG y, LONG x0, LONG x1) {
  const POINT origin = painter_.Origin();
  y += origin.y, x0 += origin.x, x1 += origin.x;
  const RectList &clip = painter_.Clip();
  auto it = std::partition_point(clip.begin(), clip.end(), [y](const RECT &r) { return r.bottom <= y; });
  Surface &surface = painter_.Target();
  for (; it != clip.end() && it->top <= y; ++it) {
    if (it->bottom <= y) continue;
    const LONG left = std::max(x0, it->left), right = std::min(x1, it->right);
    if (left >= right) continue;
    WritePixels(surface.Row(y), left, right);
  }
}

void PenStroke::Polyline(std::span<const POINT> points, bool closed) {
  if (null_ || points.empty()) return;
  if (IsWide()) {
    std::vector<POINT> fine(points.size());
    for (size_t i = 0; i < points.size(); ++i) fine[i] = PixelToFine(points[i]);
    Fill(WideOutline(fine, closed));
    return;
  }
  dashes_.Restart();
  LineDashes *dashes = dashes_.IsSolid() ? nullptr : &dashes_;
  auto visit = [this](LONG y, LONG x0, LONG x1, bool on) { Run(y, x0, x1, on); };
  for (size_t i = 0; i + 1 < points.size(); ++i) WalkLine(points[i], points[i + 1], dashes, visit, &window_);
  if (closed && points.size() > 1) WalkLine(points.back(), points.front(), dashes, visit, &window_);
}

void PenStroke::Pixels(std::span<const POINT> pixels) {
  if (null_) return;
  dashes_.Restart();
  const bool solid = dashes_.IsSolid();
  for (const POINT &p : pixels) Run(p.y, p.x, p.x + 1, solid || dashes_.Next());
}

void PenStroke::Fill(const Region &region) {
  if (null_) return;
  if (wideBrush_) {
    wideBrush_->Fill(region);
    return;
  }
  if (direct_) {
    for (const RECT &r : region.Rects())
      for (LONG y = r.top; y < r.bottom; ++y) Span(y, r.left, r.right);
    return;
  }
  for (const RECT &r : region.Rects()) painter_.FillRect(r, *ink_, rop_);
}

namespace {

struct Vec {
  double x, y;
};

POINT RoundPoint(double x, double y) { return POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))}; }

// An offset from a point of a wide line to its outline, in whole pixels
// (returned in sixteenths). One
// pointing left (or straight up) is rounded to the nearest pixel, halves
// upwards; one pointing right (or straight down) away from the point, so a
// slanted line comes out a little wider than the pen.
POINT WholeOffset(double x, double y) {
  const bool toNearest = x < 0 || (x == 0 && y < 0);
  auto one = [toNearest](double v) {
    const double whole = toNearest ? std::floor(v + 0.5) : std::copysign(std::ceil(std::fabs(v)), v);
    return static_cast<LONG>(whole) * kSubpixel;
  };
  return POINT{one(x), one(y)};
}

// Half a pen's width along a segment's direction (dx, dy) and across it.
// The direction is worked in single precision as GDI does: a 3-4-5
// segment of width 5 has edges 1.5000001 and 2.0000000 pixels across, not
// 1.5 and 2, and so rounds them outwards.
struct HalfWidth {
  double alongX, alongY, acrossX, acrossY;
};
HalfWidth HalfWidthOf(double dx, double dy, LONG width) {
  const float length = std::sqrt(float(dx) * float(dx) + float(dy) * float(dy));
  const double half = width / 2.0;
  const double ux = double(float(dx) / length) * half, uy = double(float(dy) / length) * half;
  return {ux, uy, -uy, ux};
}

// The offsets of a wide segment's two edges from its line.
std::pair<POINT, POINT> EdgeOffsets(double dx, double dy, LONG width) {
  const HalfWidth h = HalfWidthOf(dx, dy, width);
  return {WholeOffset(h.acrossX, h.acrossY), WholeOffset(-h.acrossX, -h.acrossY)};
}

// A convex polygon turned counter-clockwise (in y-down terms, any one
// consistent way round), so that WINDING unions never cancel.
void AddPolygon(std::vector<POINT> &points, std::vector<INT> &counts, std::initializer_list<POINT> polygon) {
  std::vector<POINT> p(polygon);
  LONGLONG area = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const POINT &a = p[i], &b = p[(i + 1) % p.size()];
    area += static_cast<LONGLONG>(a.x) * b.y - static_cast<LONGLONG>(b.x) * a.y;
  }
  if (area == 0) return;
  if (area < 0) std::reverse(p.begin(), p.end());
  points.insert(points.end(), p.begin(), p.end());
  counts.push_back(static_cast<INT>(p.size()));
}

}  // namespace

// What a wide outline is made of: convex polygons (segments, joins, square
// caps) in sixteenths, and round dots of the pen's width on pixels.
struct PenStroke::Outline {
  std::vector<POINT> polys;
  std::vector<INT> counts;
  std::vector<POINT> dots;
};

Region PenStroke::WideOutline(std::span<const POINT> points, bool closed) const {
  Outline outline;
  if (wideDashes_.empty()) {
    AddOutline(points, closed, outline);
  } else {
    // The window in sixteenths, with room for the pen's width round it.
    const LONG room = (width_ + 2) * kSubpixel;
    const RECT window{window_.left * kSubpixel - room, window_.top * kSubpixel - room, window_.right * kSubpixel + room,
                      window_.bottom * kSubpixel + room};
    std::vector<std::vector<POINT>> dashes;
    Dashes(points, closed, &window, dashes);
    for (const std::vector<POINT> &dash : dashes) AddOutline(dash, false, outline);
  }
  return OutlineRegion(outline);
}

namespace {

// The part [enter, exit] of the segment from a along (dx, dy) (length
// long) that lies in a box; enter > exit when none does.
void SegmentInBox(POINT a, double dx, double dy, double length, const RECT &box, double &enter, double &exit) {
  enter = 0, exit = length;
  auto clip = [&](double start, double delta, double lo, double hi) {
    if (delta == 0) {
      if (start < lo || start > hi) enter = length + 1, exit = 0;
      return;
    }
    double t0 = (lo - start) / delta * length, t1 = (hi - start) / delta * length;
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    exit = std::min(exit, t1);
  };
  clip(a.x, dx, box.left, box.right);
  clip(a.y, dy, box.top, box.bottom);
}

}  // namespace

bool PenStroke::Dashes(std::span<const POINT> points, bool closed, const RECT *window,
                       std::vector<std::vector<POINT>> &dashes) const {
  // The pattern runs on across the corners; each dash is an open polyline
  // of its own, to get the pen's caps and its joins. Dashes outside the
  // window are stepped over without being made.
  constexpr size_t kMostDashes = size_t(1) << 20;
  std::vector<POINT> pts(points.begin(), points.end());
  if (closed && pts.size() > 1) pts.push_back(pts.front());
  double period = 0;
  for (double run : wideDashes_) period += run;
  size_t run = 0;
  double left = wideDashes_[0];
  std::vector<POINT> dash;
  auto skip = [&](double distance) {
    if (dash.size() > 1) dashes.push_back(dash);
    dash.clear();
    distance = std::fmod(distance, period);
    while (distance > 0) {
      const double step = std::min(left, distance);
      left -= step;
      distance -= step;
      if (left <= 0) run = (run + 1) % wideDashes_.size(), left = wideDashes_[run];
    }
  };
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    const POINT a = pts[i], b = pts[i + 1];
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, length = std::hypot(dx, dy);
    if (length == 0) continue;
    double at = 0, end = length;
    if (window) {
      double enter, exit;
      SegmentInBox(a, dx, dy, length, *window, enter, exit);
      if (enter > exit) {
        skip(length);
        continue;
      }
      if (enter > 0) skip(enter), at = enter;
      end = std::min(length, exit);
    }
    while (at < end) {
      const bool on = run % 2 == 0;
      const double step = std::min(left, end - at);
      if (on && dash.empty()) dash.push_back(RoundPoint(a.x + dx * at / length, a.y + dy * at / length));
      at += step;
      left -= step;
      if (on) dash.push_back(left > 0 && at >= length ? b : RoundPoint(a.x + dx * at / length, a.y + dy * at / length));
      if (left <= 0) {
        if (on) dashes.push_back(std::move(dash));
        dash.clear();
        if (dashes.size() > kMostDashes) return false;
        run = (run + 1) % wideDashes_.size();
        left = wideDashes_[run];
      }
    }
    if (end < length) skip(length - end);
  }
  if (dash.size() > 1) dashes.push_back(std::move(dash));
  return true;
}

void PenStroke::AddOutline(std::span<const POINT> input, bool closed, Outline &outline) const {
  // Repeated points make no segment.
  std::vector<POINT> pts;
  for (const POINT &p : input)
    if (pts.empty() || pts.back().x != p.x || pts.back().y != p.y) pts.push_back(p);
  if (closed && pts.size() > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y) pts.pop_back();
  auto pixelOf = [](const POINT &p) {
    return POINT{static_cast<LONG>(std::floor((p.x + kSubpixel / 2.0) / kSubpixel)),
                 static_cast<LONG>(std::floor((p.y + kSubpixel / 2.0) / kSubpixel))};
  };
  std::vector<POINT> &dots = outline.dots;  // pixels that get a round dot of the pen's width
  std::vector<POINT> &polys = outline.polys;
  std::vector<INT> &counts = outline.counts;
  if (pts.empty()) return;
  if (pts.size() == 1) {
    // A lone point has no direction for a square or flat cap: only a round
    // cap leaves its dot.
    if (endCap_ == PS_ENDCAP_ROUND) dots.push_back(pixelOf(pts[0]));
    return;
  }
  const size_t segments = closed ? pts.size() : pts.size() - 1;
  auto direction = [&](size_t i) {
    const POINT &a = pts[i], &b = pts[(i + 1) % pts.size()];
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, len = std::hypot(dx, dy);
    return Vec{dx / len, dy / len};
  };
  for (size_t i = 0; i < segments; ++i) {
    const POINT &a = pts[i], &b = pts[(i + 1) % pts.size()];
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const auto [left, right] = EdgeOffsets(dx, dy, width_);
    POINT from = a, to = b;
    if (!closed && endCap_ == PS_ENDCAP_SQUARE) {
      // A square cap reaches half the width past the end.
      const HalfWidth h = HalfWidthOf(dx, dy, width_);
      const POINT back = WholeOffset(-h.alongX, -h.alongY), on = WholeOffset(h.alongX, h.alongY);
      if (i == 0) from.x += back.x, from.y += back.y;
      if (i + 1 == segments) to.x += on.x, to.y += on.y;
    }
    AddPolygon(polys, counts,
               {POINT{from.x + left.x, from.y + left.y}, POINT{to.x + left.x, to.y + left.y},
                POINT{to.x + right.x, to.y + right.y}, POINT{from.x + right.x, from.y + right.y}});
  }
  // Joins at the inner points, and round the closing point.
  const size_t firstJoin = closed ? 0 : 1, lastJoin = closed ? pts.size() : pts.size() - 1;
  for (size_t j = firstJoin; j < lastJoin; ++j) {
    const size_t in = (j + pts.size() - 1) % pts.size(), out = j;
    const POINT &v = pts[j];
    if (join_ == PS_JOIN_ROUND) {
      dots.push_back(pixelOf(v));
      continue;
    }
    const Vec d0 = direction(in), d1 = direction(out);
    const double cross = d0.x * d1.y - d0.y * d1.x;
    if (std::fabs(cross) < 1e-12) continue;
    // The outer side of the turn: the edges of the two segments there.
    const POINT &before = pts[in], &after = pts[(out + 1) % pts.size()];
    const auto [in0, in1] = EdgeOffsets(double(v.x) - before.x, double(v.y) - before.y, width_);
    const auto [out0, out1] = EdgeOffsets(double(after.x) - v.x, double(after.y) - v.y, width_);
    const POINT o0 = cross > 0 ? in1 : in0, o1 = cross > 0 ? out1 : out0;
    const POINT p0{v.x + o0.x, v.y + o0.y}, p1{v.x + o1.x, v.y + o1.y};
    bool mitered = false;
    if (join_ == PS_JOIN_MITER) {
      // The miter's tip is where the two outer edges meet,
      const double cosTheta = d0.x * d1.x + d0.y * d1.y;
      const double miterRatio = 1.0 / std::sqrt(std::max(1e-12, (1 + cosTheta) / 2));
      if (miterRatio <= miterLimit_) {
        const double t = ((double(p1.x) - p0.x) * d1.y - (double(p1.y) - p0.y) * d1.x) / cross;
        // on a whole pixel.
        const POINT tip{static_cast<LONG>(std::lround((p0.x + d0.x * t) / kSubpixel)) * kSubpixel,
                        static_cast<LONG>(std::lround((p0.y + d0.y * t) / kSubpixel)) * kSubpixel};
        AddPolygon(polys, counts, {v, p0, tip, p1});
        mitered = true;
      }
    }
    if (!mitered) AddPolygon(polys, counts, {v, p0, p1});
  }
  if (!closed && endCap_ == PS_ENDCAP_ROUND) {
    dots.push_back(pixelOf(pts.front()));
    dots.push_back(pixelOf(pts.back()));
  }
}

Region PenStroke::OutlineRegion(const Outline &outline) const {
  const std::vector<POINT> &dots = outline.dots;
  // The spans of the segment and join polygons and of the dots, gathered
  // row by row, make one region in one pass.
  PolygonScanner scanner(outline.polys, outline.counts, WINDING, kSubpixelBits);
  LONG top = scanner.Top(), bottom = scanner.Bottom();
  if (scanner.Top() >= scanner.Bottom()) top = kLongMax, bottom = kLongMin;
  const EllipseShape dot(width_, width_);
  for (const POINT &c : dots) {
    top = std::min(top, c.y - width_ / 2);
    bottom = std::max(bottom, c.y - width_ / 2 + width_);
  }
  top = std::max(top, window_.top);
  bottom = std::min(bottom, window_.bottom);
  scanner.LimitRows(top, bottom);
  if (top >= bottom) return Region();
  std::vector<std::vector<PolygonScanner::Span>> rows(static_cast<size_t>(bottom - top));
  LONG y;
  std::vector<PolygonScanner::Span> spans;
  while (scanner.NextRow(y, spans))
    for (const auto &span : spans) rows[static_cast<size_t>(y - top)].push_back(span);
  for (const POINT &c : dots) {
    const LONG left = c.x - width_ / 2, first = c.y - width_ / 2;
    for (LONG r = 0; r < width_; ++r)
      if (dot.Reaches(r) && first + r >= top && first + r < bottom)
        rows[static_cast<size_t>(first + r - top)].emplace_back(left + dot.Row(r).left, left + width_ - dot.Row(r).left);
  }
  Region::Builder builder;
  for (size_t r = 0; r < rows.size(); ++r)
    for (const auto &span : rows[r]) builder.AddSpan(top + static_cast<LONG>(r), span.first, span.second);
  return builder.Finish();
}

namespace {

// The points of an arc round a centre from one offset to another (both
// `radius` long), turning `sweep` radians (positive: from x towards y),
// the first point left out and the last kept.
void AddArc(std::vector<POINT> &out, double cx, double cy, Vec from, double sweep, double radius) {
  // Pieces short enough to keep within a quarter of a pixel of the circle.
  const double most = 2 * std::acos(std::max(-1.0, 1 - kSubpixel / 4.0 / std::max(radius, 1.0)));
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / most)));
  const double start = std::atan2(from.y, from.x);
  for (int i = 1; i <= pieces; ++i) {
    const double a = start + sweep * i / pieces;
    out.push_back(RoundPoint(cx + radius * std::cos(a), cy + radius * std::sin(a)));
  }
}

}  // namespace

bool PenStroke::WidenFigure(std::span<const POINT> points, bool closed, Path &out) const {
  if (wideDashes_.empty()) {
    WidenPolyline(points, closed, out);
    return true;
  }
  std::vector<std::vector<POINT>> dashes;
  if (!Dashes(points, closed, nullptr, dashes)) return false;
  for (const std::vector<POINT> &dash : dashes) WidenPolyline(dash, false, out);
  return true;
}

void PenStroke::WidenPolyline(std::span<const POINT> input, bool closed, Path &out) const {
  std::vector<POINT> pts;
  for (const POINT &p : input)
    if (pts.empty() || pts.back().x != p.x || pts.back().y != p.y) pts.push_back(p);
  if (closed && pts.size() > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y) pts.pop_back();
  if (closed && pts.size() < 3) closed = false;
  const double half = width_ * kSubpixel / 2.0;
  if (pts.empty()) return;
  if (pts.size() == 1) {
    // A lone point: the round cap's dot, nothing for the others (as the
    // stroke draws it).
    if (endCap_ != PS_ENDCAP_ROUND) return;
    const double x = pts[0].x, y = pts[0].y;
    std::vector<POINT> figure{RoundPoint(x + half, y)};
    AddArc(figure, x, y, Vec{half, 0}, -2 * std::numbers::pi, half);
    figure.pop_back();
    out.AddClosedFigure(figure);
    return;
  }
  const size_t n = pts.size(), segments = closed ? n : n - 1;
  std::vector<Vec> dir(segments);
  for (size_t i = 0; i < segments; ++i) {
    const POINT &a = pts[i], &b = pts[(i + 1) % n];
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, len = std::hypot(dx, dy);
    dir[i] = Vec{dx / len, dy / len};
  }
  std::vector<double> length(segments);
  for (size_t i = 0; i < segments; ++i)
    length[i] = std::hypot(double(pts[(i + 1) % n].x) - pts[i].x, double(pts[(i + 1) % n].y) - pts[i].y);
  // One side of the line at a vertex, going along d0 (a segment len0 long)
  // into d1 (len1), on the side of the normal (-d.y, d.x): the join on the
  // outer side of a turn, the crossing of the two edges on the inner side.
  // The edges lie whole pixels from the line, as the stroke draws them.
  auto across = [&](Vec d, double sign) {
    const HalfWidth h = HalfWidthOf(d.x, d.y, width_);
    return WholeOffset(sign * h.acrossX, sign * h.acrossY);
  };
  auto plus = [](POINT p, POINT offset) { return POINT{p.x + offset.x, p.y + offset.y}; };
  // Where the edge through p0 along d0 meets the one through p1 along d1,
  // as a distance along d0.
  auto meeting = [](POINT p0, Vec d0, POINT p1, Vec d1) {
    const double cross = d0.x * d1.y - d0.y * d1.x;
    return ((double(p1.x) - p0.x) * d1.y - (double(p1.y) - p0.y) * d1.x) / cross;
  };
  auto side = [&](std::vector<POINT> &out, POINT v, Vec d0, Vec d1, double len0, double len1) {
    const Vec n0{-d0.y * half, d0.x * half};
    const POINT p0 = plus(v, across(d0, 1)), p1 = plus(v, across(d1, 1));
    const double cross = d0.x * d1.y - d0.y * d1.x, dot = d0.x * d1.x + d0.y * d1.y;
    if (std::fabs(cross) < 1e-12 && dot > 0) {
      out.push_back(p0);
      return;
    }
    if (cross > 1e-12) {
      // The inner side. Past either segment's end the crossing is not on
      // the outline: both offset points stay (their loop fills under WINDING).
      const double back = -meeting(p0, d0, p1, d1);
      if (back <= len0 && back <= len1) {
        out.push_back(RoundPoint(p0.x - d0.x * back, p0.y - d0.y * back));
      } else {
        out.push_back(p0);
        out.push_back(p1);
      }
      return;
    }
    out.push_back(p0);
    if (join_ == PS_JOIN_ROUND) {
      AddArc(out, v.x, v.y, n0, std::atan2(cross, dot), half);
      return;
    }
    if (join_ == PS_JOIN_MITER) {
      // The tip alone, where the two outer edges meet, on a whole pixel.
      const double ratio = 1.0 / std::sqrt(std::max(1e-12, (1 + dot) / 2));
      if (ratio <= miterLimit_) {
        const double t = meeting(p0, d0, p1, d1);
        out.back() = POINT{static_cast<LONG>(std::lround((p0.x + d0.x * t) / kSubpixel)) * kSubpixel,
                           static_cast<LONG>(std::lround((p0.y + d0.y * t) / kSubpixel)) * kSubpixel};
        return;
      }
    }
    out.push_back(p1);
  };
  auto reversed = [](Vec d) { return Vec{-d.x, -d.y}; };
  if (closed) {
    // Two loops: the one side the figure's way round, the other side the
    // other way, so that either fill mode leaves the figure's inside out.
    std::vector<POINT> outer, inner;
    for (size_t j = 0; j < n; ++j) {
      const size_t in = (j + n - 1) % n;
      side(outer, pts[j], dir[in], dir[j], length[in], length[j]);
    }
    for (size_t k = 0; k < n; ++k) {
      const size_t j = n - 1 - k, next = (j + n - 1) % n;
      side(inner, pts[j], reversed(dir[j]), reversed(dir[next]), length[j], length[next]);
    }
    std::reverse(inner.begin(), inner.end());
    std::reverse(outer.begin(), outer.end());
    out.AddClosedFigure(inner);
    out.AddClosedFigure(outer);
    return;
  }
  // One loop round both sides and both caps. Built along the normal's side
  // first, then turned the way GDI goes: from the start on the normal's
  // side round the start cap, along the other side and back.
  const Vec first = dir[0], last = dir[segments - 1];
  // A corner of the outline at an end: an edge, moved half the width past
  // the end (back: before the start) by a square cap.
  auto offset = [&](POINT p, Vec d, double back, double sign) {
    POINT corner = plus(p, across(d, sign));
    if (endCap_ == PS_ENDCAP_SQUARE) {
      const HalfWidth h = HalfWidthOf(d.x, d.y, width_);
      corner = plus(corner, WholeOffset(back * h.alongX, back * h.alongY));
    }
    return corner;
  };
  std::vector<POINT> figure{offset(pts[0], first, -1, 1)};
  for (size_t j = 1; j + 1 < n; ++j) side(figure, pts[j], dir[j - 1], dir[j], length[j - 1], length[j]);
  figure.push_back(offset(pts[n - 1], last, 1, 1));
  if (endCap_ == PS_ENDCAP_ROUND)
    AddArc(figure, pts[n - 1].x, pts[n - 1].y, Vec{-last.y * half, last.x * half}, -std::numbers::pi, half);
  else
    figure.push_back(offset(pts[n - 1], last, 1, -1));
  for (size_t j = n - 2; j >= 1; --j) side(figure, pts[j], reversed(dir[j]), reversed(dir[j - 1]), length[j], length[j - 1]);
  figure.push_back(offset(pts[0], first, -1, -1));
  if (endCap_ == PS_ENDCAP_ROUND) {
    AddArc(figure, pts[0].x, pts[0].y, Vec{first.y * half, -first.x * half}, -std::numbers::pi, half);
    figure.pop_back();
  }
  std::reverse(figure.begin() + 1, figure.end());
  out.AddClosedFigure(figure);
}

}  // namespace quiv::gdi
