// The non-client area in the classic look: the frame each style asks for
// (static edge, raised window edge, sizing border, dialog frame, thin
// border, client edge), the caption with its gradient, icon, text and
// buttons, the menu bar's place and the window's scroll bars; and where a
// point falls in all that (WM_NCHITTEST).
//
// The parts are laid out by the same rules that give the client area its
// place (FrameInsets), so drawing and hit-testing agree with it.

#include <algorithm>
#include <map>

#include "quiv/user/drawing.h"
#include "quiv/user/icons.h"
#include "quiv/user/menus.h"
#include "quiv/user/windows.h"

namespace quiv::user {

namespace {

// The button-face line that PaintNonClient draws under the bar is not counted here, so a caption
// uses 19 rows in all, or 16 on a tool window.
constexpr int kCaptionHeight = 18, kToolCaptionHeight = 15;
constexpr int kButtonWidth = 16, kButtonHeight = 14;

// Whether each window's caption shows as active (WM_NCACTIVATE).
std::map<HWND, bool> &ActiveStates() {
  // The map is never freed, so it stays usable while other statics are destroyed. Callers hold
  // WmLock for as long as they use it.
  static auto *states = new std::map<HWND, bool>;
  return *states;
}

struct Frame {
  bool staticEdge = false, windowEdge = false, sizing = false, border = false, clientEdge = false;
  bool caption = false, tool = false;
};

// Turns style bits into the frame parts that LayOut measures and PaintNonClient draws, so both
// start from the same answer.
Frame FrameOf(const Window &w) {
  Frame f;
  DWORD style = w.style, ex = w.exStyle;
  // A dialog frame overrides the static edge, and a static edge in turn rules out the raised one.
  // At most one of the two flags is set.
  if ((ex & (WS_EX_STATICEDGE | WS_EX_DLGMODALFRAME)) == WS_EX_STATICEDGE)
    f.staticEdge = true;
  else if ((ex & WS_EX_DLGMODALFRAME) || (style & (WS_THICKFRAME | WS_DLGFRAME)))
    f.windowEdge = true;
  f.sizing = (style & WS_THICKFRAME) != 0;
  f.border = (style & (WS_BORDER | WS_DLGFRAME)) || (ex & WS_EX_DLGMODALFRAME);
  f.clientEdge = (ex & WS_EX_CLIENTEDGE) != 0;
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be present. A plain
  // WS_BORDER window has no caption, and a captioned one has the border flag too.
  f.caption = (style & WS_CAPTION) == WS_CAPTION;
  f.tool = (ex & WS_EX_TOOLWINDOW) != 0;
  return f;
}

// A ring one pixel wide just inside r, then r shrinks by it.
void Ring(HDC dc, RECT &r, int colorIndex) {
  FillSysColor(dc, RECT{r.left, r.top, r.right, r.top + 1}, colorIndex);
  FillSysColor(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, colorIndex);
  FillSysColor(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, colorIndex);
  FillSysColor(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, colorIndex);
  // Shrinking r lets the next Ring or edge nest directly inside this one.
  InflateRect(&r, -1, -1);
}

// The caption's parts, in window coordinates.
struct CaptionLayout {
  RECT bar{};
  RECT icon{};  // empty: none
  RECT close{}, maximize{}, minimize{}, help{};
};

CaptionLayout LayOutCaption(const Window &w, const RECT &bar) {
  CaptionLayout c;
  c.bar = bar;
  // With no system menu the icon and buttons stay empty rectangles, which the painter skips and
  // PtInRect never matches.
  if (!(w.style & WS_SYSMENU)) return c;
  bool tool = (w.exStyle & WS_EX_TOOLWINDOW) != 0;
  int height = bar.bottom - bar.top;
  // A normal bar of 18 gives buttons 16 by 14; a tool bar of 15 gives 12 by 11.
  int bw = tool ? height - 3 : kButtonWidth, bh = height - 4;
  if (!tool && !(w.exStyle & WS_EX_DLGMODALFRAME)) c.icon = RECT{bar.left + 2, bar.top + 1, bar.left + 18, bar.top + 17};
  int right = bar.right - 2;
  // Buttons are placed from the right edge inwards. With bar.right at 196, close spans 178 to 194,
  // maximize 160 to 176 and minimize 144 to 160.
  c.close = RECT{right - bw, bar.top + 2, right, bar.top + 2 + bh};
  right = c.close.left - 2;
  // Either box style brings both buttons; PaintCaption greys the one whose style is missing. The
  // help button gets this place only when neither style is set.
  if (!tool && (w.style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) {
    c.maximize = RECT{right - bw, bar.top + 2, right, bar.top + 2 + bh};
    c.minimize = RECT{c.maximize.left - bw, bar.top + 2, c.maximize.left, bar.top + 2 + bh};
  } else if (!tool && (w.exStyle & WS_EX_CONTEXTHELP)) {
    c.help = RECT{right - bw, bar.top + 2, right, bar.top + 2 + bh};
  }
  return c;
}

// The rectangles of a window's frame parts, in window coordinates.
struct NonClientLayout {
  RECT inner{};    // inside the frame's edges and borders
  RECT caption{};  // empty: none
};

NonClientLayout LayOut(const Window &w) {
  NonClientLayout l;
  Frame f = FrameOf(w);
  RECT r{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
  // These widths must match what PaintNonClient draws: one pixel for a static edge, two for a
  // raised one, one for each ring. A sizable captioned window gets 2 + 1 + 1 = 4, a captioned
  // dialog without sizing 3. The client edge is left out because it lies inside the inner
  // rectangle.
  int edges = (f.staticEdge ? 1 : f.windowEdge ? 2 : 0) + (f.sizing ? 1 : 0) + (f.border ? 1 : 0);
  InflateRect(&r, -edges, -edges);
  l.inner = r;
  if (f.caption) {
    int h = f.tool ? kToolCaptionHeight : kCaptionHeight;
    l.caption = RECT{r.left, r.top, r.right, r.top + h};
  }
  return l;
}

HFONT CaptionFont() {
  // Created on the first call and then shared by all captions, so callers must not delete it.
  static HFONT font = CreateFontW(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, DEFAULT_QUALITY, 0, u"MS Sans Serif");
  return font;
}

COLORREF Blend(COLORREF a, COLORREF b, int i, int n) {
  // Avoids dividing by zero below when there is only one step.
  if (n <= 1) return a;
  // Step 0 gives exactly a and step n - 1 exactly b. From 0 to 255 in 4 steps the values are 0,
  // 85, 170 and 255. The arithmetic is signed, so a channel may also fall.
  auto mix = [&](int x, int y) { return x + (y - x) * i / (n - 1); };
  return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

// A gradient from left to right, in bands of one colour.
void Gradient(HDC dc, const RECT &r, COLORREF from, COLORREF to) {
  int width = r.right - r.left;
  for (int x = 0; x < width;) {
    COLORREF c = Blend(from, to, x, width);
    // A band has at least one column, so the loop always advances. Neighbouring columns of equal
    // colour share one brush and one fill.
    int end = x + 1;
    while (end < width && Blend(from, to, end, width) == c) ++end;
    HBRUSH brush = CreateSolidBrush(c);
    RECT band{r.left + x, r.top, r.left + end, r.bottom};
    FillRect(dc, &band, brush);
    DeleteObject(brush);
    x = end;
  }
}

HICON SmallIconOf(HWND hwnd, const Window &w) {
  // The window's own answer comes before its class's, and small icons before big ones.
  // SendMessageW may run the window's procedure, and PaintNonClient has already let go of its hold
  // on WmLock by then.
  HICON icon = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0));
  if (!icon) icon = w.cls->iconSmall;
  if (!icon) icon = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0));
  if (!icon) icon = w.cls->icon;
  // A predefined system icon is the last resort.
  if (!icon) icon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(uintptr_t(32512)));
  return icon;
}

