// Paths: the figures BeginPath ... EndPath records, in device coordinates
// counted in sixteenths of a pixel.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "quiv/gdi/region.h"

namespace quiv::gdi {

class DeviceContext;

class QUIV_INTERNAL Path {
 public:
  const std::vector<POINT> &Points() const { return points_; }
  const std::vector<BYTE> &Types() const { return types_; }
  bool IsEmpty() const { return points_.empty(); }

  // A new figure starts at the next drawn point.
  void MoveTo(POINT p);
  // Lines and curves go on from the last point (or the pending move).
  void LineTo(POINT p);
  void BezierTo(POINT c1, POINT c2, POINT end);
  void CloseFigure();
  // A whole closed figure (shapes): its first point starts a figure.
  void AddClosedFigure(const std::vector<POINT> &points);

  // The figures with their curves made lines: points, counts per figure and
  // whether each figure was closed.
  void Flatten(std::vector<POINT> &points, std::vector<INT> &counts, std::vector<bool> &closed) const;
  // Replaces the curves by lines.
  void FlattenInPlace();
  // Moves every point by an offset.
  void Offset(POINT by);
  // The region the figures fill (each closed), in device pixels; rows
  // outside [top, bottom) are left out.
  Region ToRegion(int fillMode, LONG top = kLongMin, LONG bottom = kLongMax) const;

 private:
  void StartFigureIfPending();

  std::vector<POINT> points_;
  std::vector<BYTE> types_;
  POINT pending_{0, 0};
  bool hasPending_ = false;
};

// A DC's path and where it stands.
struct PathState {
  enum class Phase { kRecording, kClosed };
  Phase phase = Phase::kRecording;
  Path path;
};

// The path a DC is recording now, or null. Drawing calls add to it
// instead of drawing.
QUIV_INTERNAL Path *RecordingPath(DeviceContext &dc);

class Painter;
// A path's figures filled with the DC's brush by its fill mode, and
// stroked with its pen (the engine's EngFillPath and EngStrokePath draw
// with these too).
QUIV_INTERNAL void FillFigures(DeviceContext &dc, Painter &painter, const Path &path);
QUIV_INTERNAL void StrokeFigures(DeviceContext &dc, Painter &painter, const Path &path);

// Points of a cubic Bézier (from, c1, c2, to) made into lines: the points
// after `from`, `to` last.
QUIV_INTERNAL void FlattenBezier(POINT from, POINT c1, POINT c2, POINT to, std::vector<POINT> &out);

}  // namespace quiv::gdi
