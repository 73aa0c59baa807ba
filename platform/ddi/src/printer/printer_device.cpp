// The engine's side of a printer DC: the printer's graphics driver
// enabled for the DC, the document and page calls in GDI's order, and the
// bands of a banding surface. Registered with GDI when the engine loads.
#include <windows.h>
#include <winddi.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "printer_calls.h"
#include "quiv/ddi/driver_host.h"
#include "quiv/gdi/brush_object.h"
#include "quiv/gdi/printer_engine.h"

namespace quiv::ddi {
namespace {

// GetDeviceCaps' answers from the driver's GDIINFO.
gdi::DeviceCaps CapsOf(const GDIINFO &info, const DEVINFO &devInfo, bool banding) {
  // Value-initialised, so an index that is not assigned below answers 0.
  gdi::DeviceCaps caps{};
  caps[DRIVERVERSION] = int(info.ulVersion);
  caps[TECHNOLOGY] = int(info.ulTechnology);
  caps[HORZSIZE] = int(info.ulHorzSize);
  caps[VERTSIZE] = int(info.ulVertSize);
  caps[HORZRES] = int(info.ulHorzRes);
  caps[VERTRES] = int(info.ulVertRes);
  caps[BITSPIXEL] = int(info.cBitsPixel);
  caps[PLANES] = int(info.cPlanes);
  caps[NUMBRUSHES] = -1;
  caps[NUMPENS] = -1;
  caps[NUMFONTS] = int(devInfo.cFonts);
  // The cast turns 0xFFFFFFFF into -1, which is how GetDeviceCaps reports a device with more than
  // 256 colours.
  caps[NUMCOLORS] = int(info.ulNumColors);
  // The curve, line, polygon, clip and raster capabilities are constants here and do not depend on
  // the driver's GDIINFO, apart from RC_BANDING, which follows the surface.
  caps[CURVECAPS] =
      CC_CIRCLES | CC_PIE | CC_CHORD | CC_ELLIPSES | CC_WIDE | CC_STYLED | CC_WIDESTYLED | CC_INTERIORS | CC_ROUNDRECT;
  caps[LINECAPS] = LC_POLYLINE | LC_MARKER | LC_POLYMARKER | LC_WIDE | LC_STYLED | LC_WIDESTYLED | LC_INTERIORS;
  caps[POLYGONALCAPS] = PC_POLYGON | PC_RECTANGLE | PC_WINDPOLYGON | PC_SCANLINE | PC_WIDE | PC_STYLED | PC_WIDESTYLED |
                        PC_INTERIORS | PC_POLYPOLYGON | PC_PATHS;
  caps[TEXTCAPS] = int(info.flTextCaps);
  caps[CLIPCAPS] = 1;
  caps[RASTERCAPS] = RC_BITBLT | RC_SCALING | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT | RC_STRETCHBLT |
                     RC_STRETCHDIB | (banding ? RC_BANDING : 0);
  caps[ASPECTX] = int(info.ulAspectX);
  caps[ASPECTY] = int(info.ulAspectY);
  caps[ASPECTXY] = int(info.ulAspectXY);
  caps[LOGPIXELSX] = int(info.ulLogPixelsX);
  caps[LOGPIXELSY] = int(info.ulLogPixelsY);
  caps[PHYSICALWIDTH] = int(info.szlPhysSize.cx);
  caps[PHYSICALHEIGHT] = int(info.szlPhysSize.cy);
  caps[PHYSICALOFFSETX] = int(info.ptlPhysOffset.x);
  caps[PHYSICALOFFSETY] = int(info.ptlPhysOffset.y);
  return caps;
}

// True when nothing was drawn on the page outside the driver: every pixel
// is still white.
bool BlankPage(const gdi::Surface &page) {
  if (page.Height() <= 0 || page.Width() <= 0) return true;
  int bpp = page.BitsPerPixel();
  gdi::Pixel white = page.Format().FromColour(RGB(255, 255, 255));
  const BYTE *first = page.Row(0);
  // Only the first row is read pixel by pixel. Once it is known to be white, comparing the bytes
  // of the other rows with it is enough.
  for (int x = 0; x < page.Width(); ++x)
    if (gdi::ReadPixel(first, x, bpp) != white) return false;
  // Rounded up to whole bytes: 10 pixels at 1 bit each give (10 + 7) / 8 = 2 bytes. Row padding
  // beyond that is not compared.
  size_t bytes = (size_t(page.Width()) * bpp + 7) / 8;
  for (int y = 1; y < page.Height(); ++y)
    if (std::memcmp(page.Row(y), first, bytes) != 0) return false;
  return true;
}

// Copies the rows of the page that fall into a band with its origin.
void FillBand(const gdi::Surface &page, POINTL origin, gdi::Surface &band) {
  // The band's depth is used to read the page as well, so both surfaces must share one pixel
  // format.
  int bpp = band.BitsPerPixel();
  for (int y = 0; y < band.Height(); ++y) {
    int pageY = origin.y + y;
    // Band rows above or below the page are skipped and keep what they held, as when the last band
    // reaches past the page's end.
    if (pageY < 0 || pageY >= page.Height()) continue;
    const BYTE *from = page.Row(pageY);
    BYTE *to = band.Row(y);
    // A band as wide as the page and starting at its left edge can take whole rows. Otherwise each
    // pixel is moved on its own, because a shift in x need not fall on a byte boundary at low
    // depths.
    if (origin.x == 0 && page.Width() == band.Width()) {
      std::memcpy(to, from, std::min(band.RowBytes(), page.RowBytes()));
      continue;
    }
    for (int x = 0; x < band.Width(); ++x) {
      int pageX = origin.x + x;
      if (pageX >= 0 && pageX < page.Width()) gdi::WritePixel(to, x, bpp, gdi::ReadPixel(from, pageX, bpp));
    }
  }
}

// A palette of a raster format, for colour translation.
EnginePalette PaletteOf(const gdi::PixelFormat &format) {
  EnginePalette palette;
  if (format.IsIndexed()) {
    palette.mode = PAL_INDEXED;
    // RGB() packs red into the lowest byte, whereas an RGBQUAD stores blue first, so the entries
    // are rebuilt and not copied as they lie.
    for (const RGBQUAD &q : format.Colours()) palette.colours.push_back(ULONG(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue)));
  } else if (format.BitsPerPixel() == 24) {
    palette.mode = PAL_BGR;
  } else {
    palette.mode = PAL_BITFIELDS;
    palette.masks[0] = format.RedMask();
    palette.masks[1] = format.GreenMask();
    palette.masks[2] = format.BlueMask();
  }
  return palette;
}

// A raster surface copied into an engine bitmap for a driver call; a
// monochrome device bitmap takes the destination DC's text (0) and
// background (1) colours, as GDI shows it.
class BitmapCopy {
 public:
  BitmapCopy(const gdi::Surface &pixels, gdi::DeviceContext &dc, bool byColour) {
    // Indexed by bits per pixel: 1, 4 and 8 have a format, and the other depths up to 8 give 0.
    // Deeper surfaces are chosen by the conditional below, with 32 bits as the last resort.
    ULONG formats[] = {0, BMF_1BPP, 0, 0, BMF_4BPP, 0, 0, 0, BMF_8BPP};
    int bpp = pixels.BitsPerPixel();
    ULONG format = bpp <= 8 ? formats[bpp] : bpp == 16 ? BMF_16BPP : bpp == 24 ? BMF_24BPP : BMF_32BPP;
    // The source's own row length is passed as the stride, so that the loop below can copy each
    // row whole, padding included.
    handle_ = EngCreateBitmap({pixels.Width(), pixels.Height()}, LONG(pixels.RowBytes()), format, BMF_TOPDOWN, nullptr);
    // After a failure surface_ stays null, and So() then returns null, which Blit checks before it
    // uses the copy.
    if (!handle_) return;
    surface_ = FindSurface(reinterpret_cast<HSURF>(handle_));
    for (int y = 0; y < pixels.Height(); ++y) std::memcpy(surface_->raster->Row(y), pixels.Row(y), pixels.RowBytes());
    surface_->raster->Format() = pixels.Format();
    if (pixels.IsDeviceMonochrome() && !byColour) {
      COLORREF text = dc.State().textColor, back = dc.State().bkColor;
      // Entry 0 is the text colour and entry 1 the background. RGBQUAD puts blue first, so a red
      // text colour, RGB(255, 0, 0), is stored as {0, 0, 255, 0}.
      surface_->raster->Format() = gdi::PixelFormat::Indexed(1, {RGBQUAD{GetBValue(text), GetGValue(text), GetRValue(text), 0},
                                                                 RGBQUAD{GetBValue(back), GetGValue(back), GetRValue(back), 0}});
    }
  }
  ~BitmapCopy() {
    if (handle_) EngDeleteSurface(reinterpret_cast<HSURF>(handle_));
  }
  SURFOBJ *So() const { return surface_ ? &surface_->so : nullptr; }
  const gdi::PixelFormat *Format() const { return surface_ ? &surface_->raster->Format() : nullptr; }

