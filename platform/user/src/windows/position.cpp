// Placement, showing, activation and focus: SetWindowPos, MoveWindow,
// ShowWindow, SetActiveWindow, SetForegroundWindow, SetFocus, EnableWindow
// and the coordinate calls.

#include <algorithm>

#include "quiv/kernel/errors.h"
#include "quiv/user/journal.h"
#include "quiv/user/machine_windows.h"
#include "quiv/user/queue.h"
#include "quiv/user/windows.h"

namespace quiv::user {
// Keeps windows' place, z-order, visibility, activation and focus, and answers coordinate
// questions from the same records. MoveWindow, BringWindowToTop and ShowWindow lead to
// SetWindowPos, which asks the window first, updates its record under WmLock, publishes a
// top-level window for other processes, then repaints and reports the change. Activation and focus
// live in the calling thread's queue; Activate and SetFocus store the new value before they send
// messages about it. Those messages run window procedures that may destroy or change windows, so
// handles are tested again at several points after a send.
QUIV_INTERNAL void PublishWindow(const Window &window);
QUIV_INTERNAL void SendSizeAndMove(HWND hwnd);
QUIV_INTERNAL void ActivateOtherWindow(HWND leaving);
QUIV_INTERNAL bool RemoteWindowCommand(HWND hwnd, UINT command, WPARAM wParam);
QUIV_INTERNAL void SyncPaint(HWND hwnd);
QUIV_INTERNAL void RepaintAfterPosition(HWND hwnd, const RECT &oldRect, bool wasVisible, bool moved, bool sized);

// Climbs the parent links until a window has none. Owners play no part, so an owned popup counts
// as its own top-level window. The result is null when the handle, or a parent on the way up, has
// no record in this process.
HWND TopLevel(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  WindowRef w = FindWindowRef(hwnd);
  while (w && w->parent) w = FindWindowRef(w->parent);
  return w ? w->hwnd : nullptr;
}

}  // namespace quiv::user

using namespace quiv;
using namespace quiv::user;

namespace {

// Internal WINDOWPOS flags: what WM_WINDOWPOSCHANGED tells DefWindowProc.
constexpr UINT kNoClientSize = 0x0800;
constexpr UINT kNoClientMove = 0x1000;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kWorkHeight = 768 - 28;

// One value for the whole process, unlike the active window, which each thread's queue holds.
// After SetForegroundWindow it may name a window of another process.
HWND g_foreground = nullptr;

bool IsTopLevel(const Window &w) { return w.parent == nullptr; }

// Top-level windows of the calling thread that are visible, in z-order.
std::vector<HWND> ThreadTopLevels(DWORD tid) {
  std::vector<HWND> out;
  for (HWND hwnd : TopLevelOrder()) {
    WindowRef w = FindWindowRef(hwnd);
    // Only the thread is tested. Hidden windows are returned too, which is why ActivateOtherWindow
    // checks visibility itself.
    if (w && w->tid == tid) out.push_back(hwnd);
  }
  return out;
}

// Moves a window within its siblings' z-order.
void Restack(Window &w, HWND after) {
  // Top-level windows have no parent list to reorder; their order comes from the machine's list,
  // which RaiseTopWindow changes. Callers hold WmLock, since styles and child lists are shared
  // between threads.
  if (!w.parent) {
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) RaiseTopWindow(w.hwnd);
    if (after == HWND_TOPMOST) w.exStyle |= WS_EX_TOPMOST;
    if (after == HWND_NOTOPMOST) w.exStyle &= ~WS_EX_TOPMOST;
    return;
  }
  WindowRef p = FindWindowRef(w.parent);
  if (!p) return;
  auto &list = p->children;
  // The handle is taken out first so that it can't appear twice. With children A, B, C, moving C
  // behind A leaves A, B after the erase and A, C, B after the insert.
  list.erase(std::remove(list.begin(), list.end(), w.hwnd), list.end());
  if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST)
    list.insert(list.begin(), w.hwnd);
  else if (after == HWND_BOTTOM)
    list.push_back(w.hwnd);
  else {
    // A sibling that isn't in the list puts the window at the bottom.
    auto it = std::find(list.begin(), list.end(), after);
    list.insert(it == list.end() ? list.end() : it + 1, w.hwnd);
  }
}

