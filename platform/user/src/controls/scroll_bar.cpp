// Scroll bars: a window's own (WS_HSCROLL, WS_VSCROLL, in its non-client
// area) and the scroll bar class (SB_CTL), with SetScrollInfo and the
// calls around it, their drawing, and WM_HSCROLL/WM_VSCROLL from clicks
// and keys. The notifications never move the thumb themselves: the
// window that gets them sets the new position, as on Windows.

#include <algorithm>
#include <map>
#include <utility>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/unicode.h"
#include "quiv/user/controls.h"
#include "quiv/user/drawing.h"

namespace quiv::user {

namespace {

// Keeps the range, page, position and current press of each bar in one map under WmLock, and
// derives what is drawn and hit from it. LayOut turns a state and a rectangle into arrow and thumb
// offsets; PaintBar, HitPart and TrackPosition work from that result, so picture and mouse agree.
// Calls and SBM_ messages that set range, page or position end in SetInfo, which clamps, fits the
// window's bar and redraws. Clicks and keys go the other way: Notify sends them out as codes, and
// the thumb moves once the receiver sets a position. A state is made on first need and lasts until
// ForgetScrollBars.
struct ScrollState {
  int min = 0, max = 100;
  // Zero means no page was given: the thumb is then as long as the bar is thick, and positions run
  // all the way to max.
  UINT page = 0;
  int pos = 0;
  // Where a thumb drag has got to. It stays apart from pos, which a drag leaves alone.
  int trackPos = 0;
  // One bit for each arrow. With both bits set LayOut leaves out the thumb as well.
  UINT disabled = ESB_ENABLE_BOTH;  // ESB_DISABLE_LTUP / _RTDN
  // A click being followed: the part pressed and, on the thumb, where.
  int pressed = -1;
  int grabOffset = 0;
};

// A window's bars are kept by (window, SB_HORZ / SB_VERT / SB_CTL).
std::map<std::pair<HWND, int>, ScrollState> &States() {
  // Allocated once and not destroyed, so it outlives static destructors at exit. Callers hold
  // WmLock while they use the map.
  static auto *states = new std::map<std::pair<HWND, int>, ScrollState>;
  return *states;
}

// Finds a bar's state, or makes it when make is true; otherwise a missing one gives null. The lock
// ends with the call, but the pointer stays good, since adding to a std::map does not move other
// entries. Only erasing the entry, in ForgetScrollBars, ends it.
ScrollState *StateOf(HWND hwnd, int bar, bool make) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  auto key = std::make_pair(hwnd, bar);
  auto it = States().find(key);
  if (it != States().end()) return &it->second;
  if (!make) return nullptr;
  // A window's own bars run from 0 to 100 at first; a scroll bar
  // control's range starts empty.
  ScrollState fresh;
  if (bar == SB_CTL) fresh.max = 0;
  return &States().emplace(key, fresh).first->second;
}

// The highest position the thumb can reach, with the last page just filling the range: 0 to 100
// with a page of 10 gives 100 - 9 = 91. A page larger than the range gives min.
int MaxPos(const ScrollState &s) {
  int top = s.max - (s.page ? int(s.page) - 1 : 0);
  return std::max(s.min, top);
}

// There must be at least two positions to choose from. For 0 to 100, a page of 100 still leaves
// positions 0 and 1, while a page of 101 shows everything and leaves one.
bool Scrollable(const ScrollState &s) { return s.max > s.min && (s.page == 0 || s.page <= UINT(s.max - s.min)); }

// Gives the direction of a bar, which for a control comes from its style. It serves to choose the
// message; a control's state is still kept under SB_CTL.
int BarOf(HWND hwnd, int bar) {
  if (bar == SB_CTL) return (GetWindowLongW(hwnd, GWL_STYLE) & SBS_VERT) ? SB_VERT : SB_HORZ;
  return bar;
}

// The parts of a bar, along its length.
enum Part { kLineUp, kPageUp, kThumb, kPageDown, kLineDown, kNone };

// Offsets are measured along the bar from its own start, whichever way it runs. PartRect turns
// them back into rectangles.
struct Layout {
  RECT bar{};
  bool vertical = true;
  int length = 0, thickness = 0;
  int arrow = 0;                     // each arrow's length
  int thumbStart = 0, thumbEnd = 0;  // along the bar, from its start; equal: no thumb
};

// Example: a bar 200 long and 17 thick, range 0 to 100, page 10, position 50. The arrows take 17
// each and the shaft 166; the thumb is 166 * 10 / 101 = 16 long and starts at 17 + 150 * 50 / 91 =
// 99, so it ends at 115.
Layout LayOut(const RECT &bar, bool vertical, const ScrollState &s) {
  Layout l;
  l.bar = bar;
  l.vertical = vertical;
  l.length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
  l.thickness = vertical ? bar.right - bar.left : bar.bottom - bar.top;
  // On a bar too short for two square arrows they share the length, which keeps the shaft from
  // going negative.
  l.arrow = std::min(l.thickness, l.length / 2);
  int shaft = l.length - 2 * l.arrow;
  // These early returns leave thumbStart and thumbEnd both 0, which HitPart and PaintBar read as
  // no thumb.
  if (!Scrollable(s) || s.disabled == ESB_DISABLE_BOTH || shaft < 8) return l;
  int range = s.max - s.min + 1;
  // The product is taken in 64 bits because a large page times the shaft would overflow an int.
  // The floor of 8 keeps the thumb large enough to grab in a very long range.
  int thumb = s.page ? std::max(8, int(int64_t(shaft) * s.page / range)) : l.thickness;
  if (thumb > shaft) return l;
  int span = MaxPos(s) - s.min;
  // The thumb travels over the shaft less its own length, so MaxPos puts its far end against the
  // second arrow. A span of zero would divide by zero and is caught first.
  int at = span > 0 ? int(int64_t(shaft - thumb) * (std::clamp(s.pos, s.min, MaxPos(s)) - s.min) / span) : 0;
  l.thumbStart = l.arrow + at;
  l.thumbEnd = l.thumbStart + thumb;
  return l;
}

RECT PartRect(const Layout &l, int from, int to) {
  return l.vertical ? RECT{l.bar.left, l.bar.top + from, l.bar.right, l.bar.top + to}
                    : RECT{l.bar.left + from, l.bar.top, l.bar.left + to, l.bar.bottom};
}

// Start offsets are inclusive and end offsets exclusive, so each point falls in one part. The
// arrows are tested first, as they exist even without a thumb; the shaft of such a bar answers
// kNone, which callers take as nothing to do.
Part HitPart(const Layout &l, POINT pt) {
  if (!PtInRect(&l.bar, pt)) return kNone;
  int along = l.vertical ? pt.y - l.bar.top : pt.x - l.bar.left;
  if (along < l.arrow) return kLineUp;
  if (along >= l.length - l.arrow) return kLineDown;
  if (l.thumbEnd == l.thumbStart) return kNone;
  if (along < l.thumbStart) return kPageUp;
  if (along >= l.thumbEnd) return kPageDown;
  return kThumb;
}

// Draws from the copy it is given, so it needs no lock. A null shaft brush means the standard
// pattern.
void PaintBar(HDC dc, const Layout &l, const ScrollState &s, HBRUSH shaft, bool enabled) {
  bool upOff = !enabled || !Scrollable(s) || (s.disabled & ESB_DISABLE_LTUP);
  bool downOff = !enabled || !Scrollable(s) || (s.disabled & ESB_DISABLE_RTDN);
  UINT upKind = l.vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT, downKind = l.vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT;
  RECT up = PartRect(l, 0, l.arrow), down = PartRect(l, l.length - l.arrow, l.length);
  DrawFrameControl(dc, &up, DFC_SCROLL, upKind | (upOff ? DFCS_INACTIVE : 0) | (s.pressed == kLineUp ? DFCS_PUSHED : 0));
  DrawFrameControl(dc, &down, DFC_SCROLL, downKind | (downOff ? DFCS_INACTIVE : 0) | (s.pressed == kLineDown ? DFCS_PUSHED : 0));
  RECT middle = PartRect(l, l.arrow, l.length - l.arrow);
  if (IsRectEmpty(&middle)) return;
  // A monochrome pattern brush takes its two colours from the DC's text and background colours, so
  // they must be set before the fill. The old ones go back afterwards, as the DC belongs to the
  // caller.
  COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_BTNFACE));
  COLORREF oldBk = SetBkColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
  FillRect(dc, &middle, shaft ? shaft : ScrollShaftBrush());
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBk);
  // A pressed page area shows dark while held.
  if (s.pressed == kPageUp || s.pressed == kPageDown) {
    RECT page = s.pressed == kPageUp ? PartRect(l, l.arrow, l.thumbStart) : PartRect(l, l.thumbEnd, l.length - l.arrow);
    FillSysColor(dc, page, COLOR_3DDKSHADOW);
  }
  if (l.thumbEnd > l.thumbStart) {
    RECT thumb = PartRect(l, l.thumbStart, l.thumbEnd);
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  }
}

