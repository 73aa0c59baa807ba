// The engine's rendering on bitmap surfaces, for drivers that leave
// drawing to the engine and for the band surface: EngBitBlt, EngCopyBits,
// EngStretchBlt, EngStretchBltROP, EngPaint, EngEraseSurface, EngLineTo,
// EngStrokePath, EngFillPath, EngStrokeAndFillPath and EngTextOut. All of
// it is GDI's raster (blits, fills, one-pixel lines, wide outlines, path
// fills, glyphs) through a DC over the target (RenderDc), so it draws what
// a memory DC draws. Colours go by the surfaces' palettes, or through the
// XLATEOBJ a driver passes when it holds a table for an indexed source (or
// is trivial between surfaces of one depth); a HALFTONE stretch applies the
// COLORADJUSTMENT's negative and reference black and white.
#include <windows.h>
#include <winddi.h>

#include <algorithm>
#include <memory>

#include "quiv/ddi/render_dc.h"
#include "quiv/gdi/blit.h"
#include "quiv/gdi/path.h"
#include "quiv/gdi/raster.h"
#include "quiv/gdi/stroke.h"

using namespace quiv::ddi;
namespace gdi = quiv::gdi;

namespace {

const gdi::Surface *PixelsOf(SURFOBJ *so) {
  if (!so) return nullptr;
  return EngineSurface::From(so)->raster.get();
}

// A source seen through a driver's translation, as pixels of the target's
// format: an indexed source's indexes through the table, or a trivial
// translation's values taken as they are; null to go by the palettes.
std::unique_ptr<gdi::Surface> Translated(const gdi::Surface &source, const gdi::Surface &target, const XLATEOBJ *xlate) {
  if (!xlate) return nullptr;
  const bool table = (xlate->flXlate & XO_TABLE) && xlate->pulXlate && xlate->cEntries > 0 && source.Format().IsIndexed();
  const bool trivial = (xlate->flXlate & XO_TRIVIAL) && source.BitsPerPixel() == target.BitsPerPixel();
  if (!table && !trivial) return nullptr;
  auto out = std::make_unique<gdi::Surface>(source.Width(), source.Height(), target.Format());
  const gdi::Pixel mask = target.Format().ValueMask();
  for (int y = 0; y < source.Height(); ++y)
    for (int x = 0; x < source.Width(); ++x) {
      gdi::Pixel value = source.GetPixel(x, y);
      if (table) value = value < xlate->cEntries ? xlate->pulXlate[value] : 0;
      out->SetPixel(x, y, value & mask);
    }
  return out;
}

// A source with a COLORADJUSTMENT's negative and reference black and white
// applied, in 24 bits; null when it changes nothing.
std::unique_ptr<gdi::Surface> Adjusted(const gdi::Surface &source, const COLORADJUSTMENT *adjust) {
  if (!adjust || adjust->caSize < sizeof(COLORADJUSTMENT)) return nullptr;
  const int black = std::clamp<int>(adjust->caReferenceBlack, 0, 4000);
  const int white = std::clamp<int>(adjust->caReferenceWhite, 6000, 10000);
  const bool negative = (adjust->caFlags & CA_NEGATIVE) != 0;
  if (!negative && black == 0 && white == 10000) return nullptr;
  // Levels at or below the reference black become black, at or above the
  // white white, and those between spread evenly (hundredths of a percent).
  BYTE level[256];
  for (int v = 0; v < 256; ++v) {
    int at = v * 10000 / 255;
    int spread = at <= black ? 0 : at >= white ? 255 : (at - black) * 255 / (white - black);
    level[v] = BYTE(negative ? 255 - spread : spread);
  }
  auto out = std::make_unique<gdi::Surface>(source.Width(), source.Height(), gdi::PixelFormat::Rgb24());
  for (int y = 0; y < source.Height(); ++y)
    for (int x = 0; x < source.Width(); ++x) {
      COLORREF c = source.Format().ToColour(source.GetPixel(x, y));
      out->SetPixel(x, y, out->Format().FromColour(RGB(level[GetRValue(c)], level[GetGValue(c)], level[GetBValue(c)])));
    }
  return out;
}

bool Blit(SURFOBJ *psoTrg, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo, const COLORADJUSTMENT *pca,
          const RECTL &dest, const RECTL *source, const POINTL *pptlSrc, const POINTL *pptlMask, BRUSHOBJ *pbo,
          const POINTL *pptlBrush, ROP4 rop4, int stretch) {
  RenderDc render(psoTrg, pco);
  if (!render.Ready()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  BYTE fore = BYTE(rop4 & 0xFF), back = BYTE((rop4 >> 8) & 0xFF);
  if (gdi::RopUsesPattern(fore) || gdi::RopUsesPattern(back)) render.UseBrush(pbo, pptlBrush);
  gdi::BlitRequest request;
  request.x = dest.left;
  request.y = dest.top;
  request.width = dest.right - dest.left;
  request.height = dest.bottom - dest.top;
  request.rop3 = fore;
  request.stretchMode = stretch;
  std::unique_ptr<gdi::Surface> translated, adjusted;
  if (gdi::RopUsesSource(fore) || gdi::RopUsesSource(back)) {
    const gdi::Surface *src = PixelsOf(psoSrc);
    if (!src) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    if ((translated = Translated(*src, *PixelsOf(psoTrg), pxlo))) src = translated.get();
    if (stretch == HALFTONE && (adjusted = Adjusted(*src, pca))) src = adjusted.get();
    request.source.surface = src;
    request.source.byColour = true;
    if (source) {
      request.source.x = source->left;
      request.source.y = source->top;
      request.source.width = source->right - source->left;
      request.source.height = source->bottom - source->top;
    } else {
      request.source.x = pptlSrc ? pptlSrc->x : 0;
      request.source.y = pptlSrc ? pptlSrc->y : 0;
      request.source.width = request.width;
      request.source.height = request.height;
    }
  }
  if (fore != back) {
    const gdi::Surface *mask = PixelsOf(psoMask);
    if (mask) {
      request.mask = mask;
      request.maskX = pptlMask ? pptlMask->x : 0;
      request.maskY = pptlMask ? pptlMask->y : 0;
      request.backRop3 = back;
    }
  }
  return gdi::RunBlit(render.Dc(), request);
}

}  // namespace

BOOL APIENTRY EngBitBlt(SURFOBJ *psoTrg, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo, RECTL *prclTrg,
                        POINTL *pptlSrc, POINTL *pptlMask, BRUSHOBJ *pbo, POINTL *pptlBrush, ROP4 rop4) {
  if (!prclTrg) return FALSE;
  RECTL dest{std::min(prclTrg->left, prclTrg->right), std::min(prclTrg->top, prclTrg->bottom),
             std::max(prclTrg->left, prclTrg->right), std::max(prclTrg->top, prclTrg->bottom)};
  return Blit(psoTrg, psoSrc, psoMask, pco, pxlo, nullptr, dest, nullptr, pptlSrc, pptlMask, pbo, pptlBrush, rop4, COLORONCOLOR);
}

BOOL APIENTRY EngCopyBits(SURFOBJ *psoDest, SURFOBJ *psoSrc, CLIPOBJ *pco, XLATEOBJ *pxlo, RECTL *prclDest, POINTL *pptlSrc) {
  return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr, 0xCCCC);
}

