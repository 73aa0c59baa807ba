// The path a DC records: figures of lines and Bézier curves.
#include "quiv/gdi/path.h"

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

void FlattenBezier(POINT from, POINT c1, POINT c2, POINT to, std::vector<POINT> &out) {
  // Enough straight pieces that none strays from the curve by more than
  // about a quarter of a pixel (the points count in sixteenths).
  const double d1 = std::hypot(c1.x - (2.0 * from.x + to.x) / 3, c1.y - (2.0 * from.y + to.y) / 3);
  const double d2 = std::hypot(c2.x - (from.x + 2.0 * to.x) / 3, c2.y - (from.y + 2.0 * to.y) / 3);
  const double deviation = std::max(d1, d2);
  int pieces = static_cast<int>(std::ceil(std::sqrt(deviation / 4.0)));
  pieces = std::clamp(pieces, 1, 1024);
  for (int i = 1; i <= pieces; ++i) {
    const double t = static_cast<double>(i) / pieces, u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    out.push_back(POINT{static_cast<LONG>(std::lround(a * from.x + b * c1.x + c * c2.x + d * to.x)),
                        static_cast<LONG>(std::lround(a * from.y + b * c1.y + c * c2.y + d * to.y))});
  }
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
