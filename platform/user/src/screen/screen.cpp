// The screen as programs see it: a 1024 x 768 display with a 28-pixel
// task bar at the bottom, the classic system metrics and colours, and the
// rectangle helpers.

#include <algorithm>

#include "quiv/kernel/errors.h"
#include "quiv/user/windows.h"

using quiv::Fail;

namespace {

// The metrics and the work area are both computed from these sizes, so a change here reaches them
// together.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
// 768 - 28 = 740 rows stay free for maximized windows.
constexpr int kWorkHeight = kScreenHeight - 28;

// The classic colour scheme.
constexpr COLORREF kColors[] = {
    RGB(212, 208, 200),  // COLOR_SCROLLBAR
    RGB(58, 110, 165),   // COLOR_BACKGROUND
    RGB(10, 36, 106),    // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(212, 208, 200),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
    RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(10, 36, 106),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),     // COLOR_3DDKSHADOW
    RGB(212, 208, 200),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(181, 181, 181),  // 25, unused
    RGB(0, 0, 128),      // COLOR_HOTLIGHT
    RGB(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
};

}  // namespace

// The answers are constants, except that those tied to the screen follow the sizes above. An index
// not listed gives 0, which a caller cannot tell from a metric that is really 0.
int WINAPI GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
    // The full-screen width equals the screen width, as the task bar takes rows only at the
    // bottom.
    case SM_CXFULLSCREEN:
      return kScreenWidth;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
      return kScreenHeight;
    // 740 - 19 = 721 rows of client area.
    case SM_CYFULLSCREEN:
      return kWorkHeight - 19;  // the work area less a caption
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
      return 16;
    case SM_CYCAPTION:
    // The menu bar and the caption share one height; NonClientMetrics takes 1 off the menu value.
    case SM_CYMENU:
      return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CYSMCAPTION:
      return 16;
    case SM_CXSMSIZE:
    case SM_CYSMSIZE:
      return 15;
    // NonClientMetrics reports this as the caption button size, so the two must stay in step.
    case SM_CXSIZE:
    case SM_CYSIZE:
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE:
      return 18;
    case SM_CXMIN:
    case SM_CXMINTRACK:
      return 112;
    case SM_CYMIN:
    case SM_CYMINTRACK:
      return 27;
    // A window can be dragged a little larger than the screen: 1024 + 12 = 1036 wide and 768 + 12
    // = 780 high.
    case SM_CXMAXTRACK:
      return kScreenWidth + 12;
    case SM_CYMAXTRACK:
      return kScreenHeight + 12;
    // The extra 8 is twice the 4-pixel frame, which a maximized window pushes over the edges: 1032
    // wide, and 740 + 8 = 748 high, so the task bar stays in view.
    case SM_CXMAXIMIZED:
      return kScreenWidth + 8;
    case SM_CYMAXIMIZED:
      return kWorkHeight + 8;
    case SM_CXMINIMIZED:
      return 160;
    case SM_CYMINIMIZED:
      return 24;
    // Also the source for IconMetrics and the two icon spacing actions below.
    case SM_CXICONSPACING:
    case SM_CYICONSPACING:
      return 75;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
      return 13;
    case SM_MOUSEPRESENT:
    case SM_CMONITORS:
      return 1;
    case SM_CMOUSEBUTTONS:
      return 3;
    default:
      return 0;
  }
}

// The index is the position in the table, so its rows must keep the order of the COLOR_ constants.
// Valid indexes run from 0 to 28; others give 0, which is also plain black.
DWORD WINAPI GetSysColor(int index) {
  if (index < 0 || index >= int(sizeof kColors / sizeof kColors[0])) return 0;
  return kColors[index];
}

