// The path a DC records: figures of lines and Bézier curves.
#include "quiv/gdi/path.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "quiv/gdi/device_context.h"
#include "quiv/gdi/polygon_scan.h"
#include "quiv/gdi/stroke.h"

namespace quiv::gdi {

Path *RecordingPath(DeviceContext &dc) {
  auto &state = dc.State().path;
  if (!state || state->phase != PathState::Phase::kRecording) return nullptr;
  // A state saved by SaveDC keeps its own copy.
  if (state.use_count() > 1) state = std::make_shared<PathState>(*state);
  return &state->path;
}

void Path::MoveTo(POINT p) {
  pending_ = p;
  hasPending_ = true;
}

void Path::StartFigureIfPending() {
  if (!hasPending_) {
    // Drawing with no move yet starts where the last figure ended (or at 0).
    if (!points_.empty()) return;
    pending_ = POINT{0, 0};
  }
  points_.push_back(pending_);
  types_.push_back(PT_MOVETO);
  hasPending_ = false;
}

void Path::LineTo(POINT p) {
  StartFigureIfPending();
  points_.push_back(p);
  types_.push_back(PT_LINETO);
}

void Path::BezierTo(POINT c1, POINT c2, POINT end) {
  StartFigureIfPending();
  for (const POINT &p : {c1, c2, end}) {
    points_.push_back(p);
    types_.push_back(PT_BEZIERTO);
  }
}

void Path::CloseFigure() {
  if (types_.empty() || types_.back() == PT_MOVETO) return;
  types_.back() |= PT_CLOSEFIGURE;
  // Drawing on starts a new figure where the pen stands.
  pending_ = points_.back();
  hasPending_ = true;
}

void Path::Offset(POINT by) {
  for (POINT &p : points_) p = POINT{p.x + by.x, p.y + by.y};
  pending_ = POINT{pending_.x + by.x, pending_.y + by.y};
}

void Path::AddClosedFigure(const std::vector<POINT> &points) {
  if (points.empty()) return;
  hasPending_ = false;
  points_.push_back(points[0]);
  types_.push_back(PT_MOVETO);
  for (size_t i = 1; i < points.size(); ++i) {
    points_.push_back(points[i]);
    types_.push_back(PT_LINETO);
  }
  CloseFigure();
}

namespace {

// Whether a piece of a curve (in sixteenths) is not yet flat enough to be a
// line: a control point lies beyond its ends along the chord's main axis,
// or more than a pixel off the chord across it.
bool NeedsSplitting(const POINT (&p)[4]) {
  const double dx = double(p[3].x) - p[0].x, dy = double(p[3].y) - p[0].y;
  const bool alongX = std::fabs(dx) >= std::fabs(dy);
  for (int i = 1; i <= 2; ++i) {
    const double along = alongX ? p[i].x : p[i].y, lo = alongX ? std::min(p[0].x, p[3].x) : std::min(p[0].y, p[3].y),
                 hi = alongX ? std::max(p[0].x, p[3].x) : std::max(p[0].y, p[3].y);
    if (along < lo || along > hi) return true;
    double off;
    if (alongX)
      off = dx == 0 ? std::max(std::fabs(double(p[i].x) - p[0].x), std::fabs(double(p[i].y) - p[0].y))
                    : std::fabs(p[i].y - (p[0].y + (p[i].x - p[0].x) * dy / dx));
    else
      off = std::fabs(p[i].x - (p[0].x + (p[i].y - p[0].y) * dx / dy));
    if (off > kSubpixel) return true;
  }
  return false;
}

LONG Halfway(LONG a, LONG b) { return static_cast<LONG>((LONGLONG(a) + b + 1) >> 1); }
POINT Halfway(POINT a, POINT b) { return POINT{Halfway(a.x, b.x), Halfway(a.y, b.y)}; }

// A coordinate in sixteenths moved to the nearest whole pixel.
LONG OnWholePixel(LONG v) {
  const LONGLONG whole = ((LONGLONG(v) + kSubpixel / 2) >> kSubpixelBits) << kSubpixelBits;
  return static_cast<LONG>(std::min<LONGLONG>(whole, LONG_MAX));
}

void Subdivide(const POINT (&p)[4], int depth, std::vector<POINT> &out) {
  constexpr int kDeepest = 8;
  if (depth >= kDeepest || !NeedsSplitting(p)) {
    // The end of a piece lands on a whole pixel.
    out.push_back(POINT{OnWholePixel(p[3].x), OnWholePixel(p[3].y)});
    return;
  }
  const POINT a = Halfway(p[0], p[1]), b = Halfway(p[1], p[2]), c = Halfway(p[2], p[3]);
  const POINT e = Halfway(a, b), f = Halfway(b, c), g = Halfway(e, f);
  Subdivide({p[0], a, e, g}, depth + 1, out);
  Subdivide({g, f, c, p[3]}, depth + 1, out);
}

}  // namespace

void FlattenBezier(POINT from, POINT c1, POINT c2, POINT to, std::vector<POINT> &out) {
  // Halved again and again in sixteenths, each half's point rounded up,
  // until every piece is within a pixel of its chord (at most 256 pieces),
  // as GDI cuts curves.
  Subdivide({from, c1, c2, to}, 0, out);
  out.back() = to;
}

void Path::Flatten(std::vector<POINT> &points, std::vector<INT> &counts, std::vector<bool> &closed) const {
  points.clear();
  counts.clear();
  closed.clear();
  size_t figureStart = 0;
  for (size_t i = 0; i < points_.size();) {
    const BYTE type = types_[i] & ~PT_CLOSEFIGURE;
    if (type == PT_MOVETO) {
      if (points.size() > figureStart) {
        counts.push_back(static_cast<INT>(points.size() - figureStart));
        closed.push_back(false);
      }
      figureStart = points.size();
      points.push_back(points_[i]);
      ++i;
      continue;
    }
    if (type == PT_BEZIERTO && i + 2 < points_.size()) {
      const POINT from = points.empty() ? points_[i] : points.back();
      FlattenBezier(from, points_[i], points_[i + 1], points_[i + 2], points);
      i += 3;
    } else {
      points.push_back(points_[i]);
      ++i;
    }
    if (types_[i - 1] & PT_CLOSEFIGURE) {
      const POINT first = points[figureStart];
      counts.push_back(static_cast<INT>(points.size() - figureStart));
      closed.push_back(true);
      figureStart = points.size();
      // Drawing on after a closed figure starts again from its first point.
      if (i < points_.size() && (types_[i] & ~PT_CLOSEFIGURE) != PT_MOVETO) points.push_back(first);
    }
  }
  if (points.size() > figureStart) {
    counts.push_back(static_cast<INT>(points.size() - figureStart));
    closed.push_back(false);
  }
}

void Path::FlattenInPlace() {
  std::vector<POINT> points;
  std::vector<INT> counts;
  std::vector<bool> closed;
  Flatten(points, counts, closed);
  points_.clear();
  types_.clear();
  size_t at = 0;
  for (size_t f = 0; f < counts.size(); ++f) {
    for (INT k = 0; k < counts[f]; ++k) {
      points_.push_back(points[at + static_cast<size_t>(k)]);
      types_.push_back(k == 0 ? PT_MOVETO : PT_LINETO);
    }
    if (closed[f]) CloseFigure();
    at += static_cast<size_t>(counts[f]);
  }
}

Region Path::ToRegion(int fillMode, LONG top, LONG bottom) const {
  std::vector<POINT> points;
  std::vector<INT> counts;
  std::vector<bool> closed;
  Flatten(points, counts, closed);
  PolygonScanner scanner(points, counts, fillMode, kSubpixelBits);
  scanner.LimitRows(top, bottom);
  Region::Builder builder;
  LONG y;
  std::vector<PolygonScanner::Span> spans;
  while (scanner.NextRow(y, spans))
    for (const auto &s : spans) builder.AddSpan(y, s.first, s.second);
  return builder.Finish();
}

}  // namespace quiv::gdi