// The activation moves to hwnd (null: away from the thread).
void Activate(HWND hwnd, bool byMouse = false) {
  ThreadQueue &queue = CurrentQueue();
  HWND old = queue.active;
  // Also ends recursion: a handler that activates the same window again finds it already stored
  // and sends nothing.
  if (old == hwnd) return;
  queue.active = hwnd;
  if (old && IsWindow(old)) {
    CallWindow(old, WM_NCACTIVATE, FALSE, 0, true);
    // The low word carries the activation state and the high word whether the window is minimized.
    // The other window's handle goes along, so each side learns who gains or loses.
    CallWindow(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old)), reinterpret_cast<LPARAM>(hwnd), true);
  }
  // Deactivation stops here: the thread's windows hear that the application is inactive, the focus
  // is cleared before WM_KILLFOCUS goes out, and the foreground is given up only if the old window
  // held it.
  if (!hwnd) {
    if (old && IsWindow(old))
      for (HWND top : ThreadTopLevels(queue.tid)) CallWindow(top, WM_ACTIVATEAPP, FALSE, 0, true);
    HWND focus = queue.focus;
    queue.focus = nullptr;
    if (focus && IsWindow(focus)) CallWindow(focus, WM_KILLFOCUS, 0, 0, true);
    if (g_foreground == old) g_foreground = nullptr;
    return;
  }
  if (WindowRef w = FindWindowRef(hwnd)) {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    Restack(*w, HWND_TOP);
  }
  // With no earlier active window the whole thread is becoming active, so its top-level windows
  // are told before the new window gets its own activation. Switching between two windows of one
  // thread skips this.
  if (!old) {
    CallWindow(hwnd, WM_QUERYNEWPALETTE, 0, 0, true);
    for (HWND top : ThreadTopLevels(queue.tid)) CallWindow(top, WM_ACTIVATEAPP, TRUE, 0, true);
  }
  CallWindow(hwnd, WM_NCACTIVATE, TRUE, 0, true);
  CallWindow(hwnd, WM_ACTIVATE, MAKEWPARAM(byMouse ? WA_CLICKACTIVE : WA_ACTIVE, IsIconic(hwnd)), reinterpret_cast<LPARAM>(old),
             true);
  g_foreground = hwnd;
}

// Copies the rectangle as stored, which for a child is relative to the parent's client area.
// GetWindowRect gives screen coordinates instead.
void GetRectOf(HWND hwnd, RECT *r) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  if (WindowRef w = FindWindowRef(hwnd)) *r = w->rect;
}

}  // namespace

namespace quiv::user {

// Filters the machine's z-ordered list down to this process's windows that still have a record,
// topmost first.
std::vector<HWND> TopLevelOrder() {
  std::vector<HWND> out;
  int slot = ProcessSlot();
  for (const TopWindowInfo &info : MachineTopWindows())
    if (HandleSlot(info.hwnd) == slot && FindWindowRef(info.hwnd)) out.push_back(info.hwnd);
  // Windows not yet published (during creation) come last.
  for (const WindowRef &w : AllWindows())
    if (!w->parent && std::find(out.begin(), out.end(), w->hwnd) == out.end()) out.push_back(w->hwnd);
  return out;
}

// Copies the fields that other processes can see. The copy doesn't follow the Window, so a change
// to the style of a top-level window must be followed by another call, as in SetWindowPos and
// EnableWindow.
void PublishWindow(const Window &window) {
  TopWindowInfo info;
  info.hwnd = window.hwnd;
  info.pid = GetCurrentProcessId();
  info.tid = window.tid;
  info.style = window.style;
  info.exStyle = window.exStyle;
  info.className = window.cls->name;
  info.text = window.text;
  PublishTopWindow(info);
}

void SendSizeAndMove(HWND hwnd) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return;
  RECT client = w->client;
  // The client rectangle is kept relative to the window's corner, so adding the two gives the
  // client's position in the parent: a window at 100 with a client left of 4 reports 104.
  POINT origin{w->rect.left + client.left, w->rect.top + client.top};
  // Set before sending, so a handler that calls ShowWindow doesn't cause a second round.
  w->sizeSent = true;
  // Minimized is tested first because ShowWindow leaves the maximized flag set when it minimizes a
  // maximized window.
  WPARAM type = w->minimized ? SIZE_MINIMIZED : w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
  CallWindow(hwnd, WM_SIZE, type, MAKELPARAM(client.right - client.left, client.bottom - client.top), true);
  CallWindow(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y), true);
}

