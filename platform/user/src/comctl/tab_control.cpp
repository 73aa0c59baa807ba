// The tab control (SysTabControl32): items with text, image and data, the
// current tab chosen by a click or the arrow keys (TCN_SELCHANGING, which
// the parent may refuse, then TCN_SELCHANGE), or by TCM_SETCURSEL without
// notifications; the display area inside the tabs (TCM_ADJUSTRECT) and the
// classic look: raised tabs in one row over a raised body, the current tab
// two pixels larger and joined to the body.

#include <algorithm>
#include <climits>
#include <vector>

#include "quiv/user/comctl.h"
#include "quiv/user/controls.h"
#include "quiv/user/drawing.h"
#include "quiv/user/menus.h"

namespace quiv::user {

namespace {

// Image index -1 stands for no image. The state bits change under a mask in Store, so separate
// callers can each own some of them.
struct TabItem {
  std::u16string text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
};

// The item order is the order on screen, and both indexes point into it. An index of -1 means no
// such tab, so whatever inserts or erases items must adjust them under the same lock.
struct TabState {
  std::vector<TabItem> items;
  int current = -1;
  int focus = -1;
  HFONT font = nullptr;
};

// The table is allocated once and not freed, so no static destructor takes it away from a window
// still alive at exit.
ControlStates<TabState> &States() {
  static auto *states = new ControlStates<TabState>;
  return *states;
}

// Measured on the oracle with the 8-point dialog font: tabs 17 pixels
// high, at least 54 wide, the row 2 pixels in from the corner.
constexpr int kMargin = 2;
// A floor for short labels: a text 30 pixels wide would need 30 + 12 + 6 = 48 and gets 54, while
// one of 60 pixels gets 78.
constexpr int kMinWidth = 54;
constexpr int kPaddingX = 6;

// DT_CALCRECT makes the draw call grow the rectangle without painting, so the width comes from the
// same routine that Paint uses. A null font means the stock GUI font, as in Paint, and the old
// font goes back before the DC is released.
int TextWidth(HWND hwnd, HFONT font, const std::u16string &text) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  RECT r{0, 0, 0, 0};
  DrawTextWide(dc, text, &r, DT_SINGLELINE | DT_CALCRECT, nullptr, nullptr);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return r.right - r.left;
}

// The height follows the font: four pixels above tmHeight, so a font 13 pixels high gives the row
// of 17. Layout, Paint and TCM_ADJUSTRECT share this figure and must go on agreeing on it.
int RowHeight(HWND hwnd, HFONT font) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return tm.tmHeight + 4;
}

// Every item's rectangle, in one row from the left.
std::vector<RECT> Layout(HWND hwnd, const TabState &s) {
  std::vector<RECT> rects;
  int x = kMargin, h = RowHeight(hwnd, s.font);
  for (const TabItem &item : s.items) {
    int w = std::max(kMinWidth, TextWidth(hwnd, s.font, item.text) + 2 * kPaddingX + 6);
    rects.push_back(RECT{x, kMargin, x + w, kMargin + h});
    // Tabs touch without a gap. With two short labels the first runs from x = 2 to 56 and the
    // second from 56 to 110.
    x += w;
  }
  return rects;
}

// Gives a copy taken under the lock, so callers can measure, draw or send messages without holding
// it. A window with no state yields the default: no items and no current tab. The copy can be out
// of date after a message has been sent.
TabState Snapshot(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  TabState *s = States().Get(hwnd);
  return s ? *s : TabState();
}

// Tests the plain row rectangles, not the enlarged shape Paint gives the current tab. PtInRect
// leaves out the right and bottom edges, so a point on the border of two tabs belongs to the right
// one.
int HitTest(HWND hwnd, POINT pt) {
  std::vector<RECT> rects = Layout(hwnd, Snapshot(hwnd));
  for (size_t i = 0; i < rects.size(); ++i)
    if (PtInRect(&rects[i], pt)) return int(i);
  return -1;
}

// A user's choice of tab: the parent may refuse it.
bool Choose(HWND hwnd, int index) {
  TabState s = Snapshot(hwnd);
  // Callers may pass an index they have not checked, such as the -1 ScriptSelect keeps when no
  // label matches.
  if (index < 0 || index >= int(s.items.size())) return false;
  // Choosing the tab that is already current succeeds without notifying the parent.
  if (index == s.current) return true;
  NMHDR hdr{};
  // A nonzero answer from the parent is a refusal. The lock is not held here, because the parent's
  // handler may send messages back to this control.
  if (SendNotify(hwnd, TCN_SELCHANGING, &hdr)) return false;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    if (TabState *state = States().Get(hwnd)) {
      // The index is checked again because the parent may have deleted tabs while it handled
      // TCN_SELCHANGING.
      if (index >= int(state->items.size())) return false;
      state->current = state->focus = index;
    }
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  // Sent after the new index is stored and the lock released, so a parent that asks TCM_GETCURSEL
  // in its handler gets the new tab.
  SendNotify(hwnd, TCN_SELCHANGE, &hdr);
  return true;
}

