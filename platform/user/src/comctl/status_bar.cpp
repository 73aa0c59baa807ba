// The status bar (msctls_statusbar32): parts given by their right edges
// (SB_SETPARTS; -1 reaches the right end), a text per part (a tab centres
// what follows it, two right-align it), or one simple text (SB_SIMPLE).
// It keeps itself along the bottom of its parent's client area, as wide as
// it, when it is made and whenever it gets WM_SIZE; drawn classic: sunken
// parts and, with SBARS_SIZEGRIP, the size grip.

#include <algorithm>
#include <vector>

#include "quiv/user/comctl.h"
#include "quiv/user/controls.h"
#include "quiv/user/drawing.h"

namespace quiv::user {

namespace {

// The text is held as UTF-16 with its tabs still in it; they are interpreted only when the part is
// drawn.
struct Part {
  std::u16string text;
  // Only bits 8 to 15 are used, kept in the position they have in the wParam of SB_SETTEXT.
  UINT type = 0;  // SBT_ flags
};

// What the bar remembers for one window. The edges and parts vectors have equal length and at
// least one element; PartRect and Paint index both with the same number and rely on this.
struct StatusState {
  std::vector<int> edges{-1};
  std::vector<Part> parts{Part()};
  bool simple = false;
  // Kept apart from the parts, so switching simple mode on and off loses neither text.
  Part simpleText;
  // Already includes the upper and lower borders, as SB_SETMINHEIGHT adds them before storing.
  int minHeight = 0;
  // Borrowed from whoever sent WM_SETFONT and not deleted here; null means the stock GUI font.
  HFONT font = nullptr;
};

// The table is allocated once and not destroyed, so it stays usable while other statics are torn
// down at exit. Changes to an entry are made under WmLock.
ControlStates<StatusState> &States() {
  static auto *states = new ControlStates<StatusState>;
  return *states;
}

// Copies the state under the lock so that callers can measure, draw and move windows without
// holding it. A window without an entry yields the default state: one empty part reaching the
// right end.
StatusState Snapshot(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  StatusState *s = States().Get(hwnd);
  return s ? *s : StatusState();
}

// The borders Windows reports: none across, two between parts, two above and below.
constexpr int kBorderX = 0, kBorderY = 2, kBetween = 2;

// The larger of the stored minimum and the font's need. A font 13 high needs 13 + 4 + 3 = 20;
// after SB_SETMINHEIGHT with 20 the stored 24 wins.
int BarHeight(HWND hwnd, const StatusState &s) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, s.font ? static_cast<HGDIOBJ>(s.font) : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return std::max<int>(s.minHeight, tm.tmHeight + 2 * kBorderY + 3);
}

// Along the bottom of the parent, unless the styles keep it where it was made.
void Place(HWND hwnd) {
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  HWND parent = GetParent(hwnd);
  if (!parent || (style & (CCS_NORESIZE | CCS_NOPARENTALIGN))) return;
  RECT client;
  GetClientRect(parent, &client);
  int height = BarHeight(hwnd, Snapshot(hwnd));
  // CCS_BOTTOM contains the bit of CCS_TOP, so both bits are masked and compared; testing the
  // CCS_TOP bit alone would also match a bottom bar. With neither set the bar goes to the bottom.
  bool top = (style & CCS_BOTTOM) == CCS_TOP;
  // In a client area of 640 x 480 a bar 20 high goes to y 460 with width 640. When this is reached
  // from WM_SIZE, a resize may send WM_SIZE again, but the second pass computes the same rectangle
  // and the nesting ends.
  SetWindowPos(hwnd, nullptr, 0, top ? 0 : client.bottom - height, client.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// With edges 100, 200 and -1 in a bar 300 wide, the parts span 0 to 100, 102 to 200 and 202 to
// 300. Outside simple mode the index must be below the number of parts; callers check that.
RECT PartRect(HWND hwnd, const StatusState &s, int index) {
  RECT c;
  GetClientRect(hwnd, &c);
  if (s.simple) return RECT{c.left, c.top + kBorderY, c.right, c.bottom};
  int left = index == 0 ? 0 : s.edges[size_t(index - 1)] + kBetween;
  int right = s.edges[size_t(index)] < 0 ? c.right : s.edges[size_t(index)];
  return RECT{left, c.top + kBorderY, std::min<LONG>(right, c.right), c.bottom};
}

void DrawPartText(HDC dc, const std::u16string &text, RECT r) {
  // A tab starts the centred run, a second tab the right-aligned one.
  std::u16string runs[3];
  int at = 0;
  for (char16_t c : text) {
    // "a\tb\tc" gives a left, b centred and c right, while "\t\tc" leaves the first two runs
    // empty. From the third tab on, tabs are kept as characters of the right-aligned run.
    if (c == u'\t' && at < 2)
      ++at;
    else
      runs[at] += c;
  }
  // The rectangle came by value, so shrinking it clear of the border does not affect the caller.
  InflateRect(&r, -3, -1);
  const UINT formats[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  for (int i = 0; i < 3; ++i)
    if (!runs[i].empty()) DrawTextWide(dc, runs[i], &r, formats[i] | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, nullptr, nullptr);
}

void Paint(HWND hwnd, HDC dc) {
  StatusState s = Snapshot(hwnd);
  RECT c;
  GetClientRect(hwnd, &c);
  // The whole bar is filled here because WM_ERASEBKGND paints nothing.
  FillSysColor(dc, c, COLOR_BTNFACE);
  HGDIOBJ old = SelectObject(dc, s.font ? static_cast<HGDIOBJ>(s.font) : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  int count = s.simple ? 1 : int(s.parts.size());
  for (int i = 0; i < count; ++i) {
    const Part &part = s.simple ? s.simpleText : s.parts[size_t(i)];
    RECT r = PartRect(hwnd, s, i);
    // Without BF_ADJUST the rectangle keeps its size, so the text inset is measured from the outer
    // edge.
    if (!(part.type & SBT_NOBORDERS)) DrawEdge(dc, &r, (part.type & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
    if (!(part.type & SBT_OWNERDRAW)) DrawPartText(dc, part.text, r);
  }
  // Drawn after the parts so that it lies over the end of the last one.
  if (GetWindowLongW(hwnd, GWL_STYLE) & SBARS_SIZEGRIP) {
    int size = GetSystemMetrics(SM_CXVSCROLL);
    RECT grip{c.right - size, c.bottom - size, c.right, c.bottom};
    DrawFrameControl(dc, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  }
  SelectObject(dc, old);
}

// The low byte of wParam picks the part and the next byte carries its type: 0x0201 sets part 1
// with SBT_POPOUT. The lock is held throughout because part points into the shared state.
LRESULT TextMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const bool unicode = msg == SB_SETTEXTW || msg == SB_GETTEXTW || msg == SB_GETTEXTLENGTHW;
  int index = LOBYTE(LOWORD(wParam));
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  StatusState *s = States().Get(hwnd);
  if (!s) return 0;
  Part *part = index == SB_SIMPLEID ? &s->simpleText : (index < int(s->parts.size()) ? &s->parts[size_t(index)] : nullptr);
  if (msg == SB_SETTEXTA || msg == SB_SETTEXTW) {
    if (!part) return FALSE;
    part->type = UINT(wParam) & 0xFF00;
    // For an owner-drawn part lParam is the application's own value, not a string, so it must not
    // be read as text.
    part->text = (part->type & SBT_OWNERDRAW) ? std::u16string() : TextArg(reinterpret_cast<const void *>(lParam), unicode);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
  }
  if (!part) return 0;
  std::string ansi = unicode ? std::string() : AnsiFromUtf16(part->text);
  // Counted in the caller's units, UTF-16 units or ANSI bytes, without the terminator; a buffer
  // therefore needs one more.
  size_t length = unicode ? part->text.size() : ansi.size();
  if ((msg == SB_GETTEXTA || msg == SB_GETTEXTW) && lParam) {
    // The buffer holds the whole text, as the caller asked its length first.
    if (unicode) {
      std::copy(part->text.begin(), part->text.end(), reinterpret_cast<char16_t *>(lParam));
      reinterpret_cast<char16_t *>(lParam)[length] = 0;
    } else {
      std::copy(ansi.begin(), ansi.end(), reinterpret_cast<char *>(lParam));
      reinterpret_cast<char *>(lParam)[length] = 0;
    }
  }
  // "Ready" in a part with SBT_NOBORDERS returns 0x01000005.
  return MAKELONG(WORD(length), WORD(part->type));
}

LRESULT CALLBACK StatusProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: {
      // The state has to exist before WM_CREATE, where Place reads it to work out the height.
      StatusState *s = States().Make(hwnd);
      auto *cs = reinterpret_cast<CREATESTRUCTW *>(lParam);
      if (cs && cs->lpszName) s->parts[0].text = WideArg(cs->lpszName);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    case WM_CREATE:
      Place(hwnd);
      return 0;
    case WM_NCDESTROY:
      States().Drop(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_SIZE:
      // The size in the message is ignored; the parent is measured afresh, so a parent can simply
      // forward its own WM_SIZE.
      Place(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_PAINT:
      return PaintControl(hwnd, wParam, [&](HDC dc) { Paint(hwnd, dc); });
    case WM_ERASEBKGND:
      return 1;
    case WM_SETFONT: {
      {
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        if (StatusState *s = States().Get(hwnd)) s->font = reinterpret_cast<HFONT>(wParam);
      }
      // The height depends on the font. The lock is released first, since moving the window sends
      // further messages.
      Place(hwnd);
      return 0;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(Snapshot(hwnd).font);
    case WM_SETTEXT:
      // The text goes to part 0 with type 0, so its earlier flags are cleared; the default handler
      // then stores it as the window text too.
      SendMessageW(hwnd, SB_SETTEXTW, 0, lParam);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCHITTEST: {
      // The size grip sizes the parent.
      if (GetWindowLongW(hwnd, GWL_STYLE) & SBARS_SIZEGRIP) {
        // The casts to short keep the sign, as screen coordinates are negative on a monitor left
        // of or above the primary one.
        POINT pt{short(LOWORD(lParam)), short(HIWORD(lParam))};
        ScreenToClient(hwnd, &pt);
        RECT c;
        GetClientRect(hwnd, &c);
        if (pt.x >= c.right - GetSystemMetrics(SM_CXVSCROLL)) return HTBOTTOMRIGHT;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    case SB_SETPARTS: {
      auto *edges = reinterpret_cast<const int *>(lParam);
      // Refusing zero parts keeps the vectors from becoming empty.
      if (!edges || wParam == 0 || wParam > 256) return FALSE;
      {
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        StatusState *s = States().Get(hwnd);
        if (!s) return FALSE;
        s->edges.assign(edges, edges + wParam);
        // Resized together with the edges under one lock. Parts that remain keep their text, added
        // ones start empty and surplus ones are dropped.
        s->parts.resize(wParam);
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETPARTS: {
      StatusState s = Snapshot(hwnd);
      // Copies no more than the caller has room for, yet returns the full count, so a null pointer
      // can be used to ask for it.
      if (auto *out = reinterpret_cast<int *>(lParam))
        for (size_t i = 0; i < std::min<size_t>(wParam, s.edges.size()); ++i) out[i] = s.edges[i];
      return LRESULT(s.edges.size());
    }
    case SB_GETBORDERS: {
      if (auto *out = reinterpret_cast<int *>(lParam)) {
        out[0] = kBorderX;
        out[1] = kBorderY;
        out[2] = kBetween;
      }
      return TRUE;
    }
    case SB_GETRECT: {
      StatusState s = Snapshot(hwnd);
      auto *out = reinterpret_cast<RECT *>(lParam);
      // In simple mode the index is ignored and the one wide part is reported.
      if (!out || (!s.simple && wParam >= s.parts.size())) return FALSE;
      *out = PartRect(hwnd, s, s.simple ? 0 : int(wParam));
      return TRUE;
    }
    case SB_SIMPLE: {
      {
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        if (StatusState *s = States().Get(hwnd)) s->simple = wParam != 0;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case SB_ISSIMPLE:
      return Snapshot(hwnd).simple;
    case SB_SETMINHEIGHT: {
      {
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        if (StatusState *s = States().Get(hwnd)) s->minHeight = int(wParam) + 2 * kBorderY;
      }
      Place(hwnd);
      return 0;
    }
    case SB_SETTEXTA:
    case SB_SETTEXTW:
    case SB_GETTEXTA:
    case SB_GETTEXTW:
    case SB_GETTEXTLENGTHA:
    case SB_GETTEXTLENGTHW:
      return TextMessage(hwnd, msg, wParam, lParam);
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterStatusBar(HINSTANCE module) {
  RegisterControlClass(module, STATUSCLASSNAMEW, StatusProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
}

}  // namespace quiv::user

using namespace quiv::user;

HWND WINAPI CreateStatusWindowW(LONG style, LPCWSTR lpszText, HWND hwndParent, UINT wID) {
  // The window class must be registered before CreateWindowExW can find it.
  RegisterCommonControls();
  // The zero position and size are placeholders, as Place sets the real ones during WM_CREATE
  // unless the style forbids it.
  return CreateWindowExW(0, STATUSCLASSNAMEW, lpszText, DWORD(style), 0, 0, 0, 0, hwndParent,
                         reinterpret_cast<HMENU>(UINT_PTR(wID)), nullptr, nullptr);
}

HWND WINAPI CreateStatusWindowA(LONG style, LPCSTR lpszText, HWND hwndParent, UINT wID) {
  std::u16string text = quiv::WideFromAnsiArg(lpszText);
  // A null text stays null instead of becoming an empty string. The converted string lives until
  // this call returns, and the bar takes its own copy during creation.
  return CreateStatusWindowW(style, lpszText ? reinterpret_cast<LPCWSTR>(text.c_str()) : nullptr, hwndParent, wID);
}
