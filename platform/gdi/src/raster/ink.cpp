// Colours and brushes made ready for a surface.

#include <algorithm>
#include <cstring>

#include "quiv/gdi/dib.h"
#include "quiv/gdi/raster.h"

namespace quiv::gdi {

namespace {

// Writes pixel p at x across a packed row (any depth).
void FillRow(std::vector<BYTE> &row, int width, int bpp, const std::function<Pixel(int)> &pixelAt) {
  row.assign((size_t(width) * bpp + 7) / 8 + 8, 0);
  for (int x = 0; x < width; ++x) WritePixel(row.data(), x, bpp, pixelAt(x));
}

// One pixel across a whole row: the first few written, then copied on in
// doubling runs (a row of the page is built for every drawing call).
void FillSolidRow(std::vector<BYTE> &row, int width, int bpp, Pixel pixel) {
  const size_t bytes = (size_t(width) * bpp + 7) / 8 + 8;
  row.assign(bytes, 0);
  // Enough whole pixels to make a repeating unit of whole bytes.
  const size_t unitPixels = bpp >= 8 ? 1 : size_t(8 / bpp);
  const size_t unitBytes = bpp >= 8 ? size_t(bpp / 8) : 1;
  for (size_t x = 0; x < unitPixels; ++x) WritePixel(row.data(), int(x), bpp, pixel);
  size_t filled = unitBytes;
  while (filled < bytes) {
    const size_t n = std::min(filled, bytes - filled);
    memcpy(row.data() + filled, row.data(), n);
    filled += n;
  }
}

int Wrap(int v, int n) {
  int m = v % n;
  return m < 0 ? m + n : m;
}

}  // namespace

Ink Ink::Solid(const Surface &surface, Pixel pixel) {
  Ink ink;
  ink.solid_ = true;
  ink.surfaceWidth_ = surface.Width();
  ink.bpp_ = surface.BitsPerPixel();
  ink.pixels_ = {pixel & surface.Format().ValueMask()};
  return ink;
}

Ink Ink::Pattern(const Surface &surface, int width, int height, std::vector<Pixel> pixels, POINT origin) {
  Ink ink;
  ink.solid_ = false;
  ink.surfaceWidth_ = surface.Width();
  ink.bpp_ = surface.BitsPerPixel();
  ink.width_ = width > 0 ? width : 1;
  ink.height_ = height > 0 ? height : 1;
  ink.origin_ = origin;
  ink.pixels_ = std::move(pixels);
  ink.pixels_.resize(size_t(ink.width_) * size_t(ink.height_), 0);
  return ink;
}

Ink Ink::MaskedPattern(const Surface &surface, int width, int height, std::vector<Pixel> pixels, std::vector<BYTE> mask,
                       POINT origin) {
  Ink ink = Pattern(surface, width, height, std::move(pixels), origin);
  ink.mask_ = std::move(mask);
  ink.mask_.resize(ink.pixels_.size(), 0);
  return ink;
}

Pixel Ink::At(int x, int y) const {
  if (solid_) return pixels_[0];
  return pixels_[size_t(Wrap(y - origin_.y, height_)) * size_t(width_) + size_t(Wrap(x - origin_.x, width_))];
}

const BYTE *Ink::Row(int y) {
  int tileRow = solid_ ? 0 : Wrap(y - origin_.y, height_);
  if (rows_.empty()) rows_.resize(size_t(solid_ ? 1 : height_));
  std::vector<BYTE> &row = rows_[size_t(tileRow)];
  if (row.empty()) {
    if (solid_) {
      FillSolidRow(row, surfaceWidth_, bpp_, pixels_[0]);
    } else {
      const Pixel *line = &pixels_[size_t(tileRow) * size_t(width_)];
      int w = width_, ox = origin_.x;
      FillRow(row, surfaceWidth_, bpp_, [line, w, ox](int x) { return line[Wrap(x - ox, w)]; });
    }
  }
  return row.data();
}

const BYTE *Ink::MaskRow(int y) {
  int tileRow = Wrap(y - origin_.y, height_);
  if (maskRows_.empty()) maskRows_.resize(size_t(height_));
  std::vector<BYTE> &row = maskRows_[size_t(tileRow)];
  if (row.empty()) {
    const BYTE *line = &mask_[size_t(tileRow) * size_t(width_)];
    int w = width_, ox = origin_.x;
    Pixel all = bpp_ >= 32 ? 0xFFFFFFFFu : (1u << bpp_) - 1;
    FillRow(row, surfaceWidth_, bpp_, [line, w, ox, all](int x) { return line[Wrap(x - ox, w)] ? all : 0; });
  }
  return row.data();
}

COLORREF ResolveColour(DeviceContext &dc, COLORREF colour) {
  switch (colour >> 24) {
    case 0x01: {  // PALETTEINDEX
      std::vector<PALETTEENTRY> palette = PaletteOf(&dc);
      WORD index = WORD(colour);
      if (palette.empty()) return RGB(0, 0, 0);
      const PALETTEENTRY &e = palette[index < palette.size() ? index : 0];
      return RGB(e.peRed, e.peGreen, e.peBlue);
    }
    default:  // RGB and PALETTERGB: the colour itself on a true-colour device
      return colour & 0x00FFFFFF;
  }
}

Pixel ColourToPixel(DeviceContext &dc, const Surface &surface, COLORREF colour) {
  return surface.Format().FromColour(ResolveColour(dc, colour));
}

Pixel InkPixel(DeviceContext &dc, const Surface &surface, COLORREF colour) {
  const std::vector<RGBQUAD> &table = surface.Format().Colours();
  if (surface.IsDeviceMonochrome() || !surface.Format().IsIndexed() || table.size() != 2)
    return ColourToPixel(dc, surface, colour);
  const COLORREF rgb = ResolveColour(dc, colour) & 0xFFFFFF;
  for (Pixel i = 0; i < 2; ++i)
    if (RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue) == rgb) return i;
  const Pixel background = ColourToPixel(dc, surface, dc.State().bkColor);
  return rgb == (ResolveColour(dc, dc.State().bkColor) & 0xFFFFFF) ? background : 1 - background;
}

