// The button class: push buttons, check boxes, radio buttons, group boxes
// and owner-drawn buttons; clicks by mouse, space bar and BM_CLICK.

#include "quiv/user/controls.h"

namespace quiv::user {

namespace {

// Keeps a small state record per button window and turns mouse, keyboard and BM_ messages into
// state changes, repaints and notices to the parent. ButtonProc is the way in: WM_NCCREATE makes
// the record, WM_NCDESTROY drops it, and handlers in between look it up by window. A press goes
// through BM_SETSTATE; a release goes on to Click, which sends BM_SETCHECK for the auto kinds and
// then BN_CLICKED. These changes are sent as messages to the window itself, so a subclass
// procedure sees them too. Painting hands a copy of the record to PaintButton, or asks the parent
// through OwnerDraw.
struct ButtonState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool focused = false;
  bool captured = false;
  HANDLE image = nullptr;
  WPARAM imageType = IMAGE_BITMAP;
};

ControlStates<ButtonState> g_buttons;

// The style is read afresh at each call because BM_SETSTYLE can change the kind of a living
// button. The masked bits form one value, not flags, so kinds are compared with ==.
DWORD Kind(HWND hwnd) { return DWORD(GetWindowLongW(hwnd, GWL_STYLE)) & BS_TYPEMASK; }

bool IsRadio(DWORD kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }

// An auto radio button checked by the user unchecks the others of its group.
void UncheckGroup(HWND hwnd) {
  HWND dialog = GetParent(hwnd);
  if (!dialog) return;
  // Walks back to the nearest sibling with WS_GROUP, or to the first sibling if none has it. The
  // search starts at hwnd, so a button that carries WS_GROUP itself begins its own group.
  HWND first = hwnd;
  for (HWND c = hwnd; c; c = GetWindow(c, GW_HWNDPREV)) {
    first = c;
    if (GetWindowLongW(c, GWL_STYLE) & WS_GROUP) break;
  }
  for (HWND c = first; c; c = GetWindow(c, GW_HWNDNEXT)) {
    // The next WS_GROUP after the first ends the group. With siblings A (group), B, C, D (group)
    // and a click on C, the walk visits A, B and C and stops at D, so A and B are unchecked.
    if (c != first && (GetWindowLongW(c, GWL_STYLE) & WS_GROUP)) break;
    if (c != hwnd && Kind(c) == BS_AUTORADIOBUTTON) SendMessageW(c, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// The check changes before the parent hears BN_CLICKED, so a parent that asks BM_GETCHECK in its
// handler gets the new value. Kinds without AUTO only notify; their check is left to the parent.
void Click(HWND hwnd) {
  DWORD kind = Kind(hwnd);
  ButtonState *s = g_buttons.Get(hwnd);
  if (!s) return;
  switch (kind) {
    case BS_AUTOCHECKBOX:
      SendMessageW(hwnd, BM_SETCHECK, s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
      break;
    case BS_AUTO3STATE:
      // Unchecked is 0, checked 1 and indeterminate 2, so repeated clicks go 0, 1, 2 and back to
      // 0.
      SendMessageW(hwnd, BM_SETCHECK, (s->check + 1) % 3, 0);
      break;
    case BS_AUTORADIOBUTTON:
      SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
      UncheckGroup(hwnd);
      break;
    default:
      break;
  }
  NotifyParent(hwnd, BN_CLICKED);
}

// The parent draws an owner-drawn button, on the DC given or one of the
// button's own.
void OwnerDraw(HWND hwnd, UINT action, HDC paintDc = nullptr) {
  ButtonState *s = g_buttons.Get(hwnd);
  if (!s) return;
  // With no DC given, one is borrowed from the button for drawing outside WM_PAINT, as on a press
  // or a focus change.
  HDC dc = paintDc ? paintDc : GetDC(hwnd);
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = UINT(GetDlgCtrlID(hwnd));
  dis.itemAction = action;
  dis.itemState = (s->pushed ? ODS_SELECTED : 0) | (s->focused ? ODS_FOCUS : 0) | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
  dis.hwndItem = hwnd;
  dis.hDC = dc;
  GetClientRect(hwnd, &dis.rcItem);
  SendMessageW(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  // A DC passed in belongs to the caller's BeginPaint and is left to EndPaint; only the one
  // borrowed here is released.
  if (!paintDc && dc) ReleaseDC(hwnd, dc);
}

// The button shows its new state at the next paint.
void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

}  // namespace

// Sends a real press and release, so focus, capture, the pushed look and the notices follow the
// same path as a user's click. A 75 by 23 button is hit at (37, 11). An empty client area contains
// no point, so no click comes of it.
void ClickAtCentre(HWND control) {
  RECT r;
  GetClientRect(control, &r);
  LPARAM at = MAKELPARAM((r.right - r.left) / 2, (r.bottom - r.top) / 2);
  SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(control, WM_LBUTTONUP, 0, at);
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The record is null while the window has none, so the cases that use it test it first.
  ButtonState *s = g_buttons.Get(hwnd);
  DWORD kind = Kind(hwnd);
  switch (msg) {
    case WM_NCCREATE:
      g_buttons.Make(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      g_buttons.Drop(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
      if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (kind == BS_PUSHBUTTON || kind == BS_OWNERDRAW || kind == BS_USERBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (IsRadio(kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (kind == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    case BM_GETCHECK:
      return s ? s->check : 0;
    case BM_SETCHECK:
      if (!s) return 0;
      // Only the three-state kinds can hold indeterminate: a wParam of 5 is stored as 2 there, but
      // as 1 in a check box or radio button. Push buttons, group boxes and owner-drawn buttons
      // keep their check value unchanged.
      if (kind == BS_3STATE || kind == BS_AUTO3STATE)
        s->check = UINT(wParam) > BST_INDETERMINATE ? BST_INDETERMINATE : UINT(wParam);
      else if (kind != BS_PUSHBUTTON && kind != BS_DEFPUSHBUTTON && kind != BS_GROUPBOX && kind != BS_OWNERDRAW)
        s->check = wParam ? BST_CHECKED : BST_UNCHECKED;
      // A checked radio button is a tab stop; the others of its group are not.
      if (IsRadio(kind)) {
        LONG style = GetWindowLongW(hwnd, GWL_STYLE);
        SetWindowLongW(hwnd, GWL_STYLE, s->check ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP));
      }
      Redraw(hwnd);
      return 0;
    case BM_GETSTATE:
      // The check value takes the two low bits and the other states have bits of their own:
      // checked, pushed and focused together give 1 + 4 + 8 = 13.
      return s ? (s->check | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0)) : 0;
    case BM_SETSTATE:
      // Setting the state it already has draws nothing, which keeps a held space bar from
      // redrawing at each key repeat. An owner-drawn button is drawn at once, the others at the
      // next paint.
      if (s && s->pushed != (wParam != 0)) {
        s->pushed = wParam != 0;
        if (kind == BS_OWNERDRAW)
          OwnerDraw(hwnd, ODA_SELECT);
        else
          Redraw(hwnd);
      }
      return 0;
    case BM_SETSTYLE: {
      LONG style = GetWindowLongW(hwnd, GWL_STYLE);
      // Only the type bits are replaced; alignment and other style bits in wParam are ignored.
      SetWindowLongW(hwnd, GWL_STYLE, (style & ~LONG(BS_TYPEMASK)) | LONG(wParam & BS_TYPEMASK));
      if (lParam) Redraw(hwnd);
      return 0;
    }
    case BM_CLICK:
      ClickAtCentre(hwnd);
      return 0;
    case BM_GETIMAGE:
      // The handle is given out only under the type it was set with; asking for an icon while a
      // bitmap is set gives 0.
      return s && s->imageType == wParam ? reinterpret_cast<LRESULT>(s->image) : 0;
    case BM_SETIMAGE: {
      if (!s) return 0;
      // The former handle goes back to the caller, since the button does not delete images it is
      // given.
      HANDLE old = s->image;
      s->image = reinterpret_cast<HANDLE>(lParam);
      s->imageType = wParam;
      Redraw(hwnd);
      return reinterpret_cast<LRESULT>(old);
    }
    // A double click's second press counts as a press too, so two quick clicks toggle a check box
    // twice.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!s || kind == BS_GROUPBOX) return 0;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      SetCapture(hwnd);
      s->captured = true;
      SendMessageW(hwnd, BM_SETSTATE, TRUE, 0);
      if (msg == WM_LBUTTONDBLCLK && (IsRadio(kind) || kind == BS_OWNERDRAW)) NotifyParent(hwnd, BN_DBLCLK);
      return 0;
    case WM_LBUTTONUP: {
      // A release counts only after a press on this button. One whose press began elsewhere is
      // ignored.
      if (!s || !s->captured) return 0;
      s->captured = false;
      ReleaseCapture();
      RECT r;
      GetClientRect(hwnd, &r);
      // The coordinates are read as signed because, under capture, the mouse may be left of or
      // above the button: 0xFFFB is -5, not 65531.
      POINT pt{short(LOWORD(lParam)), short(HIWORD(lParam))};
      bool inside = PtInRect(&r, pt);
      // The button comes up wherever the mouse is released, but only a release inside it clicks.
      SendMessageW(hwnd, BM_SETSTATE, FALSE, 0);
      if (inside) Click(hwnd);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && s) SendMessageW(hwnd, BM_SETSTATE, TRUE, 0);
      return 0;
    case WM_KEYUP:
      // The pushed test drops a key release whose press went to another window or was cancelled by
      // a loss of focus.
      if (wParam == VK_SPACE && s && s->pushed) {
        SendMessageW(hwnd, BM_SETSTATE, FALSE, 0);
        Click(hwnd);
      }
      return 0;
    case WM_SETFOCUS:
      if (s) s->focused = true;
      if (kind == BS_OWNERDRAW)
        OwnerDraw(hwnd, ODA_FOCUS);
      else
        Redraw(hwnd);
      if (GetWindowLongW(hwnd, GWL_STYLE) & BS_NOTIFY) NotifyParent(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (s) s->focused = false;
      // Losing the focus while pressed lets the button up without a click.
      if (s && s->pushed) SendMessageW(hwnd, BM_SETSTATE, FALSE, 0);
      if (kind == BS_OWNERDRAW)
        OwnerDraw(hwnd, ODA_FOCUS);
      else
        Redraw(hwnd);
      if (GetWindowLongW(hwnd, GWL_STYLE) & BS_NOTIFY) NotifyParent(hwnd, BN_KILLFOCUS);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      // BeginPaint and EndPaint run even when nothing is drawn, since they validate the window;
      // without them WM_PAINT would keep coming.
      if (dc && s) {
        if (kind == BS_OWNERDRAW)
          OwnerDraw(hwnd, ODA_DRAWENTIRE, dc);
        else if (kind != BS_USERBUTTON)
          PaintButton(hwnd, dc, ButtonLook{s->check, s->pushed, s->focused, s->image, s->imageType});
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ENABLE:
    case WM_SETTEXT: {
      // The new text is stored by the default procedure first, so the repaint shows it.
      LRESULT r = msg == WM_SETTEXT ? DefWindowProcW(hwnd, msg, wParam, lParam) : 0;
      Redraw(hwnd);
      return msg == WM_SETTEXT ? r : 0;
    }
    case WM_SETFONT:
    case WM_GETFONT: {
      // The font is kept in the window's own record, not in ButtonState; the painting code reads
      // it back with WM_GETFONT.
      WindowRef w = FindWindowRef(hwnd);
      if (!w) return 0;
      if (msg == WM_GETFONT) return reinterpret_cast<LRESULT>(w->font);
      w->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// Gives a bare word without quotes, or an empty string when there is no record or the kind has no
// check to report.
std::string ButtonStateJson(HWND hwnd) {
  ButtonState *s = g_buttons.Get(hwnd);
  DWORD kind = Kind(hwnd);
  if (!s || kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || kind == BS_GROUPBOX || kind == BS_OWNERDRAW) return {};
  return s->check == BST_CHECKED ? "checked" : s->check == BST_INDETERMINATE ? "indeterminate" : "unchecked";
}

}  // namespace quiv::user