// The halftone origin has nothing to align: HALFTONE here is a box filter,
// without a dither pattern.
BOOL APIENTRY EngStretchBltROP(SURFOBJ *psoDest, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                               COLORADJUSTMENT *pca, POINTL *, RECTL *prclDest, RECTL *prclSrc, POINTL *pptlMask, ULONG iMode,
                               BRUSHOBJ *pbo, DWORD rop4) {
  if (!prclDest || !prclSrc || prclSrc->left >= prclSrc->right || prclSrc->top >= prclSrc->bottom) return FALSE;
  int stretch = iMode >= BLACKONWHITE && iMode <= HALFTONE ? int(iMode) : COLORONCOLOR;
  return Blit(psoDest, psoSrc, psoMask, pco, pxlo, pca, *prclDest, prclSrc, nullptr, pptlMask, pbo, nullptr, rop4, stretch);
}

BOOL APIENTRY EngStretchBlt(SURFOBJ *psoDest, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                            COLORADJUSTMENT *pca, POINTL *pptlHTOrg, RECTL *prclDest, RECTL *prclSrc, POINTL *pptlMask,
                            ULONG iMode) {
  return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode, nullptr,
                          psoMask ? 0xCCAA : 0xCCCC);
}

// The clip filled with the brush through the mix.
BOOL APIENTRY EngPaint(SURFOBJ *pso, CLIPOBJ *pco, BRUSHOBJ *pbo, POINTL *pptlBrushOrg, MIX mix) {
  RenderDc render(pso, pco);
  if (!render.Ready()) return FALSE;
  render.UseMix(mix);
  if (!render.UseBrush(pbo, pptlBrushOrg)) return TRUE;
  gdi::Painter painter(render.Dc());
  gdi::BrushFill brush(render.Dc(), painter);
  for (const RECT &r : painter.Clip()) brush.Rect(r);
  return TRUE;
}

