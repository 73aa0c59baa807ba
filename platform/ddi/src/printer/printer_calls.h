// The drawing calls a printer DC hands its driver, kept in page
// coordinates so that a banding page can play each of them into every band
// it reaches, and the parts they share.
#pragma once

#include <windows.h>
#include <winddi.h>

#include <memory>
#include <optional>
#include <vector>

#include "quiv/ddi/driver_host.h"
#include "quiv/gdi/brush_object.h"
#include "quiv/gdi/device_context.h"
#include "quiv/gdi/path.h"
#include "quiv/gdi/printer_engine.h"

namespace quiv::ddi {

// The DC's brush (or the one given) as the engine's brush source, with the
// DC's colours.
BrushSource BrushOf(gdi::DeviceContext &dc, const gdi::BrushObject *given = nullptr);
// The DC's clip within a device rectangle, in page coordinates.
gdi::RectList ClipWithin(gdi::DeviceContext &dc, const RECT &bounds);
// A clip in page coordinates for the band at an origin, in the band's
// coordinates and within its bounds.
gdi::RectList BandClip(const gdi::RectList &clip, POINTL band, const RECT &bounds);
// The MIX of the DC's ROP2.
MIX MixOf(gdi::DeviceContext &dc);

// Figures filled with a brush and stroked with a pen.
struct FigureCall {
  gdi::Path path;  // page coordinates, 28.4
  gdi::RectList clip;
  bool fill = false;
  bool stroke = false;
  BrushSource fillBrush;
  BrushSource strokeBrush;
  POINTL brushOrigin{};
  MIX mix = R2_COPYPEN | R2_COPYPEN << 8;
  FLONG fillMode = FP_ALTERNATEMODE;
  LINEATTRS line{};  // pstyle is set from style when played
  std::vector<FLOAT_LONG> style;
  bool geometric = false;  // a geometric pen: the transform goes along
  gdi::Transform xform;    // world to page
  // A geometric stroke for a driver that does not widen lines itself
  // (no GCAPS_GEOMETRICWIDE): the pen's outline, filled by winding.
  bool strokeByFill = false;
  gdi::Path outline;

  // Whether there is anything to draw.
  bool Draws() const { return (fill || stroke) && !clip.empty(); }
};

// The call for figures (device sixteenths) drawn with the DC's brush and
// pen on a device of the graphics capabilities given (DEVINFO).
FigureCall MakeFigureCall(gdi::DeviceContext &dc, const gdi::Path &path, bool fill, bool stroke, FLONG graphicsCaps);
// The call into the band at an origin (the page itself at (0, 0)), as GDI
// makes it: curves made lines for a driver without GCAPS_BEZIERS;
// DrvStrokeAndFillPath, again with the curves made lines when refused, then
// the fill and the stroke on their own; a fill the driver refuses twice
// becomes the region it covers for DrvPaint; what is left, or not hooked,
// the engine draws.
void PlayFigures(Pdev &pdev, const FigureCall &call, POINTL band);

// The fonts a device's driver has been handed, one FONTOBJ per face, size
// and angle, kept until the device goes (DrvDestroyFont then).
class FontCache {
 public:
  // The FONTOBJ of a string's font on a device of this resolution.
  EngineFont *Find(const gdi::PrinterText &text, SIZE resolution);
  // DrvDestroyFont for each font the driver was given, and none kept.
  void Release(Pdev &pdev);

 private:
  std::vector<std::unique_ptr<EngineFont>> fonts_;
};

// A string of glyphs with its rectangles, in page coordinates.
struct TextCall {
  EngineFont *font = nullptr;  // the device's FontCache holds it
  std::vector<GLYPHPOS> positions;
  std::u16string characters;
  FLONG accel = 0;
  ULONG charInc = 0;
  RECT background{0, 0, 0, 0};
  std::optional<RECT> opaque;
  std::vector<RECT> extras;
  gdi::RectList clip;
  BrushSource fore, back;

  bool Draws() const { return !clip.empty(); }
};

TextCall MakeTextCall(gdi::DeviceContext &dc, const gdi::PrinterText &text, EngineFont *font);
// DrvTextOut into the band at an origin, EngTextOut for a refusal or when
// the surface does not hook text.
void PlayText(Pdev &pdev, const TextCall &call, POINTL band);

}  // namespace quiv::ddi
