// DefWindowProc: what a window does with the messages its procedure
// passes on.

#include <algorithm>

#include "quiv/kernel/unicode.h"
#include "quiv/user/drawing.h"
#include "quiv/user/journal.h"
#include "quiv/user/machine_windows.h"
#include "quiv/user/menus.h"
#include "quiv/user/windows.h"

namespace quiv::user {
// Supplies the standard behaviour for messages a window procedure passes on, through one switch
// shared by the wide and ANSI entry points; they differ in a flag that says how text pointers are
// read. Many cases only send a further message, so a press on the close button becomes
// WM_SYSCOMMAND, then WM_CLOSE, then DestroyWindow, and the window's own procedure can step in at
// each stage. Position changes fan out in the same way into WM_MOVE and WM_SIZE. The lock is taken
// here just around the window text, not around the messages sent.
QUIV_INTERNAL void PublishWindow(const Window &window);
// A null DC skips setting the colours, but the brush still comes back as the result.
QUIV_INTERNAL LRESULT DefaultCtlColor(HWND hwnd, UINT msg, HDC dc);
// Gives 0 when the class has no background brush, which makes BeginPaint report through fErase
// that the background still waits.
QUIV_INTERNAL LRESULT DefaultEraseBackground(HWND hwnd, HDC dc);
// Runs BeginPaint and EndPaint with no drawing between them; without that the update region would
// stay and WM_PAINT would keep coming.
QUIV_INTERNAL void DefaultPaint(HWND hwnd);
}  // namespace quiv::user

using namespace quiv;
using namespace quiv::user;

namespace {

// Bits of WINDOWPOS::flags: when one is set, WM_WINDOWPOSCHANGED leaves out the matching WM_SIZE
// or WM_MOVE.
constexpr UINT kNoClientSize = 0x0800;
constexpr UINT kNoClientMove = 0x1000;

// The last system key pressed on this thread, to tell Alt on its own.
thread_local UINT g_lastSysKey = 0;

void SetText(HWND hwnd, std::u16string text) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return;
  bool changed;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    // The comparison has to come before the move, which leaves `text` with unspecified contents.
    changed = w->text != text;
    w->text = std::move(text);
  }
  if (!w->parent) {
    // A top-level window is published even if the text is the same; the journal hears only of a
    // real change to a created, visible window.
    PublishWindow(*w);
    if (changed && w->created && (w->style & WS_VISIBLE)) JournalWindowEvent(hwnd, "change");
  }
}

// `size` counts the terminator and the result does not: "abc" with a size of 3 stores "ab" and a
// zero, and returns 2.
template <typename C>
LRESULT CopyText(const std::u16string &text, WPARAM size, C *buffer) {
  // A size of 0 must stop here, since `size - 1` would wrap round to a huge count.
  if (!buffer || size == 0) return 0;
  if constexpr (sizeof(C) == 1) {
    std::string ansi = AnsiFromUtf16(text);
    size_t n = std::min<size_t>(ansi.size(), size - 1);
    memcpy(buffer, ansi.data(), n);
    buffer[n] = 0;
    return LRESULT(n);
  } else {
    size_t n = std::min<size_t>(text.size(), size - 1);
    memcpy(buffer, text.data(), n * sizeof(char16_t));
    buffer[n] = 0;
    return LRESULT(n);
  }
}

