// LoadMenu and LoadMenuIndirect: menus from MENU and MENUEX templates
// (RT_MENU resources), read through a bounds-checked view. A damaged
// template gives no menu, never a partial one.

#include "quiv/kernel/errors.h"
#include "quiv/user/menus.h"
#include "quiv/user/resource_reader.h"
#include "quiv/user/windows.h"

using namespace quiv;
using namespace quiv::user;

namespace {

constexpr int kMaxDepth = 32;
constexpr WORD kExtendedPopup = 0x01;
constexpr WORD kExtendedLast = 0x80;

bool ReadLevel(ResourceReader &r, HMENU menu, int depth);

// MENU: per item its flags, an id unless it opens a popup, its text; the
// last item of a level carries MF_END.
bool ReadLevel(ResourceReader &r, HMENU menu, int depth) {
  if (depth > kMaxDepth) return false;
  for (;;) {
    WORD flags = r.Word();
    WORD id = (flags & MF_POPUP) ? 0 : r.Word();
    std::u16string text = r.String();
    if (!r.ok()) return false;
    UINT itemFlags = flags & ~(MF_END | MF_POPUP);
    if (flags & MF_POPUP) {
      HMENU sub = CreatePopupMenu();
      if (!ReadLevel(r, sub, depth + 1) ||
          !AppendMenuW(menu, itemFlags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), reinterpret_cast<LPCWSTR>(text.c_str()))) {
        DestroyMenu(sub);
        return false;
      }
    } else if (!flags && !id && text.empty()) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(menu, itemFlags, id, reinterpret_cast<LPCWSTR>(text.c_str()));
    }
    if (flags & MF_END) return true;
  }
}

// MENUEX: type, state, id, the resource flags and the text, DWORD
// aligned; a popup has its help id and then its own items.
bool ReadExtendedLevel(ResourceReader &r, HMENU menu, int depth) {
  if (depth > kMaxDepth) return false;
  for (;;) {
    r.AlignDword();
    DWORD type = r.Dword();
    DWORD state = r.Dword();
    DWORD id = r.Dword();
    WORD resInfo = r.Word();
    std::u16string text = r.String();
    r.AlignDword();
    if (!r.ok()) return false;
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE;
    info.fType = type;
    info.fState = state;
    info.wID = id;
    if (!(type & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW))) {
      info.fMask |= MIIM_STRING;
      info.dwTypeData = reinterpret_cast<LPWSTR>(text.data());
    }
    HMENU sub = nullptr;
    if (resInfo & kExtendedPopup) {
      r.Dword();  // the popup's help id
      sub = CreatePopupMenu();
      if (!ReadExtendedLevel(r, sub, depth + 1)) {
        DestroyMenu(sub);
        return false;
      }
      info.fMask |= MIIM_SUBMENU;
      info.hSubMenu = sub;
    }
    InsertMenuItemW(menu, UINT(-1), TRUE, &info);
    if (resInfo & kExtendedLast) return true;
  }
}

HMENU ParseMenuTemplate(const BYTE *data, size_t size) {
  if (!data) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  ResourceReader r(data, size);
  WORD version = r.Word();
  WORD offset = r.Word();
  HMENU menu = CreateMenu();
  bool ok;
  if (version == 0) {
    r.Seek(4 + size_t(offset));
    ok = r.ok() && ReadLevel(r, menu, 0);
  } else if (version == 1) {
    r.Dword();  // the menu's help id
    r.Seek(4 + size_t(offset));
    ok = r.ok() && ReadExtendedLevel(r, menu, 0);
  } else {
    ok = false;
  }
  if (!ok) {
    DestroyMenu(menu);
    return Fail(ERROR_INVALID_DATA, nullptr);
  }
  return menu;
}

HMENU LoadFromModule(HINSTANCE instance, const void *name, bool unicode) {
  const BYTE *data;
  size_t size;
  if (!FindResourceData(instance, name, 4, unicode, &data, &size)) return nullptr;
  return ParseMenuTemplate(data, size);
}

}  // namespace

HMENU WINAPI LoadMenuW(HINSTANCE instance, LPCWSTR name) { return LoadFromModule(instance, name, true); }
HMENU WINAPI LoadMenuA(HINSTANCE instance, LPCSTR name) { return LoadFromModule(instance, name, false); }

// An in-memory template carries no size: it is read as far as it goes.
HMENU WINAPI LoadMenuIndirectW(const MENUTEMPLATEW *t) { return ParseMenuTemplate(static_cast<const BYTE *>(t), 1 << 20); }
HMENU WINAPI LoadMenuIndirectA(const MENUTEMPLATEA *t) { return ParseMenuTemplate(static_cast<const BYTE *>(t), 1 << 20); }
