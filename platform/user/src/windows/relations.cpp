// How windows relate: parents, owners, siblings, ids, threads; the
// enumerations and FindWindow(Ex), which see the top-level windows of
// every process of the machine.

#include <algorithm>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/unicode.h"
#include "quiv/user/machine_windows.h"
#include "quiv/user/windows.h"

namespace quiv::user {
// Answers how windows relate, changes a window's parent, and enumerates or searches windows.
// Children come from the parent's own list in this process, while top-level windows come from the
// published list of the whole machine, both topmost first. Searches and enumerations work on
// copies of these lists, so a callback can run without WmLock and may create or destroy windows.
// SetParent is the one call that changes the relations, and it moves a window between the two
// lists.
QUIV_INTERNAL void PublishWindow(const Window &window);
}

using namespace quiv;
using namespace quiv::user;

namespace {

const HWND kDesktop = reinterpret_cast<HWND>(uintptr_t(0x10));

// Returns a copy, so the caller can walk it after the lock is released. An unknown parent gives an
// empty list.
std::vector<HWND> ChildrenOf(HWND parent) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  WindowRef p = FindWindowRef(parent);
  return p ? p->children : std::vector<HWND>();
}

// Top-level windows of the machine, topmost first.
std::vector<HWND> MachineOrder() {
  std::vector<HWND> out;
  for (const TopWindowInfo &info : MachineTopWindows()) out.push_back(info.hwnd);
  return out;
}

// Visits each child before its own descendants, then the next sibling: A, A1, B for A with child
// A1 followed by B. A false from the callback ends the walk at every level.
bool EnumChildren(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  for (HWND child : ChildrenOf(parent)) {
    // An earlier callback may have destroyed this child after the list was copied.
    if (!IsWindow(child)) continue;
    if (!proc(child, lParam)) return false;
    if (!EnumChildren(child, proc, lParam)) return false;
  }
  return true;
}

// A null criterion matches anything. Class names ignore case, while titles must match exactly.
bool Matches(const std::u16string *cls, const std::u16string *title, const std::u16string &clsName, const std::u16string &text) {
  if (cls && !EqualsNoCase(*cls, clsName)) return false;
  if (title && *title != text) return false;
  return true;
}

HWND Find(HWND parent, HWND after, const std::u16string *cls, const std::u16string *title) {
  if (cls && cls->size() > 1 && (*cls)[0] == u'#') {
    // An atom: the class it names in this process.
    if (auto c = LookupClass(*cls, nullptr)) {
      // The name must outlive this block because cls points to it for the rest of the search; each
      // thread has its own copy.
      static thread_local std::u16string name;
      name = c->name;
      cls = &name;
    }
  }
  if (!parent || parent == kDesktop) {
    // The search begins behind the given window, which is itself never a result. If that window
    // isn't in the list, nothing is found, and the child search below treats it the same way.
    bool started = after == nullptr;
    for (const TopWindowInfo &info : MachineTopWindows()) {
      if (!started) {
        started = info.hwnd == after;
        continue;
      }
      if (Matches(cls, title, info.className, info.text)) return info.hwnd;
    }
    return nullptr;
  }
  std::vector<HWND> children = ChildrenOf(parent);
  auto it = children.begin();
  if (after) {
    it = std::find(children.begin(), children.end(), after);
    if (it == children.end()) return nullptr;
    ++it;
  }
  for (; it != children.end(); ++it) {
    WindowRef w = FindWindowRef(*it);
    if (!w) continue;
    std::u16string text;
    {
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      text = w->text;
    }
    if (Matches(cls, title, w->cls->name, text)) return *it;
  }
  return nullptr;
}

HWND FindA(HWND parent, HWND after, LPCSTR cls, LPCSTR title) {
  std::u16string c = ClassKeyA(cls), t = WideFromAnsiArg(title);
  // The null test looks at the caller's pointers, since the converted strings exist either way and
  // would otherwise act as criteria.
  HWND found = Find(parent, after, cls ? &c : nullptr, title ? &t : nullptr);
  return found;
}

HWND FindW(HWND parent, HWND after, LPCWSTR cls, LPCWSTR title) {
  std::u16string c = ClassKey(cls), t(WideArg(title));
  HWND found = Find(parent, after, cls ? &c : nullptr, title ? &t : nullptr);
  return found;
}

}  // namespace

HWND WINAPI GetDesktopWindow(void) { return kDesktop; }

