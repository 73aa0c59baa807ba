// The block transfer engine behind BitBlt, StretchBlt, MaskBlt,
// StretchDIBits and SetDIBitsToDevice: row by row, the source converted
// into the destination's format, the pattern and the destination combined
// by the raster operation over whole bytes.

#include "quiv/gdi/blit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "quiv/gdi/printer_engine.h"
#include "quiv/gdi/raster.h"

namespace quiv::gdi {

namespace {

// Coordinates are kept within +-2^30 so that sums of them stay in range.
int Saturate(int64_t v) { return int(v > 0x3FFFFFFF ? 0x3FFFFFFF : v < -0x3FFFFFFF ? -0x3FFFFFFF : v); }

}  // namespace

void MapExtent(DeviceContext &dc, int x, int y, int w, int h, int *dx, int *dy, int *dw, int *dh) {
  POINT a = dc.ToDevice({Saturate(x), Saturate(y)});
  POINT b = dc.ToDevice({Saturate(int64_t(x) + w), Saturate(int64_t(y) + h)});
  *dx = Saturate(a.x);
  *dy = Saturate(a.y);
  *dw = Saturate(int64_t(b.x) - a.x);
  *dh = Saturate(int64_t(b.y) - a.y);
}

namespace {

// How a source pixel becomes a destination pixel.
class PixelConverter {
 public:
  PixelConverter(const Surface &src, const Surface &dst, COLORREF srcBk, Pixel dstText, Pixel dstBk, bool byColour)
      : src_(src), dst_(dst) {
    bool srcMono = !byColour && src.IsDeviceMonochrome(), dstMono = !byColour && dst.IsDeviceMonochrome();
    if (srcMono && dstMono) {
      kind_ = Kind::kSame;
    } else if (srcMono) {
      kind_ = Kind::kTable;
      table_ = {dstText, dstBk};
    } else if (dstMono) {
      kind_ = Kind::kToMono;
      bkPixel_ = src.Format().FromColour(srcBk & 0xFFFFFF);
    } else if (src.Format().SameEncoding(dst.Format())) {
      kind_ = Kind::kSame;
    } else if (src.Format().IsIndexed()) {
      kind_ = Kind::kTable;
      for (const RGBQUAD &q : src.Format().Colours())
        table_.push_back(dst.Format().FromColour(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue)));
    } else {
      kind_ = Kind::kColour;
    }
  }

  bool IsSame() const { return kind_ == Kind::kSame; }

  Pixel Convert(Pixel p) {
    switch (kind_) {
      case Kind::kSame:
        return p;
      case Kind::kTable:
        return p < table_.size() ? table_[p] : 0;
      case Kind::kToMono:
        return p == bkPixel_ ? 1 : 0;
      default: {
        // Indexed destinations search their table: keep the last answers.
        size_t slot = (p * 2654435761u) >> 24 & 0xFF;
        if (dst_.Format().IsIndexed()) {
          if (cache_.empty()) cache_.assign(256, {~Pixel(0), 0});
          if (cache_[slot].first == p) return cache_[slot].second;
        }
        Pixel out = dst_.Format().FromColour(src_.Format().ToColour(p));
        if (!cache_.empty()) cache_[slot] = {p, out};
        return out;
      }
    }
  }