void PaintCaption(HWND hwnd, HDC dc, const Window &w, const RECT &bar, bool active) {
  Gradient(dc, bar, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION),
           GetSysColor(active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION));
  CaptionLayout c = LayOutCaption(w, bar);
  int textLeft = bar.left + 2;
  if (!IsRectEmpty(&c.icon)) {
    DrawIconEx(dc, c.icon.left, c.icon.top, SmallIconOf(hwnd, w), 16, 16, 0, nullptr, DI_NORMAL);
    textLeft = c.icon.right + 2;
  }
  int textRight = bar.right - 2;
  // The text ends two pixels before the leftmost button present. With minimize starting at 144 it
  // stops at 142.
  for (const RECT *b : {&c.close, &c.maximize, &c.minimize, &c.help})
    if (!IsRectEmpty(b)) textRight = std::min<int>(textRight, b->left - 2);
  HGDIOBJ old = SelectObject(dc, CaptionFont());
  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  RECT text{textLeft, bar.top, textRight, bar.bottom};
  // DT_NOPREFIX keeps an ampersand in the title as a plain character.
  DrawTextWide(dc, w.text, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX, nullptr, nullptr);
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  SelectObject(dc, old);
  if (!IsRectEmpty(&c.close)) DrawFrameControl(dc, &c.close, DFC_CAPTION, DFCS_CAPTIONCLOSE);
  // LayOutCaption sets maximize and minimize together, so one test covers both.
  if (!IsRectEmpty(&c.maximize)) {
    UINT kind = w.maximized ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX;
    DrawFrameControl(dc, &c.maximize, DFC_CAPTION, kind | ((w.style & WS_MAXIMIZEBOX) ? 0 : DFCS_INACTIVE));
    UINT minKind = w.minimized ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMIN;
    DrawFrameControl(dc, &c.minimize, DFC_CAPTION, minKind | ((w.style & WS_MINIMIZEBOX) ? 0 : DFCS_INACTIVE));
  }
  if (!IsRectEmpty(&c.help)) DrawFrameControl(dc, &c.help, DFC_CAPTION, DFCS_CAPTIONHELP);
}

