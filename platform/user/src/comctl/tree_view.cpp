// The tree view (SysTreeView32): items under items, each with a text, an
// image and a selected image from the normal image list, a state image
// (the state's bits 12 to 15) from the state list, and data. One item is
// selected (TVN_SELCHANGING, which the parent may refuse, then
// TVN_SELCHANGED with both items and how the choice was made); an item
// expands and collapses (TVN_ITEMEXPANDING/EXPANDED, sent by TVM_EXPAND only
// until the item has been expanded once, as Windows documents). The
// notifications come in the character set the parent asks for with
// WM_NOTIFYFORMAT. Drawn classic: dotted lines, +/- buttons, the images,
// and the selected text highlighted.

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "quiv/user/comctl.h"
#include "quiv/user/controls.h"
#include "quiv/user/drawing.h"

// An item; HTREEITEM names one, taken back only while it lives.
struct _TREEITEM {
  std::u16string text;
  int image = 0, selectedImage = 0;
  // TVIS_ bits. Bits 12 to 15 hold the state image's index, so 0x2000 means image 2, and 0 there
  // means no state image.
  UINT state = 0;
  int children = 0;  // TVIF_CHILDREN's value; the real children count too
  LPARAM param = 0;
  // Null only for the tree's root. A top-level item points at the root, so walks up the tree stop
  // at the item whose parent is null.
  _TREEITEM *parent = nullptr;
  // Owns the children, in display order. Each child is allocated on its own because its address is
  // its handle: inserting or sorting moves the pointers, never the items.
  std::vector<std::unique_ptr<_TREEITEM>> kids;
};

namespace quiv::user {

namespace {

using Item = _TREEITEM;

struct TreeState {
  // Never drawn and not in items; it exists so that top-level items have a parent like all others.
  // Callers know it as TVI_ROOT.
  Item root;
  // The handles of all living items, which Valid checks. Insert adds to it and Forget takes away,
  // in the same locked stretch that changes the tree, so the two stay in step.
  std::set<Item *> items;
  Item *selected = nullptr;
  // The item in the window's top row, which is the whole scroll position. It has to be among the
  // shown items, or Paint finds no starting point and draws only the background. Null when the
  // tree is empty.
  Item *firstVisible = nullptr;
  int indent = 19;
  int itemHeight = 0;  // 0: from the font and the images
  HIMAGELIST normal = nullptr, stateImages = nullptr;
  HFONT font = nullptr;
  bool unicodeNotify = true;
};

// The table is allocated once and never deleted, so no static destructor can take it away while a
// window still uses it.
ControlStates<TreeState> &States() {
  static auto *states = new ControlStates<TreeState>;
  return *states;
}

// The state under the window manager's lock, for the length of a call.
struct Locked {
  // The order of the members matters: hold is declared first, so the lock is taken before the
  // state is looked up. The state is null before WM_NCCREATE and after WM_NCDESTROY, so callers
  // test it. The mutex is recursive, which allows a locked function to call another that locks.
  explicit Locked(HWND hwnd) : hold(WmLock()), state(States().Get(hwnd)) {}
  std::lock_guard<std::recursive_mutex> hold;
  TreeState *state;
};

// Turns a caller's handle into an item, or null. The handle is only compared, not followed, so one
// whose item has been deleted can be passed in. TVI_ROOT is a marker and not an address, and it
// yields the root; callers that need a real item must refuse the root themselves.
Item *Valid(TreeState &s, HTREEITEM handle) {
  if (handle == TVI_ROOT) return &s.root;
  return s.items.count(handle) ? handle : nullptr;
}

bool Expanded(const Item *item) { return item->state & TVIS_EXPANDED; }

// The items shown, top to bottom: each expanded item's children under it.
void Visible(Item &from, std::vector<Item *> &out) {
  // Recursion goes only into expanded children, so an expanded item under a collapsed parent stays
  // out. The starting item itself is not added, and its own expanded bit is not looked at, which
  // is why the root's children are always listed.
  for (auto &kid : from.kids) {
    out.push_back(kid.get());
    if (Expanded(kid.get())) Visible(*kid, out);
  }
}

std::vector<Item *> VisibleItems(TreeState &s) {
  std::vector<Item *> all;
  Visible(s.root, all);
  return all;
}

// Counts the steps up to the root, starting from -1: the root gives -1, a top-level item 0, its
// child 1.
int Depth(const Item *item) {
  int depth = -1;
  for (const Item *at = item; at->parent; at = at->parent) ++depth;
  return depth;
}

// A height set with TVM_SETITEMHEIGHT wins. Otherwise the row fits the taller of font and image: a
// text height of 13 gives 16, a 16 pixel image gives 17, the larger is 17, and rounding up to even
// makes 18. At least 1 comes out, so callers can divide by it.
int ItemHeight(HWND hwnd, const TreeState &s) {
  if (s.itemHeight > 0) return s.itemHeight;
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, s.font ? static_cast<HGDIOBJ>(s.font) : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  int cx = 0, cy = 0;
  if (s.normal) ImageList_GetIconSize(s.normal, &cx, &cy);
  int height = std::max<int>(tm.tmHeight + 3, cy + 1);
  return height + (height & 1);  // an even height, so the dotted lines meet
}

// Where an item's parts go in its row: the indent, the state image, the image, the text.
struct RowLayout {
  int button = 0;  // the button's centre
  int stateImage = 0, image = 0, text = 0;
};

// Computes x positions from the client area's left edge. Paint, HitTest and TVM_GETITEMRECT all
// use it, so what is drawn and what is hit agree. With lines at the root, an indent of 19 and 16
// pixel images, a top-level item has level 1: button centre at 10, image at 19, text at 38.
RowLayout LayoutRow(HWND hwnd, const TreeState &s, const Item *item) {
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  int level = Depth(item) + ((style & TVS_LINESATROOT) && (style & (TVS_HASLINES | TVS_HASBUTTONS)) ? 1 : 0);
  RowLayout row;
  int x = level * s.indent;
  // At level 0 this is negative (-9 for an indent of 19), which means the row has no button
  // column. Paint and HitTest test for that.
  row.button = x - s.indent / 2;
  row.stateImage = x;
  int cx = 0, cy = 0;
  // Room is kept only for items that have a state image. For others stateImage and image are
  // equal, a part of no width.
  if (s.stateImages && (item->state & TVIS_STATEIMAGEMASK)) {
    ImageList_GetIconSize(s.stateImages, &cx, &cy);
    x += cx;
  }
  row.image = x;
  if (s.normal) {
    ImageList_GetIconSize(s.normal, &cx, &cy);
    x += cx + 3;
  }
  row.text = x;
  return row;
}

// Must use the same font choice as Paint, or the highlight and the label's hit area would not fit
// the drawn text.
int TextWidth(HWND hwnd, const TreeState &s, const std::u16string &text) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, s.font ? static_cast<HGDIOBJ>(s.font) : GetStockObject(DEFAULT_GUI_FONT));
  RECT r{0, 0, 0, 0};
  DrawTextWide(dc, text, &r, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT, nullptr, nullptr);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return r.right - r.left;
}

