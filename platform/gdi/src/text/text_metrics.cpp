// What a DC's font measures: GetTextMetrics, GetTextFace, the text extents,
// character widths, ABC widths, GetOutlineTextMetrics, GetGlyphOutline and
// GetGlyphIndices. Answers are in the DC's logical units, as GDI gives them,
// apart from the glyph outlines, which are in device pixels.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/unicode.h"
#include "text_layout.h"

using quiv::Fail;

namespace quiv::gdi {

namespace {

// The DC and its realised font for a metrics call; false (with the error
// set) for a bad DC.
bool FontOfDC(HDC hdc, DeviceContextRef *dc, DcFont *font) {
  *dc = FindDC(hdc);
  // FindDC is relied on to have set the error for a bad handle. A missing font is reported here
  // instead, as ERROR_INVALID_HANDLE.
  if (!*dc) return false;
  if (!CurrentFont(**dc, font)) return Fail(ERROR_INVALID_HANDLE, false);
  return true;
}

// Serves both TEXTMETRICW and TEXTMETRICA, whose fields share their names. Heights pass through
// ToLogicalY and widths through ToLogicalX, because the font's metrics are in device pixels while
// the caller expects logical units. Weight, flags and character codes are not lengths and go in
// unscaled.
template <class TM>
void FillTextMetrics(const DcFont &font, TM *tm, bool wide) {
  const FontMetrics &m = font.instance->Metrics();
  const TextMapping &map = font.mapping;
  const LOGFONTW &lf = font.object->LogFont();
  // Clears padding as well as fields, since OutlineTextMetrics later copies the structure out as
  // raw bytes.
  std::memset(tm, 0, sizeof *tm);
  tm->tmHeight = map.ToLogicalY(m.height);
  tm->tmAscent = map.ToLogicalY(m.ascent);
  tm->tmDescent = map.ToLogicalY(m.descent);
  tm->tmInternalLeading = map.ToLogicalY(m.internalLeading);
  tm->tmExternalLeading = map.ToLogicalY(m.externalLeading);
  tm->tmAveCharWidth = map.ToLogicalX(m.aveCharWidth);
  tm->tmMaxCharWidth = map.ToLogicalX(m.maxCharWidth);
  tm->tmWeight = m.weight;
  tm->tmOverhang = 0;
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  // An ordinary run-time test, so both branches are compiled for both structures. That is why the
  // narrow branch casts through decltype instead of naming a type.
  if (wide) {
    tm->tmFirstChar = m.firstChar;
    tm->tmLastChar = m.lastChar;
    tm->tmDefaultChar = m.defaultChar;
    tm->tmBreakChar = m.breakChar;
  } else {
    // The narrow form counts in bytes of the font's code page.
    tm->tmFirstChar = static_cast<decltype(tm->tmFirstChar)>(std::min<UINT>(m.firstChar, 0xFF));
    // The clamp has to come before the cast: a last character of 0x2122 becomes 0xFF, where a bare
    // cast to a byte would keep 0x22.
    tm->tmLastChar = static_cast<decltype(tm->tmLastChar)>(std::min<UINT>(m.lastChar, 0xFF));
    tm->tmDefaultChar = static_cast<decltype(tm->tmDefaultChar)>(std::min<UINT>(m.defaultChar, 0xFF));
    tm->tmBreakChar = static_cast<decltype(tm->tmBreakChar)>(std::min<UINT>(m.breakChar, 0xFF));
  }
  tm->tmItalic = m.italic;
  // Underline and strike-out come from the LOGFONT the caller asked for, not from the realised
  // metrics, because they are drawn as separate lines and are not part of the glyphs.
  tm->tmUnderlined = lf.lfUnderline ? 0xFF : 0;
  tm->tmStruckOut = lf.lfStrikeOut ? 0xFF : 0;
  tm->tmPitchAndFamily = m.pitchAndFamily;
  tm->tmCharSet = m.charSet;
}

// The extent of a string, the extent up to the end of each character and
// how many characters fit in maxExtent, in logical units.
BOOL TextExtent(HDC hdc, std::u16string_view text, int maxExtent, LPINT fit, LPINT dx, LPSIZE size) {
  DeviceContextRef dc;
  DcFont font;
  if (!FontOfDC(hdc, &dc, &font)) return FALSE;
  // Laid out without a caller's spacing, so the run holds the font's own advances plus the DC's
  // character extra, and has exactly one glyph for each UTF-16 unit of the text.
  TextRun run = LayOutText(*dc, font, text, false, nullptr, false);
  int fits = 0;
  for (size_t i = 0; i < run.glyphs.size(); ++i) {
    // A character ends where the next one starts, and the last one ends at the run's width.
    // Converting the running pixel position, rather than adding up converted widths, keeps
    // rounding errors from piling up along the string.
    LONG end = font.mapping.ToLogicalX(i + 1 < run.glyphs.size() ? run.offsets[i + 1] : run.width);
    // Filled for the whole string, also past maxExtent, so the caller's array needs one entry per
    // UTF-16 unit.
    if (dx) dx[i] = end;
    // The count grows only while every earlier character fitted. With ends of 10, 22 and 18 and a
    // limit of 20, the answer is 1: the third end is within the limit, which a negative character
    // extra can cause, but the second was not.
    if (end <= maxExtent && fits == static_cast<int>(i)) ++fits;
  }
  if (fit) *fit = fits;
  if (size) {
    // An empty string has a run width of zero but still reports the font's height.
    size->cx = font.mapping.ToLogicalX(run.width);
    size->cy = font.mapping.ToLogicalY(font.instance->Metrics().height);
  }
  return TRUE;
}

// Characters of a narrow range in the font's code page, one byte each.
char16_t NarrowChar(const DcFont &font, UINT code) {
  char byte = static_cast<char>(code);
  std::u16string wide = WidenText(font, &byte, 1);
  // A byte that converts to nothing is measured as a question mark. When the conversion gives
  // several units, the first one stands for the byte.
  return wide.empty() ? u'?' : wide[0];
}

// Shared walk behind the character width and ABC calls. It checks the range, finds the font and
// calls measure once per code with the font, the code's distance from first, and its glyph. The
// range 65 to 67 therefore calls measure with 0, 1 and 2, and the caller's array needs last -
// first + 1 entries.
template <class Measure>
BOOL ForRange(HDC hdc, UINT first, UINT last, bool narrow, Measure measure) {
  // Narrow codes are single bytes, so a range reaching past 0xFF is refused. The range is checked
  // before the DC, so nothing is written to the buffer on either failure.
  if (first > last || (narrow && last > 0xFF)) return Fail(ERROR_INVALID_PARAMETER);
  DeviceContextRef dc;
  DcFont font;
  if (!FontOfDC(hdc, &dc, &font)) return FALSE;
  for (UINT code = first; code <= last; ++code) {
    char32_t ch = narrow ? NarrowChar(font, code) : code;
    // Passing the distance from first, not the code itself, lets the output array begin at its own
    // element zero.
    measure(font, code - first, font.instance->GlyphIndex(ch));
  }
  return TRUE;
}

// Gives the bare advance of each glyph in logical units. The DC's character extra is not added
// here, although the text extents include it, so widths summed from this call differ from an
// extent once an extra is set.
BOOL CharWidths(HDC hdc, UINT first, UINT last, LPINT buffer, bool narrow) {
  if (!buffer) return Fail(ERROR_INVALID_PARAMETER);
  return ForRange(hdc, first, last, narrow, [&](const DcFont &font, UINT i, UINT glyph) {
    buffer[i] = font.mapping.ToLogicalX(font.instance->Advance(glyph));
  });
}

// Splits a glyph's advance into the space before the ink (A), the ink (B) and the space after it
// (C). C is computed as what remains, so the three add up to the converted advance. At a scale of
// one, a left bearing of 1, a width of 7 and an advance of 9 give 1, 7 and 1.
ABC AbcOf(const DcFont &font, UINT glyph) {
  // Measured along the baseline: on the glyph before the font's turn.
  GlyphImage upright;
  // For a turned font the ordinary image's box no longer lies along the baseline, so the glyph is
  // rendered again upright for this measurement.
  if (font.instance->Turned()) upright = font.instance->RenderUpright(glyph);
  // The reference may point at the local image above, so upright has to stay alive until the
  // return.
  const GlyphImage &g = font.instance->Turned() ? upright : font.instance->Glyph(glyph);
  const TextMapping &map = font.mapping;
  // A glyph without ink is one empty column wide, as GDI counts it.
  int a = g.Empty() ? 0 : g.left, b = g.Empty() ? 1 : g.width;
  // B is held to at least 1, as a narrow stroke can round to zero when the mapping scales down.
  LONG la = map.ToLogicalX(a), lb = std::max<LONG>(1, map.ToLogicalX(b));
  // C takes up whatever the rounding and the minimum of B added, and goes negative when the ink
  // reaches beyond the advance. An empty glyph with an advance of 4 gives 0, 1 and 3 at a scale of
  // one.
  return {la, static_cast<UINT>(lb), map.ToLogicalX(g.advance) - la - lb};
}

// The caller's array is indexed from zero, in step with ForRange. For a turned font each entry
// costs a fresh rendering in AbcOf.
BOOL AbcWidths(HDC hdc, UINT first, UINT last, LPABC abc, bool narrow) {
  if (!abc) return Fail(ERROR_INVALID_PARAMETER);
  return ForRange(hdc, first, last, narrow, [&](const DcFont &font, UINT i, UINT glyph) { abc[i] = AbcOf(font, glyph); });
}

// ---- GetOutlineTextMetrics ----

struct OutlineNames {
  std::u16string family, face, style, full;
};

// Collects the four names that OutlineTextMetrics appends to its structure. The family is the face
// the font match reports, the same one GetTextFace returns, while the style and full names come
// from the font's design data.
OutlineNames NamesOf(const DcFont &font) {
  const FontDesignMetrics &d = font.instance->Design();
  OutlineNames names;
  names.family = font.instance->Match().reportedFace;
  names.style = d.styleName;
  // The face is the family and its style, the style left out when regular.
  bool regular = d.styleName.empty() || EqualsNoCase(d.styleName, u"Regular") || EqualsNoCase(d.styleName, u"Normal");
  // With the family Sample, the style Bold gives the face "Sample Bold", whereas Regular, Normal
  // in any case, or no style at all gives plain "Sample".
  names.face = regular ? names.family : names.family + u" " + d.styleName;
  names.full = d.uniqueName;
  return names;
}

// Builds one block: the structure, then the family, face, style and full names, each with its
// terminator. The structure's four string pointers hold offsets from the start of the block, so
// the caller can move or copy it freely. A null otm asks for the size of the block, and a bad DC
// or font gives 0.
template <class OTM, class TM, class Char>
UINT OutlineTextMetrics(HDC hdc, UINT size, OTM *otm, bool wide) {
  DeviceContextRef dc;
  DcFont font;
  if (!FontOfDC(hdc, &dc, &font)) return 0;
  OutlineNames names = NamesOf(font);
  std::basic_string<Char> strings[4];
  const std::u16string *sources[4] = {&names.family, &names.face, &names.style, &names.full};
  for (int i = 0; i < 4; ++i) {
    // Has to be decided at compile time: AnsiFromUtf16 yields narrow text, which could not be
    // assigned to a string of 16-bit characters in the wide form.
    if constexpr (sizeof(Char) == 2)
      strings[i].assign(sources[i]->begin(), sources[i]->end());
    else
      strings[i] = AnsiFromUtf16(*sources[i]);
  }
  size_t total = sizeof(OTM);
  size_t offsets[4];
  for (int i = 0; i < 4; ++i) {
    // The strings follow the structure without gaps. A six-letter name takes 7 bytes in the narrow
    // form and 14 in the wide one, terminator included, and the next string starts right after it.
    offsets[i] = total;
    total += (strings[i].size() + 1) * sizeof(Char);
  }
  if (!otm) return static_cast<UINT>(total);

  // The answer is put together at full size here and copied out at the end, so the code below can
  // write every field without regard to how small the caller's buffer is.
  std::vector<BYTE> answer(total, 0);
  OTM &o = *reinterpret_cast<OTM *>(answer.data());
  const FontDesignMetrics &d = font.instance->Design();
  const TextMapping &map = font.mapping;
  double sx = font.instance->ScaleX(), sy = font.instance->ScaleY();
  // Design units become device pixels through the instance's scale and then logical units through
  // the mapping. X and Y keep separate scales because the font may be stretched.
  auto X = [&](double units) { return static_cast<int>(map.ToLogicalX(units * sx)); };
  auto Y = [&](double units) { return static_cast<int>(map.ToLogicalY(units * sy)); };
  const LOGFONTW &lf = font.object->LogFont();
  o.otmSize = static_cast<UINT>(total);
  FillTextMetrics<TM>(font, &o.otmTextMetrics, wide);
  std::memcpy(&o.otmPanoseNumber, d.panose, sizeof d.panose);
  // The five low style bits are dropped from the font file's value and set again from the realised
  // font and the LOGFONT, so they describe the text as it is drawn. A slanted rendering of an
  // upright face thus reports italic when the realised metrics do.
  o.otmfsSelection = d.fsSelection & ~0x1Fu;
  if (font.instance->Metrics().italic) o.otmfsSelection |= 0x01;
  if (lf.lfUnderline) o.otmfsSelection |= 0x02;
  if (lf.lfStrikeOut) o.otmfsSelection |= 0x10;
  // In OpenType's fsSelection, 0x20 means bold and 0x40 means regular, and the two exclude each
  // other. A regular face emboldened by simulation therefore goes from 0x40 to 0x20.
  if (font.instance->Match().simulateBold) o.otmfsSelection = (o.otmfsSelection & ~0x40u) | 0x20;
  o.otmfsType = d.fsType;
  o.otmsCharSlopeRise = d.caretSlopeRise;
  o.otmsCharSlopeRun = d.caretSlopeRun;
  o.otmItalicAngle = d.italicAngle;
  o.otmEMSquare = d.unitsPerEm;
  o.otmAscent = Y(d.typoAscender);
  o.otmDescent = Y(d.typoDescender);
  // The field is unsigned, so a negative gap is held at zero; cast directly, it would turn into a
  // huge number. The cap height, x-height and Mac line gap below are treated alike.
  o.otmLineGap = static_cast<UINT>(std::max(0, Y(d.typoLineGap)));
  o.otmsCapEmHeight = static_cast<UINT>(std::max(0, Y(d.capHeight)));
  o.otmsXHeight = static_cast<UINT>(std::max(0, Y(d.xHeight)));
  // The rectangle's order is left, top, right, bottom. Design coordinates grow upwards, so yMax is
  // the top and yMin the bottom.
  o.otmrcFontBox = {X(d.xMin), Y(d.yMax), X(d.xMax), Y(d.yMin)};
  o.otmMacAscent = Y(d.hheaAscender);
  o.otmMacDescent = Y(d.hheaDescender);
  o.otmMacLineGap = static_cast<UINT>(std::max(0, Y(d.hheaLineGap)));
  o.otmusMinimumPPEM = d.lowestRecPPEM;
  o.otmptSubscriptSize = {X(d.subscriptXSize), Y(d.subscriptYSize)};
  o.otmptSubscriptOffset = {X(d.subscriptXOffset), Y(d.subscriptYOffset)};
  o.otmptSuperscriptSize = {X(d.superscriptXSize), Y(d.superscriptYSize)};
  o.otmptSuperscriptOffset = {X(d.superscriptXOffset), Y(d.superscriptYOffset)};
  // A thin stroke at a small size would round to zero, so the thickness is kept at 1 or more.
  o.otmsStrikeoutSize = static_cast<UINT>(std::max(1, Y(d.strikeoutSize)));
  o.otmsStrikeoutPosition = Y(d.strikeoutPosition);
  // The underscore's position is the middle of its stroke.
  o.otmsUnderscoreSize = std::max(1, Y(d.underlineThickness));
  o.otmsUnderscorePosition = Y(d.underlinePosition + d.underlineThickness / 2.0);
  PSTR *names_[4] = {&o.otmpFamilyName, &o.otmpFaceName, &o.otmpStyleName, &o.otmpFullName};
  for (int i = 0; i < 4; ++i) {
    *names_[i] = reinterpret_cast<PSTR>(offsets[i]);
    // Copying one unit beyond size() brings the terminator along, which c_str() guarantees to be
    // there.
    std::memcpy(answer.data() + offsets[i], strings[i].c_str(), (strings[i].size() + 1) * sizeof(Char));
  }
  // A buffer that is too small receives the leading part of the block and the count returned says
  // how much. otmSize still holds the full size, and the string offsets may then lie beyond what
  // was copied.
  UINT copied = static_cast<UINT>(std::min<size_t>(size, total));
  std::memcpy(otm, answer.data(), copied);
  return copied;
}

// ---- GetGlyphOutline ----

LONG FixedOf(const FIXED &f) { return static_cast<LONG>(f.value) * 65536 + f.fract; }

// The outline as TrueType polygons: a header per contour, then runs of
// lines and quadratic splines whose last point lies on the curve. As cubic
// Béziers (GGO_BEZIER) each quadratic segment becomes the cubic one that
// draws the same curve: three points, the two controls two thirds of the
// way from its ends to the quadratic control.
std::vector<BYTE> PolygonOutline(const GlyphOutline &outline, bool cubic) {
  std::vector<BYTE> out;
  auto put = [&](const void *data, size_t bytes) {
    const BYTE *b = static_cast<const BYTE *>(data);
    out.insert(out.end(), b, b + bytes);
  };
  // Points in 16.16 from here on.
  struct Fixed {
    LONG x, y;
  };
  // Multiplying by 1024 takes coordinates in sixty-fourths of a pixel to 16.16: one pixel is 64,
  // and 64 * 1024 is 65536.
  auto fixed = [](const GlyphOutline::Point &p) { return Fixed{p.x * 1024, p.y * 1024}; };
  auto pointFx = [](Fixed p) {
    // FIXED keeps an unsigned fraction beside a signed whole part, so negative values round down
    // in the whole part. Minus one half is -32768, which splits into value -1 and fraction 0x8000.
    return POINTFX{{static_cast<WORD>(p.x & 0xFFFF), static_cast<short>(p.x >> 16)},
                   {static_cast<WORD>(p.y & 0xFFFF), static_cast<short>(p.y >> 16)}};
  };
  auto putPoint = [&](Fixed p) {
    POINTFX fx = pointFx(p);
    put(&fx, sizeof fx);
  };
  for (const auto &contour : outline.contours) {
    size_t n = contour.size();
    // A contour of fewer than two points encloses nothing, so not even a header is written for it.
    if (n < 2) continue;
    // Start on a point on the curve, or between two controls.
    size_t first = 0;
    while (first < n && !contour[first].on) ++first;
    GlyphOutline::Point start;
    if (first < n) {
      start = contour[first];
    } else {
      start = {(contour[n - 1].x + contour[0].x) / 2, (contour[n - 1].y + contour[0].y) / 2, true};
      first = n - 1;  // the walk begins with point 0
    }
    Fixed current = fixed(start);
    // Kept as an offset, not a pointer, because out may reallocate as points are appended. The
    // byte count in the header is zero for now and is filled in once the contour is complete.
    size_t header = out.size();
    TTPOLYGONHEADER h{0, TT_POLYGON_TYPE, pointFx(current)};
    put(&h, sizeof h);
    std::vector<Fixed> pending;
    WORD pendingType = 0;
    // Writes the collected points as one curve record, a type and a point count followed by the
    // points, and empties the list. It also moves current to the record's last point, where the
    // next cubic segment has to start. With nothing collected it does nothing.
    auto flush = [&] {
      if (pending.empty()) return;
      std::vector<Fixed> points;
      WORD type = pendingType;
      if (type == TT_PRIM_QSPLINE && cubic) {
        type = TT_PRIM_CSPLINE;
        // The list holds the controls followed by one end point on the curve, so the loop runs
        // once per control. Two controls and an end point, three quadratic points, become two
        // cubic segments of three points each.
        for (size_t i = 0; i + 1 < pending.size(); ++i) {
          Fixed c = pending[i];
          // Between two neighbouring controls TrueType implies a point on the curve halfway, which
          // ends this segment. The last control's segment ends at the real end point.
          Fixed e = i + 2 == pending.size() ? pending[i + 1]
                                            : Fixed{(pending[i].x + pending[i + 1].x) / 2, (pending[i].y + pending[i + 1].y) / 2};
          // The sum is taken in 64 bits because three 16.16 coordinates can exceed a LONG. On one
          // axis with start 0, control 3 and end 6, the cubic controls come out at 2 and 4.
          auto third = [](LONG a, LONG b) {
            return static_cast<LONG>((static_cast<int64_t>(a) + 2 * static_cast<int64_t>(b)) / 3);
          };
          points.push_back({third(current.x, c.x), third(current.y, c.y)});
          points.push_back({third(e.x, c.x), third(e.y, c.y)});
          points.push_back(e);
          // Each segment begins where the one before it ended, so current has to move on before
          // the next control is handled.
          current = e;
        }
      } else {
        points = pending;
        // Lines and quadratic splines go out unchanged, but a cubic conversion later in the
        // contour still needs to know where they stopped.
        current = pending.back();
      }
      WORD head[2] = {type, static_cast<WORD>(points.size())};
      put(head, sizeof head);
      for (const Fixed &p : points) putPoint(p);
      pending.clear();
    };
    for (size_t k = 1; k <= n; ++k) {
      const GlyphOutline::Point &p = k == n && contour[first].on ? contour[first] : contour[(first + k) % n];
      bool closing = k == n;
      GlyphOutline::Point q = closing ? start : p;
      if (!closing && !p.on) {
        // The flush has to run before the type changes, since it labels the record with
        // pendingType. Consecutive controls stay together in one spline record.
        if (pendingType != TT_PRIM_QSPLINE) flush(), pendingType = TT_PRIM_QSPLINE;
        pending.push_back(fixed(p));
        continue;
      }
      // A point on the curve after controls finishes the spline, so the record is written at once,
      // and clearing the type makes a following line open its own record. At the end of the walk
      // this writes the starting point explicitly as the spline's end.
      if (pendingType == TT_PRIM_QSPLINE && !pending.empty()) {
        pending.push_back(fixed(q));
        flush();
        pendingType = 0;
        continue;
      }
      if (closing) break;  // the polygon closes by itself with a line
      // Consecutive points on the curve gather into one line record. A triangle of such points
      // yields a 16-byte header and a record with its second and third corners, 4 + 16 bytes, so
      // cb is 36.
      if (pendingType != TT_PRIM_LINE) flush(), pendingType = TT_PRIM_LINE;
      pending.push_back(fixed(q));
    }
    flush();
    // The size counts the header together with its records, which is how a reader of the buffer
    // steps to the next contour.
    DWORD cb = static_cast<DWORD>(out.size() - header);
    std::memcpy(out.data() + header, &cb, sizeof cb);
  }
  return out;
}

// The highest level of a grey form of GetGlyphOutline: 4, 16 or 64.
int GreyLevels(UINT kind) { return kind == GGO_GRAY2_BITMAP ? 4 : kind == GGO_GRAY4_BITMAP ? 16 : 64; }

// Picks the glyph, renders it in the form asked for, fills gm and then returns the data or its
// size. gm is written for size queries too, and also before a buffer that proves too small is
// refused, so a caller can get the metrics and the size in one call.
DWORD GlyphOutlineOf(HDC hdc, UINT ch, UINT format, LPGLYPHMETRICS gm, DWORD size, LPVOID buffer, const MAT2 *mat, bool narrow) {
  if (!gm || !mat) return Fail(ERROR_INVALID_PARAMETER, GDI_ERROR);
  // The two modifiers may accompany any form, so they are taken off before the form is compared.
  // GGO_GLYPH_INDEX decides how ch is read and GGO_UNHINTED affects the outline forms below.
  UINT kind = format & ~(GGO_GLYPH_INDEX | GGO_UNHINTED);
  if (kind > GGO_GRAY8_BITMAP) return Fail(ERROR_INVALID_PARAMETER, GDI_ERROR);
  DeviceContextRef dc;
  DcFont font;
  if (!FontOfDC(hdc, &dc, &font)) return GDI_ERROR;
  FontInstance &instance = *font.instance;
  UINT glyph = (format & GGO_GLYPH_INDEX) ? ch : instance.GlyphIndex(narrow ? NarrowChar(font, ch) : static_cast<char32_t>(ch));
  LONG matrix[4] = {FixedOf(mat->eM11), FixedOf(mat->eM12), FixedOf(mat->eM21), FixedOf(mat->eM22)};
  // An exact identity matrix is passed on as null, and the one-bit forms then use the instance's
  // own image instead of rendering a new one.
  bool identity = matrix[0] == 65536 && matrix[1] == 0 && matrix[2] == 0 && matrix[3] == 65536;
  const LONG *transform = identity ? nullptr : matrix;

  // The answer's bytes, or their size when no buffer is given.
  auto answer = [&](const void *data, size_t bytes) -> DWORD {
    DWORD needed = static_cast<DWORD>(bytes);
    // A null buffer or a size of zero counts as a question about the size. A glyph without ink has
    // no data, so its answer is 0, which is not an error.
    if (!buffer || !size) return needed;
    if (size < needed) return Fail(ERROR_INSUFFICIENT_BUFFER, GDI_ERROR);
    std::memcpy(buffer, data, needed);
    return needed;
  };
  // A glyph without ink is reported as a 1 by 1 box at the origin rather than as a box of size
  // zero.
  auto setMetrics = [&](bool empty, int left, int top, int width, int height) {
    std::memset(gm, 0, sizeof *gm);
    gm->gmBlackBoxX = empty ? 1 : static_cast<UINT>(width);
    gm->gmBlackBoxY = empty ? 1 : static_cast<UINT>(height);
    gm->gmptGlyphOrigin = {empty ? 0 : left, empty ? 0 : top};
    // The advance turned with the glyph, y downwards as on the device.
    const GlyphImage &turned = instance.Glyph(glyph);
    // The advance is kept in sixty-fourths of a pixel and the matrix in 16.16, hence the two
    // divisions. An advanceX of 640 is 10 pixels, and an eM11 of 2.0 makes gmCellIncX 20. The
    // vertical result is negated because the glyph's y axis points up and the device's points
    // down.
    double x = turned.advanceX / 64.0, y = turned.advanceY / 64.0;
    gm->gmCellIncX = static_cast<short>(std::lround((x * matrix[0] + y * matrix[2]) / 65536.0));
    gm->gmCellIncY = static_cast<short>(-std::lround((x * matrix[1] + y * matrix[3]) / 65536.0));
  };

  // The three grey forms have the highest numbers of the accepted kinds, so one comparison
  // separates them from the one-bit and outline forms.
  if (kind >= GGO_GRAY2_BITMAP) {
    GreyGlyphImage grey = instance.RenderGrey(glyph, transform, GreyLevels(kind));
    setMetrics(grey.Empty(), grey.left, grey.top, grey.width, grey.height);
    return answer(grey.levels.data(), grey.levels.size());
  }
  // Declared outside the branch because image may point to it until the end of the function.
  GlyphImage transformed;
  const GlyphImage *image = nullptr;
  if (identity) {
    image = &instance.Glyph(glyph);
  } else {
    transformed = instance.RenderTransformed(glyph, matrix);
    image = &transformed;
  }
  // The outline forms take their metrics from the one-bit image as well, so that image is obtained
  // even when its bits are not wanted.
  setMetrics(image->Empty(), image->left, image->top, image->width, image->height);
  switch (kind) {
    // No data belongs to this form, so the 1 signals success and is not a size.
    case GGO_METRICS:
      return 1;
    case GGO_BITMAP:
      return answer(image->bits.data(), image->bits.size());
    default: {  // GGO_NATIVE, GGO_BEZIER
      GlyphOutline outline;
      if (!instance.Outline(glyph, transform, &outline, (format & GGO_UNHINTED) == 0)) return GDI_ERROR;
      std::vector<BYTE> polygons = PolygonOutline(outline, kind == GGO_BEZIER);
      return answer(polygons.data(), polygons.size());
    }
  }
}

// The kerning pairs of the DC's font in logical units: all of them, or the
// first nPairs. The narrow form gives the characters in the font's code
// page and leaves out the pairs of characters it lacks.
DWORD KerningPairsOf(HDC hdc, DWORD nPairs, LPKERNINGPAIR out, bool narrow) {
  DeviceContextRef dc;
  DcFont font;
  if (!FontOfDC(hdc, &dc, &font)) return 0;
  // Converted and filtered first, then counted or copied, so a size query and the call that
  // follows it agree on the number of pairs.
  std::vector<KERNINGPAIR> pairs;
  UINT codePage = CodePageOfCharSet(font.instance->Metrics().charSet);
  auto toByte = [&](char16_t ch, WORD *code) {
    // Symbol fonts have no code page to go through: a character's own value is its byte when it is
    // below 0x100, and otherwise the pair is left out.
    if (font.instance->Match().symbolCodes || font.instance->Metrics().charSet == SYMBOL_CHARSET) {
      *code = ch;
      return ch < 0x100;
    }
    WCHAR wide = ch;
    char byte[2];
    BOOL lost = FALSE;
    // A character is accepted only when it converts to exactly one byte without loss.
    // WC_NO_BEST_FIT_CHARS stops a look-alike from being substituted, which would attach the
    // pair's kerning to another letter. The second byte of the buffer lets a two-byte result be
    // recognised and refused.
    if (WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, &wide, 1, byte, 2, nullptr, &lost) != 1 || lost) return false;
    *code = static_cast<unsigned char>(byte[0]);
    return true;
  };
  double scale = font.instance->ScaleX();
  for (const FontInstance::KerningPair &pair : font.instance->KerningPairs()) {
    // The amount is in design units, so it is scaled to pixels before it becomes logical units.
    KERNINGPAIR k{pair.first, pair.second, font.mapping.ToLogicalX(pair.amount * scale)};
    // In the narrow form toByte replaces the two characters in k with their bytes, and one
    // character that cannot be converted drops the whole pair.
    if (narrow && (!toByte(pair.first, &k.wFirst) || !toByte(pair.second, &k.wSecond))) continue;
    pairs.push_back(k);
  }
  // The narrow codes may come in another order than the characters.
  if (narrow)
    std::sort(pairs.begin(), pairs.end(), [](const KERNINGPAIR &a, const KERNINGPAIR &b) {
      return a.wFirst != b.wFirst ? a.wFirst < b.wFirst : a.wSecond < b.wSecond;
    });
  if (!out) return static_cast<DWORD>(pairs.size());
  // Asking for fewer pairs than exist is no failure: the first ones in order are copied and their
  // number is returned.
  DWORD copied = std::min<DWORD>(nPairs, static_cast<DWORD>(pairs.size()));
  std::copy(pairs.begin(), pairs.begin() + copied, out);
  return copied;
}

// Copies the matched face name and returns the number of characters written with the terminator
// counted. A null name returns the length needed, whatever count is.
template <class Char>
int TextFace(HDC hdc, int count, Char *name) {
  DeviceContextRef dc;
  DcFont font;
  if (!FontOfDC(hdc, &dc, &font)) return 0;
  std::basic_string<Char> face;
  const std::u16string &reported = font.instance->Match().reportedFace;
  if constexpr (sizeof(Char) == 2)
    face.assign(reported.begin(), reported.end());
  else
    face = AnsiFromUtf16(reported);
  if (!name) return static_cast<int>(face.size() + 1);
  if (count <= 0) return Fail(ERROR_INVALID_PARAMETER, 0);
  // One place is kept for the terminator. The name Sample with a count of 4 is cut to "Sam", and 4
  // is returned.
  size_t copied = std::min<size_t>(face.size(), static_cast<size_t>(count - 1));
  std::copy(face.begin(), face.begin() + static_cast<ptrdiff_t>(copied), name);
  name[copied] = 0;
  return static_cast<int>(copied + 1);
}

}  // namespace
}  // namespace quiv::gdi

