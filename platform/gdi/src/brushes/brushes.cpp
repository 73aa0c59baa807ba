// Brushes: CreateSolidBrush, CreateHatchBrush, CreatePatternBrush,
// CreateDIBPatternBrush(Pt), CreateBrushIndirect, SetBrushOrgEx; GetObject
// and selection.

#include <cstring>

#include "quiv/gdi/bitmap_object.h"
#include "quiv/gdi/brush_object.h"
#include "quiv/gdi/device_context.h"
#include "quiv/gdi/dib.h"

#include "quiv/kernel/errors.h"

using quiv::Fail;
namespace quiv::gdi {

int BrushObject::GetObjectData(int size, void *buffer, bool) const { return CopyObjectAnswer(&log_, sizeof log_, size, buffer); }

HGDIOBJ BrushObject::SelectInto(DeviceContext &dc, HGDIOBJ self) {
  DcState &state = dc.State();
  HGDIOBJ previous = state.brush.Handle();
  state.brush = Selected(self, ReferenceObject(self));
  return previous;
}

namespace {

HBRUSH Insert(std::shared_ptr<BrushObject> brush) { return static_cast<HBRUSH>(InsertObject(std::move(brush))); }

// The tile of a packed DIB (header, colour table, bits).
bool DibTile(const BITMAPINFO *info, UINT usage, BrushObject::Tile *tile) {
  DibLayout layout;
  if (!ReadDibLayout(info, DIB_RGB_COLORS, nullptr, &layout)) return false;
  size_t tableBytes = layout.bitsPerPixel <= 8 ? layout.colourCount * (usage == DIB_PAL_COLORS ? 2 : 4) : 0;
  if (layout.compression == BI_BITFIELDS && info->bmiHeader.biSize == sizeof(BITMAPINFOHEADER)) tableBytes = 12;
  const BYTE *bits = reinterpret_cast<const BYTE *>(info) + info->bmiHeader.biSize + tableBytes;
  tile->width = layout.width;
  tile->height = layout.height;
  tile->paletteIndexes = usage == DIB_PAL_COLORS && layout.bitsPerPixel <= 8;
  tile->colours.resize(size_t(layout.width) * size_t(layout.height));
  const BYTE *table = reinterpret_cast<const BYTE *>(info) + layout.colourTableOffset;
  for (int y = 0; y < layout.height; ++y) {
    int memoryRow = layout.topDown ? y : layout.height - 1 - y;
    const BYTE *row = bits + size_t(memoryRow) * layout.stride;
    for (int x = 0; x < layout.width; ++x) {
      Pixel p = ReadPixel(row, x, layout.bitsPerPixel);
      COLORREF c;
      if (tile->paletteIndexes) {
        WORD index = 0;
        if (p < layout.colourCount) memcpy(&index, table + 2 * p, sizeof index);
        c = index;
      } else {
        c = layout.format.ToColour(p);
      }
      tile->colours[size_t(y) * size_t(layout.width) + size_t(x)] = c;
    }
  }
  return true;
}

}  // namespace
}  // namespace quiv::gdi

using namespace quiv::gdi;

extern "C" {

WINGDIAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  return Insert(std::make_shared<BrushObject>(LOGBRUSH{BS_SOLID, color, 0}));
}

WINGDIAPI HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color) {
  if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  return Insert(std::make_shared<BrushObject>(LOGBRUSH{BS_HATCHED, color, ULONG_PTR(iHatch)}));
}