namespace {

// A font of the classic scheme: Tahoma, 8 points at 96 dpi, in the
// character set of the machine's code page.
template <typename LogFont>
void SchemeFont(LogFont *font, LONG weight) {
  *font = LogFont{};
  // A negative height asks for the height of the characters without internal leading. 8 points at
  // 96 dpi are 8 * 96 / 72 = 10.67 pixels, rounded to 11.
  font->lfHeight = -11;
  font->lfWeight = weight;
  // Only the Cyrillic and the Central European code pages get their own character set; the others,
  // 1252 among them, take the ANSI one.
  switch (GetACP()) {
    case 1251:
      font->lfCharSet = RUSSIAN_CHARSET;
      break;
    case 1250:
      font->lfCharSet = EASTEUROPE_CHARSET;
      break;
    default:
      font->lfCharSet = ANSI_CHARSET;
      break;
  }
  const char face[] = "Tahoma";
  // The loop counts the closing null too, so 7 characters are copied. Going one by one lets the
  // same code fill CHAR and WCHAR names.
  for (size_t i = 0; i < sizeof face; ++i) font->lfFaceName[i] = face[i];
}

// One body serves the ANSI and the wide structure. They differ in size because of their fonts, so
// the exact cbSize test also catches a caller that mixed up the widths.
template <typename Metrics>
BOOL NonClientMetrics(Metrics *m) {
  if (!m || m->cbSize != sizeof(Metrics)) return Fail(ERROR_INVALID_PARAMETER);
  m->iBorderWidth = 1;
  // The button sizes come from GetSystemMetrics, so both ways of asking agree: 16 for scroll bars,
  // 18 for captions and 15 for small captions.
  m->iScrollWidth = m->iScrollHeight = GetSystemMetrics(SM_CXVSCROLL);
  m->iCaptionWidth = m->iCaptionHeight = GetSystemMetrics(SM_CXSIZE);
  m->iSmCaptionWidth = m->iSmCaptionHeight = GetSystemMetrics(SM_CXSMSIZE);
  // 19 - 1 = 18, the menu bar without its dividing line.
  m->iMenuWidth = m->iMenuHeight = GetSystemMetrics(SM_CYMENU) - 1;
  // The two caption fonts are bold and the other three normal.
  SchemeFont(&m->lfCaptionFont, FW_BOLD);
  SchemeFont(&m->lfSmCaptionFont, FW_BOLD);
  SchemeFont(&m->lfMenuFont, FW_NORMAL);
  SchemeFont(&m->lfStatusFont, FW_NORMAL);
  SchemeFont(&m->lfMessageFont, FW_NORMAL);
  return TRUE;
}

// The caller must fill in cbSize for its own width first, as for NonClientMetrics.
template <typename Metrics>
BOOL IconMetrics(Metrics *m) {
  if (!m || m->cbSize != sizeof(Metrics)) return Fail(ERROR_INVALID_PARAMETER);
  m->iHorzSpacing = GetSystemMetrics(SM_CXICONSPACING);
  m->iVertSpacing = GetSystemMetrics(SM_CYICONSPACING);
  m->iTitleWrap = TRUE;
  SchemeFont(&m->lfFont, FW_NORMAL);
  return TRUE;
}

// The settings that are one number, as a freshly installed Windows 2000
// has them.
struct NumberSetting {
  // The SPI_GET code that a caller passes in; it is the search key.
  UINT action;
  // BOOL settings are kept as 0 or 1.
  UINT value;
};
// The rows may stand in any order, as the search compares each code. A setting that is off still
// needs its row: with one the call succeeds and gives 0, without one it fails.
constexpr NumberSetting kNumberSettings[] = {
    {SPI_GETBEEP, TRUE},
    {SPI_GETBORDER, 1},
    {SPI_GETKEYBOARDSPEED, 31},
    {SPI_GETKEYBOARDDELAY, 1},
    {SPI_GETSCREENSAVETIMEOUT, 900},
    {SPI_GETSCREENSAVEACTIVE, FALSE},
    {SPI_GETICONTITLEWRAP, TRUE},
    {SPI_GETMENUDROPALIGNMENT, FALSE},
    {SPI_GETDRAGFULLWINDOWS, TRUE},
    {SPI_GETKEYBOARDPREF, FALSE},
    {SPI_GETSCREENREADER, FALSE},
    {SPI_GETFONTSMOOTHING, FALSE},
    {SPI_GETSHOWSOUNDS, FALSE},
    {SPI_GETMOUSEHOVERWIDTH, 4},
    {SPI_GETMOUSEHOVERHEIGHT, 4},
    {SPI_GETMOUSEHOVERTIME, 400},
    {SPI_GETWHEELSCROLLLINES, 3},
    {SPI_GETMENUSHOWDELAY, 400},
    {SPI_GETMOUSESPEED, 10},
    {SPI_GETSCREENSAVERRUNNING, FALSE},
    {SPI_GETACTIVEWINDOWTRACKING, FALSE},
    {SPI_GETMENUANIMATION, TRUE},
    {SPI_GETCOMBOBOXANIMATION, TRUE},
    {SPI_GETLISTBOXSMOOTHSCROLLING, TRUE},
    {SPI_GETGRADIENTCAPTIONS, TRUE},
    {SPI_GETKEYBOARDCUES, FALSE},
    {SPI_GETHOTTRACKING, TRUE},
    {SPI_GETMENUFADE, FALSE},
    {SPI_GETSELECTIONFADE, TRUE},
    {SPI_GETTOOLTIPANIMATION, TRUE},
    {SPI_GETTOOLTIPFADE, TRUE},
    {SPI_GETCURSORSHADOW, FALSE},
    {SPI_GETUIEFFECTS, TRUE},
    {SPI_GETFOREGROUNDLOCKTIMEOUT, 200000},
    {SPI_GETCARETWIDTH, 1},
    {SPI_GETFOCUSBORDERWIDTH, 1},
    {SPI_GETFOCUSBORDERHEIGHT, 1},
};

// Null is refused before the switch, so the cases can write without testing again. What out must
// point to depends on the action.
BOOL ParametersInfo(UINT action, PVOID out, bool unicode) {
  if (!out) return Fail(ERROR_INVALID_PARAMETER);
  switch (action) {
    // The work area is 0, 0, 1024, 740; the right and bottom edges are exclusive.
    case SPI_GETWORKAREA:
      *static_cast<RECT *>(out) = RECT{0, 0, kScreenWidth, kWorkHeight};
      return TRUE;
    // The caller's width picks the structure, and its cbSize is then tested against that choice.
    case SPI_GETNONCLIENTMETRICS:
      return unicode ? NonClientMetrics(static_cast<NONCLIENTMETRICSW *>(out))
                     : NonClientMetrics(static_cast<NONCLIENTMETRICSA *>(out));
    case SPI_GETICONMETRICS:
      return unicode ? IconMetrics(static_cast<ICONMETRICSW *>(out)) : IconMetrics(static_cast<ICONMETRICSA *>(out));
    // LOGFONT has no size member, so the width of the call alone decides how much is written.
    case SPI_GETICONTITLELOGFONT:
      if (unicode)
        SchemeFont(static_cast<LOGFONTW *>(out), FW_NORMAL);
      else
        SchemeFont(static_cast<LOGFONTA *>(out), FW_NORMAL);
      return TRUE;
    case SPI_GETMINIMIZEDMETRICS: {
      auto *m = static_cast<MINIMIZEDMETRICS *>(out);
      if (m->cbSize != sizeof *m) return Fail(ERROR_INVALID_PARAMETER);
      m->iWidth = 160;
      m->iHorzGap = m->iVertGap = 0;
      m->iArrange = 8;  // ARW_HIDE: minimized windows leave the screen
      return TRUE;
    }
    // With a pointer given, these two actions read the spacing, which is 75 pixels both ways.
    case SPI_ICONHORIZONTALSPACING:
    case SPI_ICONVERTICALSPACING:
      *static_cast<int *>(out) = GetSystemMetrics(action == SPI_ICONHORIZONTALSPACING ? SM_CXICONSPACING : SM_CYICONSPACING);
      return TRUE;
    case SPI_GETMOUSE: {
      // The two thresholds and the acceleration.
      int *mouse = static_cast<int *>(out);
      mouse[0] = 6;
      mouse[1] = 10;
      mouse[2] = 1;
      return TRUE;
    }
    // Thread 0 means the calling thread, so the answer is the layout that thread uses now.
    case SPI_GETDEFAULTINPUTLANG:
      *static_cast<HKL *>(out) = GetKeyboardLayout(0);
      return TRUE;
    // Actions with a structure or a computed answer have a case above; one that is a plain number
    // only needs a row in the table.
    default:
      for (const NumberSetting &setting : kNumberSettings)
        if (setting.action == action) {
          // BOOL and UINT settings both take a 32-bit value.
          *static_cast<UINT *>(out) = setting.value;
          return TRUE;
        }
      return Fail(ERROR_INVALID_PARAMETER);
  }
}
}  // namespace

