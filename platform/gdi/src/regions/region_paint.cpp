// Painting regions: FillRgn, FrameRgn, PaintRgn, InvertRgn. The region is
// given in logical coordinates.
#include "quiv/gdi/drawing.h"
#include "quiv/gdi/printer_engine.h"
#include "quiv/gdi/region_object.h"
#include "quiv/gdi/stroke.h"

using namespace quiv::gdi;

namespace {

// The region's pixels within w of its edge horizontally and h vertically.
Region Frame(const Region &region, LONG w, LONG h) {
  Region inner = region;
  for (auto [dx, dy] : {std::pair<LONG, LONG>{w, 0}, {-w, 0}, {0, h}, {0, -h}}) {
    Region moved = region;
    moved.Offset(dx, dy);
    inner = Region::Combine(inner, moved, RGN_AND);
  }
  return Region::Combine(region, inner, RGN_DIFF);
}

BOOL PaintWithBrush(HDC hdc, HRGN hrgn, HBRUSH hbrush, LONG frameWidth, LONG frameHeight) {
  auto dc = FindDC(hdc);
  auto region = FindRegion(hrgn);
  if (!dc || !region) return FALSE;
  std::shared_ptr<BrushObject> brush;
  if (hbrush) {
    brush = ReferenceObjectAs<BrushObject>(hbrush);
    if (!brush) return FALSE;
  }
  Painter painter(*dc);
  if (!painter.CanDraw()) return TRUE;
  Region device = ToDeviceRegion(*dc, region->Get());
  if (frameWidth > 0 || frameHeight > 0) {
    const RECT size = ToDeviceRect(*dc, 0, 0, frameWidth, frameHeight);
    device = Frame(device, size.right - size.left, size.bottom - size.top);
  }
  if (dc->Kind() == DcKind::kPrinter && PrinterPaint(*dc, device, brush.get())) return TRUE;
  if (brush) {
    BrushFill fill(*dc, painter, *brush, Rop2ToRop3(dc->State().rop2));
    fill.Fill(device);
  } else {
    BrushFill fill(*dc, painter);
    fill.Fill(device);
  }
  return TRUE;
}

}  // namespace

extern "C" {

WINGDIAPI BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
  if (!hbr) return FALSE;
  return PaintWithBrush(hdc, hrgn, hbr, 0, 0);
}

WINGDIAPI BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn) { return PaintWithBrush(hdc, hrgn, nullptr, 0, 0); }

WINGDIAPI BOOL WINAPI FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h) {
  if (!hbr || w <= 0 || h <= 0) return FALSE;
  return PaintWithBrush(hdc, hrgn, hbr, w, h);
}

WINGDIAPI BOOL WINAPI InvertRgn(HDC hdc, HRGN hrgn) {
  auto dc = FindDC(hdc);
  auto region = FindRegion(hrgn);
  if (!dc || !region) return FALSE;
  Painter painter(*dc);
  if (!painter.CanDraw()) return TRUE;
  Ink ink = Ink::Solid(painter.Target(), 0);
  const BYTE kDstInvert = 0x55;
  const Region device = ToDeviceRegion(*dc, region->Get());
  for (const RECT &r : device.Rects()) painter.FillRect(r, ink, kDstInvert);
  return TRUE;
}

}  // extern "C"
