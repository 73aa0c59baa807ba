// Text on a printer DC: the STROBJ, FONTOBJ, CLIPOBJ, rectangles and
// brushes of DrvTextOut, and the fonts the driver keeps.
#include <algorithm>
#include <atomic>

#include "printer_calls.h"

namespace quiv::ddi {
namespace {

// Shared by the font caches of all devices, hence atomic. It starts at 1, which leaves 0 free to
// mean "no face found yet" in Find.
std::atomic<ULONG> g_fontUniq{1};

RECT Moved(const RECT &r, POINT by) { return {r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y}; }

RECT Union(const RECT &a, const RECT &b) {
  // Empty rectangles are ignored. Otherwise the {0, 0, 0, 0} that MakeTextCall starts from would
  // stretch a glyph box of 500 to 510 into 0 to 510.
  if (gdi::IsEmptyRect(a)) return b;
  if (gdi::IsEmptyRect(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

RECTL ToRectl(const RECT &r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

EngineFont *FontCache::Find(const gdi::PrinterText &text, SIZE resolution) {
  // A font is reused only if both the font instance and all four notional values agree; a
  // different angle of the same instance gets its own FONTOBJ.
  for (const auto &font : fonts_)
    if (font->instance == text.font && std::equal(text.notional, text.notional + 4, font->notional)) return font.get();
  auto font = std::make_unique<EngineFont>();
  font->instance = text.font;
  std::copy(text.notional, text.notional + 4, font->notional);
  const gdi::FontMatch &match = text.font->Match();
  FONTOBJ &fo = font->fo;
  fo.iUniq = g_fontUniq++;
  // One face number for every size of a face.
  fo.iFace = 0;
  // Looks for a cached font from the same file and face index and takes over its face number. The
  // new font is not in the list yet, so it cannot match itself; the first of a face uses its own
  // iUniq.
  for (const auto &other : fonts_)
    if (other->instance->Match().face.file == match.face.file && other->instance->Match().face.index == match.face.index)
      fo.iFace = other->fo.iFace;
  if (fo.iFace == 0) fo.iFace = fo.iUniq;
  fo.iFile = fo.iFace;
  fo.iTTUniq = fo.iUniq;
  fo.cxMax = ULONG(text.font->Metrics().maxCharWidth);
  fo.flFontType = TRUETYPE_FONTTYPE | (match.simulateBold ? FO_SIM_BOLD : 0) | (match.simulateItalic ? FO_SIM_ITALIC : 0);
  fo.sizLogResPpi = resolution;
  // Clamped before the conversion, since a negative size would turn into a huge ULONG.
  fo.ulStyleSize = ULONG(std::max<LONG>(text.pointSize, 0));
  fonts_.push_back(std::move(font));
  // The vector holds pointers to the fonts, so this address stays valid while the cache grows,
  // until Release.
  return fonts_.back().get();
}

void FontCache::Release(Pdev &pdev) {
  auto destroy = pdev.Entry<PFN_DrvDestroyFont>(INDEX_DrvDestroyFont);
  // The entry is optional, and the fonts are dropped either way. Every EngineFont pointer handed
  // out by Find is invalid afterwards.
  if (destroy)
    for (const auto &font : fonts_) destroy(&font->fo);
  fonts_.clear();
}

TextCall MakeTextCall(gdi::DeviceContext &dc, const gdi::PrinterText &text, EngineFont *font) {
  TextCall call;
  const POINT origin = dc.TargetOrigin();
  call.font = font;
  call.characters = text.characters;
  RECT bounds{0, 0, 0, 0};
  for (size_t i = 0; i < text.glyphs.size(); ++i) {
    GLYPHPOS position{};
    position.hg = text.glyphs[i];
    // Each glyph needs its own entry in text.origins, because both lists are read with the same
    // index.
    position.ptl = {text.origins[i].x + origin.x, text.origins[i].y + origin.y};
    call.positions.push_back(position);
    const gdi::GlyphImage &image = text.font->Glyph(text.glyphs[i]);
    // The image's top counts upward from the baseline: an origin at y 200 with top 12 and height
    // 15 covers 188 to 203. Glyphs without pixels, such as a space, keep their position but add
    // nothing to the bounds.
    if (!image.Empty())
      bounds = Union(bounds, {position.ptl.x + image.left, position.ptl.y - image.top, position.ptl.x + image.left + image.width,
                              position.ptl.y - image.top + image.height});
  }
  call.accel = (text.horizontal ? SO_HORIZONTAL : 0) | (text.defaultPlacement ? SO_FLAG_DEFAULT_PLACEMENT : 0);
  call.charInc = ULONG(std::max<LONG>(text.charInc, 0));
  call.background = Moved(text.background, origin);
  bounds = Union(bounds, call.background);
  if (text.opaque) {
    call.opaque = Moved(*text.opaque, origin);
    bounds = Union(bounds, *call.opaque);
  }
  for (const RECT &extra : text.extras) {
    call.extras.push_back(Moved(extra, origin));
    bounds = Union(bounds, call.extras.back());
  }
  if (text.clip) bounds = gdi::IntersectRects(bounds, Moved(*text.clip, origin));
  // When nothing remains, the clip stays empty, Draws() is false and the string is dropped without
  // a driver call.
  if (!gdi::IsEmptyRect(bounds)) call.clip = ClipWithin(dc, bounds);
  call.fore.kind = call.back.kind = BrushSource::kSolid;
  call.fore.colour = text.textColour;
  call.back.colour = text.backColour;
  return call;
}

void PlayText(Pdev &pdev, const TextCall &call, POINTL band) {
  EngineSurface *surface = pdev.Surface();
  if (!surface || !surface->raster) return;
  const RECT bounds = surface->raster->Bounds();
  gdi::RectList clipRects = BandClip(call.clip, band, bounds);
  if (clipRects.empty()) return;
  EngineClip clip;
  clip.Set(clipRects, bounds);
  const POINT by{-band.x, -band.y};
  EngineString string;
  string.font = call.font;
  // The positions are copied before they are shifted, because the same call is played again at the
  // next band's origin.
  string.positions = call.positions;
  for (GLYPHPOS &position : string.positions) position.ptl = {position.ptl.x + by.x, position.ptl.y + by.y};
  string.characters = call.characters;
  string.so.flAccel = call.accel;
  string.so.ulCharInc = call.charInc;
  string.so.rclBkGround = ToRectl(Moved(call.background, by));
  // Called once the font, positions, characters and flags are all set, and before the STROBJ is
  // handed over.
  string.Finish();
  std::vector<RECTL> extras;
  for (const RECT &extra : call.extras) extras.push_back(ToRectl(Moved(extra, by)));
  // DrvTextOut gets no count for the extra rectangles; an all-zero one ends the list. With no
  // extras the list stays empty and a null pointer is passed.
  if (!extras.empty()) extras.push_back({0, 0, 0, 0});
  RECTL opaque = call.opaque ? ToRectl(Moved(*call.opaque, by)) : RECTL{};
  EngineBrush fore, back;
  fore.Set(call.fore, pdev.Palette());
  back.Set(call.back, pdev.Palette());
  // Both brushes are solid, so the origin has no effect on the result.
  POINTL brushOrigin{0, 0};
  const MIX mix = R2_COPYPEN | R2_COPYPEN << 8;
  RECTL *extra = extras.empty() ? nullptr : extras.data();
  RECTL *opaqueRect = call.opaque ? &opaque : nullptr;
  if (pdev.Hooks(HOOK_TEXTOUT) &&
      pdev.Entry<PFN_DrvTextOut>(INDEX_DrvTextOut)(&surface->so, &string.so, &call.font->fo, &clip.co, extra, opaqueRect,
                                                   &fore.bo, &back.bo, &brushOrigin, mix))
    return;
  // The driver may have moved the enumeration or the record's fields.
  string.Finish();
  EngTextOut(&surface->so, &string.so, &call.font->fo, &clip.co, extra, opaqueRect, &fore.bo, &back.bo, &brushOrigin, mix);
}

}  // namespace quiv::ddi
