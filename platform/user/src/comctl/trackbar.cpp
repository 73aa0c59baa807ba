// The trackbar (msctls_trackbar32): a range (0 to 100 at first), a
// position, line and page sizes (1 and a fifth of the range), tick marks
// every TBM_SETTICFREQ values with TBS_AUTOTICKS. What a user does reaches
// the parent as WM_HSCROLL (WM_VSCROLL with TBS_VERT) with the trackbar as
// lParam, as the oracle records it: a key gives its TB_ code and TB_ENDTRACK
// when it is let go; a click beside the thumb a page; a drag TB_THUMBTRACK
// while it moves, then TB_THUMBPOSITION and TB_ENDTRACK. Drawn classic: a
// sunken channel, ticks, and a raised thumb.

#include <algorithm>
#include <vector>

#include "quiv/user/comctl.h"
#include "quiv/user/controls.h"
#include "quiv/user/drawing.h"

namespace quiv::user {

namespace {

struct TrackbarState {
  int low = 0, high = 100;
  int pos = 0;
  int line = 1, page = 20;
  int freq = 1;
  std::vector<int> tics;  // TBM_SETTIC's, between the ends
  bool dragging = false;
};

ControlStates<TrackbarState> &States() {
  static auto *states = new ControlStates<TrackbarState>;
  return *states;
}

TrackbarState Snapshot(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  TrackbarState *s = States().Get(hwnd);
  return s ? *s : TrackbarState();
}

bool Vertical(HWND hwnd) { return GetWindowLongW(hwnd, GWL_STYLE) & TBS_VERT; }

// As the oracle places them in a 200 x 30 control: the channel 8 pixels in
// from each end, 4 thick, 9 from the top; the thumb 11 x 21 from 2.
constexpr int kEnd = 8, kThumbWidth = 11, kThumbLength = 21;

RECT Channel(HWND hwnd) {
  RECT c;
  GetClientRect(hwnd, &c);
  if (Vertical(hwnd)) return RECT{9, kEnd, 13, c.bottom - kEnd};
  return RECT{kEnd, 9, c.right - kEnd, 13};
}

// Where a value sits along the channel.
int Place(HWND hwnd, const TrackbarState &s, int value) {
  RECT ch = Channel(hwnd);
  int length = (Vertical(hwnd) ? ch.bottom - ch.top : ch.right - ch.left) - kThumbWidth;
  int span = std::max(1, s.high - s.low);
  return (Vertical(hwnd) ? ch.top : ch.left) + int(static_cast<long long>(length) * (value - s.low) / span);
}

RECT Thumb(HWND hwnd, const TrackbarState &s) {
  int at = Place(hwnd, s, s.pos);
  if (Vertical(hwnd)) return RECT{2, at, 2 + kThumbLength, at + kThumbWidth};
  return RECT{at, 2, at + kThumbWidth, 2 + kThumbLength};
}

// The value at a point along the channel.
int ValueAt(HWND hwnd, const TrackbarState &s, POINT pt) {
  RECT ch = Channel(hwnd);
  int length = std::max(1, int((Vertical(hwnd) ? ch.bottom - ch.top : ch.right - ch.left) - kThumbWidth));
  int offset = (Vertical(hwnd) ? pt.y - ch.top : pt.x - ch.left) - kThumbWidth / 2;
  int value = s.low + int((static_cast<long long>(offset) * (s.high - s.low) + length / 2) / length);
  return std::clamp(value, s.low, s.high);
}

void SetPos(HWND hwnd, int pos) {
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    TrackbarState *s = States().Get(hwnd);
    if (!s) return;
    s->pos = std::clamp(pos, s->low, s->high);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
}

void Notify(HWND hwnd, int code, int pos) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessageW(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL,
               MAKEWPARAM(code, code == TB_THUMBTRACK || code == TB_THUMBPOSITION ? pos : 0), reinterpret_cast<LPARAM>(hwnd));
}

// A step a user takes: the new position, then its code.
void Step(HWND hwnd, int code) {
  TrackbarState s = Snapshot(hwnd);
  int pos = s.pos;
  switch (code) {
    case TB_LINEUP:
      pos -= s.line;
      break;
    case TB_LINEDOWN:
      pos += s.line;
      break;
    case TB_PAGEUP:
      pos -= s.page;
      break;
    case TB_PAGEDOWN:
      pos += s.page;
      break;
    case TB_TOP:
      pos = s.low;
      break;
    case TB_BOTTOM:
      pos = s.high;
      break;
    default:
      break;
  }
  SetPos(hwnd, pos);
  Notify(hwnd, code, Snapshot(hwnd).pos);
}

// A script's choice of position, made as a drag of the thumb would.
bool ScriptSelect(HWND hwnd, int index, std::u16string_view) {
  TrackbarState s = Snapshot(hwnd);
  if (index < s.low || index > s.high) return false;
  SetPos(hwnd, index);
  Notify(hwnd, TB_THUMBTRACK, index);
  Notify(hwnd, TB_THUMBPOSITION, index);
  Notify(hwnd, TB_ENDTRACK, 0);
  return true;
}

// The ends and the ticks between them.
std::vector<int> TicValues(const TrackbarState &s) {
  std::vector<int> values{s.low};
  values.insert(values.end(), s.tics.begin(), s.tics.end());
  if (s.high != s.low) values.push_back(s.high);
  return values;
}

// TBS_AUTOTICKS: a tick every `freq` values, made when the range or the
// frequency is set (a new control has its ends only, as the oracle shows).
void AutoTicks(HWND hwnd, TrackbarState &s) {
  if (!(GetWindowLongW(hwnd, GWL_STYLE) & TBS_AUTOTICKS)) return;
  s.tics.clear();
  for (long long v = s.low + s.freq; v < s.high; v += s.freq) s.tics.push_back(int(v));
}

void Paint(HWND hwnd, HDC dc) {
  TrackbarState s = Snapshot(hwnd);
  RECT c;
  GetClientRect(hwnd, &c);
  FillRect(dc, &c, ControlColor(hwnd, dc, WM_CTLCOLORSTATIC));
  RECT ch = Channel(hwnd);
  DrawEdge(dc, &ch, EDGE_SUNKEN, BF_RECT);
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  if (!(style & TBS_NOTICKS)) {
    for (int v : TicValues(s)) {
      int at = Place(hwnd, s, v) + kThumbWidth / 2;
      RECT tick = Vertical(hwnd) ? RECT{2 + kThumbLength + 2, at, 2 + kThumbLength + 5, at + 1}
                                 : RECT{at, 2 + kThumbLength + 2, at + 1, 2 + kThumbLength + 5};
      FillSysColor(dc, tick, COLOR_BTNTEXT);
    }
  }
  if (!(style & TBS_NOTHUMB)) {
    RECT thumb = Thumb(hwnd, s);
    FillSysColor(dc, thumb, COLOR_BTNFACE);
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_SOFT);
  }
  if (GetFocus() == hwnd) {
    RECT focus = c;
    DrawFocusRect(dc, &focus);
  }
}

LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  POINT pt{short(LOWORD(lParam)), short(HIWORD(lParam))};
  switch (msg) {
    case WM_NCCREATE:
      States().Make(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      States().Drop(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_PAINT:
      return PaintControl(hwnd, wParam, [&](HDC dc) { Paint(hwnd, dc); });
    case WM_ERASEBKGND:
      return 1;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_KEYDOWN: {
      switch (wParam) {
        case VK_LEFT:
        case VK_UP:
          Step(hwnd, TB_LINEUP);
          break;
        case VK_RIGHT:
        case VK_DOWN:
          Step(hwnd, TB_LINEDOWN);
          break;
        case VK_PRIOR:
          Step(hwnd, TB_PAGEUP);
          break;
        case VK_NEXT:
          Step(hwnd, TB_PAGEDOWN);
          break;
        case VK_HOME:
          Step(hwnd, TB_TOP);
          break;
        case VK_END:
          Step(hwnd, TB_BOTTOM);
          break;
        default:
          break;
      }
      return 0;
    }
    case WM_KEYUP:
      if (wParam == VK_LEFT || wParam == VK_UP || wParam == VK_RIGHT || wParam == VK_DOWN || wParam == VK_PRIOR ||
          wParam == VK_NEXT || wParam == VK_HOME || wParam == VK_END)
        Notify(hwnd, TB_ENDTRACK, 0);
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      TrackbarState s = Snapshot(hwnd);
      RECT thumb = Thumb(hwnd, s);
      if (PtInRect(&thumb, pt)) {
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        if (TrackbarState *state = States().Get(hwnd)) state->dragging = true;
        SetCapture(hwnd);
        return 0;
      }
      bool before = Vertical(hwnd) ? pt.y < thumb.top : pt.x < thumb.left;
      Step(hwnd, before ? TB_PAGEUP : TB_PAGEDOWN);
      return 0;
    }
    case WM_MOUSEMOVE: {
      TrackbarState s = Snapshot(hwnd);
      if (!s.dragging) return 0;
      int value = ValueAt(hwnd, s, pt);
      SetPos(hwnd, value);
      Notify(hwnd, TB_THUMBTRACK, value);
      return 0;
    }
    case WM_LBUTTONUP: {
      TrackbarState s = Snapshot(hwnd);
      if (s.dragging) {
        {
          std::lock_guard<std::recursive_mutex> hold(WmLock());
          if (TrackbarState *state = States().Get(hwnd)) state->dragging = false;
        }
        ReleaseCapture();
        Notify(hwnd, TB_THUMBPOSITION, s.pos);
      }
      Notify(hwnd, TB_ENDTRACK, 0);
      return 0;
    }
    case TBM_GETPOS:
      return Snapshot(hwnd).pos;
    case TBM_GETRANGEMIN:
      return Snapshot(hwnd).low;
    case TBM_GETRANGEMAX:
      return Snapshot(hwnd).high;
    case TBM_GETPAGESIZE:
      return Snapshot(hwnd).page;
    case TBM_GETLINESIZE:
      return Snapshot(hwnd).line;
    case TBM_GETNUMTICS: {
      TrackbarState s = Snapshot(hwnd);
      if (GetWindowLongW(hwnd, GWL_STYLE) & TBS_NOTICKS) return 0;
      return LRESULT(TicValues(s).size());
    }
    case TBM_GETTHUMBRECT:
    case TBM_GETCHANNELRECT: {
      auto *out = reinterpret_cast<RECT *>(lParam);
      if (out) *out = msg == TBM_GETTHUMBRECT ? Thumb(hwnd, Snapshot(hwnd)) : Channel(hwnd);
      return 0;
    }
    case TBM_SETPOS:
      SetPos(hwnd, int(lParam));
      return 0;
    case TBM_SETRANGE:
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX: {
      {
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        TrackbarState *s = States().Get(hwnd);
        if (!s) return 0;
        if (msg == TBM_SETRANGE) s->low = short(LOWORD(lParam)), s->high = short(HIWORD(lParam));
        if (msg == TBM_SETRANGEMIN) s->low = int(lParam);
        if (msg == TBM_SETRANGEMAX) s->high = int(lParam);
        // The page follows the range, as the oracle shows.
        s->page = std::max(1, (s->high - s->low) / 5);
        AutoTicks(hwnd, *s);
      }
      SetPos(hwnd, Snapshot(hwnd).pos);
      return 0;
    }
    case TBM_SETLINESIZE:
    case TBM_SETPAGESIZE: {
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      TrackbarState *s = States().Get(hwnd);
      if (!s) return 0;
      int &field = msg == TBM_SETLINESIZE ? s->line : s->page;
      int previous = field;
      field = int(lParam);
      return previous;
    }
    case TBM_SETTICFREQ:
    case TBM_SETTIC:
    case TBM_CLEARTICS: {
      {
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        TrackbarState *s = States().Get(hwnd);
        if (!s) return FALSE;
        if (msg == TBM_SETTICFREQ) s->freq = std::max(1, int(wParam)), AutoTicks(hwnd, *s);
        if (msg == TBM_CLEARTICS) s->tics.clear();
        if (msg == TBM_SETTIC) {
          if (int(lParam) <= s->low || int(lParam) >= s->high) return FALSE;
          s->tics.push_back(int(lParam));
          std::sort(s->tics.begin(), s->tics.end());
        }
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TBM_GETTIC: {
      TrackbarState s = Snapshot(hwnd);
      return wParam < s.tics.size() ? s.tics[wParam] : -1;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterTrackbar(HINSTANCE module) {
  RegisterControlClass(module, TRACKBAR_CLASSW, TrackbarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
  SetScriptSelector(TRACKBAR_CLASSW, ScriptSelect);
}

}  // namespace quiv::user