COLORREF PixelToColour(const Surface &surface, Pixel pixel) { return surface.Format().ToColour(pixel); }

namespace {

// The 8x8 hatch patterns: bit 7 - x of row y set where the hatch draws.
const BYTE kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

// A solid colour on a monochrome device bitmap: an 8x8 ordered dither of
// its grey. A pixel is white where the grey reaches its threshold.
const BYTE kDitherThresholds[8][8] = {
    {254, 126, 222, 94, 246, 118, 214, 86}, {62, 190, 30, 158, 54, 182, 22, 150},   {206, 78, 238, 110, 198, 70, 230, 102},
    {14, 142, 46, 174, 6, 134, 38, 166},    {242, 114, 210, 82, 250, 122, 218, 90}, {50, 178, 18, 146, 58, 186, 26, 154},
    {194, 66, 226, 98, 202, 74, 234, 106},  {2, 130, 34, 162, 10, 138, 42, 170},
};

Ink DitheredSolid(const Surface &surface, COLORREF colour, POINT origin) {
  const int grey = (GetRValue(colour) * 30 + GetGValue(colour) * 59 + GetBValue(colour) * 11) / 100;
  const Pixel black = surface.Format().FromColour(RGB(0, 0, 0)), white = surface.Format().FromColour(RGB(255, 255, 255));
  if (grey < kDitherThresholds[7][0]) return Ink::Solid(surface, black);
  if (grey >= kDitherThresholds[0][0]) return Ink::Solid(surface, white);
  std::vector<Pixel> pixels(64);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) pixels[size_t(y * 8 + x)] = grey >= kDitherThresholds[y][x] ? white : black;
  return Ink::Pattern(surface, 8, 8, std::move(pixels), origin);
}

}  // namespace

BYTE HatchRow(UINT hatch, int y) { return kHatches[hatch > HS_DIAGCROSS ? HS_HORIZONTAL : hatch][y & 7]; }

std::optional<Ink> RealizeBrush(DeviceContext &dc, const BrushObject &brush) {
  Surface *surface = dc.Target();
  if (!surface) return std::nullopt;
  const DcState &state = dc.State();
  POINT origin{state.brushOrg.x + dc.TargetOrigin().x, state.brushOrg.y + dc.TargetOrigin().y};
  switch (brush.Style()) {
    case BS_SOLID: {
      COLORREF colour = brush.IsDcBrush() ? state.dcBrushColor : brush.Colour();
      if (surface->IsDeviceMonochrome()) return DitheredSolid(*surface, ResolveColour(dc, colour), origin);
      return Ink::Solid(*surface, InkPixel(dc, *surface, colour));
    }
    case BS_HATCHED: {
      UINT hatch = UINT(brush.Log().lbHatch);
      if (hatch > HS_DIAGCROSS) hatch = HS_HORIZONTAL;
      Pixel line = InkPixel(dc, *surface, brush.Colour());
      Pixel gap = InkPixel(dc, *surface, state.bkColor);
      std::vector<Pixel> pixels(64);
      std::vector<BYTE> mask(64);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          bool on = kHatches[hatch][y] >> (7 - x) & 1;
          pixels[size_t(y * 8 + x)] = on ? line : gap;
          mask[size_t(y * 8 + x)] = on;
        }
      if (state.bkMode == TRANSPARENT) return Ink::MaskedPattern(*surface, 8, 8, std::move(pixels), std::move(mask), origin);
      return Ink::Pattern(*surface, 8, 8, std::move(pixels), origin);
    }
    case BS_PATTERN:
    case BS_PATTERN8X8:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT:
    case BS_DIBPATTERN8X8: {
      const BrushObject::Tile &tile = brush.PatternTile();
      if (tile.width <= 0 || tile.height <= 0) return std::nullopt;
      std::vector<Pixel> pixels(tile.colours.size());
      Pixel text = ColourToPixel(dc, *surface, state.textColor), back = ColourToPixel(dc, *surface, state.bkColor);
      std::vector<PALETTEENTRY> palette;
      if (tile.paletteIndexes) palette = PaletteOf(&dc);
      for (size_t i = 0; i < pixels.size(); ++i) {
        COLORREF c = tile.colours[i];
        if (tile.monochrome) {
          pixels[i] = c ? back : text;
        } else if (tile.paletteIndexes) {
          const PALETTEENTRY &e = palette.empty() ? PALETTEENTRY{0, 0, 0, 0} : palette[c % palette.size()];
          pixels[i] = surface->Format().FromColour(RGB(e.peRed, e.peGreen, e.peBlue));
        } else {
          pixels[i] = surface->Format().FromColour(c);
        }
      }
      return Ink::Pattern(*surface, tile.width, tile.height, std::move(pixels), origin);
    }
    default:  // BS_NULL
      return std::nullopt;
  }
}

}  // namespace quiv::gdi