// Where a window's own bar lies, in window coordinates.
bool WindowBarRect(HWND hwnd, int bar, RECT *out) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return false;
  DWORD style = w->style;
  DWORD need = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  if (!(style & need)) return false;
  const RECT &c = w->client;
  if (bar == SB_VERT)
    *out = RECT{c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom};
  else
    *out = RECT{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
  return true;
}

// A control is only invalidated and paints later in WM_PAINT. A window's own bars are outside the
// client area, so they are painted at once through a window DC, both of them whichever one
// changed.
void RedrawBar(HWND hwnd, int bar) {
  if (!IsWindowVisible(hwnd)) return;
  if (bar == SB_CTL) {
    InvalidateRect(hwnd, nullptr, FALSE);
    return;
  }
  HDC dc = GetWindowDC(hwnd);
  PaintWindowScrollBars(hwnd, dc);
  ReleaseDC(hwnd, dc);
}

// Shows a window's bar when its range needs one and hides it when not,
// unless told to keep it (disabled) where it is.
void FitWindowBar(HWND hwnd, int bar, const ScrollState &s, bool keep) {
  bool shown = (GetWindowLongW(hwnd, GWL_STYLE) & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
  // Keeping applies only to a bar already shown; it does not bring up a hidden one.
  bool wanted = Scrollable(s) || (keep && shown);
  if (shown != wanted) ShowScrollBar(hwnd, bar, wanted);
}

UINT MessageFor(int bar) { return bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL; }

// The message is sent, not posted, so the receiver may change the state before this returns. Only
// the low 16 bits of pos fit: 70000 arrives as 4464, and a receiver with larger ranges reads the
// full value through GetScrollInfo. A control names itself in lParam, while a window's own bar
// sends 0.
void Notify(HWND hwnd, int bar, WORD code, int pos) {
  if (bar == SB_CTL) {
    HWND parent = GetParent(hwnd);
    SendMessageW(parent, MessageFor(BarOf(hwnd, bar)), MAKEWPARAM(code, WORD(pos)), reinterpret_cast<LPARAM>(hwnd));
  } else {
    SendMessageW(hwnd, MessageFor(bar), MAKEWPARAM(code, WORD(pos)), 0);
  }
}

// The codes for up and down serve horizontal bars too, where they mean left and right. Both
// callers deal with the thumb and kNone before they come here.
WORD CodeFor(Part part) {
  switch (part) {
    case kLineUp:
      return SB_LINEUP;
    case kLineDown:
      return SB_LINEDOWN;
    case kPageUp:
      return SB_PAGEUP;
    case kPageDown:
      return SB_PAGEDOWN;
    default:
      return SB_THUMBPOSITION;
  }
}

// The position a thumb dragged to `along` stands for.
int TrackPosition(const Layout &l, const ScrollState &s, int along) {
  int shaft = l.length - 2 * l.arrow, thumb = l.thumbEnd - l.thumbStart;
  if (shaft <= thumb) return s.min;
  int at = std::clamp(along - l.arrow, 0, shaft - thumb);
  return s.min + int(int64_t(at) * (MaxPos(s) - s.min) / (shaft - thumb));
}

// Asks the parent for the shaft's brush. With no parent, or a zero answer, PaintBar falls back to
// ScrollShaftBrush. As this sends a message, it is called with WmLock released.
HBRUSH ControlShaftBrush(HWND hwnd, HDC dc) {
  HWND parent = GetParent(hwnd);
  if (!parent) return nullptr;
  return reinterpret_cast<HBRUSH>(
      SendMessageW(parent, WM_CTLCOLORSCROLLBAR, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
}

// The client rectangle starts at 0,0, so client mouse coordinates serve directly as offsets along
// the bar.
Layout ControlLayout(HWND hwnd, const ScrollState &s) {
  RECT client;
  GetClientRect(hwnd, &client);
  return LayOut(client, (GetWindowLongW(hwnd, GWL_STYLE) & SBS_VERT) != 0, s);
}

// The one place where range, page and position change. It returns the position after clamping,
// which may differ from the one asked for.
int SetInfo(HWND hwnd, int bar, const SCROLLINFO &info, BOOL redraw) {
  ScrollState *s = StateOf(hwnd, bar, true);
  ScrollState before;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    before = *s;
    // Range comes first, then page, then position, since each limit depends on the one before. A
    // reversed range shrinks to its minimum: 10 to 5 becomes 10 to 10.
    if (info.fMask & SIF_RANGE) s->min = info.nMin, s->max = std::max(info.nMin, info.nMax);
    if (info.fMask & SIF_PAGE) s->page = std::min<UINT>(info.nPage, UINT(s->max - s->min + 1));
    if (info.fMask & SIF_POS) s->pos = info.nPos;
    // Runs even when no position was given, because a new range or page can strand the old one:
    // with 0 to 100 and a page of 10, position 100 becomes 91.
    s->pos = std::clamp(s->pos, s->min, MaxPos(*s));
  }
  if (bar != SB_CTL && (info.fMask & (SIF_RANGE | SIF_PAGE))) {
    bool keep = (info.fMask & SIF_DISABLENOSCROLL) != 0;
    // Done outside the lock and before the redraw: showing or hiding the bar changes the window's
    // style and frame, and the redraw finds the bar from them.
    FitWindowBar(hwnd, bar, *s, keep);
    if (keep) s->disabled = Scrollable(*s) ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
  }
  bool changed = before.min != s->min || before.max != s->max || before.page != s->page || before.pos != s->pos;
  if (redraw && changed) RedrawBar(hwnd, bar);
  return s->pos;
}

bool ValidBar(HWND hwnd, int bar) {
  if (!CheckWindow(hwnd)) return false;
  if (bar == SB_HORZ || bar == SB_VERT) return true;
  if (bar == SB_CTL) {
    WCHAR name[16];
    // SB_CTL is accepted only for windows of the scroll bar class, compared without regard to
    // case. A longer class name is cut to 15 characters and still cannot match.
    if (GetClassNameW(hwnd, name, 16) && EqualsNoCase(WideArg(name), u"ScrollBar")) return true;
  }
  return Fail(ERROR_INVALID_PARAMETER, false);
}

}  // namespace

// The shaft's classic checkerboard of the highlight and the face.
HBRUSH ScrollShaftBrush() {
  static HBRUSH brush = [] {
    static const WORD kRows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    // One bit per pixel, so that the colours come from the DC at each fill and follow the system
    // colours. CreateBitmap wants rows aligned to words, hence WORD.
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kRows);
    HBRUSH b = CreatePatternBrush(pattern);
    // The brush keeps its own copy of the pattern, so the bitmap can go.
    DeleteObject(pattern);
    return b;
  }();
  return brush;
}

