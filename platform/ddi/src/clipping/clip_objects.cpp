// CLIPOBJ: EngCreateClip, EngDeleteClip, CLIPOBJ_cEnumStart, CLIPOBJ_bEnum.
//
// A clip is GDI's banded rectangle list (bands top to bottom, rectangles
// left to right within a band); the enumeration directions reverse the
// bands, the rectangles within each band, or both.
#include <windows.h>
#include <winddi.h>

#include <algorithm>
#include <atomic>

#include "quiv/ddi/engine_objects.h"

namespace quiv::ddi {
namespace {

std::atomic<ULONG> g_clipUniq{1};

RECTL ToRectl(const RECT &r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

void EngineClip::Set(const gdi::RectList &list, const RECT &device) {
  rects = list;
  order.clear();
  next = 0;
  co.iUniq = g_clipUniq++;
  co.iMode = TC_RECTANGLES;
  co.fjOptions = 0;
  RECT bounds = gdi::BoundingBox(list);
  co.rclBounds = ToRectl(bounds);
  bool whole = list.size() == 1 && list[0].left <= device.left && list[0].top <= device.top && list[0].right >= device.right &&
               list[0].bottom >= device.bottom;
  if (whole) {
    co.iDComplexity = DC_TRIVIAL;
    co.iFComplexity = FC_RECT;
    co.rclBounds = ToRectl(device);
  } else if (list.size() <= 1) {
    co.iDComplexity = DC_RECT;
    co.iFComplexity = FC_RECT;
  } else {
    co.iDComplexity = DC_COMPLEX;
    co.iFComplexity = list.size() <= 4 ? FC_RECT4 : FC_COMPLEX;
  }
}

}  // namespace quiv::ddi

using namespace quiv::ddi;

CLIPOBJ *APIENTRY EngCreateClip(VOID) {
  auto *clip = new (std::nothrow) EngineClip;
  if (!clip) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  clip->engineMade = true;
  clip->co.iDComplexity = DC_TRIVIAL;
  clip->co.iFComplexity = FC_RECT;
  clip->co.iMode = TC_RECTANGLES;
  return &clip->co;
}

VOID APIENTRY EngDeleteClip(CLIPOBJ *pco) {
  if (!pco) return;
  EngineClip *clip = EngineClip::From(pco);
  if (clip->engineMade) delete clip;
}

ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ *pco, BOOL, ULONG iType, ULONG iDirection, ULONG cLimit) {
  if (!pco || iType != CT_RECTANGLES) return 0xFFFFFFFF;
  EngineClip *clip = EngineClip::From(pco);
  clip->order.clear();
  clip->next = 0;
  // A single-rectangle clip, a trivial one or one a driver set up itself
  // in an EngCreateClip object enumerates its bounds.
  if (pco->iDComplexity != DC_COMPLEX || clip->rects.empty()) {
    const RECTL &b = pco->rclBounds;
    if (b.left < b.right && b.top < b.bottom) clip->order.push_back(b);
  } else {
    bool upwards = iDirection == CD_RIGHTUP || iDirection == CD_LEFTUP;
    bool leftwards = iDirection == CD_LEFTDOWN || iDirection == CD_LEFTUP;
    const quiv::gdi::RectList &rects = clip->rects;
    // The bands, each [first, last) in the list.
    std::vector<std::pair<size_t, size_t>> bands;
    for (size_t i = 0; i < rects.size();) {
      size_t j = i;
      while (j < rects.size() && rects[j].top == rects[i].top) ++j;
      bands.emplace_back(i, j);
      i = j;
    }
    if (upwards) std::reverse(bands.begin(), bands.end());
    for (auto [first, last] : bands) {
      size_t start = clip->order.size();
      for (size_t k = first; k < last; ++k) clip->order.push_back(ToRectl(rects[k]));
      if (leftwards) std::reverse(clip->order.begin() + ptrdiff_t(start), clip->order.end());
    }
  }
  if (cLimit == 0 || clip->order.size() > cLimit) return 0xFFFFFFFF;
  return ULONG(clip->order.size());
}

// Fills an ENUMRECTS with as many rectangles as cj bytes hold; TRUE while
// more are left.
BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ *pco, ULONG cj, ULONG *pul) {
  if (!pco || !pul || cj < sizeof(ULONG)) return FALSE;
  EngineClip *clip = EngineClip::From(pco);
  auto *out = reinterpret_cast<ENUMRECTS *>(pul);
  size_t room = (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
  if (cj < offsetof(ENUMRECTS, arcl)) room = 0;
  size_t left = clip->order.size() - std::min(clip->next, clip->order.size());
  size_t count = std::min(room, left);
  RECTL *dst = &out->arcl[0];
  for (size_t i = 0; i < count; ++i) dst[i] = clip->order[clip->next + i];
  out->c = ULONG(count);
  clip->next += count;
  return clip->next < clip->order.size();
}
