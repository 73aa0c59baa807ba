// Writing surfaces as PNG files through libpng.

#include "quiv/gdi/png_writer.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "quiv/gdi/bitmap_object.h"
#include "quiv/gdi/device_context.h"

#include "quiv/kernel/errors.h"

using quiv::Fail;
namespace quiv::gdi {

namespace {

// One row as 8-bit red, green, blue.
void RowToRgb(const Surface &surface, int y, std::vector<png_byte> &out) {
  // `out` must already hold three bytes for each pixel of the row; nothing here resizes it.
  const BYTE *row = surface.Row(y);
  const int width = surface.Width(), bpp = surface.BitsPerPixel();
  const PixelFormat &format = surface.Format();
  bool plainBgr =
      bpp == 24 || (bpp == 32 && format.RedMask() == 0xFF0000 && format.GreenMask() == 0xFF00 && format.BlueMask() == 0xFF);
  if (plainBgr) {
    // These formats store blue, green, red, so the bytes are swapped without decoding. A 32-bit
    // pixel 0x00112233 lies in memory as 33 22 11 00 and comes out as 11 22 33; the step of 4
    // skips its last byte.
    const int step = bpp / 8;
    for (int x = 0; x < width; ++x) {
      out[size_t(3 * x)] = row[step * x + 2];
      out[size_t(3 * x + 1)] = row[step * x + 1];
      out[size_t(3 * x + 2)] = row[step * x];
    }
    return;
  }
  for (int x = 0; x < width; ++x) {
    COLORREF c = format.ToColour(ReadPixel(row, x, bpp));
    out[size_t(3 * x)] = GetRValue(c);
    out[size_t(3 * x + 1)] = GetGValue(c);
    out[size_t(3 * x + 2)] = GetBValue(c);
  }
}

}  // namespace

bool WriteSurfacePng(const Surface &surface, const char *path) {
  // PNG has no images of zero width or height. Testing before fopen also keeps an existing file
  // from being truncated for nothing.
  if (!path || surface.Width() <= 0 || surface.Height() <= 0) return false;
  std::unique_ptr<FILE, int (*)(FILE *)> file(fopen(path, "wb"), fclose);
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // Allocated before setjmp, so that a jump back from libpng passes over no vector's construction.
  std::vector<png_byte> row(size_t(surface.Width()) * 3);
  // With no error handler given, libpng reports a failure in any call below by jumping back here,
  // where setjmp then returns nonzero.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, png_uint_32(surface.Width()), png_uint_32(surface.Height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < surface.Height(); ++y) {
    RowToRgb(surface, y, row);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may fail only now, for instance on a full disk; the fclose in the unique_ptr
  // has its result ignored.
  return fflush(file.get()) == 0;
}

bool WritePng(HGDIOBJ bitmapOrDc, const char *path) {
  GdiObjectRef object = ReferenceObject(bitmapOrDc);
  if (auto *bitmap = dynamic_cast<BitmapObject *>(object.get())) return WriteSurfacePng(bitmap->Pixels(), path);
  // A DC is written as the surface it draws on; one without a surface fails like a wrong handle.
  if (auto *dc = dynamic_cast<DeviceContext *>(object.get()); dc && dc->Target()) return WriteSurfacePng(*dc->Target(), path);
  return Fail(ERROR_INVALID_HANDLE, false);
}

}  // namespace quiv::gdi
