// What the standard controls share: their state kept per window, and the
// notifications to the parent.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "quiv/kernel/export.h"
#include "quiv/user/windows.h"

namespace quiv::user {

// Per-window state of one control kind, made at WM_NCCREATE and dropped
// at WM_NCDESTROY.
template <typename State>
class ControlStates {
 public:
  State *Get(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    auto it = states_.find(hwnd);
    return it == states_.end() ? nullptr : it->second.get();
  }
  State *Make(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    auto &slot = states_[hwnd];
    slot = std::make_unique<State>();
    return slot.get();
  }
  void Drop(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    states_.erase(hwnd);
  }

 private:
  std::map<HWND, std::unique_ptr<State>> states_;
};

// WM_COMMAND with a notification code, to the control's parent.
QUIV_INTERNAL void NotifyParent(HWND control, UINT code);
// A click as a user makes it: real mouse messages at the control's centre,
// so subclassed and owner-drawn controls see what they would.
QUIV_INTERNAL void ClickAtCentre(HWND control);

// How a UI script's "select" step chooses an item of a class another part
// registers (comctl32's tab control, tree view): by index when it is 0 or
// more, else by the item's text; false when there is no such item.
using ScriptSelector = bool (*)(HWND control, int index, std::u16string_view item);
QUIV_INTERNAL void SetScriptSelector(std::u16string_view className, ScriptSelector selector);

// The items of a list box, and of a combo box's list.
struct ListItem {
  std::u16string text;
  ULONG_PTR data = 0;
  bool selected = false;
  int height = 0;  // a variable-height owner-drawn item's own; 0: the list's
};

class QUIV_INTERNAL ItemList {
 public:
  std::vector<ListItem> items;
  int current = -1;  // LB_ERR: none
  bool sorted = false;
  bool hasStrings = true;

  int Add(ListItem item);                // where it went
  int Insert(int index, ListItem item);  // -1: at the end
  int Delete(int index);                 // the count left, or -1
  int Find(std::u16string_view prefix, int after, bool exact) const;
  bool Valid(int index) const { return index >= 0 && index < int(items.size()); }
};

// How the controls look (control_paint.cpp). Each asks its parent for
// its colours first; ControlColor falls back on the system's.
QUIV_INTERNAL HBRUSH ControlColor(HWND control, HDC dc, UINT msg);
// Selects the control's WM_GETFONT font (or the system font); gives the old one.
QUIV_INTERNAL HGDIOBJ SelectControlFont(HWND control, HDC dc);

struct ButtonLook {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool focused = false;
  HANDLE image = nullptr;  // BM_SETIMAGE
  WPARAM imageType = IMAGE_BITMAP;
};
QUIV_INTERNAL void PaintButton(HWND hwnd, HDC dc, const ButtonLook &look);
QUIV_INTERNAL void PaintStatic(HWND hwnd, HDC dc, HANDLE image, WPARAM imageType);

struct EditLook {
  std::u16string shown;  // the text, or its mask for a password
  DWORD selStart = 0, selEnd = 0;
  bool focused = false;
  int firstLine = 0;  // a multi-line edit's top line
};
QUIV_INTERNAL void PaintEdit(HWND hwnd, HDC dc, const EditLook &look);

// An edit's text in lines as it shows them (a multi-line edit breaks at
// line ends and, without ES_AUTOHSCROLL or WS_HSCROLL, wraps its words):
// each line's first character, length (line end left out) and where its
// text starts in the client area; the line height. `dc` has the
// control's font.
struct EditLine {
  size_t start = 0, length = 0;
  int x = 0, y = 0;
};
struct EditLayout {
  std::vector<EditLine> lines;
  int lineHeight = 1;
  int first = 0;
  RECT area{};
};
QUIV_INTERNAL EditLayout LayOutEdit(HWND hwnd, HDC dc, const EditLook &look);
// The line holding a character, and where the character starts.
QUIV_INTERNAL size_t EditLineOf(const EditLayout &layout, DWORD index);
QUIV_INTERNAL POINT EditCharPoint(HDC dc, const EditLayout &layout, const std::u16string &shown, DWORD index);

QUIV_INTERNAL void PaintListBox(HWND hwnd, HDC dc, const ItemList &list, int top, int itemHeight, bool focused);
QUIV_INTERNAL void PaintComboBox(HWND hwnd, HDC dc, const ItemList &list, int itemHeight, bool focused, bool dropped);
// The height of a combo box's field for items of `itemHeight`.
QUIV_INTERNAL int ComboFieldHeight(HWND hwnd, int itemHeight);

// The classes' procedures (registered as system classes).
QUIV_INTERNAL LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
QUIV_INTERNAL LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
QUIV_INTERNAL LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
QUIV_INTERNAL LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
QUIV_INTERNAL LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
QUIV_INTERNAL LRESULT CALLBACK ComboListProc(HWND, UINT, WPARAM, LPARAM);  // a combo box's open list
// Paints list items from `top` in `area` (a list box's, or a combo box's list).
QUIV_INTERNAL void PaintListItems(HWND hwnd, HDC dc, const ItemList &list, const RECT &area, int top, int itemHeight,
                                  bool focused, bool combo);
QUIV_INTERNAL LRESULT CALLBACK ScrollBarProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace quiv::user
