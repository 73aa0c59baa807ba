// Menus inside one process: the menu objects behind HMENU, the menu bar's
// layout in a window's frame, and what a user does with a menu (open it,
// choose an item), for the hook, the UI scripts and the frame's painting.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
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

// The menu bar of a top-level window, laid out in one row: each item's
// text and place in window coordinates; empty without a menu.
struct MenuBarItem {
  std::u16string text;
  RECT rect{};
  UINT type = 0;
  UINT state = 0;
};
QUIV_INTERNAL std::vector<MenuBarItem> MenuBarLayout(HWND hwnd);
// The menu bar's rectangle in window coordinates (empty without a menu).
QUIV_INTERNAL RECT MenuBarRect(HWND hwnd);

// The items of a menu and its submenus as a JSON array, for the journal.
QUIV_INTERNAL std::string MenuJson(HMENU menu);

// The command of the item that a path of shown texts names, each step
// opening a submenu ("File/Open", or "#40001" for a command id); 0 when
// there is none. byPath gets the submenus opened on the way.
QUIV_INTERNAL UINT FindMenuCommand(HMENU menu, std::u16string_view path);

// What a user does with the menu bar or the system menu of a window:
// opens it down to the item with the command and chooses it, with the
// messages Windows sends on the way; WM_COMMAND or WM_SYSCOMMAND is
// posted. False when the window has no such menu or the item is missing
// or disabled (the menu then closes without a choice).
QUIV_INTERNAL bool ChooseFromWindowMenu(HWND hwnd, bool system, UINT command);

// A window's system menu if GetSystemMenu made it; null otherwise.
QUIV_INTERNAL HMENU ExistingSystemMenu(HWND hwnd);

// The menus a destroyed window leaves behind (its menu bar and its
// system menu).
QUIV_INTERNAL void ForgetWindowMenus(HWND hwnd);

}  // namespace quiv::user
