// Menus inside one process: the menu objects behind HMENU, the menu bar's
// layout in a window's frame, and what a user does with a menu (open it,
// choose an item), for the hook, the UI scripts and the frame's painting.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "quiv/kernel/export.h"

namespace quiv::user {

struct MenuItem {
  UINT type = MFT_STRING;  // MFT_* bits
  UINT state = 0;          // MFS_* bits
  UINT id = 0;
  HMENU submenu = nullptr;
  std::u16string text;
  HBITMAP bitmap = nullptr;  // an MFT_BITMAP item's picture, or hbmpItem
  HBITMAP checked = nullptr;
  HBITMAP unchecked = nullptr;
  ULONG_PTR data = 0;
};

struct Menu {
  HMENU handle = nullptr;
  bool popup = false;
  std::vector<MenuItem> items;
  HWND systemOf = nullptr;  // the window whose system menu this is
};
using MenuRef = std::shared_ptr<Menu>;

// The menu behind a handle; null (ERROR_INVALID_MENU_HANDLE) otherwise.
// Menus are guarded by WmLock().
QUIV_INTERNAL MenuRef FindMenu(HMENU menu);

// An item of a menu by position, or by command (searching the submenus
// too, as Windows does): the menu that holds it and its index there.
struct ItemPlace {
  MenuRef menu;
  size_t index = 0;
};
QUIV_INTERNAL std::optional<ItemPlace> FindItem(HMENU menu, UINT item, bool byPosition);

// An item's text as a user reads it: the mnemonic marks taken out and the
// shortcut after a tab left off.
QUIV_INTERNAL std::u16string ShownMenuText(std::u16string_view text);

// The menu bar of a top-level window, laid out in as many rows as its
// width needs: each item's text and place in window coordinates; empty
// without a menu.
struct MenuBarItem {
  std::u16string text;
  RECT rect{};
  UINT type = 0;
  UINT state = 0;
};
QUIV_INTERNAL std::vector<MenuBarItem> MenuBarLayout(HWND hwnd);
// The menu bar's rectangle in window coordinates (empty without a menu),
// and its height for a window `windowWidth` wide (0 without a menu).
QUIV_INTERNAL RECT MenuBarRect(HWND hwnd);
QUIV_INTERNAL int MenuBarHeight(HWND hwnd, int windowWidth);

// The menu font (bold for a default item), made once.
QUIV_INTERNAL HFONT MenuFont(bool bold);

// A popup menu laid out in a column: each item's place in the popup
// window (whose client area is the whole window, the frame included),
// where texts and shortcut texts start in an item, and the window's size.
struct PopupLayout {
  std::vector<RECT> items;
  int textLeft = 0;
  int shortcutLeft = 0;
  SIZE size{};
};
QUIV_INTERNAL PopupLayout LayOutPopup(HMENU menu);

// The "#32768" window that shows a popup menu: made at a screen point
// with the menu's layout,
// shown without taking the activation; its selected item (-1 for none)
// is drawn highlighted. The layout of a shown popup, none for another
// window.
QUIV_INTERNAL LRESULT CALLBACK PopupMenuProc(HWND, UINT, WPARAM, LPARAM);
QUIV_INTERNAL HWND CreatePopupMenuWindow(HMENU menu, HWND owner, const PopupLayout &layout, POINT at);
QUIV_INTERNAL void SetPopupSelection(HWND popup, int index);
QUIV_INTERNAL std::optional<PopupLayout> PopupWindowLayout(HWND popup);

// The items of a menu and its submenus as a JSON array, for the journal.
QUIV_INTERNAL std::string MenuJson(HMENU menu);

// The command of the item that a path of shown texts names, each step
// opening a submenu ("File/Open", or "#40001" for a command id); 0 when
// there is none. byPath gets the submenus opened on the way.
QUIV_INTERNAL UINT FindMenuCommand(HMENU menu, std::u16string_view path);

// The submenus from a menu down to the item with a command (searching
// every submenu): each as (the menu holding it, its position, the
// submenu), then the item's menu and position.
struct MenuPath {
  std::vector<std::tuple<HMENU, UINT, HMENU>> opened;
  HMENU holder = nullptr;
  UINT position = 0;
};
QUIV_INTERNAL bool FindMenuPath(HMENU menu, UINT command, MenuPath *path);

// A window's menu bar or system menu opened on the screen (the menu loop):
// with a command, the way to it opened and the item chosen as a user
// would; without, the loop takes the keys and the mouse, the bar's item
// at barItem selected first (dropped down when `drop`, its first item
// selected when opened `byKey`). WM_COMMAND or WM_SYSCOMMAND is posted
// for the command chosen, which is returned (0 for none).
QUIV_INTERNAL UINT TrackWindowMenu(HWND hwnd, bool system, UINT command, int barItem, bool drop, bool byKey);
// DefWindowProc's SC_MOUSEMENU (the bar's item under a screen point, or
// the system menu) and SC_KEYMENU (0 for the bar's first item, a space
// for the system menu, a letter for the bar's item with that mnemonic).
QUIV_INTERNAL void OpenMenuAt(HWND hwnd, bool system, POINT screen);
QUIV_INTERNAL void OpenMenuByKey(HWND hwnd, char16_t key);
// The same with a command: false when the window has no such menu or the
// item is missing or disabled (the menu then closes without a choice).
QUIV_INTERNAL bool ChooseFromWindowMenu(HWND hwnd, bool system, UINT command);

// The system menu's items enabled and greyed for the window's style and
// state (maximized, minimized), as before it opens.
QUIV_INTERNAL void PrepareSystemMenu(HWND hwnd);

// A window's system menu if GetSystemMenu made it; null otherwise.
QUIV_INTERNAL HMENU ExistingSystemMenu(HWND hwnd);

// The menus a destroyed window leaves behind (its menu bar and its
// system menu).
QUIV_INTERNAL void ForgetWindowMenus(HWND hwnd);

}  // namespace quiv::user
