// Coordinates: mapping modes, window and viewport origins and extents
// (with the isotropic adjustment), DPtoLP and LPtoDP, the graphics mode and
// the world transform.

#include <cstdlib>

#include "quiv/gdi/device_context.h"

#include "quiv/kernel/errors.h"

using quiv::Fail;
namespace quiv::gdi {
namespace {

// numerator / denominator to the nearest integer, halves away from zero.
LONG RoundedRatio(__int128 numerator, __int128 denominator) {
  if (denominator < 0) numerator = -numerator, denominator = -denominator;
  __int128 half = denominator / 2;
  __int128 q = numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
  return q > 0x7FFFFFFF ? 0x7FFFFFFF : q < -0x7FFFFFFF ? -0x7FFFFFFF : LONG(q);
}

// The extents of a metric or English mode: the window counts the device's
// size in the mode's units, the viewport its pixels, y growing upwards.
void SetFixedExtents(DeviceContext &dc, int mode) {
  int64_t w = dc.GetCap(HORZSIZE), h = dc.GetCap(VERTSIZE);  // millimetres
  int64_t num = 10, den = 1;                                 // mode units per millimetre
  switch (mode) {
    case MM_LOMETRIC:
    case MM_ISOTROPIC:
      break;
    case MM_HIMETRIC:
      num = 100;
      break;
    case MM_LOENGLISH:
      num = 1000, den = 254;
      break;
    case MM_HIENGLISH:
      num = 10000, den = 254;
      break;
    case MM_TWIPS:
      num = 14400, den = 254;
      break;
  }
  DcState &s = dc.State();
  s.windowExt = {RoundedRatio(w * num, den), RoundedRatio(h * num, den)};
  s.viewportExt = {dc.GetCap(HORZRES), -dc.GetCap(VERTRES)};
}

// In MM_ISOTROPIC a logical unit is as long across as down on the device:
// the viewport extent of the axis with the larger unit shrinks to match the
// other, keeping its sign.
void AdjustIsotropic(DeviceContext &dc) {
  DcState &s = dc.State();
  if (s.mapMode != MM_ISOTROPIC) return;
  int64_t horzSize = dc.GetCap(HORZSIZE), vertSize = dc.GetCap(VERTSIZE);
  int64_t horzRes = dc.GetCap(HORZRES), vertRes = dc.GetCap(VERTRES);
  if (!horzSize || !vertSize || !horzRes || !vertRes) return;
  int64_t wx = std::llabs(s.windowExt.cx), wy = std::llabs(s.windowExt.cy);
  int64_t vx = std::llabs(s.viewportExt.cx), vy = std::llabs(s.viewportExt.cy);
  // Millimetres per logical unit, as fractions: x = vx*horzSize/(wx*horzRes).
  __int128 xUnit = __int128(vx) * horzSize * wy * vertRes;
  __int128 yUnit = __int128(vy) * vertSize * wx * horzRes;
  if (xUnit < yUnit) {
    LONG adjusted = RoundedRatio(__int128(wy) * vx * horzSize * vertRes, __int128(wx) * horzRes * vertSize);
    s.viewportExt.cy = s.viewportExt.cy < 0 ? -adjusted : adjusted;
  } else if (yUnit < xUnit) {
    LONG adjusted = RoundedRatio(__int128(wx) * vy * vertSize * horzRes, __int128(wy) * vertRes * horzSize);
    s.viewportExt.cx = s.viewportExt.cx < 0 ? -adjusted : adjusted;
  }
}

bool IsScalable(const DcState &s) { return s.mapMode == MM_ISOTROPIC || s.mapMode == MM_ANISOTROPIC; }

// The window's and the viewport's origins and extents, read and moved
// the same way: the previous value goes back through `previous`.
template <class Value>
BOOL ReadField(HDC hdc, Value *out, Value DcState::*field) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->State().*field;
  return TRUE;
}

BOOL MoveOrigin(HDC hdc, int x, int y, bool offset, LPPOINT previous, POINT DcState::*field) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc) return FALSE;
  POINT &org = dc->State().*field;
  if (previous) *previous = org;
  org = offset ? POINT{org.x + x, org.y + y} : POINT{x, y};
  dc->InvalidateMapping();
  return TRUE;
}

}  // namespace
}  // namespace quiv::gdi

using namespace quiv::gdi;

extern "C" {

WINGDIAPI int WINAPI SetMapMode(HDC hdc, int iMode) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc) return 0;
  if (iMode < MM_MIN || iMode > MM_MAX) return Fail(ERROR_INVALID_PARAMETER, 0);
  DcState &s = dc->State();
  int previous = s.mapMode;
  if (iMode == previous && iMode != MM_TEXT) return previous;
  if (iMode == MM_TEXT) {
    s.windowExt = {1, 1};
    s.viewportExt = {1, 1};
  } else if (iMode != MM_ANISOTROPIC) {
    SetFixedExtents(*dc, iMode);
  }
  s.mapMode = iMode;
  dc->InvalidateMapping();
  return previous;
}

WINGDIAPI int WINAPI GetMapMode(HDC hdc) {
  DeviceContextRef dc = FindDC(hdc);
  return dc ? dc->State().mapMode : 0;
}

WINGDIAPI BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return MoveOrigin(hdc, x, y, false, lppt, &DcState::windowOrg);
}

WINGDIAPI BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint) { return ReadField(hdc, lppoint, &DcState::windowOrg); }

WINGDIAPI BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return MoveOrigin(hdc, x, y, false, lppt, &DcState::viewportOrg);
}