bool IsActive(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  auto it = ActiveStates().find(hwnd);
  // The state recorded by NcActivate wins. The active window is asked only while nothing is
  // recorded for this one.
  if (it != ActiveStates().end()) return it->second;
  return GetActiveWindow() == hwnd;
}

}  // namespace

// The menu bar: its items' texts in the menu font, embossed when disabled
// or greyed, the open one pressed.
void PaintMenuBar(HWND hwnd, HDC dc, const RECT &bar) {
  FillSysColor(dc, bar, COLOR_MENU);
  HGDIOBJ old = SelectObject(dc, MenuFont(false));
  int mode = SetBkMode(dc, TRANSPARENT);
  COLORREF color = SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
  for (const MenuBarItem &item : MenuBarLayout(hwnd)) {
    if (item.type & MFT_SEPARATOR) continue;
    RECT r = item.rect;
    UINT format = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
    // Text after a tab is dropped. Without a tab, find returns npos and substr keeps the whole
    // string.
    std::u16string text = item.text.substr(0, item.text.find(u'\t'));
    if (item.state & MFS_HILITE) {
      // The item whose menu is open looks pressed.
      DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
      // The edge is already drawn at the old place, so only the text moves, down and to the right.
      OffsetRect(&r, 1, 1);
    }
    if (item.state & (MFS_GRAYED | MFS_DISABLED)) {
      // Greyed items are embossed, as on a disabled control.
      RECT shadow = r;
      // The highlight copy goes first, one pixel off, so that the grey text lands on top of it.
      OffsetRect(&shadow, 1, 1);
      SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
      DrawTextWide(dc, text, &shadow, format, nullptr, nullptr);
      SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      DrawTextWide(dc, text, &r, format, nullptr, nullptr);
      // Later items rely on the menu text colour being selected.
      SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
    } else {
      DrawTextWide(dc, text, &r, format, nullptr, nullptr);
    }
  }
  SetTextColor(dc, color);
  SetBkMode(dc, mode);
  SelectObject(dc, old);
}