// Sizes are checked through cbSize in the caller's structure, not through the unnamed second
// argument.
BOOL WINAPI SystemParametersInfoW(UINT action, UINT, PVOID out, UINT) { return ParametersInfo(action, out, true); }
BOOL WINAPI SystemParametersInfoA(UINT action, UINT, PVOID out, UINT) { return ParametersInfo(action, out, false); }

// The edges are stored as given, without sorting them; IsRectEmpty treats a reversed rectangle as
// empty.
BOOL WINAPI SetRect(LPRECT r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }

// Either pointer may be null, which gives FALSE and copies nothing.
BOOL WINAPI CopyRect(LPRECT to, const RECT *from) {
  if (!to || !from) return FALSE;
  *to = *from;
  return TRUE;
}

// Each side moves, so the width changes by twice dx: 10..20 grown by 3 becomes 7..23. Negative
// values shrink, and too much of it crosses the edges: by -6 the same span becomes 16..14, which
// counts as empty.
BOOL WINAPI InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->top -= dy;
  r->right += dx;
  r->bottom += dy;
  return TRUE;
}

// Both edges move by the same amount, so the size stays.
BOOL WINAPI OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}

// Equal edges are enough to be empty, and so is a null pointer.
BOOL WINAPI IsRectEmpty(const RECT *r) { return !r || r->right <= r->left || r->bottom <= r->top; }

