// The engine's objects behind the records a driver sees. Each begins with
// the public record (SURFOBJ, CLIPOBJ ...), so the pointer the driver gets
// is the pointer to the whole object; the rest is the engine's own state.
#pragma once

#include <windows.h>
#include <winddi.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "quiv/gdi/clip.h"
#include "quiv/gdi/device_context.h"
#include "quiv/gdi/font_engine.h"
#include "quiv/gdi/path.h"
#include "quiv/gdi/surface.h"
#include "quiv/kernel/export.h"

namespace quiv::ddi {

class Pdev;

// A palette of EngCreatePalette: indexed colours (0x00BBGGRR, red in the
// low byte, as PALETTEENTRY lays them), or bit fields, or RGB/BGR order.
struct QUIV_INTERNAL EnginePalette {
  ULONG mode = PAL_BGR;
  std::vector<ULONG> colours;
  FLONG masks[3] = {0, 0, 0};  // red, green, blue for PAL_BITFIELDS

  // The COLORREF a device colour of this palette shows, and back.
  COLORREF ToColour(ULONG value) const;
  ULONG FromColour(COLORREF colour) const;
};

QUIV_INTERNAL EnginePalette *FindPalette(HPALETTE palette);

// A surface: a bitmap in engine memory or caller memory (STYPE_BITMAP) or
// a device surface the driver draws itself (STYPE_DEVICE).
struct QUIV_INTERNAL EngineSurface {
  SURFOBJ so{};
  // The pixels as the raster sees them, for bitmaps; rows are addressed
  // from the top whatever the memory order.
  gdi::SurfaceRef raster;
  FLONG hooks = 0;
  bool banding = false;
  std::vector<BYTE> own;  // the bits when the engine allocated them
  int locks = 0;

  static EngineSurface *From(SURFOBJ *so) { return reinterpret_cast<EngineSurface *>(so); }
};
static_assert(offsetof(EngineSurface, so) == 0);

// The surface behind a handle, or null.
QUIV_INTERNAL EngineSurface *FindSurface(HSURF surface);
// The pixel format of an engine bitmap format with a device palette (null:
// the format's natural one: black and white, BGR).
QUIV_INTERNAL gdi::PixelFormat FormatOf(ULONG iBitmapFormat, const EnginePalette *palette);
// Bits per pixel of a BMF_ format; 0 for formats without pixels.
QUIV_INTERNAL int BitsOf(ULONG iBitmapFormat);

// A clip region as a driver enumerates it.
struct QUIV_INTERNAL EngineClip {
  CLIPOBJ co{};
  gdi::RectList rects;  // banded, top to bottom, left to right
  // The enumeration CLIPOBJ_cEnumStart set up.
  std::vector<RECTL> order;
  size_t next = 0;
  bool engineMade = false;  // EngCreateClip's, deleted by EngDeleteClip

  static EngineClip *From(CLIPOBJ *co) { return reinterpret_cast<EngineClip *>(co); }
  // Sets the clip to a banded rectangle list: DC_TRIVIAL when it is
  // the whole of `device`, DC_RECT for one rectangle, else DC_COMPLEX.
  void Set(const gdi::RectList &list, const RECT &device);
};
static_assert(offsetof(EngineClip, co) == 0);

// A path in device space, 28.4 fixed point: GDI's path, whose points
// count in sixteenths of a pixel, with PT_ types.
struct QUIV_INTERNAL EnginePath {
  PATHOBJ po{};
  gdi::Path path;

  // PATHOBJ_bEnum's place: the next point of the path to hand out.
  size_t next = 0;
  std::vector<POINTFIX> scratch;
  // The clip-line enumeration.
  struct ClipLines;
  std::shared_ptr<ClipLines> clipLines;

  static EnginePath *From(PATHOBJ *po) { return reinterpret_cast<EnginePath *>(po); }
  // Sets fl and cCurves from the path.
  void Finish();
};
static_assert(offsetof(EnginePath, po) == 0);

// A colour translation from a source palette to the destination's.
struct QUIV_INTERNAL EngineXlate {
  XLATEOBJ xo{};
  std::vector<ULONG> table;  // for an indexed source
  EnginePalette source;
  EnginePalette destination;

