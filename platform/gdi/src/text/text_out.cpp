// TextOut, ExtTextOut, SetTextAlign and SetTextCharacterExtra: text drawn
// into a DC's surface with its font, alignment and colours, monochrome as
// GDI draws text without antialiasing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "quiv/gdi/printer_engine.h"
#include "quiv/gdi/raster.h"
#include "quiv/kernel/errors.h"
#include "text_layout.h"

using quiv::Fail;

namespace quiv::gdi {

// The extra is stored in logical units and is scaled and rounded once here, so every glyph of a
// run gets the same whole number of pixels. An extra of 2 at a horizontal scale of 1.5 is 3
// pixels.
LONG CharacterExtraPixels(DeviceContext &dc, const DcFont &font) {
  int extra = dc.State().textCharExtra;
  return extra ? static_cast<LONG>(std::lround(extra * font.mapping.scaleX)) : 0;
}

// Turns text into glyphs and places each one in device pixels from the start of the run, along the
// baseline. A caller's dx replaces both the font's advances and the character extra; without it
// the two are added up. The text extents and the drawing both come through here, which keeps
// measured and drawn widths alike.
TextRun LayOutText(DeviceContext &dc, const DcFont &font, std::u16string_view text, bool glyphIndexes, const INT *dx,
                   bool pairs) {
  TextRun run;
  FontInstance &instance = *font.instance;
  run.glyphs.reserve(text.size());
  for (char16_t ch : text) run.glyphs.push_back(glyphIndexes ? ch : instance.GlyphIndex(ch));
  run.offsets.resize(run.glyphs.size());
  if (dx) {
    // Positions from the caller, in logical units from the start.
    double x = 0, y = 0;
    const Transform &t = dc.LogicalToDevice();
    // Logical y downwards or upwards on the device; under the advanced
    // mode's transform the frame's step down carries that already.
    double across = t.m22 < 0 && !font.mapping.transformed ? -font.mapping.scaleY : font.mapping.scaleY;
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
      // The logical sum is rounded, not each step. Steps of 3 at a scale of 1.5 put the glyphs at
      // 0, 5 and 9 with a width of 14, where rounding each step would end at 15.
      run.offsets[i] = static_cast<LONG>(std::lround(x * font.mapping.scaleX));
      if (pairs) {
        // offsetsY stays empty unless pairs are given, and the drawing code takes an empty list to
        // mean no vertical shift.
        if (run.offsetsY.empty()) run.offsetsY.assign(run.glyphs.size(), 0);
        run.offsetsY[i] = static_cast<LONG>(std::lround(y * across));
        // The pairs lie one after another, x then y, so dx must hold two values for each glyph.
        x += dx[2 * i], y += dx[2 * i + 1];
      } else {
        x += dx[i];
      }
    }
    run.width = static_cast<LONG>(std::lround(x * font.mapping.scaleX));
    return run;
  }
  LONG extra = CharacterExtraPixels(dc, font), x = 0;
  for (size_t i = 0; i < run.glyphs.size(); ++i) {
    run.offsets[i] = x;
    // The extra follows every glyph, the last one too, so it is part of the run's width.
    x += instance.Advance(run.glyphs[i]) + extra;
  }
  run.width = x;
  return run;
}

