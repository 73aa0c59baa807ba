// Painting: each top-level window has a surface of its own (24 bpp, as the
// screen) that it and its children draw into through window DCs; update
// regions, WM_PAINT, BeginPaint and EndPaint, RedrawWindow, scrolling,
// GetDC(Ex) and ReleaseDC with the visible region of each window, the erase
// and control-colour defaults, and the rectangle fills over GDI.

#include <algorithm>
#include <map>
#include <optional>

#include "quiv/gdi/region.h"
#include "quiv/gdi/region_object.h"
#include "quiv/gdi/surface.h"
#include "quiv/gdi/window_surface.h"
#include "quiv/kernel/errors.h"
#include "quiv/user/queue.h"
#include "quiv/user/windows.h"

namespace quiv::user {

namespace {

using gdi::Region;

struct PaintState {
  Region update;            // client coordinates
  bool erase = false;       // WM_ERASEBKGND still due
  bool frame = false;       // WM_NCPAINT still due
  bool internal = false;    // RDW_INTERNALPAINT: a WM_PAINT even without an update region
  gdi::SurfaceRef surface;  // top-level windows only
};

std::map<HWND, PaintState> &States() {
  static auto *states = new std::map<HWND, PaintState>;
  return *states;
}

PaintState &StateOf(HWND hwnd) { return States()[hwnd]; }

// A frame that waits for WM_NCPAINT brings a WM_PAINT too: BeginPaint sends it.
bool NeedsPaint(const PaintState &s) { return s.internal || s.frame || !s.update.IsEmpty(); }

HWND TopOf(HWND hwnd) {
  WindowRef w = FindWindowRef(hwnd);
  while (w && w->parent) w = FindWindowRef(w->parent);
  return w ? w->hwnd : nullptr;
}

RECT ClientBox(const Window &w) { return RECT{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top}; }
// The whole window in its client coordinates.
RECT WindowBoxInClient(const Window &w) {
  return RECT{-w.client.left, -w.client.top, w.rect.right - w.rect.left - w.client.left,
              w.rect.bottom - w.rect.top - w.client.top};
}
RECT ClientOnScreen(const Window &w) {
  POINT o = ClientOrigin(w);
  return RECT{o.x, o.y, o.x + (w.client.right - w.client.left), o.y + (w.client.bottom - w.client.top)};
}

Region Minus(const Region &a, const Region &b) { return Region::Combine(a, b, RGN_DIFF); }
Region And(const Region &a, const Region &b) { return Region::Combine(a, b, RGN_AND); }
Region Or(const Region &a, const Region &b) { return Region::Combine(a, b, RGN_OR); }

// The top-level window's surface, made (or remade) at its size.
gdi::SurfaceRef SurfaceOf(HWND top) {
  WindowRef w = FindWindowRef(top);
  if (!w) return nullptr;
  int width = std::max<int>(1, w->rect.right - w->rect.left), height = std::max<int>(1, w->rect.bottom - w->rect.top);
  PaintState &s = StateOf(top);
  if (!s.surface || s.surface->Width() != width || s.surface->Height() != height) {
    auto surface = std::make_shared<gdi::Surface>(width, height, gdi::PixelFormat::Rgb24());
    s.surface = surface;
  }
  return s.surface;
}

// The visible siblings above a child, cut from what it shows.
void CutSiblingsAbove(const Window &w, Region &area) {
  WindowRef parent = w.parent ? FindWindowRef(w.parent) : nullptr;
  if (!parent) return;
  for (HWND sibling : parent->children) {
    if (sibling == w.hwnd) break;
    WindowRef s = FindWindowRef(sibling);
    if (s && (s->style & WS_VISIBLE)) area = Minus(area, Region(ScreenRect(*s)));
  }
}

// What a window shows of itself on its top-level surface, in screen
// coordinates: its client area (or the whole window), inside every
// ancestor's client area, less the children (DCX_CLIPCHILDREN) and the
// siblings above it (DCX_CLIPSIBLINGS; for the ancestors, their own
// WS_CLIPSIBLINGS).
Region VisibleOnScreen(const Window &w, bool whole, DWORD dcx) {
  Region area(whole ? ScreenRect(w) : ClientOnScreen(w));
  if (dcx & DCX_CLIPCHILDREN)
    for (HWND kid : w.children) {
      WindowRef c = FindWindowRef(kid);
      if (c && (c->style & WS_VISIBLE)) area = Minus(area, Region(ScreenRect(*c)));
    }
  if (dcx & DCX_CLIPSIBLINGS) CutSiblingsAbove(w, area);
  for (WindowRef a = w.parent ? FindWindowRef(w.parent) : nullptr; a; a = a->parent ? FindWindowRef(a->parent) : nullptr) {
    area = And(area, Region(ClientOnScreen(*a)));
    if (a->parent && (a->style & WS_CLIPSIBLINGS)) CutSiblingsAbove(*a, area);
  }
  return area;
}

DWORD StyleClipFlags(const Window &w) {
  return ((w.style & WS_CLIPCHILDREN) ? DCX_CLIPCHILDREN : 0) | ((w.style & WS_CLIPSIBLINGS) ? DCX_CLIPSIBLINGS : 0);
}

// A DC for a window: its client area (or the whole window with
// DCX_WINDOW) as far as it is visible, further cut to `limit` (screen
// coordinates) when given.
HDC MakeDC(HWND hwnd, DWORD dcx, const Region *limit) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  WindowRef w = FindWindowRef(hwnd);
  HWND top = TopOf(hwnd);
  WindowRef t = FindWindowRef(top);
  if (!w || !t) return nullptr;
  bool whole = (dcx & DCX_WINDOW) != 0;
  gdi::WindowSurfaceView view;
  view.surface = SurfaceOf(top);
  RECT topRect = ScreenRect(*t);
  RECT mine = ScreenRect(*w);
  POINT corner = whole ? POINT{mine.left, mine.top} : ClientOrigin(*w);
  view.origin = POINT{corner.x - topRect.left, corner.y - topRect.top};
  view.size = whole ? SIZE{mine.right - mine.left, mine.bottom - mine.top}
                    : SIZE{w->client.right - w->client.left, w->client.bottom - w->client.top};
  Region visible;
  if ((dcx & DCX_PARENTCLIP) && w->parent) {
    WindowRef p = FindWindowRef(w->parent);
    if (p) visible = VisibleOnScreen(*p, false, 0);
  } else {
    visible = VisibleOnScreen(*w, whole, dcx);
  }
  if (limit) visible = And(visible, *limit);
  visible.Offset(-corner.x, -corner.y);
  visible = And(visible, Region(0, 0, view.size.cx, view.size.cy));
  view.visible.assign(visible.Rects().begin(), visible.Rects().end());
  return gdi::CreateWindowSurfaceDC(hwnd, view);
}

// The client-coordinate region on the screen, and back.
Region ClientToScreenRegion(const Window &w, Region area) {
  POINT o = ClientOrigin(w);
  area.Offset(o.x, o.y);
  return area;
}

void Wake(const Window &w) {
  if (w.queue) WakeQueue(*w.queue);
}

// RedrawWindow's invalidation and validation of one window and, by the
// flags and WS_CLIPCHILDREN, its children. `area` is in client
// coordinates; null stands for the client area (the whole window with
// RDW_FRAME).
void Mark(HWND hwnd, const Region *area, UINT flags) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return;
  if ((flags & RDW_INVALIDATE) && !ReallyVisible(hwnd)) return;  // hidden windows keep no update region
  std::vector<std::pair<HWND, Region>> kids;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    Region client(ClientBox(*w)), whole(WindowBoxInClient(*w));
    Region part = area ? And(*area, whole) : ((flags & RDW_FRAME) ? whole : client);
    PaintState &s = StateOf(hwnd);
    if (flags & RDW_INVALIDATE) {
      s.update = Or(s.update, And(part, client));
      if (flags & RDW_FRAME) s.frame = true;
      if (flags & RDW_ERASE) s.erase = true;
    } else if (flags & RDW_VALIDATE) {
      s.update = Minus(s.update, part);
      if (s.update.IsEmpty()) s.erase = false;
    }
    if (flags & RDW_NOERASE) s.erase = false;
    if (flags & RDW_NOFRAME) s.frame = false;
    if (flags & RDW_INTERNALPAINT) s.internal = true;
    if (flags & RDW_NOINTERNALPAINT) s.internal = false;
    bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
    if (children && (flags & (RDW_INVALIDATE | RDW_VALIDATE)))
      for (HWND kid : w->children) {
        WindowRef c = FindWindowRef(kid);
        if (!c || !(c->style & WS_VISIBLE)) continue;
        Region under = And(part, Region(c->rect));
        if (under.IsEmpty()) continue;
        under.Offset(-(c->rect.left + c->client.left), -(c->rect.top + c->client.top));
        kids.emplace_back(kid, std::move(under));
      }
  }
  if (flags & (RDW_INVALIDATE | RDW_INTERNALPAINT)) Wake(*w);
  // A child's share of its parent's area reaches into its frame too.
  for (auto &[kid, under] : kids) Mark(kid, &under, (flags & ~RDW_NOFRAME) | RDW_FRAME);
}

