// BitBlt, StretchBlt and MaskBlt between DCs.

#include "quiv/gdi/bitmap_object.h"
#include "quiv/gdi/blit.h"
#include "quiv/gdi/raster.h"

#include "quiv/kernel/errors.h"

using quiv::Fail;
using namespace quiv::gdi;

namespace {

// The source of a DC-to-DC transfer: the source DC's surface, the source
// rectangle through its mapping.
bool SourceOf(HDC hdcSrc, int x, int y, int w, int h, BlitSource *source, DeviceContextRef *holder) {
  // Fails when the handle finds no DC or the DC has no surface; Transfer then reports an invalid
  // handle.
  DeviceContextRef src = FindDC(hdcSrc);
  if (!src || !src->Target()) return false;
  int dx, dy, dw, dh;
  MapExtent(*src, x, y, w, h, &dx, &dy, &dw, &dh);
  source->surface = src->Target();
  source->x = dx + src->TargetOrigin().x;
  source->y = dy + src->TargetOrigin().y;
  // Extents stay signed: a mapping that runs backwards gives a negative size, which RunBlit uses
  // to detect mirroring.
  source->width = dw;
  source->height = dh;
  // When a colour source goes to a monochrome destination, pixels matching this colour become 1
  // and the others 0.
  source->bkColour = ResolveColour(*src, src->State().bkColor);
  *holder = std::move(src);
  return true;
}

BOOL Transfer(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc, int hSrc,
              DWORD rop, bool stretch, const Surface *mask = nullptr, int xMask = 0, int yMask = 0) {
  DeviceContextRef dc = FindDC(hdcDest);
  if (!dc) return FALSE;
  BlitRequest req;
  req.rop3 = Rop3Code(rop);
  // The top byte holds the background operation, used only with a mask: 0xAACC0020 gives 0xAA,
  // which leaves the destination alone.
  req.backRop3 = BYTE(rop >> 24);
  req.mask = mask;
  req.maskX = xMask;
  req.maskY = yMask;
  req.stretchMode = stretch ? dc->State().stretchMode : COLORONCOLOR;
  MapExtent(*dc, xDest, yDest, wDest, hDest, &req.x, &req.y, &req.width, &req.height);
  // Keeps the source DC referenced until RunBlit returns, since the request holds only a bare
  // surface pointer.
  DeviceContextRef holder;
  // An operation without a source, such as PATCOPY, never looks up hdcSrc, so that handle may be
  // null.
  bool needsSource = RopUsesSource(req.rop3) || (mask && RopUsesSource(req.backRop3));
  if (needsSource) {
    if (!SourceOf(hdcSrc, xSrc, ySrc, wSrc, hSrc, &req.source, &holder)) return Fail(ERROR_INVALID_HANDLE);
    // Without stretching the source keeps the destination's device size.
    if (!stretch) {
      req.source.width = req.source.width < 0 ? -std::abs(req.width) : std::abs(req.width);
      req.source.height = req.source.height < 0 ? -std::abs(req.height) : std::abs(req.height);
      // Matching signs prevent mirroring: a source width of -20 against a destination of 10
      // becomes -10 above, then 10 here.
      if ((req.source.width < 0) != (req.width < 0)) req.source.width = -req.source.width;
      if ((req.source.height < 0) != (req.height < 0)) req.source.height = -req.source.height;
    }
  }
  // Also succeeds when nothing is drawn, as with a zero extent or a fully clipped target.
  return RunBlit(*dc, req);
}

}  // namespace

extern "C" {

WINGDIAPI BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  return Transfer(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop & 0x00FFFFFF, false);
}

WINGDIAPI BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                                 int wSrc, int hSrc, DWORD rop) {
  return Transfer(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop & 0x00FFFFFF, true);
}

// The mask is a monochrome bitmap; without one MaskBlt is BitBlt with the
// foreground operation.
WINGDIAPI BOOL WINAPI MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc, int ySrc,
                              HBITMAP hbmMask, int xMask, int yMask, DWORD rop) {
  if (!hbmMask) return BitBlt(hdcDest, xDest, yDest, width, height, hdcSrc, xSrc, ySrc, rop & 0x00FFFFFF);
  // This reference must outlive the Transfer call, which takes a plain pointer to the bitmap's
  // pixels.
  auto mask = ReferenceObjectAs<BitmapObject>(hbmMask);
  if (!mask || mask->Pixels().BitsPerPixel() != 1) return Fail(ERROR_INVALID_PARAMETER);
  // The rop goes in whole to keep its background byte. Mask offsets are unmapped pixels, and
  // positions outside the mask count as 0.
  return Transfer(hdcDest, xDest, yDest, width, height, hdcSrc, xSrc, ySrc, width, height, rop, false, &mask->Pixels(), xMask,
                  yMask);
}

}  // extern "C"