 private:
  // Owned: the destructor deletes the engine surface through it. A member-wise copy of this object
  // would delete it twice, so BlitCall shares it by shared_ptr.
  HBITMAP handle_ = nullptr;
  EngineSurface *surface_ = nullptr;
};

// Turns the drawing of one printer DC into driver calls. Each drawing method builds a call record
// in page coordinates, with clip, brush and colours resolved from the DC at that moment. On an
// ordinary surface the record is played at once at origin (0, 0). On a banding surface a closure
// over it joins recorded_, and SendPage plays the whole list into each band. A drawing method that
// returns false has drawn and kept nothing, so the work stays with its caller; true means it was
// drawn, kept or had nothing visible.
class EnginePrinter : public gdi::PrinterDevice {
 public:
  explicit EnginePrinter(std::unique_ptr<Pdev> pdev) : pdev_(std::move(pdev)) {}
  // Recorded calls go first, because they hold engine bitmaps and plain pointers to fonts in
  // fonts_. The fonts follow while pdev_ is still alive, since DrvDestroyFont is reached through
  // it.
  ~EnginePrinter() override {
    recorded_.clear();
    fonts_.Release(*pdev_);
  }

  gdi::DeviceCaps Caps() const override { return CapsOf(pdev_->Info(), pdev_->DevInfo(), Banding()); }
  gdi::SurfaceRef Pixels() const override {
    EngineSurface *surface = pdev_->Surface();
    return surface ? surface->raster : nullptr;
  }
  bool Banding() const override {
    EngineSurface *surface = pdev_->Surface();
    return surface && surface->banding;
  }