void PaintWindowScrollBars(HWND hwnd, HDC windowDc) {
  bool enabled = IsWindowEnabled(hwnd);
  RECT vertical{}, horizontal{};
  bool hasV = WindowBarRect(hwnd, SB_VERT, &vertical), hasH = WindowBarRect(hwnd, SB_HORZ, &horizontal);
  for (int bar : {SB_VERT, SB_HORZ}) {
    RECT r = bar == SB_VERT ? vertical : horizontal;
    if (!(bar == SB_VERT ? hasV : hasH)) continue;
    ScrollState *s = StateOf(hwnd, bar, true);
    ScrollState copy;
    {
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      // Copied under the lock and drawn after it is released, so that painting does not hold up
      // other threads.
      copy = *s;
    }
    PaintBar(windowDc, LayOut(r, bar == SB_VERT, copy), copy, nullptr, enabled);
  }
  // The square where the two bars meet.
  if (hasV && hasH) FillSysColor(windowDc, RECT{vertical.left, horizontal.top, vertical.right, horizontal.bottom}, COLOR_BTNFACE);
}

// Works in window coordinates, like WindowBarRect. The corner counts as a grow box only when both
// bars are there.
LRESULT ScrollBarHitTest(HWND hwnd, POINT windowPoint) {
  RECT r;
  if (WindowBarRect(hwnd, SB_VERT, &r) && PtInRect(&r, windowPoint)) return HTVSCROLL;
  if (WindowBarRect(hwnd, SB_HORZ, &r) && PtInRect(&r, windowPoint)) return HTHSCROLL;
  RECT v, h;
  if (WindowBarRect(hwnd, SB_VERT, &v) && WindowBarRect(hwnd, SB_HORZ, &h)) {
    RECT corner{v.left, h.top, v.right, h.bottom};
    if (PtInRect(&corner, windowPoint)) return HTGROWBOX;
  }
  return HTNOWHERE;
}

