// CreateWindowEx and DestroyWindow, with Windows' messages in Windows'
// order.

#include <algorithm>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/unicode.h"
#include "quiv/user/journal.h"
#include "quiv/user/machine_windows.h"
#include "quiv/user/queue.h"
#include "quiv/user/windows.h"

namespace quiv::user {
// Builds windows and takes them down again. Both CreateWindowEx entry points fill a CreateArgs for
// Create, which enters the window in the table before its first message, because messages are
// delivered by handle. DestroyWindow hides the window, passes on the activation, destroys owned
// windows, and then walks the children twice, with SendDestroy and FreeWindow. WmLock guards the
// table and is taken in short blocks that end before a window procedure is called; a procedure may
// change or destroy windows, so the code looks them up again afterwards.
QUIV_INTERNAL void InsertWindow(const WindowRef &window);
QUIV_INTERNAL void EraseWindow(HWND hwnd);
QUIV_INTERNAL void PublishWindow(const Window &window);
QUIV_INTERNAL void SendSizeAndMove(HWND hwnd);
QUIV_INTERNAL void ActivateOtherWindow(HWND leaving);
}  // namespace quiv::user

using namespace quiv;
using namespace quiv::user;

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kTaskbarHeight = 28;

// The top-level window a handle names for ownership: a child's top-level parent.
HWND TopLevelOf(HWND hwnd) {
  // The lock covers the whole climb, so the parent links cannot change halfway. A handle that is
  // not in this process's table comes back unchanged.
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  WindowRef w = FindWindowRef(hwnd);
  while (w && w->parent) w = FindWindowRef(w->parent);
  return w ? w->hwnd : hwnd;
}

// Where CW_USEDEFAULT puts the n-th overlapped window: the cascade.
void DefaultPlacement(bool defaultPos, bool defaultSize, int *x, int *y, int *cx, int *cy) {
  static int cascade = 0;
  if (defaultPos) {
    // Moves on only when a position is defaulted: 0, 26, 52 and so on to 234, and the eleventh
    // window starts at 0 again.
    int step = 26 * (cascade++ % 10);
    *x = step;
    *y = step;
  }
  // Three quarters of the screen without the task bar: 768 by 555.
  if (defaultSize) {
    *cx = (kScreenWidth * 3) / 4;
    *cy = ((kScreenHeight - kTaskbarHeight) * 3) / 4;
  }
}

struct CreateArgs {
  DWORD exStyle;
  std::u16string classKey;
  const void *className;  // as the caller gave it, for CREATESTRUCT
  const void *windowName;
  std::u16string text;
  bool hasText;
  DWORD style;
  int x, y, cx, cy;
  HWND parent;
  // For a child window this carries its id instead of a menu.
  HMENU menu;
  HINSTANCE instance;
  LPVOID param;
  bool unicode;  // the caller's character set
};

