// Menus and windows: SetMenu, GetMenu, DrawMenuBar, GetSystemMenu, the menu
// bar's layout in the frame, TrackPopupMenu(Ex) and what a user does with
// a window's menus. Nobody sits at the screen: the UI hook or script
// chooses, every menu shown goes to the journal, and the messages a
// window gets on the way are those Windows sends while a user picks an
// item (WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT,
// WM_UNINITMENUPOPUP, WM_EXITMENULOOP), the command posted at the end.

#include <map>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/unicode.h"
#include "quiv/user/journal.h"
#include "quiv/user/menus.h"
#include "quiv/user/windows.h"

namespace quiv::user {

namespace {

constexpr int kBarItemPadding = 6;  // each side of a menu bar item's text

std::map<HWND, HMENU> &SystemMenus() {
  static auto *menus = new std::map<HWND, HMENU>;
  return *menus;
}

HMENU BarOf(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  WindowRef w = FindWindowRef(hwnd);
  if (!w || (w->style & WS_CHILD)) return nullptr;
  return reinterpret_cast<HMENU>(w->id);
}

bool IsSystemMenu(HMENU menu) {
  MenuRef m = FindMenu(menu);
  return m && m->systemOf;
}

// The submenus from `menu` down to the item with the command: each as
// (the menu holding it, its position, the submenu), and the item's menu
// and position at the end.
struct MenuPath {
  std::vector<std::tuple<HMENU, UINT, HMENU>> opened;
  HMENU holder = nullptr;
  UINT position = 0;
};

bool PathTo(HMENU menu, UINT command, MenuPath *path, int depth = 0) {
  MenuRef m = FindMenu(menu);
  if (!m || depth > 32) return false;
  std::vector<MenuItem> items;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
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
    path->opened.emplace_back(menu, i, items[i].submenu);
    if (PathTo(items[i].submenu, command, path, depth + 1)) return true;
    path->opened.pop_back();
  }
  return false;
}

// Whether a user could choose the item: every step enabled.
bool Choosable(const MenuPath &path) {
  auto enabled = [](HMENU menu, UINT position) {
    return !(GetMenuState(menu, position, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED));
  };
  for (const auto &[menu, position, sub] : path.opened)
    if (!enabled(menu, position)) return false;
  return path.holder && enabled(path.holder, path.position);
}

std::string Handle(const void *handle) {
  char text[24];
  snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
  return text;
}

void JournalMenu(const char *kind, HWND owner, HMENU menu, UINT choice) {
  JsonLine line;
  line.Add("event", "menu").Add("kind", kind).Add("owner", Handle(owner)).AddRaw("items", MenuJson(menu));
  line.Add("choice", (long long)choice);
  WriteJournal(line);
}

// What the hook (or script) chooses from a menu about to open; 0 for none.
UINT AskForChoice(HMENU menu, HWND owner) {
  const UiHook *hook = CurrentUiHook();
  return hook && hook->menu ? hook->menu(menu, owner) : 0;
}

// The open-choose-close sequence of one menu. `top` is the menu that
// opens first (a popup, or the bar or system menu itself); the bar's
// items open their submenus like popups. Returns the command chosen, 0
// for none.
UINT RunMenu(HWND owner, HMENU top, bool bar, bool system, bool notify, UINT wanted) {
  MenuPath path;
  bool found = wanted && PathTo(top, wanted, &path);
  bool chosen = found && Choosable(path);
  if (!notify) return chosen ? wanted : 0;
  SendMessageW(owner, WM_ENTERMENULOOP, bar || system ? FALSE : TRUE, 0);
  SendMessageW(owner, WM_INITMENU, reinterpret_cast<WPARAM>(top), 0);
  std::vector<HMENU> open;
  if (!bar) {
    SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(top), MAKELPARAM(0, system ? TRUE : FALSE));
    open.push_back(top);
  }
  UINT systemFlag = system ? MF_SYSMENU : 0;
  if (found)
    for (const auto &[holder, position, sub] : path.opened) {
      SendMessageW(owner, WM_MENUSELECT, MAKEWPARAM(position, MF_HILITE | MF_POPUP | systemFlag),
                   reinterpret_cast<LPARAM>(holder));
      SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(position, FALSE));
      open.push_back(sub);
    }
  // What the window did on the way may have disabled the item.
  chosen = found && Choosable(path);
  if (chosen)
    SendMessageW(owner, WM_MENUSELECT, MAKEWPARAM(wanted, MF_HILITE | systemFlag), reinterpret_cast<LPARAM>(path.holder));
  for (auto it = open.rbegin(); it != open.rend(); ++it)
    SendMessageW(owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(*it), 0);
  SendMessageW(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  SendMessageW(owner, WM_EXITMENULOOP, bar || system ? FALSE : TRUE, 0);
  return chosen ? wanted : 0;
}