// Handles the whole click in one call: the code for the part, then SB_ENDSCROLL. It works from a
// copy, and the lock is released before Notify, whose receiver will often call SetScrollInfo.
void ClickWindowScrollBar(HWND hwnd, int bar, POINT windowPoint) {
  RECT r;
  if (!WindowBarRect(hwnd, bar, &r) || !IsWindowEnabled(hwnd)) return;
  ScrollState *s = StateOf(hwnd, bar, true);
  ScrollState copy;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    copy = *s;
  }
  Layout l = LayOut(r, bar == SB_VERT, copy);
  Part part = HitPart(l, windowPoint);
  if (part == kNone) return;
  if ((part == kLineUp && (copy.disabled & ESB_DISABLE_LTUP)) || (part == kLineDown && (copy.disabled & ESB_DISABLE_RTDN)))
    return;
  // The window's bars get no drag: a press on the thumb puts it where it is.
  if (part == kThumb) {
    Notify(hwnd, bar, SB_THUMBTRACK, copy.pos);
    Notify(hwnd, bar, SB_THUMBPOSITION, copy.pos);
  } else {
    Notify(hwnd, bar, CodeFor(part), 0);
  }
  Notify(hwnd, bar, SB_ENDSCROLL, 0);
}

// Ends the life of every pointer StateOf gave out for this window. Without it, a later window
// given the same handle value would start with the old ranges and positions.
void ForgetScrollBars(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  for (int bar : {SB_HORZ, SB_VERT, SB_CTL}) States().erase(std::make_pair(hwnd, bar));
}

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE:
      StateOf(hwnd, SB_CTL, true);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
      // Without this a dialog would take the arrow keys to move the focus, and WM_KEYDOWN would
      // not see them.
      return DLGC_WANTARROWS;
    case WM_ERASEBKGND:
      // WM_PAINT covers the whole client area itself, so erasing first would only cause flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) {
        DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
        RECT client;
        GetClientRect(hwnd, &client);
        if (style & (SBS_SIZEBOX | SBS_SIZEGRIP)) {
          DrawFrameControl(dc, &client, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
        } else {
          ScrollState copy;
          {
            std::lock_guard<std::recursive_mutex> hold(WmLock());
            // StateOf takes WmLock again here, which works because the mutex is recursive.
            copy = *StateOf(hwnd, SB_CTL, true);
          }
          PaintBar(dc, ControlLayout(hwnd, copy), copy, ControlShaftBrush(hwnd, dc), IsWindowEnabled(hwnd));
        }
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    // The second press of a fast pair arrives as a double click. Treating it as a plain press
    // keeps quick clicks on an arrow from being lost.
    case WM_LBUTTONDBLCLK: {
      ScrollState *s = StateOf(hwnd, SB_CTL, true);
      if (!IsWindowEnabled(hwnd)) return 0;
      POINT pt{short(LOWORD(lParam)), short(HIWORD(lParam))};
      Layout l = ControlLayout(hwnd, *s);
      Part part = HitPart(l, pt);
      if (part == kNone) return 0;
      if ((part == kLineUp && (s->disabled & ESB_DISABLE_LTUP)) || (part == kLineDown && (s->disabled & ESB_DISABLE_RTDN)))
        return 0;
      if (GetWindowLongW(hwnd, GWL_STYLE) & WS_TABSTOP) SetFocus(hwnd);
      // Capture brings the moves and the release here even when the pointer leaves the bar.
      SetCapture(hwnd);
      s->pressed = part;
      int along = l.vertical ? pt.y : pt.x;
      if (part == kThumb) {
        // Remembers where on the thumb it was gripped, so it does not jump to the pointer. With
        // the thumb at 99 and a press at 105 the offset is 6; a move to 110 then passes 104 to
        // TrackPosition.
        s->grabOffset = along - l.thumbStart;
        // Starting from pos means a release without any move reports the current position.
        s->trackPos = s->pos;
      } else {
        Notify(hwnd, SB_CTL, CodeFor(part), 0);
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case WM_MOUSEMOVE: {
      ScrollState *s = StateOf(hwnd, SB_CTL, false);
      // Only a press on the thumb is tracked; moves during an arrow or page press do nothing.
      if (!s || s->pressed != kThumb) return 0;
      Layout l = ControlLayout(hwnd, *s);
      // The casts to short keep the sign: under capture the pointer can be left of or above the
      // bar, and -1 would otherwise read as 65535.
      POINT pt{short(LOWORD(lParam)), short(HIWORD(lParam))};
      int pos = TrackPosition(l, *s, (l.vertical ? pt.y : pt.x) - s->grabOffset);
      if (pos != s->trackPos) {
        // Stored before the message goes out, so a receiver asking GetScrollInfo for the track
        // position gets the new one in full. Moves that stay on the same position send nothing.
        s->trackPos = pos;
        Notify(hwnd, SB_CTL, SB_THUMBTRACK, pos);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      ScrollState *s = StateOf(hwnd, SB_CTL, false);
      // Skips a release whose press did not start on this bar or was refused.
      if (!s || s->pressed < 0) return 0;
      int pressed = s->pressed;
      // Cleared before the notifications, so a mouse move handled while the parent is still busy
      // with them finds no drag.
      s->pressed = -1;
      ReleaseCapture();
      if (pressed == kThumb) Notify(hwnd, SB_CTL, SB_THUMBPOSITION, s->trackPos);
      Notify(hwnd, SB_CTL, SB_ENDSCROLL, 0);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    // Either pair of arrow keys works whichever way the bar runs. A key sends its code and
    // SB_ENDSCROLL together, and leaves the state to the parent.
    case WM_KEYDOWN: {
      WORD code;
      switch (wParam) {
        case VK_UP:
        case VK_LEFT:
          code = SB_LINEUP;
          break;
        case VK_DOWN:
        case VK_RIGHT:
          code = SB_LINEDOWN;
          break;
        case VK_PRIOR:
          code = SB_PAGEUP;
          break;
        case VK_NEXT:
          code = SB_PAGEDOWN;
          break;
        case VK_HOME:
          code = SB_TOP;
          break;
        case VK_END:
          code = SB_BOTTOM;
          break;
        default:
          return 0;
      }
      Notify(hwnd, SB_CTL, code, 0);
      Notify(hwnd, SB_CTL, SB_ENDSCROLL, 0);
      return 0;
    }
    case SBM_SETPOS: {
      ScrollState *s = StateOf(hwnd, SB_CTL, true);
      // Read before SetInfo, as s points at the live state that it changes.
      int old = s->pos;
      SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, int(wParam), 0};
      SetInfo(hwnd, SB_CTL, info, BOOL(lParam));
      return old;
    }
    case SBM_GETPOS:
      return StateOf(hwnd, SB_CTL, true)->pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      ScrollState *s = StateOf(hwnd, SB_CTL, true);
      // The value returned is the old position, not the old range.
      int old = s->pos;
      SCROLLINFO info{sizeof info, SIF_RANGE, int(wParam), int(lParam), 0, 0, 0};
      SetInfo(hwnd, SB_CTL, info, msg == SBM_SETRANGEREDRAW);
      return old;
    }
    case SBM_GETRANGE: {
      ScrollState *s = StateOf(hwnd, SB_CTL, true);
      if (wParam) *reinterpret_cast<int *>(wParam) = s->min;
      if (lParam) *reinterpret_cast<int *>(lParam) = s->max;
      return 0;
    }
    case SBM_SETSCROLLINFO:
      if (!lParam) return 0;
      return SetInfo(hwnd, SB_CTL, *reinterpret_cast<const SCROLLINFO *>(lParam), BOOL(wParam));
    case SBM_GETSCROLLINFO:
      return lParam && GetScrollInfo(hwnd, SB_CTL, reinterpret_cast<SCROLLINFO *>(lParam));
    case SBM_ENABLE_ARROWS:
      return EnableScrollBar(hwnd, SB_CTL, UINT(wParam));
    case WM_ENABLE:
      // WM_PAINT draws the arrows according to IsWindowEnabled, so a change there needs a repaint.
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace quiv::user

using namespace quiv;
using namespace quiv::user;

int WINAPI SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
  // Two sizes are accepted: the full structure, and the one without its last int, nTrackPos.
  // SetInfo does not read that field and gets the structure by reference, so the shorter form
  // serves.
  if (!info || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - sizeof(int)))
    return Fail(ERROR_INVALID_PARAMETER, 0);
  if (!ValidBar(hwnd, bar)) return 0;
  return SetInfo(hwnd, bar, *info, redraw);
}

BOOL WINAPI GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
  if (!info || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - sizeof(int)) ||
      !(info->fMask & SIF_ALL))
    return Fail(ERROR_INVALID_PARAMETER);
  if (!ValidBar(hwnd, bar)) return FALSE;
  // Looks without creating, so asking about a bar the window does not have adds nothing to the
  // map. A window with the style bit but no state yet gets the starting range.
  ScrollState *s = StateOf(hwnd, bar, false);
  if (!s) {
    // A window without a bar of that kind has nothing to tell.
    if (bar == SB_CTL || !(GetWindowLongW(hwnd, GWL_STYLE) & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)))
      return Fail(ERROR_NO_SCROLLBARS);
    s = StateOf(hwnd, bar, true);
  }
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  if (info->fMask & SIF_RANGE) info->nMin = s->min, info->nMax = s->max;
  if (info->fMask & SIF_PAGE) info->nPage = s->page;
  if (info->fMask & SIF_POS) info->nPos = s->pos;
  // The shorter structure has no room for nTrackPos, and writing it would go past the caller's
  // memory. Outside a thumb drag the field gets the plain position.
  if ((info->fMask & SIF_TRACKPOS) && info->cbSize == sizeof(SCROLLINFO))
    info->nTrackPos = s->pressed == kThumb ? s->trackPos : s->pos;
  return TRUE;
}