  // Here and in the page and document calls below, an entry the driver does not supply counts as
  // success. The cast is there because DrvStartDoc takes a non-const string.
  bool StartDoc(LPCWSTR docName, DWORD jobId) override {
    auto start = pdev_->Entry<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
    return !start || start(Target(), const_cast<LPWSTR>(docName), jobId);
  }
  bool StartPage() override {
    // Drops calls left from a page that was never sent, so that they cannot appear on the new one.
    recorded_.clear();
    auto start = pdev_->Entry<PFN_DrvStartPage>(INDEX_DrvStartPage);
    return !start || start(Target());
  }
  bool SendPage(const gdi::Surface *page, const std::function<bool()> &carryOn) override {
    SURFOBJ *so = Target();
    bool ok = true, stopped = false;
    // Bands are played only when a page raster is passed in; without one the recorded calls are
    // discarded below.
    if (Banding() && page) ok = PlayBands(*page, carryOn, &stopped);
    recorded_.clear();
    if (stopped) return false;  // the page is not sent
    auto send = pdev_->Entry<PFN_DrvSendPage>(INDEX_DrvSendPage);
    // DrvSendPage is called even when the bands failed, because ok is tested after it; the failure
    // still shows in the result. Only a stop through carryOn skips the call.
    return (!send || send(so)) && ok;
  }
  bool EndDoc(bool aborted) override {
    auto end = pdev_->Entry<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
    return !end || end(Target(), aborted ? ED_ABORTDOC : 0);
  }
  bool Reset(const DEVMODEW *devmode) override {
    // The fonts were realised for the old device.
    fonts_.Release(*pdev_);
    return pdev_->Reset(devmode);
  }
  ULONG Escape(ULONG escape, ULONG sizeIn, PVOID in, ULONG sizeOut, PVOID out) override {
    auto drvEscape = pdev_->Entry<PFN_DrvEscape>(INDEX_DrvEscape);
    return drvEscape ? drvEscape(Target(), escape, sizeIn, in, sizeOut, out) : 0;
  }

