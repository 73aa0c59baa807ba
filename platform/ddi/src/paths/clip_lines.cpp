// PATHOBJ_vEnumStartClipLines and PATHOBJ_bEnumClipLines: a path's lines
// (Béziers flattened) with the runs of their pixels that lie inside the
// clip, for drivers that draw cosmetic lines themselves.
//
// A line from A to B (28.4) is drawn between the pixels nearest its ends,
// as GDI draws one-pixel lines: one pixel per step along the major axis,
// the last one left out, the minor coordinate the nearest to the true line
// with halves going to the smaller one. A run [iStart, iStop] counts those
// pixels from A's. Every line of the path is enumerated, with no runs when
// none of it is visible, so the lines of a figure always join end to end.
//
// The style state at A packs the place in the style array: the high word is
// the element the pixel falls in, the low word how far into that element it
// is, in the device's style steps (each pixel moves xStyleStep along a
// line that is wider than high, else yStyleStep; an element of n style
// units lasts n * denStyleStep). It starts from the LINEATTRS state at each
// figure and runs on across the figure's lines.
#include <windows.h>
#include <winddi.h>

#include <algorithm>
#include <cstdlib>

#include "quiv/ddi/driver_host.h"
#include "quiv/ddi/engine_objects.h"
#include "quiv/gdi/region.h"

namespace quiv::ddi {

struct EnginePath::ClipLines {
  struct Line {
    POINTFIX a, b;
    LONG styleState;
    std::vector<RUN> runs;
  };
  std::vector<Line> lines;
  size_t line = 0;
  size_t run = 0;
};

namespace {

LONG PixelOf(FIX v) { return LONG((LONGLONG(v) + 8) >> 4); }

// The style place after `units` style steps from the start of the array.
class StyleCounter {
 public:
  StyleCounter(const LINEATTRS *la, LONG den) : den_(den > 0 ? den : 1) {
    if (la && (la->fl & LA_STYLED) && la->pstyle && la->cstyle > 0) {
      for (ULONG i = 0; i < la->cstyle; ++i) lengths_.push_back(std::max<LONGLONG>(1, la->pstyle[i].l) * den_);
      for (LONGLONG l : lengths_) period_ += l;
      // The starting state, unpacked.
      LONG start = la->elStyleState.l;
      LONGLONG index = (ULONG(start) >> 16) % lengths_.size();
      LONGLONG offset = start & 0xFFFF;
      for (LONGLONG i = 0; i < index; ++i) start_ += lengths_[size_t(i)];
      start_ += offset;
    } else if (la) {
      start_ = la->elStyleState.l & 0xFFFF;
    }
  }
  LONG Pack(LONGLONG advance) const {
    LONGLONG at = start_ + advance;
    if (lengths_.empty()) return LONG(at & 0xFFFF);
    at %= period_;
    size_t index = 0;
    while (at >= lengths_[index]) at -= lengths_[index++];
    return LONG(ULONG(index) << 16 | ULONG(at & 0xFFFF));
  }

 private:
  LONG den_;
  std::vector<LONGLONG> lengths_;
  LONGLONG period_ = 0;
  LONGLONG start_ = 0;
};

}  // namespace
}  // namespace quiv::ddi

using namespace quiv::ddi;