namespace {

// A frame on the device along the text: origin, the direction of the
// baseline and the direction below it.
struct TextFrame {
  // The defaults describe ordinary level text: the baseline runs to the right and down is the
  // device's downward y.
  double ox = 0, oy = 0;
  double ux = 1, uy = 0;  // along the baseline
  double vx = 0, vy = 1;  // downwards across it
  // Lets FillBand take the rectangle path, which looks at the origin alone and ignores the
  // direction vectors. It must therefore be cleared whenever those are changed.
  bool upright = true;
  void At(double along, double down, double *x, double *y) const {
    *x = ox + along * ux + down * vx;
    *y = oy + along * uy + down * vy;
  }
};

// Fills the part of a frame's band [along0, along1) x [down0, down1): a
// rectangle on an upright baseline, a turned quadrilateral else.
void FillBand(Painter &painter, const TextFrame &frame, double along0, double along1, double down0, double down1, Ink &ink,
              const std::optional<RECT> &clip) {
  if (frame.upright) {
    RECT r{static_cast<LONG>(std::lround(frame.ox + along0)), static_cast<LONG>(std::lround(frame.oy + down0)),
           static_cast<LONG>(std::lround(frame.ox + along1)), static_cast<LONG>(std::lround(frame.oy + down1))};
    if (clip) r = IntersectRects(r, *clip);
    if (!IsEmptyRect(r)) painter.FillRect(r, ink, 0xF0);
    return;
  }
  double px[4], py[4];
  // The corners are taken in order around the shape, so that each one and its successor form an
  // edge in the loop below.
  frame.At(along0, down0, &px[0], &py[0]);
  frame.At(along1, down0, &px[1], &py[1]);
  frame.At(along1, down1, &px[2], &py[2]);
  frame.At(along0, down1, &px[3], &py[3]);
  double top = *std::min_element(py, py + 4), bottom = *std::max_element(py, py + 4);
  // Rows are tested at their centres. A top of 2.3 starts at row 2, whose centre is 2.5.
  for (LONG y = static_cast<LONG>(std::ceil(top - 0.5)); y + 0.5 < bottom; ++y) {
    double cy = y + 0.5, left = 1e300, right = -1e300;
    for (int e = 0; e < 4; ++e) {
      double x0 = px[e], y0 = py[e], x1 = px[(e + 1) % 4], y1 = py[(e + 1) % 4];
      // One end of the edge counts and the other does not, so a corner lying exactly on a row's
      // centre is not missed or taken twice. A level edge never passes the test, which also keeps
      // the division below from having a zero divisor.
      if ((y0 <= cy && y1 > cy) || (y1 <= cy && y0 > cy)) {
        double x = x0 + (cy - y0) * (x1 - x0) / (y1 - y0);
        left = std::min(left, x), right = std::max(right, x);
      }
    }
    if (left > right) continue;
    // The same centre rule across the row: a span from 1.2 to 4.5 fills pixels 1, 2 and 3. Bands
    // that share an edge therefore do not paint a pixel twice.
    LONG x0 = static_cast<LONG>(std::ceil(left - 0.5)), x1 = static_cast<LONG>(std::ceil(right - 0.5));
    if (clip) {
      if (y < clip->top || y >= clip->bottom) continue;
      x0 = std::max(x0, clip->left), x1 = std::min(x1, clip->right);
    }
    if (x0 < x1) painter.FillSpan(y, x0, x1, ink, 0xF0);
  }
}

// The runs of set bits of one glyph row that fall in columns [first, last).
template <class Visit>
void ForEachRun(const GlyphImage &glyph, int row, int first, int last, Visit visit) {
  // rowStart[row] and rowStart[row + 1] bound the row's part of runs, so the table needs one entry
  // more than the glyph has rows. Runs are cut to the wanted columns, and those left with no width
  // are skipped.
  for (uint32_t i = glyph.rowStart[row]; i < glyph.rowStart[row + 1]; ++i) {
    int start = std::max<int>(glyph.runs[i].first, first), end = std::min<int>(glyph.runs[i].second, last);
    if (start < end) visit(start, end);
  }
}

// Writes a solid pixel straight into rows of whole-byte pixels: the way
// glyphs go when they lie inside one clip rectangle, as nearly all do.
class DirectFill {
 public:
  DirectFill(Pixel value, int bytes) : bytes_(bytes) {
    // Lays the pixel out low byte first and repeats it. At three bytes a pixel, 0x112233 becomes
    // 33 22 11, four times over.
    for (int i = 0; i < 12; ++i) pattern_[i] = static_cast<BYTE>(value >> (8 * (i % bytes)));
  }
  // Does no clipping: the caller must have made sure that x0 to x1 lies within the row, with x1
  // not below x0.
  void Run(BYTE *row, int x0, int x1) const {
    BYTE *p = row + static_cast<ptrdiff_t>(x0) * bytes_;
    size_t bytes = static_cast<size_t>(x1 - x0) * bytes_;
    if (bytes_ == 1) {
      std::memset(p, pattern_[0], bytes);
      return;
    }
    // Twelve bytes hold a whole number of pixels of every depth.
    for (; bytes >= 12; bytes -= 12, p += 12) std::memcpy(p, pattern_, 12);
    // What remains is shorter than the pattern and still a whole number of pixels. Five pixels of
    // three bytes are 15 bytes: one block of 12 and these last 3.
    std::memcpy(p, pattern_, bytes);
  }