  // DrvCopyBits for a plain copy, DrvStretchBlt for a stretched or
  // mirrored one, DrvBitBlt for the rest, each only when hooked. On a
  // banding surface the call is kept and played into each band after the
  // band's rows of the page (what the raster drew), with the engine's
  // rendering when the driver refuses it there.
  bool Blit(gdi::DeviceContext &dc, const gdi::BlitRequest &r) override {
    EngineSurface *surface = pdev_->Surface();
    if (!surface || !surface->raster || r.width == 0 || r.height == 0) return false;
    const bool withSource = r.source.surface != nullptr;
    // A negative width or height on either side means mirroring. It is treated as a stretch even
    // when the sizes agree, since a plain copy cannot mirror.
    const bool stretched = withSource && (r.source.width != r.width || r.source.height != r.height || r.width < 0 ||
                                          r.height < 0 || r.source.width < 0 || r.source.height < 0);
    const bool copy = withSource && !stretched && !r.mask && r.rop3 == 0xCC;
    FLONG hook = stretched ? HOOK_STRETCHBLT : copy ? HOOK_COPYBITS : HOOK_BITBLT;
    // DrvStretchBlt has no parameter for a raster operation, so a stretch with anything but 0xCC
    // (SRCCOPY) counts as not hooked.
    const bool hooked = pdev_->Hooks(hook) && !(stretched && r.rop3 != 0xCC);
    // Declining is possible only while nothing is recorded. Once calls wait for the bands, drawing
    // done straight on the page raster would end up beneath them, so the call is kept for the
    // engine to play.
    if (!hooked && !Waiting()) return false;

    BlitCall call;
    call.hooked = hooked;
    call.kind = stretched ? BlitCall::kStretchBlt : copy ? BlitCall::kCopyBits : BlitCall::kBitBlt;
    // Puts the edges in order for clipping: x 50 with width -10 covers 40 to 50. The destination
    // set further down keeps its sign.
    RECT bounds{std::min(r.x, r.x + r.width), std::min(r.y, r.y + r.height), std::max(r.x, r.x + r.width),
                std::max(r.y, r.y + r.height)};
    POINT origin = dc.TargetOrigin();
    call.clip =
        ClipWithin(dc, {bounds.left + origin.x, bounds.top + origin.y, bounds.right + origin.x, bounds.bottom + origin.y});
    // Nothing visible is a finished call, not a refusal, so the caller has nothing left to draw.
    if (call.clip.empty()) return true;
    if (withSource) {
      // The pixels are copied now. On a banding page the call is played only in SendPage, and the
      // source bitmap may have been changed by then.
      call.source = std::make_shared<BitmapCopy>(*r.source.surface, dc, r.source.byColour);
      if (!call.source->So()) return false;
      call.xlate = EngineXlate::Between(PaletteOf(*call.source->Format()), pdev_->Palette());
    }
    if (r.mask) {
      // Passing true for byColour keeps the mask's own palette; the DC's text and background
      // colours must not be put into it.
      call.mask = std::make_shared<BitmapCopy>(*r.mask, dc, true);
      if (!call.mask->So()) return false;
    }
    call.brush = BrushOf(dc);
    // The brush origin moves to page coordinates with the destination, so that a pattern stays in
    // step across bands once each band's origin is taken off.
    call.brushOrigin = {dc.State().brushOrg.x + origin.x, dc.State().brushOrg.y + origin.y};
    call.dest = {r.x + origin.x, r.y + origin.y, r.x + r.width + origin.x, r.y + r.height + origin.y};
    call.from = {r.source.x, r.source.y};
    call.maskAt = {r.maskX, r.maskY};
    call.src = {r.source.x, r.source.y, r.source.x + r.source.width, r.source.y + r.source.height};
    // The source is put in ascending order and any mirroring moves to the destination. A source at
    // x 20 with width -5 turns from 20..15 into 15..20, and a destination of 50..60 becomes
    // 60..50. If both sides were mirrored, the two swaps cancel out.
    if (call.src.left > call.src.right) std::swap(call.src.left, call.src.right), std::swap(call.dest.left, call.dest.right);
    if (call.src.top > call.src.bottom) std::swap(call.src.top, call.src.bottom), std::swap(call.dest.top, call.dest.bottom);
    // The low byte applies where the mask is 1 and the high byte where it is 0. With a mask, 0xCC
    // and a back operation of 0xAA give 0xAACC; without one, 0xCC is doubled to 0xCCCC.
    call.rop4 = ROP4(r.rop3) | ROP4(r.mask ? r.backRop3 : r.rop3) << 8;
    call.mode = ULONG(r.stretchMode);
    if (surface->banding) {
      // The engine has to step in for a refusal here: when the bands are played this method has
      // long returned true, and no caller is left to draw it.
      recorded_.push_back([this, call = std::move(call)](POINTL band) { Play(call, band, true); });
      return true;
    }
    // Without banding, a driver's refusal is returned as false and the engine does not draw here.
    return Play(call, {0, 0}, false);
  }

