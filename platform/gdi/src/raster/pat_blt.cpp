// PatBlt: the DC's brush combined with the destination.

#include <algorithm>

#include "quiv/gdi/printer_engine.h"
#include "quiv/gdi/raster.h"

#include "quiv/kernel/errors.h"

using quiv::Fail;
namespace quiv::gdi {

// The device rectangle of a logical one given by a corner and a signed
// size, normalised.
RECT DeviceRectOf(DeviceContext &dc, int x, int y, int w, int h) {
  auto saturate = [](int64_t v) { return LONG(v > 0x3FFFFFFF ? 0x3FFFFFFF : v < -0x3FFFFFFF ? -0x3FFFFFFF : v); };
  POINT a = dc.ToDevice({saturate(x), saturate(y)}), b = dc.ToDevice({saturate(int64_t(x) + w), saturate(int64_t(y) + h)});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace quiv::gdi

using namespace quiv::gdi;

extern "C" WINGDIAPI BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc) return FALSE;
  BYTE code = Rop3Code(rop);
  if (RopUsesSource(code)) return Fail(ERROR_INVALID_PARAMETER);
  Painter painter(*dc);
  if (!painter.CanDraw()) return TRUE;
  RECT rect = DeviceRectOf(*dc, x, y, w, h);
  if (IsEmptyRect(rect)) return TRUE;
  if (dc->Kind() == DcKind::kPrinter) {
    BlitRequest request;
    request.x = rect.left, request.y = rect.top, request.width = rect.right - rect.left, request.height = rect.bottom - rect.top;
    request.rop3 = code;
    if (PrinterBlit(*dc, request)) return TRUE;
  }
  std::optional<Ink> ink;
  if (RopUsesPattern(code)) {
    auto *brush = dc->State().brush.As<BrushObject>();
    if (brush) ink = RealizeBrush(*dc, *brush);
    if (!ink) return TRUE;  // a null brush draws nothing
  } else {
    ink = Ink::Solid(painter.Target(), 0);
  }
  painter.FillRect(rect, *ink, code);
  return TRUE;
}