// RDW_ERASENOW and RDW_UPDATENOW: the frame, the background and (for
// UPDATENOW) WM_PAINT at once for the window, and its children with
// RDW_ALLCHILDREN.
void PaintNow(HWND hwnd, UINT flags) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w || !ReallyVisible(hwnd)) return;
  bool frame, erase, paint;
  Region update;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    PaintState &s = StateOf(hwnd);
    frame = s.frame;
    erase = s.erase && !s.update.IsEmpty();
    paint = NeedsPaint(s);
    update = s.update;
  }
  if (flags & RDW_UPDATENOW) {
    if (paint) SendMessageW(hwnd, WM_PAINT, 0, 0);
  } else if (frame || erase) {
    if (frame) {
      StateOf(hwnd).frame = false;
      SendMessageW(hwnd, WM_NCPAINT, 1, 0);
    }
    if (erase) {
      Region limit = ClientToScreenRegion(*w, update);
      HDC dc = MakeDC(hwnd, StyleClipFlags(*w), &limit);
      if (SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) StateOf(hwnd).erase = false;
      if (dc) DeleteDC(dc);
    }
  }
  if (!(flags & RDW_ALLCHILDREN)) return;
  std::vector<HWND> kids;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    kids = w->children;
  }
  for (HWND kid : kids) PaintNow(kid, flags);
}