  bool LineTo(gdi::DeviceContext &dc, POINT from, POINT to) override {
    EngineSurface *surface = pdev_->Surface();
    auto *pen = dc.State().pen.As<gdi::PenObject>();
    if (!surface || !surface->raster || !pen || !(pdev_->Hooks(HOOK_LINETO) || Waiting())) return false;
    POINT origin = dc.TargetOrigin();
    LineCall call;
    call.from = {from.x + origin.x, from.y + origin.y};
    call.to = {to.x + origin.x, to.y + origin.y};
    // Right and bottom edges are exclusive, hence the + 1. A level line from (10, 20) to (30, 20)
    // gets the box 10..31 by 20..21; without it the box would be empty and the line would be
    // clipped away.
    RECT box{std::min(call.from.x, call.to.x), std::min(call.from.y, call.to.y), std::max(call.from.x, call.to.x) + 1,
             std::max(call.from.y, call.to.y) + 1};
    call.clip = ClipWithin(dc, box);
    if (call.clip.empty()) return true;
    call.colour = pen->IsDcPen() ? dc.State().dcPenColor : pen->Colour();
    call.mix = MixOf(dc);
    if (surface->banding) {
      recorded_.push_back([this, call](POINTL band) { PlayLine(call, band, true); });
      return true;
    }
    return PlayLine(call, {0, 0}, true);
  }

  bool Paint(gdi::DeviceContext &dc, const gdi::Region &region, const gdi::BrushObject *brushObject) override {
    EngineSurface *surface = pdev_->Surface();
    if (!surface || !surface->raster || !(pdev_->Hooks(HOOK_PAINT) || Waiting())) return false;
    POINT origin = dc.TargetOrigin();
    gdi::RectList area(region.Rects().begin(), region.Rects().end());
    PaintCall call;
    // The region and the DC's clip are intersected in the DC's coordinates first, and the pieces
    // are then moved to the page by the target origin.
    for (const RECT &r : gdi::IntersectRectLists(area, dc.ClipRects()))
      call.clip.push_back({r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y});
    if (call.clip.empty()) return true;
    call.brush = BrushOf(dc, brushObject);
    // A null brush paints nothing, so the call is complete without reaching the driver.
    if (call.brush.kind == BrushSource::kNull) return true;
    call.brushOrigin = {dc.State().brushOrg.x + origin.x, dc.State().brushOrg.y + origin.y};
    call.mix = MixOf(dc);
    if (surface->banding) {
      recorded_.push_back([this, call](POINTL band) { PlayPaint(call, band, true); });
      return true;
    }
    return PlayPaint(call, {0, 0}, false);
  }

  bool TakesFigures() const override {
    // One hooked path call is enough, since PlayFigures handles those the driver lacks. Waiting()
    // counts too, so that figures keep their place among recorded calls.
    return pdev_->Hooks(HOOK_STROKEPATH) || pdev_->Hooks(HOOK_FILLPATH) || pdev_->Hooks(HOOK_STROKEANDFILLPATH) || Waiting();
  }

  void Figures(gdi::DeviceContext &dc, const gdi::Path &path, bool fill, bool stroke) override {
    EngineSurface *surface = pdev_->Surface();
    if (!surface || !surface->raster) return;
    // Shared, so that copying the closure in recorded_ does not copy the paths and clip along with
    // it.
    auto call = std::make_shared<FigureCall>(MakeFigureCall(dc, path, fill, stroke, pdev_->DevInfo().flGraphicsCaps));
    if (!call->Draws()) return;
    if (surface->banding) {
      recorded_.push_back([this, call](POINTL band) { PlayFigures(*pdev_, *call, band); });
      return;
    }
    PlayFigures(*pdev_, *call, {0, 0});
  }