 private:
  int bytes_;
  BYTE pattern_[12];
};

// The set bits of a glyph with the text colour, its top left at (x, y).
void DrawGlyph(Painter &painter, const GlyphImage &glyph, LONG x, LONG y, Ink &ink, const std::optional<RECT> &clip) {
  RECT box{x, y, x + glyph.width, y + glyph.height};
  if (clip) box = IntersectRects(box, *clip);
  if (IsEmptyRect(box)) return;
  // Brings the clipped box back to the glyph's own rows and columns, so that bits outside the clip
  // are not visited at all.
  int rowFirst = box.top - y, rowLast = box.bottom - y, colFirst = box.left - x, colLast = box.right - x;
  Surface &surface = painter.Target();
  int bpp = surface.BitsPerPixel();
  POINT origin = painter.Origin();
  // The painter's clip rectangles are in surface coordinates, so its origin is added before the
  // comparison.
  RECT onSurface{box.left + origin.x, box.top + origin.y, box.right + origin.x, box.bottom + origin.y};
  bool inside = false;
  // The direct path needs one plain colour, pixels of whole bytes and a single clip rectangle
  // around the whole box. A box that straddles two rectangles goes through FillSpan, even if
  // together they cover it.
  if (ink.IsSolid() && bpp >= 8)
    for (const RECT &c : painter.Clip())
      if (onSurface.left >= c.left && onSurface.right <= c.right && onSurface.top >= c.top && onSurface.bottom <= c.bottom)
        inside = true;
  if (inside) {
    DirectFill fill(ink.SolidPixel(), bpp / 8);
    LONG sx = x + origin.x;
    for (int row = rowFirst; row < rowLast; ++row) {
      BYTE *line = surface.Row(y + origin.y + row);
      ForEachRun(glyph, row, colFirst, colLast, [&](int start, int end) { fill.Run(line, sx + start, sx + end); });
    }
    return;
  }
  for (int row = rowFirst; row < rowLast; ++row)
    ForEachRun(glyph, row, colFirst, colLast,
               [&](int start, int end) { painter.FillSpan(y + row, x + start, x + end, ink, 0xF0); });
}

// The corners are sorted after the mapping because an axis may be flipped, for instance when
// logical y grows upwards.
RECT DeviceRect(DeviceContext &dc, const RECT &logical) {
  POINT a = dc.ToDevice({logical.left, logical.top}), b = dc.ToDevice({logical.right, logical.bottom});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Draws one run in a fixed order: the opaque rectangle, the background band, the glyphs, then
// underline and strike-out, each over the one before. A printer DC is offered the whole run first,
// and the drawing into the surface happens only if that is not taken. The current position is
// moved last, whichever way the text went.
BOOL DrawTextRun(HDC hdc, int x, int y, UINT options, const RECT *rect, std::u16string_view text, const INT *dx) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc) return FALSE;
  DcState &state = dc->State();
  std::optional<RECT> clip, opaque;
  if (rect && (options & ETO_CLIPPED)) clip = DeviceRect(*dc, *rect);
  if (rect && (options & ETO_OPAQUE)) opaque = DeviceRect(*dc, *rect);

  Painter painter(*dc);
  // Kept as a function because the rectangle is filled at different points: at once for empty text
  // or a missing font, and otherwise only after the printer has declined the run.
  auto fillOpaque = [&] {
    if (!opaque || !painter.CanDraw()) return;
    Ink bk = Ink::Solid(painter.Target(), InkPixel(*dc, painter.Target(), state.bkColor));
    RECT r = clip ? IntersectRects(*opaque, *clip) : *opaque;
    if (!IsEmptyRect(r)) painter.FillRect(r, bk, 0xF0);
  };
  PrinterText printed;
  printed.opaque = opaque;
  printed.clip = clip;
  printed.textColour = ResolveColour(*dc, state.textColor);
  printed.backColour = ResolveColour(*dc, state.bkColor);
  // Without text there may still be a rectangle to fill. No font is looked up and the current
  // position stays where it is.
  if (text.empty()) {
    if (!opaque || !PrinterTextOut(*dc, printed)) fillOpaque();
    return TRUE;
  }