 private:
  enum class Kind { kSame, kTable, kToMono, kColour };
  const Surface &src_;
  const Surface &dst_;
  Kind kind_ = Kind::kColour;
  std::vector<Pixel> table_;
  Pixel bkPixel_ = 0;
  std::vector<std::pair<Pixel, Pixel>> cache_;
};

// Which source pixels make destination pixel j of n, along one axis of a
// source extent of m pixels. Growing repeats source pixels (the one under
// the destination pixel's centre). Shrinking takes, per destination
// pixel, the run of source pixels whose centres fall into it: COLORONCOLOR
// keeps one of them (the last across, the first down), BLACKONWHITE ANDs
// them, WHITEONBLACK ORs them.
struct AxisRun {
  int first;  // source index
  int count;
};

// The runs of destination pixels [lo, hi) (index j - lo), the axis
// mirrored when flip: only the part that can show is worked out, whatever
// the destination's extent.
std::vector<AxisRun> AxisRuns(int n, int m, int lo, int hi, bool flip) {
  std::vector<AxisRun> runs;
  if (hi <= lo) return runs;
  runs.reserve(size_t(hi - lo));
  if (n >= m) {
    for (int j = lo; j < hi; ++j) {
      int64_t k = flip ? n - 1 - j : j;
      runs.push_back({int(((2 * k + 1) * m) / (2 * int64_t(n))), 1});
    }
    return runs;
  }
  // Shrinking: source i goes to destination ceil((i + 1/2) n / m) - 1, so
  // destination j takes the sources i with 2mj < (2i + 1)n <= 2m(j + 1).
  auto floorDiv = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  for (int jj = lo; jj < hi; ++jj) {
    int64_t j = flip ? n - 1 - jj : jj;
    int64_t first = floorDiv(2 * int64_t(m) * j - n, 2 * int64_t(n)) + 1;
    int64_t last = floorDiv(2 * int64_t(m) * (j + 1) - n, 2 * int64_t(n));
    if (first < 0) first = 0;
    if (last >= m) last = m - 1;
    runs.push_back(last >= first ? AxisRun{int(first), int(last - first + 1)} : AxisRun{int(first > 0 ? first - 1 : 0), 1});
  }
  return runs;
}

// Area weights of the source pixels under each destination pixel, for
// HALFTONE: a box filter, the average colour of what each covers.
struct Weight {
  int index;
  double weight;
};

std::vector<std::vector<Weight>> AreaWeights(int n, int m, int lo, int hi, bool flip) {
  std::vector<std::vector<Weight>> weights;
  double scale = double(m) / n;
  for (int jj = lo; jj < hi; ++jj) {
    int j = flip ? n - 1 - jj : jj;
    std::vector<Weight> &w = weights.emplace_back();
    double a = j * scale, b = (j + 1) * scale;
    for (int i = int(std::floor(a)); i < int(std::ceil(b)) && i < m; ++i) {
      double overlap = std::min<double>(b, i + 1) - std::max<double>(a, i);
      if (overlap > 1e-9) w.push_back({i, overlap / scale});
    }
  }
  return weights;
}

int Sign(int v) { return v < 0 ? -1 : 1; }

}  // namespace