  // DrvTextOut for a string (the engine's EngTextOut when refused); a
  // string of no glyphs only fills its opaque rectangle, as a pattern blit.
  bool Text(gdi::DeviceContext &dc, const gdi::PrinterText &text) override {
    EngineSurface *surface = pdev_->Surface();
    if (!surface || !surface->raster) return false;
    if (text.glyphs.empty()) {
      if (!text.opaque || !(pdev_->Hooks(HOOK_BITBLT) || Waiting())) return false;
      // With no glyphs there is only the opaque rectangle to draw, cut by the text's own clip here
      // and by the DC's clip in ClipWithin.
      RECT area = text.clip ? gdi::IntersectRects(*text.opaque, *text.clip) : *text.opaque;
      POINT origin = dc.TargetOrigin();
      BlitCall call;
      call.hooked = pdev_->Hooks(HOOK_BITBLT);
      call.brush.kind = BrushSource::kSolid;
      call.brush.colour = text.backColour;
      call.dest = {area.left + origin.x, area.top + origin.y, area.right + origin.x, area.bottom + origin.y};
      call.clip = ClipWithin(dc, {call.dest.left, call.dest.top, call.dest.right, call.dest.bottom});
      // PATCOPY (0xF0) in both bytes: the destination becomes the solid brush in the background
      // colour, and no source is read.
      call.rop4 = 0xF0F0;
      if (call.clip.empty()) return true;
      if (surface->banding) {
        recorded_.push_back([this, call = std::move(call)](POINTL band) { Play(call, band, true); });
        return true;
      }
      return Play(call, {0, 0}, true);
    }
    if (!text.font || !(pdev_->Hooks(HOOK_TEXTOUT) || Waiting())) return false;
    SIZE resolution{LONG(pdev_->Info().ulLogPixelsX), LONG(pdev_->Info().ulLogPixelsY)};
    // The call keeps a plain pointer to the cached font, so fonts_ must not be released while a
    // recorded text call may still be played.
    auto call = std::make_shared<TextCall>(MakeTextCall(dc, text, fonts_.Find(text, resolution)));
    if (!call->Draws()) return true;
    if (surface->banding) {
      recorded_.push_back([this, call](POINTL band) { PlayText(*pdev_, *call, band); });
      return true;
    }
    PlayText(*pdev_, *call, {0, 0});
    return true;
  }

 private:
  // A region to fill for the driver, in page coordinates.
  struct PaintCall {
    gdi::RectList clip;
    BrushSource brush;
    POINTL brushOrigin{};
    MIX mix = R2_COPYPEN | R2_COPYPEN << 8;
  };

  bool PlayPaint(const PaintCall &c, POINTL band, bool fallBack) {
    EngineSurface *surface = pdev_->Surface();
    gdi::RectList clipRects = BandClip(c.clip, band, surface->raster->Bounds());
    // A band the call does not reach counts as success, so the driver is not called with an empty
    // clip.
    if (clipRects.empty()) return true;
    EngineClip clip;
    clip.Set(clipRects, surface->raster->Bounds());
    EngineBrush brush;
    brush.Set(c.brush, pdev_->Palette());
    brush.pdev = pdev_.get();
    brush.target = surface;
    POINTL brushOrigin{c.brushOrigin.x - band.x, c.brushOrigin.y - band.y};
    // The hook is tested first, because the entry is called without a null check of its own.
    if (pdev_->Hooks(HOOK_PAINT) &&
        pdev_->Entry<PFN_DrvPaint>(INDEX_DrvPaint)(&surface->so, &clip.co, &brush.bo, &brushOrigin, c.mix))
      return true;
    // When fallBack is false, the driver's refusal becomes the result and the surface is left to
    // the caller.
    return fallBack && EngPaint(&surface->so, &clip.co, &brush.bo, &brushOrigin, c.mix);
  }

  // A solid one-pixel line for the driver, in page coordinates.
  struct LineCall {
    POINTL from{}, to{};
    gdi::RectList clip;
    COLORREF colour = 0;
    MIX mix = R2_COPYPEN | R2_COPYPEN << 8;
  };

