// Menu objects and their items: CreateMenu, CreatePopupMenu, DestroyMenu,
// AppendMenu, InsertMenu(Item), ModifyMenu, RemoveMenu, DeleteMenu, the
// item information and state calls, and the default item.

#include <algorithm>
#include <cstddef>
#include <map>
#include <type_traits>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/unicode.h"
#include "quiv/user/menus.h"
#include "quiv/user/windows.h"

namespace quiv::user {

namespace {

// Menu handles lie above every window handle (2^24), so no value names both.
constexpr uintptr_t kFirstMenuHandle = uintptr_t(1) << 24;

// A handle is valid exactly while it is in this map, which is read and changed under WmLock.
// MenuRef is shared, so code that already holds one can go on reading a menu after it has left the
// map.
std::map<HMENU, MenuRef> &Menus() {
  static auto *menus = new std::map<HMENU, MenuRef>;
  return *menus;
}

// Goes up by 4 for each menu and is not wound back when one is destroyed, so a stale handle does
// not come to name a newer menu: 0x1000000, then 0x1000004.
uintptr_t g_nextMenu = kFirstMenuHandle;

}  // namespace

// Fails with ERROR_INVALID_MENU_HANDLE for an unknown handle. The lock is released on return, so a
// caller that reads or changes the items must take it as well.
MenuRef FindMenu(HMENU menu) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  auto it = Menus().find(menu);
  if (it == Menus().end()) return Fail(ERROR_INVALID_MENU_HANDLE, nullptr);
  return it->second;
}

namespace {

// Searches depth first in item order: a match inside an earlier submenu comes before a later item
// of this menu. The caller holds the lock, since items is read in place.
std::optional<ItemPlace> FindByCommand(const MenuRef &menu, UINT id, int depth) {
  if (depth > 32) return std::nullopt;  // a menu that holds itself
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const MenuItem &item = menu->items[i];
    // Separators are not skipped, so a search for id 0 can stop at one.
    if (!item.submenu && item.id == id) return ItemPlace{menu, i};
    if (item.submenu) {
      if (MenuRef sub = FindMenu(item.submenu))
        if (auto found = FindByCommand(sub, id, depth + 1)) return found;
      // A popup item answers to its own id only when no item inside has it.
      if (item.id == id && id) return ItemPlace{menu, i};
    }
  }
  return std::nullopt;
}

}  // namespace

// The place names the menu that really holds the item, which may be a submenu of the one asked
// about when searching by command. Its index is good only until the items change, so callers hold
// WmLock from this call to their last use of it; the lock is recursive, which allows that.
std::optional<ItemPlace> FindItem(HMENU handle, UINT item, bool byPosition) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  MenuRef menu = FindMenu(handle);
  if (!menu) return std::nullopt;
  if (byPosition) {
    // A position is looked up in this menu alone, never in its submenus.
    if (item >= menu->items.size()) return std::nullopt;
    return ItemPlace{menu, item};
  }
  return FindByCommand(menu, item, 0);
}

// Gives the text as drawn, without prefix marks or the shortcut after a tab: "&Save" becomes
// "Save", and "A&&B" becomes "A&B". A lone & at the end is dropped.
std::u16string ShownMenuText(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size() && text[i] != u'\t'; ++i) {
    if (text[i] != u'&') {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == u'&') {
      out += u'&';  // "&&" shows one
      ++i;
    }
  }
  return out;
}

}  // namespace quiv::user

using namespace quiv;
using namespace quiv::user;

namespace {

// The map holds the first lasting reference to the new menu, so the menu lives on until Destroy
// erases it. Only the popup flag tells the two kinds apart.
HMENU NewMenu(bool popup) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  auto menu = std::make_shared<Menu>();
  menu->handle = reinterpret_cast<HMENU>(g_nextMenu);
  g_nextMenu += 4;
  menu->popup = popup;
  Menus()[menu->handle] = menu;
  return menu->handle;
}

// Destroys the menu and every submenu its items open, down to the depth limit. An unknown handle
// is ignored, which lets the same submenu be met twice.
void Destroy(HMENU handle, int depth) {
  MenuRef menu;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    auto it = Menus().find(handle);
    if (it == Menus().end()) return;
    menu = it->second;
    // Erased before the submenus are visited: a menu that contains itself is then no longer found
    // on the second visit, and the recursion ends. The local reference keeps the items alive for
    // the loop below.
    Menus().erase(it);
  }
  if (depth > 32) return;
  for (const MenuItem &item : menu->items)
    if (item.submenu) Destroy(item.submenu, depth + 1);
}

