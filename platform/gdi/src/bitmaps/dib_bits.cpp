// DIB transfers: SetDIBits, GetDIBits, SetDIBitsToDevice, StretchDIBits,
// CreateDIBitmap. A program's DIB becomes a surface over its own bits
// (read in place, never copied) and goes through the blit engine.

#include <algorithm>
#include <cstring>

#include "quiv/gdi/bitmap_object.h"
#include "quiv/gdi/blit.h"
#include "quiv/gdi/dib.h"
#include "quiv/gdi/raster.h"

#include "quiv/kernel/errors.h"

using quiv::Fail;
namespace quiv::gdi {

HBITMAP CreateFormatBitmap(int width, int height, const PixelFormat &format);

namespace {

// A surface over `lines` rows of a program's DIB bits.
SurfaceRef DibSurface(const DibLayout &layout, const void *bits, int lines) {
  return std::make_shared<Surface>(layout.width, lines, layout.format, const_cast<BYTE *>(static_cast<const BYTE *>(bits)),
                                   int(layout.stride), !layout.topDown);
}

// A DC of our own over a bitmap's surface, for the DIB calls that write
// into a bitmap rather than through a DC.
std::shared_ptr<DeviceContext> SurfaceDC(const SurfaceRef &surface) {
  auto dc = std::make_shared<DeviceContext>(DcKind::kMemory, ScreenCaps());
  dc->SetTarget(surface);
  return dc;
}

// The default colour table GetDIBits gives a depth: black and white, the 16
// VGA colours, or the 256 of the default palette spread as the system
// palette has them (the surface of a device bitmap of that depth).
std::vector<RGBQUAD> DefaultColours(int bpp) {
  HBITMAP probe = CreateBitmap(1, 1, 1, UINT(bpp), nullptr);
  auto bitmap = ReferenceObjectAs<BitmapObject>(probe);
  std::vector<RGBQUAD> colours = bitmap ? bitmap->Pixels().Format().Colours() : std::vector<RGBQUAD>{};
  DeleteObject(probe);
  return colours;
}

}  // namespace
}  // namespace quiv::gdi

using namespace quiv::gdi;

extern "C" {

// Scan line s of a bottom-up DIB is the bitmap's row height - 1 - s; of a
// top-down DIB, row s.
WINGDIAPI int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void *lpBits, const BITMAPINFO *lpbmi,
                               UINT ColorUse) {
  DeviceContextRef dc;
  if (hdc) dc = FindDC(hdc);
  auto bitmap = ReferenceObjectAs<BitmapObject>(hbm);
  DibLayout layout;
  if (!bitmap || !lpBits || bitmap->IsStock() || !ReadDibLayout(lpbmi, ColorUse, dc.get(), &layout))
    return Fail(ERROR_INVALID_PARAMETER, 0);
  Surface &target = bitmap->Pixels();
  int height = target.Height();
  int first = int(std::min<UINT>(start, UINT(layout.height)));
  int lines = int(std::min<UINT>(cLines, UINT(layout.height - first)));
  if (lines <= 0) return 0;
  SurfaceRef source = DibSurface(layout, lpBits, lines);
  auto tmp = SurfaceDC(bitmap->PixelsRef());
  BlitRequest req;
  req.rop3 = 0xCC;
  req.width = std::min(layout.width, target.Width());
  req.height = lines;
  req.x = 0;
  // The band's top row in the bitmap.
  req.y = layout.topDown ? first : height - first - lines;
  req.source.surface = source.get();
  req.source.width = req.width;
  req.source.height = lines;
  req.source.byColour = true;
  RunBlit(*tmp, req);
  return lines;
}