HWND WINAPI GetParent(HWND hwnd) {
  WindowRef w = CheckWindow(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  // The style decides: a child reports its parent and a popup its owner. A window with neither
  // style gives null even if it has an owner.
  if (w->style & WS_CHILD) return w->parent;
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

// Moves a window to another parent without moving it on screen. The style is left alone, and
// GetParent and IsChild go by WS_CHILD, so a caller that changes the kind of window has to change
// the style too.
HWND WINAPI SetParent(HWND child, HWND parent) {
  WindowRef w = CheckWindow(child);
  if (!w) return nullptr;
  if (parent == kDesktop) parent = nullptr;
  if (parent && !CheckWindow(parent)) return nullptr;
  HWND old;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    // A top-level window reports the desktop as its old parent, which keeps null free to mean
    // failure.
    old = w->parent ? w->parent : kDesktop;
    if (w->parent)
      if (WindowRef p = FindWindowRef(w->parent))
        p->children.erase(std::remove(p->children.begin(), p->children.end(), child), p->children.end());
    // Taken while the old parent is still linked, as the stored rectangle is relative to it. A
    // window at (150,120) on screen goes to (46,47) under a parent whose client area starts at
    // (104,73).
    RECT screen = ScreenRect(*w);
    if (parent) {
      WindowRef p = FindWindowRef(parent);
      POINT origin = ClientOrigin(*p);
      w->rect = RECT{screen.left - origin.x, screen.top - origin.y, screen.right - origin.x, screen.bottom - origin.y};
      p->children.insert(p->children.begin(), child);
      // The parent field still holds the old value here, so this is true just for a window that
      // was top-level until now.
      if (!w->parent) UnpublishTopWindow(child);
    } else {
      w->rect = screen;
    }
    w->parent = parent;
  }
  if (!parent) PublishWindow(*w);
  return old;
}

HWND WINAPI GetTopWindow(HWND hwnd) {
  if (!hwnd || hwnd == kDesktop) {
    std::vector<HWND> order = MachineOrder();
    return order.empty() ? nullptr : order.front();
  }
  std::vector<HWND> children = ChildrenOf(hwnd);
  return children.empty() ? nullptr : children.front();
}

HWND WINAPI GetWindow(HWND hwnd, UINT cmd) {
  if (!IsWindow(hwnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE, nullptr);
  WindowRef w = FindWindowRef(hwnd);
  // Only a window of this process has a record; for others the child and owner are reported as
  // null.
  if (cmd == GW_CHILD) return w ? GetTopWindow(hwnd) : nullptr;
  if (cmd == GW_OWNER) return w ? w->owner : nullptr;
  if (cmd == GW_ENABLEDPOPUP) return nullptr;
  // The neighbours of a top-level window include those of other processes.
  std::vector<HWND> siblings = (w && w->parent) ? ChildrenOf(w->parent) : MachineOrder();
  if (siblings.empty()) return nullptr;
  auto it = std::find(siblings.begin(), siblings.end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST:
      return siblings.front();
    case GW_HWNDLAST:
      return siblings.back();
    case GW_HWNDNEXT:
      return (it == siblings.end() || it + 1 == siblings.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV:
      return (it == siblings.end() || it == siblings.begin()) ? nullptr : *(it - 1);
    default:
      return Fail(ERROR_INVALID_PARAMETER, nullptr);
  }
}

// Climbs from the window and needs WS_CHILD at each step, so the search ends at a popup or
// top-level window. A window is not its own child.
BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  WindowRef w = FindWindowRef(hwnd);
  while (w && (w->style & WS_CHILD) && w->parent) {
    if (w->parent == parent) return TRUE;
    w = FindWindowRef(w->parent);
  }
  return FALSE;
}

// Searches direct children only. If several share an id, the one highest in z-order is returned.
HWND WINAPI GetDlgItem(HWND dialog, int id) {
  if (!CheckWindow(dialog)) return nullptr;
  for (HWND child : ChildrenOf(dialog)) {
    WindowRef c = FindWindowRef(child);
    if (c && (c->style & WS_CHILD) && int(c->id) == id) return child;
  }
  return Fail(ERROR_CONTROL_ID_NOT_FOUND, nullptr);
}

// A result of 0 can mean a bad handle, a window that isn't a child, or an id of 0.
int WINAPI GetDlgCtrlID(HWND hwnd) {
  WindowRef w = CheckWindow(hwnd);
  if (!w || !(w->style & WS_CHILD)) return 0;
  return int(w->id);
}

// A window of this process is answered from its record, another one from the published list. On
// failure the caller's pid is left as it was.
DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD pid) {
  if (WindowRef w = FindWindowRef(hwnd)) {
    if (pid) *pid = GetCurrentProcessId();
    return w->tid;
  }
  TopWindowInfo info;
  if (!RemoteTopWindow(hwnd, &info)) return Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
  if (pid) *pid = info.pid;
  return info.tid;
}

BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return Fail(ERROR_INVALID_PARAMETER);
  for (HWND hwnd : MachineOrder())
    if (IsWindow(hwnd) && !proc(hwnd, lParam)) return FALSE;
  return TRUE;
}

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return Fail(ERROR_INVALID_PARAMETER);
  if (!parent || parent == kDesktop) return EnumWindows(proc, lParam);
  return EnumChildren(parent, proc, lParam) ? TRUE : FALSE;
}

BOOL WINAPI EnumThreadWindows(DWORD tid, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return Fail(ERROR_INVALID_PARAMETER);
  bool any = false;
  for (const TopWindowInfo &info : MachineTopWindows()) {
    if (info.tid != tid || !IsWindow(info.hwnd)) continue;
    any = true;
    if (!proc(info.hwnd, lParam)) return FALSE;
  }
  // A thread without windows gives FALSE, the same result as a callback that stopped the
  // enumeration.
  return any ? TRUE : FALSE;
}

HWND WINAPI FindWindowA(LPCSTR cls, LPCSTR title) { return FindA(nullptr, nullptr, cls, title); }
HWND WINAPI FindWindowW(LPCWSTR cls, LPCWSTR title) { return FindW(nullptr, nullptr, cls, title); }
HWND WINAPI FindWindowExA(HWND parent, HWND after, LPCSTR cls, LPCSTR title) { return FindA(parent, after, cls, title); }
HWND WINAPI FindWindowExW(HWND parent, HWND after, LPCWSTR cls, LPCWSTR title) { return FindW(parent, after, cls, title); }