// Selects by index, or by label when the index is negative. The label may be given as stored or as
// ShownMenuText turns it out, and the first match wins. The change goes through Choose, so the
// parent is notified and may refuse it just as with a click.
bool ScriptSelect(HWND hwnd, int index, std::u16string_view text) {
  if (index < 0) {
    TabState s = Snapshot(hwnd);
    for (size_t i = 0; i < s.items.size() && index < 0; ++i)
      if (s.items[i].text == text || ShownMenuText(s.items[i].text) == text) index = int(i);
  }
  return Choose(hwnd, index);
}

// Works from one snapshot, so the rectangles and the items they are drawn for have the same count
// even if a tab is added meanwhile. The body goes down before the tabs, so that the current tab
// can cover part of its upper edge.
void Paint(HWND hwnd, HDC dc) {
  TabState s = Snapshot(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  FillSysColor(dc, client, COLOR_BTNFACE);
  std::vector<RECT> rects = Layout(hwnd, s);
  int rowBottom = kMargin + RowHeight(hwnd, s.font);
  RECT body{client.left, rowBottom, client.right, client.bottom};
  DrawEdge(dc, &body, EDGE_RAISED, BF_RECT | BF_SOFT);
  // The old font, background mode and text colour are kept and put back at the end, so the DC
  // returns to its owner as it came.
  HGDIOBJ oldFont = SelectObject(dc, s.font ? static_cast<HGDIOBJ>(s.font) : GetStockObject(DEFAULT_GUI_FONT));
  int mode = SetBkMode(dc, TRANSPARENT);
  COLORREF color = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  for (size_t i = 0; i < rects.size(); ++i) {
    RECT r = rects[i];
    bool current = int(i) == s.current;
    // A tab at {2, 2, 56, 19} becomes {0, 0, 58, 20}. The extra row at the bottom, y = 19, paints
    // over the top edge of the body and so joins the two.
    if (current) InflateRect(&r, 2, 0), r.top -= 2, r.bottom += 1;
    // The tab's sides and top, its corners cut by a pixel.
    RECT face{r.left + 1, r.top + 1, r.right - 1, r.bottom};
    FillSysColor(dc, face, COLOR_BTNFACE);
    // For a plain tab at {2, 2, 56, 19} the light lines are column 2 from y = 4 down, row 2 from x
    // = 4 to 53, and the single pixel (3, 3) that links them. On the right, column 54 is the
    // shadow and column 55 the dark edge.
    RECT left{r.left, r.top + 2, r.left + 1, r.bottom};
    RECT top{r.left + 2, r.top, r.right - 2, r.top + 1};
    RECT corner{r.left + 1, r.top + 1, r.left + 2, r.top + 2};
    FillSysColor(dc, left, COLOR_BTNHIGHLIGHT);
    FillSysColor(dc, top, COLOR_BTNHIGHLIGHT);
    FillSysColor(dc, corner, COLOR_BTNHIGHLIGHT);
    RECT shadow{r.right - 2, r.top + 1, r.right - 1, r.bottom};
    RECT dark{r.right - 1, r.top + 2, r.right, r.bottom};
    FillSysColor(dc, shadow, COLOR_BTNSHADOW);
    FillSysColor(dc, dark, COLOR_3DDKSHADOW);
    RECT text = r;
    // The label of the current tab rises a pixel with the raised tab.
    if (current) OffsetRect(&text, 0, -1);
    DrawTextWide(dc, s.items[i].text, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER, nullptr, nullptr);
    if (current && GetFocus() == hwnd) {
      RECT focus = r;
      InflateRect(&focus, -3, -3);
      DrawFocusRect(dc, &focus);
    }
  }
  SetTextColor(dc, color);
  SetBkMode(dc, mode);
  SelectObject(dc, oldFont);
}

// TCITEM in either character set: the fields are the same but the text.
bool Store(TabItem &item, const TCITEMW *tc, bool unicode) {
  // Changes just the fields named in the mask, so TCM_SETITEM can replace the text and leave image
  // and data alone. The insert path starts from a fresh TabItem, where unnamed fields keep their
  // defaults.
  if (!tc) return false;
  if (tc->mask & TCIF_TEXT) item.text = TextArg(tc->pszText, unicode);
  if (tc->mask & TCIF_IMAGE) item.image = tc->iImage;
  if (tc->mask & TCIF_PARAM) item.param = tc->lParam;
  // Bits outside dwStateMask survive: state 1 with mask 2 and new value 3 gives (1 & ~2) | (3 & 2)
  // = 3.
  if (tc->mask & TCIF_STATE) item.state = (item.state & ~tc->dwStateMask) | (tc->dwState & tc->dwStateMask);
  return true;
}

bool Fetch(const TabItem &item, TCITEMW *tc, bool unicode) {
  if (!tc) return false;
  // The copy is cut to fit and ends in a zero: with cchTextMax 4, "General" comes back as "Gen". A
  // missing buffer or a size of zero or less skips the text but still fills the other fields.
  if ((tc->mask & TCIF_TEXT) && tc->pszText && tc->cchTextMax > 0) {
    if (unicode) {
      size_t n = std::min(item.text.size(), size_t(tc->cchTextMax - 1));
      std::copy_n(item.text.data(), n, tc->pszText);
      tc->pszText[n] = 0;
    } else {
      std::string ansi = AnsiFromUtf16(item.text);
      char *out = reinterpret_cast<char *>(tc->pszText);
      // The limit applies to the converted bytes, not to the UTF-16 length.
      size_t n = std::min(ansi.size(), size_t(tc->cchTextMax - 1));
      std::copy_n(ansi.data(), n, out);
      out[n] = 0;
    }
  }
  if (tc->mask & TCIF_IMAGE) tc->iImage = item.image;
  if (tc->mask & TCIF_PARAM) tc->lParam = item.param;
  if (tc->mask & TCIF_STATE) tc->dwState = item.state & tc->dwStateMask;
  return true;
}

LRESULT ItemMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The ANSI and wide records have the same layout, so one cast serves both, and this flag tells
  // Store and Fetch how to treat the text pointer.
  const bool unicode = msg == TCM_INSERTITEMW || msg == TCM_SETITEMW || msg == TCM_GETITEMW;
  auto *tc = reinterpret_cast<TCITEMW *>(lParam);
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  TabState *s = States().Get(hwnd);
  if (!s) return -1;
  int index = int(wParam);
  switch (msg) {
    case TCM_INSERTITEMA:
    case TCM_INSERTITEMW: {
      TabItem item;
      if (index < 0 || !Store(item, tc, unicode)) return -1;
      // An index past the end appends: 99 with three tabs becomes 3, and that is what the caller
      // gets back.
      index = std::min(index, int(s->items.size()));
      s->items.insert(s->items.begin() + index, item);
      // The current tab stays the same item when one is put before it: current 1 with an insert at
      // 1 becomes 2. This must come before the next line, or the first tab inserted would be made
      // 0 and then pushed to 1, past the end.
      if (s->current >= index) ++s->current;
      // With no tab current, tab 0 becomes current, and the parent gets no notification for it.
      if (s->current < 0) s->current = 0;
      if (s->focus >= index) ++s->focus;
      return index;
    }
    case TCM_SETITEMA:
    case TCM_SETITEMW:
      return index >= 0 && index < int(s->items.size()) && Store(s->items[index], tc, unicode);
    default:
      return index >= 0 && index < int(s->items.size()) && Fetch(s->items[index], tc, unicode);
  }
}