LRESULT Default(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool unicode) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto *cs = reinterpret_cast<const CREATESTRUCTW *>(lParam);
      // 0xFFFF and a number names a resource (a dialog's icon control), not a text.
      bool numbered = cs && cs->lpszName && unicode && cs->lpszName[0] == 0xFFFF;
      if (cs && cs->lpszName && !numbered) {
        if (unicode)
          SetText(hwnd, std::u16string(WideArg(cs->lpszName)));
        else
          SetText(hwnd, WideFromAnsiArg(reinterpret_cast<LPCSTR>(cs->lpszName)));
      }
      return TRUE;
    }
    // Turns the window rectangle into the client rectangle in place. With insets of 4 at the sides
    // and bottom, 23 at the top and no menu, (0,0,200,100) becomes (4,23,196,96), and WS_VSCROLL
    // brings the right edge to 180.
    case WM_NCCALCSIZE: {
      auto *r = reinterpret_cast<RECT *>(lParam);
      if (!r) return 0;
      RECT in = FrameInsets(w->style, w->exStyle, false);
      if (w->minimized) return 0;
      // Measured before the sides move in, so the menu bar is given the full window width.
      in.top += MenuBarHeight(hwnd, r->right - r->left);
      r->left += in.left;
      r->top += in.top;
      r->right -= in.right;
      r->bottom -= in.bottom;
      if (w->style & WS_VSCROLL) r->right -= 16;
      if (w->style & WS_HSCROLL) r->bottom -= 16;
      return 0;
    }
    case WM_SETTEXT:
      if (unicode)
        SetText(hwnd, std::u16string(WideArg(reinterpret_cast<LPCWSTR>(lParam))));
      else
        SetText(hwnd, WideFromAnsiArg(reinterpret_cast<LPCSTR>(lParam)));
      return TRUE;
    case WM_GETTEXT: {
      std::u16string text;
      {
        // Only the copy is made under the lock; conversion and the write to the caller's buffer
        // follow after it is released.
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        text = w->text;
      }
      return unicode ? CopyText(text, wParam, reinterpret_cast<char16_t *>(lParam))
                     : CopyText(text, wParam, reinterpret_cast<char *>(lParam));
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      // The ANSI length is that of the converted text, which can differ from the number of UTF-16
      // units.
      return unicode ? LRESULT(w->text.size()) : LRESULT(AnsiFromUtf16(w->text).size());
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_WINDOWPOSCHANGING: {
      // A sizable or captioned window is kept within its tracking size.
      auto *pos = reinterpret_cast<WINDOWPOS *>(lParam);
      if (!pos || (pos->flags & SWP_NOSIZE)) return 0;
      if ((w->style & WS_THICKFRAME) || !(w->style & (WS_POPUP | WS_CHILD))) {
        MINMAXINFO mmi{};
        mmi.ptMinTrackSize = {112, 27};
        mmi.ptMaxTrackSize = {1036, 780};
        RECT in = FrameInsets(w->style, w->exStyle, false);
        // With a border of 4 this is 1032 by 748 placed at (-4,-4), so the borders fall outside a
        // 1024 by 740 area.
        mmi.ptMaxSize = {1024 + 2 * in.left, 740 + 2 * in.left};
        mmi.ptMaxPosition = {-in.left, -in.left};
        // The window may change these defaults before the limits below are read.
        CallWindow(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi), true);
        if (w->style & WS_THICKFRAME) {
          // std::clamp needs its low bound not above its high one, so the maximum is raised to the
          // minimum if need be: limits of 300 and 200 turn a width of 250 into 300.
          pos->cx = std::clamp<int>(pos->cx, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
          pos->cy = std::clamp<int>(pos->cy, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
        }
      }
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      auto *pos = reinterpret_cast<const WINDOWPOS *>(lParam);
      if (!pos) return 0;
      // A copy, because a WM_MOVE handler may reposition the window before WM_SIZE is built.
      RECT client = w->client;
      if (!(pos->flags & kNoClientMove)) {
        w->sizeSent = true;
        POINT origin{w->rect.left + client.left, w->rect.top + client.top};
        CallWindow(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y), true);
      }
      if (!(pos->flags & kNoClientSize)) {
        w->sizeSent = true;
        // Minimized is tested first, so it wins if both states are set.
        WPARAM type = w->minimized ? SIZE_MINIMIZED : w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
        CallWindow(hwnd, WM_SIZE, type, MAKELPARAM(client.right - client.left, client.bottom - client.top), true);
      }
      return 0;
    }
    case WM_ACTIVATE:
      // A nonzero high word means the window is minimized, and then it does not take the focus.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(hwnd);
      return 0;
    case WM_NCACTIVATE:
      return NcActivate(hwnd, wParam != 0);
    case WM_NCPAINT:
      PaintNonClient(hwnd);
      return 0;
    case WM_NCLBUTTONDOWN: {
      // The caption buttons act at once; a press on a bar scrolls one step.
      POINT pt{short(LOWORD(lParam)), short(HIWORD(lParam))};
      RECT r;
      GetWindowRect(hwnd, &r);
      POINT inWindow{pt.x - r.left, pt.y - r.top};
      switch (wParam) {
        case HTCLOSE:
          return SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
        case HTMINBUTTON:
          return SendMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
        case HTMAXBUTTON:
          return SendMessageW(hwnd, WM_SYSCOMMAND, w->maximized ? SC_RESTORE : SC_MAXIMIZE, lParam);
        case HTMENU:
        case HTSYSMENU:
          // The hit code travels in the low four bits: HTMENU is 5, so 0xF090 becomes 0xF095, and
          // the WM_SYSCOMMAND case takes it apart again.
          return SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + wParam, lParam);
        case HTVSCROLL:
          ClickWindowScrollBar(hwnd, SB_VERT, inWindow);
          return 0;
        case HTHSCROLL:
          ClickWindowScrollBar(hwnd, SB_HORZ, inWindow);
          return 0;
        default:
          return 0;
      }
    }
    case WM_MOUSEACTIVATE:
      if (w->parent) {
        // A parent that also defaults asks its own parent, so the question climbs until one
        // answers nonzero or the top is reached.
        LRESULT r = CallWindow(w->parent, WM_MOUSEACTIVATE, wParam, lParam, true);
        if (r) return r;
      }
      return 1;  // MA_ACTIVATE
    case WM_NCHITTEST:
      // The casts to short keep the sign, so 0xFFFC is read as -4 for a point left of or above the
      // primary screen.
      return NcHitTest(hwnd, POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
    case WM_SETCURSOR:
      if (w->parent && CallWindow(w->parent, WM_SETCURSOR, wParam, lParam, true)) return TRUE;
      return FALSE;
    case WM_SETICON: {
      int which = wParam == ICON_BIG ? 1 : 0;
      // The previous icon is handed back to the sender and not destroyed here.
      HICON old = w->icons[which];
      w->icons[which] = reinterpret_cast<HICON>(lParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON:
      return reinterpret_cast<LRESULT>(w->icons[wParam == ICON_BIG ? 1 : 0]);
    case WM_SYSCOMMAND:
      // The mask drops the low four bits, which may hold a hit code and would keep the command
      // from matching.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          return unicode ? SendMessageW(hwnd, WM_CLOSE, 0, 0) : SendMessageA(hwnd, WM_CLOSE, 0, 0);
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          return 0;
        case SC_MAXIMIZE:
          ShowWindow(hwnd, SW_MAXIMIZE);
          return 0;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          return 0;
        case SC_MOUSEMENU:
          OpenMenuAt(hwnd, (wParam & 0xF) == HTSYSMENU, POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
          return 0;
        case SC_KEYMENU:
          // The character is 0 when F10 or Alt alone brought the command, and the typed one when
          // WM_SYSCHAR did.
          OpenMenuByKey(hwnd, char16_t(lParam));
          return 0;
        default:
          return 0;
      }
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
      return TRUE;
    case WM_CONTEXTMENU:
    case WM_HELP:
      // A child passes these on to its parent.
      if (w->style & WS_CHILD)
        return unicode ? SendMessageW(w->parent, msg, wParam, lParam) : SendMessageA(w->parent, msg, wParam, lParam);
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return DefaultCtlColor(hwnd, msg, reinterpret_cast<HDC>(wParam));
    case WM_ERASEBKGND:
      return DefaultEraseBackground(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_PAINT:
      DefaultPaint(hwnd);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Alt then F leaves F here, so letting go of Alt no longer matches VK_MENU and the menu bar
      // stays closed; an ordinary key resets it to 0.
      g_lastSysKey = msg == WM_SYSKEYDOWN ? UINT(wParam) : 0;
      // 0x2000 in the high word is bit 29 of lParam, set while Alt is held. F10 below needs no
      // such test, as it arrives as a system key by itself.
      if (msg == WM_SYSKEYDOWN && wParam == VK_F4 && (HIWORD(lParam) & 0x2000))
        return unicode ? SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0) : SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      if (msg == WM_SYSKEYDOWN && wParam == VK_F10) return SendMessageW(TopLevel(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
      return 0;
    case WM_SYSKEYUP:
      // Alt pressed and let go on its own enters the menu bar.
      if (wParam == VK_MENU && g_lastSysKey == VK_MENU) {
        g_lastSysKey = 0;
        return SendMessageW(TopLevel(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
      }
      return 0;
    case WM_SYSCHAR:
      // Alt and a letter: the bar's item with that mnemonic, or the
      // system menu for the space bar.
      if (HIWORD(lParam) & 0x2000) return SendMessageW(TopLevel(hwnd), WM_SYSCOMMAND, SC_KEYMENU, wParam);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Default(hwnd, msg, wParam, lParam, true);
}

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Default(hwnd, msg, wParam, lParam, false);
}

LRESULT WINAPI CallWindowProcW(WNDPROC handle, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc;
  bool unicode;
  // The handle yields both the procedure and its character set; the last argument of CallProc
  // gives the caller's, so the two can differ.
  ResolveProcHandle(handle, &proc, &unicode, true);
  return CallProc(proc, unicode, hwnd, msg, wParam, lParam, true);
}

LRESULT WINAPI CallWindowProcA(WNDPROC handle, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc;
  bool unicode;
  ResolveProcHandle(handle, &proc, &unicode, false);
  return CallProc(proc, unicode, hwnd, msg, wParam, lParam, false);
}