int WINAPI SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  if (!ValidBar(hwnd, bar)) return 0;
  ScrollState *s = StateOf(hwnd, bar, true);
  int old = s->pos;
  SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, pos, 0};
  SetInfo(hwnd, bar, info, redraw);
  return old;
}

int WINAPI GetScrollPos(HWND hwnd, int bar) {
  if (!ValidBar(hwnd, bar)) return 0;
  ScrollState *s = StateOf(hwnd, bar, false);
  return s ? s->pos : 0;
}

BOOL WINAPI SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  if (!ValidBar(hwnd, bar)) return FALSE;
  // Subtracted in 64 bits, as the difference may not fit an int: -1 to 0x7FFFFFFF is one too wide
  // and is refused. A reversed range passes here and is reduced by SetInfo.
  if (int64_t(maxPos) - minPos > 0x7FFFFFFF) return Fail(ERROR_INVALID_SCROLLBAR_RANGE);
  SCROLLINFO info{sizeof info, SIF_RANGE, minPos, maxPos, 0, 0, 0};
  SetInfo(hwnd, bar, info, redraw);
  return TRUE;
}

BOOL WINAPI GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
  if (!minPos || !maxPos) return Fail(ERROR_INVALID_PARAMETER);
  if (!ValidBar(hwnd, bar)) return FALSE;
  ScrollState *s = StateOf(hwnd, bar, false);
  *minPos = s ? s->min : 0;
  *maxPos = s ? s->max : 0;
  return TRUE;
}