// The row of an item among those shown from the first visible one; -1 when above it or hidden.
int RowOf(TreeState &s, const Item *item) {
  // Counts from the top row: with the first visible item at place 2 and the item at place 5, the
  // row is 3. The window's height plays no part, so a row below the bottom edge still gets its
  // number.
  std::vector<Item *> shown = VisibleItems(s);
  auto top = std::find(shown.begin(), shown.end(), s.firstVisible);
  auto at = std::find(shown.begin(), shown.end(), item);
  if (at == shown.end() || top == shown.end() || at < top) return -1;
  return int(at - top);
}

// ---- Notifications ----

template <typename TvItem>
void Describe(const Item *item, TvItem *out) {
  // The text is not among the fields announced, so a parent that wants it asks with TVM_GETITEM.
  // Without an item, the other fields stay as the caller zeroed them.
  out->mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
  if (!item) return;
  out->hItem = const_cast<Item *>(item);
  out->state = item->state;
  out->stateMask = 0xFFFF;
  out->lParam = item->param;
  out->iImage = item->image;
  out->iSelectedImage = item->selectedImage;
  out->cChildren = item->children;
}

// NMTREEVIEW to the parent in its character set; the parent's answer.
LRESULT NotifyTree(HWND hwnd, UINT codeA, UINT codeW, UINT action, const Item *oldItem, const Item *newItem) {
  bool unicode;
  {
    // The lock is held only to read the flag and is released before sending: the parent's handler
    // runs its own code and may send messages back to this control.
    Locked l(hwnd);
    unicode = l.state && l.state->unicodeNotify;
  }
  std::string oldText, newText;
  if (unicode) {
    NMTREEVIEWW nm{};
    nm.action = action;
    Describe(oldItem, &nm.itemOld);
    Describe(newItem, &nm.itemNew);
    return SendNotify(hwnd, codeW, &nm.hdr);
  }
  NMTREEVIEWA nm{};
  nm.action = action;
  Describe(oldItem, &nm.itemOld);
  Describe(newItem, &nm.itemNew);
  return SendNotify(hwnd, codeA, &nm.hdr);
}