BOOL APIENTRY EngEraseSurface(SURFOBJ *pso, RECTL *prcl, ULONG iColor) {
  RenderDc render(pso, nullptr);
  if (!render.Ready() || !prcl) return FALSE;
  gdi::Painter painter(render.Dc());
  gdi::Ink ink = gdi::Ink::Solid(painter.Target(), iColor & painter.Target().Format().ValueMask());
  painter.FillRect({prcl->left, prcl->top, prcl->right, prcl->bottom}, ink, 0xF0);
  return TRUE;
}

// A one-pixel line, its last pixel left out, in the brush's colour.
BOOL APIENTRY EngLineTo(SURFOBJ *pso, CLIPOBJ *pco, BRUSHOBJ *pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL *, MIX mix) {
  RenderDc render(pso, pco);
  if (!render.Ready()) return FALSE;
  render.UseMix(mix);
  if (!render.UsePen(pbo, nullptr, nullptr)) return TRUE;
  gdi::Painter painter(render.Dc());
  gdi::PenStroke pen(render.Dc(), painter);
  POINT line[2] = {{x1, y1}, {x2, y2}};
  pen.Polyline(line, false);
  return TRUE;
}

BOOL APIENTRY EngStrokePath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo, BRUSHOBJ *pbo, POINTL *,
                            LINEATTRS *plineattrs, MIX mix) {
  RenderDc render(pso, pco);
  if (!render.Ready() || !ppo) return FALSE;
  render.UseMix(mix);
  if (!render.UsePen(pbo, plineattrs, pxo)) return TRUE;
  gdi::Painter painter(render.Dc());
  gdi::StrokeFigures(render.Dc(), painter, EnginePath::From(ppo)->path);
  return TRUE;
}

BOOL APIENTRY EngFillPath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, BRUSHOBJ *pbo, POINTL *pptlBrushOrg, MIX mix,
                          FLONG flOptions) {
  RenderDc render(pso, pco);
  if (!render.Ready() || !ppo) return FALSE;
  render.UseMix(mix);
  render.Dc().State().polyFillMode = (flOptions & FP_WINDINGMODE) ? WINDING : ALTERNATE;
  if (!render.UseBrush(pbo, pptlBrushOrg)) return TRUE;
  gdi::Painter painter(render.Dc());
  gdi::FillFigures(render.Dc(), painter, EnginePath::From(ppo)->path);
  return TRUE;
}

