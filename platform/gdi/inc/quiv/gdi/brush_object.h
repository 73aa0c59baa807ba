// Brushes and pens as GDI objects: what they were made from, as GetObject
// answers it. Drawing realises them for a surface (raster.h: Ink).
#pragma once

#include <windows.h>

#include <vector>

#include "quiv/gdi/objects.h"
#include "quiv/gdi/surface.h"

namespace quiv::gdi {

class QUIV_INTERNAL BrushObject : public GdiObject {
 public:
  explicit BrushObject(const LOGBRUSH &logBrush) : GdiObject(OBJ_BRUSH), log_(logBrush) {}

  const LOGBRUSH &Log() const { return log_; }
  UINT Style() const { return log_.lbStyle; }
  COLORREF Colour() const { return log_.lbColor; }

  // The tile of a pattern brush (BS_PATTERN, BS_DIBPATTERN*): its pixels as
  // colours, top row first, or (monochrome pattern bitmaps) as 0/1 bits
  // that drawing shows in the DC's text and background colours.
  struct Tile {
    int width = 0;
    int height = 0;
    bool monochrome = false;
    std::vector<COLORREF> colours;  // width * height, colour or 0/1
    // DIB_PAL_COLORS tiles: indexes into the DC's palette, mapped at draw.
    bool paletteIndexes = false;
  };
  const Tile &PatternTile() const { return tile_; }
  void SetTile(Tile tile) { tile_ = std::move(tile); }
  // The DC_BRUSH stock brush takes the DC's brush colour.
  bool IsDcBrush() const { return dcBrush_; }
  void MarkDcBrush() { dcBrush_ = true; }

  int GetObjectData(int size, void *buffer, bool wide) const override;
  HGDIOBJ SelectInto(DeviceContext &dc, HGDIOBJ self) override;

 private:
  LOGBRUSH log_;
  Tile tile_;
  bool dcBrush_ = false;
};

class QUIV_INTERNAL PenObject : public GdiObject {
 public:
  // A pen of CreatePen / CreatePenIndirect (OBJ_PEN).
  explicit PenObject(const LOGPEN &logPen);
  // A pen of ExtCreatePen (OBJ_EXTPEN).
  PenObject(DWORD style, DWORD width, const LOGBRUSH &brush, std::vector<DWORD> styleEntries);

  bool IsExtended() const { return Type() == OBJ_EXTPEN; }
  DWORD Style() const { return style_; }  // PS_* with the type, cap and join bits
  UINT LineStyle() const { return style_ & PS_STYLE_MASK; }
  bool IsGeometric() const { return (style_ & PS_TYPE_MASK) == PS_GEOMETRIC; }
  DWORD Width() const { return width_; }  // logical units
  COLORREF Colour() const { return brush_.lbColor; }
  const LOGBRUSH &Brush() const { return brush_; }
  const std::vector<DWORD> &StyleEntries() const { return styleEntries_; }
  // A geometric pen's brush when it is not solid (hatch, pattern): what
  // its wide lines are filled with, its tile copied when the pen was made.
  const std::shared_ptr<BrushObject> &FillBrush() const { return fillBrush_; }
  void SetFillBrush(std::shared_ptr<BrushObject> brush) { fillBrush_ = std::move(brush); }
  // A cosmetic user style counted in pixels rather than style units (the
  // engine's pens, made from a device's style steps).
  bool StyleInPixels() const { return styleInPixels_; }
  void MarkStyleInPixels() { styleInPixels_ = true; }
  bool IsDcPen() const { return dcPen_; }
  void MarkDcPen() { dcPen_ = true; }

  int GetObjectData(int size, void *buffer, bool wide) const override;
  HGDIOBJ SelectInto(DeviceContext &dc, HGDIOBJ self) override;

 private:
  DWORD style_;
  DWORD width_;
  LOGBRUSH brush_;
  std::vector<DWORD> styleEntries_;
  std::shared_ptr<BrushObject> fillBrush_;
  bool styleInPixels_ = false;
  bool dcPen_ = false;
};

class QUIV_INTERNAL PaletteObject : public GdiObject {
 public:
  explicit PaletteObject(std::vector<PALETTEENTRY> entries) : GdiObject(OBJ_PAL), entries_(std::move(entries)) {}

  std::vector<PALETTEENTRY> &Entries() { return entries_; }
  const std::vector<PALETTEENTRY> &Entries() const { return entries_; }
  // The entry nearest a colour (smallest sum of squared channel differences).
  UINT Nearest(COLORREF colour) const;

  int GetObjectData(int size, void *buffer, bool wide) const override;

 private:
  std::vector<PALETTEENTRY> entries_;
};

using BrushRef = std::shared_ptr<BrushObject>;
using PenRef = std::shared_ptr<PenObject>;
using PaletteRef = std::shared_ptr<PaletteObject>;

}  // namespace quiv::gdi
