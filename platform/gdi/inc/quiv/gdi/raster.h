// The raster: how every drawing call writes pixels. Colours become pixels
// of the target surface (Ink), and a Painter made for one call writes spans,
// rectangles, pixels and monochrome masks through the DC's clip with a
// ternary raster operation. Line, shape and text drawing go through here.
//
// Raster operations act on the bits of the pixels, as GDI's do: a ROP3 is
// the byte of its code (SRCCOPY >> 16 == 0xCC) whose bit (P << 2 | S << 1
// | D) is the result for pattern bit P, source bit S and destination bit D.
// A ROP2 (SetROP2) is the ROP3 that ignores the source: Rop2ToRop3.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "quiv/gdi/brush_object.h"
#include "quiv/gdi/clip.h"
#include "quiv/gdi/device_context.h"
#include "quiv/gdi/surface.h"

namespace quiv::gdi {

inline BYTE Rop3Code(DWORD rop) { return BYTE(rop >> 16); }
QUIV_INTERNAL BYTE Rop2ToRop3(int rop2);
inline bool RopUsesSource(BYTE rop) { return ((rop >> 2) ^ rop) & 0x33; }
inline bool RopUsesPattern(BYTE rop) { return ((rop >> 4) ^ rop) & 0x0F; }
inline bool RopUsesDestination(BYTE rop) { return ((rop >> 1) ^ rop) & 0x55; }

// Applies a ROP3 to `bytes` bytes of a row: d the destination, s the
// source and p the pattern in the destination's format, each at the span's
// first byte (s or p may be null when the operation ignores them). headMask
// and tailMask keep the bits of the first and last byte outside the span
// (pixels narrower than a byte); 0xFF for whole bytes.
QUIV_INTERNAL void ApplyRop(BYTE *d, const BYTE *s, const BYTE *p, size_t bytes, BYTE headMask, BYTE tailMask, BYTE rop3);

// The bytes of a span [x0, x1) of a row of depth bpp: the first byte, the
// count, and the masks of the bits the span owns in its first and last byte.
struct SpanBytes {
  size_t first;
  size_t count;
  BYTE headMask;
  BYTE tailMask;
};
inline SpanBytes SpanOf(int x0, int x1, int bpp) {
  if (bpp >= 8) {
    size_t bytes = size_t(bpp / 8);
    return {size_t(x0) * bytes, size_t(x1 - x0) * bytes, 0xFF, 0xFF};
  }
  size_t bit0 = size_t(x0) * bpp, bit1 = size_t(x1) * bpp;
  size_t first = bit0 / 8, last = (bit1 - 1) / 8;
  BYTE head = BYTE(0xFF >> (bit0 % 8));
  BYTE tail = BYTE(0xFF << ((8 - bit1 % 8) % 8));
  if (first == last) head = tail = BYTE(head & tail);
  return {first, last - first + 1, head, tail};
}

// A colour made ready for one surface: one pixel, or a tile of pixels laid
// on the device from a brush origin. Row(y) is the ink across a whole row
// of the surface in the surface's own packed format, so that the ink for
// any span of row y lies at the span's own byte positions.
class QUIV_INTERNAL Ink {
 public:
  static Ink Solid(const Surface &surface, Pixel pixel);
  // pixels: width * height, top row first; origin: where the tile's (0, 0)
  // falls in surface coordinates.
  static Ink Pattern(const Surface &surface, int width, int height, std::vector<Pixel> pixels, POINT origin);

  // A masked ink draws only where its mask pixels are 1 (transparent
  // hatch gaps); mask: width * height values 0 or 1 like pixels.
  static Ink MaskedPattern(const Surface &surface, int width, int height, std::vector<Pixel> pixels, std::vector<BYTE> mask,
                           POINT origin);