// The item that AppendMenu, InsertMenu and ModifyMenu describe with flags.
bool ItemFromFlags(UINT flags, UINT_PTR id, const void *content, bool unicode, MenuItem *item) {
  // The MF_ and MFT_ values share their bits, so type and state can be masked straight out of the
  // one flags word. Placement bits such as MF_BYPOSITION are dropped here.
  item->type =
      flags & (MFT_BITMAP | MFT_OWNERDRAW | MFT_SEPARATOR | MFT_MENUBARBREAK | MFT_MENUBREAK | MFT_RIGHTJUSTIFY | MFT_RADIOCHECK);
  item->state = flags & (MFS_GRAYED | MFS_CHECKED | MFS_HILITE | MFS_DEFAULT);
  if (flags & MF_POPUP) {
    HMENU sub = reinterpret_cast<HMENU>(id);
    // Checked before anything is stored, so a popup item never starts out with a dead submenu.
    if (!FindMenu(sub)) return false;
    item->submenu = sub;
    // For a popup the id argument is the submenu's handle, so the item's own id becomes the low 32
    // bits of it, and FindItem can find the item by that number.
    item->id = UINT(id);
  } else {
    item->id = UINT(id);
  }
  // The first kind that fits decides how content is read: nothing for a separator, a bitmap
  // handle, the application's own value for owner draw, and only then a string.
  if (flags & MF_SEPARATOR) {
    item->text.clear();
  } else if (flags & MF_BITMAP) {
    item->bitmap = reinterpret_cast<HBITMAP>(const_cast<void *>(content));
  } else if (flags & MF_OWNERDRAW) {
    item->data = reinterpret_cast<ULONG_PTR>(content);
  } else if (content) {
    // Text is stored as UTF-16 whichever form the caller used; the ANSI calls convert here on the
    // way in and in CopyText on the way out.
    item->text = unicode ? std::u16string(WideArg(static_cast<LPCWSTR>(content))) : WideFromAnsiArg(static_cast<LPCSTR>(content));
  } else {
    item->type |= MFT_SEPARATOR;  // a string item without a string is a separator
  }
  return true;
}

// Shared by the AppendMenu and InsertMenu calls. The item goes before the one that position names,
// and to the end when there is no such item.
BOOL Insert(HMENU handle, UINT position, UINT flags, UINT_PTR id, const void *content, bool unicode) {
  MenuItem item;
  if (!ItemFromFlags(flags, id, content, unicode, &item)) return FALSE;
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  MenuRef menu = FindMenu(handle);
  if (!menu) return FALSE;
  // The end is the default. With 5 items, position 2 by position gives index 2, and position 9
  // leaves it at 5.
  size_t index = menu->items.size();
  if (flags & MF_BYPOSITION) {
    if (position < menu->items.size()) index = position;
  } else if (position != UINT(-1)) {
    auto place = FindItem(handle, position, false);
    if (place) {
      // The command may have been found in a submenu, so the new item goes into place->menu and
      // not into the menu the caller named.
      place->menu->items.insert(place->menu->items.begin() + place->index, item);
      return TRUE;
    }
  }
  menu->items.insert(menu->items.begin() + index, item);
  return TRUE;
}

// Replaces the item in place with one built from the flags, keeping only what the flags cannot
// express or the caller left out.
BOOL Modify(HMENU handle, UINT position, UINT flags, UINT_PTR id, const void *content, bool unicode) {
  MenuItem item;
  if (!ItemFromFlags(flags, id, content, unicode, &item)) return FALSE;
  HMENU oldSub = nullptr;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    auto place = FindItem(handle, position, (flags & MF_BYPOSITION) != 0);
    if (!place) return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    MenuItem &old = place->menu->items[place->index];
    // A string item keeps its text when no new one is given.
    if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && !content) {
      item.text = old.text;
      // ItemFromFlags made a separator of the missing string; with the old text kept, that mark
      // has to go again unless the flags asked for it.
      item.type &= ~MFT_SEPARATOR;
    }
    // Must be read before the item is overwritten. Passing the same submenu again keeps it alive,
    // so a popup can be renamed without losing its contents.
    if (old.submenu && old.submenu != item.submenu) oldSub = old.submenu;
    // The check mark bitmaps have no place in the flags, so they are carried over.
    item.checked = old.checked;
    item.unchecked = old.unchecked;
    old = item;
  }
  // The submenu an item no longer opens goes with it.
  if (oldSub) Destroy(oldSub, 0);
  return TRUE;
}

