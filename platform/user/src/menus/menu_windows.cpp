// Menus and windows: SetMenu, GetMenu, DrawMenuBar, GetSystemMenu and the
// menu bar's layout in the frame. The menus open on the screen in
// menu_tracking.cpp.

#include <map>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/unicode.h"
#include "quiv/user/journal.h"
#include "quiv/user/menus.h"
#include "quiv/user/windows.h"

namespace quiv::user {

namespace {

// A text item counts this twice, so text 40 wide gives an item 52 wide. A separator on the bar has
// no text and takes a single padding, 6, as its whole width.
constexpr int kBarItemPadding = 6;  // each side of a menu bar item's text

// Holds the private system menu of each window that has asked for one. Callers hold WmLock around
// each use. The map is allocated once and not freed, so it stays usable while other statics are
// destroyed at exit.
std::map<HWND, HMENU> &SystemMenus() {
  static auto *menus = new std::map<HWND, HMENU>;
  return *menus;
}

// The bar's handle is kept in the window's id field, and only a window without WS_CHILD uses the
// field that way. The style test must therefore come before the cast, or a child's id would be
// taken for a menu.
HMENU BarOf(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  WindowRef w = FindWindowRef(hwnd);
  if (!w || (w->style & WS_CHILD)) return nullptr;
  return reinterpret_cast<HMENU>(w->id);
}

// Looks through this menu's own items before going into any submenu, so a command here wins over
// the same command deeper down. FindItem differs: it enters each submenu as it meets it.
bool PathTo(HMENU menu, UINT command, MenuPath *path, int depth) {
  MenuRef m = FindMenu(menu);
  if (!m || depth > 32) return false;
  std::vector<MenuItem> items;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    // A copy is searched so that the lock is not held by this function through the recursion, and
    // a change to the menu meanwhile cannot invalidate the loop.
    items = m->items;
  }
  for (UINT i = 0; i < items.size(); ++i) {
    if (!items[i].submenu && items[i].id == command && !(items[i].type & MFT_SEPARATOR)) {
      path->holder = menu;
      path->position = i;
      return true;
    }
  }
  for (UINT i = 0; i < items.size(); ++i) {
    if (!items[i].submenu) continue;
    // path->opened works as a stack of the submenus opened on the way down. A branch without the
    // command pops its entry again, so on success only the steps that lead to the holder remain.
    path->opened.emplace_back(menu, i, items[i].submenu);
    if (PathTo(items[i].submenu, command, path, depth + 1)) return true;
    path->opened.pop_back();
  }
  return false;
}

// Appends to out, and always a complete array: an unknown menu, or one nested beyond depth 32,
// gives [] so the text around it stays well formed.
void ItemsJson(HMENU menu, std::string &out, int depth) {
  MenuRef m = FindMenu(menu);
  out += '[';
  if (m && depth <= 32) {
    std::vector<MenuItem> items;
    {
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      items = m->items;
    }
    bool first = true;
    for (const MenuItem &item : items) {
      JsonLine entry;
      if (item.type & MFT_SEPARATOR) {
        entry.Add("separator", 1);
      } else {
        entry.Add("text", item.text);
        // An item that opens a submenu is written with its nested items in place of an id.
        if (!item.submenu) entry.Add("id", (long long)item.id);
        if (item.state & MFS_CHECKED) entry.Add("checked", 1);
        if (item.state & MFS_GRAYED) entry.Add("grayed", 1);
        if (item.state & MFS_DEFAULT) entry.Add("default", 1);
        if (item.submenu) {
          std::string sub;
          ItemsJson(item.submenu, sub, depth + 1);
          entry.AddRaw("items", sub);
        }
      }
      if (!first) out += ',';
      first = false;
      out += entry.Text();
    }
  }
  out += ']';
}

}  // namespace

bool FindMenuPath(HMENU menu, UINT command, MenuPath *path) { return PathTo(menu, command, path, 0); }

// Only looks up and never creates, unlike GetSystemMenu, so it suits callers that must not give a
// window a menu as a side effect.
HMENU ExistingSystemMenu(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  auto it = SystemMenus().find(hwnd);
  return it == SystemMenus().end() ? nullptr : it->second;
}

std::string MenuJson(HMENU menu) {
  std::string out;
  ItemsJson(menu, out, 0);
  return out;
}