// The brush keeps a copy of the bitmap's pixels: the bitmap may be
// deleted afterwards. A monochrome bitmap's pixels draw in the DC's text
// and background colours.
WINGDIAPI HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
  auto bitmap = ReferenceObjectAs<BitmapObject>(hbm);
  if (!bitmap) return Fail(ERROR_INVALID_HANDLE, nullptr);
  Surface &s = bitmap->Pixels();
  BrushObject::Tile tile;
  tile.width = s.Width();
  tile.height = s.Height();
  tile.monochrome = s.BitsPerPixel() == 1 && !bitmap->IsDibSection();
  tile.colours.resize(size_t(tile.width) * size_t(tile.height));
  for (int y = 0; y < tile.height; ++y)
    for (int x = 0; x < tile.width; ++x) {
      Pixel p = s.GetPixel(x, y);
      tile.colours[size_t(y) * size_t(tile.width) + size_t(x)] = tile.monochrome ? p : s.Format().ToColour(p);
    }
  auto brush = std::make_shared<BrushObject>(LOGBRUSH{BS_PATTERN, 0, ULONG_PTR(UINT_PTR(hbm))});
  brush->SetTile(std::move(tile));
  return Insert(std::move(brush));
}

WINGDIAPI HBRUSH WINAPI CreateDIBPatternBrushPt(const void *lpPackedDIB, UINT iUsage) {
  BrushObject::Tile tile;
  if (!lpPackedDIB || (iUsage != DIB_RGB_COLORS && iUsage != DIB_PAL_COLORS) ||
      !DibTile(static_cast<const BITMAPINFO *>(lpPackedDIB), iUsage, &tile)) {
    return Fail(ERROR_INVALID_PARAMETER, nullptr);
  }
  auto brush = std::make_shared<BrushObject>(LOGBRUSH{BS_DIBPATTERNPT, iUsage, ULONG_PTR(lpPackedDIB)});
  brush->SetTile(std::move(tile));
  return Insert(std::move(brush));
}

WINGDIAPI HBRUSH WINAPI CreateDIBPatternBrush(HGLOBAL h, UINT iUsage) {
  const void *packed = GlobalLock(h);
  if (!packed) return Fail(ERROR_INVALID_HANDLE, nullptr);
  HBRUSH brush = CreateDIBPatternBrushPt(packed, iUsage);
  GlobalUnlock(h);
  if (!brush) return nullptr;
  // GetObject answers the style of the call that made it.
  auto object = ReferenceObjectAs<BrushObject>(brush);
  LOGBRUSH log = object->Log();
  log.lbStyle = BS_DIBPATTERN;
  log.lbHatch = ULONG_PTR(h);
  auto copy = std::make_shared<BrushObject>(log);
  copy->SetTile(object->PatternTile());
  DeleteObject(brush);
  return Insert(std::move(copy));
}

WINGDIAPI HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH *plbrush) {
  if (!plbrush) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  switch (plbrush->lbStyle) {
    case BS_SOLID:
      return CreateSolidBrush(plbrush->lbColor);
    case BS_NULL:
      return Insert(std::make_shared<BrushObject>(LOGBRUSH{BS_NULL, 0, 0}));
    case BS_HATCHED:
      return CreateHatchBrush(int(plbrush->lbHatch), plbrush->lbColor);
    case BS_PATTERN:
    case BS_PATTERN8X8:
      return CreatePatternBrush(reinterpret_cast<HBITMAP>(plbrush->lbHatch));
    case BS_DIBPATTERN:
      return CreateDIBPatternBrush(reinterpret_cast<HGLOBAL>(plbrush->lbHatch), plbrush->lbColor);
    case BS_DIBPATTERNPT:
    case BS_DIBPATTERN8X8:
      return CreateDIBPatternBrushPt(reinterpret_cast<const void *>(plbrush->lbHatch), plbrush->lbColor);
    default:
      return Fail(ERROR_INVALID_PARAMETER, nullptr);
  }
}

// The brush origin is in device coordinates.
WINGDIAPI BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc) return FALSE;
  if (lppt) *lppt = dc->State().brushOrg;
  dc->State().brushOrg = {x, y};
  return TRUE;
}

WINGDIAPI BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT lppt) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc || !lppt) return FALSE;
  *lppt = dc->State().brushOrg;
  return TRUE;
}

}  // extern "C"