  DcFont font;
  if (!CurrentFont(*dc, &font)) {
    // The rectangle does not depend on the font, so it is filled even though the text cannot be
    // drawn.
    fillOpaque();
    return FALSE;
  }
  const FontMetrics &metrics = font.instance->Metrics();
  bool glyphs = (options & ETO_GLYPH_INDEX) != 0;
  TextRun run = LayOutText(*dc, font, text, glyphs, dx, (options & ETO_PDY) != 0);

  UINT align = state.textAlign;
  bool updateCp = (align & TA_UPDATECP) != 0;
  // With TA_UPDATECP the x and y arguments are ignored and the text starts from the DC's current
  // position.
  POINT reference = dc->ToDevice(updateCp ? state.currentPosition : POINT{x, y});
  TextFrame frame;
  LONG escapement = font.instance->Escapement();
  if (font.mapping.transformed) {
    frame.ux = font.mapping.along[0], frame.uy = font.mapping.along[1];
    frame.vx = font.mapping.down[0], frame.vy = font.mapping.down[1];
    frame.upright = false;
  } else if (escapement) {
    // The escapement is in tenths of a degree, counted anticlockwise. At 900 the baseline points
    // up the device, (0, -1), and the side below the text lies to the right, (1, 0).
    double angle = escapement * M_PI / 1800.0;
    frame.ux = std::cos(angle), frame.uy = -std::sin(angle);
    frame.vx = std::sin(angle), frame.vy = std::cos(angle);
    frame.upright = false;
  }
  LONG along = 0;
  // TA_CENTER contains the bit of TA_RIGHT, so it serves as the mask for the whole horizontal
  // choice.
  switch (align & TA_CENTER) {
    case TA_RIGHT:
      along = -run.width;
      break;
    case TA_CENTER:
      // Whole-number halving: a run 15 pixels wide starts 7 pixels before the reference point.
      along = -(run.width / 2);
      break;
    default:
      break;
  }
  LONG down = 0;
  switch (align & TA_BASELINE) {
    case TA_BASELINE:
      break;
    case TA_BOTTOM:
      // The reference point is the bottom of the text here, so the baseline lies a descent above
      // it. For top alignment it lies an ascent below.
      down = -metrics.descent;
      break;
    default:
      down = metrics.ascent;  // TA_TOP
  }
  frame.ox = reference.x, frame.oy = reference.y;
  double startX, startY;
  frame.At(along, down, &startX, &startY);
  // The original frame is kept at the reference point, since the new current position is worked
  // out from there and not from the aligned start.
  TextFrame baseline = frame;  // the run's own frame: its start on the baseline
  baseline.ox = startX, baseline.oy = startY;