// Moves the selection to an item, or to none when item is null. Returns true without telling the
// parent if nothing changes, and false if the parent refuses or the item is gone. The caller must
// not hold the lock, as the parent is notified twice on the way.
bool Select(HWND hwnd, Item *item, UINT action) {
  Item *previous;
  {
    Locked l(hwnd);
    if (!l.state) return false;
    previous = l.state->selected;
  }
  if (previous == item) return true;
  if (NotifyTree(hwnd, TVN_SELCHANGINGA, TVN_SELCHANGINGW, action, previous, item)) return false;
  {
    Locked l(hwnd);
    // The parent may have deleted either item while it handled TVN_SELCHANGING, so both are
    // checked again before their state is touched.
    if (!l.state || (item && !Valid(*l.state, item))) return false;
    if (previous && Valid(*l.state, previous)) previous->state &= ~TVIS_SELECTED;
    if (item) item->state |= TVIS_SELECTED;
    // The selected pointer and the TVIS_SELECTED bits change together under one lock, so at most
    // one item carries the bit. Store filters that bit out to keep it so.
    l.state->selected = item;
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyTree(hwnd, TVN_SELCHANGEDA, TVN_SELCHANGEDW, action, previous, item);
  return true;
}

// Expands, collapses or toggles an item. Returns true only if the state changed: an item without
// children, one already in the wanted state, the root and a refusal by the parent all give false.
// byUser marks mouse and keyboard actions, which always notify.
bool Expand(HWND hwnd, Item *item, UINT code, bool byUser) {
  bool expanded, once, hasKids;
  {
    Locked l(hwnd);
    if (!l.state || !Valid(*l.state, item) || item == &l.state->root) return false;
    expanded = Expanded(item);
    once = item->state & TVIS_EXPANDEDONCE;
    // A nonzero children value counts even when no child exists yet, so the parent can announce
    // children and insert them only when TVN_ITEMEXPANDING arrives.
    hasKids = !item->kids.empty() || item->children != 0;
  }
  // TVE_COLLAPSE is 1, TVE_EXPAND 2 and TVE_TOGGLE 3, so this mask keeps the action and drops the
  // flags in higher bits.
  code &= TVE_TOGGLE;
  bool expand = code == TVE_TOGGLE ? !expanded : code == TVE_EXPAND;
  if (!hasKids || expand == expanded) return false;
  UINT action = expand ? TVE_EXPAND : TVE_COLLAPSE;
  // TVM_EXPAND tells the parent only until the item has been expanded once.
  bool tell = byUser || !once;
  if (tell && NotifyTree(hwnd, TVN_ITEMEXPANDINGA, TVN_ITEMEXPANDINGW, action, nullptr, item)) return false;
  {
    Locked l(hwnd);
    // The handler of TVN_ITEMEXPANDING may have deleted the item, so it is looked up again before
    // its state is written.
    if (!l.state || !Valid(*l.state, item)) return false;
    if (expand)
      item->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    else
      item->state &= ~TVIS_EXPANDED;
    // A collapsed item's selected child hands the selection up to it.
    if (!expand && l.state->firstVisible) {
      // If the top row was somewhere under the collapsed item, it is no longer shown. The
      // collapsed item then becomes the top row, since Paint needs a first visible item that is in
      // the list.
      std::vector<Item *> shown = VisibleItems(*l.state);
      if (std::find(shown.begin(), shown.end(), l.state->firstVisible) == shown.end()) l.state->firstVisible = item;
    }
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  if (tell) NotifyTree(hwnd, TVN_ITEMEXPANDEDA, TVN_ITEMEXPANDEDW, action, nullptr, item);
  return true;
}

// Goes through the children before the item, so the parent hears of each descendant before its
// ancestor. The items still exist at this point, and each comes as itemOld, with the data the
// parent may want to free.
void DeleteNotify(HWND hwnd, Item *item) {
  for (auto &kid : item->kids) DeleteNotify(hwnd, kid.get());
  NotifyTree(hwnd, TVN_DELETEITEMA, TVN_DELETEITEMW, 0, item, nullptr);
}

// Takes an item and all its descendants out of the handle set and clears pointers to them. It
// reads the items, so it has to run before they are destroyed, and under the caller's lock.
void Forget(TreeState &s, Item *item) {
  for (auto &kid : item->kids) Forget(s, kid.get());
  s.items.erase(item);
  if (s.selected == item) s.selected = nullptr;
  if (s.firstVisible == item) s.firstVisible = nullptr;
}

// Works in three steps: check the handle, notify the parent without the lock, then remove the
// items under the lock. TVI_ROOT deletes all the items but keeps the root itself, and succeeds on
// an empty tree too.
bool Delete(HWND hwnd, HTREEITEM handle) {
  {
    Locked l(hwnd);
    if (!l.state || !Valid(*l.state, handle)) return false;
  }
  Item *item = handle == TVI_ROOT ? nullptr : handle;
  if (item) {
    DeleteNotify(hwnd, item);
  } else {
    std::vector<Item *> top;
    {
      Locked l(hwnd);
      for (auto &kid : l.state->root.kids) top.push_back(kid.get());
    }
    for (Item *kid : top) DeleteNotify(hwnd, kid);
  }
  {
    Locked l(hwnd);
    // Both the window's state and the item are checked again, since the parent ran its own code
    // during the notifications.
    if (!l.state) return false;
    TreeState &s = *l.state;
    if (!item) {
      for (auto &kid : s.root.kids) Forget(s, kid.get());
      s.root.kids.clear();
    } else if (Valid(s, item)) {
      Forget(s, item);
      auto &siblings = item->parent->kids;
      // Erasing the owning pointer destroys the item and its whole subtree, so item must not be
      // used after this.
      siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [&](const auto &k) { return k.get() == item; }),
                     siblings.end());
    }
    // Forget cleared the scroll position if it was among the deleted items. The tree then goes
    // back to its first top-level item.
    if (!s.firstVisible && !s.root.kids.empty()) s.firstVisible = s.root.kids.front().get();
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

// ---- Items from TVITEM ----

template <typename TvItem>
void Store(Item *item, const TvItem &tv, bool unicode) {
  // Only fields named in the mask are written, so TVM_SETITEM can change one and leave the others.
  // For the state, stateMask picks the bits as well: 0x0020 (expanded) with state 0x2000 and
  // stateMask 0xF000 becomes 0x2020.
  if (tv.mask & TVIF_TEXT) item->text = TextArg(tv.pszText, unicode);
  if (tv.mask & TVIF_IMAGE) item->image = tv.iImage;
  if (tv.mask & TVIF_SELECTEDIMAGE) item->selectedImage = tv.iSelectedImage;
  if (tv.mask & TVIF_PARAM) item->param = tv.lParam;
  if (tv.mask & TVIF_CHILDREN) item->children = tv.cChildren;
  // The selection is the control's to set (TVM_SELECTITEM).
  if (tv.mask & TVIF_STATE)
    item->state = (item->state & ~(tv.stateMask & ~TVIS_SELECTED)) | (tv.state & tv.stateMask & ~TVIS_SELECTED);
}

// Copies as much as fits and always ends it with a zero. room counts the terminator: "hello" with
// room 4 gives "hel". With no buffer or no room nothing is written.
void CopyText(const std::u16string &text, void *out, int room, bool unicode) {
  if (!out || room <= 0) return;
  if (unicode) {
    size_t n = std::min(text.size(), size_t(room - 1));
    std::copy_n(text.data(), n, static_cast<char16_t *>(out));
    static_cast<char16_t *>(out)[n] = 0;
  } else {
    std::string ansi = AnsiFromUtf16(text);
    size_t n = std::min(ansi.size(), size_t(room - 1));
    std::copy_n(ansi.data(), n, static_cast<char *>(out));
    static_cast<char *>(out)[n] = 0;
  }
}

template <typename TvItem>
void Fetch(const Item *item, TvItem *tv, bool unicode) {
  // Fills only the fields the caller's mask asks for and leaves the rest of the record alone. The
  // child count is reduced to 0 or 1: an item with two real children and a children value of 0
  // reports 1.
  if (tv->mask & TVIF_TEXT) CopyText(item->text, tv->pszText, tv->cchTextMax, unicode);
  if (tv->mask & TVIF_IMAGE) tv->iImage = item->image;
  if (tv->mask & TVIF_SELECTEDIMAGE) tv->iSelectedImage = item->selectedImage;
  if (tv->mask & TVIF_PARAM) tv->lParam = item->param;
  if (tv->mask & TVIF_STATE) tv->state = item->state & tv->stateMask;
  if (tv->mask & TVIF_CHILDREN)
    tv->cChildren = item->children == I_CHILDRENCALLBACK ? 1 : int(!item->kids.empty() || item->children);
}

// Makes an item from a TVINSERTSTRUCT and returns its handle, or null if the record is missing or
// the parent is unknown. A null hParent means the top level. The lock is held throughout, so no
// other thread sees an item that is in the tree but not in the handle set.
HTREEITEM Insert(HWND hwnd, const void *record, bool unicode) {
  if (!record) return nullptr;
  // The two forms differ only in the text pointer's type.
  auto *wide = static_cast<const TVINSERTSTRUCTW *>(record);
  Locked l(hwnd);
  if (!l.state) return nullptr;
  TreeState &s = *l.state;
  Item *parent = wide->hParent ? Valid(s, wide->hParent) : &s.root;
  if (!parent) return nullptr;
  auto item = std::make_unique<Item>();
  item->parent = parent;
  Store(item.get(), wide->item, unicode);
  item->state &= ~TVIS_SELECTED;
  // Kept because ownership moves into the parent's list below. The item's address stays the same
  // and becomes the handle.
  Item *made = item.get();
  // Scrolled to the top, the tree stays there whatever goes in above.
  std::vector<Item *> shown = VisibleItems(s);
  // Has to be worked out before the insertion, while the old first item is still at the front.
  bool atTop = shown.empty() || s.firstVisible == shown.front();
  auto &kids = parent->kids;
  HTREEITEM after = wide->hInsertAfter;
  // The default place is the end, which serves TVI_LAST, a null handle and a handle that is not a
  // child of this parent.
  size_t at = kids.size();
  if (after == TVI_FIRST) {
    at = 0;
  } else if (after == TVI_SORT) {
    // Passes all texts that sort before or equal to the new one, so an equal text goes after those
    // already there. Between "Apple" and "pear", "Orange" gets place 1. This relies on the
    // children being in order already, as the search stops at the first greater text.
    at = 0;
    while (at < kids.size() && CompareNoCase(kids[at]->text, made->text) <= 0) ++at;
  } else if (after && after != TVI_LAST) {
    for (size_t i = 0; i < kids.size(); ++i)
      if (kids[i].get() == after) at = i + 1;
  }
  kids.insert(kids.begin() + long(at), std::move(item));
  s.items.insert(made);
  if (atTop) s.firstVisible = VisibleItems(s).front();
  InvalidateRect(hwnd, nullptr, TRUE);
  return made;
}

// Answers TVM_GETNEXTITEM and the arrow keys; the caller holds the lock. An unknown handle becomes
// a null item, which every relation that starts from an item answers with null.
HTREEITEM Next(TreeState &s, UINT code, HTREEITEM handle) {
  Item *item = handle ? Valid(s, handle) : nullptr;
  auto siblingOf = [](Item *at, int step) -> Item * {
    if (!at || !at->parent) return nullptr;
    auto &kids = at->parent->kids;
    for (size_t i = 0; i < kids.size(); ++i)
      if (kids[i].get() == at) {
        long j = long(i) + step;
        return j >= 0 && j < long(kids.size()) ? kids[size_t(j)].get() : nullptr;
      }
    return nullptr;
  };
  std::vector<Item *> shown;
  switch (code) {
    case TVGN_ROOT:
      return s.root.kids.empty() ? nullptr : s.root.kids.front().get();
    case TVGN_CARET:
      return s.selected;
    case TVGN_FIRSTVISIBLE:
      return s.firstVisible;
    case TVGN_DROPHILITE:
      return nullptr;
    case TVGN_NEXT:
      return siblingOf(item, 1);
    case TVGN_PREVIOUS:
      return siblingOf(item, -1);
    case TVGN_PARENT:
      // A top-level item reports no parent, so the internal root never leaves the control as a
      // handle.
      return item && item->parent && item->parent != &s.root ? item->parent : nullptr;
    case TVGN_CHILD: {
      // No handle at all means the top level, but an unknown handle must not: that is why handle
      // is tested here and not item.
      Item *from = handle ? item : &s.root;
      return from && !from->kids.empty() ? from->kids.front().get() : nullptr;
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE:
    case TVGN_LASTVISIBLE: {
      // "Visible" here means under expanded parents only, in the window or not. An item hidden in
      // a collapsed branch is not found and has no neighbours.
      shown = VisibleItems(s);
      if (code == TVGN_LASTVISIBLE) return shown.empty() ? nullptr : shown.back();
      auto it = std::find(shown.begin(), shown.end(), item);
      if (it == shown.end()) return nullptr;
      if (code == TVGN_NEXTVISIBLE) return it + 1 == shown.end() ? nullptr : *(it + 1);
      return it == shown.begin() ? nullptr : *(it - 1);
    }
    default:
      return nullptr;
  }
}

// Expands the item's parents so it shows, and scrolls it into view.
void EnsureVisible(HWND hwnd, Item *item) {
  std::vector<Item *> parents;
  {
    Locked l(hwnd);
    if (!l.state || !Valid(*l.state, item)) return;
    for (Item *p = item->parent; p && p != &l.state->root; p = p->parent) parents.push_back(p);
  }
  // The list was collected from the bottom up, so it is walked backwards to expand the outermost
  // parent first. Parents already expanded are left as they are, without a notification.
  for (auto it = parents.rbegin(); it != parents.rend(); ++it) Expand(hwnd, *it, TVE_EXPAND, false);
  RECT c;
  GetClientRect(hwnd, &c);
  Locked l(hwnd);
  if (!l.state) return;
  // Only whole rows count, and at least one, even when the window is lower than a row.
  int rows = std::max(1, int(c.bottom / ItemHeight(hwnd, *l.state)));
  std::vector<Item *> shown = VisibleItems(*l.state);
  auto at = std::find(shown.begin(), shown.end(), item);
  auto top = std::find(shown.begin(), shown.end(), l.state->firstVisible);
  // The item is missing here if the parent refused an expansion or deleted it meanwhile. The
  // scroll position then stays.
  if (at == shown.end()) return;
  // Scrolls as little as needed. An item above becomes the top row; one below becomes the last
  // whole row: with 5 rows, the top at place 0 and the item at 7, the new top is 7 - 5 + 1 = 3.
  if (top == shown.end() || at < top)
    l.state->firstVisible = *at;
  else if (at - top >= rows)
    l.state->firstVisible = *(at - rows + 1);
}

// ---- Look ----

void DottedLine(HDC dc, int x0, int y0, int x1, int y1) {
  COLORREF color = GetSysColor(COLOR_BTNSHADOW);
  // Draws a horizontal or vertical line with both ends included. The dots depend on x + y, not on
  // the start, so lines that cross share one pattern: from (10,8) to (13,8) the pixels 10 and 12
  // are set.
  for (int x = x0, y = y0; x <= x1 && y <= y1; x += (x1 > x0), y += (y1 > y0)) {
    if (((x + y) & 1) == 0) SetPixel(dc, x, y, color);
    // For a single point neither coordinate advances, so without this the loop would never end.
    if (x0 == x1 && y0 == y1) break;
  }
}

void Paint(HWND hwnd, HDC dc) {
  Locked l(hwnd);
  if (!l.state) return;
  TreeState &s = *l.state;
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  RECT c;
  GetClientRect(hwnd, &c);
  FillSysColor(dc, c, COLOR_WINDOW);
  HGDIOBJ oldFont = SelectObject(dc, s.font ? static_cast<HGDIOBJ>(s.font) : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  int height = ItemHeight(hwnd, s);
  std::vector<Item *> shown = VisibleItems(s);
  auto top = std::find(shown.begin(), shown.end(), s.firstVisible);
  bool focused = GetFocus() == hwnd;
  int y = 0;
  // Starts at the first visible item and stops at the bottom edge; a row cut off by the edge is
  // still drawn.
  for (auto it = top; it != shown.end() && y < c.bottom; ++it, y += height) {
    Item *item = *it;
    RowLayout row = LayoutRow(hwnd, s, item);
    int mid = y + height / 2;
    bool hasKids = !item->kids.empty() || item->children != 0;
    if (style & TVS_HASLINES && row.button >= 0) {
      DottedLine(dc, row.button, mid, row.stateImage - 1, mid);
      bool last = item->parent->kids.back().get() == item;
      bool first = item->parent == &s.root && item->parent->kids.front().get() == item;
      // The vertical line joins the neighbours above and below. It starts at mid-row for the very
      // first top-level item and ends there for a last child, which gives the corner shape.
      DottedLine(dc, row.button, first ? mid : y, row.button, last ? mid : y + height - 1);
      // The lines of the parents that go on below.
      int x = row.button;
      // Goes up one level at a time, moving one indent to the left. An ancestor with later
      // siblings needs its line carried through this row. With an indent of 19 and a button at 48,
      // the parent's column is 29 and the grandparent's 10.
      for (Item *p = item->parent; p && p->parent; p = p->parent) {
        x -= s.indent;
        if (p->parent->kids.back().get() != p && x >= 0) DottedLine(dc, x, y, x, y + height - 1);
      }
    }
    if ((style & TVS_HASBUTTONS) && hasKids && row.button >= 0) {
      // A box of 9 by 9 pixels around the button's centre, as RECT's right and bottom are
      // exclusive. It is filled after the lines are drawn, so they do not show through the sign.
      RECT box{row.button - 4, mid - 4, row.button + 5, mid + 5};
      FillSysColor(dc, box, COLOR_WINDOW);
      FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
      RECT minus{row.button - 2, mid, row.button + 3, mid + 1};
      FillSysColor(dc, minus, COLOR_WINDOWTEXT);
      if (!Expanded(item)) {
        RECT plus{row.button, mid - 2, row.button + 1, mid + 3};
        FillSysColor(dc, plus, COLOR_WINDOWTEXT);
      }
    }
    int cx = 0, cy = 0;
    if (s.stateImages && (item->state & TVIS_STATEIMAGEMASK)) {
      ImageList_GetIconSize(s.stateImages, &cx, &cy);
      ImageList_Draw(s.stateImages, int((item->state & TVIS_STATEIMAGEMASK) >> 12), dc, row.stateImage, mid - cy / 2,
                     ILD_TRANSPARENT);
    }
    bool selected = item == s.selected;
    if (s.normal) {
      ImageList_GetIconSize(s.normal, &cx, &cy);
      ImageList_Draw(s.normal, selected ? item->selectedImage : item->image, dc, row.image, mid - cy / 2, ILD_TRANSPARENT);
    }
    // The label is 4 pixels wider than its text, 2 on each side. HitTest and TVM_GETITEMRECT add
    // the same 4, so a change here must be made there too.
    RECT text{row.text, y, row.text + TextWidth(hwnd, s, item->text) + 4, y + height};
    // Without the focus the selection is grey, and shows only with TVS_SHOWSELALWAYS.
    if (selected && (focused || (style & TVS_SHOWSELALWAYS))) {
      FillSysColor(dc, text, focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
      SetTextColor(dc, GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    } else {
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    }
    RECT label = text;
    label.left += 2;
    DrawTextWide(dc, item->text, &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, nullptr, nullptr);
    if (selected && focused) DrawFocusRect(dc, &text);
  }
  // The font belongs to the application or the system, so the device context gets its old one back
  // before it is released.
  SelectObject(dc, oldFont);
}

// What a point is on: the item and the part of its row.
HTREEITEM HitTest(HWND hwnd, POINT pt, UINT *flags) {
  Locked l(hwnd);
  *flags = TVHT_NOWHERE;
  if (!l.state) return nullptr;
  TreeState &s = *l.state;
  int height = ItemHeight(hwnd, s);
  std::vector<Item *> shown = VisibleItems(s);
  auto top = std::find(shown.begin(), shown.end(), s.firstVisible);
  // A negative y has to be refused before the division, which rounds toward zero: -5 / 16 is 0 and
  // would hit the top row.
  if (pt.y < 0 || top == shown.end()) return nullptr;
  // With the top row at place 3, a height of 16 and y = 40, the place is 3 + 2 = 5.
  long index = long(top - shown.begin()) + pt.y / height;
  if (index >= long(shown.size())) return nullptr;
  Item *item = shown[size_t(index)];
  RowLayout row = LayoutRow(hwnd, s, item);
  int right = row.text + TextWidth(hwnd, s, item->text) + 4;
  // The button is tested first because it lies inside the indent. The other parts follow from left
  // to right, so each test needs only its right edge, and a part of no width can never match.
  if (pt.x >= row.button - 4 && pt.x <= row.button + 5 && row.button >= 0)
    *flags = TVHT_ONITEMBUTTON;
  else if (pt.x < row.stateImage)
    *flags = TVHT_ONITEMINDENT;
  else if (pt.x < row.image)
    *flags = TVHT_ONITEMSTATEICON;
  else if (pt.x < row.text)
    *flags = TVHT_ONITEMICON;
  else if (pt.x < right)
    *flags = TVHT_ONITEMLABEL;
  else
    *flags = TVHT_ONITEMRIGHT;
  return item;
}

// A script's choice: the first item with the text, shown and selected as a click would.
bool ScriptSelect(HWND hwnd, int index, std::u16string_view text) {
  Item *found = nullptr;
  {
    Locked l(hwnd);
    if (!l.state) return false;
    std::vector<Item *> all;
    // Lists the whole tree in display order, collapsed branches included, using a stack instead of
    // recursion. Children are pushed in reverse so that the first one comes off first. If A has
    // the child A1 and is followed by B, index 1 is A1.
    std::vector<Item *> stack{&l.state->root};
    while (!stack.empty() && !found) {
      Item *at = stack.back();
      stack.pop_back();
      if (at != &l.state->root) all.push_back(at);
      for (auto it = at->kids.rbegin(); it != at->kids.rend(); ++it) stack.push_back(it->get());
    }
    // An index of 0 or more picks by place in that order, and the text is then ignored. A negative
    // index searches for an exact match of the text, case included.
    if (index >= 0)
      found = index < int(all.size()) ? all[size_t(index)] : nullptr;
    else
      for (Item *item : all)
        if (!found && item->text == text) found = item;
  }
  if (!found) return false;
  // Runs without the lock, as do the notifications of Select, which checks the item again before
  // selecting it.
  EnsureVisible(hwnd, found);
  return Select(hwnd, found, TVC_BYMOUSE);
}

LRESULT CALLBACK TreeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const bool unicode = msg == TVM_INSERTITEMW || msg == TVM_GETITEMW || msg == TVM_SETITEMW;
  switch (msg) {
    case WM_NCCREATE:
      // Made in the window's first message handled here, so the later ones find a state.
      States().Make(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_CREATE: {
      HWND parent = GetParent(hwnd);
      // Sent before the lock is taken, as the parent answers with its own code. An answer that is
      // neither NFR_ANSI nor NFR_UNICODE falls back on the kind of window the parent is; without a
      // parent the ANSI form is used.
      LRESULT format = parent ? SendMessageW(parent, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(hwnd), NF_QUERY) : 0;
      bool unicodeNotify = format == NFR_UNICODE || (format != NFR_ANSI && parent && IsWindowUnicode(parent));
      Locked l(hwnd);
      if (l.state) l.state->unicodeNotify = unicodeNotify;
      return 0;
    }
    case WM_NCDESTROY:
      // Must come before the state is dropped: it sends TVN_DELETEITEM for the remaining items,
      // the parent's chance to free their data.
      Delete(hwnd, TVI_ROOT);
      States().Drop(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_PAINT:
      return PaintControl(hwnd, wParam, [&](HDC dc) { Paint(hwnd, dc); });
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so erasing first would only cause flicker.
      return 1;
    case WM_SETFONT: {
      {
        Locked l(hwnd);
        if (l.state) l.state->font = reinterpret_cast<HFONT>(wParam);
      }
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_GETFONT: {
      Locked l(hwnd);
      return l.state ? reinterpret_cast<LRESULT>(l.state->font) : 0;
    }
    case WM_GETDLGCODE:
      // Without this a dialog would take the arrow keys to move the focus between its controls.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetFocus(hwnd);
      UINT flags;
      // The coordinates are signed 16-bit values, so they go through short to keep negative ones
      // negative.
      HTREEITEM item = HitTest(hwnd, POINT{short(LOWORD(lParam)), short(HIWORD(lParam))}, &flags);
      if (!item) return 0;
      if (flags & TVHT_ONITEMBUTTON) {
        Expand(hwnd, item, TVE_TOGGLE, true);
        return 0;
      }
      if ((flags & TVHT_ONITEMSTATEICON) && (GetWindowLongW(hwnd, GWL_STYLE) & TVS_CHECKBOXES)) {
        Locked l(hwnd);
        // Image 2 is the checked box and 1 the unchecked one. A click turns 2 into 1 and any other
        // value into 2.
        UINT image = (item->state & TVIS_STATEIMAGEMASK) >> 12;
        item->state = (item->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      // TVHT_ONITEM covers the image, the label and the state image, so a click on a check box
      // also selects. A click in the indent or right of the label does not, though the parent
      // still gets its click notification.
      if (flags & TVHT_ONITEM) Select(hwnd, item, TVC_BYMOUSE);
      NMHDR hdr{};
      SendNotify(hwnd, msg == WM_LBUTTONDOWN ? NM_CLICK : NM_DBLCLK, &hdr);
      // Expand checks the handle again, so an item deleted during the notifications above is
      // refused.
      if (msg == WM_LBUTTONDBLCLK && (flags & TVHT_ONITEM)) Expand(hwnd, item, TVE_TOGGLE, true);
      return 0;
    }
    case WM_KEYDOWN: {
      HTREEITEM selected, target = nullptr;
      {
        Locked l(hwnd);
        if (!l.state) return 0;
        selected = l.state->selected;
        if (!selected) {
          // With nothing selected, any key picks the first top-level item.
          target = Next(*l.state, TVGN_ROOT, nullptr);
        } else {
          switch (wParam) {
            case VK_UP:
              target = Next(*l.state, TVGN_PREVIOUSVISIBLE, selected);
              break;
            case VK_DOWN:
              target = Next(*l.state, TVGN_NEXTVISIBLE, selected);
              break;
            case VK_HOME:
              target = Next(*l.state, TVGN_ROOT, nullptr);
              break;
            case VK_END:
              target = Next(*l.state, TVGN_LASTVISIBLE, nullptr);
              break;
            case VK_LEFT:
              // A collapsed item passes the selection to its parent. An expanded one leaves target
              // empty, and is collapsed below once the lock is released.
              if (!Expanded(selected)) target = Next(*l.state, TVGN_PARENT, selected);
              break;
            case VK_RIGHT:
              if (Expanded(selected)) target = Next(*l.state, TVGN_CHILD, selected);
              break;
            default:
              break;
          }
        }
      }
      if (selected && wParam == VK_LEFT && Expanded(selected)) Expand(hwnd, selected, TVE_COLLAPSE, true);
      if (selected && wParam == VK_RIGHT && !Expanded(selected)) Expand(hwnd, selected, TVE_EXPAND, true);
      if (target) {
        EnsureVisible(hwnd, target);
        Select(hwnd, target, TVC_BYKEYBOARD);
      }
      return 0;
    }
    case TVM_INSERTITEMA:
    case TVM_INSERTITEMW:
      return reinterpret_cast<LRESULT>(Insert(hwnd, reinterpret_cast<const void *>(lParam), unicode));
    case TVM_DELETEITEM:
      // A null handle means the whole tree, the same as TVI_ROOT.
      return Delete(hwnd, lParam ? reinterpret_cast<HTREEITEM>(lParam) : TVI_ROOT);
    case TVM_EXPAND:
      return Expand(hwnd, reinterpret_cast<HTREEITEM>(lParam), UINT(wParam), false);
    case TVM_SELECTITEM: {
      HTREEITEM item = reinterpret_cast<HTREEITEM>(lParam);
      if (wParam == TVGN_CARET) {
        if (item) {
          Locked l(hwnd);
          // Valid accepts TVI_ROOT, but the root cannot be selected. A null item skips this check
          // and clears the selection.
          if (!l.state || !Valid(*l.state, item) || item == &l.state->root) return FALSE;
        }
        if (item) EnsureVisible(hwnd, item);
        return Select(hwnd, item, TVC_UNKNOWN);
      }
      if (wParam == TVGN_FIRSTVISIBLE) {
        // Expands the parents first, so that the item is among those shown when it becomes the top
        // row.
        EnsureVisible(hwnd, item);
        Locked l(hwnd);
        if (!l.state || !Valid(*l.state, item)) return FALSE;
        l.state->firstVisible = item;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
      }
      return wParam == TVGN_DROPHILITE;
    }
    case TVM_GETNEXTITEM: {
      Locked l(hwnd);
      return l.state ? reinterpret_cast<LRESULT>(Next(*l.state, UINT(wParam), reinterpret_cast<HTREEITEM>(lParam))) : 0;
    }
    case TVM_GETITEMA:
    case TVM_GETITEMW:
    case TVM_SETITEMA:
    case TVM_SETITEMW: {
      // TVITEMA and TVITEMW have the same layout and differ only in the type of pszText, so one
      // pointer serves all four messages and the unicode flag tells how to treat the text.
      auto *tv = reinterpret_cast<TVITEMW *>(lParam);
      {
        Locked l(hwnd);
        if (!l.state || !tv) return FALSE;
        Item *item = Valid(*l.state, tv->hItem);
        if (!item || item == &l.state->root) return FALSE;
        if (msg == TVM_GETITEMA || msg == TVM_GETITEMW) {
          Fetch(item, tv, unicode);
          return TRUE;
        }
        Store(item, *tv, unicode);
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TVM_GETITEMSTATE: {
      Locked l(hwnd);
      Item *item = l.state ? Valid(*l.state, reinterpret_cast<HTREEITEM>(wParam)) : nullptr;
      return item ? LRESULT(item->state & UINT(lParam)) : 0;
    }
    case TVM_GETITEMRECT: {
      auto *rect = reinterpret_cast<RECT *>(lParam);
      if (!rect) return FALSE;
      Locked l(hwnd);
      // The caller passes the handle in the first bytes of the RECT that receives the answer, so
      // it must be read before the rectangle is written.
      Item *item = l.state ? Valid(*l.state, *reinterpret_cast<HTREEITEM *>(rect)) : nullptr;
      if (!item || item == &l.state->root) return FALSE;
      int row = RowOf(*l.state, item);
      if (row < 0) return FALSE;
      int height = ItemHeight(hwnd, *l.state);
      RECT c;
      GetClientRect(hwnd, &c);
      // A nonzero wParam asks for the label alone, zero for the full row. Row 2 at a height of 16
      // reaches from 32 to 48.
      if (wParam) {
        RowLayout layout = LayoutRow(hwnd, *l.state, item);
        *rect = RECT{layout.text, row * height, layout.text + TextWidth(hwnd, *l.state, item->text) + 4, (row + 1) * height};
      } else {
        *rect = RECT{0, row * height, c.right, (row + 1) * height};
      }
      return TRUE;
    }
    case TVM_GETCOUNT: {
      Locked l(hwnd);
      return l.state ? LRESULT(l.state->items.size()) : 0;
    }
    case TVM_GETVISIBLECOUNT: {
      RECT c;
      GetClientRect(hwnd, &c);
      Locked l(hwnd);
      return l.state ? c.bottom / ItemHeight(hwnd, *l.state) : 0;
    }
    case TVM_GETINDENT: {
      Locked l(hwnd);
      return l.state ? l.state->indent : 0;
    }
    case TVM_SETINDENT: {
      Locked l(hwnd);
      // At least 4 pixels, so that the levels stay apart.
      if (l.state) l.state->indent = std::max(int(wParam), 4);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case TVM_SETITEMHEIGHT: {
      Locked l(hwnd);
      if (!l.state) return 0;
      // The height in effect is read before the change, as the message returns the previous one. A
      // value of -1 goes back to the automatic height; others below 1 become 1, since the height
      // is used as a divisor.
      int previous = ItemHeight(hwnd, *l.state);
      l.state->itemHeight = short(wParam) == -1 ? 0 : std::max(1, int(short(wParam)));
      InvalidateRect(hwnd, nullptr, TRUE);
      return previous;
    }
    case TVM_GETITEMHEIGHT: {
      Locked l(hwnd);
      return l.state ? ItemHeight(hwnd, *l.state) : 0;
    }
    case TVM_SETIMAGELIST:
    case TVM_GETIMAGELIST: {
      Locked l(hwnd);
      if (!l.state || (wParam != TVSIL_NORMAL && wParam != TVSIL_STATE)) return 0;
      // Both messages return the list held before the call, and only the setting one stores a new
      // one. The control keeps the handle without destroying it, so a replaced list is still the
      // application's to free.
      HIMAGELIST &slot = wParam == TVSIL_NORMAL ? l.state->normal : l.state->stateImages;
      HIMAGELIST previous = slot;
      if (msg == TVM_SETIMAGELIST) {
        slot = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return reinterpret_cast<LRESULT>(previous);
    }
    case TVM_HITTEST: {
      auto *info = reinterpret_cast<TVHITTESTINFO *>(lParam);
      if (!info) return 0;
      info->hItem = HitTest(hwnd, info->pt, &info->flags);
      return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_ENSUREVISIBLE:
      EnsureVisible(hwnd, reinterpret_cast<HTREEITEM>(lParam));
      // EnsureVisible changes the scroll position without repainting, so it is done here.
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TVM_SORTCHILDREN: {
      Locked l(hwnd);
      Item *item = l.state ? Valid(*l.state, lParam ? reinterpret_cast<HTREEITEM>(lParam) : TVI_ROOT) : nullptr;
      if (!item) return FALSE;
      // Sorts the direct children only. The sort is stable, so equal texts keep their order, and
      // it moves just the owning pointers: handles, the selection and the first visible item still
      // name the same items.
      std::stable_sort(item->kids.begin(), item->kids.end(),
                       [](const auto &a, const auto &b) { return CompareNoCase(a->text, b->text) < 0; });
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterTreeView(HINSTANCE module) {
  // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all; without it a double click would
  // come as two single ones.
  RegisterControlClass(module, WC_TREEVIEWW, TreeProc, CS_DBLCLKS);
  SetScriptSelector(WC_TREEVIEWW, ScriptSelect);
}

}  // namespace quiv::user