VOID APIENTRY PATHOBJ_vEnumStartClipLines(PATHOBJ *ppo, CLIPOBJ *pco, SURFOBJ *pso, LINEATTRS *pla) {
  if (!ppo) return;
  EnginePath *path = EnginePath::From(ppo);
  auto lines = std::make_shared<EnginePath::ClipLines>();
  path->clipLines = lines;

  // What the lines may touch: the clip, within the surface.
  RECT bounds{0, 0, pso ? pso->sizlBitmap.cx : LONG(0x7FFFFFFF), pso ? pso->sizlBitmap.cy : LONG(0x7FFFFFFF)};
  quiv::gdi::Region visible(bounds);
  if (pco && pco->iDComplexity != DC_TRIVIAL) {
    EngineClip *clip = EngineClip::From(pco);
    quiv::gdi::Region area;
    if (pco->iDComplexity == DC_COMPLEX && !clip->rects.empty())
      area = quiv::gdi::Region::FromRects(clip->rects);
    else
      area = quiv::gdi::Region(pco->rclBounds.left, pco->rclBounds.top, pco->rclBounds.right, pco->rclBounds.bottom);
    visible = quiv::gdi::Region::Combine(visible, area, RGN_AND);
  }

  LONG xStep = 1, yStep = 1, den = 1;
  if (pso) {
    if (Pdev *pdev = FindPdev(pso->hdev)) {
      const GDIINFO &info = pdev->Info();
      if (info.xStyleStep > 0 && info.yStyleStep > 0 && info.denStyleStep > 0) {
        xStep = info.xStyleStep;
        yStep = info.yStyleStep;
        den = info.denStyleStep;
      }
    }
  }
  StyleCounter style(pla, den);

  std::vector<POINT> points;
  std::vector<INT> counts;
  std::vector<bool> closed;
  path->path.Flatten(points, counts, closed);
  size_t at = 0;
  for (size_t f = 0; f < counts.size(); ++f) {
    size_t count = size_t(counts[f]);
    LONGLONG advance = 0;
    size_t segments = count < 2 ? 0 : (closed[f] ? count : count - 1);
    for (size_t s = 0; s < segments; ++s) {
      POINT a = points[at + s], b = points[at + (s + 1) % count];
      EnginePath::ClipLines::Line line{{a.x, a.y}, {b.x, b.y}, style.Pack(advance), {}};
      LONG x0 = PixelOf(a.x), y0 = PixelOf(a.y), x1 = PixelOf(b.x), y1 = PixelOf(b.y);
      LONGLONG dx = LONGLONG(x1) - x0, dy = LONGLONG(y1) - y0;
      bool xMajor = std::llabs(dx) >= std::llabs(dy);
      LONGLONG steps = xMajor ? std::llabs(dx) : std::llabs(dy);
      LONGLONG minor = xMajor ? dy : dx;
      int sign = (xMajor ? dx : dy) >= 0 ? 1 : -1;
      LONG runStart = -1;
      for (LONGLONG i = 0; i < steps; ++i) {
        // ceil((2 * minor * i - steps) / (2 * steps)): nearest, halves down.
        LONGLONG k = 2 * minor * i - steps, m = 2 * steps;
        LONGLONG q = k >= 0 ? (k + m - 1) / m : -((-k) / m);
        LONG x = xMajor ? LONG(x0 + sign * i) : LONG(x0 + q);
        LONG y = xMajor ? LONG(y0 + q) : LONG(y0 + sign * i);
        bool in = visible.ContainsPoint(x, y);
        if (in && runStart < 0) runStart = LONG(i);
        if (!in && runStart >= 0) {
          line.runs.push_back({runStart, LONG(i - 1)});
          runStart = -1;
        }
      }
      if (runStart >= 0) line.runs.push_back({runStart, LONG(steps - 1)});
      advance += steps * (xMajor ? xStep : yStep);
      lines->lines.push_back(std::move(line));
    }
    at += count;
  }
}

// Fills a CLIPLINE with one line and as many of its runs as cb bytes hold;
// a line with more runs continues in the next call. TRUE while more are
// left; FALSE (ERROR_INSUFFICIENT_BUFFER) when cb holds no run of a line
// that has one.
BOOL APIENTRY PATHOBJ_bEnumClipLines(PATHOBJ *ppo, ULONG cb, CLIPLINE *pcl) {
  if (!ppo || !pcl || cb < offsetof(CLIPLINE, arun)) return FALSE;
  EnginePath *path = EnginePath::From(ppo);
  auto lines = path->clipLines;
  pcl->c = 0;
  if (!lines || lines->line >= lines->lines.size()) return FALSE;
  const auto &line = lines->lines[lines->line];
  pcl->ptfxA = line.a;
  pcl->ptfxB = line.b;
  pcl->lStyleState = line.styleState;
  size_t room = (cb - offsetof(CLIPLINE, arun)) / sizeof(RUN);
  if (room == 0 && lines->run < line.runs.size()) {
    // Not even one run fits: the line could never be handed out whole, so
    // the enumeration ends here rather than repeating it for ever.
    EngSetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  size_t count = std::min(room, line.runs.size() - lines->run);
  RUN *runs = &pcl->arun[0];
  for (size_t i = 0; i < count; ++i) runs[i] = line.runs[lines->run + i];
  pcl->c = ULONG(count);
  lines->run += count;
  if (lines->run >= line.runs.size()) {
    ++lines->line;
    lines->run = 0;
  }
  return lines->line < lines->lines.size();
}