  const LOGFONTW &lf = font.object->LogFont();
  const FontDesignMetrics &design = font.instance->Design();
  const double scale = font.instance->ScaleY();
  // A line along the text (underline, strike-out): its top below the
  // baseline and its thickness.
  auto lineAt = [&](int position, int thickness) {
    // Positions count upwards from the baseline and the frame counts downwards, hence the minus
    // sign. A position of -100 and a thickness of 50 at a scale of 0.02 give a line from 2 to 3
    // below the baseline. The thickness never falls below one pixel.
    double t = std::max(1.0, std::round(thickness * scale));
    double top = std::round(-position * scale);
    return std::pair<double, double>(top, top + t);
  };
  bool onPrinter = false;
  if (dc->Kind() == DcKind::kPrinter && (baseline.upright || (state.bkMode != OPAQUE && !lf.lfUnderline && !lf.lfStrikeOut))) {
    // The driver gets rectangles: text on a turned baseline goes to it only
    // without a background band or lines along it.
    printed.font = font.instance;
    // The em height in pixels becomes points of 1/72 inch: 100 pixels at 600 dots per inch are 12
    // points.
    printed.pointSize = LONG(std::lround(metrics.emHeight * 72.0 / std::max(1, dc->GetCap(LOGPIXELSY))));
    // With glyph indexes the text holds no characters, so the list is left empty.
    if (!glyphs) printed.characters.assign(text);
    printed.glyphs = run.glyphs;
    printed.defaultPlacement = !dx && CharacterExtraPixels(*dc, font) == 0;
    printed.horizontal = baseline.upright;
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
      double penX, penY;
      baseline.At(run.offsets[i], run.offsetsY.empty() ? 0 : run.offsetsY[i], &penX, &penY);
      printed.origins.push_back({static_cast<LONG>(std::lround(penX)), static_cast<LONG>(std::lround(penY))});
      LONG step = (i + 1 < run.glyphs.size() ? run.offsets[i + 1] : run.width) - run.offsets[i];
      // Holds the common step while all glyphs advance alike and turns to -1 at the first
      // difference, where it stays. Steps of 10, 10, 12 give -1, which is then replaced by 0.
      printed.charInc = i == 0 || printed.charInc == step ? step : -1;
    }
    if (printed.charInc < 0 || !printed.defaultPlacement || !printed.horizontal || !font.instance->Match().face.fixedPitch)
      printed.charInc = 0;
    // The run's box: the band from the ascent to the descent along it.
    double xs[4], ys[4];
    // All four corners are needed, since on a turned baseline any of them may be the outermost.
    baseline.At(0, -metrics.ascent, &xs[0], &ys[0]);
    baseline.At(run.width, -metrics.ascent, &xs[1], &ys[1]);
    baseline.At(run.width, metrics.descent, &xs[2], &ys[2]);
    baseline.At(0, metrics.descent, &xs[3], &ys[3]);
    printed.background = {static_cast<LONG>(std::lround(*std::min_element(xs, xs + 4))),
                          static_cast<LONG>(std::lround(*std::min_element(ys, ys + 4))),
                          static_cast<LONG>(std::lround(*std::max_element(xs, xs + 4))),
                          static_cast<LONG>(std::lround(*std::max_element(ys, ys + 4)))};
    // The opaque background mode supplies the text's own box only when the caller gave no opaque
    // rectangle.
    if (state.bkMode == OPAQUE && !opaque) printed.opaque = printed.background;
    // Adds lengths straight to x and y, which is valid because runs with lines reach this branch
    // only on an upright baseline.
    auto extra = [&](std::pair<double, double> band) {
      printed.extras.push_back(
          {static_cast<LONG>(std::lround(baseline.ox)), static_cast<LONG>(std::lround(baseline.oy + band.first)),
           static_cast<LONG>(std::lround(baseline.ox + run.width)), static_cast<LONG>(std::lround(baseline.oy + band.second))});
    };
    if (lf.lfUnderline) extra(lineAt(design.underlinePosition, design.underlineThickness));
    if (lf.lfStrikeOut) extra(lineAt(design.strikeoutPosition, design.strikeoutSize));
    const double sx = font.instance->ScaleX(), sy = font.instance->ScaleY();
    printed.notional[0] = baseline.ux * sx, printed.notional[1] = baseline.uy * sx;
    printed.notional[2] = baseline.vx * sy, printed.notional[3] = baseline.vy * sy;
    onPrinter = PrinterTextOut(*dc, printed);
  }
  // Comes before the band and the glyphs, which would otherwise be painted over.
  if (!onPrinter) fillOpaque();

  if (!onPrinter && painter.CanDraw()) {
    Surface &surface = painter.Target();
    if (state.bkMode == OPAQUE) {
      Ink bk = Ink::Solid(surface, InkPixel(*dc, surface, state.bkColor));
      FillBand(painter, baseline, 0, run.width, -metrics.ascent, metrics.descent, bk, clip);
    }
    Ink ink = Ink::Solid(surface, InkPixel(*dc, surface, state.textColor));
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
      const GlyphImage &glyph = font.instance->Glyph(run.glyphs[i]);
      // A glyph without ink, such as a space, needs no drawing; its advance is already in the
      // offsets of the glyphs after it.
      if (glyph.Empty()) continue;
      double penX, penY;
      baseline.At(run.offsets[i], run.offsetsY.empty() ? 0 : run.offsetsY[i], &penX, &penY);
      // The pen is rounded first and the image's whole-pixel bearings are added afterwards, so a
      // glyph keeps its shape and its distance from the pen. glyph.top counts upwards from the
      // baseline and is subtracted.
      LONG left = static_cast<LONG>(std::lround(penX)) + glyph.left;
      LONG top = static_cast<LONG>(std::lround(penY)) - glyph.top;
      DrawGlyph(painter, glyph, left, top, ink, clip);
    }
    auto stroke = [&](int position, int thickness) {
      auto [top, bottom] = lineAt(position, thickness);
      FillBand(painter, baseline, 0, run.width, top, bottom, ink, clip);
    };
    if (lf.lfUnderline) stroke(design.underlinePosition, design.underlineThickness);
    if (lf.lfStrikeOut) stroke(design.strikeoutPosition, design.strikeoutSize);
  }

  if (updateCp) {
    // Left-aligned text leaves the position at its end, right-aligned text at its beginning, and
    // centred text does not move it.
    LONG move = (align & TA_CENTER) == TA_RIGHT ? -run.width : (align & TA_CENTER) == TA_CENTER ? 0 : run.width;
    double nx, ny;
    // Zero down from the reference point, so the position moves along the text direction and the
    // vertical alignment does not shift it.
    frame.At(move, 0, &nx, &ny);
    state.currentPosition = dc->ToLogical({static_cast<LONG>(std::lround(nx)), static_cast<LONG>(std::lround(ny))});
  }
  return TRUE;
}

}  // namespace
}  // namespace quiv::gdi

