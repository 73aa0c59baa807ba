// The progress bar (msctls_progress32): a range (0 to 100 at first), a
// position kept inside it, a step (10) that PBM_STEPIT adds, wrapping past
// either end by what it overshot, as the oracle shows; drawn as blocks of
// the highlight colour in a sunken well, or one bar with PBS_SMOOTH.

#include <algorithm>

#include "quiv/user/comctl.h"
#include "quiv/user/controls.h"
#include "quiv/user/drawing.h"

namespace quiv::user {

namespace {

// Keeps a range, position and step for each progress bar window and draws the bar from them. The
// state is made at WM_NCCREATE and dropped at WM_NCDESTROY; between them ProgressProc reads copies
// taken under WmLock. Changes of position go through SetPos, which keeps the value in the range
// and asks for a repaint.
struct ProgressState {
  int low = 0, high = 100;
  int pos = 0;
  int step = 10;
};

ControlStates<ProgressState> &States() {
  // Allocated once and not destroyed, so it remains usable while the process shuts down.
  static auto *states = new ControlStates<ProgressState>;
  return *states;
}

void Paint(HWND hwnd, HDC dc, const ProgressState &s) {
  RECT r;
  GetClientRect(hwnd, &r);
  FillSysColor(dc, r, COLOR_BTNFACE);
  RECT well = r;
  DrawEdge(dc, &well, BDR_SUNKENOUTER, BF_RECT);
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  bool vertical = style & PBS_VERTICAL;
  int length = vertical ? r.bottom - r.top : r.right - r.left;
  // At least 1, so an empty range does not divide by zero.
  int span = std::max(1, s.high - s.low);
  // The product is taken in 64 bits because a wide range could overflow an int. A bar 200 long at
  // position 25 of 0..100 is filled to 50.
  int filled = int(static_cast<long long>(length) * (s.pos - s.low) / span);
  int thickness = vertical ? r.right - r.left : r.bottom - r.top;
  // Blocks two thirds as long as the bar is thick, two pixels apart.
  int block = (style & PBS_SMOOTH) ? filled : std::max(1, thickness * 2 / 3);
  int gap = (style & PBS_SMOOTH) ? 0 : 2;
  // With blocks of 10 and gaps of 2, a fill of 50 starts blocks at 0, 12, 24, 36 and 48, the last
  // cut to 2. A smooth bar is one block; when its length is 0 the loop does not run.
  for (int at = 0; at < filled; at += block + gap) {
    int end = std::min(filled, at + block);
    RECT b = vertical ? RECT{r.left + 1, r.bottom - 1 - end, r.right - 1, r.bottom - 1 - at}
                      : RECT{r.left + 1 + at, r.top + 1, r.left + 1 + end, r.bottom - 1};
    if (!vertical) b.right = std::min(b.right, r.right - 1);
    FillSysColor(dc, b, COLOR_HIGHLIGHT);
  }
}

// The position set, kept in the range; the one before.
LRESULT SetPos(HWND hwnd, int pos) {
  int previous;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    ProgressState *s = States().Get(hwnd);
    if (!s) return 0;
    previous = s->pos;
    // std::clamp needs its bounds in order, and a program may set a range with low above high.
    s->pos = std::clamp(pos, std::min(s->low, s->high), std::max(s->low, s->high));
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  return previous;
}

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Copies the state under the lock, so painting and arithmetic run without holding it. A window
  // with no state gets the defaults.
  auto snapshot = [&] {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    ProgressState *s = States().Get(hwnd);
    return s ? *s : ProgressState();
  };
  switch (msg) {
    case WM_NCCREATE:
      States().Make(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      States().Drop(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_PAINT:
      return PaintControl(hwnd, wParam, [&](HDC dc) { Paint(hwnd, dc, snapshot()); });
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so erasing first would just flicker.
      return 1;
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      ProgressState s = snapshot();
      {
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        if (ProgressState *state = States().Get(hwnd)) {
          state->low = msg == PBM_SETRANGE ? LOWORD(lParam) : int(wParam);
          state->high = msg == PBM_SETRANGE ? HIWORD(lParam) : int(lParam);
        }
      }
      // Setting the old position again pulls it into the new range; the reply carries the old
      // limits.
      SetPos(hwnd, s.pos);
      return MAKELONG(s.low, s.high);
    }
    case PBM_GETRANGE: {
      ProgressState s = snapshot();
      if (auto *range = reinterpret_cast<PBRANGE *>(lParam)) *range = PBRANGE{s.low, s.high};
      return wParam ? s.low : s.high;
    }
    case PBM_SETPOS:
      return SetPos(hwnd, int(wParam));
    case PBM_DELTAPOS:
      return SetPos(hwnd, snapshot().pos + int(wParam));
    case PBM_GETPOS:
      return snapshot().pos;
    case PBM_SETSTEP: {
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      ProgressState *s = States().Get(hwnd);
      if (!s) return 0;
      int previous = s->step;
      s->step = int(wParam);
      return previous;
    }
    case PBM_STEPIT: {
      ProgressState s = snapshot();
      int pos = s.pos + s.step;
      // Going past the top continues from the bottom by the overshoot: 95 plus 10 in 0..100 gives
      // 5. A negative step wraps the other way, 5 minus 10 giving 95.
      if (pos > s.high) pos = s.low + (pos - s.high);
      if (pos < s.low) pos = s.high - (s.low - pos);
      return SetPos(hwnd, pos);
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterProgressBar(HINSTANCE module) {
  RegisterControlClass(module, PROGRESS_CLASSW, ProgressProc, CS_HREDRAW | CS_VREDRAW);
}

}  // namespace quiv::user
