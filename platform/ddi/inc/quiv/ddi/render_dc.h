// The engine's rendering runs on GDI's raster: each Eng call makes a DC of
// its own over the target bitmap, clipped to the call's CLIPOBJ, with the
// call's brush, pen and mix, and draws through the same code a memory DC
// uses.
#pragma once

#include <windows.h>
#include <winddi.h>

#include <memory>

#include "quiv/ddi/engine_objects.h"
#include "quiv/gdi/brush_object.h"
#include "quiv/gdi/device_context.h"

namespace quiv::ddi {

class RenderDc {
 public:
  // Null Ready() when the surface has no bits the engine can draw on.
  RenderDc(SURFOBJ *target, CLIPOBJ *clip);
  bool Ready() const { return ready_; }
  gdi::DeviceContext &Dc() { return dc_; }

  // The brush a call paints with, from the origin given: a solid
  // iSolidColor is taken as the surface's pixel value; other brushes as
  // the engine made them. False for a brush that paints nothing.
  bool UseBrush(BRUSHOBJ *brush, const POINTL *origin);
  // A cosmetic or geometric pen of a brush's colour (lines, strokes).
  bool UsePen(BRUSHOBJ *brush, const LINEATTRS *attributes, XFORMOBJ *xform);
  // The foreground ROP2 of a MIX.
  void UseMix(MIX mix);

 private:
  // The colour a solid brush shows on the target.
  COLORREF SolidColour(const BRUSHOBJ *brush) const;

  gdi::DeviceContext dc_;
  EngineSurface *target_ = nullptr;
  bool ready_ = false;
};

}  // namespace quiv::ddi