bool Redraw(HWND hwnd, const Region *area, UINT flags) {
  if (!hwnd) {
    for (HWND top : TopLevelOrder()) Redraw(top, area, flags | RDW_ALLCHILDREN);
    return true;
  }
  if (!CheckWindow(hwnd)) return false;
  Mark(hwnd, area, flags);
  if (flags & (RDW_ERASENOW | RDW_UPDATENOW)) PaintNow(hwnd, flags);
  return true;
}

Region RegionOf(HRGN rgn, bool *ok) {
  auto object = gdi::FindRegion(rgn);
  *ok = object != nullptr;
  return object ? object->Get() : Region();
}

}  // namespace

void SyncPaint(HWND hwnd) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return;
  if (w->parent) {
    Redraw(hwnd, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return;
  }
  // A top-level window shown gets its frame and background at once, its
  // contents (and its children's) with WM_PAINT.
  Redraw(hwnd, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  PaintNow(hwnd, RDW_ERASENOW);
}

void RepaintAfterPosition(HWND hwnd, const RECT &oldRect, bool wasVisible, bool moved, bool sized) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return;
  if (!w->parent) {
    // A top-level window's surface moves with it; a new size starts it anew.
    if (sized) Redraw(hwnd, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return;
  }
  bool visible = (w->style & WS_VISIBLE) != 0;
  if (!wasVisible || !(moved || sized || !visible)) return;
  // What a child uncovered in its parent, and the child at its new place.
  Region old(oldRect);
  Redraw(w->parent, &old, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  if (visible) Redraw(hwnd, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

bool PaintPending(ThreadQueue &queue, HWND filter) {
  MSG msg;
  return TakePaintMessage(queue, filter, &msg);
}

bool TakePaintMessage(ThreadQueue &queue, HWND filter, MSG *msg) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  for (auto &[hwnd, s] : States()) {
    if (!NeedsPaint(s)) continue;
    WindowRef w = FindWindowRef(hwnd);
    if (!w || w->queue != &queue || !ReallyVisible(hwnd)) continue;
    if (filter && filter != hwnd && !IsChild(filter, hwnd)) continue;
    *msg = MSG{hwnd, WM_PAINT, 0, 0, 0, {}};
    return true;
  }
  return false;
}

QUIV_INTERNAL void ForgetPaint(HWND hwnd);
void ForgetPaint(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  States().erase(hwnd);
}

QUIV_INTERNAL HBRUSH ScrollShaftBrush();

LRESULT DefaultCtlColor(HWND, UINT msg, HDC dc) {
  if (msg == WM_CTLCOLORSCROLLBAR) {
    if (dc) {
      SetTextColor(dc, GetSysColor(COLOR_BTNFACE));
      SetBkColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    }
    return reinterpret_cast<LRESULT>(ScrollShaftBrush());
  }
  bool white = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
  if (dc) {
    SetTextColor(dc, GetSysColor(white ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(white ? COLOR_WINDOW : COLOR_BTNFACE));
  }
  return reinterpret_cast<LRESULT>(GetSysColorBrush(white ? COLOR_WINDOW : COLOR_BTNFACE));
}

LRESULT DefaultEraseBackground(HWND hwnd, HDC dc) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w || !w->cls->background) return 0;
  if (!dc) return 1;
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, w->cls->background);
  return 1;
}

void DefaultPaint(HWND hwnd) {
  PAINTSTRUCT ps;
  if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
}

}  // namespace quiv::user