  bool IsSolid() const { return solid_; }
  bool IsMasked() const { return !mask_.empty(); }
  Pixel SolidPixel() const { return pixels_[0]; }
  // The tile's pixel over surface pixel (x, y).
  Pixel At(int x, int y) const;
  const BYTE *Row(int y);
  // For a masked ink: row y of the mask, all bits of a pixel set where the
  // ink draws.
  const BYTE *MaskRow(int y);

 private:
  Ink() = default;
  bool solid_ = true;
  int surfaceWidth_ = 0;
  int bpp_ = 0;
  int width_ = 1;
  int height_ = 1;
  POINT origin_{0, 0};
  std::vector<Pixel> pixels_;
  std::vector<BYTE> mask_;
  std::vector<std::vector<BYTE>> rows_;  // one per tile row, made on first use
  std::vector<std::vector<BYTE>> maskRows_;
};

// The pixel of a COLORREF (RGB, PALETTEINDEX or PALETTERGB) on a DC's
// surface: palette indexes go through the DC's selected palette.
QUIV_INTERNAL COLORREF ResolveColour(DeviceContext &dc, COLORREF colour);
QUIV_INTERNAL Pixel ColourToPixel(DeviceContext &dc, const Surface &surface, COLORREF colour);
// The pixel a pen, brush or text colour draws with. On a two-colour DIB a
// colour of the table keeps its entry, the DC's background colour takes the
// entry nearest it and every other colour the other entry; elsewhere the
// nearest pixel.
QUIV_INTERNAL Pixel InkPixel(DeviceContext &dc, const Surface &surface, COLORREF colour);
// The colour a pixel of the DC's surface shows (GetPixel).
QUIV_INTERNAL COLORREF PixelToColour(const Surface &surface, Pixel pixel);

// The device rectangle of a logical one given by a corner and a signed
// size, normalised (right and bottom excluded).
QUIV_INTERNAL RECT DeviceRectOf(DeviceContext &dc, int x, int y, int w, int h);

// A brush made ready for a DC's surface: nothing for a null brush. The
// pixels of monochrome pattern bitmaps show the DC's text colour (0) and
// background colour (1); hatch lines show the brush colour, and the gaps
// between them the background colour, or nothing at all in TRANSPARENT
// background mode (the ink then has a mask).
QUIV_INTERNAL std::optional<Ink> RealizeBrush(DeviceContext &dc, const BrushObject &brush);
// Row y (0..7) of a hatch style's 8x8 pattern: bit 7 - x set where the
// hatch line passes (HS_HORIZONTAL for styles beyond HS_DIAGCROSS).
QUIV_INTERNAL BYTE HatchRow(UINT hatch, int y);

// Writes into the surface of a DC through its clip. Make one per drawing
// call: it takes the DC's surface, its origin and its clip rectangles.
// Coordinates are the DC's device coordinates.
class QUIV_INTERNAL Painter {
 public:
  explicit Painter(DeviceContext &dc);

  // False for a DC without a surface or with nothing left by its clip.
  bool CanDraw() const { return surface_ && !clip_.empty(); }
  Surface &Target() { return *surface_; }
  // The clip in surface coordinates.
  const RectList &Clip() const { return clip_; }
  POINT Origin() const { return origin_; }

  // Pixels [x0, x1) of row y.
  void FillSpan(int y, int x0, int x1, Ink &ink, BYTE rop3);
  void FillRect(const RECT &rect, Ink &ink, BYTE rop3);
  void PutPixel(int x, int y, Ink &ink, BYTE rop3);
  // The 1 bits of a monochrome bitmap (rows `stride` bytes apart, the high
  // bit first) with the ink, its top left at (x, y): glyphs.
  void FillMask(int x, int y, const BYTE *bits, int stride, int width, int height, Ink &ink, BYTE rop3 = 0xF0);

 private:
  // The clip rectangles that cross row y (surface coordinates).
  template <class Visit>
  void ForEachOnRow(int y, int x0, int x1, Visit visit);

  Surface *surface_ = nullptr;
  POINT origin_{0, 0};
  RectList clip_;
};

}  // namespace quiv::gdi
