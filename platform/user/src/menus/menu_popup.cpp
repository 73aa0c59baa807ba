// The popup menu window ("#32768"): its items laid out in a column and
// painted in the classic look (a raised frame, the selected item in the
// highlight colours, greyed items embossed, check marks, shortcut texts in
// a column of their own and an arrow for a submenu). What a user does
// with it is the menu loop's business (menu_tracking.cpp); the window
// only shows the menu and its selection.

#include <map>

#include "quiv/user/drawing.h"
#include "quiv/user/menus.h"
#include "quiv/user/windows.h"

namespace quiv::user {

namespace {

constexpr int kFrame = 3;            // the raised edge and a ring of the menu colour
constexpr int kSeparatorHeight = 9;  // an etched line across the middle
constexpr int kShortcutGap = 12;     // between the longest text and the shortcuts

// What the window must remember between messages, guarded by WmLock(). `selected` indexes both the
// menu's items and layout.items, with -1 for no selection. The items are not kept here: Paint
// reads them afresh from the menu.
struct PopupWindow {
  HMENU menu = nullptr;
  int selected = -1;
  PopupLayout layout;
};

std::map<HWND, PopupWindow> &Popups() {
  static auto *popups = new std::map<HWND, PopupWindow>;
  return *popups;
}

// Copies the items under the lock so that callers can measure and draw without holding it. An
// unknown menu gives an empty list.
std::vector<MenuItem> ItemsOf(HMENU menu) {
  MenuRef m = FindMenu(menu);
  if (!m) return {};
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  return m->items;
}

// "Open\tCtrl+O" splits into "Open" here and "Ctrl+O" in ShortcutPart. Without a tab the whole
// text is returned. Both views point into the item's string, which must outlive them.
std::u16string_view TextPart(const std::u16string &text) { return std::u16string_view(text).substr(0, text.find(u'\t')); }

std::u16string_view ShortcutPart(const std::u16string &text) {
  size_t tab = text.find(u'\t');
  return tab == std::u16string::npos ? std::u16string_view() : std::u16string_view(text).substr(tab + 1);
}

// DT_CALCRECT measures without drawing, in the font selected into `dc`, so the caller must select
// the item's font first.
int TextWidth(HDC dc, std::u16string_view text) {
  RECT r{0, 0, 0, 0};
  DrawTextWide(dc, text, &r, DT_SINGLELINE | DT_CALCRECT, nullptr, nullptr);
  return r.right - r.left;
}

// A check mark, bullet or arrow in `color` on `background`: the frame
// control draws it as a mask, black on white.
void DrawMark(HDC dc, const RECT &place, UINT kind, COLORREF color, COLORREF background) {
  int w = place.right - place.left, h = place.bottom - place.top;
  HDC mask = CreateCompatibleDC(dc);
  HBITMAP bits = CreateBitmap(w, h, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(mask, bits);
  RECT r{0, 0, w, h};
  DrawFrameControl(mask, &r, DFC_MENU, kind);
  // Blitting a monochrome bitmap to a colour DC turns its black bits into the text colour and its
  // white bits into the background colour. Both are set for the blit and put back afterwards.
  COLORREF text = SetTextColor(dc, color), back = SetBkColor(dc, background);
  BitBlt(dc, place.left, place.top, w, h, mask, 0, 0, SRCCOPY);
  SetTextColor(dc, text);
  SetBkColor(dc, back);
  // The bitmap must leave the DC before it is deleted.
  SelectObject(mask, old);
  DeleteObject(bits);
  DeleteDC(mask);
}

void PaintItem(HDC dc, const MenuItem &item, const RECT &r, const PopupLayout &layout, bool selected) {
  if (item.type & MFT_SEPARATOR) {
    FillSysColor(dc, r, COLOR_MENU);
    // With a height of 9 the line covers rows 3 and 4 below the item's top.
    RECT line{r.left, r.top + kSeparatorHeight / 2 - 1, r.right, r.top + kSeparatorHeight / 2 + 1};
    DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
    return;
  }
  bool grayed = (item.state & MFS_GRAYED) != 0;
  int background = selected ? COLOR_HIGHLIGHT : COLOR_MENU;
  FillSysColor(dc, r, background);
  COLORREF textColor = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
  // A greyed item under the selection gets flat grey text; the embossed look is kept for the
  // unselected one.
  if (grayed && selected) textColor = GetSysColor(COLOR_GRAYTEXT);
  int markSize = GetSystemMetrics(SM_CXMENUCHECK);
  // Centres the mark: a 13-pixel mark in a 19-pixel item starts 3 pixels down.
  int markTop = r.top + (r.bottom - r.top - markSize) / 2;
  if (item.state & MFS_CHECKED) {
    RECT mark{r.left + 2, markTop, r.left + 2 + markSize, markTop + markSize};
    DrawMark(dc, mark, (item.type & MFT_RADIOCHECK) ? DFCS_MENUBULLET : DFCS_MENUCHECK,
             grayed && !selected ? GetSysColor(COLOR_GRAYTEXT) : textColor, GetSysColor(background));
  }
  if (item.submenu) {
    RECT arrow{r.right - markSize - 2, markTop, r.right - 2, markTop + markSize};
    DrawMark(dc, arrow, DFCS_MENUARROW, textColor, GetSysColor(background));
  }
  // LayOutPopup measured with this same choice of font; a different one here could run the text
  // into the shortcut column.
  HGDIOBJ oldFont = SelectObject(dc, MenuFont((item.state & MFS_DEFAULT) != 0));
  int mode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = GetTextColor(dc);
  // Draws text and shortcut together, shifted by (dx, dy), so that the embossed look can draw them
  // twice.
  auto draw = [&](int dx, int dy, COLORREF color) {
    SetTextColor(dc, color);
    RECT text{r.left + layout.textLeft + dx, r.top + dy, r.right + dx, r.bottom + dy};
    DrawTextWide(dc, TextPart(item.text), &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT, nullptr, nullptr);
    std::u16string_view shortcut = ShortcutPart(item.text);
    if (!shortcut.empty()) {
      RECT place{r.left + layout.shortcutLeft + dx, r.top + dy, r.right + dx, r.bottom + dy};
      DrawTextWide(dc, shortcut, &place, DT_SINGLELINE | DT_VCENTER | DT_LEFT, nullptr, nullptr);
    }
  };
  if (grayed && !selected) {
    // Embossed, as a disabled control's text.
    draw(1, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    // Drawn second so that the shadow text lies over the highlight copy one pixel down and right.
    draw(0, 0, GetSysColor(COLOR_BTNSHADOW));
  } else {
    draw(0, 0, textColor);
  }
  SetTextColor(dc, oldColor);
  SetBkMode(dc, mode);
  SelectObject(dc, oldFont);
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  // A copy taken under the lock, so drawing runs without it. If the window has no entry, the
  // defaults leave just the empty frame.
  PopupWindow state;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    auto it = Popups().find(hwnd);
    if (it != Popups().end()) state = it->second;
  }
  RECT whole;
  GetClientRect(hwnd, &whole);
  RECT inside = whole;
  // BF_ADJUST shrinks `inside` past the two-pixel edge. Items start at kFrame, 3, which leaves a
  // one-pixel ring of menu colour.
  DrawEdge(dc, &inside, EDGE_RAISED, BF_RECT | BF_ADJUST);
  FillSysColor(dc, inside, COLOR_MENU);
  std::vector<MenuItem> items = ItemsOf(state.menu);
  // Both sizes bound the loop because the menu may have gained or lost items since it was laid
  // out.
  for (size_t i = 0; i < items.size() && i < state.layout.items.size(); ++i)
    PaintItem(dc, items[i], state.layout.items[i], state.layout, int(i) == state.selected);
  EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT CALLBACK PopupMenuProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers every pixel
    case WM_MOUSEACTIVATE:
      // A click on the popup must not take activation away from the owner.
      return MA_NOACTIVATE;
    // The last message a window gets, so its entry is dropped here however the window came to be
    // destroyed.
    case WM_NCDESTROY: {
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      Popups().erase(hwnd);
      break;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Each font is created on first use and then shared, so callers must not delete it. Later changes
// to the system's menu font are not picked up.
HFONT MenuFont(bool bold) {
  static HFONT fonts[2] = {};
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  if (!fonts[bold]) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    if (bold) metrics.lfMenuFont.lfWeight = FW_BOLD;
    fonts[bold] = CreateFontIndirectW(&metrics.lfMenuFont);
  }
  return fonts[bold];
}

// Positions are in the popup's client coordinates, but textLeft and shortcutLeft count from an
// item's left edge, as PaintItem uses them.
PopupLayout LayOutPopup(HMENU menu) {
  PopupLayout layout;
  std::vector<MenuItem> items = ItemsOf(menu);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, MenuFont(false));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  int itemHeight = std::max<int>(metrics.tmHeight + 3, GetSystemMetrics(SM_CYMENUCHECK) + 2);
  int markColumn = GetSystemMetrics(SM_CXMENUCHECK) + 4;
  int widestText = 0, widestShortcut = 0;
  for (const MenuItem &item : items) {
    if (item.type & MFT_SEPARATOR) continue;
    // A default item is bold and so usually wider; it has to be measured in its own font.
    SelectObject(dc, MenuFont((item.state & MFS_DEFAULT) != 0));
    widestText = std::max(widestText, TextWidth(dc, TextPart(item.text)));
    widestShortcut = std::max(widestShortcut, TextWidth(dc, ShortcutPart(item.text)));
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  layout.textLeft = markColumn;
  layout.shortcutLeft = markColumn + widestText + kShortcutGap;
  // With a mark column of 17, texts up to 60 and shortcuts up to 40, shortcuts start at 89 and the
  // width is 146. Without shortcuts the gap is taken out again, giving 94.
  int width = layout.shortcutLeft + widestShortcut + markColumn;
  if (!widestShortcut) width -= kShortcutGap;
  int y = kFrame;
  for (const MenuItem &item : items) {
    int height = (item.type & MFT_SEPARATOR) ? kSeparatorHeight : itemHeight;
    layout.items.push_back(RECT{kFrame, y, kFrame + width, y + height});
    y += height;
  }
  // Two items of 19 around a separator of 9 run from y = 3 to 50, so the window is 53 high.
  layout.size = SIZE{width + 2 * kFrame, y + kFrame};
  return layout;
}

HWND CreatePopupMenuWindow(HMENU menu, HWND owner, const PopupLayout &layout, POINT at) {
  EnsureSystemClasses();
  HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, u"#32768", nullptr, WS_POPUP | WS_CLIPSIBLINGS, at.x, at.y, layout.size.cx,
                              layout.size.cy, owner, nullptr, nullptr, nullptr);
  if (!hwnd) return nullptr;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    // Stored before the window is shown, because the first WM_PAINT looks the menu and layout up
    // here.
    Popups()[hwnd] = PopupWindow{menu, -1, layout};
  }
  // Shown without activation, so the owner stays the active window; UpdateWindow then paints it at
  // once.
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  UpdateWindow(hwnd);
  return hwnd;
}

// Repaints just the two items concerned. Moving from item 2 to item 4 invalidates those two
// rectangles; -1 clears the selection.
void SetPopupSelection(HWND popup, int index) {
  RECT before{}, after{};
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    auto it = Popups().find(popup);
    if (it == Popups().end() || it->second.selected == index) return;
    PopupWindow &p = it->second;
    if (p.selected >= 0 && size_t(p.selected) < p.layout.items.size()) before = p.layout.items[p.selected];
    if (index >= 0 && size_t(index) < p.layout.items.size()) after = p.layout.items[index];
    // Must be set before the repaint, since Paint takes the selection from the map.
    p.selected = index;
  }
  // A side without an item leaves an empty rectangle, which invalidates nothing; a null pointer
  // would invalidate the whole window.
  InvalidateRect(popup, &before, FALSE);
  InvalidateRect(popup, &after, FALSE);
  UpdateWindow(popup);
}

// Returns a copy, or nothing for a window that is not an open popup, including one already
// destroyed.
std::optional<PopupLayout> PopupWindowLayout(HWND popup) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  auto it = Popups().find(popup);
  if (it == Popups().end()) return std::nullopt;
  return it->second.layout;
}

}  // namespace quiv::user