using namespace quiv;
using namespace quiv::user;

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT *rect, BOOL erase) {
  Region area(rect ? *rect : RECT{});
  return Redraw(hwnd, rect ? &area : nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL WINAPI InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  bool ok = true;
  Region area = rgn ? RegionOf(rgn, &ok) : Region();
  if (!ok) return FALSE;
  return Redraw(hwnd, rgn ? &area : nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT *rect) {
  Region area(rect ? *rect : RECT{});
  return Redraw(hwnd, rect ? &area : nullptr, RDW_VALIDATE);
}

BOOL WINAPI ValidateRgn(HWND hwnd, HRGN rgn) {
  bool ok = true;
  Region area = rgn ? RegionOf(rgn, &ok) : Region();
  if (!ok) return FALSE;
  return Redraw(hwnd, rgn ? &area : nullptr, RDW_VALIDATE);
}

BOOL WINAPI RedrawWindow(HWND hwnd, const RECT *rect, HRGN rgn, UINT flags) {
  bool ok = true;
  Region area = rgn ? RegionOf(rgn, &ok) : Region(rect ? *rect : RECT{});
  if (!ok) return FALSE;
  return Redraw(hwnd, rgn || rect ? &area : nullptr, flags);
}

namespace {
// The update region, with the pending erase done first when asked.
Region TakeUpdate(HWND hwnd, BOOL erase) {
  WindowRef w = FindWindowRef(hwnd);
  Region update;
  bool needsErase;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    update = StateOf(hwnd).update;
    needsErase = StateOf(hwnd).erase;
  }
  if (erase && needsErase && !update.IsEmpty()) PaintNow(hwnd, RDW_ERASENOW);
  return update;
}
}  // namespace

BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
  if (!CheckWindow(hwnd)) return FALSE;
  Region update = TakeUpdate(hwnd, erase);
  if (rect) *rect = update.Bounds();
  return !update.IsEmpty();
}

int WINAPI GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  if (!CheckWindow(hwnd)) return ERROR;
  auto object = gdi::FindRegion(rgn);
  if (!object) return Fail(ERROR_INVALID_HANDLE, ERROR);
  Region update = TakeUpdate(hwnd, erase);
  object->Set(update);
  return update.Kind();
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
  if (!CheckWindow(hwnd)) return FALSE;
  PaintNow(hwnd, RDW_UPDATENOW | RDW_ALLCHILDREN);
  return TRUE;
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  WindowRef w = CheckWindow(hwnd);
  if (!ps || !w) return nullptr;
  Region update;
  bool erase, frame;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    PaintState &s = StateOf(hwnd);
    update = s.update;
    erase = s.erase;
    frame = s.frame;
    s = PaintState{Region(), false, false, false, std::move(s.surface)};
  }
  if (frame) SendMessageW(hwnd, WM_NCPAINT, 1, 0);
  CaretOffForPaint(hwnd);
  Region limit = ClientToScreenRegion(*w, update);
  HDC dc = MakeDC(hwnd, StyleClipFlags(*w), &limit);
  *ps = PAINTSTRUCT{};
  ps->hdc = dc;
  ps->rcPaint = update.Bounds();
  // fErase says the background still waits: the window did not erase it.
  ps->fErase = erase && !SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  return dc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT *ps) {
  if (ps && ps->hdc) DeleteDC(ps->hdc);
  CaretBackAfterPaint(hwnd);
  return TRUE;
}