BOOL APIENTRY EngStrokeAndFillPath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo, BRUSHOBJ *pboStroke,
                                   LINEATTRS *plineattrs, BRUSHOBJ *pboFill, POINTL *pptlBrushOrg, MIX mixFill, FLONG flOptions) {
  if (!EngFillPath(pso, ppo, pco, pboFill, pptlBrushOrg, mixFill, flOptions)) return FALSE;
  return EngStrokePath(pso, ppo, pco, pxo, pboStroke, pptlBrushOrg, plineattrs, R2_COPYPEN | R2_COPYPEN << 8);
}

// The opaque rectangle in the opaque brush's colour, the glyphs' bits in
// the foreground's, then the extra rectangles (up to one of all zeros) in
// the foreground's, all through the clip. The glyphs come from the
// record's positions when it has them, else from its enumeration.
BOOL APIENTRY EngTextOut(SURFOBJ *pso, STROBJ *pstro, FONTOBJ *pfo, CLIPOBJ *pco, RECTL *prclExtra, RECTL *prclOpaque,
                         BRUSHOBJ *pboFore, BRUSHOBJ *pboOpaque, POINTL *, MIX) {
  RenderDc render(pso, pco);
  if (!render.Ready() || !pstro || !pboFore) return FALSE;
  gdi::Painter painter(render.Dc());
  gdi::Surface &target = painter.Target();
  auto inkOf = [&](BRUSHOBJ *brush) {
    ULONG value = brush->iSolidColor != 0xFFFFFFFF ? brush->iSolidColor
                                                   : target.Format().FromColour(EngineBrush::From(brush)->source.colour);
    return gdi::Ink::Solid(target, value & target.Format().ValueMask());
  };
  if (prclOpaque && pboOpaque) {
    gdi::Ink back = inkOf(pboOpaque);
    painter.FillRect({prclOpaque->left, prclOpaque->top, prclOpaque->right, prclOpaque->bottom}, back, 0xF0);
  }
  gdi::Ink fore = inkOf(pboFore);
  EngineFont *font = pfo ? EngineFont::From(pfo) : nullptr;
  auto draw = [&](const GLYPHPOS *glyphs, ULONG count) {
    for (ULONG i = 0; i < count; ++i) {
      const GLYPHPOS &at = glyphs[i];
      GLYPHBITS *own = font && font->instance ? font->Bits(at.hg) : nullptr;
      const GLYPHBITS *bits = at.pgdf && at.pgdf->pgb ? at.pgdf->pgb : own;
      if (!bits || bits->sizlBitmap.cx <= 0 || bits->sizlBitmap.cy <= 0) continue;
      if (bits == own) {
        // The font's own glyph: its rows' runs, as GDI draws text.
        const gdi::GlyphImage &image = font->instance->Glyph(at.hg);
        const LONG x = at.ptl.x + image.left, y = at.ptl.y - image.top;
        for (int row = 0; row < image.height; ++row)
          for (uint32_t r = image.rowStart[size_t(row)]; r < image.rowStart[size_t(row) + 1]; ++r)
            painter.FillSpan(y + row, x + image.runs[r].first, x + image.runs[r].second, fore, 0xF0);
        continue;
      }
      painter.FillMask(at.ptl.x + bits->ptlOrigin.x, at.ptl.y + bits->ptlOrigin.y, bits->aj, (bits->sizlBitmap.cx + 7) / 8,
                       bits->sizlBitmap.cx, bits->sizlBitmap.cy, fore);
    }
  };
  if (pstro->pgp) {
    draw(pstro->pgp, pstro->cGlyphs);
  } else {
    STROBJ_vEnumStart(pstro);
    BOOL more;
    do {
      ULONG count = 0;
      GLYPHPOS *glyphs = nullptr;
      more = STROBJ_bEnum(pstro, &count, &glyphs);
      if (glyphs) draw(glyphs, count);
    } while (more);
  }
  for (const RECTL *r = prclExtra; r && (r->left || r->top || r->right || r->bottom); ++r)
    painter.FillRect({r->left, r->top, r->right, r->bottom}, fore, 0xF0);
  return TRUE;
}