// The system menu's states as Windows sets them before it opens.
void PrepareSystemMenu(HWND hwnd, HMENU menu) {
  LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  bool minimized = IsIconic(hwnd), maximized = IsZoomed(hwnd);
  auto set = [&](UINT command, bool enabled) { EnableMenuItem(menu, command, enabled ? MF_ENABLED : MF_GRAYED); };
  set(SC_RESTORE, minimized || maximized);
  set(SC_MOVE, !maximized);
  set(SC_SIZE, (style & WS_THICKFRAME) && !minimized && !maximized);
  set(SC_MINIMIZE, (style & WS_MINIMIZEBOX) && !minimized);
  set(SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) && !maximized);
}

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

HFONT MenuFont() {
  static HFONT font = [] {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    return CreateFontIndirectW(&metrics.lfMenuFont);
  }();
  return font;
}

}  // namespace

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

UINT FindMenuCommand(HMENU menu, std::u16string_view path) {
  if (!path.empty() && path[0] == u'#') {
    UINT id = 0;
    for (char16_t c : path.substr(1)) {
      if (c < u'0' || c > u'9') return 0;
      id = id * 10 + UINT(c - u'0');
    }
    MenuPath found;
    return PathTo(menu, id, &found) ? id : 0;
  }
  HMENU level = menu;
  for (int depth = 0; depth <= 32; ++depth) {
    size_t slash = path.find(u'/');
    std::u16string_view step = path.substr(0, slash);
    MenuRef m = FindMenu(level);
    if (!m) return 0;
    std::optional<MenuItem> match;
    {
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      for (const MenuItem &item : m->items)
        if (!(item.type & MFT_SEPARATOR) && (ShownMenuText(item.text) == step || item.text == step)) {
          match = item;
          break;
        }
    }
    if (!match) return 0;
    if (slash == std::u16string_view::npos) return match->submenu ? 0 : match->id;
    if (!match->submenu) return 0;
    level = match->submenu;
    path = path.substr(slash + 1);
  }
  return 0;
}

RECT MenuBarRect(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  WindowRef w = FindWindowRef(hwnd);
  if (!w || (w->style & WS_CHILD) || !w->id || w->minimized) return RECT{};
  RECT in = FrameInsets(w->style, w->exStyle, true);
  int width = w->rect.right - w->rect.left;
  int height = GetSystemMetrics(SM_CYMENU);
  return RECT{in.left, in.top - height, width - in.right, in.top};
}

std::vector<MenuBarItem> MenuBarLayout(HWND hwnd) {
  std::vector<MenuBarItem> out;
  RECT bar = MenuBarRect(hwnd);
  MenuRef m = FindMenu(BarOf(hwnd));
  if (!m || IsRectEmpty(&bar)) return out;
  std::vector<MenuItem> items;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    items = m->items;
  }
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, MenuFont());
  int x = bar.left;
  for (const MenuItem &item : items) {
    MenuBarItem entry;
    entry.text = item.text;
    entry.type = item.type;
    entry.state = item.state;
    std::u16string shown = ShownMenuText(item.text);
    SIZE extent{0, 0};
    GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(shown.c_str()), int(shown.size()), &extent);
    int width = (item.type & MFT_SEPARATOR) ? kBarItemPadding : extent.cx + 2 * kBarItemPadding;
    entry.rect = RECT{x, bar.top, std::min<LONG>(x + width, bar.right), bar.bottom};
    x += width;
    out.push_back(entry);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return out;
}

bool ChooseFromWindowMenu(HWND hwnd, bool system, UINT command) {
  HMENU menu = system ? GetSystemMenu(hwnd, FALSE) : BarOf(hwnd);
  if (!FindMenu(menu)) return false;
  if (system) PrepareSystemMenu(hwnd, menu);
  UINT chosen = RunMenu(hwnd, menu, !system, system, true, command);
  JournalMenu(system ? "system" : "bar", hwnd, menu, chosen);
  if (!chosen) return false;
  PostMessageW(hwnd, system ? WM_SYSCOMMAND : WM_COMMAND, chosen, 0);
  return true;
}

void ForgetWindowMenus(HWND hwnd) {
  HMENU system = nullptr, bar = BarOf(hwnd);
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    auto it = SystemMenus().find(hwnd);
    if (it != SystemMenus().end()) {
      system = it->second;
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
  if (IsWindowVisible(hwnd)) SendMessageW(hwnd, WM_NCPAINT, 1, 0);
  return TRUE;
}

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
  if (MenuRef m = FindMenu(menu)) m->systemOf = hwnd;
  SystemMenus()[hwnd] = menu;
  return menu;
}

BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int, int, HWND hwnd, LPTPMPARAMS) {
  if (!FindMenu(menu)) return FALSE;
  if (!CheckWindow(hwnd)) return FALSE;
  bool system = IsSystemMenu(menu);
  UINT wanted = AskForChoice(menu, hwnd);
  UINT chosen = RunMenu(hwnd, menu, false, system, !(flags & TPM_NONOTIFY), wanted);
  JournalMenu("popup", hwnd, menu, chosen);
  if (flags & TPM_RETURNCMD) return BOOL(chosen);
  if (chosen) PostMessageW(hwnd, system ? WM_SYSCOMMAND : WM_COMMAND, chosen, 0);
  return TRUE;
}

BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND hwnd, const RECT *) {
  return TrackPopupMenuEx(menu, flags, x, y, hwnd, nullptr);
}
