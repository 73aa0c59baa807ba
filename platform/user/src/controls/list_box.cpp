// The list box class and the list of the combo box class, over one item
// list: strings (sorted or not) or item data, single or multiple
// selection; LBN_* and CBN_* notifications for what the user does.

#include <algorithm>
#include <cstring>

#include "quiv/kernel/unicode.h"
#include "quiv/user/controls.h"

namespace quiv::user {

namespace {

struct ListState {
  ItemList list;
  int top = 0;
  int itemHeight = 13;
  bool dropped = false;     // combo boxes
  int dropHeight = 0;       // the open list's height, for combo boxes
  HWND dropList = nullptr;  // the open list's window, made when it first drops
  bool scrollBar = false;   // made with WS_VSCROLL: the bar comes and goes with the items
  DWORD editSel = 0;
};

ControlStates<ListState> g_lists;

bool OwnerDrawWithoutStrings(DWORD style, bool combo) {
  DWORD ownerDraw = combo ? (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE) : (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
  DWORD hasStrings = combo ? CBS_HASSTRINGS : LBS_HASSTRINGS;
  return (style & ownerDraw) && !(style & hasStrings);
}

ListItem ItemFrom(LPARAM lParam, bool strings) {
  ListItem item;
  if (strings)
    item.text = lParam ? std::u16string(WideArg(reinterpret_cast<LPCWSTR>(lParam))) : std::u16string();
  else
    item.data = ULONG_PTR(lParam);
  return item;
}

LRESULT CopyText(const ListItem &item, LPARAM buffer, bool strings) {
  if (!buffer) return LB_ERR;
  if (!strings) {
    *reinterpret_cast<ULONG_PTR *>(buffer) = item.data;
    return sizeof(ULONG_PTR);
  }
  auto *out = reinterpret_cast<char16_t *>(buffer);
  memcpy(out, item.text.data(), item.text.size() * sizeof(char16_t));
  out[item.text.size()] = 0;
  return LRESULT(item.text.size());
}

// The messages list boxes and combo boxes share, under their own numbers.
struct Codes {
  UINT add, insert, del, reset, setCur, getCur, getText, getTextLen, count, select, find, findExact, getData, setData, setHeight,
      getHeight;
  LRESULT err;
};
constexpr Codes kListCodes = {
    LB_ADDSTRING,   LB_INSERTSTRING, LB_DELETESTRING,  LB_RESETCONTENT,  LB_SETCURSEL,  LB_GETCURSEL,
    LB_GETTEXT,     LB_GETTEXTLEN,   LB_GETCOUNT,      LB_SELECTSTRING,  LB_FINDSTRING, LB_FINDSTRINGEXACT,
    LB_GETITEMDATA, LB_SETITEMDATA,  LB_SETITEMHEIGHT, LB_GETITEMHEIGHT, LB_ERR};
constexpr Codes kComboCodes = {
    CB_ADDSTRING,   CB_INSERTSTRING, CB_DELETESTRING,  CB_RESETCONTENT,  CB_SETCURSEL,  CB_GETCURSEL,
    CB_GETLBTEXT,   CB_GETLBTEXTLEN, CB_GETCOUNT,      CB_SELECTSTRING,  CB_FINDSTRING, CB_FINDSTRINGEXACT,
    CB_GETITEMDATA, CB_SETITEMDATA,  CB_SETITEMHEIGHT, CB_GETITEMHEIGHT, CB_ERR};

void DeleteNotice(HWND hwnd, const ListItem &item, int index, bool combo) {
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  DWORD ownerDraw = combo ? (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE) : (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
  if (!(style & ownerDraw)) return;
  struct {
    UINT CtlType, CtlID, itemID;
    HWND hwndItem;
    ULONG_PTR itemData;
  } dis{UINT(combo ? ODT_COMBOBOX : ODT_LISTBOX), UINT(GetDlgCtrlID(hwnd)), UINT(index), hwnd, item.data};
  SendMessageW(GetParent(hwnd), WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// A variable-height owner-drawn item asks its parent how tall it is
// when it comes into the list.
void MeasureItem(HWND hwnd, ListState &s, bool combo, int index) {
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = combo ? ODT_COMBOBOX : ODT_LISTBOX;
  mis.CtlID = UINT(GetDlgCtrlID(hwnd));
  mis.itemID = UINT(index);
  RECT client;
  GetClientRect(hwnd, &client);
  mis.itemWidth = UINT(client.right - client.left);
  mis.itemHeight = UINT(s.itemHeight);
  mis.itemData = s.list.items[size_t(index)].data;
  SendMessageW(GetParent(hwnd), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  if (s.list.Valid(index))
    s.list.items[size_t(index)].height = mis.itemHeight > 0 && mis.itemHeight < 256 ? int(mis.itemHeight) : s.itemHeight;
}

// The messages of the item list; false when msg is none of them.
bool ListMessage(HWND hwnd, ListState &s, const Codes &c, bool combo, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *out) {
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  bool strings = !OwnerDrawWithoutStrings(style, combo);
  ItemList &list = s.list;
  int index = int(wParam);
  bool variable = (style & (combo ? DWORD(CBS_OWNERDRAWVARIABLE) : DWORD(LBS_OWNERDRAWVARIABLE))) != 0;
  if (msg == c.add || msg == c.insert) {
    int at = msg == c.add ? list.Add(ItemFrom(lParam, strings)) : list.Insert(index, ItemFrom(lParam, strings));
    *out = at < 0 ? c.err : at;
    if (variable && list.Valid(at)) MeasureItem(hwnd, s, combo, at);
  } else if (msg == c.del) {
    if (!list.Valid(index)) return *out = c.err, true;
    ListItem gone = list.items[size_t(index)];
    *out = list.Delete(index);
    DeleteNotice(hwnd, gone, index, combo);
  } else if (msg == c.reset) {
    std::vector<ListItem> gone = std::move(list.items);
    list.items.clear();
    list.current = -1;
    for (size_t i = 0; i < gone.size(); ++i) DeleteNotice(hwnd, gone[i], int(i), combo);
    *out = 0;
    if (combo) {
      WindowRef w = FindWindowRef(hwnd);
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      if (w) w->text.clear();
    }
  } else if (msg == c.setCur) {
    if (index != -1 && !list.Valid(index)) {
      list.current = -1;
      *out = c.err;
    } else {
      list.current = index;
      for (size_t i = 0; i < list.items.size(); ++i) list.items[i].selected = int(i) == index;
      *out = index == -1 ? c.err : index;
    }
    if (combo) {
      WindowRef w = FindWindowRef(hwnd);
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      if (w) w->text = list.Valid(list.current) ? list.items[size_t(list.current)].text : std::u16string();
    }
  } else if (msg == c.getCur) {
    *out = list.current;
  } else if (msg == c.getText) {
    *out = list.Valid(index) ? CopyText(list.items[size_t(index)], lParam, strings) : c.err;
  } else if (msg == c.getTextLen) {
    *out = list.Valid(index) ? (strings ? LRESULT(list.items[size_t(index)].text.size()) : LRESULT(sizeof(ULONG_PTR))) : c.err;
  } else if (msg == c.count) {
    *out = LRESULT(list.items.size());
  } else if (msg == c.find || msg == c.findExact || msg == c.select) {
    std::u16string key(lParam ? WideArg(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string_view());
    int found = strings ? list.Find(key, index, msg == c.findExact) : -1;
    if (!strings)
      for (size_t i = 0; i < list.items.size() && found < 0; ++i)
        if (list.items[i].data == ULONG_PTR(lParam)) found = int(i);
    if (msg == c.select && found >= 0) ListMessage(hwnd, s, c, combo, c.setCur, WPARAM(found), 0, out);
    *out = found < 0 ? c.err : found;
  } else if (msg == c.getData) {
    *out = list.Valid(index) ? LRESULT(list.items[size_t(index)].data) : c.err;
  } else if (msg == c.setData) {
    if (!list.Valid(index)) return *out = c.err, true;
    list.items[size_t(index)].data = ULONG_PTR(lParam);
    *out = TRUE;
  } else if (msg == c.setHeight) {
    // A variable-height list's items have heights of their own.
    if (variable && !list.Valid(index)) return *out = c.err, true;
    (variable ? list.items[size_t(index)].height : s.itemHeight) = int(LOWORD(lParam));
    *out = 0;
  } else if (msg == c.getHeight) {
    if (variable && !list.Valid(index)) return *out = c.err, true;
    *out = variable && list.items[size_t(index)].height ? list.items[size_t(index)].height : s.itemHeight;
  } else {
    return false;
  }
  return true;
}

LRESULT FontMessage(HWND hwnd, ListState *s, UINT msg, WPARAM wParam, LPARAM lParam) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return 0;
  if (msg == WM_GETFONT) return reinterpret_cast<LRESULT>(w->font);
  w->font = reinterpret_cast<HFONT>(wParam);
  // Items are as tall as the font's lines, and no less than the classic 13.
  if (s && w->font) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, w->font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    s->itemHeight = std::max<int>(13, tm.tmHeight);
  }
  if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

// An owner-drawn list asks its parent once how tall its items are (a
// variable-height one asks again for each item as it comes).
void MeasureItems(HWND hwnd, ListState &s, bool combo) {
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  DWORD ownerDraw = combo ? (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE) : (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
  if (!(style & ownerDraw)) return;
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = combo ? ODT_COMBOBOX : ODT_LISTBOX;
  mis.CtlID = UINT(GetDlgCtrlID(hwnd));
  RECT client;
  GetClientRect(hwnd, &client);
  mis.itemWidth = UINT(client.right - client.left);
  mis.itemHeight = UINT(s.itemHeight);
  SendMessageW(GetParent(hwnd), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  if (mis.itemHeight > 0 && mis.itemHeight < 256) s.itemHeight = int(mis.itemHeight);
}

int HeightOf(const ListState &s, int index) {
  int own = s.list.Valid(index) ? s.list.items[size_t(index)].height : 0;
  return std::max(1, own ? own : s.itemHeight);
}

// How many items from the top fit in the window (at least one).
int VisibleItems(HWND hwnd, const ListState &s) {
  RECT client;
  GetClientRect(hwnd, &client);
  int room = int(client.bottom - client.top), count = 0;
  for (int i = std::max(0, s.top); i < int(s.list.items.size()) && room >= HeightOf(s, i); ++i, ++count) room -= HeightOf(s, i);
  // Past the items, the rest of the window counts in whole list heights.
  if (s.top + count >= int(s.list.items.size())) count += room / std::max(1, s.itemHeight);
  return std::max(1, count);
}

// The item under a client y (the top item's at 0), or past the items.
int ItemAt(const ListState &s, int y) {
  int index = std::max(0, s.top);
  for (int at = 0; index < int(s.list.items.size()); ++index) {
    at += HeightOf(s, index);
    if (y < at) return index;
  }
  return index;
}

// Where an item lies in the client area (above it when scrolled off).
int ItemTop(const ListState &s, int index) {
  int y = 0;
  for (int i = s.top; i < index; ++i) y += HeightOf(s, i);
  for (int i = index; i < s.top; ++i) y -= HeightOf(s, i);
  return y;
}

// The list's scroll bar follows its items, and the top item stays in range.
void FitScrollBar(HWND hwnd, ListState &s) {
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  int count = int(s.list.items.size()), page = VisibleItems(hwnd, s);
  s.top = std::clamp(s.top, 0, std::max(0, count - page));
  if (!s.scrollBar) return;
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, count - 1), UINT(page), s.top, 0};
  if (style & LBS_DISABLENOSCROLL) info.fMask |= SIF_DISABLENOSCROLL;
  SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
}

void EnsureVisible(HWND hwnd, ListState &s, int index) {
  if (index < s.top) {
    s.top = index;
    return;
  }
  if (s.list.Valid(index) && s.list.items[size_t(index)].height) {
    // Items of their own heights: down until the item's bottom shows.
    RECT client;
    GetClientRect(hwnd, &client);
    while (s.top < index && ItemTop(s, index) + HeightOf(s, index) > client.bottom - client.top) ++s.top;
    return;
  }
  int page = VisibleItems(hwnd, s);
  if (index >= s.top + page) s.top = index - page + 1;
}

// What the list's scroll bar asks for (WM_VSCROLL); `window` shows the items.
void ScrollList(HWND window, ListState &s, WPARAM wParam) {
  int page = VisibleItems(window, s), top = s.top;
  switch (LOWORD(wParam)) {
    case SB_LINEUP:
      --top;
      break;
    case SB_LINEDOWN:
      ++top;
      break;
    case SB_PAGEUP:
      top -= page;
      break;
    case SB_PAGEDOWN:
      top += page;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      top = short(HIWORD(wParam));
      break;
    case SB_TOP:
      top = 0;
      break;
    case SB_BOTTOM:
      top = int(s.list.items.size());
      break;
    default:
      return;
  }
  s.top = top;
  FitScrollBar(window, s);
  InvalidateRect(window, nullptr, TRUE);
}

}  // namespace

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListState *s = g_lists.Get(hwnd);
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  bool multiple = (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  LRESULT out = 0;
  switch (msg) {
    case WM_NCCREATE:
      s = g_lists.Make(hwnd);
      s->list.sorted = (style & LBS_SORT) != 0;
      s->list.hasStrings = !OwnerDrawWithoutStrings(style, false);
      s->scrollBar = (style & WS_VSCROLL) != 0;
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_CREATE:
      if (s) MeasureItems(hwnd, *s, false);
      return 0;
    case WM_NCDESTROY:
      g_lists.Drop(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc && s) PaintListBox(hwnd, dc, s->list, s->top, s->itemHeight, GetFocus() == hwnd);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ENABLE:
    case WM_SIZE:
      if (s) FitScrollBar(hwnd, *s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_VSCROLL:
      if (s) ScrollList(hwnd, *s, wParam);
      return 0;
    case LB_GETITEMRECT: {
      if (!s || !lParam || !s->list.Valid(int(wParam))) return LB_ERR;
      RECT client;
      GetClientRect(hwnd, &client);
      int top = ItemTop(*s, int(wParam));
      *reinterpret_cast<RECT *>(lParam) = RECT{client.left, top, client.right, top + HeightOf(*s, int(wParam))};
      return 1;
    }
    case LB_SETSEL: {
      if (!s || !multiple) return LB_ERR;
      InvalidateRect(hwnd, nullptr, TRUE);
      int index = int(lParam);
      if (index == -1) {
        for (ListItem &item : s->list.items) item.selected = wParam != 0;
        return 0;
      }
      if (!s->list.Valid(index)) return LB_ERR;
      s->list.items[size_t(index)].selected = wParam != 0;
      return 0;
    }
    case LB_GETSEL:
      if (!s || !s->list.Valid(int(wParam))) return LB_ERR;
      return s->list.items[wParam].selected ? 1 : 0;
    case LB_GETSELCOUNT: {
      if (!s || !multiple) return LB_ERR;
      int n = 0;
      for (const ListItem &item : s->list.items) n += item.selected;
      return n;
    }
    case LB_GETSELITEMS: {
      if (!s || !multiple || !lParam) return LB_ERR;
      int n = 0;
      for (size_t i = 0; i < s->list.items.size() && n < int(wParam); ++i)
        if (s->list.items[i].selected) reinterpret_cast<int *>(lParam)[n++] = int(i);
      return n;
    }
    case LB_GETTOPINDEX:
      return s ? s->top : 0;
    case LB_SETTOPINDEX:
      if (!s || !s->list.Valid(int(wParam))) return LB_ERR;
      s->top = int(wParam);
      FitScrollBar(hwnd, *s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!s) return 0;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      int index = ItemAt(*s, short(HIWORD(lParam)));
      if (!s->list.Valid(index)) return 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      if (multiple) {
        s->list.items[size_t(index)].selected = !s->list.items[size_t(index)].selected;
        s->list.current = index;
      } else {
        SendMessageW(hwnd, LB_SETCURSEL, WPARAM(index), 0);
      }
      if (style & LBS_NOTIFY) NotifyParent(hwnd, msg == WM_LBUTTONDBLCLK ? LBN_DBLCLK : LBN_SELCHANGE);
      return 0;
    }
    case WM_KEYDOWN: {
      if (!s || s->list.items.empty() || (wParam != VK_UP && wParam != VK_DOWN)) return 0;
      int index = s->list.current + (wParam == VK_DOWN ? 1 : -1);
      index = std::clamp(index, 0, int(s->list.items.size()) - 1);
      SendMessageW(hwnd, LB_SETCURSEL, WPARAM(index), 0);
      EnsureVisible(hwnd, *s, index);
      FitScrollBar(hwnd, *s);
      if (style & LBS_NOTIFY) NotifyParent(hwnd, LBN_SELCHANGE);
      return 0;
    }
    case WM_SETFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);
      if (style & LBS_NOTIFY) NotifyParent(hwnd, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);
      if (style & LBS_NOTIFY) NotifyParent(hwnd, LBN_KILLFOCUS);
      return 0;
    case WM_SETFONT:
    case WM_GETFONT:
      return FontMessage(hwnd, s, msg, wParam, lParam);
    default:
      if (s && ListMessage(hwnd, *s, kListCodes, false, msg, wParam, lParam, &out)) {
        if (msg != LB_GETCURSEL && msg != LB_GETTEXT && msg != LB_GETTEXTLEN && msg != LB_GETCOUNT && msg != LB_GETITEMDATA &&
            msg != LB_GETITEMHEIGHT && msg != LB_FINDSTRING && msg != LB_FINDSTRINGEXACT) {
          if (msg == LB_SETCURSEL && s->list.Valid(int(wParam))) EnsureVisible(hwnd, *s, int(wParam));
          FitScrollBar(hwnd, *s);
          InvalidateRect(hwnd, nullptr, TRUE);
        }
        return out;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

namespace {

HWND ComboOfList(HWND list) { return reinterpret_cast<HWND>(GetWindowLongPtrW(list, 0)); }

// A combo box's list dropped down: a "ComboLBox" popup under the field,
// as wide as the box, as tall as its items need up to the height the box
// was made with (whole items unless CBS_NOINTEGRALHEIGHT), above the
// field when the screen has no room below; the selection in sight.
void DropList(HWND combo, ListState &s) {
  DWORD style = DWORD(GetWindowLongW(combo, GWL_STYLE));
  RECT r;
  GetWindowRect(combo, &r);
  int itemHeight = std::max(1, s.itemHeight);
  int count = std::max(1, int(s.list.items.size()));
  int room = std::max(itemHeight, s.dropHeight - int(r.bottom - r.top) - 2);
  int fit = std::max(1, room / itemHeight);
  int height = count > fit ? ((style & CBS_NOINTEGRALHEIGHT) ? room : fit * itemHeight) : count * itemHeight;
  height += 2;  // the border
  if (!s.dropList) {
    s.dropList = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, u"ComboLBox", nullptr,
                                 WS_POPUP | WS_BORDER | WS_CLIPSIBLINGS | WS_VSCROLL, 0, 0, 0, 0, TopLevel(combo), nullptr,
                                 nullptr, nullptr);
    if (!s.dropList) return;
    SetWindowLongPtrW(s.dropList, 0, reinterpret_cast<LONG_PTR>(combo));
  }
  int y = r.bottom + height > GetSystemMetrics(SM_CYSCREEN) ? r.top - height : r.bottom;
  SetWindowPos(s.dropList, HWND_TOP, r.left, y, r.right - r.left, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  s.scrollBar = true;
  s.top = 0;
  if (s.list.Valid(s.list.current)) EnsureVisible(s.dropList, s, s.list.current);
  FitScrollBar(s.dropList, s);
  InvalidateRect(s.dropList, nullptr, TRUE);
}

// The open list closed: `ending` (CBN_SELENDOK or CBN_SELENDCANCEL, 0 for
// none) first, CBN_CLOSEUP after.
void CloseList(HWND combo, ListState &s, UINT ending) {
  if (!s.dropped) return;
  if (ending) NotifyParent(combo, ending);
  s.dropped = false;
  if (s.dropList) ShowWindow(s.dropList, SW_HIDE);
  InvalidateRect(combo, nullptr, TRUE);
  NotifyParent(combo, CBN_CLOSEUP);
}

// The list moved on while open: the new selection in sight.
void ShowSelection(ListState &s) {
  if (!s.dropped || !s.dropList) return;
  if (s.list.Valid(s.list.current)) EnsureVisible(s.dropList, s, s.list.current);
  FitScrollBar(s.dropList, s);
  InvalidateRect(s.dropList, nullptr, TRUE);
}

}  // namespace

LRESULT CALLBACK ComboListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND combo = ComboOfList(hwnd);
  ListState *s = combo ? g_lists.Get(combo) : nullptr;
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc && s) {
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(dc, &client, ControlColor(combo, dc, WM_CTLCOLORLISTBOX));
        HGDIOBJ oldFont = SelectControlFont(combo, dc);
        int mode = SetBkMode(dc, TRANSPARENT);
        PaintListItems(combo, dc, s->list, client, s->top, s->itemHeight, false, true);
        SetBkMode(dc, mode);
        SelectObject(dc, oldFont);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_VSCROLL:
      if (s) ScrollList(hwnd, *s, wParam);
      return 0;
    case WM_LBUTTONUP: {
      // A click on an item chooses it, in the oracle's order.
      if (!s || !s->dropped) return 0;
      int index = ItemAt(*s, short(HIWORD(lParam)));
      if (!s->list.Valid(index)) return 0;
      SendMessageW(combo, CB_SETCURSEL, WPARAM(index), 0);
      CloseList(combo, *s, CBN_SELENDOK);
      NotifyParent(combo, CBN_SELCHANGE);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListState *s = g_lists.Get(hwnd);
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  DWORD kind = style & 3;
  LRESULT out = 0;
  switch (msg) {
    case WM_NCCREATE:
      s = g_lists.Make(hwnd);
      s->list.sorted = (style & CBS_SORT) != 0;
      s->list.hasStrings = !OwnerDrawWithoutStrings(style, true);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_CREATE: {
      if (!s) return 0;
      MeasureItems(hwnd, *s, true);
      // A combo box with a list that drops down is as tall as its field;
      // the height it was made with is the open list's.
      RECT r;
      GetWindowRect(hwnd, &r);
      s->dropHeight = r.bottom - r.top;
      if (kind != CBS_SIMPLE)
        SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, ComboFieldHeight(hwnd, s->itemHeight),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_NCDESTROY:
      if (s && s->dropList) DestroyWindow(s->dropList);
      g_lists.Drop(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND:
      return 1;  // the field is painted whole
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
      // A combo box draws its own edge; its scroll bar styles are its list's.
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc && s) PaintComboBox(hwnd, dc, s->list, s->itemHeight, GetFocus() == hwnd, s->dropped);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETTEXT: {
      // A drop-down list shows only its items' texts.
      if (kind == CBS_DROPDOWNLIST) return CB_ERR;
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_GETDLGCODE:
      // An open list takes Enter and Esc from the dialog.
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (s && s->dropped ? DLGC_WANTMESSAGE : 0);
    case CB_SHOWDROPDOWN:
      if (!s || kind == CBS_SIMPLE || s->dropped == (wParam != 0)) return TRUE;
      if (!wParam) {
        CloseList(hwnd, *s, CBN_SELENDCANCEL);
        return TRUE;
      }
      // The owner may fill the list on CBN_DROPDOWN, before it shows.
      NotifyParent(hwnd, CBN_DROPDOWN);
      s->dropped = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      DropList(hwnd, *s);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return s && s->dropped;
    case CB_GETDROPPEDCONTROLRECT: {
      if (!lParam) return CB_ERR;
      RECT r;
      GetWindowRect(hwnd, &r);
      if (s && kind != CBS_SIMPLE && s->dropHeight > 0) r.bottom = r.top + s->dropHeight;
      *reinterpret_cast<RECT *>(lParam) = r;
      return TRUE;
    }
    case CB_LIMITTEXT:
      return TRUE;
    case CB_GETEDITSEL:
      return s ? LRESULT(s->editSel) : 0;
    case CB_SETEDITSEL:
      if (kind == CBS_DROPDOWNLIST) return CB_ERR;
      if (s) s->editSel = DWORD(lParam);
      return TRUE;
    case WM_LBUTTONDOWN:
      // A click on the box opens or closes the list.
      if (!s) return 0;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      SendMessageW(hwnd, CB_SHOWDROPDOWN, !s->dropped, 0);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt and an arrow opens or closes the list, as F4 does.
      if (s && kind != CBS_SIMPLE && (wParam == VK_UP || wParam == VK_DOWN)) {
        SendMessageW(hwnd, CB_SHOWDROPDOWN, !s->dropped, 0);
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_KEYDOWN: {
      if (!s) return 0;
      if (wParam == VK_F4 && kind != CBS_SIMPLE) {
        SendMessageW(hwnd, CB_SHOWDROPDOWN, !s->dropped, 0);
        return 0;
      }
      if (s->dropped && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        CloseList(hwnd, *s, wParam == VK_RETURN ? CBN_SELENDOK : CBN_SELENDCANCEL);
        return 0;
      }
      if (s->list.items.empty() || (wParam != VK_UP && wParam != VK_DOWN)) return 0;
      int index = std::clamp(s->list.current + (wParam == VK_DOWN ? 1 : -1), 0, int(s->list.items.size()) - 1);
      if (index == s->list.current) return 0;
      SendMessageW(hwnd, CB_SETCURSEL, WPARAM(index), 0);
      // With the list closed the choice is final at once.
      if (!s->dropped) NotifyParent(hwnd, CBN_SELENDOK);
      NotifyParent(hwnd, CBN_SELCHANGE);
      return 0;
    }
    case WM_SETFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyParent(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (s && s->dropped)
        CloseList(hwnd, *s, CBN_SELENDCANCEL);
      else
        NotifyParent(hwnd, CBN_SELENDCANCEL);
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyParent(hwnd, CBN_KILLFOCUS);
      return 0;
    case WM_SETFONT:
    case WM_GETFONT:
      return FontMessage(hwnd, s, msg, wParam, lParam);
    default:
      if (s && ListMessage(hwnd, *s, kComboCodes, true, msg, wParam, lParam, &out)) {
        InvalidateRect(hwnd, nullptr, TRUE);
        ShowSelection(*s);
        return out;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// The user picks an item of a combo box's open list: what a script's
// "select" does.
QUIV_INTERNAL void ChooseComboItem(HWND hwnd, int index);
void ChooseComboItem(HWND hwnd, int index) {
  SendMessageW(hwnd, CB_SHOWDROPDOWN, TRUE, 0);
  SendMessageW(hwnd, CB_SETCURSEL, WPARAM(index), 0);
  NotifyParent(hwnd, CBN_SELCHANGE);
  if (ListState *s = g_lists.Get(hwnd)) CloseList(hwnd, *s, CBN_SELENDOK);
}

std::string ListStateJson(HWND hwnd) {
  ListState *s = g_lists.Get(hwnd);
  if (!s) return {};
  return "selected:" + std::to_string(s->list.current);
}

}  // namespace quiv::user
