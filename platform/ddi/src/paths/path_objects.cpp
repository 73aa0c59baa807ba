// PATHOBJ: PATHOBJ_vEnumStart, PATHOBJ_bEnum and PATHOBJ_vGetBounds over
// GDI's path in 28.4 fixed point.
//
// Each record of the enumeration is one run of lines or of Béziers (three
// points each) within a figure; the first record of a figure starts with
// its first point (PD_BEGINSUBPATH), the last one says how it ends
// (PD_ENDSUBPATH, with PD_CLOSEFIGURE for a closed figure).
#include <windows.h>
#include <winddi.h>

#include <algorithm>

#include "quiv/ddi/engine_objects.h"

namespace quiv::ddi {

void EnginePath::Finish() {
  const auto &types = path.Types();
  po.fl = 0;
  po.cCurves = 0;
  for (size_t i = 0; i < types.size(); ++i) {
    BYTE kind = types[i] & ~PT_CLOSEFIGURE;
    if (kind == PT_LINETO) ++po.cCurves;
    if (kind == PT_BEZIERTO) {
      po.fl |= PO_BEZIERS;
      ++po.cCurves;
      i += 2;  // three points make one curve
    }
  }
  next = 0;
}

}  // namespace quiv::ddi

using namespace quiv::ddi;

VOID APIENTRY PATHOBJ_vEnumStart(PATHOBJ *ppo) {
  if (ppo) EnginePath::From(ppo)->next = 0;
}

BOOL APIENTRY PATHOBJ_bEnum(PATHOBJ *ppo, PATHDATA *ppd) {
  if (!ppo || !ppd) return FALSE;
  EnginePath *path = EnginePath::From(ppo);
  const auto &points = path->path.Points();
  const auto &types = path->path.Types();
  size_t n = points.size();
  path->scratch.clear();
  ppd->flags = 0;
  ppd->count = 0;
  ppd->pptfx = nullptr;
  if (path->next >= n) return FALSE;
  auto take = [&](size_t i) { path->scratch.push_back({points[i].x, points[i].y}); };
  if (types[path->next] == PT_MOVETO) {
    ppd->flags |= PD_BEGINSUBPATH;
    take(path->next++);
  }
  bool closed = false;
  if (path->next < n && types[path->next] != PT_MOVETO) {
    BYTE kind = types[path->next] & ~PT_CLOSEFIGURE;
    if (kind == PT_BEZIERTO) ppd->flags |= PD_BEZIERS;
    while (path->next < n && types[path->next] != PT_MOVETO && BYTE(types[path->next] & ~PT_CLOSEFIGURE) == kind) {
      closed = (types[path->next] & PT_CLOSEFIGURE) != 0;
      take(path->next++);
      if (closed) break;
    }
  }
  if (closed || path->next >= n || types[path->next] == PT_MOVETO) {
    ppd->flags |= PD_ENDSUBPATH;
    if (closed) ppd->flags |= PD_CLOSEFIGURE;
  }
  ppd->count = ULONG(path->scratch.size());
  ppd->pptfx = path->scratch.data();
  return path->next < n;
}

VOID APIENTRY PATHOBJ_vGetBounds(PATHOBJ *ppo, PRECTFX prectfx) {
  if (!ppo || !prectfx) return;
  const auto &points = EnginePath::From(ppo)->path.Points();
  if (points.empty()) {
    *prectfx = {0, 0, 0, 0};
    return;
  }
  RECTFX r{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const POINT &p : points) {
    r.xLeft = std::min<FIX>(r.xLeft, p.x);
    r.yTop = std::min<FIX>(r.yTop, p.y);
    r.xRight = std::max<FIX>(r.xRight, p.x);
    r.yBottom = std::max<FIX>(r.yBottom, p.y);
  }
  *prectfx = r;
}