// Chooses who becomes active when a window is hidden or minimized: a visible, enabled owner first,
// so closing a dialog returns to its owner, otherwise the topmost window of the thread that is
// visible, enabled and not minimized. If none qualifies, Activate gets null and the thread loses
// activation.
void ActivateOtherWindow(HWND leaving) {
  ThreadQueue &queue = CurrentQueue();
  HWND next = nullptr;
  WindowRef w = FindWindowRef(leaving);
  if (w && w->owner && ReallyVisible(w->owner) && IsWindowEnabled(w->owner)) next = w->owner;
  if (!next)
    for (HWND top : ThreadTopLevels(queue.tid))
      if (top != leaving && ReallyVisible(top) && IsWindowEnabled(top) && !IsIconic(top)) {
        next = top;
        break;
      }
  Activate(next);
}

}  // namespace quiv::user

BOOL WINAPI SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  WindowRef w = CheckWindow(hwnd);
  if (!w) return FALSE;
  WINDOWPOS pos{hwnd, after, x, y, cx, cy, flags};
  RECT old;
  bool wasVisible;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    old = w->rect;
    wasVisible = (w->style & WS_VISIBLE) != 0;
  }
  // The ignored arguments are replaced by the current values, so the WM_WINDOWPOSCHANGING handler
  // sees real numbers and the comparisons below find no change.
  if (flags & SWP_NOMOVE) pos.x = old.left, pos.y = old.top;
  if (flags & SWP_NOSIZE) pos.cx = old.right - old.left, pos.cy = old.bottom - old.top;
  if (!(flags & SWP_NOSENDCHANGING)) CallWindow(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos), true);
  // The handler may have edited the structure, so flags, position and size are read from it from
  // here on.
  flags = pos.flags;
  if (pos.cx < 0) pos.cx = 0;
  if (pos.cy < 0) pos.cy = 0;
  // Change is judged by the numbers. Passing the current position is not a move, even without
  // SWP_NOMOVE.
  bool moved = pos.x != old.left || pos.y != old.top;
  bool sized = pos.cx != old.right - old.left || pos.cy != old.bottom - old.top;
  // Only a transition counts: SWP_SHOWWINDOW on a visible window neither activates it nor paints
  // it as newly shown.
  bool showing = (flags & SWP_SHOWWINDOW) && !wasVisible;
  bool hiding = (flags & SWP_HIDEWINDOW) && wasVisible;
  bool restack = !(flags & SWP_NOZORDER);
  RECT oldClient = w->client;

  RECT newRect{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
  RECT newClient = oldClient;
  if (sized || (flags & SWP_FRAMECHANGED)) {
    // The window gets its new rectangle, the old one and the old client area, all in the parent's
    // coordinates, and turns the first into the new client area.
    NCCALCSIZE_PARAMS params{};
    params.rgrc[0] = newRect;
    params.rgrc[1] = old;
    params.rgrc[2] =
        RECT{old.left + oldClient.left, old.top + oldClient.top, old.left + oldClient.right, old.top + oldClient.bottom};
    params.lppos = &pos;
    CallWindow(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params), true);
    RECT c = params.rgrc[0];
    // Back to coordinates relative to the window. For a window at (100,50) of 300 by 200, a
    // returned client of (104,73)-(396,246) is stored as (4,23)-(296,196). The max calls keep a
    // window smaller than its frame from getting a negative client size.
    newClient = RECT{c.left - newRect.left, c.top - newRect.top, std::max(c.right, c.left) - newRect.left,
                     std::max(c.bottom, c.top) - newRect.top};
  } else if (moved) {
    newClient = oldClient;
  }
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    // The messages sent above may have destroyed the window. In that case nothing is left to
    // update and the call ends as a success.
    if (!FindWindowRef(hwnd)) return TRUE;
    // Place, order and visibility change under one lock, so code that takes the lock never sees
    // the new rectangle with the old client area.
    w->rect = newRect;
    w->client = newClient;
    if (restack) Restack(*w, after);
    if (showing) w->style |= WS_VISIBLE;
    if (hiding) w->style &= ~WS_VISIBLE;
  }
  // Published before activation and painting, whose handlers may run code that asks about this
  // window.
  if (IsTopLevel(*w)) PublishWindow(*w);
  if (showing && IsTopLevel(*w) && !(flags & SWP_NOACTIVATE)) Activate(hwnd);
  if (showing && !(flags & SWP_NOREDRAW)) SyncPaint(hwnd);
  if (!(flags & SWP_NOREDRAW)) RepaintAfterPosition(hwnd, old, wasVisible, moved, sized);

  // The client area can move or change size while the window stays put: a frame change that takes
  // the client top from 4 to 23 does so with moved and sized both false.
  bool clientMoved = moved || newClient.left != oldClient.left || newClient.top != oldClient.top;
  bool clientSized = (newClient.right - newClient.left) != (oldClient.right - oldClient.left) ||
                     (newClient.bottom - newClient.top) != (oldClient.bottom - oldClient.top);
  // A change of order alone is reported only for a child, and a call that changes nothing sends no
  // WM_WINDOWPOSCHANGED.
  if (moved || sized || showing || hiding || (flags & SWP_FRAMECHANGED) || (restack && !IsTopLevel(*w))) {
    pos.flags = flags;
    if (!clientMoved) pos.flags |= kNoClientMove;
    if (!clientSized) pos.flags |= kNoClientSize;
    if (!moved) pos.flags |= SWP_NOMOVE;
    if (!sized) pos.flags |= SWP_NOSIZE;
    CallWindow(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos), true);
  }
  if (hiding) {
    ThreadQueue &queue = CurrentQueue();
    // Activation moves on before the focus is examined, because the activation handlers may
    // already have placed the focus elsewhere.
    if (queue.active == hwnd) ActivateOtherWindow(hwnd);
    if (queue.focus && (queue.focus == hwnd || IsChild(hwnd, queue.focus))) {
      // A child hands the focus to its parent. A top-level window has no parent, so the focus is
      // cleared.
      HWND to = w->parent;
      SetFocus(to);
    }
  }
  return TRUE;
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Returns whether the window was visible before, not whether the call worked. The command is first
// turned into position flags and a placement, then the size and state are settled, and
// SetWindowPos carries out the result.
BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    // A window of another process can't be changed from here, so the command is forwarded.
    if (IsWindow(hwnd)) return RemoteWindowCommand(hwnd, 1, WPARAM(cmd)) ? TRUE : FALSE;
    return Fail(ERROR_INVALID_WINDOW_HANDLE);
  }
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  bool child = (w->style & WS_CHILD) != 0;
  UINT flags = SWP_NOSIZE | SWP_NOMOVE;
  bool show = true;
  enum { Keep, Minimize, Maximize, Restore } placement = Keep;
  switch (cmd) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      show = false;
      flags |= SWP_HIDEWINDOW;
      if (child) flags |= SWP_NOACTIVATE | SWP_NOZORDER;
      break;
    case SW_SHOWMINNOACTIVE:
    case SW_MINIMIZE:
    case SW_FORCEMINIMIZE:
      flags |= SWP_NOACTIVATE;
      [[fallthrough]];
    case SW_SHOWMINIMIZED:
      placement = Minimize;
      flags |= SWP_SHOWWINDOW;
      break;
    case SW_SHOWMAXIMIZED:
      placement = Maximize;
      flags |= SWP_SHOWWINDOW;
      break;
    case SW_SHOWNA:
      flags |= SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER;
      break;
    case SW_SHOW:
      flags |= SWP_SHOWWINDOW;
      break;
    case SW_SHOWNOACTIVATE:
      flags |= SWP_NOACTIVATE | SWP_NOZORDER;
      [[fallthrough]];
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
    case SW_RESTORE:
      flags |= SWP_SHOWWINDOW;
      // A window in its normal state is only shown; its position is not reset from the saved
      // rectangle.
      if (w->minimized || w->maximized) placement = Restore;
      break;
    default:
      return Fail(ERROR_INVALID_PARAMETER);
  }
  // Children take no part in activation, and showing one must not disturb the order of its
  // siblings.
  if (child) flags |= SWP_NOACTIVATE | SWP_NOZORDER;

  if (show != wasVisible) CallWindow(hwnd, WM_SHOWWINDOW, show, 0, true);
  // The WM_SHOWWINDOW handler may have destroyed the window.
  if (!IsWindow(hwnd)) return wasVisible;

  // A child of a hidden parent only changes its style.
  if (child && !ReallyVisible(w->parent) && placement == Keep) {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    if (show)
      w->style |= WS_VISIBLE;
    else
      w->style &= ~WS_VISIBLE;
    return wasVisible;
  }

  RECT target = w->rect;
  if (placement == Minimize && !w->minimized) {
    if (w->restored.right == w->restored.left && !w->maximized) w->restored = w->rect;
    // A maximized window already has its normal rectangle saved; storing the current one would
    // make the screen-filling size the one to restore.
    if (!w->maximized) w->restored = w->rect;
    w->minimized = true;
    w->style |= WS_MINIMIZE;
    w->style &= ~WS_MAXIMIZE;
    // Minimized windows are parked far off the screen, here at (-32000,-32000) to (-31840,-31976).
    target = RECT{-32000, -32000, -32000 + 160, -32000 + 24};
    // Without clearing these two flags SetWindowPos would put the current rectangle back in place
    // of the target. SWP_FRAMECHANGED makes it recompute the client area for the new style.
    flags = (flags & ~(SWP_NOSIZE | SWP_NOMOVE)) | SWP_FRAMECHANGED;
  } else if (placement == Maximize && !w->maximized) {
    // While minimized, the current rectangle is the parking place and must not be saved.
    if (!w->minimized) w->restored = w->rect;
    w->maximized = true;
    w->minimized = false;
    w->style |= WS_MAXIMIZE;
    w->style &= ~WS_MINIMIZE;
    RECT in = FrameInsets(w->style, w->exStyle, false);
    // The border hangs over each screen edge by the same width. With a left inset of 4 the window
    // covers (-4,-4) to (1028,744), and the area inside that border is exactly 1024 by 740.
    target = RECT{-in.left, -in.left, kScreenWidth + in.left, kWorkHeight + in.left};
    flags = (flags & ~(SWP_NOSIZE | SWP_NOMOVE)) | SWP_FRAMECHANGED;
  } else if (placement == Restore) {
    if (w->minimized) CallWindow(hwnd, WM_QUERYOPEN, 0, 0, true);
    w->minimized = false;
    w->maximized = false;
    w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    target = w->restored;
    flags = (flags & ~(SWP_NOSIZE | SWP_NOMOVE)) | SWP_FRAMECHANGED;
  }
  SetWindowPos(hwnd, HWND_TOP, target.left, target.top, target.right - target.left, target.bottom - target.top, flags);
  // Covers a window that is shown before it has had its size and move messages.
  if (show && IsWindow(hwnd) && !w->sizeSent) SendSizeAndMove(hwnd);
  // A window minimized without activation can't stay the active one. SW_SHOWMINIMIZED lacks the
  // flag and leaves activation as it is.
  if (placement == Minimize && (flags & SWP_NOACTIVATE) && CurrentQueue().active == hwnd) ActivateOtherWindow(hwnd);
  if (!child && show != wasVisible) JournalWindowEvent(hwnd, show ? "show" : "hide");
  (void)kScreenHeight;
  return wasVisible;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
  // A window of this process is judged by ReallyVisible; for one of another process only its own
  // published style bit is at hand.
  if (FindWindowRef(hwnd)) return ReallyVisible(hwnd);
  TopWindowInfo info;
  return RemoteTopWindow(hwnd, &info) && (info.style & WS_VISIBLE);
}