  bool PlayLine(const LineCall &c, POINTL band, bool fallBack) {
    EngineSurface *surface = pdev_->Surface();
    gdi::RectList clipRects = BandClip(c.clip, band, surface->raster->Bounds());
    if (clipRects.empty()) return true;
    EngineClip clip;
    clip.Set(clipRects, surface->raster->Bounds());
    BrushSource solid;
    solid.kind = BrushSource::kSolid;
    solid.colour = c.colour;
    EngineBrush brush;
    brush.Set(solid, pdev_->Palette());
    LONG x1 = c.from.x - band.x, y1 = c.from.y - band.y, x2 = c.to.x - band.x, y2 = c.to.y - band.y;
    // Rebuilt from the shifted end points with exclusive right and bottom edges, as in LineTo. The
    // line keeps its full extent here, and the clip cuts it to the band.
    RECTL bounds{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1};
    if (pdev_->Hooks(HOOK_LINETO) &&
        pdev_->Entry<PFN_DrvLineTo>(INDEX_DrvLineTo)(&surface->so, &clip.co, &brush.bo, x1, y1, x2, y2, &bounds, c.mix))
      return true;
    return fallBack && EngLineTo(&surface->so, &clip.co, &brush.bo, x1, y1, x2, y2, &bounds, c.mix);
  }

  // A transfer for the driver, in page coordinates.
  struct BlitCall {
    enum Kind { kBitBlt, kCopyBits, kStretchBlt } kind = kBitBlt;
    // Shared because std::function requires a closure that can be copied, while each engine bitmap
    // must be deleted only once, when the last copy of the call goes.
    std::shared_ptr<BitmapCopy> source, mask;
    std::shared_ptr<EngineXlate> xlate;
    BrushSource brush;
    gdi::RectList clip;
    RECTL dest{}, src{};
    POINTL from{}, maskAt{}, brushOrigin{};
    ROP4 rop4 = 0xCCCC;
    ULONG mode = COLORONCOLOR;
    bool hooked = true;  // else the engine draws it
  };

  // The call for a band at an origin (the page itself at (0, 0)); with
  // fallBack, the engine draws what the driver refuses.
  bool Play(const BlitCall &c, POINTL band, bool fallBack) {
    EngineSurface *surface = pdev_->Surface();
    const RECT bounds = surface->raster->Bounds();
    gdi::RectList clipRects = BandClip(c.clip, band, bounds);
    if (clipRects.empty()) return true;
    EngineClip clip;
    clip.Set(clipRects, bounds);
    EngineBrush brush;
    brush.Set(c.brush, pdev_->Palette());
    brush.pdev = pdev_.get();
    brush.target = surface;
    // Page to band: a destination from 250 to 400 in a band at y 300 becomes -50 to 100. It may
    // reach outside the band, since the clip limits the drawing; shortening it would change the
    // scale of a stretch.
    RECTL dest{c.dest.left - band.x, c.dest.top - band.y, c.dest.right - band.x, c.dest.bottom - band.y};
    // Local copies, because the DDI takes these through non-const pointers and the same record is
    // played again for the next band.
    RECTL src = c.src;
    POINTL from = c.from, maskAt = c.maskAt, brushOrigin{c.brushOrigin.x - band.x, c.brushOrigin.y - band.y};
    SURFOBJ *source = c.source ? c.source->So() : nullptr, *mask = c.mask ? c.mask->So() : nullptr;
    XLATEOBJ *xlate = c.xlate ? &c.xlate->xo : nullptr;
    switch (c.kind) {
      case BlitCall::kStretchBlt: {
        // The DC's colour adjustment (GDI's default: none) and its brush
        // origin as the halftone origin.
        COLORADJUSTMENT adjust{sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
        POINTL halftone = brushOrigin;
        if (c.hooked && pdev_->Entry<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt)(&surface->so, source, nullptr, &clip.co, xlate,
                                                                             &adjust, &halftone, &dest, &src, nullptr, c.mode))
          return true;
        // The engine's call takes the raster operation and the brush as well, so stretches that
        // Blit marked as not hooked because of their operation are drawn here.
        return fallBack && EngStretchBltROP(&surface->so, source, mask, &clip.co, xlate, &adjust, &halftone, &dest, &src,
                                            mask ? &maskAt : nullptr, c.mode, &brush.bo, c.rop4);
      }
      case BlitCall::kCopyBits:
        if (c.hooked && pdev_->Entry<PFN_DrvCopyBits>(INDEX_DrvCopyBits)(&surface->so, source, &clip.co, xlate, &dest, &from))
          return true;
        return fallBack && EngCopyBits(&surface->so, source, &clip.co, xlate, &dest, &from);
      default:
        if (c.hooked && pdev_->Entry<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(&surface->so, source, mask, &clip.co, xlate, &dest,
                                                                     source ? &from : nullptr, mask ? &maskAt : nullptr,
                                                                     &brush.bo, &brushOrigin, c.rop4))
          return true;
        return fallBack && EngBitBlt(&surface->so, source, mask, &clip.co, xlate, &dest, source ? &from : nullptr,
                                     mask ? &maskAt : nullptr, &brush.bo, &brushOrigin, c.rop4);
    }
  }