// Takes either a command number, as in #57, or item texts joined by slashes, as in File/Open. Zero
// means not found, so an item whose id is 0 cannot be told from a failure.
UINT FindMenuCommand(HMENU menu, std::u16string_view path) {
  if (!path.empty() && path[0] == u'#') {
    UINT id = 0;
    for (char16_t c : path.substr(1)) {
      if (c < u'0' || c > u'9') return 0;
      id = id * 10 + UINT(c - u'0');
    }
    MenuPath found;
    // The number counts only if some item in the menu or its submenus carries it.
    return FindMenuPath(menu, id, &found) ? id : 0;
  }
  HMENU level = menu;
  for (int depth = 0; depth <= 32; ++depth) {
    size_t slash = path.find(u'/');
    // Without a slash, substr takes the whole remainder, which makes this the last step. A step
    // never contains a slash, so an item whose text has one cannot be reached by text.
    std::u16string_view step = path.substr(0, slash);
    MenuRef m = FindMenu(level);
    if (!m) return 0;
    std::optional<MenuItem> match;
    {
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      for (const MenuItem &item : m->items)
        if (!(item.type & MFT_SEPARATOR) && (ShownMenuText(item.text) == step || item.text == step)) {
          // The first item that fits wins. An item stored as &Open with a tab and a shortcut
          // matches plain Open, and its full stored text matches too.
          match = item;
          break;
        }
    }
    if (!match) return 0;
    // The last step must be a command and the earlier ones must be submenus; a path that ends on a
    // submenu, or goes on past a command, gives 0.
    if (slash == std::u16string_view::npos) return match->submenu ? 0 : match->id;
    if (!match->submenu) return 0;
    level = match->submenu;
    path = path.substr(slash + 1);
  }
  return 0;
}

namespace {

// The bar's items in rows between two edges of the frame: an item that
// passes the right edge starts a new row unless it is the first of its
// row. Each row is SM_CYMENU - 1 high.
std::vector<MenuBarItem> LayOutBar(HMENU menu, int left, int top, int right, int *rows) {
  std::vector<MenuBarItem> out;
  *rows = 0;
  MenuRef m = FindMenu(menu);
  if (!m) return out;
  std::vector<MenuItem> items;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    items = m->items;
  }
  // Leaves rows at 0 for a menu without items; the height calculations raise that to one row, so
  // an empty bar still takes space.
  if (items.empty()) return out;
  int rowHeight = GetSystemMetrics(SM_CYMENU) - 1;
  HDC dc = CreateCompatibleDC(nullptr);
  // The bar's font must be selected before measuring, since the extents depend on it. The old font
  // goes back before the DC is deleted.
  HGDIOBJ old = SelectObject(dc, MenuFont(false));
  int x = left, y = top;
  *rows = 1;
  for (const MenuItem &item : items) {
    MenuBarItem entry;
    entry.text = item.text;
    entry.type = item.type;
    entry.state = item.state;
    std::u16string shown = ShownMenuText(item.text);
    SIZE extent{0, 0};
    GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(shown.c_str()), int(shown.size()), &extent);
    int width = (item.type & MFT_SEPARATOR) ? kBarItemPadding : extent.cx + 2 * kBarItemPadding;
    // With left 4 and right 104, two items 52 wide do not share a row: the second would end at
    // 108, so it starts again at x 4, one row lower.
    if (x + width > right && x > left) {
      x = left;
      y += rowHeight;
      ++*rows;
    }
    // An item wider than the row is cut at the right edge, but x still advances by the full width,
    // so the item after it wraps.
    entry.rect = RECT{x, y, std::min<LONG>(x + width, right), y + rowHeight};
    x += width;
    out.push_back(entry);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return out;
}

// What LayOutBar needs, copied out under the lock so that measuring text can run without it. The
// edges are relative to the window's own top left corner.
struct BarPlace {
  HMENU menu = nullptr;
  int left = 0, top = 0, right = 0;
};

// Where a window's bar goes for a window `width` wide; no menu without one.
BarPlace BarPlaceOf(HWND hwnd, std::optional<int> width) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  WindowRef w = FindWindowRef(hwnd);
  if (!w || (w->style & WS_CHILD) || !w->id || w->minimized) return BarPlace{};
  RECT in = FrameInsets(w->style, w->exStyle, false);
  // A given width replaces the current one, so the bar can be measured for a size the window does
  // not have yet.
  int whole = width ? *width : int(w->rect.right - w->rect.left);
  return BarPlace{reinterpret_cast<HMENU>(w->id), int(in.left), int(in.top), whole - int(in.right)};
}

}  // namespace