BOOL WINAPI IsIconic(HWND hwnd) {
  WindowRef w = FindWindowRef(hwnd);
  if (w) return w->minimized;
  TopWindowInfo info;
  return RemoteTopWindow(hwnd, &info) && (info.style & WS_MINIMIZE);
}

BOOL WINAPI IsZoomed(HWND hwnd) {
  WindowRef w = FindWindowRef(hwnd);
  return w && w->maximized;
}

// Returns whether the window was disabled before. When the state already matches, no messages are
// sent.
BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
  WindowRef w = CheckWindow(hwnd);
  if (!w) return FALSE;
  bool wasDisabled = (w->style & WS_DISABLED) != 0;
  if (enable && wasDisabled) {
    {
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      w->style &= ~WS_DISABLED;
    }
    CallWindow(hwnd, WM_ENABLE, TRUE, 0, true);
  } else if (!enable && !wasDisabled) {
    // Sent while the window is still enabled, so that it can end a capture or menu before input
    // stops.
    CallWindow(hwnd, WM_CANCELMODE, 0, 0, true);
    {
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      w->style |= WS_DISABLED;
    }
    ThreadQueue &queue = CurrentQueue();
    // A disabled window must not keep the keyboard, and neither may its descendants, so the focus
    // is cleared before WM_ENABLE reports the change.
    if (queue.focus == hwnd || IsChild(hwnd, queue.focus)) SetFocus(nullptr);
    CallWindow(hwnd, WM_ENABLE, FALSE, 0, true);
  }
  if (!w->parent) PublishWindow(*w);
  return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
  WindowRef w = FindWindowRef(hwnd);
  if (w) return !(w->style & WS_DISABLED);
  TopWindowInfo info;
  return RemoteTopWindow(hwnd, &info) && !(info.style & WS_DISABLED);
}