  // Whether a banding page holds calls for the bands already: then drawing
  // the driver does not hook is kept too, for the engine to draw in its
  // turn, so that it lands over what came before it.
  bool Waiting() const { return Banding() && !recorded_.empty(); }

  // Null while the Pdev has no surface; the document, page and escape calls pass it on as it is.
  SURFOBJ *Target() const {
    EngineSurface *surface = pdev_->Surface();
    return surface ? &surface->so : nullptr;
  }

  // DrvStartBanding, then each band filled from the page and the next one
  // asked for, until the driver answers (-1, -1) or carryOn says no. A driver that keeps
  // giving bands is stopped after one band per row of the page.
  bool PlayBands(const gdi::Surface &page, const std::function<bool()> &carryOn, bool *stopped) {
    EngineSurface *surface = pdev_->Surface();
    auto start = pdev_->Entry<PFN_DrvStartBanding>(INDEX_DrvStartBanding);
    auto next = pdev_->Entry<PFN_DrvNextBand>(INDEX_DrvNextBand);
    if (!surface || !surface->raster || !start || !next) return false;
    POINTL origin{0, 0};
    // DrvStartBanding sets the first origin. If it answers (-1, -1) straight away, the loop does
    // not run and the page counts as played.
    if (!start(&surface->so, &origin)) return false;
    // A page that only the driver drew on (every call hooked) leaves its
    // band memory to the driver: a band surface may back fewer rows than it
    // has (a page-high surface over one band of memory).
    bool blank = BlankPage(page);
    for (int bands = 0; !(origin.x == -1 && origin.y == -1); ++bands) {
      if (bands > page.Height()) return false;
      // Asked before each band, the first included. The assignment sets the flag and the negation
      // returns false, so SendPage can tell a stop from a driver failure.
      if (!carryOn()) return !(*stopped = true);
      // The page's rows go in before the recorded calls, which must land on top of what the raster
      // holds.
      if (!blank) FillBand(page, origin, *surface->raster);
      for (const auto &play : recorded_) play(origin);
      // The driver takes the finished band and writes the next origin, so everything for this band
      // must be drawn by now.
      if (!next(&surface->so, &origin)) return false;
    }
    return true;
  }

  std::unique_ptr<Pdev> pdev_;
  // A banding page's hooked calls, played into every band in their order.
  std::vector<std::function<void(POINTL)>> recorded_;
  // Recorded text calls point into this cache. Reset and the destructor release it through pdev_,
  // which therefore has to be alive at that time.
  FontCache fonts_;
};

class Engine : public gdi::PrinterEngine {
 public:
  std::unique_ptr<gdi::PrinterDevice> Open(const std::u16string &driverPath, const std::u16string &printerName,
                                           const std::u16string &port, HANDLE printer, const DEVMODEW *devmode, bool information,
                                           DWORD *error) override {
    auto pdev = Pdev::Load(driverPath, error);
    if (!pdev) return nullptr;
    // An information DC is enabled without a surface. Pixels(), Banding() and the drawing methods
    // therefore test for a null surface before using it. Load reports its own error, while a
    // failure here is reported as ERROR_BAD_DRIVER.
    if (!pdev->Enable(devmode, printerName, printer, port) || (!information && !pdev->EnableSurface())) {
      *error = ERROR_BAD_DRIVER;
      return nullptr;
    }
    return std::make_unique<EnginePrinter>(std::move(pdev));
  }
};

// Defined before g_registration, so it is constructed first and destroyed last; the pointer given
// to GDI is withdrawn while the engine still exists.
Engine g_engine;

struct Registration {
  Registration() { gdi::SetPrinterEngine(&g_engine); }
  ~Registration() { gdi::SetPrinterEngine(nullptr); }
} g_registration;

}  // namespace
}  // namespace quiv::ddi
