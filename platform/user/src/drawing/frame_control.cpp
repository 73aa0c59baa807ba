// DrawFrameControl: push buttons, check boxes and radio buttons, the
// caption buttons, scroll arrows, the combo box button, the size grip and
// the menu marks, in the classic look.

#include <algorithm>

#include "quiv/user/drawing.h"

namespace quiv::user {

namespace {

// A small picture given as rows of '#'; drawn with its top-left at (x, y).
struct Glyph {
  // The drawing loops rely on these two alone: each of the first `height` rows must be a string of
  // at least `width` characters, since neither the pointers nor the lengths are checked.
  int width, height;
  // Nine rows are enough for the tallest picture, kMaximize. Shorter ones leave null pointers at
  // the end, which are not read because the loops stop at `height`.
  const char *rows[9];
};

// Joins neighbouring '#' cells into one fill per run instead of one per pixel. Row 3 of kCheck,
// "#..###.", gives two fills: column 0, then columns 3 to 5. Other characters leave what is
// already on the DC.
void DrawGlyph(HDC dc, const Glyph &glyph, int x, int y, int colorIndex) {
  for (int r = 0; r < glyph.height; ++r)
    for (int c = 0; c < glyph.width;) {
      // The loop header has no increment, so both paths must move c on: by one over a blank here,
      // or to the end of the run below.
      if (glyph.rows[r][c] != '#') {
        ++c;
        continue;
      }
      int run = c;
      while (run < glyph.width && glyph.rows[r][run] == '#') ++run;
      FillSysColor(dc, RECT{x + c, y + r, x + run, y + r + 1}, colorIndex);
      c = run;
    }
}

// A mark in the button text colour, or embossed (highlight under shadow)
// when the control is inactive.
void DrawMark(HDC dc, const Glyph &glyph, int x, int y, UINT state, int colorIndex) {
  if (state & DFCS_INACTIVE) {
    // The order matters: the highlight goes down first, one pixel right and down, and the shadow
    // then covers it where the two overlap. The colour passed in is not used for an inactive mark.
    DrawGlyph(dc, glyph, x + 1, y + 1, COLOR_BTNHIGHLIGHT);
    DrawGlyph(dc, glyph, x, y, COLOR_BTNSHADOW);
    return;
  }
  DrawGlyph(dc, glyph, x, y, colorIndex);
}

constexpr Glyph kCheck{7, 7, {"......#", ".....##", "....###", "#..###.", "#####..", "####...", ".##...."}};
constexpr Glyph kClose{8, 7, {"##....##", ".##..##.", "..####..", "...##...", "..####..", ".##..##.", "##....##"}};
// CaptionButton recognises this glyph by its address and places it by kMaximize's height, so it
// has to stay a single object.
constexpr Glyph kMinimize{6, 2, {"######", "######"}};
constexpr Glyph kMaximize{
    9, 9, {"#########", "#########", "#.......#", "#.......#", "#.......#", "#.......#", "#.......#", "#.......#", "#########"}};
constexpr Glyph kRestore{8, 8, {"..######", "..######", "..#....#", "######.#", "######.#", "#....###", "#....#..", "######.."}};
constexpr Glyph kHelp{6, 8, {".####.", "##..##", "....##", "...##.", "..##..", "..##..", "......", "..##.."}};
// Four pixels across, so that an offset of 4 centres it in the 12-pixel disk: (12 - 4) / 2.
constexpr Glyph kBullet{4, 4, {".##.", "####", "####", ".##."}};
constexpr Glyph kMenuArrow{4, 7, {"#...", "##..", "###.", "####", "###.", "##..", "#..."}};

// The radio button's disk, 12 pixels across: the spans of its rows.
constexpr int kDiskSize = 12;
// The first column of each row inside the disk. The row ends at the mirrored column, so row 0
// covers columns 4 to 7 and row 4 covers 0 to 11.
constexpr int kDiskFrom[kDiskSize] = {4, 2, 1, 1, 0, 0, 0, 0, 1, 1, 2, 4};

// How deep a pixel lies in the disk: 0 outside, 1 on the outer ring, 2 on
// the inner ring, 3 inside.
int DiskDepth(int x, int y) {
  // The row is tested before it is used as an index. That is needed because the neighbour tests
  // below ask about rows -1 and 12.
  auto in = [](int px, int py) { return py >= 0 && py < kDiskSize && px >= kDiskFrom[py] && px < kDiskSize - kDiskFrom[py]; };
  // A pixel is on the outer ring when it is in the disk and at least one of its four direct
  // neighbours is not.
  auto edge = [&](int px, int py) {
    return in(px, py) && !(in(px - 1, py) && in(px + 1, py) && in(px, py - 1) && in(px, py + 1));
  };
  if (!in(x, y)) return 0;
  if (edge(x, y)) return 1;
  // The inner ring is whatever touches the outer ring from within. Along row 5, column 0 gives 1,
  // column 1 gives 2 and column 2 gives 3.
  if (edge(x - 1, y) || edge(x + 1, y) || edge(x, y - 1) || edge(x, y + 1)) return 2;
  return 3;
}

// The largest square that fits, kept at the left edge and centred vertically. A rectangle 13 wide
// and 21 high gives a side of 13 starting 4 rows down; an odd spare row ends up below.
RECT Square(const RECT &r) {
  int side = std::min(r.right - r.left, r.bottom - r.top);
  int top = r.top + (r.bottom - r.top - side) / 2;
  return RECT{r.left, top, r.left + side, top + side};
}

void Pixel(HDC dc, int x, int y, COLORREF color) {
  // FillSysColor takes only system colour indexes, while the radio masks need true black and
  // white, so a brush is made and deleted for each pixel.
  HBRUSH brush = CreateSolidBrush(color);
  RECT r{x, y, x + 1, y + 1};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

BOOL RadioButton(HDC dc, const RECT &rect, UINT state) {
  RECT box = Square(rect);
  int x0 = box.left, y0 = box.top;
  // The low byte of the state names the kind of control; the bits above it are flags such as
  // pushed, checked or flat.
  UINT kind = state & 0xFF;
  if (kind == DFCS_BUTTONRADIOMASK || kind == DFCS_BUTTONRADIOIMAGE) {
    // The mask is black on white; the image puts black outside the disk.
    for (int y = 0; y < kDiskSize; ++y)
      for (int x = 0; x < kDiskSize; ++x) {
        bool in = DiskDepth(x, y) > 0;
        if (kind == DFCS_BUTTONRADIOMASK)
          Pixel(dc, x0 + x, y0 + y, in ? RGB(0, 0, 0) : RGB(255, 255, 255));
        else if (!in)
          Pixel(dc, x0 + x, y0 + y, RGB(0, 0, 0));
      }
    // The mask is finished here. The image kind goes on, and the loop below draws the normal
    // button inside the black surround.
    if (kind == DFCS_BUTTONRADIOMASK) return TRUE;
  }
  bool mono = (state & DFCS_MONO) != 0, flat = (state & DFCS_FLAT) != 0;
  int inside = (state & (DFCS_INACTIVE | DFCS_PUSHED)) ? COLOR_BTNFACE : COLOR_WINDOW;
  for (int y = 0; y < kDiskSize; ++y) {
    for (int x = 0; x < kDiskSize; ++x) {
      int depth = DiskDepth(x, y);
      // Pixels outside the disk are left alone, so the background shows around a plain radio
      // button.
      if (!depth) continue;
      // Splits the rings along the diagonal from bottom left to top right, for light falling from
      // the top left. Pixel (0, 5) sums to 5 and is shaded; (11, 6) sums to 17 and is lit. A sum
      // of exactly 11 counts as lower.
      bool upper = x + y < kDiskSize - 1;
      int color;
      if (depth == 1)
        color = mono ? COLOR_WINDOWFRAME : flat ? COLOR_BTNSHADOW : upper ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT;
      else if (depth == 2)
        color = mono ? COLOR_WINDOWFRAME : flat ? COLOR_BTNFACE : upper ? COLOR_3DDKSHADOW : COLOR_3DLIGHT;
      else
        color = mono ? COLOR_WINDOW : inside;
      FillSysColor(dc, RECT{x0 + x, y0 + y, x0 + x + 1, y0 + y + 1}, color);
    }
  }
  if (state & DFCS_CHECKED) DrawGlyph(dc, kBullet, x0 + 4, y0 + 4, (state & DFCS_INACTIVE) ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT);
  return TRUE;
}

BOOL CheckBox(HDC dc, const RECT &rect, UINT state) {
  RECT box = Square(rect);
  // BF_ADJUST makes DrawEdge shrink `box` to the interior, which the fill and the centring of the
  // mark below depend on. A 13-pixel box becomes 9, leaving one pixel around the 7-pixel check.
  UINT flags = BF_RECT | BF_ADJUST;
  if (state & DFCS_MONO)
    flags |= BF_MONO;
  else if (state & DFCS_FLAT)
    flags |= BF_FLAT;
  DrawEdge(dc, &box, EDGE_SUNKEN, flags);
  // Only a checked three-state box is in the third state; unchecked, it is drawn like an ordinary
  // check box.
  bool three = (state & 0xFF) == DFCS_BUTTON3STATE && (state & DFCS_CHECKED);
  int inside = three                                                             ? COLOR_BTNHIGHLIGHT
               : (state & (DFCS_INACTIVE | DFCS_PUSHED)) && !(state & DFCS_MONO) ? COLOR_BTNFACE
                                                                                 : COLOR_WINDOW;
  FillSysColor(dc, box, inside);
  if (state & DFCS_CHECKED) {
    int x = box.left + (box.right - box.left - kCheck.width) / 2;
    int y = box.top + (box.bottom - box.top - kCheck.height) / 2;
    int ink = (three || (state & DFCS_INACTIVE)) ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT;
    DrawGlyph(dc, kCheck, x, y, ink);
  }
  return TRUE;
}

// A raised button face; sunken while pushed (or checked, over a
// highlight face), flat or mono when asked.
void ButtonFace(HDC dc, RECT *rect, UINT state, bool soft) {
  // With BF_ADJUST the caller's rectangle comes back as the interior of the face, and BF_MIDDLE
  // fills that interior.
  UINT flags = BF_RECT | BF_ADJUST | BF_MIDDLE;
  UINT edge = EDGE_RAISED;
  // Mono wins over flat, and both keep the raised edge, so a pushed or checked state changes the
  // face only in the classic look.
  if (state & DFCS_MONO) {
    flags |= BF_MONO;
  } else if (state & DFCS_FLAT) {
    flags |= BF_FLAT;
  } else {
    if (soft) flags |= BF_SOFT;
    if (state & (DFCS_PUSHED | DFCS_CHECKED)) edge = EDGE_SUNKEN, flags |= BF_SOFT;
  }
  DrawEdge(dc, rect, edge, flags);
  // Must follow DrawEdge: by then the rectangle is the interior, so the highlight replaces the
  // face colour without touching the borders.
  if ((state & DFCS_CHECKED) && !(state & (DFCS_FLAT | DFCS_MONO))) FillSysColor(dc, *rect, COLOR_BTNHIGHLIGHT);
}

BOOL Button(HDC dc, RECT *rect, UINT state) {
  switch (state & 0xFF) {
    case DFCS_BUTTONPUSH: {
      // Works on a copy, because the caller's rectangle may change only when DFCS_ADJUSTRECT asks
      // for the interior back.
      RECT face = *rect;
      ButtonFace(dc, &face, state, true);
      if (state & DFCS_ADJUSTRECT) *rect = face;
      return TRUE;
    }
    case DFCS_BUTTONCHECK:
    case DFCS_BUTTON3STATE:
      return CheckBox(dc, *rect, state);
    case DFCS_BUTTONRADIO:
    case DFCS_BUTTONRADIOMASK:
    case DFCS_BUTTONRADIOIMAGE:
      return RadioButton(dc, *rect, state);
    default:
      return FALSE;
  }
}

BOOL CaptionButton(HDC dc, const RECT &rect, UINT state) {
  RECT face = rect;
  // The checked flag is taken out so that it can neither sink the face nor paint it in the
  // highlight colour.
  ButtonFace(dc, &face, state & ~DFCS_CHECKED, true);
  const Glyph *glyph = nullptr;
  switch (state & 0xFF) {
    case DFCS_CAPTIONCLOSE:
      glyph = &kClose;
      break;
    case DFCS_CAPTIONMIN:
      glyph = &kMinimize;
      break;
    case DFCS_CAPTIONMAX:
      glyph = &kMaximize;
      break;
    case DFCS_CAPTIONRESTORE:
      glyph = &kRestore;
      break;
    case DFCS_CAPTIONHELP:
      glyph = &kHelp;
      break;
    default:
      return FALSE;
  }
  int w = rect.right - rect.left, h = rect.bottom - rect.top;
  int x = rect.left + (w - glyph->width) / 2;
  // Centred in the whole button. On a 16 x 14 button the maximize box covers rows 2 to 10, and the
  // minimize bar, moved below, lands on rows 9 and 10.
  int y = rect.top + (h - glyph->height) / 2;
  // The minimize bar sits on the glyph box's bottom.
  if (glyph == &kMinimize) y = rect.top + (h - kMaximize.height) / 2 + kMaximize.height - glyph->height;
  if (state & DFCS_PUSHED) ++x, ++y;
  DrawMark(dc, *glyph, x, y, state, COLOR_BTNTEXT);
  return TRUE;
}

// A solid triangle pointing up, down, left or right with its base `half`
// pixels either side of the centre line.
void Arrow(HDC dc, UINT kind, const RECT &rect, UINT state) {
  int w = rect.right - rect.left, h = rect.bottom - rect.top;
  // The size follows the shorter side. A 16 x 16 button gives half 3 and depth 4, so rows 1, 3, 5
  // and 7 pixels wide. The lower limit of 1 keeps an arrow visible on tiny buttons.
  int half = std::max(1, (std::min(w, h) - 2) / 4), depth = half + 1;
  bool vertical = kind == DFCS_SCROLLUP || kind == DFCS_SCROLLDOWN || kind == DFCS_SCROLLCOMBOBOX;
  bool towardsStart = kind == DFCS_SCROLLUP || kind == DFCS_SCROLLLEFT;
  int shift = (state & DFCS_PUSHED) ? 1 : 0;
  // Draws the whole triangle at an offset, so that an inactive arrow can be drawn twice, the
  // highlight first and the shadow over it.
  auto draw = [&](int dx, int dy, int color) {
    for (int i = 0; i < depth; ++i) {
      int span = towardsStart ? i : depth - 1 - i;  // half-width of this row
      if (vertical) {
        int cx = rect.left + (w - 1) / 2, y = rect.top + (h - depth) / 2 - (towardsStart ? 1 : 0) + i;
        FillSysColor(dc, RECT{cx - span + dx, y + dy, cx + span + 1 + dx, y + 1 + dy}, color);
      } else {
        int cy = rect.top + (h - 1) / 2, x = rect.left + (w - depth) / 2 - (towardsStart ? 1 : 0) + i;
        FillSysColor(dc, RECT{x + dx, cy - span + dy, x + 1 + dx, cy + span + 1 + dy}, color);
      }
    }
  };
  if (state & DFCS_INACTIVE) {
    draw(1 + shift, 1 + shift, COLOR_BTNHIGHLIGHT);
    draw(shift, shift, COLOR_BTNSHADOW);
  } else {
    draw(shift, shift, COLOR_BTNTEXT);
  }
}

BOOL ScrollPart(HDC dc, const RECT &rect, UINT state) {
  UINT kind = state & 0xFF;
  if (kind == DFCS_SCROLLSIZEGRIP || kind == DFCS_SCROLLSIZEGRIPRIGHT) {
    FillSysColor(dc, rect, COLOR_BTNFACE);
    // Three diagonal lines towards the bottom-right corner, each a
    // highlight above two shadows.
    for (int y = rect.top; y < rect.bottom; ++y)
      for (int x = rect.left; x < rect.right; ++x) {
        // Steps from the bottom-right corner, counted across and down, so equal values form a
        // diagonal. Values 3, 7 and 11 are highlights, 1, 2, 5, 6, 9 and 10 are shadows, and
        // multiples of 4 stay as gaps.
        int t = (rect.right - 1 - x) + (rect.bottom - 1 - y);
        if (t < 1 || t > 11 || t % 4 == 0) continue;
        FillSysColor(dc, RECT{x, y, x + 1, y + 1}, t % 4 == 3 ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
      }
    return TRUE;
  }
  if (kind > DFCS_SCROLLRIGHT && kind != DFCS_SCROLLCOMBOBOX) return FALSE;
  RECT face = rect;
  UINT flags = BF_RECT | BF_ADJUST | BF_MIDDLE;
  UINT edge = EDGE_RAISED;
  // Only the first matching state shapes the border. Arrow still gets the full state, so a flat
  // button that is also inactive keeps its embossed arrow.
  if (state & DFCS_MONO)
    flags |= BF_MONO;
  else if (state & DFCS_FLAT)
    flags |= BF_FLAT;
  else if (state & DFCS_PUSHED)
    edge = EDGE_SUNKEN, flags |= BF_SOFT;
  else if (state & DFCS_INACTIVE)
    flags |= BF_SOFT;
  DrawEdge(dc, &face, edge, flags);
  Arrow(dc, kind, rect, state);
  return TRUE;
}

// Menu marks are black on white, for use as masks.
BOOL MenuMark(HDC dc, const RECT &rect, UINT state) {
  // Stock brushes belong to the system and are not deleted. System colours would not do here,
  // since a mask has to be black and white whatever the colour scheme.
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  FillRect(dc, &rect, white);
  const Glyph *glyph = nullptr;
  switch (state & 0xFF) {
    case DFCS_MENUARROW:
    case DFCS_MENUARROWRIGHT:
      glyph = &kMenuArrow;
      break;
    case DFCS_MENUCHECK:
      glyph = &kCheck;
      break;
    case DFCS_MENUBULLET:
      glyph = &kBullet;
      break;
    default:
      return FALSE;
  }
  int x = rect.left + (rect.right - rect.left - glyph->width) / 2;
  int y = rect.top + (rect.bottom - rect.top - glyph->height) / 2;
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  for (int r = 0; r < glyph->height; ++r)
    for (int c = 0; c < glyph->width; ++c)
      if (glyph->rows[r][c] == '#') {
        RECT p{x + c, y + r, x + c + 1, y + r + 1};
        FillRect(dc, &p, black);
      }
  return TRUE;
}

}  // namespace

}  // namespace quiv::user

using namespace quiv::user;

// The meaning of the state's low byte depends on `type`. Only Button gets the pointer itself, so a
// push button with DFCS_ADJUSTRECT is the one case that changes the caller's rectangle.
BOOL WINAPI DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state) {
  if (!dc || !rect) return FALSE;
  switch (type) {
    case DFC_BUTTON:
      return Button(dc, rect, state);
    case DFC_CAPTION:
      return CaptionButton(dc, *rect, state);
    case DFC_SCROLL:
      return ScrollPart(dc, *rect, state);
    case DFC_MENU:
      return MenuMark(dc, *rect, state);
    default:
      return FALSE;
  }
}
