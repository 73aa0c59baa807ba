// Creating bitmaps: CreateBitmap, CreateBitmapIndirect,
// CreateCompatibleBitmap, CreateDIBSection; GetBitmapBits, SetBitmapBits,
// the bitmap dimension and the DIB colour table.

#include <cstdlib>
#include <cstring>

#include "quiv/gdi/bitmap_object.h"
#include "quiv/gdi/device_context.h"
#include "quiv/gdi/dib.h"

#include "quiv/kernel/errors.h"

using quiv::Fail;
namespace quiv::gdi {
namespace {

// The colours of a device-dependent bitmap of a depth: black and white,
// the 16 VGA colours, or the default palette's colours spread over the
// 256 entries.
PixelFormat DeviceFormat(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
      return PixelFormat::Monochrome();
    case 4:
    case 8: {
      std::vector<RGBQUAD> colours;
      std::vector<PALETTEENTRY> palette = PaletteOf(nullptr);
      size_t count = size_t(1) << bitsPerPixel;
      colours.assign(count, RGBQUAD{0, 0, 0, 0});
      // The first ten entries at the start, the last ten at the end, as
      // the system palette has them.
      for (size_t i = 0; i < 10 && i < palette.size(); ++i) {
        colours[i] = {palette[i].peBlue, palette[i].peGreen, palette[i].peRed, 0};
        const PALETTEENTRY &high = palette[palette.size() - 10 + i];
        colours[count - 10 + i] = {high.peBlue, high.peGreen, high.peRed, 0};
      }
      if (bitsPerPixel == 4) {
        // 16 colours: the VGA set.
        static const BYTE kVga[16][3] = {
            {0, 0, 0},       {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
            {192, 192, 192}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        for (size_t i = 0; i < 16; ++i) colours[i] = {kVga[i][2], kVga[i][1], kVga[i][0], 0};
      }
      return PixelFormat::Indexed(bitsPerPixel, std::move(colours));
    }
    case 16:
      return PixelFormat::Rgb555();
    case 24:
      return PixelFormat::Rgb24();
    default:
      return PixelFormat::Rgb32();
  }
}

// The depth GDI gives a device-dependent bitmap asked for with `bits`
// bits per pixel; 0 for one it refuses.
int DeviceDepth(UINT bits) {
  if (bits == 1) return 1;
  if (bits <= 4) return 4;
  if (bits <= 8) return 8;
  if (bits <= 16) return 16;
  if (bits <= 24) return 24;
  if (bits <= 32) return 32;
  return 0;
}

}  // namespace

HBITMAP CreateDeviceBitmap(int width, int height, int bitsPerPixel, const void *bits) {
  auto bitmap = std::make_shared<BitmapObject>(width, height, DeviceFormat(bitsPerPixel));
  if (bits) {
    Surface &s = bitmap->Pixels();
    size_t rowBytes = size_t(Surface::DdbStride(width, bitsPerPixel));
    for (int y = 0; y < height; ++y) memcpy(s.Row(y), static_cast<const BYTE *>(bits) + size_t(y) * rowBytes, rowBytes);
  }
  return static_cast<HBITMAP>(InsertObject(std::move(bitmap)));
}

HBITMAP CreateFormatBitmap(int width, int height, const PixelFormat &format) {
  if (width == 0 || height == 0) return StockBitmap();
  auto bitmap = std::make_shared<BitmapObject>(width, height, format);
  return static_cast<HBITMAP>(InsertObject(std::move(bitmap)));
}

}  // namespace quiv::gdi

using namespace quiv::gdi;

extern "C" {

WINGDIAPI HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void *lpBits) {
  if (nWidth < 0 || nHeight < 0 || nPlanes > 32 || nBitCount > 32) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  if (nWidth == 0 || nHeight == 0) return StockBitmap();
  int depth = DeviceDepth(nPlanes * nBitCount);
  if (!depth || uint64_t(Surface::DdbStride(nWidth, depth)) * uint64_t(nHeight) > (uint64_t(1) << 31))
    return Fail(ERROR_INVALID_PARAMETER, nullptr);
  return CreateDeviceBitmap(nWidth, nHeight, depth, lpBits);
}

WINGDIAPI HBITMAP WINAPI CreateBitmapIndirect(const BITMAP *pbm) {
  if (!pbm) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  return CreateBitmap(pbm->bmWidth, pbm->bmHeight, pbm->bmPlanes, pbm->bmBitsPixel, pbm->bmBits);
}

// Compatible with the DC: a memory DC gives its selected bitmap's format
// (monochrome while it holds its stock bitmap), any other DC its device's.
WINGDIAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc) return nullptr;
  if (cx < 0 || cy < 0 || uint64_t(cx) * uint64_t(cy) > (uint64_t(1) << 29)) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  if (dc->Kind() == DcKind::kMemory && dc->Target()) return CreateFormatBitmap(cx, cy, dc->Target()->Format());
  return CreateFormatBitmap(cx, cy, DeviceFormat(dc->GetCap(BITSPIXEL) * dc->GetCap(PLANES)));
}