// Left and top belong to the rectangle, right and bottom do not: a span of 0..10 holds 9 but not
// 10. Neighbours that share an edge therefore never both claim a point.
BOOL WINAPI PtInRect(const RECT *r, POINT pt) {
  return r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom;
}

// The coordinates are compared as they stand, so two empty rectangles at different places are not
// equal.
BOOL WINAPI EqualRect(const RECT *a, const RECT *b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL WINAPI IntersectRect(LPRECT out, const RECT *a, const RECT *b) {
  if (!out || !a || !b) return FALSE;
  // The result is built aside, so out may be the same rectangle as a or b. Spans 0..10 and 5..20
  // give 5..10.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
  // Rectangles that only touch give a span such as 10..10, which is empty; out is then cleared,
  // not left with odd edges.
  if (IsRectEmpty(&r)) {
    SetRectEmpty(out);
    return FALSE;
  }
  *out = r;
  return TRUE;
}

// The result is the smallest rectangle around both, gaps included: 0..10 and 20..30 give 0..30.
BOOL WINAPI UnionRect(LPRECT out, const RECT *a, const RECT *b) {
  if (!out || !a || !b) return FALSE;
  // An empty rectangle must not stretch the result, whatever its coordinates, so the other one is
  // taken alone. When both are empty, out is cleared and the answer is FALSE.
  if (IsRectEmpty(a)) {
    if (IsRectEmpty(b)) return SetRectEmpty(out), FALSE;
    *out = *b;
    return TRUE;
  }
  if (IsRectEmpty(b)) {
    *out = *a;
    return TRUE;
  }
  *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
  return TRUE;
}