// Moves the keyboard focus within the calling thread and returns the previous holder. Null clears
// the focus and leaves activation alone.
HWND WINAPI SetFocus(HWND hwnd) {
  ThreadQueue &queue = CurrentQueue();
  if (hwnd) {
    WindowRef w = CheckWindow(hwnd);
    if (!w) return nullptr;
    if (w->tid != queue.tid) return Fail(ERROR_ACCESS_DENIED, nullptr);
    HWND top = TopLevel(hwnd);
    // The focus window's top-level window must be active. Its handlers may set the focus
    // themselves, so the old focus is read only afterwards.
    if (top != queue.active) Activate(top);
  }
  HWND old = queue.focus;
  if (old == hwnd) return old;
  queue.focus = hwnd;
  if (old && IsWindow(old)) CallWindow(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0, true);
  // The WM_KILLFOCUS handler may have moved the focus again; this window is then not told that it
  // has it.
  if (hwnd && queue.focus == hwnd) CallWindow(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0, true);
  return old;
}

HWND WINAPI GetFocus(void) { return CurrentQueue().focus; }

HWND WINAPI SetActiveWindow(HWND hwnd) {
  ThreadQueue &queue = CurrentQueue();
  // Read before Activate overwrites it, since the previous window is the return value.
  HWND old = queue.active;
  if (hwnd) {
    WindowRef w = CheckWindow(hwnd);
    if (!w) return nullptr;
    hwnd = TopLevel(hwnd);
  }
  Activate(hwnd);
  return old;
}