HDC WINAPI GetDC(HWND hwnd) {
  if (!hwnd) return CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  WindowRef w = CheckWindow(hwnd);
  if (!w) return nullptr;
  return MakeDC(hwnd, StyleClipFlags(*w), nullptr);
}

HDC WINAPI GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
  if (!hwnd) return GetDC(nullptr);
  WindowRef w = CheckWindow(hwnd);
  if (!w) return nullptr;
  // The clip region is in screen coordinates; the caller keeps it. 1 (as
  // WM_NCPAINT gives it) stands for the whole window.
  std::optional<Region> limit;
  if ((flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN)) && clip != reinterpret_cast<HRGN>(1)) {
    bool ok = true;
    Region given = clip ? RegionOf(clip, &ok) : Region();
    if (flags & DCX_INTERSECTRGN) {
      limit = given;
    } else {
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      limit = Minus(Region(ScreenRect(*w)), given);
    }
  }
  if (flags & DCX_INTERSECTUPDATE) {
    Region update = ClientToScreenRegion(*w, TakeUpdate(hwnd, FALSE));
    limit = limit ? And(*limit, update) : update;
    if (flags & DCX_VALIDATE) Redraw(hwnd, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
  }
  return MakeDC(hwnd, flags, limit ? &*limit : nullptr);
}

HDC WINAPI GetWindowDC(HWND hwnd) {
  if (!hwnd) return GetDC(nullptr);
  WindowRef w = CheckWindow(hwnd);
  if (!w) return nullptr;
  return MakeDC(hwnd, DCX_WINDOW | StyleClipFlags(*w), nullptr);
}

int WINAPI ReleaseDC(HWND, HDC dc) { return dc && DeleteDC(dc) ? 1 : 0; }

HWND WINAPI WindowFromDC(HDC dc) { return gdi::WindowOfDC(dc); }

HBRUSH WINAPI GetSysColorBrush(int index) {
  static HBRUSH brushes[COLOR_GRADIENTINACTIVECAPTION + 1];
  if (index < 0 || index > COLOR_GRADIENTINACTIVECAPTION) return nullptr;
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  if (!brushes[index]) brushes[index] = CreateSolidBrush(GetSysColor(index));
  return brushes[index];
}

namespace {
// A class brush may be a system colour plus one.
HBRUSH RealBrush(HBRUSH brush) {
  uintptr_t value = reinterpret_cast<uintptr_t>(brush);
  if (value > 0 && value <= uintptr_t(COLOR_GRADIENTINACTIVECAPTION + 1)) return GetSysColorBrush(int(value - 1));
  return brush;
}

bool Fill(HDC dc, const RECT &r, HBRUSH brush, DWORD rop) {
  HGDIOBJ old = SelectObject(dc, RealBrush(brush));
  if (!old) return false;
  BOOL ok = PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, rop);
  SelectObject(dc, old);
  return ok;
}
}  // namespace

int WINAPI FillRect(HDC dc, const RECT *rect, HBRUSH brush) {
  if (!dc || !rect || !brush) return 0;
  if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
  return Fill(dc, *rect, brush, PATCOPY) ? 1 : 0;
}

int WINAPI FrameRect(HDC dc, const RECT *rect, HBRUSH brush) {
  if (!dc || !rect || !brush) return 0;
  const RECT &r = *rect;
  if (r.right <= r.left || r.bottom <= r.top) return 1;
  bool ok = Fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, brush, PATCOPY) &&
            Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, brush, PATCOPY) &&
            Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, brush, PATCOPY) &&
            Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, brush, PATCOPY);
  return ok ? 1 : 0;
}

BOOL WINAPI InvertRect(HDC dc, const RECT *rect) {
  if (!dc || !rect) return FALSE;
  return PatBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, DSTINVERT);
}

// Scrolling: the bits move within the window's surface, the part they
// leave (and any part whose source was hidden) becomes the update area,
// and the update region already there moves with the bits.