// RemoveMenu and DeleteMenu differ only in destroySub: the first leaves the submenu alive for the
// caller to use again, the second destroys it with its item.
BOOL Remove(HMENU handle, UINT position, UINT flags, bool destroySub) {
  HMENU sub = nullptr;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    auto place = FindItem(handle, position, (flags & MF_BYPOSITION) != 0);
    if (!place) return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    // Taken before the erase, after which the index names the next item or none.
    sub = place->menu->items[place->index].submenu;
    place->menu->items.erase(place->menu->items.begin() + place->index);
  }
  if (destroySub && sub) Destroy(sub, 0);
  return TRUE;
}

// MENUITEMINFO: the sizes of the Windows 98/2000 form and of the older one
// without hbmpItem.
template <typename Info>
bool InfoSizeValid(const Info *info) {
  // The offset of hbmpItem is exactly the size of the form that ends before it. Any other size is
  // refused, so the functions below may read every field ahead of hbmpItem.
  return info && (info->cbSize == sizeof(Info) || info->cbSize == offsetof(Info, hbmpItem));
}

// Applies only the fields named in fMask. It can fail after some are already written, so callers
// pass a local item and store it only when this returns TRUE.
template <typename Info>
BOOL SetInfo(MenuItem &item, const Info *info, bool unicode) {
  UINT mask = info->fMask;
  // The short form ends before hbmpItem, so that field may be touched only when the full size was
  // given.
  bool hasItemBitmap = info->cbSize == sizeof(Info);
  if (mask & MIIM_TYPE) {
    // The old form: type and content together.
    item.type = info->fType;
    // MIIM_TYPE replaces type and content as one, so whatever text or bitmap the item had goes
    // first.
    item.text.clear();
    item.bitmap = nullptr;
    if (info->fType & MFT_BITMAP)
      item.bitmap = reinterpret_cast<HBITMAP>(info->dwTypeData);
    else if (!(info->fType & (MFT_SEPARATOR | MFT_OWNERDRAW)) && info->dwTypeData)
      item.text = unicode ? std::u16string(WideArg(reinterpret_cast<LPCWSTR>(info->dwTypeData)))
                          : WideFromAnsiArg(reinterpret_cast<LPCSTR>(info->dwTypeData));
  }
  // This mask cannot turn the bitmap kind on or off: an item with MFT_BITMAP keeps it, and the bit
  // is ignored in fType.
  if (mask & MIIM_FTYPE) item.type = (item.type & MFT_BITMAP) | (info->fType & ~MFT_BITMAP);
  if (mask & MIIM_STRING) {
    // A null pointer here empties the text, and the type is left as it was; no separator is made
    // of it, unlike in ItemFromFlags.
    item.text = !info->dwTypeData ? std::u16string()
                : unicode         ? std::u16string(WideArg(reinterpret_cast<LPCWSTR>(info->dwTypeData)))
                                  : WideFromAnsiArg(reinterpret_cast<LPCSTR>(info->dwTypeData));
  }
  if ((mask & MIIM_BITMAP) && hasItemBitmap) item.bitmap = info->hbmpItem;
  if (mask & MIIM_STATE) item.state = info->fState;
  if (mask & MIIM_ID) item.id = info->wID;
  if (mask & MIIM_SUBMENU) {
    // Null detaches the submenu. One that is replaced or detached here is not destroyed, where
    // ModifyMenu does destroy it.
    if (info->hSubMenu && !FindMenu(info->hSubMenu)) return FALSE;
    item.submenu = info->hSubMenu;
  }
  if (mask & MIIM_CHECKMARKS) {
    item.checked = info->hbmpChecked;
    item.unchecked = info->hbmpUnchecked;
  }
  if (mask & MIIM_DATA) item.data = info->dwItemData;
  return TRUE;
}

