// Printer DCs and the graphics engine: a printer DC drives the printer's
// graphics driver through a PrinterDevice that the engine (platform/ddi,
// win32k.sys) makes. GDI keeps the DC, its document and its pages; the
// device answers for the driver.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quiv/gdi/blit.h"
#include "quiv/gdi/brush_object.h"
#include "quiv/gdi/device_context.h"
#include "quiv/gdi/font_engine.h"
#include "quiv/gdi/path.h"
#include "quiv/gdi/region.h"
#include "quiv/gdi/surface.h"

namespace quiv::gdi {

// A string placed on the device (ExtTextOut on a printer DC): its glyphs
// at their origins on the baseline, in device pixels, and what goes with
// them. Without glyphs it only fills its opaque rectangle.
struct PrinterText {
  std::shared_ptr<FontInstance> font;
  LONG pointSize = 0;         // the font's em height in points
  std::u16string characters;  // empty for glyph indexes (ETO_GLYPH_INDEX)
  std::vector<UINT> glyphs;
  std::vector<POINT> origins;    // one per glyph
  bool defaultPlacement = true;  // the font's own advances, no lpDx
  bool horizontal = true;        // along x, left to right
  LONG charInc = 0;              // every advance, when they are all equal
  RECT background{0, 0, 0, 0};   // the run's box
  std::optional<RECT> opaque;    // filled with the background colour first
  std::optional<RECT> clip;      // ETO_CLIPPED
  std::vector<RECT> extras;      // underline and strike-out, in the text colour
  // Design units to the device: x' = m[0] x + m[2] y, y' = m[1] x + m[3] y
  // (notional y downwards).
  double notional[4] = {1, 0, 0, 1};
  COLORREF textColour = 0;
  COLORREF backColour = 0;
};

// One graphics driver enabled for one printer DC.
class QUIV_INTERNAL PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;

  // GetDeviceCaps' answers, from the driver's GDIINFO.
  virtual DeviceCaps Caps() const = 0;
  // The pixels drawing goes to (the driver's bitmap surface), null when
  // the driver's surface has none (an information DC, a device surface).
  virtual SurfaceRef Pixels() const = 0;
  // Whether the surface bands: the page is then drawn whole and handed
  // to the driver band by band.
  virtual bool Banding() const = 0;

  virtual bool StartDoc(LPCWSTR docName, DWORD jobId) = 0;
  virtual bool StartPage() = 0;
  // The page finished: for a banding surface the bands in the driver's
  // order, each given its part of `page`, carryOn asked before each (false
  // stops the page there); then DrvSendPage.
  virtual bool SendPage(const Surface *page, const std::function<bool()> &carryOn) = 0;
  // DrvEndDoc, with ED_ABORTDOC when aborted.
  virtual bool EndDoc(bool aborted) = 0;
  virtual bool Reset(const DEVMODEW *devmode) = 0;
  // DrvEscape; 0 when the driver has none.
  virtual ULONG Escape(ULONG escape, ULONG sizeIn, PVOID in, ULONG sizeOut, PVOID out) = 0;
  // A transfer onto the DC for the driver's DrvBitBlt, DrvCopyBits or
  // DrvStretchBlt when the surface hooks it; false leaves it to the raster
  // (not hooked, refused, or a banding surface).
  virtual bool Blit(DeviceContext &dc, const BlitRequest &request) = 0;
  // A one-pixel solid line of the DC's pen from one device point to
  // another for the driver's DrvLineTo when the surface hooks it; false
  // leaves it to the raster.
  virtual bool LineTo(DeviceContext &dc, POINT from, POINT to) = 0;
  // A region (device coordinates) filled with a brush (the DC's when null)
  // for the driver's DrvPaint when the surface hooks it; false leaves it
  // to the raster.
  virtual bool Paint(DeviceContext &dc, const Region &region, const BrushObject *brush) = 0;
  // Whether figures drawn on the DC go to the device (Figures below): the
  // surface hooks a path entry, or a banding page holds calls already.
  virtual bool TakesFigures() const = 0;
  // The figures of a shape, a line or a path (device sixteenths) filled
  // with the DC's brush and stroked with its pen, for the driver's
  // DrvStrokeAndFillPath, DrvFillPath and DrvStrokePath; what the driver
  // refuses the engine draws.
  virtual void Figures(DeviceContext &dc, const Path &path, bool fill, bool stroke) = 0;
  // Text for the driver's DrvTextOut when the surface hooks it (or a
  // banding page holds calls already); false leaves it to the raster.
  virtual bool Text(DeviceContext &dc, const PrinterText &text) = 0;
};

class QUIV_INTERNAL PrinterEngine {
 public:
  virtual ~PrinterEngine() = default;
  // Loads the driver DLL and enables it for a printer (the spooler's open
  // handle, its port as the logical address) with a DEVMODE; information
  // DCs get no surface. Null with *error set when the driver cannot be had.
  virtual std::unique_ptr<PrinterDevice> Open(const std::u16string &driverPath, const std::u16string &printerName,
                                              const std::u16string &port, HANDLE printer, const DEVMODEW *devmode,
                                              bool information, DWORD *error) = 0;
};

// The engine registers itself when it loads; GDI loads it (win32k.sys)
// the first time a printer DC is made.
QUIV_INTERNAL void SetPrinterEngine(PrinterEngine *engine);

// CreateDC/CreateIC on a printer (device names it), with an optional
// DEVMODE; null with the last error set when the printer or its driver
// cannot be had.
QUIV_INTERNAL HDC CreatePrinterDC(LPCWSTR device, const DEVMODEW *devmode, bool information);
// DeleteDC's part for a printer DC (nothing for other DCs): an open
// document is aborted, the driver disabled, the printer closed.
QUIV_INTERNAL void ReleasePrinterDC(HDC hdc);
// RunBlit's question for a printer DC: whether its driver took the
// transfer.
QUIV_INTERNAL bool PrinterBlit(DeviceContext &dc, const BlitRequest &request);
// The line drawing's question for a printer DC: whether its driver drew
// the line (a solid one-pixel pen).
QUIV_INTERNAL bool PrinterLineTo(DeviceContext &dc, POINT from, POINT to);
// The region painting's question (FillRgn, PaintRgn, FrameRgn).
QUIV_INTERNAL bool PrinterPaint(DeviceContext &dc, const Region &region, const BrushObject *brush);
// Whether the shapes, lines and paths drawn on a DC go to its printer's
// device as figures (false for other DCs): the shapes then make their
// figures and hand them to PrinterFigures instead of drawing them.
QUIV_INTERNAL bool PrinterTakesFigures(DeviceContext &dc);
// The figures of a drawing call for a printer DC's device; false leaves
// them to the raster.
QUIV_INTERNAL bool PrinterFigures(DeviceContext &dc, const Path &path, bool fill, bool stroke);
// ExtTextOut's question for a printer DC: whether its device took the text.
QUIV_INTERNAL bool PrinterTextOut(DeviceContext &dc, const PrinterText &text);

}  // namespace quiv::gdi