BOOL WINAPI ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (!CheckWindow(hwnd)) return FALSE;
  if (bar == SB_CTL) {
    // For SB_CTL the handle is the control itself, so the whole window is shown or hidden.
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  if (bar != SB_HORZ && bar != SB_VERT && bar != SB_BOTH) return Fail(ERROR_INVALID_PARAMETER);
  DWORD bits = bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  DWORD wanted = show ? (style | bits) : (style & ~bits);
  // Without a change of style there is no need to recompute the frame, which would send messages
  // and repaint.
  if (wanted == style) return TRUE;
  // The style has to change before SetWindowPos, because the frame is worked out again from it.
  SetWindowLongW(hwnd, GWL_STYLE, LONG(wanted));
  // The frame changes: the client area gives the bar its room or takes it back.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

BOOL WINAPI EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  if (!CheckWindow(hwnd)) return FALSE;
  if (bar != SB_HORZ && bar != SB_VERT && bar != SB_CTL && bar != SB_BOTH) return Fail(ERROR_INVALID_PARAMETER);
  bool changed = false;
  for (int one : {SB_HORZ, SB_VERT, SB_CTL}) {
    // SB_BOTH covers the two bars of a window and leaves out SB_CTL; any other value picks the
    // single matching bar.
    if (bar != SB_BOTH ? int(bar) != one : one == SB_CTL) continue;
    ScrollState *s = StateOf(hwnd, one, true);
    // Other bits in arrows are masked off, so they neither get stored nor count as a change.
    if (s->disabled != (arrows & ESB_DISABLE_BOTH)) {
      s->disabled = arrows & ESB_DISABLE_BOTH;
      changed = true;
      RedrawBar(hwnd, one);
    }
  }
  // FALSE when the arrows already were as asked.
  return changed;
}
