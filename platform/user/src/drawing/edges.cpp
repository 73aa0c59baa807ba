// DrawEdge and DrawFocusRect: the classic three-dimensional borders, one
// or two pixels deep, straight or diagonal, and the dotted focus frame.

#include <algorithm>

#include "quiv/user/drawing.h"

namespace quiv::user {

void FillSysColor(HDC dc, const RECT &rect, int colorIndex) { FillRect(dc, &rect, GetSysColorBrush(colorIndex)); }

namespace {

// The two colours of one border: its top-left and bottom-right sides.
struct BorderColors {
  int topLeft = -1;  // -1: not drawn
  int bottomRight = -1;
};

// The outer and inner borders an edge asks for, in the colours the flags give.
void EdgeColors(UINT edge, UINT flags, BorderColors *outer, BorderColors *inner) {
  bool soft = (flags & BF_SOFT) != 0;
  if (flags & BF_MONO) {
    if (edge & BDR_OUTER) *outer = {COLOR_WINDOWFRAME, COLOR_WINDOWFRAME};
    if (edge & BDR_INNER) *inner = {COLOR_WINDOW, COLOR_WINDOW};
    return;
  }
  if (flags & BF_FLAT) {
    if (edge & BDR_OUTER) *outer = {COLOR_BTNSHADOW, COLOR_BTNSHADOW};
    if (edge & BDR_INNER) *inner = {COLOR_BTNFACE, COLOR_BTNFACE};
    return;
  }
  if (edge & BDR_RAISEDOUTER)
    *outer = {soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW};
  else if (edge & BDR_SUNKENOUTER)
    *outer = {soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
  if (edge & BDR_RAISEDINNER)
    *inner = {soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
  else if (edge & BDR_SUNKENINNER)
    *inner = {soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT};
}

// One border along the sides named: the bottom and right sides run the
// whole length; the top and left ones leave the corner they share with a
// drawn bottom or right side.
void RectBorder(HDC dc, RECT &r, const BorderColors &colors, UINT sides) {
  if (colors.topLeft < 0 || r.right <= r.left || r.bottom <= r.top) return;
  if (sides & BF_TOP)
    FillSysColor(dc, RECT{r.left, r.top, (sides & BF_RIGHT) ? r.right - 1 : r.right, r.top + 1}, colors.topLeft);
  if (sides & BF_LEFT)
    FillSysColor(dc, RECT{r.left, r.top, r.left + 1, (sides & BF_BOTTOM) ? r.bottom - 1 : r.bottom}, colors.topLeft);
  if (sides & BF_BOTTOM) FillSysColor(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, colors.bottomRight);
  if (sides & BF_RIGHT) FillSysColor(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, colors.bottomRight);
  if (sides & BF_LEFT) ++r.left;
  if (sides & BF_TOP) ++r.top;
  if (sides & BF_RIGHT) --r.right;
  if (sides & BF_BOTTOM) --r.bottom;
}

void Pixel(HDC dc, int x, int y, int colorIndex) { FillSysColor(dc, RECT{x, y, x + 1, y + 1}, colorIndex); }

// A 45-degree border across the rectangle's first rows. The two ending at
// the top draw in the top-left colours, the others in the bottom-right
// ones; the inner line lies beside the outer on the side of the middle.
BOOL DiagonalEdge(HDC dc, RECT *rect, UINT flags, const BorderColors &outer, const BorderColors &inner) {
  const RECT &r = *rect;
  int n = std::min(r.right - r.left, r.bottom - r.top);
  UINT end = flags & (BF_RECT);
  bool falling = end == BF_BOTTOMRIGHT || end == BF_TOPLEFT;  // runs from the top-left corner down
  bool top = (flags & BF_TOP) != 0;
  // The middle lies right of the line for the top ends, left of it otherwise.
  int toMiddle = top ? 1 : -1;
  int borders = (outer.topLeft >= 0) + (inner.topLeft >= 0);
  for (int k = 0; k < n; ++k) {
    int x = falling ? r.left + k : r.left + n - 1 - k;
    int y = r.top + k;
    // The ends at the top reach their last row with the outer line alone.
    bool innerHere = outer.topLeft < 0 || (top ? (falling ? k < n - 1 : k > 0) : (falling ? k > 0 : k < n - 1));
    if (outer.topLeft >= 0) Pixel(dc, x, y, top ? outer.topLeft : outer.bottomRight);
    if (inner.topLeft >= 0 && innerHere) {
      int at = outer.topLeft >= 0 ? x + toMiddle : x;
      Pixel(dc, at, y, top ? inner.topLeft : inner.bottomRight);
    }
    if (flags & BF_MIDDLE) {
      int face = (flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE;
      RECT fill = toMiddle > 0 ? RECT{x + borders, y, r.right, y + 1} : RECT{r.left, y, x - borders + 1, y + 1};
      if (fill.right > fill.left && (toMiddle < 0 || fill.left <= r.left + n - 1)) FillSysColor(dc, fill, face);
    }
  }
  if (flags & BF_ADJUST) {
    if (flags & BF_LEFT) rect->left += borders;
    if (flags & BF_TOP) rect->top += borders;
    if (flags & BF_RIGHT) rect->right -= borders;
    if (flags & BF_BOTTOM) rect->bottom -= borders;
  }
  return TRUE;
}

}  // namespace

}  // namespace quiv::user

using namespace quiv::user;

BOOL WINAPI DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags) {
  if (!dc || !rect) return FALSE;
  BorderColors outer, inner;
  EdgeColors(edge, flags, &outer, &inner);
  if (flags & BF_DIAGONAL) return DiagonalEdge(dc, rect, flags, outer, inner);
  RECT r = *rect;
  UINT sides = flags & BF_RECT;
  RectBorder(dc, r, outer, sides);
  RectBorder(dc, r, inner, sides);
  if ((flags & BF_MIDDLE) && r.right > r.left && r.bottom > r.top)
    FillSysColor(dc, r, (flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE);
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}

BOOL WINAPI DrawFocusRect(HDC dc, const RECT *rect) {
  if (!dc || !rect) return FALSE;
  const RECT &r = *rect;
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  // Every other pixel of the frame is inverted, in a checkerboard tied to
  // the DC's origin, so a second call puts back what the first changed.
  POINT origin{0, 0};
  LPtoDP(dc, &origin, 1);
  auto dot = [&](int x, int y) {
    if (((x + y + origin.x + origin.y) & 1) == 0) PatBlt(dc, x, y, 1, 1, DSTINVERT);
  };
  for (int x = r.left; x < r.right; ++x) {
    dot(x, r.top);
    if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
  }
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    dot(r.left, y);
    if (r.right - 1 > r.left) dot(r.right - 1, y);
  }
  return TRUE;
}