namespace {

// Moves the bits of `scroll` by (dx, dy) within a DC, into `clip` only.
void MoveBits(HDC dc, int dx, int dy, const RECT &scroll, const RECT &clip) {
  int width = scroll.right - scroll.left, height = scroll.bottom - scroll.top;
  if (width <= 0 || height <= 0 || (!dx && !dy)) return;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bits = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ old = SelectObject(memory, bits);
  BitBlt(memory, 0, 0, width, height, dc, scroll.left, scroll.top, SRCCOPY);
  int saved = SaveDC(dc);
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  BitBlt(dc, scroll.left + dx, scroll.top + dy, width, height, memory, 0, 0, SRCCOPY);
  RestoreDC(dc, saved);
  SelectObject(memory, old);
  DeleteObject(bits);
  DeleteDC(memory);
}

RECT Intersection(const RECT &a, const RECT &b) {
  RECT r;
  if (!IntersectRect(&r, &a, &b)) r = RECT{};
  return r;
}

int GiveUpdate(const Region &uncovered, HRGN rgn, LPRECT rect) {
  if (rgn) {
    auto object = gdi::FindRegion(rgn);
    if (!object) return Fail(ERROR_INVALID_HANDLE, ERROR);
    object->Set(uncovered);
  }
  if (rect) *rect = uncovered.Bounds();
  return uncovered.Kind();
}

}  // namespace

int WINAPI ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT *prcScroll, const RECT *prcClip, HRGN hrgnUpdate,
                          LPRECT prcUpdate, UINT flags) {
  WindowRef w = CheckWindow(hwnd);
  if (!w) return ERROR;
  RECT scroll, clip;
  Region moved, uncovered;
  std::vector<HWND> kids;
  DWORD dcx;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    RECT client = ClientBox(*w);
    scroll = prcScroll ? Intersection(*prcScroll, client) : client;
    clip = prcClip ? Intersection(*prcClip, client) : client;
    dcx = StyleClipFlags(*w);
    Region visible = ReallyVisible(hwnd) ? VisibleOnScreen(*w, false, dcx) : Region();
    POINT o = ClientOrigin(*w);
    visible.Offset(-o.x, -o.y);
    moved = And(Region(scroll), visible);
    moved.Offset(dx, dy);
    moved = And(And(moved, Region(clip)), visible);
    uncovered = Minus(And(Region(scroll), Region(clip)), moved);
    // The update region inside the scrolled part moves with the bits.
    PaintState &s = StateOf(hwnd);
    Region inside = And(s.update, Region(scroll));
    if (!inside.IsEmpty()) {
      inside.Offset(dx, dy);
      s.update = Or(Minus(s.update, Region(scroll)), And(inside, Region(clip)));
    }
    if (flags & SW_SCROLLCHILDREN)
      for (HWND kid : w->children) {
        WindowRef c = FindWindowRef(kid);
        RECT overlap;
        if (c && (!prcScroll || IntersectRect(&overlap, &c->rect, &scroll))) kids.push_back(kid);
      }
  }
  if (dx || dy) {
    Region limit = ClientToScreenRegion(*w, moved);
    if (HDC dc = MakeDC(hwnd, dcx, &limit)) {
      MoveBits(dc, dx, dy, scroll, clip);
      DeleteDC(dc);
    }
  }
  for (HWND kid : kids) {
    RECT r;
    GetWindowRect(kid, &r);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT *>(&r), 2);
    SetWindowPos(kid, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
  }
  if (flags & SW_INVALIDATE) Mark(hwnd, &uncovered, RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0));
  return GiveUpdate(uncovered, hrgnUpdate, prcUpdate);
}

BOOL WINAPI ScrollWindow(HWND hwnd, int dx, int dy, const RECT *rect, const RECT *clip) {
  UINT flags = SW_INVALIDATE | SW_ERASE | (rect ? 0 : SW_SCROLLCHILDREN);
  return ScrollWindowEx(hwnd, dx, dy, rect, clip, nullptr, nullptr, flags) != ERROR;
}

BOOL WINAPI ScrollDC(HDC dc, int dx, int dy, const RECT *prcScroll, const RECT *prcClip, HRGN hrgnUpdate, LPRECT prcUpdate) {
  if (!dc) return FALSE;
  RECT box;
  if (GetClipBox(dc, &box) == ERROR) return FALSE;
  RECT scroll = prcScroll ? *prcScroll : box;
  RECT clip = prcClip ? *prcClip : box;
  MoveBits(dc, dx, dy, scroll, clip);
  RECT target = scroll;
  OffsetRect(&target, dx, dy);
  Region uncovered = Minus(Region(Intersection(scroll, clip)), Region(Intersection(target, clip)));
  return GiveUpdate(uncovered, hrgnUpdate, prcUpdate) != ERROR;
}