  static EngineXlate *From(XLATEOBJ *xo) { return reinterpret_cast<EngineXlate *>(xo); }
  // An identity translation (XO_TRIVIAL).
  static std::unique_ptr<EngineXlate> Trivial();
  // From a source palette to a destination one; a table when the source
  // is indexed.
  static std::unique_ptr<EngineXlate> Between(const EnginePalette &source, const EnginePalette &destination);
  ULONG Translate(ULONG colour) const;
};
static_assert(offsetof(EngineXlate, xo) == 0);

// A transform (XFORMOBJ): x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
struct QUIV_INTERNAL EngineXform {
  XFORMOBJ xo{};
  gdi::Transform transform;

  static EngineXform *From(XFORMOBJ *xo) { return reinterpret_cast<EngineXform *>(xo); }
};
static_assert(offsetof(EngineXform, xo) == 0);

// What a brush is made of, for its realisation.
struct QUIV_INTERNAL BrushSource {
  enum Kind { kSolid, kHatch, kPattern, kNull } kind = kSolid;
  COLORREF colour = 0;         // solid and hatch colour
  ULONG hatch = 0;             // HS_* for kHatch
  COLORREF background = 0;     // hatch gaps, monochrome pattern 1 bits
  COLORREF foreground = 0;     // monochrome pattern 0 bits (the text colour)
  bool transparent = false;    // hatch gaps left alone (TRANSPARENT mode)
  int width = 0, height = 0;   // pattern tile
  std::vector<COLORREF> tile;  // width * height colours, top row first
  bool monochrome = false;     // tile holds 0/1 bits
};

// A brush as a driver sees it. pvRbrush is the driver's realisation,
// made on the first BRUSHOBJ_pvGetRbrush through DrvRealizeBrush.
struct QUIV_INTERNAL EngineBrush {
  BRUSHOBJ bo{};
  BrushSource source;
  Pdev *pdev = nullptr;             // whose DrvRealizeBrush realises it
  EngineSurface *target = nullptr;  // the surface being drawn on
  std::shared_ptr<void> realization;
  bool realizing = false;
  bool realizeFailed = false;

  static EngineBrush *From(BRUSHOBJ *bo) { return reinterpret_cast<EngineBrush *>(bo); }
  // A brush of a source for a device palette: iSolidColor is the device
  // colour of a solid brush, 0xFFFFFFFF for the others.
  void Set(const BrushSource &brush, const EnginePalette &devicePalette);
};
static_assert(offsetof(EngineBrush, bo) == 0);

// A font realisation as a driver sees it (FONTOBJ): one face at one size
// and angle on one device. It lives as long as the printer DC's device, so
// what a driver keeps in pvConsumer stays with it.
struct QUIV_INTERNAL EngineFont {
  FONTOBJ fo{};
  std::shared_ptr<gdi::FontInstance> instance;
  double notional[4] = {1, 0, 0, 1};  // design units to the device
  EngineXform xform;                  // FONTOBJ_pxoGetXform's
  std::vector<BYTE> ifi;              // FONTOBJ_pifi's, made on first use
  // FONTOBJ_cGetGlyphs' answers, one glyph at a time.
  GLYPHDATA data{};
  std::vector<BYTE> bits;  // the GLYPHBITS data.gdf points at
  EnginePath outline;      // the PATHOBJ data.gdf points at

  static EngineFont *From(FONTOBJ *fo) { return reinterpret_cast<EngineFont *>(fo); }
  // The face's metrics as IFIMETRICS with its names after it.
  IFIMETRICS *Ifi();
  // A glyph's bits as GLYPHBITS (rows a whole number of bytes), cached.
  GLYPHBITS *Bits(HGLYPH glyph);
  std::vector<std::pair<HGLYPH, std::vector<BYTE>>> glyphBits;
};
static_assert(offsetof(EngineFont, fo) == 0);

// A string as a driver sees it (STROBJ): its glyphs with their positions,
// handed out by STROBJ_bEnum in one batch.
struct QUIV_INTERNAL EngineString {
  STROBJ so{};
  EngineFont *font = nullptr;
  std::vector<GLYPHPOS> positions;
  std::vector<GLYPHDEF> definitions;  // the glyphs' bits, one per position
  std::u16string characters;
  bool enumerated = false;  // the batch was handed out

  static EngineString *From(STROBJ *so) { return reinterpret_cast<EngineString *>(so); }
  // Sets the record from the positions and characters.
  void Finish();
};
static_assert(offsetof(EngineString, so) == 0);

}  // namespace quiv::ddi