WINGDIAPI HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO *pbmi, UINT usage, void **ppvBits, HANDLE hSection,
                                          DWORD offset) {
  if (ppvBits) *ppvBits = nullptr;
  DeviceContextRef dc;
  if (hdc && !(dc = FindDC(hdc))) return nullptr;
  DibLayout layout;
  if (!ReadDibLayout(pbmi, usage, dc.get(), &layout)) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  std::shared_ptr<void> memory;
  BYTE *bits = nullptr;
  if (hSection) {
    void *view = MapViewOfFile(hSection, FILE_MAP_ALL_ACCESS, 0, offset, 0);
    if (!view) return nullptr;
    memory = std::shared_ptr<void>(view, [](void *p) { UnmapViewOfFile(p); });
    bits = static_cast<BYTE *>(view);
  } else {
    void *block = calloc(1, layout.imageSize);
    if (!block) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    memory = std::shared_ptr<void>(block, free);
    bits = static_cast<BYTE *>(block);
  }
  auto surface = std::make_shared<Surface>(layout.width, layout.height, layout.format, bits, int(layout.stride), !layout.topDown);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = layout.width;
  header.biHeight = layout.topDown ? -layout.height : layout.height;
  header.biPlanes = 1;
  header.biBitCount = WORD(layout.bitsPerPixel);
  header.biCompression = layout.compression;
  header.biSizeImage = DWORD(layout.imageSize);
  if (pbmi->bmiHeader.biSize >= sizeof(BITMAPINFOHEADER)) {
    header.biXPelsPerMeter = pbmi->bmiHeader.biXPelsPerMeter;
    header.biYPelsPerMeter = pbmi->bmiHeader.biYPelsPerMeter;
    header.biClrUsed = pbmi->bmiHeader.biClrUsed;
    header.biClrImportant = pbmi->bmiHeader.biClrImportant;
  }
  DWORD masks[3] = {0, 0, 0};
  if (layout.compression == BI_BITFIELDS) memcpy(masks, layout.masks, sizeof masks);
  auto bitmap = std::make_shared<BitmapObject>(std::move(surface), header, masks, hSection, offset, memory);
  HBITMAP handle = static_cast<HBITMAP>(InsertObject(std::move(bitmap)));
  if (handle && ppvBits) *ppvBits = bits;
  return handle;
}

// The bits of a device-dependent bitmap, rows of 16-bit words top row
// first; with lpvBits null, the size they take.
WINGDIAPI LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits) {
  auto bitmap = ReferenceObjectAs<BitmapObject>(hbit);
  if (!bitmap) return 0;
  Surface &s = bitmap->Pixels();
  size_t rowBytes = size_t(Surface::DdbStride(s.Width(), s.BitsPerPixel()));
  size_t total = rowBytes * size_t(s.Height());
  if (!lpvBits) return LONG(total);
  if (cb <= 0) return 0;
  size_t wanted = size_t(cb) < total ? size_t(cb) : total;
  BYTE *out = static_cast<BYTE *>(lpvBits);
  for (size_t done = 0, y = 0; done < wanted; ++y) {
    size_t n = wanted - done < rowBytes ? wanted - done : rowBytes;
    memcpy(out + done, s.Row(int(y)), n);
    done += n;
  }
  return LONG(wanted);
}

WINGDIAPI LONG WINAPI SetBitmapBits(HBITMAP hbm, DWORD cb, const void *pvBits) {
  auto bitmap = ReferenceObjectAs<BitmapObject>(hbm);
  if (!bitmap || !pvBits || bitmap->IsStock()) return 0;
  Surface &s = bitmap->Pixels();
  size_t rowBytes = size_t(Surface::DdbStride(s.Width(), s.BitsPerPixel()));
  size_t total = rowBytes * size_t(s.Height());
  size_t wanted = size_t(cb) < total ? size_t(cb) : total;
  const BYTE *in = static_cast<const BYTE *>(pvBits);
  for (size_t done = 0, y = 0; done < wanted; ++y) {
    size_t n = wanted - done < rowBytes ? wanted - done : rowBytes;
    memcpy(s.Row(int(y)), in + done, n);
    done += n;
  }
  return LONG(wanted);
}

WINGDIAPI BOOL WINAPI SetBitmapDimensionEx(HBITMAP hbm, int w, int h, LPSIZE lpsz) {
  auto bitmap = ReferenceObjectAs<BitmapObject>(hbm);
  if (!bitmap) return FALSE;
  if (lpsz) *lpsz = bitmap->Dimension();
  bitmap->SetDimension({w, h});
  return TRUE;
}

WINGDIAPI BOOL WINAPI GetBitmapDimensionEx(HBITMAP hbit, LPSIZE lpsize) {
  auto bitmap = ReferenceObjectAs<BitmapObject>(hbit);
  if (!bitmap || !lpsize) return FALSE;
  *lpsize = bitmap->Dimension();
  return TRUE;
}

// The colour table of the DIB section selected into a memory DC.
WINGDIAPI UINT WINAPI GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD *prgbq) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc || !prgbq) return 0;
  auto *bitmap = dc->State().bitmap.As<BitmapObject>();
  if (!bitmap || !bitmap->IsDibSection() || !bitmap->Pixels().Format().IsIndexed()) return 0;
  const std::vector<RGBQUAD> &colours = bitmap->Pixels().Format().Colours();
  UINT n = 0;
  for (; n < cEntries && iStart + n < colours.size(); ++n) prgbq[n] = colours[iStart + n];
  return n;
}

WINGDIAPI UINT WINAPI SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD *prgbq) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc || !prgbq) return 0;
  auto *bitmap = dc->State().bitmap.As<BitmapObject>();
  if (!bitmap || !bitmap->IsDibSection() || !bitmap->Pixels().Format().IsIndexed()) return 0;
  std::vector<RGBQUAD> &colours = bitmap->Pixels().Format().Colours();
  UINT n = 0;
  for (; n < cEntries && iStart + n < colours.size(); ++n)
    colours[iStart + n] = {prgbq[n].rgbBlue, prgbq[n].rgbGreen, prgbq[n].rgbRed, 0};
  return n;
}

}  // extern "C"