using namespace quiv::gdi;

extern "C" {

// The output pointer is checked before the DC, so a null pointer is reported as a bad parameter
// even when the handle is bad too.
WINGDIAPI BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
  DeviceContextRef dc;
  DcFont font;
  if (!lptm) return Fail(ERROR_INVALID_PARAMETER);
  if (!FontOfDC(hdc, &dc, &font)) return FALSE;
  FillTextMetrics(font, lptm, true);
  return TRUE;
}

WINGDIAPI BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm) {
  DeviceContextRef dc;
  DcFont font;
  if (!lptm) return Fail(ERROR_INVALID_PARAMETER);
  if (!FontOfDC(hdc, &dc, &font)) return FALSE;
  FillTextMetrics(font, lptm, false);
  return TRUE;
}

WINGDIAPI int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName) { return TextFace(hdc, c, lpName); }
WINGDIAPI int WINAPI GetTextFaceA(HDC hdc, int c, LPSTR lpName) { return TextFace(hdc, c, lpName); }

// Returns the realised font's character set and, if asked, its signature. A bad DC or font gives
// DEFAULT_CHARSET, and the signature is then left untouched.
WINGDIAPI int WINAPI GetTextCharsetInfo(HDC hdc, LPFONTSIGNATURE lpSig, DWORD) {
  DeviceContextRef dc;
  DcFont font;
  if (!FontOfDC(hdc, &dc, &font)) return DEFAULT_CHARSET;
  if (lpSig) {
    const FontDesignMetrics &d = font.instance->Design();
    std::memset(lpSig, 0, sizeof *lpSig);
    if (font.instance->Match().symbolCodes) {
      lpSig->fsCsb[0] = 0x80000000u;  // the symbol character set alone
    } else {
      // These copies take their length from the source arrays, so those must not be longer than
      // the four words of fsUsb and the two of fsCsb.
      std::copy(std::begin(d.unicodeRanges), std::end(d.unicodeRanges), lpSig->fsUsb);
      std::copy(std::begin(d.codePageRanges), std::end(d.codePageRanges), lpSig->fsCsb);
    }
  }
  return font.instance->Metrics().charSet;
}