// Copies text to a caller's buffer of `room` characters, cut and always
// terminated; the characters copied.
template <typename Char>
UINT CopyText(const std::u16string &text, Char *buffer, UINT room) {
  if constexpr (sizeof(Char) == 2) {
    // One place is kept for the terminator: "Hello" with room for 4 copies "Hel" and returns 3.
    // With room 0 nothing is written, not even the terminator.
    UINT n = UINT(std::min<size_t>(text.size(), room ? room - 1 : 0));
    std::copy(text.begin(), text.begin() + n, reinterpret_cast<char16_t *>(buffer));
    if (room) buffer[n] = 0;
    return n;
  } else {
    // Converted first, since the room and the result count ANSI bytes here, not UTF-16 units.
    std::string ansi = AnsiFromUtf16(text);
    UINT n = UINT(std::min<size_t>(ansi.size(), room ? room - 1 : 0));
    std::copy(ansi.begin(), ansi.begin() + n, buffer);
    if (room) buffer[n] = 0;
    return n;
  }
}

// The full length without the terminator, in the units of the caller's character type, so a caller
// must add 1 to size its buffer.
template <typename Char>
size_t TextLength(const std::u16string &text) {
  if constexpr (sizeof(Char) == 2)
    return text.size();
  else
    return AnsiFromUtf16(text).size();
}

// The character type of dwTypeData selects the W or A form, so one body serves both structures.
// Only the fields that fMask asks for are written.
template <typename Info>
BOOL GetInfo(HMENU handle, UINT position, BOOL byPosition, Info *info) {
  if (!InfoSizeValid(info)) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  auto place = FindItem(handle, position, byPosition != FALSE);
  if (!place) return Fail(ERROR_MENU_ITEM_NOT_FOUND);
  const MenuItem &item = place->menu->items[place->index];
  using Char = std::remove_pointer_t<decltype(info->dwTypeData)>;
  UINT mask = info->fMask;
  // MIIM_STRING always asks for the text, while the older MIIM_TYPE means the text only when the
  // item is a string.
  bool textAsked = (mask & MIIM_STRING) || ((mask & MIIM_TYPE) && !(item.type & (MFT_BITMAP | MFT_SEPARATOR | MFT_OWNERDRAW)));
  if (mask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = item.type;
  if ((mask & MIIM_TYPE) && (item.type & MFT_BITMAP)) info->dwTypeData = reinterpret_cast<Char *>(item.bitmap);
  if (textAsked) {
    // With no buffer (or no room), the length of the text; else the text
    // cut to the buffer and the characters copied.
    if (!info->dwTypeData || !info->cch)
      info->cch = UINT(TextLength<Char>(item.text));
    else
      info->cch = CopyText(item.text, info->dwTypeData, info->cch);
  }
  // Writing this for the short form would run past the end of the caller's structure.
  if ((mask & MIIM_BITMAP) && info->cbSize == sizeof(Info)) info->hbmpItem = item.bitmap;
  if (mask & MIIM_STATE) info->fState = item.state;
  if (mask & MIIM_ID) info->wID = item.id;
  if (mask & MIIM_SUBMENU) info->hSubMenu = item.submenu;
  if (mask & MIIM_CHECKMARKS) {
    info->hbmpChecked = item.checked;
    info->hbmpUnchecked = item.unchecked;
  }
  if (mask & MIIM_DATA) info->dwItemData = item.data;
  return TRUE;
}

// Works on a copy, so an invalid submenu handle leaves the item wholly unchanged instead of half
// updated.
template <typename Info>
BOOL SetItemInfo(HMENU handle, UINT position, BOOL byPosition, const Info *info, bool unicode) {
  if (!InfoSizeValid(info)) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  auto place = FindItem(handle, position, byPosition != FALSE);
  if (!place) return Fail(ERROR_MENU_ITEM_NOT_FOUND);
  MenuItem changed = place->menu->items[place->index];
  if (!SetInfo(changed, info, unicode)) return FALSE;
  place->menu->items[place->index] = changed;
  return TRUE;
}

// Like Insert, but described by a structure: a command that is not found sends the item to the end
// of the named menu, and one found in a submenu places it there.
template <typename Info>
BOOL InsertItemInfo(HMENU handle, UINT position, BOOL byPosition, const Info *info, bool unicode) {
  if (!InfoSizeValid(info)) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  MenuRef menu = FindMenu(handle);
  if (!menu) return FALSE;
  // Starts from a fresh item, so fields left out of fMask keep the defaults of MenuItem.
  MenuItem item;
  if (!SetInfo(item, info, unicode)) return FALSE;
  if (!byPosition) {
    if (auto place = FindItem(handle, position, false)) {
      place->menu->items.insert(place->menu->items.begin() + place->index, item);
      return TRUE;
    }
    // The largest UINT lies past every position, so the clamp below turns it into the end of the
    // menu.
    position = UINT(-1);
  }
  size_t index = position < menu->items.size() ? position : menu->items.size();
  menu->items.insert(menu->items.begin() + index, item);
  return TRUE;
}

// Without a buffer or room this returns the full length, so callers can ask for the size first. A
// missing item also gives 0, the same as an empty text.
template <typename Char>
int GetString(HMENU handle, UINT position, Char *buffer, int room, UINT flags) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  auto place = FindItem(handle, position, (flags & MF_BYPOSITION) != 0);
  if (!place) return 0;
  const MenuItem &item = place->menu->items[place->index];
  if (!buffer || room <= 0) return int(TextLength<Char>(item.text));
  return int(CopyText(item.text, buffer, UINT(room)));
}

}  // namespace