// Takes its arguments by value and corrects them on the way, so the CREATESTRUCT shows the final
// style, place and menu, not those the caller passed.
HWND Create(CreateArgs args) {
  auto cls = LookupClass(args.classKey, args.instance);
  if (!cls) return Fail(ERROR_CANNOT_FIND_WND_CLASS, nullptr);

  HWND parent = nullptr, owner = nullptr;
  // A message-only parent counts as none: the window becomes an unowned top-level one, or fails
  // just below if it is a child.
  if (args.parent == HWND_MESSAGE) args.parent = nullptr;
  // The one parent argument becomes either the parent or the owner, never both. A child needs one;
  // other windows may do without.
  if (args.style & WS_CHILD) {
    if (!args.parent) return Fail(ERROR_TLW_WITH_WSCHILD, nullptr);
    if (!CheckWindow(args.parent)) return nullptr;
    parent = args.parent;
  } else if (args.parent) {
    if (!IsWindow(args.parent)) return Fail(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    owner = TopLevelOf(args.parent);
  }

  // Overlapped windows always get a caption and clip their siblings.
  if (!(args.style & (WS_CHILD | WS_POPUP))) args.style |= WS_CAPTION | WS_CLIPSIBLINGS;
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a plain
  // border is not a caption.
  if ((args.style & WS_CAPTION) == WS_CAPTION) args.exStyle |= WS_EX_WINDOWEDGE;
  if (args.exStyle & WS_EX_DLGMODALFRAME) args.exStyle |= WS_EX_WINDOWEDGE;

  bool overlapped = !(args.style & (WS_CHILD | WS_POPUP));
  if (overlapped) {
    // Only x and cx are tested, and each speaks for its pair: with x at CW_USEDEFAULT, the
    // caller's y is overwritten too.
    bool defaultPos = args.x == CW_USEDEFAULT, defaultSize = args.cx == CW_USEDEFAULT;
    DefaultPlacement(defaultPos, defaultSize, &args.x, &args.y, &args.cx, &args.cy);
  } else {
    if (args.x == CW_USEDEFAULT) args.x = args.y = 0;
    if (args.cx == CW_USEDEFAULT) args.cx = args.cy = 0;
  }

  // A top-level window without a menu of its own gets its class's.
  if (!(args.style & WS_CHILD) && !args.menu && !cls->menuName.empty()) {
    const std::u16string &name = cls->menuName;
    // "#101" names the resource with number 101; a lone "#" is taken as text.
    bool number = name.size() > 1 && name[0] == u'#';
    LPCWSTR resource =
        number ? MAKEINTRESOURCEW(std::stoi(Utf8FromUtf16(name.substr(1)))) : reinterpret_cast<LPCWSTR>(name.c_str());
    args.menu = LoadMenuW(args.instance ? args.instance : cls->instance, resource);
  }

  HWND hwnd = NewWindowHandle();
  if (!hwnd) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  ThreadQueue &queue = CurrentQueue();

  auto window = std::make_shared<Window>();
  window->hwnd = hwnd;
  window->cls = cls;
  window->proc = cls->proc;
  window->unicode = cls->unicode;
  // Held back until the end, where ShowWindow makes the window visible with the usual messages.
  // args.style keeps the bit for the CREATESTRUCT and for that last step.
  window->style = args.style & ~WS_VISIBLE;
  window->exStyle = args.exStyle;
  window->parent = parent;
  window->owner = owner;
  window->id = reinterpret_cast<UINT_PTR>(args.menu);
  window->instance = args.instance;
  window->extra.assign(size_t(cls->wndExtra), 0);
  // The creating thread owns the window; DestroyWindow refuses any other.
  window->tid = queue.tid;
  window->queue = &queue;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    InsertWindow(window);
    if (parent) {
      WindowRef p = FindWindowRef(parent);
      p->children.push_back(hwnd);  // new children go to the bottom of the z-order
    }
  }

  // WM_GETMINMAXINFO, for windows that can be sized or have a caption.
  if (overlapped || (args.style & WS_THICKFRAME)) {
    MINMAXINFO mmi{};
    RECT in = FrameInsets(window->style, window->exStyle, false);
    // Maximized, the frame lies just outside the screen.
    mmi.ptMaxSize = {kScreenWidth + 2 * in.left, kScreenHeight + 2 * in.left};
    // With a left inset of 4 the maximized window is 1032 by 776 at (-4, -4). The left inset
    // serves for all sides.
    mmi.ptMaxPosition = {-in.left, -in.left};
    mmi.ptMinTrackSize = {112, 27};
    mmi.ptMaxTrackSize = {kScreenWidth + 12, kScreenHeight + 12};
    CallWindow(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi), true);
    // The procedure may have changed the limits, so they are applied after the call, and only to a
    // sizable window. With the default limits a width of 50 becomes 112.
    if (args.style & WS_THICKFRAME) {
      args.cx = std::clamp<int>(args.cx, mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x);
      args.cy = std::clamp<int>(args.cy, mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y);
    }
  }
  if (args.cx < 0) args.cx = 0;
  if (args.cy < 0) args.cy = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    window->rect = RECT{args.x, args.y, args.x + args.cx, args.y + args.cy};
    // A stand-by value, the whole window, until WM_NCCALCSIZE gives the real client area.
    window->client = RECT{0, 0, args.cx, args.cy};
  }
  // Children are not published; FreeWindow makes the same distinction when it withdraws a window.
  if (!parent) PublishWindow(*window);

  // The CREATESTRUCT in the caller's character set; the procedure gets it
  // converted to its own.
  CREATESTRUCTW cs{};
  cs.lpCreateParams = args.param;
  cs.hInstance = args.instance;
  cs.hMenu = args.menu;
  // The handle as the caller gave it, even where the owner is that window's top-level parent.
  cs.hwndParent = args.parent;
  cs.cx = args.cx;
  cs.cy = args.cy;
  cs.x = args.x;
  cs.y = args.y;
  cs.style = LONG(args.style);
  // For an ANSI caller this really points to char text. The args.unicode passed along with the
  // structure tells CallWindow which it is.
  cs.lpszName = static_cast<LPCWSTR>(args.windowName);
  cs.lpszClass = static_cast<LPCWSTR>(args.className);
  cs.dwExStyle = args.exStyle;
  LPARAM csParam = reinterpret_cast<LPARAM>(&cs);

  if (!CallWindow(hwnd, WM_NCCREATE, 0, csParam, args.unicode)) {
    // The window is already in the table and perhaps published, so a refusal takes the full way
    // down, WM_DESTROY and WM_NCDESTROY included.
    DestroyWindow(hwnd);
    return Fail(ERROR_INVALID_WINDOW_HANDLE, nullptr);  // ERROR_SUCCESS in practice; the caller sees NULL
  }
  // The client area from WM_NCCALCSIZE.
  {
    RECT r;
    {
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      r = window->rect;
    }
    // WM_NCCALCSIZE overwrites r with the client area in the same coordinates, so the window's own
    // rectangle is kept to subtract. Window (100,100)-(500,400) with client (104,123)-(496,396) is
    // stored as (4,23)-(396,296).
    RECT windowRect = r;
    CallWindow(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r), true);
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    window->client = RECT{r.left - windowRect.left, r.top - windowRect.top, r.right - windowRect.left, r.bottom - windowRect.top};
    // A frame larger than the window would turn the client area inside out; it becomes empty
    // instead.
    if (window->client.right < window->client.left) window->client.right = window->client.left;
    if (window->client.bottom < window->client.top) window->client.bottom = window->client.top;
  }
  // Only -1 refuses here, whereas WM_NCCREATE refuses with 0.
  if (CallWindow(hwnd, WM_CREATE, 0, csParam, args.unicode) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // The procedure may have destroyed its own window during WM_CREATE. The shared pointer still
  // holds the structure, but the handle is dead.
  if (!IsWindow(hwnd)) return nullptr;
  window->created = true;

  // Children and pop-ups learn their size now; overlapped windows when first shown.
  if (!overlapped) SendSizeAndMove(hwnd);

  if (parent && !(args.exStyle & WS_EX_NOPARENTNOTIFY)) {
    // Climbs from parent to parent and stops after the first that is not a child or has
    // WS_EX_NOPARENTNOTIFY. For a button on a panel in a frame, the panel hears first, then the
    // frame.
    for (HWND p = parent; p;) {
      WindowRef pw = FindWindowRef(p);
      if (!pw) break;
      CallWindow(p, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, window->id), reinterpret_cast<LPARAM>(hwnd), true);
      if (!(pw->style & WS_CHILD) || (pw->exStyle & WS_EX_NOPARENTNOTIFY)) break;
      p = pw->parent;
    }
  }

  // Reads args.style because the window's own style was stored without WS_VISIBLE. If both are
  // set, maximized wins over minimized.
  if (args.style & WS_VISIBLE) {
    if (args.style & WS_MAXIMIZE)
      ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    else if (args.style & WS_MINIMIZE)
      ShowWindow(hwnd, SW_SHOWMINIMIZED);
    else
      ShowWindow(hwnd, SW_SHOW);
  }
  JournalWindowEvent(hwnd, "create");
  return hwnd;
}