HWND WINAPI GetActiveWindow(void) { return CurrentQueue().active; }

BOOL WINAPI SetForegroundWindow(HWND hwnd) {
  if (FindWindowRef(hwnd)) {
    Activate(TopLevel(hwnd));
    // Activate returns at once for a window that is already active in its thread, so the
    // foreground is set here as well.
    g_foreground = TopLevel(hwnd);
    return TRUE;
  }
  if (!IsWindow(hwnd)) return FALSE;
  RaiseTopWindow(hwnd);
  g_foreground = hwnd;
  return RemoteWindowCommand(hwnd, 2, 0) ? TRUE : FALSE;
}

HWND WINAPI GetForegroundWindow(void) {
  // Nothing clears the value when the window is destroyed elsewhere, so a dead handle is dropped
  // on reading.
  if (g_foreground && !IsWindow(g_foreground)) g_foreground = nullptr;
  return g_foreground;
}

BOOL WINAPI BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
  if (!rect) return Fail(ERROR_INVALID_PARAMETER);
  if (hwnd == GetDesktopWindow()) {
    *rect = RECT{0, 0, kScreenWidth, kScreenHeight};
    return TRUE;
  }
  WindowRef w = CheckWindow(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  *rect = ScreenRect(*w);
  return TRUE;
}