WINGDIAPI int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage) {
  DeviceContextRef dc = FindDC(hdc);
  auto bitmap = ReferenceObjectAs<BitmapObject>(hbm);
  if (!dc || !bitmap || !lpbmi || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return Fail(ERROR_INVALID_PARAMETER, 0);
  Surface &surface = bitmap->Pixels();
  BITMAPINFOHEADER &h = lpbmi->bmiHeader;
  // A header with no depth asks for the bitmap's own description.
  if (h.biBitCount == 0) {
    h.biWidth = surface.Width();
    h.biHeight = surface.Height();
    h.biPlanes = 1;
    h.biBitCount = WORD(surface.BitsPerPixel());
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(Surface::DibStride(surface.Width(), surface.BitsPerPixel()) * surface.Height());
    h.biXPelsPerMeter = h.biYPelsPerMeter = 0;
    h.biClrUsed = h.biClrImportant = 0;
    if (!lpvBits) return 1;
  }
  DibLayout layout;
  if (!ReadDibLayout(lpbmi, DIB_RGB_COLORS, nullptr, &layout)) return Fail(ERROR_INVALID_PARAMETER, 0);
  // The colour table of an indexed depth: the bitmap's own when it has
  // that depth, else the depth's default.
  if (layout.bitsPerPixel <= 8) {
    std::vector<RGBQUAD> colours = surface.BitsPerPixel() == layout.bitsPerPixel && surface.Format().IsIndexed()
                                       ? surface.Format().Colours()
                                       : DefaultColours(layout.bitsPerPixel);
    BYTE *table = reinterpret_cast<BYTE *>(lpbmi) + h.biSize;
    size_t count = size_t(1) << layout.bitsPerPixel;
    for (size_t i = 0; i < count; ++i) {
      if (usage == DIB_PAL_COLORS) {
        WORD index = WORD(i);
        memcpy(table + 2 * i, &index, sizeof index);
      } else {
        RGBQUAD q = i < colours.size() ? colours[i] : RGBQUAD{0, 0, 0, 0};
        memcpy(table + 4 * i, &q, sizeof q);
      }
    }
    layout.format = PixelFormat::Indexed(layout.bitsPerPixel, colours);
  }
  h.biSizeImage = DWORD(layout.imageSize);
  if (!lpvBits) return 1;
  int first = int(std::min<UINT>(start, UINT(layout.height)));
  int lines = int(std::min<UINT>(cLines, UINT(layout.height - first)));
  if (lines <= 0) return 0;
  // Whole rows, their padding included, are written.
  memset(lpvBits, 0, layout.stride * size_t(lines));
  auto out = std::make_shared<Surface>(layout.width, lines, layout.format, static_cast<BYTE *>(lpvBits), int(layout.stride),
                                       !layout.topDown);
  auto tmp = SurfaceDC(out);
  BlitRequest req;
  req.rop3 = 0xCC;
  req.width = std::min(layout.width, surface.Width());
  req.height = lines;
  req.source.surface = &surface;
  req.source.x = 0;
  req.source.y = layout.topDown ? first : surface.Height() - first - lines;
  req.source.width = req.width;
  req.source.height = lines;
  req.source.byColour = true;
  RunBlit(*tmp, req);
  return lines;
}

// The DIB's origin is its bottom-left corner for a bottom-up DIB: ySrc and
// the band of scan lines given count from the bottom.
WINGDIAPI int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                                       UINT cLines, const void *lpvBits, const BITMAPINFO *lpbmi, UINT ColorUse) {
  DeviceContextRef dc = FindDC(hdc);
  DibLayout layout;
  if (!dc || !lpvBits || !ReadDibLayout(lpbmi, ColorUse, dc.get(), &layout)) return Fail(ERROR_INVALID_PARAMETER, 0);
  int lines = int(std::min<UINT>(cLines, UINT(layout.height)));
  if (lines <= 0 || w == 0 || h == 0) return 0;
  SurfaceRef band = DibSurface(layout, lpvBits, lines);
  // Source rows as top-based rows of the band.
  int rows = int(h), top;
  if (layout.topDown) {
    top = ySrc - int(StartScan);
  } else {
    // Scan line s (from the bottom) is band row lines - 1 - (s - StartScan).
    top = lines - 1 - (ySrc + rows - 1 - int(StartScan));
  }
  BlitRequest req;
  req.rop3 = 0xCC;
  POINT origin = dc->ToDevice({xDest, yDest});
  req.x = origin.x;
  req.y = origin.y;
  req.width = int(w);
  req.height = rows;
  req.source.surface = band.get();
  req.source.x = xSrc;
  req.source.y = top;
  req.source.width = int(w);
  req.source.height = rows;
  req.source.byColour = true;
  RunBlit(*dc, req);
  return lines;
}

WINGDIAPI int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                                   int SrcHeight, const void *lpBits, const BITMAPINFO *lpbmi, UINT iUsage, DWORD rop) {
  DeviceContextRef dc = FindDC(hdc);
  DibLayout layout;
  if (!dc || !ReadDibLayout(lpbmi, iUsage, dc.get(), &layout)) return Fail(ERROR_INVALID_PARAMETER, 0);
  BYTE code = Rop3Code(rop);
  if (RopUsesSource(code) && !lpBits) return 0;
  SurfaceRef source = lpBits ? DibSurface(layout, lpBits, layout.height) : nullptr;
  BlitRequest req;
  req.rop3 = code;
  req.stretchMode = dc->State().stretchMode;
  MapExtent(*dc, xDest, yDest, DestWidth, DestHeight, &req.x, &req.y, &req.width, &req.height);
  req.source.surface = source.get();
  req.source.x = xSrc;
  req.source.width = SrcWidth;
  // A bottom-up DIB's origin is its bottom-left corner: the rectangle is
  // rows ySrc and up, its top row drawn first; a negative height takes rows
  // ySrc and down, its bottom row first (mirrored).
  if (layout.topDown) {
    req.source.y = ySrc;
  } else {
    req.source.y = SrcHeight > 0 ? layout.height - ySrc - SrcHeight : layout.height - 2 - ySrc - SrcHeight;
  }
  req.source.height = SrcHeight;
  req.source.byColour = true;
  if (!RunBlit(*dc, req)) return 0;
  return layout.height;
}

// A device-dependent bitmap compatible with the DC (monochrome for a
// memory DC that still holds its stock bitmap, and without a DC), its
// pixels from the DIB when CBM_INIT asks.
WINGDIAPI HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER *pbmih, DWORD flInit, const void *pjBits,
                                        const BITMAPINFO *pbmi, UINT iUsage) {
  if (!pbmih) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  LONG width = 0, height = 0;
  if (pbmih->biSize == sizeof(BITMAPCOREHEADER)) {
    auto *core = reinterpret_cast<const BITMAPCOREHEADER *>(pbmih);
    width = core->bcWidth, height = core->bcHeight;
  } else if (pbmih->biSize >= sizeof(BITMAPINFOHEADER)) {
    width = pbmih->biWidth, height = pbmih->biHeight < 0 ? -pbmih->biHeight : pbmih->biHeight;
  }
  if (width <= 0 || height <= 0) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  HBITMAP bitmap;
  if (!hdc) {
    bitmap = CreateBitmap(width, height, 1, 1, nullptr);
  } else {
    bitmap = CreateCompatibleBitmap(hdc, width, height);
  }
  if (!bitmap) return nullptr;
  if ((flInit & CBM_INIT) && pjBits && pbmi) SetDIBits(hdc, bitmap, 0, UINT(height), pjBits, pbmi, iUsage);
  return bitmap;
}

}  // extern "C"