bool RunBlit(DeviceContext &dc, const BlitRequest &req) {
  if (dc.Kind() == DcKind::kPrinter && PrinterBlit(dc, req)) return true;
  Painter painter(dc);
  if (!painter.CanDraw() || req.width == 0 || req.height == 0) return true;
  Surface &dst = painter.Target();
  const int bpp = dst.BitsPerPixel();
  const POINT origin = painter.Origin();

  bool fore = RopUsesSource(req.rop3), back = req.mask && RopUsesSource(req.backRop3);
  const BlitSource &source = req.source;
  const Surface *src = (fore || back) ? source.surface : nullptr;
  if ((fore || back) && !src) return false;
  if (src && (source.width == 0 || source.height == 0)) return true;

  // The pattern, when either operation takes one.
  std::optional<Ink> pattern;
  bool wantsPattern = RopUsesPattern(req.rop3) || (req.mask && RopUsesPattern(req.backRop3));
  if (wantsPattern) {
    auto *brush = dc.State().brush.As<BrushObject>();
    if (brush) pattern = RealizeBrush(dc, *brush);
  }
  if (!pattern) pattern = Ink::Solid(dst, 0);  // a null brush acts as pattern 0

  // The destination rectangle on the surface, normalised.
  const int dw = std::abs(req.width), dh = std::abs(req.height);
  const int x0 = (req.width > 0 ? req.x : req.x + req.width + 1) + origin.x;
  const int y0 = (req.height > 0 ? req.y : req.y + req.height + 1) + origin.y;
  const RECT target{x0, y0, x0 + dw, y0 + dh};

  // Source geometry: destination column j (0 at x0) takes source runs.
  const int sw = src ? std::abs(source.width) : dw, sh = src ? std::abs(source.height) : dh;
  const bool flipX = src && Sign(source.width) != Sign(req.width);
  const bool flipY = src && Sign(source.height) != Sign(req.height);
  const int sx0 = src ? (source.width > 0 ? source.x : source.x + source.width + 1) : 0;
  const int sy0 = src ? (source.height > 0 ? source.y : source.y + source.height + 1) : 0;
  const bool stretch = src && (sw != dw || sh != dh);
  const int mode = req.stretchMode;
  const bool halftone = stretch && mode == HALFTONE && !dst.Format().IsIndexed();

  // Only the destination pixels inside the clip's bounds count.
  RECT reach = IntersectRects(target, BoundingBox(painter.Clip()));
  if (IsEmptyRect(reach)) return true;
  const int colWin = reach.left - target.left, colEnd = reach.right - target.left;
  const int rowWin = reach.top - target.top, rowEnd = reach.bottom - target.top;
  std::vector<AxisRun> colRuns, rowRuns;
  std::vector<std::vector<Weight>> colWeights, rowWeights;
  if (src) {
    colRuns = AxisRuns(dw, sw, colWin, colEnd, flipX);
    rowRuns = AxisRuns(dh, sh, rowWin, rowEnd, flipY);
    if (halftone) {
      colWeights = AreaWeights(dw, sw, colWin, colEnd, flipX);
      rowWeights = AreaWeights(dh, sh, rowWin, rowEnd, flipY);
    }
  }
  auto colRun = [&](int j) -> const AxisRun & { return colRuns[size_t(j - colWin)]; };
  auto rowRun = [&](int i) -> const AxisRun & { return rowRuns[size_t(i - rowWin)]; };

  std::optional<PixelConverter> converter;
  if (src) {
    Pixel text = ColourToPixel(dc, dst, dc.State().textColor), bk = ColourToPixel(dc, dst, dc.State().bkColor);
    converter.emplace(*src, dst, source.bkColour, text, bk, source.byColour);
  }
  const bool direct = src && !stretch && !flipX && converter->IsSame();

  // Source pixels outside the source surface are not drawn: the columns
  // and rows whose source lies inside.
  int colLo = colWin, colHi = colEnd, rowLo = rowWin, rowHi = rowEnd;
  if (src) {
    auto inside = [](const AxisRun &r, int base, int limit) {
      int64_t first = int64_t(base) + r.first;
      return first >= 0 && first + r.count <= limit;
    };
    while (colLo < colHi && !inside(colRun(colLo), sx0, src->Width())) ++colLo;
    while (colHi > colLo && !inside(colRun(colHi - 1), sx0, src->Width())) --colHi;
    while (rowLo < rowHi && !inside(rowRun(rowLo), sy0, src->Height())) ++rowLo;
    while (rowHi > rowLo && !inside(rowRun(rowHi - 1), sy0, src->Height())) --rowHi;
  }
  RECT bounded{target.left + colLo, target.top + rowLo, target.left + colHi, target.top + rowHi};

  std::vector<BYTE> srcBytes, keepBytes, maskBytes;
  std::vector<Pixel> pixels;
  const Pixel all = dst.Format().ValueMask();

  for (const RECT &clip : painter.Clip()) {
    RECT cut = IntersectRects(bounded, clip);
    if (IsEmptyRect(cut)) continue;
    const int left = cut.left, right = cut.right, count = right - left;
    const SpanBytes span = SpanOf(left, right, bpp);
    const int base = int(span.first * 8 / size_t(bpp));  // pixel index of the span's first byte
    srcBytes.assign(span.count + 8, 0);
    pixels.resize(size_t(count));
    // Rows whose source rows repeat the previous ones reuse their pixels.
    int lastRowFirst = -1, lastRowCount = -1;
    // Same format, one source pixel per destination pixel (no shrinking
    // across, or COLORONCOLOR): the source bytes of each column.
    bool gather = false;
    std::vector<uint32_t> offsets;
    if (src && !direct && !halftone && converter->IsSame() && bpp >= 8) {
      gather = true;
      offsets.resize(size_t(count));
      for (int k = 0; k < count && gather; ++k) {
        const AxisRun &cols = colRun(left - target.left + k);
        if (cols.count != 1 && mode != COLORONCOLOR && stretch) gather = false;
        offsets[size_t(k)] = uint32_t((sx0 + cols.first + cols.count - 1) * (bpp / 8));
      }
      if (stretch && mode != COLORONCOLOR)
        for (const AxisRun &r : rowRuns) gather = gather && r.count == 1;
    }

    for (int y = cut.top; y < cut.bottom; ++y) {
      const int i = y - target.top;
      BYTE *d = dst.Row(y) + span.first;
      const BYTE *s = nullptr;
      if (src) {
        const AxisRun &rows = rowRun(i);
        const int j0 = left - target.left;
        if (direct && (bpp >= 8 || ((sx0 + j0) * bpp) % 8 == (left * bpp) % 8)) {
          // Same format, no stretch: the source row itself.
          int sx = sx0 + colRun(j0).first;
          s = src->Row(sy0 + rows.first) + (size_t(sx) * size_t(bpp)) / 8;
        } else if (lastRowFirst == rows.first && lastRowCount == rows.count) {
          // The same source rows as the row above: the same pixels.
          s = srcBytes.data();
        } else if (gather) {
          // One source pixel per destination pixel, in the same format:
          // their bytes straight across.
          const BYTE *row = src->Row(sy0 + rows.first);
          const size_t size = size_t(bpp / 8);
          BYTE *out = srcBytes.data();
          if (size == 3) {
            for (int k = 0; k < count; ++k, out += 3) {
              const BYTE *in = row + offsets[size_t(k)];
              out[0] = in[0], out[1] = in[1], out[2] = in[2];
            }
          } else if (size == 4) {
            for (int k = 0; k < count; ++k, out += 4) memcpy(out, row + offsets[size_t(k)], 4);
          } else {
            for (int k = 0; k < count; ++k, out += size) memcpy(out, row + offsets[size_t(k)], size);
          }
          s = srcBytes.data();
          lastRowFirst = rows.first, lastRowCount = rows.count;
        } else {
          const int srcBpp = src->BitsPerPixel();
          if (halftone) {
            for (int k = 0; k < count; ++k) {
              double r = 0, g = 0, b = 0;
              for (const Weight &wy : rowWeights[size_t(i - rowWin)]) {
                const BYTE *row = src->Row(sy0 + wy.index);
                for (const Weight &wx : colWeights[size_t(j0 + k - colWin)]) {
                  COLORREF c = src->Format().ToColour(ReadPixel(row, sx0 + wx.index, srcBpp));
                  double w = wx.weight * wy.weight;
                  r += w * GetRValue(c), g += w * GetGValue(c), b += w * GetBValue(c);
                }
              }
              pixels[size_t(k)] = dst.Format().FromColour(RGB(BYTE(std::lround(r)), BYTE(std::lround(g)), BYTE(std::lround(b))));
            }
          } else {
            const bool combine = stretch && (mode == BLACKONWHITE || mode == WHITEONBLACK);
            const int rowFirst = rows.first;
            const int rowCount = combine ? rows.count : 1;
            for (int k = 0; k < count; ++k) {
              const AxisRun &cols = colRun(j0 + k);
              if (!combine) {
                // One source pixel: the last of its run across, the first down.
                int sx = sx0 + cols.first + cols.count - 1;
                pixels[size_t(k)] = converter->Convert(ReadPixel(src->Row(sy0 + rowFirst), sx, srcBpp));
                continue;
              }
              Pixel acc = mode == BLACKONWHITE ? all : 0;
              for (int ry = 0; ry < rowCount; ++ry) {
                const BYTE *row = src->Row(sy0 + rowFirst + ry);
                for (int c = 0; c < cols.count; ++c) {
                  Pixel p = converter->Convert(ReadPixel(row, sx0 + cols.first + c, srcBpp));
                  acc = mode == BLACKONWHITE ? acc & p : acc | p;
                }
              }
              pixels[size_t(k)] = acc;
            }
          }
          for (int k = 0; k < count; ++k) WritePixel(srcBytes.data(), left + k - base, bpp, pixels[size_t(k)]);
          s = srcBytes.data();
          if (!halftone) lastRowFirst = rows.first, lastRowCount = rows.count;
        }
      }
      const BYTE *p = pattern->Row(y) + span.first;
      if (!req.mask) {
        ApplyRop(d, s, p, span.count, span.headMask, span.tailMask, req.rop3);
        continue;
      }
      // MaskBlt: the foreground operation where the mask is 1, the
      // background one elsewhere.
      keepBytes.assign(d, d + span.count);
      ApplyRop(d, s, p, span.count, span.headMask, span.tailMask, req.rop3);
      ApplyRop(keepBytes.data(), s, p, span.count, span.headMask, span.tailMask, req.backRop3);
      maskBytes.assign(span.count + 8, 0);
      const int my = req.maskY + (y - target.top);
      for (int k = 0; k < count; ++k) {
        int mx = req.maskX + (left + k - target.left);
        bool on = my >= 0 && my < req.mask->Height() && mx >= 0 && mx < req.mask->Width() && req.mask->GetPixel(mx, my);
        WritePixel(maskBytes.data(), left + k - base, bpp, on ? all : 0);
      }
      for (size_t b = 0; b < span.count; ++b) d[b] = BYTE((d[b] & maskBytes[b]) | (keepBytes[b] & ~maskBytes[b]));
    }
  }
  return true;
}

}  // namespace quiv::gdi