WINGDIAPI int WINAPI GetTextCharset(HDC hdc) { return GetTextCharsetInfo(hdc, nullptr, 0); }

WINGDIAPI DWORD WINAPI GetFontData(HDC hdc, DWORD dwTable, DWORD dwOffset, PVOID pvBuffer, DWORD cjBuffer) {
  DeviceContextRef dc;
  DcFont font;
  if (!FontOfDC(hdc, &dc, &font)) return GDI_ERROR;
  size_t length = 0;
  // GDI_ERROR is 0xFFFFFFFF, so a table of that length or more could not be told apart from a
  // failure and is refused.
  if (!font.instance->TableLength(dwTable, &length) || length > 0xFFFFFFFEu) return GDI_ERROR;
  // Without a buffer the answer is the size of the whole table.
  if (!pvBuffer || !cjBuffer) return static_cast<DWORD>(length);
  if (dwOffset >= length) return 0;
  // The offset is known to be below the length here, so the subtraction cannot wrap. With 100
  // bytes in the table, an offset of 90 and room for 64, 10 bytes are read.
  DWORD copied = static_cast<DWORD>(std::min<size_t>(cjBuffer, length - dwOffset));
  if (!font.instance->ReadTable(dwTable, dwOffset, pvBuffer, copied)) return GDI_ERROR;
  return copied;
}