// The result starts at (0,0), so right and bottom are the width and height: a stored client of
// (4,23)-(296,196) gives 292 by 173.
BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
  if (!rect) return Fail(ERROR_INVALID_PARAMETER);
  if (hwnd == GetDesktopWindow()) {
    *rect = RECT{0, 0, kScreenWidth, kScreenHeight};
    return TRUE;
  }
  WindowRef w = CheckWindow(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

// Grows a wanted client rectangle outwards by the frame. With insets of 4, 23, 4 and 4,
// (0,0)-(292,173) becomes (-4,-23)-(296,177), a window of 300 by 200.
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return Fail(ERROR_INVALID_PARAMETER);
  RECT in = FrameInsets(style, exStyle, menu != FALSE);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

namespace {
// Gives the screen position of a window's client corner. Null and the desktop stand for the screen
// itself, so the conversions below accept them.
bool Origin(HWND hwnd, POINT *origin) {
  if (!hwnd || hwnd == GetDesktopWindow()) {
    *origin = POINT{0, 0};
    return true;
  }
  WindowRef w = CheckWindow(hwnd);
  if (!w) return false;
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  *origin = ClientOrigin(*w);
  return true;
}
}  // namespace

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point) {
  POINT o;
  if (!point || !Origin(hwnd, &o)) return FALSE;
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point) {
  POINT o;
  if (!point || !Origin(hwnd, &o)) return FALSE;
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT a, b;
  if (!Origin(from, &a) || !Origin(to, &b)) return 0;
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // Two windows with the same origin give a correct result of 0; clearing the error lets a caller
  // tell that from a failure.
  SetLastError(ERROR_SUCCESS);
  // The offset is packed with x in the low word and y in the high word: 104 and 73 give
  // 0x00490068. The cast to WORD keeps the sign bits of a negative x out of the y half.
  WORD low = WORD(dx), high = WORD(dy);
  return LONG(DWORD(low) | (DWORD(high) << 16));
}

namespace {
// The deepest visible, enabled-or-not child under a screen point.
HWND Deepest(HWND hwnd, POINT pt) {
  std::vector<HWND> children;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    // The list is copied so that the lock is not held during the descent.
    if (WindowRef w = FindWindowRef(hwnd)) children = w->children;
  }
  for (HWND child : children) {
    WindowRef c = FindWindowRef(child);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    RECT r;
    {
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      r = ScreenRect(*c);
    }
    // The first hit in z-order decides. PtInRect leaves out the right and bottom edges, so windows
    // that touch don't both claim a point.
    if (PtInRect(&r, pt)) return Deepest(child, pt);
  }
  return hwnd;
}
}  // namespace

HWND WINAPI WindowFromPoint(POINT pt) {
  for (HWND top : TopLevelOrder()) {
    WindowRef w = FindWindowRef(top);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    RECT r;
    {
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      r = ScreenRect(*w);
    }
    if (PtInRect(&r, pt)) return Deepest(top, pt);
  }
  return nullptr;
}

// Looks at direct children only, hidden ones included, with the point in the parent's client
// coordinates. A point outside the client area gives null, and one that hits no child gives the
// parent.
HWND WINAPI ChildWindowFromPoint(HWND parent, POINT pt) {
  WindowRef p = CheckWindow(parent);
  if (!p) return nullptr;
  RECT client;
  GetClientRect(parent, &client);
  if (!PtInRect(&client, pt)) return nullptr;
  std::vector<HWND> children;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    children = p->children;
  }
  for (HWND child : children) {
    RECT r;
    GetRectOf(child, &r);
    if (PtInRect(&r, pt)) return child;
  }
  return parent;
}