using namespace quiv::gdi;

extern "C" {

WINGDIAPI UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc) return GDI_ERROR;
  UINT previous = dc->State().textAlign;
  // Bits outside TA_MASK are dropped without an error, so GetTextAlign may return less than was
  // set here.
  dc->State().textAlign = align & TA_MASK;
  return previous;
}

WINGDIAPI UINT WINAPI GetTextAlign(HDC hdc) {
  DeviceContextRef dc = FindDC(hdc);
  return dc ? dc->State().textAlign : GDI_ERROR;
}

WINGDIAPI int WINAPI SetTextCharacterExtra(HDC hdc, int extra) {
  DeviceContextRef dc = FindDC(hdc);
  // Zero and negative extras are ordinary values, so a bad DC is reported with 0x80000000 instead.
  if (!dc) return static_cast<int>(0x80000000);
  int previous = dc->State().textCharExtra;
  dc->State().textCharExtra = extra;
  return previous;
}

WINGDIAPI int WINAPI GetTextCharacterExtra(HDC hdc) {
  DeviceContextRef dc = FindDC(hdc);
  return dc ? dc->State().textCharExtra : static_cast<int>(0x80000000);
}

WINGDIAPI BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT *lprect, LPCWSTR lpString, UINT c,
                                  const INT *lpDx) {
  // A null string is allowed with a count of zero, which is how a caller fills just the opaque
  // rectangle.
  if (c && !lpString) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string_view text = lpString ? std::u16string_view(lpString, c) : std::u16string_view();
  return DrawTextRun(hdc, x, y, options, lprect, text, lpDx);
}

WINGDIAPI BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT *lprect, LPCSTR lpString, UINT c,
                                  const INT *lpDx) {
  if (c && !lpString) return Fail(ERROR_INVALID_PARAMETER);
  // Glyph indexes are 16-bit values whichever form carries them.
  if (options & ETO_GLYPH_INDEX) return ExtTextOutW(hdc, x, y, options, lprect, reinterpret_cast<LPCWSTR>(lpString), c, lpDx);
  DeviceContextRef dc = FindDC(hdc);
  if (!dc) return FALSE;
  DcFont font;
  std::u16string wide;
  // The widening depends on the code page of the DC's font, so the font is fetched here as well as
  // in DrawTextRun.
  if (c && CurrentFont(*dc, &font)) wide = WidenText(font, lpString, static_cast<int>(c));
  // The machine's code pages have one byte a character: lpDx goes with the
  // characters as it goes with the bytes.
  return DrawTextRun(hdc, x, y, options, lprect, wide, lpDx);
}

WINGDIAPI BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  // Refused before the cast below, which would turn -1 into a count of over four thousand million.
  if (c < 0) return Fail(ERROR_INVALID_PARAMETER);
  return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}

WINGDIAPI BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
  if (c < 0) return Fail(ERROR_INVALID_PARAMETER);
  return ExtTextOutA(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}

}  // extern "C"