WINGDIAPI BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit, LPINT lpnDx,
                                            LPSIZE lpSize) {
  // A null string is accepted when its count is zero and is then measured as empty text.
  if (cchString < 0 || (cchString && !lpszString)) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string_view text = lpszString ? std::u16string_view(lpszString, static_cast<size_t>(cchString)) : u"";
  return TextExtent(hdc, text, nMaxExtent, lpnFit, lpnDx, lpSize);
}

WINGDIAPI BOOL WINAPI GetTextExtentExPointA(HDC hdc, LPCSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit, LPINT lpnDx,
                                            LPSIZE lpSize) {
  if (cchString < 0 || (cchString && !lpszString)) return Fail(ERROR_INVALID_PARAMETER);
  DeviceContextRef dc;
  DcFont font;
  if (!FontOfDC(hdc, &dc, &font)) return FALSE;
  // The bytes are widened with the font's code page, so the font is needed before the measuring
  // starts. The fit count and the positions then refer to the widened characters.
  std::u16string wide = WidenText(font, lpszString, cchString);
  return TextExtent(hdc, wide, nMaxExtent, lpnFit, lpnDx, lpSize);
}

WINGDIAPI BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
  if (!psizl) return Fail(ERROR_INVALID_PARAMETER);
  // The limit of 0 has no effect, since it matters only to the fit count, which is not requested.
  return GetTextExtentExPointW(hdc, lpString, c, 0, nullptr, nullptr, psizl);
}