void PaintNonClient(HWND hwnd) {
  WindowRef ref = FindWindowRef(hwnd);
  if (!ref) return;
  Window w;
  {
    // The fields are copied under the lock and the drawing works from the copy. Only these are
    // filled in, so a helper that reads another field of w needs it copied here too, and in
    // NcHitTest if that uses the helper.
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    w.style = ref->style;
    w.exStyle = ref->exStyle;
    w.rect = ref->rect;
    w.client = ref->client;
    w.id = ref->id;
    w.text = ref->text;
    w.cls = ref->cls;
    w.minimized = ref->minimized;
    w.maximized = ref->maximized;
  }
  RECT whole{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
  if (EqualRect(&whole, &w.client)) return;  // no frame at all
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  Frame f = FrameOf(w);
  bool active = IsActive(hwnd);
  // Each step below draws at r and shrinks it, outermost part first, so their order sets the
  // nesting. At the end r matches the inner rectangle from LayOut.
  RECT r = whole;
  if (f.staticEdge) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  if (f.windowEdge) DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
  int borderColor = active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER;
  if (f.sizing) Ring(dc, r, borderColor);
  if (f.border) Ring(dc, r, f.sizing ? borderColor : f.windowEdge ? COLOR_BTNFACE : COLOR_WINDOWFRAME);
  NonClientLayout l = LayOut(w);
  if (!IsRectEmpty(&l.caption)) {
    PaintCaption(hwnd, dc, w, l.caption, active);
    FillSysColor(dc, RECT{l.caption.left, l.caption.bottom, l.caption.right, l.caption.bottom + 1}, COLOR_BTNFACE);
  }
  RECT bar = MenuBarRect(hwnd);
  if (!IsRectEmpty(&bar)) PaintMenuBar(hwnd, dc, bar);
  if (f.clientEdge) {
    // Around the client area and its scroll bars.
    RECT edge = w.client;
    // The client rectangle excludes the scroll bars, so it is widened to put the edge around both.
    if (w.style & WS_VSCROLL) edge.right += GetSystemMetrics(SM_CXVSCROLL);
    if (w.style & WS_HSCROLL) edge.bottom += GetSystemMetrics(SM_CYHSCROLL);
    // EDGE_SUNKEN is two pixels wide and is drawn inwards, so it just touches the client area
    // without covering it.
    InflateRect(&edge, 2, 2);
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  }
  PaintWindowScrollBars(hwnd, dc);
  ReleaseDC(hwnd, dc);
}

LRESULT NcActivate(HWND hwnd, bool active) {
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    // Stored before painting, because PaintNonClient reads it back through IsActive. A hidden
    // window just keeps the state for its next paint.
    ActiveStates()[hwnd] = active;
  }
  if (IsWindowVisible(hwnd)) PaintNonClient(hwnd);
  return TRUE;
}

LRESULT NcHitTest(HWND hwnd, POINT screen) {
  WindowRef ref = FindWindowRef(hwnd);
  if (!ref) return HTNOWHERE;
  Window w;
  RECT onScreen;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    w.style = ref->style;
    w.exStyle = ref->exStyle;
    w.rect = ref->rect;
    w.client = ref->client;
    w.id = ref->id;
    w.cls = ref->cls;
    // Taken under the same lock as the other fields, so position and size belong together. LayOut
    // uses only the size of w.rect.
    onScreen = ScreenRect(*ref);
  }
  if (!PtInRect(&onScreen, screen)) return HTNOWHERE;
  POINT p{screen.x - onScreen.left, screen.y - onScreen.top};  // window coordinates
  if (PtInRect(&w.client, p)) return HTCLIENT;
  // Scroll bars lie outside the client rectangle but inside the frame, so they are asked before
  // the frame parts.
  LRESULT bar = ScrollBarHitTest(hwnd, p);
  if (bar != HTNOWHERE) return bar;
  NonClientLayout l = LayOut(w);
  if (!PtInRect(&l.inner, p)) {
    if (!(w.style & WS_THICKFRAME)) return HTBORDER;
    // Sizing borders, with corners as long as a caption button.
    int width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
    int corner = GetSystemMetrics(SM_CXSIZE);
    // Rectangles exclude their right and bottom edges, hence >= on those sides.
    bool left = p.x < l.inner.left, right = p.x >= l.inner.right, top = p.y < l.inner.top, bottom = p.y >= l.inner.bottom;
    bool nearLeft = p.x < corner, nearRight = p.x >= width - corner, nearTop = p.y < corner, nearBottom = p.y >= height - corner;
    // A corner reaches along both of its sides. If corner is 18, the points (10, 1) and (1, 10)
    // are both top-left, while (30, 1) in a wide window is plain top. In a very small window the
    // earlier tests win.
    if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
    if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
    if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
    if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
    // The point is outside the inner rectangle and neither above nor below it, so it must be left
    // or right.
    return left ? HTLEFT : HTRIGHT;
  }
  if (PtInRect(&l.caption, p)) {
    CaptionLayout c = LayOutCaption(w, l.caption);
    if (PtInRect(&c.icon, p)) return HTSYSMENU;
    if (PtInRect(&c.close, p)) return HTCLOSE;
    if (PtInRect(&c.maximize, p)) return HTMAXBUTTON;
    if (PtInRect(&c.minimize, p)) return HTMINBUTTON;
    if (PtInRect(&c.help, p)) return HTHELP;
    // The gaps around the buttons and the title text count as caption.
    return HTCAPTION;
  }
  RECT menuBar = MenuBarRect(hwnd);
  if (PtInRect(&menuBar, p)) return HTMENU;
  // What remains includes the client edge and the line under the caption.
  return HTBORDER;
}

void ForgetNonClient(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  // Without this, a later window given the same handle value would start with the old window's
  // state.
  ActiveStates().erase(hwnd);
}

}  // namespace quiv::user