// WM_DESTROY to the window and then to its children, top down.
void SendDestroy(HWND hwnd) {
  CallWindow(hwnd, WM_DESTROY, 0, 0, true);
  // A copy, because the procedures called below may add or remove children; those already gone are
  // skipped.
  std::vector<HWND> children;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    if (WindowRef w = FindWindowRef(hwnd)) children = w->children;
  }
  for (HWND child : children)
    if (IsWindow(child)) SendDestroy(child);
}

// WM_NCDESTROY bottom up, and the windows leave the table.
void FreeWindow(HWND hwnd) {
  // Copied, as each child freed below takes itself out of this window's list.
  std::vector<HWND> children;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    if (WindowRef w = FindWindowRef(hwnd)) children = w->children;
  }
  for (HWND child : children) FreeWindow(child);
  CallWindow(hwnd, WM_NCDESTROY, 0, 0, true);
  ForgetWindow(hwnd);
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  // Looked up afresh, since WM_NCDESTROY has run the window's own code in the meantime.
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return;
  if (w->parent)
    if (WindowRef p = FindWindowRef(w->parent))
      p->children.erase(std::remove(p->children.begin(), p->children.end(), hwnd), p->children.end());
  if (!w->parent) UnpublishTopWindow(hwnd);
  EraseWindow(hwnd);
  // Last, so that the handle cannot be given out again while the parent's list or the table still
  // names it.
  FreeWindowHandle(hwnd);
}

}  // namespace

HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx, int cy,
                            HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  CreateArgs args{exStyle,
                  ClassKey(className),
                  className,
                  windowName,
                  std::u16string(WideArg(windowName)),
                  windowName != nullptr,
                  style,
                  x,
                  y,
                  cx,
                  cy,
                  parent,
                  menu,
                  instance,
                  param,
                  true};
  return Create(std::move(args));
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx, int cy,
                            HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  CreateArgs args{exStyle,
                  ClassKeyA(className),
                  className,
                  windowName,
                  WideFromAnsiArg(windowName),
                  windowName != nullptr,
                  style,
                  x,
                  y,
                  cx,
                  cy,
                  parent,
                  menu,
                  instance,
                  param,
                  false};
  return Create(std::move(args));
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
  WindowRef window = CheckWindow(hwnd);
  if (!window) return FALSE;
  if (window->tid != GetCurrentThreadId()) return Fail(ERROR_ACCESS_DENIED);
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    // A procedure that calls DestroyWindow again while its window is going gets TRUE and starts no
    // second round.
    if (window->destroying) return TRUE;
    window->destroying = true;
  }
  JournalWindowEvent(hwnd, "destroy");
  // Tells the direct parent only, while the handle is still valid; creation climbs further up.
  if (window->parent && !(window->exStyle & WS_EX_NOPARENTNOTIFY))
    CallWindow(window->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, window->id), reinterpret_cast<LPARAM>(hwnd), true);
  // A visible window is hidden first (no WM_SHOWWINDOW), and gives up
  // the activation.
  if (window->style & WS_VISIBLE) {
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  }
  ThreadQueue &queue = CurrentQueue();
  if (queue.active == hwnd) ActivateOtherWindow(hwnd);
  // Owned windows go first.
  for (const WindowRef &other : AllWindows())
    if (other->owner == hwnd && other->tid == window->tid && !other->destroying) DestroyWindow(other->hwnd);
  // Owned windows of this thread are completely gone by now. The whole tree gets WM_DESTROY while
  // its windows still exist, and only then does FreeWindow remove them.
  SendDestroy(hwnd);
  FreeWindow(hwnd);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) {
  if (FindWindowRef(hwnd) || (hwnd && hwnd == GetDesktopWindow())) return TRUE;
  // A handle from this process's own slot that is missing from its table is dead, so there is no
  // other process to ask.
  if (HandleSlot(hwnd) < 0 || HandleSlot(hwnd) == ProcessSlot()) return FALSE;
  TopWindowInfo info;
  return RemoteTopWindow(hwnd, &info) ? TRUE : FALSE;
}

// Knows only this process's windows; any other handle gives FALSE.
BOOL WINAPI IsWindowUnicode(HWND hwnd) {
  WindowRef window = FindWindowRef(hwnd);
  return window && window->unicode;
}