WINGDIAPI BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint) { return ReadField(hdc, lppoint, &DcState::viewportOrg); }

WINGDIAPI BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return MoveOrigin(hdc, x, y, true, lppt, &DcState::windowOrg);
}

WINGDIAPI BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return MoveOrigin(hdc, x, y, true, lppt, &DcState::viewportOrg);
}

// Extents change only in the scalable modes (elsewhere the call succeeds
// and does nothing); a zero extent is refused.
static BOOL SetExtent(HDC hdc, int x, int y, LPSIZE lpsz, SIZE DcState::*field) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc) return FALSE;
  DcState &s = dc->State();
  if (lpsz) *lpsz = s.*field;
  if (!IsScalable(s)) return TRUE;
  if (x == 0 || y == 0) return Fail(ERROR_INVALID_PARAMETER);
  s.*field = {x, y};
  AdjustIsotropic(*dc);
  dc->InvalidateMapping();
  return TRUE;
}

WINGDIAPI BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
  return SetExtent(hdc, x, y, lpsz, &DcState::windowExt);
}

WINGDIAPI BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
  return SetExtent(hdc, x, y, lpsz, &DcState::viewportExt);
}

WINGDIAPI BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE lpsize) { return ReadField(hdc, lpsize, &DcState::windowExt); }

WINGDIAPI BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE lpsize) { return ReadField(hdc, lpsize, &DcState::viewportExt); }

static BOOL ScaleExtent(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE lpsz, SIZE DcState::*field) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc) return FALSE;
  DcState &s = dc->State();
  if (lpsz) *lpsz = s.*field;
  if (!IsScalable(s)) return TRUE;
  if (xd == 0 || yd == 0) return FALSE;
  LONG x = LONG(int64_t((s.*field).cx) * xn / xd), y = LONG(int64_t((s.*field).cy) * yn / yd);
  if (x == 0 || y == 0) return FALSE;
  s.*field = {x, y};
  AdjustIsotropic(*dc);
  dc->InvalidateMapping();
  return TRUE;
}

WINGDIAPI BOOL WINAPI ScaleWindowExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE lpsz) {
  return ScaleExtent(hdc, xn, xd, yn, yd, lpsz, &DcState::windowExt);
}

WINGDIAPI BOOL WINAPI ScaleViewportExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE lpsz) {
  return ScaleExtent(hdc, xn, xd, yn, yd, lpsz, &DcState::viewportExt);
}

WINGDIAPI BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc || (c > 0 && !lppt)) return FALSE;
  for (int i = 0; i < c; ++i) lppt[i] = dc->ToDevice(lppt[i]);
  return TRUE;
}

WINGDIAPI BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc || (c > 0 && !lppt)) return FALSE;
  Transform inverse;
  if (!dc->LogicalToDevice().Invert(&inverse)) return FALSE;
  for (int i = 0; i < c; ++i) lppt[i] = dc->ToLogical(lppt[i]);
  return TRUE;
}

// Back to GM_COMPATIBLE only with the identity world transform.
WINGDIAPI int WINAPI SetGraphicsMode(HDC hdc, int iMode) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc) return 0;
  DcState &s = dc->State();
  if (iMode != GM_COMPATIBLE && iMode != GM_ADVANCED) return Fail(ERROR_INVALID_PARAMETER, 0);
  if (iMode == GM_COMPATIBLE && !s.world.IsIdentity()) return 0;
  int previous = s.graphicsMode;
  s.graphicsMode = iMode;
  dc->InvalidateMapping();
  return previous;
}

WINGDIAPI int WINAPI GetGraphicsMode(HDC hdc) {
  DeviceContextRef dc = FindDC(hdc);
  return dc ? dc->State().graphicsMode : 0;
}

static bool IsInvertible(const XFORM &x) { return double(x.eM11) * x.eM22 - double(x.eM12) * x.eM21 != 0; }

WINGDIAPI BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM *lpxf) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc || !lpxf) return FALSE;
  if (dc->State().graphicsMode != GM_ADVANCED || !IsInvertible(*lpxf)) return FALSE;
  dc->State().world = Transform::FromXform(*lpxf);
  dc->InvalidateMapping();
  return TRUE;
}

WINGDIAPI BOOL WINAPI GetWorldTransform(HDC hdc, LPXFORM lpxf) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc || !lpxf) return FALSE;
  *lpxf = dc->State().world.ToXform();
  return TRUE;
}

WINGDIAPI BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM *lpxf, DWORD mode) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc) return FALSE;
  DcState &s = dc->State();
  if (s.graphicsMode != GM_ADVANCED) return FALSE;
  Transform result;
  switch (mode) {
    case MWT_IDENTITY:
      break;
    case MWT_LEFTMULTIPLY:
      if (!lpxf) return FALSE;
      result = Transform::FromXform(*lpxf).Then(s.world);
      break;
    case MWT_RIGHTMULTIPLY:
      if (!lpxf) return FALSE;
      result = s.world.Then(Transform::FromXform(*lpxf));
      break;
    default:
      return FALSE;
  }
  if (!IsInvertible(result.ToXform())) return FALSE;
  s.world = result;
  dc->InvalidateMapping();
  return TRUE;
}

WINGDIAPI BOOL WINAPI CombineTransform(LPXFORM lpxfOut, const XFORM *lpxf1, const XFORM *lpxf2) {
  if (!lpxfOut || !lpxf1 || !lpxf2) return FALSE;
  *lpxfOut = Transform::FromXform(*lpxf1).Then(Transform::FromXform(*lpxf2)).ToXform();
  return TRUE;
}

}  // extern "C"
