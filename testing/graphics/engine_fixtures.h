// The engine's objects as it hands them to a driver's drawing entries
// (CLIPOBJ, PATHOBJ, XLATEOBJ, BRUSHOBJ, bitmap SURFOBJs), for tests that
// call the entries directly. Each lives as long as its shared pointer.
// Link quiv_testing_graphics.
#pragma once

#include <windows.h>
#include <winddi.h>

#include <memory>
#include <vector>

namespace quiv::testing {

class GraphicsDevice;

// A clip of banded rectangles on a device of the given bounds: DC_TRIVIAL
// when one rectangle covers the device, DC_RECT for one rectangle, else
// DC_COMPLEX.
std::shared_ptr<CLIPOBJ> MakeClip(const std::vector<RECT> &rects, const RECT &device);

// A path in 28.4 fixed point, built figure by figure.
class PathBuilder {
 public:
  PathBuilder &MoveTo(FIX x, FIX y);
  PathBuilder &LineTo(FIX x, FIX y);
  PathBuilder &BezierTo(POINTFIX c1, POINTFIX c2, POINTFIX end);
  PathBuilder &CloseFigure();
  // The path with fl and cCurves set.
  std::shared_ptr<PATHOBJ> Build() const;

 private:
  struct Step {
    enum { kMove, kLine, kBezier, kClose } kind;
    POINTFIX p[3];
  };
  std::vector<Step> steps_;
};

// A palette as EngCreatePalette takes it: PAL_INDEXED colours (red in the
// low byte), PAL_BITFIELDS masks (red, green, blue), PAL_RGB or PAL_BGR.
struct PaletteSpec {
  ULONG mode = PAL_BGR;
  std::vector<ULONG> colours;
  FLONG masks[3] = {0, 0, 0};
};
// The translation from a source palette to a destination one (a table
// for an indexed source).
std::shared_ptr<XLATEOBJ> MakeXlate(const PaletteSpec &source, const PaletteSpec &destination);

// A bitmap of the engine (EngCreateBitmap), locked; its bits zeroed.
std::shared_ptr<SURFOBJ> MakeBitmap(SIZEL size, ULONG format, bool topDown);

// Brushes of a device, realised through its driver's DrvRealizeBrush
// when a drawing entry asks (BRUSHOBJ_pvGetRbrush).
std::shared_ptr<BRUSHOBJ> MakeSolidBrush(GraphicsDevice &device, COLORREF colour);
std::shared_ptr<BRUSHOBJ> MakeHatchBrush(GraphicsDevice &device, ULONG hatch, COLORREF colour, COLORREF background);
// A pattern of width x height colours, top row first.
std::shared_ptr<BRUSHOBJ> MakePatternBrush(GraphicsDevice &device, int width, int height, const std::vector<COLORREF> &tile);

// Low resources for the engine's allocations of a pool tag, as a driver
// verifier simulates them: after `skip` more succeed, the next one fails
// (null, or a thrown std::bad_alloc with throwInstead). Undone when it
// goes.
class AllocationFailure {
 public:
  AllocationFailure(ULONG tag, size_t skip, bool throwInstead);
  ~AllocationFailure();
  AllocationFailure(const AllocationFailure &) = delete;
  AllocationFailure &operator=(const AllocationFailure &) = delete;
};

}  // namespace quiv::testing