HMENU WINAPI CreateMenu() { return NewMenu(false); }
HMENU WINAPI CreatePopupMenu() { return NewMenu(true); }

BOOL WINAPI DestroyMenu(HMENU menu) {
  // Destroy ignores unknown handles, so the check here is what makes the call fail for one.
  if (!FindMenu(menu)) return FALSE;
  Destroy(menu, 0);
  return TRUE;
}

// Asks the map directly and not through FindMenu, so a negative answer does not raise the invalid
// handle error.
BOOL WINAPI IsMenu(HMENU menu) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  return Menus().count(menu) ? TRUE : FALSE;
}

BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR item) {
  // By position, the largest UINT is past the last item, which Insert takes as the end.
  return Insert(menu, UINT(-1), flags | MF_BYPOSITION, id, item, true);
}
BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR item) {
  return Insert(menu, UINT(-1), flags | MF_BYPOSITION, id, item, false);
}
BOOL WINAPI InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR item) {
  return Insert(menu, position, flags, id, item, true);
}
BOOL WINAPI InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR item) {
  return Insert(menu, position, flags, id, item, false);
}
BOOL WINAPI ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR item) {
  return Modify(menu, position, flags, id, item, true);
}
BOOL WINAPI ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR item) {
  return Modify(menu, position, flags, id, item, false);
}
BOOL WINAPI RemoveMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, false); }
BOOL WINAPI DeleteMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, true); }

BOOL WINAPI InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
  return InsertItemInfo(menu, item, byPosition, info, true);
}
BOOL WINAPI InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info) {
  return InsertItemInfo(menu, item, byPosition, info, false);
}
BOOL WINAPI GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info) {
  return GetInfo(menu, item, byPosition, info);
}
BOOL WINAPI GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info) {
  return GetInfo(menu, item, byPosition, info);
}
BOOL WINAPI SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
  return SetItemInfo(menu, item, byPosition, info, true);
}
BOOL WINAPI SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info) {
  return SetItemInfo(menu, item, byPosition, info, false);
}

// Returns the earlier check bit, MF_CHECKED or 0, and all ones when there is no such item. Only
// that bit of the state changes.
DWORD WINAPI CheckMenuItem(HMENU menu, UINT id, UINT check) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  auto place = FindItem(menu, id, (check & MF_BYPOSITION) != 0);
  if (!place) return DWORD(-1);
  MenuItem &item = place->menu->items[place->index];
  DWORD before = item.state & MF_CHECKED;
  item.state = (item.state & ~MF_CHECKED) | (check & MF_CHECKED);
  return before;
}

// Checks one item of a group and clears the others. All three items must lie in the same menu, and
// the chosen one inside the range, before anything is changed.
BOOL WINAPI CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  bool byPosition = (flags & MF_BYPOSITION) != 0;
  auto from = FindItem(menu, first, byPosition), to = FindItem(menu, last, byPosition);
  auto chosen = FindItem(menu, check, byPosition);
  // The range is the run of positions between the two ends in the menu
  // that holds them.
  if (!from || !to || !chosen || from->menu != to->menu || chosen->menu != from->menu) return FALSE;
  // The ends may come in either order: positions 5 and 2 give the range 2 to 5, both included.
  size_t a = std::min(from->index, to->index), b = std::max(from->index, to->index);
  if (chosen->index < a || chosen->index > b) return FALSE;
  for (size_t i = a; i <= b; ++i) {
    MenuItem &item = from->menu->items[i];
    if (item.type & MFT_SEPARATOR) continue;
    if (i == chosen->index) {
      // The radio mark is set on the chosen item only; the others lose their check but keep their
      // type.
      item.type |= MFT_RADIOCHECK;
      item.state |= MFS_CHECKED;
    } else {
      item.state &= ~MFS_CHECKED;
    }
  }
  return TRUE;
}