WINGDIAPI BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl) {
  if (!psizl) return Fail(ERROR_INVALID_PARAMETER);
  return GetTextExtentExPointA(hdc, lpString, c, 0, nullptr, nullptr, psizl);
}

WINGDIAPI BOOL WINAPI GetTextExtentPointW(HDC hdc, LPCWSTR lpString, int c, LPSIZE lpsz) {
  return GetTextExtentPoint32W(hdc, lpString, c, lpsz);
}

WINGDIAPI BOOL WINAPI GetTextExtentPointA(HDC hdc, LPCSTR lpString, int c, LPSIZE lpsz) {
  return GetTextExtentPoint32A(hdc, lpString, c, lpsz);
}

WINGDIAPI BOOL WINAPI GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
  return CharWidths(hdc, iFirst, iLast, lpBuffer, false);
}
WINGDIAPI BOOL WINAPI GetCharWidth32A(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
  return CharWidths(hdc, iFirst, iLast, lpBuffer, true);
}
// Gives the same answers as the 32 form above, because both end in CharWidths.
WINGDIAPI BOOL WINAPI GetCharWidthW(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
  return CharWidths(hdc, iFirst, iLast, lpBuffer, false);
}
WINGDIAPI BOOL WINAPI GetCharWidthA(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
  return CharWidths(hdc, iFirst, iLast, lpBuffer, true);
}
WINGDIAPI BOOL WINAPI GetCharABCWidthsW(HDC hdc, UINT wFirst, UINT wLast, LPABC lpABC) {
  return AbcWidths(hdc, wFirst, wLast, lpABC, false);
}
WINGDIAPI BOOL WINAPI GetCharABCWidthsA(HDC hdc, UINT wFirst, UINT wLast, LPABC lpABC) {
  return AbcWidths(hdc, wFirst, wLast, lpABC, true);
}

