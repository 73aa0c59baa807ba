// The caret: one per thread, owned by a window of that thread, drawn by
// inverting its place in the owner's client area (a solid block, the grey
// pattern for the bitmap handle 1, or a bitmap XORed on). It is drawn
// while its hide count is zero and does not blink: the blink time is kept
// and answered, but pictures of a window come out the same every time.
// BeginPaint takes the caret off the window it paints and EndPaint puts it
// back, so painting never leaves half a caret behind.

#include <atomic>

#include "quiv/user/windows.h"

using namespace quiv;
using namespace quiv::user;

namespace {

constexpr UINT kDefaultBlinkTime = 530;  // the Control Panel's default

struct Caret {
  HWND owner = nullptr;
  HBITMAP bitmap = nullptr;  // null for a solid caret, 1 for a grey one
  int width = 0, height = 0;
  POINT pos{0, 0};
  int hidden = 1;      // made hidden: ShowCaret brings it to 0
  bool drawn = false;  // inverted on the owner's surface now
  bool offForPaint = false;
};

thread_local Caret t_caret;
thread_local POINT t_lastPos{0, 0};  // what GetCaretPos answers without a caret
std::atomic<UINT> g_blinkTime{kDefaultBlinkTime};

// Inverts the caret's place: drawing it and taking it off are the same.
void Invert(Caret &c) {
  if (!IsWindow(c.owner)) return;
  HDC dc = GetDC(c.owner);
  if (!dc) return;
  if (c.bitmap && c.bitmap != reinterpret_cast<HBITMAP>(1)) {
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, c.bitmap);
    BitBlt(dc, c.pos.x, c.pos.y, c.width, c.height, source, 0, 0, SRCINVERT);
    SelectObject(source, old);
    DeleteDC(source);
  } else if (c.bitmap) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(GRAY_BRUSH));
    PatBlt(dc, c.pos.x, c.pos.y, c.width, c.height, PATINVERT);
    SelectObject(dc, old);
  } else {
    PatBlt(dc, c.pos.x, c.pos.y, c.width, c.height, DSTINVERT);
  }
  ReleaseDC(c.owner, dc);
}

void Draw(Caret &c, bool on) {
  if (c.drawn == on) return;
  Invert(c);
  c.drawn = on;
}

bool Shown(const Caret &c) { return c.owner && c.hidden == 0 && !c.offForPaint; }

// The caret a window of the calling thread may act on: the thread's,
// when `hwnd` is null or its owner.
Caret *CaretFor(HWND hwnd) {
  Caret &c = t_caret;
  if (!c.owner || (hwnd && hwnd != c.owner)) return nullptr;
  return &c;
}

}  // namespace

namespace quiv::user {

void CaretOffForPaint(HWND hwnd) {
  Caret &c = t_caret;
  if (c.owner != hwnd || c.offForPaint) return;
  Draw(c, false);
  c.offForPaint = true;
}

void CaretBackAfterPaint(HWND hwnd) {
  Caret &c = t_caret;
  if (c.owner != hwnd || !c.offForPaint) return;
  c.offForPaint = false;
  if (Shown(c)) Draw(c, true);
}

void ForgetCaret(HWND hwnd) {
  if (t_caret.owner == hwnd) t_caret = Caret{};
}

}  // namespace quiv::user

BOOL WINAPI CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
  WindowRef w = CheckWindow(hwnd);
  if (!w) return FALSE;
  if (GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId()) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  DestroyCaret();
  Caret c;
  c.owner = hwnd;
  c.bitmap = bitmap;
  BITMAP info{};
  if (bitmap && bitmap != reinterpret_cast<HBITMAP>(1) && GetObjectW(bitmap, sizeof info, &info)) {
    c.width = info.bmWidth;
    c.height = info.bmHeight;
  } else {
    c.width = width ? width : GetSystemMetrics(SM_CXBORDER);
    c.height = height ? height : GetSystemMetrics(SM_CYBORDER);
  }
  c.pos = POINT{0, 0};
  t_caret = c;
  t_lastPos = c.pos;
  return TRUE;
}

BOOL WINAPI DestroyCaret(void) {
  Caret &c = t_caret;
  if (c.owner) {
    if (!c.offForPaint) Draw(c, false);
    c = Caret{};
  }
  return TRUE;
}

BOOL WINAPI ShowCaret(HWND hwnd) {
  Caret *c = CaretFor(hwnd);
  if (!c) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  if (c->hidden > 0) --c->hidden;
  if (Shown(*c)) Draw(*c, true);
  return TRUE;
}

BOOL WINAPI HideCaret(HWND hwnd) {
  Caret *c = CaretFor(hwnd);
  if (!c) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  if (!c->offForPaint) Draw(*c, false);
  ++c->hidden;
  return TRUE;
}

BOOL WINAPI SetCaretPos(int x, int y) {
  Caret &c = t_caret;
  t_lastPos = POINT{x, y};
  if (!c.owner) return TRUE;
  bool on = c.drawn;
  Draw(c, false);
  c.pos = POINT{x, y};
  if (on) Draw(c, true);
  return TRUE;
}

BOOL WINAPI GetCaretPos(LPPOINT point) {
  if (!point) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  *point = t_caret.owner ? t_caret.pos : t_lastPos;
  return TRUE;
}

BOOL WINAPI SetCaretBlinkTime(UINT milliseconds) {
  g_blinkTime.store(milliseconds);
  return TRUE;
}

UINT WINAPI GetCaretBlinkTime(void) { return g_blinkTime.load(); }