// The width decides how many rows the items wrap into, and so the height. The extra 1 is added
// once, not per row: with SM_CYMENU at 19, two rows give 2 * 18 + 1 = 37.
int MenuBarHeight(HWND hwnd, int windowWidth) {
  BarPlace place = BarPlaceOf(hwnd, windowWidth);
  if (!place.menu) return 0;
  int rows = 0;
  LayOutBar(place.menu, place.left, place.top, place.right, &rows);
  return std::max(rows, 1) * (GetSystemMetrics(SM_CYMENU) - 1) + 1;
}

// Uses the window's present width and the same height formula as MenuBarHeight; the two must stay
// in step. The rectangle is empty when the window has no bar.
RECT MenuBarRect(HWND hwnd) {
  BarPlace place = BarPlaceOf(hwnd, std::nullopt);
  if (!place.menu) return RECT{};
  int rows = 0;
  LayOutBar(place.menu, place.left, place.top, place.right, &rows);
  int height = std::max(rows, 1) * (GetSystemMetrics(SM_CYMENU) - 1) + 1;
  return RECT{place.left, place.top, place.right, place.top + height};
}

std::vector<MenuBarItem> MenuBarLayout(HWND hwnd) {
  BarPlace place = BarPlaceOf(hwnd, std::nullopt);
  int rows = 0;
  return place.menu ? LayOutBar(place.menu, place.left, place.top, place.right, &rows) : std::vector<MenuBarItem>{};
}

// Must run while the window can still be found, because BarOf reads the bar from the window itself
// and gives null once the window is gone.
void ForgetWindowMenus(HWND hwnd) {
  HMENU system = nullptr, bar = BarOf(hwnd);
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    auto it = SystemMenus().find(hwnd);
    if (it != SystemMenus().end()) {
      system = it->second;
      // The entry leaves the map before the menu is destroyed, so no lookup returns a dead handle.
      SystemMenus().erase(it);
    }
  }
  if (system) DestroyMenu(system);
  // A window's menu bar goes with it.
  if (bar && IsMenu(bar)) DestroyMenu(bar);
}

}  // namespace quiv::user

using namespace quiv;
using namespace quiv::user;

// A null menu takes the bar away. The previous bar is only detached, not destroyed, and stays the
// caller's to destroy or reuse.
BOOL WINAPI SetMenu(HWND hwnd, HMENU menu) {
  WindowRef w = CheckWindow(hwnd);
  if (!w) return FALSE;
  if (w->style & WS_CHILD) return Fail(ERROR_CHILD_WINDOW_MENU);
  if (menu && !FindMenu(menu)) return FALSE;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    w->id = reinterpret_cast<UINT_PTR>(menu);
  }
  // The frame grows or shrinks by the bar.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

HMENU WINAPI GetMenu(HWND hwnd) {
  if (!CheckWindow(hwnd)) return nullptr;
  return BarOf(hwnd);
}

BOOL WINAPI DrawMenuBar(HWND hwnd) {
  if (!CheckWindow(hwnd)) return FALSE;
  if (!BarOf(hwnd)) return FALSE;
  // A wParam of 1 asks for the whole frame to be painted. A hidden window is not painted, but the
  // call still succeeds.
  if (IsWindowVisible(hwnd)) SendMessageW(hwnd, WM_NCPAINT, 1, 0);
  return TRUE;
}

// The copy is made on the first call and returned by later ones, so changes made to it last.
// Reverting destroys it and returns null; the next call without revert builds a fresh one.
HMENU WINAPI GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!CheckWindow(hwnd)) return nullptr;
  if (revert) {
    HMENU copy = ExistingSystemMenu(hwnd);
    if (copy) {
      {
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        SystemMenus().erase(hwnd);
      }
      DestroyMenu(copy);
    }
    return nullptr;
  }
  if (HMENU copy = ExistingSystemMenu(hwnd)) return copy;
  // The window's own copy of the standard system menu.
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, SC_RESTORE, u"&Restore");
  AppendMenuW(menu, MF_STRING, SC_MOVE, u"&Move");
  AppendMenuW(menu, MF_STRING, SC_SIZE, u"&Size");
  AppendMenuW(menu, MF_STRING, SC_MINIMIZE, u"Mi&nimize");
  AppendMenuW(menu, MF_STRING, SC_MAXIMIZE, u"Ma&ximize");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | MF_DEFAULT, SC_CLOSE, u"&Close\tAlt+F4");
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  // Marks the menu with the window whose system menu it is.
  if (MenuRef m = FindMenu(menu)) m->systemOf = hwnd;
  SystemMenus()[hwnd] = menu;
  return menu;
}