WINGDIAPI UINT WINAPI GetOutlineTextMetricsW(HDC hdc, UINT cjCopy, LPOUTLINETEXTMETRICW potm) {
  // The character type decides how the names are stored, and the flag decides how the character
  // codes in the text metrics are filled; the two must agree.
  return OutlineTextMetrics<OUTLINETEXTMETRICW, TEXTMETRICW, char16_t>(hdc, cjCopy, potm, true);
}
WINGDIAPI UINT WINAPI GetOutlineTextMetricsA(HDC hdc, UINT cjCopy, LPOUTLINETEXTMETRICA potm) {
  return OutlineTextMetrics<OUTLINETEXTMETRICA, TEXTMETRICA, char>(hdc, cjCopy, potm, false);
}

WINGDIAPI DWORD WINAPI GetGlyphOutlineW(HDC hdc, UINT uChar, UINT fuFormat, LPGLYPHMETRICS lpgm, DWORD cjBuffer, LPVOID pvBuffer,
                                        const MAT2 *lpmat2) {
  return GlyphOutlineOf(hdc, uChar, fuFormat, lpgm, cjBuffer, pvBuffer, lpmat2, false);
}
WINGDIAPI DWORD WINAPI GetGlyphOutlineA(HDC hdc, UINT uChar, UINT fuFormat, LPGLYPHMETRICS lpgm, DWORD cjBuffer, LPVOID pvBuffer,
                                        const MAT2 *lpmat2) {
  return GlyphOutlineOf(hdc, uChar, fuFormat, lpgm, cjBuffer, pvBuffer, lpmat2, true);
}

