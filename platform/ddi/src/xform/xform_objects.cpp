// XFORMOBJ: XFORMOBJ_iGetXform and XFORMOBJ_bApplyXform.
#include <windows.h>
#include <winddi.h>

#include <cmath>

#include "quiv/ddi/engine_objects.h"

using namespace quiv::ddi;

// Classifies the affine transform held by an EngineXform and carries arrays of points through it
// or through its inverse. The kind is tested from the most general down, so a non-zero m12 gives
// GX_GENERAL whatever the scale and offset are.
ULONG APIENTRY XFORMOBJ_iGetXform(XFORMOBJ *pxo, XFORML *pxform) {
  if (!pxo) return DDI_ERROR;
  const quiv::gdi::Transform &t = EngineXform::From(pxo)->transform;
  if (pxform) *pxform = {FLOATL(t.m11), FLOATL(t.m12), FLOATL(t.m21), FLOATL(t.m22), FLOATL(t.dx), FLOATL(t.dy)};
  if (t.m12 != 0 || t.m21 != 0) return GX_GENERAL;
  if (t.m11 != 1 || t.m22 != 1) return GX_SCALE;
  if (t.dx != 0 || t.dy != 0) return GX_OFFSET;
  return GX_IDENTITY;
}

// Points through the transform (XF_LTOL, XF_LTOFX) or its inverse
// (XF_INV_LTOL, XF_INV_FXTOL), rounded to the nearest.
BOOL APIENTRY XFORMOBJ_bApplyXform(XFORMOBJ *pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
  if (!pxo || !pvIn || !pvOut) return FALSE;
  // A copy, so that inverting it leaves the object's own matrix as it was.
  quiv::gdi::Transform t = EngineXform::From(pxo)->transform;
  bool inverse = iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL;
  if (inverse && !t.Invert(&t)) return FALSE;
  if (iMode > XF_INV_FXTOL) return FALSE;
  // Fixed points count sixteenths of a unit: XF_LTOFX turns 7 into 112 and XF_INV_FXTOL reads 112
  // as 7.
  double inScale = iMode == XF_INV_FXTOL ? 1.0 / 16 : 1.0;
  double outScale = iMode == XF_LTOFX ? 16.0 : 1.0;
  const POINTL *in = static_cast<const POINTL *>(pvIn);
  POINTL *out = static_cast<POINTL *>(pvOut);
  for (ULONG i = 0; i < cPoints; ++i) {
    double x, y;
    t.Apply(in[i].x * inScale, in[i].y * inScale, &x, &y);
    // Both results are worked out before the slot is written, so pvOut may be the same array as
    // pvIn.
    out[i] = {LONG(std::lround(x * outScale)), LONG(std::lround(y * outScale))};
  }
  return TRUE;
}