// Returns the earlier grayed and disabled bits, so 0 means the item was enabled, and -1 that it
// was not found. Passing neither bit enables the item.
BOOL WINAPI EnableMenuItem(HMENU menu, UINT id, UINT enable) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  auto place = FindItem(menu, id, (enable & MF_BYPOSITION) != 0);
  if (!place) return -1;
  MenuItem &item = place->menu->items[place->index];
  UINT before = item.state & (MF_GRAYED | MF_DISABLED);
  item.state = (item.state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return BOOL(before);
}

// Type and state bits share one result, with all ones for a missing item.
UINT WINAPI GetMenuState(HMENU menu, UINT id, UINT flags) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  auto place = FindItem(menu, id, (flags & MF_BYPOSITION) != 0);
  if (!place) return UINT(-1);
  const MenuItem &item = place->menu->items[place->index];
  UINT state = item.type | item.state;
  if (item.submenu) {
    // A popup: the count of its items in the high byte.
    MenuRef sub = FindMenu(item.submenu);
    // The low byte keeps the flags clear of the count: a popup with 3 items and no other flags
    // gives 0x310, which is 3 in the high byte and MF_POPUP, 0x10, in the low one.
    return MF_POPUP | (state & 0xFF) | (UINT(sub ? sub->items.size() : 0) << 8);
  }
  return state;
}

int WINAPI GetMenuStringW(HMENU menu, UINT id, LPWSTR buffer, int room, UINT flags) {
  return GetString(menu, id, buffer, room, flags);
}
int WINAPI GetMenuStringA(HMENU menu, UINT id, LPSTR buffer, int room, UINT flags) {
  return GetString(menu, id, buffer, room, flags);
}

HMENU WINAPI GetSubMenu(HMENU menu, int position) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  // The sign is tested before the cast, which would turn a negative position into a huge one. A
  // plain command has no submenu, so it gives null like a missing item.
  auto place = position >= 0 ? FindItem(menu, UINT(position), true) : std::nullopt;
  return place ? place->menu->items[place->index].submenu : nullptr;
}

// Returns -1 for an invalid menu, which keeps it apart from an empty one.
int WINAPI GetMenuItemCount(HMENU menu) {
  MenuRef m = FindMenu(menu);
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  return m ? int(m->items.size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU menu, int position) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  auto place = position >= 0 ? FindItem(menu, UINT(position), true) : std::nullopt;
  // A popup item gives the same -1 as a position that does not exist, although it has an id of its
  // own inside the table.
  if (!place || place->menu->items[place->index].submenu) return UINT(-1);
  return place->menu->items[place->index].id;
}

// Passing -1 as the item clears the default. An item that is not found fails before any state is
// touched, so the old default stays.
BOOL WINAPI SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  MenuRef m = FindMenu(menu);
  if (!m) return FALSE;
  std::optional<size_t> index;
  if (item != UINT(-1)) {
    // The default is an item of this menu, not of a submenu.
    for (size_t i = 0; i < m->items.size(); ++i)
      if (byPosition ? i == item : (m->items[i].id == item && !m->items[i].submenu)) index = i;
    if (!index) return Fail(ERROR_MENU_ITEM_NOT_FOUND);
  }
  // Goes over every item, not just the chosen one, so that this menu ends with one default at
  // most.
  for (size_t i = 0; i < m->items.size(); ++i)
    m->items[i].state = (m->items[i].state & ~MFS_DEFAULT) | (index && *index == i ? MFS_DEFAULT : 0);
  return TRUE;
}

// Takes the first item marked as default; -1 means there is none.
UINT WINAPI GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  MenuRef m = FindMenu(menu);
  if (!m) return UINT(-1);
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem &item = m->items[i];
    if (!(item.state & MFS_DEFAULT)) continue;
    // A grayed default ends the search at once, unless the caller accepts disabled items; later
    // items are not tried in its place.
    if ((item.state & MFS_GRAYED) && !(flags & GMDI_USEDISABLED)) return UINT(-1);
    if (item.submenu && (flags & GMDI_GOINTOPOPUPS)) {
      // With GMDI_GOINTOPOPUPS, the default inside the submenu is preferred. If it has none, the
      // answer falls back to the popup item itself.
      UINT inner = GetMenuDefaultItem(item.submenu, byPosition, flags);
      if (inner != UINT(-1)) return inner;
    }
    return byPosition ? UINT(i) : item.id;
  }
  return UINT(-1);
}