WINGDIAPI DWORD WINAPI GetKerningPairsW(HDC hdc, DWORD nPairs, LPKERNINGPAIR lpKernPair) {
  return KerningPairsOf(hdc, nPairs, lpKernPair, false);
}
WINGDIAPI DWORD WINAPI GetKerningPairsA(HDC hdc, DWORD nPairs, LPKERNINGPAIR lpKernPair) {
  return KerningPairsOf(hdc, nPairs, lpKernPair, true);
}

WINGDIAPI DWORD WINAPI GetGlyphIndicesW(HDC hdc, LPCWSTR lpstr, int c, LPWORD pgi, DWORD fl) {
  // The array is required only when there are characters to look up. A count of zero still needs a
  // valid DC and then returns 0.
  if (c < 0 || (c && (!lpstr || !pgi))) return Fail(ERROR_INVALID_PARAMETER, GDI_ERROR);
  DeviceContextRef dc;
  DcFont font;
  if (!FontOfDC(hdc, &dc, &font)) return GDI_ERROR;
  for (int i = 0; i < c; ++i) {
    UINT glyph = font.instance->GlyphIndex(lpstr[i]);
    // Glyph 0 is taken to mean that the font lacks the character. It is reported as 0xFFFF when
    // the caller asked for such characters to be marked, and as 0 otherwise. Each UTF-16 unit is
    // looked up alone, so a surrogate pair fills two entries.
    pgi[i] = glyph ? static_cast<WORD>(glyph) : (fl & GGI_MARK_NONEXISTING_GLYPHS) ? 0xFFFF : 0;
  }
  return static_cast<DWORD>(c);
}

WINGDIAPI DWORD WINAPI GetGlyphIndicesA(HDC hdc, LPCSTR lpstr, int c, LPWORD pgi, DWORD fl) {
  if (c < 0 || (c && (!lpstr || !pgi))) return Fail(ERROR_INVALID_PARAMETER, GDI_ERROR);
  DeviceContextRef dc;
  DcFont font;
  if (!FontOfDC(hdc, &dc, &font)) return GDI_ERROR;
  std::u16string wide = WidenText(font, lpstr, c);
  // The number of entries written and returned is that of the widened characters.
  return GetGlyphIndicesW(hdc, reinterpret_cast<LPCWSTR>(wide.c_str()), static_cast<int>(wide.size()), pgi, fl);
}

}  // extern "C"
