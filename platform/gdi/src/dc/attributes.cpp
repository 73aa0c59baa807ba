// The DC's colours and modes: background and text colour, background
// mode, ROP2, polygon fill mode, stretch mode, the DC brush and pen
// colours, GetNearestColor.

#include "quiv/gdi/device_context.h"
#include "quiv/gdi/raster.h"

#include "quiv/kernel/errors.h"

using quiv::Fail;
using namespace quiv::gdi;

namespace {

// Sets one field of the DC's state and answers the old value; `invalid`
// when the DC is not one or the value is out of [low, high].
template <class T>
T SetField(HDC hdc, T DcState::*field, T value, T invalid, T low, T high) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc) return invalid;
  if (value < low || value > high) return Fail(ERROR_INVALID_PARAMETER, invalid);
  T previous = dc->State().*field;
  dc->State().*field = value;
  return previous;
}

template <class T>
T GetField(HDC hdc, T DcState::*field, T invalid) {
  DeviceContextRef dc = FindDC(hdc);
  return dc ? dc->State().*field : invalid;
}

COLORREF SetColour(HDC hdc, COLORREF DcState::*field, COLORREF colour) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF previous = dc->State().*field;
  dc->State().*field = colour;
  return previous;
}

}  // namespace

extern "C" {

WINGDIAPI COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) { return SetColour(hdc, &DcState::bkColor, color); }
WINGDIAPI COLORREF WINAPI GetBkColor(HDC hdc) { return GetField(hdc, &DcState::bkColor, COLORREF(CLR_INVALID)); }
WINGDIAPI COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) { return SetColour(hdc, &DcState::textColor, color); }
WINGDIAPI COLORREF WINAPI GetTextColor(HDC hdc) { return GetField(hdc, &DcState::textColor, COLORREF(CLR_INVALID)); }
WINGDIAPI COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color) { return SetColour(hdc, &DcState::dcBrushColor, color); }
WINGDIAPI COLORREF WINAPI GetDCBrushColor(HDC hdc) { return GetField(hdc, &DcState::dcBrushColor, COLORREF(CLR_INVALID)); }
WINGDIAPI COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color) { return SetColour(hdc, &DcState::dcPenColor, color); }
WINGDIAPI COLORREF WINAPI GetDCPenColor(HDC hdc) { return GetField(hdc, &DcState::dcPenColor, COLORREF(CLR_INVALID)); }

WINGDIAPI int WINAPI SetBkMode(HDC hdc, int mode) { return SetField(hdc, &DcState::bkMode, mode, 0, TRANSPARENT, OPAQUE); }
WINGDIAPI int WINAPI GetBkMode(HDC hdc) { return GetField(hdc, &DcState::bkMode, 0); }
WINGDIAPI int WINAPI SetROP2(HDC hdc, int rop2) { return SetField(hdc, &DcState::rop2, rop2, 0, R2_BLACK, R2_WHITE); }
WINGDIAPI int WINAPI GetROP2(HDC hdc) { return GetField(hdc, &DcState::rop2, 0); }
WINGDIAPI int WINAPI SetPolyFillMode(HDC hdc, int mode) {
  return SetField(hdc, &DcState::polyFillMode, mode, 0, ALTERNATE, WINDING);
}
WINGDIAPI int WINAPI GetPolyFillMode(HDC hdc) { return GetField(hdc, &DcState::polyFillMode, 0); }
WINGDIAPI int WINAPI SetStretchBltMode(HDC hdc, int mode) {
  return SetField(hdc, &DcState::stretchMode, mode, 0, BLACKONWHITE, HALFTONE);
}
WINGDIAPI int WINAPI GetStretchBltMode(HDC hdc) { return GetField(hdc, &DcState::stretchMode, 0); }

// The colour the DC's surface would show for a colour.
WINGDIAPI COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF resolved = ResolveColour(*dc, color);
  Surface *surface = dc->Target();
  if (!surface) return resolved;
  return PixelToColour(*surface, ColourToPixel(*dc, *surface, resolved));
}

}  // extern "C"
