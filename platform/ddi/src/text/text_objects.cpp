// FONTOBJ and STROBJ: FONTOBJ_pifi, FONTOBJ_pxoGetXform, FONTOBJ_cGetGlyphs,
// FONTOBJ_vGetInfo, STROBJ_vEnumStart, STROBJ_bEnum and
// STROBJ_bEnumPositionsOnly over the font engine's faces and glyphs.
//
// IFIMETRICS comes from the face's own tables, with the family under the
// name GDI gives the face (the Windows face it stands for). Glyph bits are
// the glyphs GDI draws, their rows a whole number of bytes; outlines are
// the hinted outlines at the font's size, in 28.4 device units from the
// glyph's origin, their quadratic pieces as Béziers.
#include <windows.h>
#include <winddi.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "quiv/ddi/engine_objects.h"

namespace quiv::ddi {
namespace {

FWORD Fword(int value) { return FWORD(std::clamp(value, -32768, 32767)); }

// A glyph's outline as a path: 26.6 pixels with y upwards to 28.4 with y
// downwards; the quadratic pieces raised to cubic ones.
void OutlinePath(const gdi::GlyphOutline &outline, gdi::Path &path) {
  auto fix = [](const gdi::GlyphOutline::Point &p) { return POINT{p.x / 4, -p.y / 4}; };
  auto mid = [](POINT a, POINT b) { return POINT{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
  for (const auto &contour : outline.contours) {
    size_t n = contour.size();
    if (n < 2) continue;
    // Start on a point of the curve: the first one on it, or between the
    // first two controls.
    size_t first = 0;
    while (first < n && !contour[first].on) ++first;
    POINT start = first < n ? fix(contour[first]) : mid(fix(contour[0]), fix(contour[1]));
    if (first == n) first = 0;
    path.MoveTo(start);
    POINT from = start;
    for (size_t k = 1; k <= n; ++k) {
      const auto &point = contour[(first + k) % n];
      POINT p = fix(point);
      if (point.on) {
        path.LineTo(p);
        from = p;
        continue;
      }
      const auto &next = contour[(first + k + 1) % n];
      POINT end = next.on ? fix(next) : mid(p, fix(next));
      if (k == n) end = start;
      POINT c1{from.x + 2 * (p.x - from.x) / 3, from.y + 2 * (p.y - from.y) / 3};
      POINT c2{end.x + 2 * (p.x - end.x) / 3, end.y + 2 * (p.y - end.y) / 3};
      path.BezierTo(c1, c2, end);
      from = end;
      if (next.on) ++k;
    }
    path.CloseFigure();
  }
}

}  // namespace

IFIMETRICS *EngineFont::Ifi() {
  if (!ifi.empty()) return reinterpret_cast<IFIMETRICS *>(ifi.data());
  const gdi::FontDesignMetrics &d = instance->Design();
  const gdi::FontMatch &match = instance->Match();
  const gdi::FontMetrics &m = instance->Metrics();
  std::u16string family = !match.reportedFace.empty() ? match.reportedFace : d.familyName;
  std::u16string style = d.styleName, face = d.fullName.empty() ? family : d.fullName;
  std::u16string unique = d.uniqueName.empty() ? face : d.uniqueName;
  const std::u16string *names[] = {&family, &style, &face, &unique};
  size_t size = sizeof(IFIMETRICS);
  for (const std::u16string *name : names) size += (name->size() + 1) * sizeof(WCHAR);
  ifi.assign((size + 7) & ~size_t(7), 0);
  auto *ifm = reinterpret_cast<IFIMETRICS *>(ifi.data());
  ifm->cjThis = ULONG(ifi.size());
  PTRDIFF at = sizeof(IFIMETRICS);
  PTRDIFF *offsets[] = {&ifm->dpwszFamilyName, &ifm->dpwszStyleName, &ifm->dpwszFaceName, &ifm->dpwszUniqueName};
  for (int i = 0; i < 4; ++i) {
    *offsets[i] = at;
    std::memcpy(ifi.data() + at, names[i]->c_str(), (names[i]->size() + 1) * sizeof(WCHAR));
    at += PTRDIFF((names[i]->size() + 1) * sizeof(WCHAR));
  }
  ifm->lItalicAngle = d.italicAngle;
  ifm->jWinCharSet = m.charSet;
  // As a LOGFONT asks: the family and FIXED_PITCH or VARIABLE_PITCH.
  ifm->jWinPitchAndFamily = BYTE((match.pitchAndFamily & 0xF0) | (match.face.fixedPitch ? FIXED_PITCH : VARIABLE_PITCH));
  ifm->usWinWeight = USHORT(d.weightClass);
  ifm->flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_RETURNS_OUTLINES | FM_INFO_RETURNS_BITMAPS | FM_INFO_1BPP |
                FM_INFO_RIGHT_HANDED | (match.face.fixedPitch ? FM_INFO_CONSTANT_WIDTH : 0);
  // The selection and embedding bits are OS/2's own.
  ifm->fsSelection = USHORT(d.fsSelection & (FM_SEL_ITALIC | FM_SEL_UNDERSCORE | FM_SEL_NEGATIVE | FM_SEL_OUTLINED |
                                             FM_SEL_STRIKEOUT | FM_SEL_BOLD | FM_SEL_REGULAR));
  ifm->fsType = USHORT(d.fsType & (FM_TYPE_LICENSED | FM_READONLY_EMBED | FM_EDITABLE_EMBED));
  ifm->fwdUnitsPerEm = Fword(int(d.unitsPerEm));
  ifm->fwdLowestPPEm = Fword(int(d.lowestRecPPEM));
  ifm->fwdWinAscender = Fword(d.winAscent);
  ifm->fwdWinDescender = Fword(d.winDescent);
  ifm->fwdMacAscender = Fword(d.hheaAscender);
  ifm->fwdMacDescender = Fword(d.hheaDescender);
  ifm->fwdMacLineGap = Fword(d.hheaLineGap);
  ifm->fwdTypoAscender = Fword(d.typoAscender);
  ifm->fwdTypoDescender = Fword(d.typoDescender);
  ifm->fwdTypoLineGap = Fword(d.typoLineGap);
  ifm->fwdAveCharWidth = Fword(d.xAvgCharWidth);
  ifm->fwdMaxCharInc = Fword(d.advanceWidthMax);
  ifm->fwdCapHeight = Fword(d.capHeight);
  ifm->fwdXHeight = Fword(d.xHeight);
  ifm->fwdSubscriptXSize = Fword(d.subscriptXSize);
  ifm->fwdSubscriptYSize = Fword(d.subscriptYSize);
  ifm->fwdSubscriptXOffset = Fword(d.subscriptXOffset);
  ifm->fwdSubscriptYOffset = Fword(d.subscriptYOffset);
  ifm->fwdSuperscriptXSize = Fword(d.superscriptXSize);
  ifm->fwdSuperscriptYSize = Fword(d.superscriptYSize);
  ifm->fwdSuperscriptXOffset = Fword(d.superscriptXOffset);
  ifm->fwdSuperscriptYOffset = Fword(d.superscriptYOffset);
  ifm->fwdUnderscoreSize = Fword(d.underlineThickness);
  ifm->fwdUnderscorePosition = Fword(d.underlinePosition);
  // The post table's own position (the design metrics hold the top of the
  // stroke, half its thickness lower).
  BYTE post[2];
  constexpr uint32_t kPost = 'p' | 'o' << 8 | 's' << 16 | uint32_t('t') << 24;
  if (instance->ReadTable(kPost, 8, post, 2)) ifm->fwdUnderscorePosition = FWORD(SHORT(post[0] << 8 | post[1]));
  ifm->fwdStrikeoutSize = Fword(d.strikeoutSize);
  ifm->fwdStrikeoutPosition = Fword(d.strikeoutPosition);
  ifm->wcFirstChar = d.firstChar;
  ifm->wcLastChar = d.lastChar;
  ifm->wcDefaultChar = m.defaultChar;
  ifm->wcBreakChar = m.breakChar;
  ifm->chFirstChar = BYTE(std::min<UINT>(d.firstChar, 0xFF));
  ifm->chLastChar = BYTE(std::min<UINT>(d.lastChar, 0xFF));
  ifm->chDefaultChar = BYTE(std::min<UINT>(m.defaultChar, 0xFF));
  ifm->chBreakChar = BYTE(std::min<UINT>(m.breakChar, 0xFF));
  ifm->ptlBaseline = {1, 0};
  ifm->ptlAspect = {1, 1};
  ifm->ptlCaret = {d.caretSlopeRun, d.caretSlopeRise};
  ifm->rclFontBox = {d.xMin, d.yMax, d.xMax, d.yMin};
  ifm->cKerningPairs = ULONG(instance->KerningPairs().size());
  std::memcpy(&ifm->panose, d.panose, sizeof d.panose);
  return ifm;
}

GLYPHBITS *EngineFont::Bits(HGLYPH glyph) {
  for (auto &[hg, bytes] : glyphBits)
    if (hg == glyph) return reinterpret_cast<GLYPHBITS *>(bytes.data());
  const gdi::GlyphImage &image = instance->Glyph(glyph);
  // An empty glyph (a space) is one blank pixel at its origin.
  const LONG width = image.Empty() ? 1 : image.width, height = image.Empty() ? 1 : image.height;
  const size_t row = size_t(width + 7) / 8;
  std::vector<BYTE> bytes(std::max(sizeof(GLYPHBITS), offsetof(GLYPHBITS, aj) + row * size_t(height)), 0);
  auto *bits = reinterpret_cast<GLYPHBITS *>(bytes.data());
  bits->ptlOrigin = {image.Empty() ? 0 : image.left, image.Empty() ? 0 : -image.top};
  bits->sizlBitmap = {width, height};
  if (!image.Empty())
    for (int y = 0; y < image.height; ++y)
      std::memcpy(bits->aj + size_t(y) * row, image.bits.data() + size_t(y) * size_t(image.pitch), row);
  glyphBits.emplace_back(glyph, std::move(bytes));
  return reinterpret_cast<GLYPHBITS *>(glyphBits.back().second.data());
}

void EngineString::Finish() {
  definitions.resize(positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    definitions[i].pgb = font ? font->Bits(positions[i].hg) : nullptr;
    positions[i].pgdf = &definitions[i];
  }
  so.cGlyphs = ULONG(positions.size());
  so.pgp = positions.empty() ? nullptr : positions.data();
  so.pwszOrg = characters.empty() ? nullptr : characters.data();
  if (characters.empty()) so.flAccel |= SO_GLYPHINDEX_TEXTOUT;
  enumerated = false;
}

}  // namespace quiv::ddi

using namespace quiv::ddi;
namespace gdi = quiv::gdi;

VOID APIENTRY STROBJ_vEnumStart(STROBJ *pstro) {
  if (pstro) EngineString::From(pstro)->enumerated = false;
}

// Every glyph comes in one batch: TRUE would promise another.
BOOL APIENTRY STROBJ_bEnum(STROBJ *pstro, ULONG *pc, PGLYPHPOS *ppgpos) {
  if (!pstro || !pc || !ppgpos) return FALSE;
  EngineString *string = EngineString::From(pstro);
  *pc = string->enumerated ? 0 : ULONG(string->positions.size());
  *ppgpos = string->positions.empty() ? nullptr : string->positions.data();
  string->enumerated = true;
  return FALSE;
}

BOOL APIENTRY STROBJ_bEnumPositionsOnly(STROBJ *pstro, ULONG *pc, PGLYPHPOS *ppgpos) { return STROBJ_bEnum(pstro, pc, ppgpos); }

IFIMETRICS *APIENTRY FONTOBJ_pifi(FONTOBJ *pfo) {
  EngineFont *font = pfo ? EngineFont::From(pfo) : nullptr;
  return font && font->instance ? font->Ifi() : nullptr;
}

XFORMOBJ *APIENTRY FONTOBJ_pxoGetXform(FONTOBJ *pfo) {
  if (!pfo) return nullptr;
  EngineFont *font = EngineFont::From(pfo);
  font->xform.transform = {font->notional[0], font->notional[1], font->notional[2], font->notional[3], 0, 0};
  return &font->xform.xo;
}

// One glyph at a time, as its bits (FO_GLYPHBITS) or its outline
// (FO_PATHOBJ); *ppvGlyph points at a GLYPHDATA valid until the next call.
ULONG APIENTRY FONTOBJ_cGetGlyphs(FONTOBJ *pfo, ULONG iMode, ULONG cGlyph, HGLYPH *phg, PVOID *ppvGlyph) {
  if (!pfo || !phg || !ppvGlyph || cGlyph != 1 || (iMode != FO_GLYPHBITS && iMode != FO_PATHOBJ)) return 0;
  EngineFont *font = EngineFont::From(pfo);
  if (!font->instance) return 0;
  const gdi::GlyphImage &image = font->instance->Glyph(*phg);
  GLYPHDATA &data = font->data;
  data = GLYPHDATA{};
  data.hg = *phg;
  data.fxD = image.advance * 16;
  data.fxA = image.left * 16;
  data.fxAB = (image.left + image.width) * 16;
  data.fxInkTop = image.top * 16;
  data.fxInkBottom = (image.top - image.height) * 16;
  data.rclInk = {LONG(image.left), LONG(-image.top), LONG(image.left + image.width), LONG(image.height - image.top)};
  // The advance turned with the glyph, 26.6 pixels to 32.32, y downwards.
  data.ptqD.x.QuadPart = LONGLONG(image.advanceX) << 26;
  data.ptqD.y.QuadPart = -(LONGLONG(image.advanceY) << 26);
  if (iMode == FO_GLYPHBITS) {
    data.gdf.pgb = font->Bits(*phg);
  } else {
    gdi::GlyphOutline outline;
    if (!font->instance->Outline(*phg, nullptr, &outline)) return 0;
    font->outline.path = gdi::Path();
    OutlinePath(outline, font->outline.path);
    font->outline.Finish();
    data.gdf.ppo = &font->outline.po;
  }
  *ppvGlyph = &data;
  return 1;
}

VOID APIENTRY FONTOBJ_vGetInfo(FONTOBJ *pfo, ULONG cjSize, FONTINFO *pfi) {
  if (!pfo || !pfi) return;
  EngineFont *font = EngineFont::From(pfo);
  FONTINFO info{};
  info.cjThis = sizeof info;
  info.flCaps = FO_OUTLINE_CAPABLE;
  if (font->instance) {
    // The largest glyph the font box allows at this size, at 1, 4, 8 and
    // 32 bits a pixel.
    const gdi::FontDesignMetrics &d = font->instance->Design();
    const ULONG width = ULONG(std::ceil((d.xMax - d.xMin) * font->instance->ScaleX())) + 2;
    const ULONG height = ULONG(std::ceil((d.yMax - d.yMin) * font->instance->ScaleY())) + 2;
    const ULONG head = offsetof(GLYPHBITS, aj);
    info.cjMaxGlyph1 = head + (width + 7) / 8 * height;
    info.cjMaxGlyph4 = head + (width + 1) / 2 * height;
    info.cjMaxGlyph8 = head + width * height;
    info.cjMaxGlyph32 = head + width * 4 * height;
    size_t length = 0;
    BYTE count[2] = {0, 0};
    constexpr uint32_t kMaxp = 'm' | 'a' << 8 | 'x' << 16 | uint32_t('p') << 24;
    if (font->instance->TableLength(kMaxp, &length) && length >= 6 && font->instance->ReadTable(kMaxp, 4, count, 2))
      info.cGlyphsSupported = ULONG(count[0]) << 8 | count[1];
  }
  std::memcpy(pfi, &info, std::min<ULONG>(cjSize, sizeof info));
}