LRESULT CALLBACK TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE:
      // The state is made before the default handling, so the messages that follow creation find
      // it.
      States().Make(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      States().Drop(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_SETFONT: {
      {
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        if (TabState *s = States().Get(hwnd)) s->font = reinterpret_cast<HFONT>(wParam);
      }
      // The low word of lParam is the sender's redraw flag. The new font changes both the widths
      // and the row height, so the whole control is repainted.
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(Snapshot(hwnd).font);
    case WM_PAINT:
      return PaintControl(hwnd, wParam, [&](HDC dc) { Paint(hwnd, dc); });
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so erasing first would just add flicker.
      return 1;
    case WM_LBUTTONDOWN: {
      // The casts to short keep the sign: a low word of 0xFFFF is x = -1, not 65535.
      int hit = HitTest(hwnd, POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
      if (hit >= 0) {
        if (!(GetWindowLongW(hwnd, GWL_STYLE) & TCS_FOCUSNEVER)) SetFocus(hwnd);
        Choose(hwnd, hit);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      // Both tests use this one copy, so a key moves by one tab at most, and the ends do not wrap.
      // With no current tab, the right arrow picks tab 0, since -1 + 1 is 0.
      TabState s = Snapshot(hwnd);
      if (wParam == VK_LEFT && s.current > 0) Choose(hwnd, s.current - 1);
      if (wParam == VK_RIGHT && s.current + 1 < int(s.items.size())) Choose(hwnd, s.current + 1);
      return 0;
    }
    case WM_GETDLGCODE:
      // Tells the dialog manager to leave the arrow keys to this control instead of using them to
      // move between controls.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The focus rectangle on the current tab comes or goes with the keyboard focus.
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TCM_GETITEMCOUNT:
      return LRESULT(Snapshot(hwnd).items.size());
    case TCM_INSERTITEMA:
    case TCM_INSERTITEMW:
    case TCM_SETITEMA:
    case TCM_SETITEMW:
    case TCM_GETITEMA:
    case TCM_GETITEMW: {
      LRESULT result = ItemMessage(hwnd, msg, wParam, lParam);
      if (msg != TCM_GETITEMA && msg != TCM_GETITEMW) InvalidateRect(hwnd, nullptr, TRUE);
      return result;
    }
    case TCM_DELETEITEM:
    case TCM_DELETEALLITEMS: {
      {
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        TabState *s = States().Get(hwnd);
        if (!s) return FALSE;
        int index = int(wParam);
        if (msg == TCM_DELETEALLITEMS) {
          s->items.clear();
          s->current = s->focus = -1;
        } else {
          if (index < 0 || index >= int(s->items.size())) return FALSE;
          s->items.erase(s->items.begin() + index);
          // Windows leaves no tab current when the current one goes.
          if (s->current == index) s->current = -1;
          // Later tabs move down one place: with current 3, deleting tab 1 leaves current at 2.
          // When the current tab itself went, the index is already -1 and this test fails.
          if (s->current > index) --s->current;
          if (s->focus >= int(s->items.size())) s->focus = int(s->items.size()) - 1;
        }
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TCM_GETITEMRECT: {
      std::vector<RECT> rects = Layout(hwnd, Snapshot(hwnd));
      auto *out = reinterpret_cast<RECT *>(lParam);
      // wParam is unsigned, so an index of -1 arrives as a huge value and is turned away by the
      // same comparison.
      if (!out || wParam >= rects.size()) return FALSE;
      *out = rects[wParam];
      return TRUE;
    }
    case TCM_GETCURSEL:
      return Snapshot(hwnd).current;
    case TCM_GETCURFOCUS:
      return Snapshot(hwnd).focus;
    case TCM_SETCURSEL:
    case TCM_SETCURFOCUS: {
      int previous;
      {
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        TabState *s = States().Get(hwnd);
        // An index outside the list changes nothing and returns -1, the same value that a
        // successful call returns when no tab was current before.
        if (!s || int(wParam) < 0 || int(wParam) >= int(s->items.size())) return -1;
        previous = s->current;
        s->current = s->focus = int(wParam);
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return previous;
    }
    case TCM_HITTEST: {
      auto *info = reinterpret_cast<TCHITTESTINFO *>(lParam);
      if (!info) return -1;
      int hit = HitTest(hwnd, info->pt);
      info->flags = hit < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
      return hit;
    }
    case TCM_GETROWCOUNT:
      return 1;
    case TCM_ADJUSTRECT: {
      // The display area inside the body, or (bLarger) the control's
      // rectangle that holds a display area.
      auto *r = reinterpret_cast<RECT *>(lParam);
      if (!r) return 0;
      // With a row of 17 pixels this is 2 + 17 + 2 = 21. A control of {0, 0, 200, 100} then gives
      // the display area {4, 21, 196, 96}, and the opposite sign turns that back into the
      // control's rectangle.
      int top = kMargin + RowHeight(hwnd, Snapshot(hwnd).font) + 2;
      int sign = wParam ? -1 : 1;
      r->left += sign * 4;
      r->right -= sign * 4;
      r->top += sign * top;
      r->bottom -= sign * 4;
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterTabControl(HINSTANCE module) {
  // The redraw styles repaint the whole control on a change of size, which the body needs because
  // its right and bottom edges follow the client area.
  RegisterControlClass(module, WC_TABCONTROLW, TabProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW);
  SetScriptSelector(WC_TABCONTROLW, ScriptSelect);
}

}  // namespace quiv::user
