// The DC's pen and brush made ready for one drawing call: what every line,
// shape and path call paints with. Coordinates are device coordinates.
#pragma once

#include <windows.h>

#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "quiv/gdi/brush_object.h"
#include "quiv/gdi/line_raster.h"
#include "quiv/gdi/raster.h"
#include "quiv/gdi/region.h"

namespace quiv::gdi {

class Path;

// Fills with the DC's brush through its ROP2; nothing for a null brush.
class QUIV_INTERNAL BrushFill {
 public:
  BrushFill(DeviceContext &dc, Painter &painter);
  // A brush of its own (FillRgn, a geometric pen's brush).
  BrushFill(DeviceContext &dc, Painter &painter, const BrushObject &brush, BYTE rop3);

  explicit operator bool() const { return ink_.has_value(); }
  void Span(LONG y, LONG x0, LONG x1) {
    if (ink_ && x0 < x1) painter_.FillSpan(y, x0, x1, *ink_, rop_);
  }
  void Rect(const RECT &rect) {
    if (ink_ && rect.left < rect.right && rect.top < rect.bottom) painter_.FillRect(rect, *ink_, rop_);
  }
  void Fill(const Region &region) {
    if (!ink_) return;
    for (const RECT &r : region.Rects()) painter_.FillRect(r, *ink_, rop_);
  }

 private:
  Painter &painter_;
  std::optional<Ink> ink_;
  BYTE rop_;
};

// Points of wide outlines and of paths count in sixteenths of a pixel.
inline constexpr int kSubpixelBits = 4;
inline constexpr LONG kSubpixel = 1 << kSubpixelBits;

// The DC's pen. Cosmetic pens (one pixel, possibly styled) walk their
// lines pixel by pixel; wide pens cover the region of their outline, with
// their caps and joins, and paint it once.
class QUIV_INTERNAL PenStroke {
 public:
  PenStroke(DeviceContext &dc, Painter &painter);

  bool IsNull() const { return null_; }
  bool IsWide() const { return width_ > 1; }
  LONG Width() const { return width_; }
  bool IsInsideFrame() const { return insideFrame_; }

  // The lines through points, each without its last pixel for a cosmetic
  // pen; closed adds the segment back to the first point. The style runs
  // on across the segments of one call.
  void Polyline(std::span<const POINT> points, bool closed);
  // Cosmetic pens: single pixels in drawing order (curves), each one step
  // of the style.
  void Pixels(std::span<const POINT> pixels);
  // Rows of pixels of one colour with no style (solid outlines of shapes).
  void Span(LONG y, LONG x0, LONG x1) {
    if (null_ || x0 >= x1) return;
    if (wideBrush_) {
      wideBrush_->Span(y, x0, x1);
    } else if (direct_ && singleClip_) {
      // One clip rectangle (the usual page): cut and write here.
      y += origin_.y, x0 += origin_.x, x1 += origin_.x;
      if (y < clipRect_.top || y >= clipRect_.bottom) return;
      if (x0 < clipRect_.left) x0 = clipRect_.left;
      if (x1 > clipRect_.right) x1 = clipRect_.right;
      if (x0 < x1) WritePixels(row0_ + ptrdiff_t(y) * stride_, x0, x1);
    } else if (direct_) {
      DirectSpan(y, x0, x1);
    } else {
      painter_.FillSpan(y, x0, x1, *ink_, rop_);
    }
  }
  // Wide pens: the pixels a polyline covers, points in sixteenths. A
  // dashed pen covers its dashes, each with the pen's caps.
  Region WideOutline(std::span<const POINT> points, bool closed) const;
  void Fill(const Region &region);

  // Whether the pen draws one colour all along (no style, no brush tile).
  bool IsSolid() const { return dashes_.IsSolid() && wideDashes_.empty() && !wideBrush_; }
  // WidenPath: the outline of what the pen covers along a figure, as
  // closed figures added to `out` (points in sixteenths): the sides with
  // their joins and the caps, each dash on its own. False when a dashed
  // figure has more dashes than a path can hold.
  bool WidenFigure(std::span<const POINT> points, bool closed, Path &out) const;
  // The device rectangle drawing can reach (the clip's bounds).
  const RECT &Window() const { return window_; }

 private:
  struct Outline;
  void AddOutline(std::span<const POINT> points, bool closed, Outline &outline) const;
  // The dashes of a polyline as open polylines, those outside `window`
  // (when given) left out; false when there are too many to hold.
  bool Dashes(std::span<const POINT> points, bool closed, const RECT *window, std::vector<std::vector<POINT>> &dashes) const;
  void WidenPolyline(std::span<const POINT> points, bool closed, Path &out) const;
  Region OutlineRegion(const Outline &outline) const;
  void Run(LONG y, LONG x0, LONG x1, bool on);
  // Copies the pen's pixel straight into 24- and 32-bit surfaces: the short
  // runs of thin lines, without the general raster operation.
  void DirectSpan(LONG y, LONG x0, LONG x1);
  void WritePixels(BYTE *row, LONG x0, LONG x1) const {
    BYTE *d = row + ptrdiff_t(x0) * pixelBytes_;
    if (pixelBytes_ == 3) {
      for (LONG x = x0; x < x1; ++x, d += 3) d[0] = pixel_[0], d[1] = pixel_[1], d[2] = pixel_[2];
    } else {
      for (LONG x = x0; x < x1; ++x, d += 4) memcpy(d, pixel_, 4);
    }
  }

  Painter &painter_;
  bool null_ = true;
  bool insideFrame_ = false;
  LONG width_ = 1;
  DWORD endCap_ = PS_ENDCAP_ROUND;
  DWORD join_ = PS_JOIN_ROUND;
  double miterLimit_ = 10;
  LineDashes dashes_;
  std::vector<double> wideDashes_;  // wide pens: on, off ... in sixteenths
  std::optional<Ink> ink_;
  std::optional<Ink> gapInk_;  // OPAQUE background mode: the gaps of a styled line
  std::optional<BrushFill> wideBrush_;
  BYTE rop_ = 0xF0;
  bool direct_ = false;
  bool singleClip_ = false;
  RECT clipRect_{0, 0, 0, 0};  // surface coordinates
  POINT origin_{0, 0};
  BYTE *row0_ = nullptr;  // the surface's top row
  ptrdiff_t stride_ = 0;
  RECT window_{0, 0, 0, 0};
  BYTE pixel_[4] = {0, 0, 0, 0};
  int pixelBytes_ = 0;
};

// A pen width in logical units as device pixels, through the DC's mapping.
QUIV_INTERNAL LONG PenWidthToDevice(DeviceContext &dc, DWORD width);

// The region of a filled circle of a pen's width centred on a pixel.
QUIV_INTERNAL Region PenDot(POINT centre, LONG width);

}  // namespace quiv::gdi
