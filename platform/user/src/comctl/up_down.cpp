// The up-down control (msctls_updown32): two arrows that step a position
// through a range (100 down to 0 at first, so the up arrow lowers it, as on
// Windows), wrapping with UDS_WRAP. A buddy window (UDS_AUTOBUDDY takes the
// window before it) shows the position with UDS_SETBUDDYINT, thousands
// separated unless UDS_NOTHOUSANDS, and UDS_ALIGNRIGHT/LEFT put the control
// at its edge, the buddy narrowed to make room. A press, as the oracle
// records it: UDN_DELTAPOS (a non-zero answer refuses the step), the
// buddy's new text, WM_VSCROLL (WM_HSCROLL with UDS_HORZ) SB_THUMBPOSITION
// with the position, then SB_ENDSCROLL when the button is let go.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "quiv/user/comctl.h"
#include "quiv/user/controls.h"
#include "quiv/user/drawing.h"

namespace quiv::user {

namespace {

// Keeps one UpDownState per window in a shared map and answers the control's messages from it. A
// mouse press and a script's choice both end in Press, which gets the position from CurrentPos,
// sends the notification, stores the step, rewrites the buddy and tells the parent. A state is
// read and changed under WmLock, and messages go out after the lock is let go, because their
// receivers may call back into the control or destroy it; the state is therefore looked up again
// by handle afterwards. It exists from WM_NCCREATE to WM_NCDESTROY.
struct UpDownState {
  // The maximum may lie below the minimum, so bounds are taken with min and max of the two, and
  // Press turns the step round when high is less than low.
  int low = 100, high = 0;  // min and max
  int pos = 0;
  int base = 10;
  HWND buddy = nullptr;
  int pressed = 0;  // +1 the up arrow, -1 the down arrow
};

ControlStates<UpDownState> &States() {
  static auto *states = new ControlStates<UpDownState>;
  return *states;
}

UpDownState Snapshot(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  UpDownState *s = States().Get(hwnd);
  return s ? *s : UpDownState();
}

DWORD Style(HWND hwnd) { return DWORD(GetWindowLongW(hwnd, GWL_STYLE)); }

bool IsEdit(HWND hwnd) {
  char16_t cls[16] = {};
  GetClassNameW(hwnd, cls, 16);
  return EqualsNoCase(cls, u"Edit");
}

std::u16string Digits(int value, int base, bool thousands) {
  if (base == 16) {
    char buffer[16];
    // The cast shows a negative value as its 32-bit pattern, -1 as 0xFFFFFFFF; hexadecimal is not
    // grouped.
    snprintf(buffer, sizeof buffer, "0x%X", unsigned(value));
    return Utf16FromAnsi(buffer);
  }
  std::u16string digits;
  // Widened before negating, since -INT_MIN does not fit an int.
  unsigned magnitude = unsigned(value < 0 ? -(long long)value : value);
  do {
    digits.insert(digits.begin(), char16_t(u'0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude);
  if (thousands) {
    WCHAR separator[4] = {};
    // The count returned includes the terminator, so 1 means an empty separator and 0 a failure;
    // both fall back to a comma.
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, 4) <= 1) separator[0] = u',';
    // Works from the right so that the places still to come do not move: 1234567 gets one at 4,
    // then one at 1, giving 1,234,567.
    for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(size_t(at), separator);
  }
  // Added after grouping, or -123 would be grouped as four characters.
  if (value < 0) digits.insert(digits.begin(), u'-');
  return digits;
}

void ShowInBuddy(HWND hwnd) {
  UpDownState s = Snapshot(hwnd);
  if (!s.buddy || !(Style(hwnd) & UDS_SETBUDDYINT)) return;
  std::u16string text = Digits(s.pos, s.base, !(Style(hwnd) & UDS_NOTHOUSANDS));
  SetWindowTextW(s.buddy, reinterpret_cast<LPCWSTR>(text.c_str()));
}

// The buddy's number, or nullopt when its text is none.
std::optional<int> ReadBuddy(HWND buddy, int base) {
  char16_t text[64] = {};
  GetWindowTextW(buddy, text, 64);
  std::string digits;
  // Commas, spaces and no-break spaces are dropped, so 1,234 reads as 1234. In base 16 the letters
  // let through run to x for the 0x prefix; strtol then decides which are digits.
  for (const char16_t *c = text; *c; ++c)
    if ((*c >= u'0' && *c <= u'9') || *c == u'-' || (base == 16 && ((*c | 0x20) >= u'a' && (*c | 0x20) <= u'x')))
      digits += char(*c);
    else if (*c != u',' && *c != u' ' && *c != 0xA0)
      return std::nullopt;
  if (digits.empty()) return std::nullopt;
  char *end = nullptr;
  long value = strtol(digits.c_str(), &end, base == 16 ? 16 : 10);
  if (*end) return std::nullopt;
  return int(value);
}

// The position, read back from the buddy first as Windows does.
std::pair<int, bool> CurrentPos(HWND hwnd) {
  UpDownState s = Snapshot(hwnd);
  if (s.buddy && (Style(hwnd) & UDS_SETBUDDYINT) && IsEdit(s.buddy)) {
    std::optional<int> read = ReadBuddy(s.buddy, s.base);
    // The stored position stands in, and false tells UDM_GETPOS and UDM_GETPOS32 to report the
    // failure.
    if (!read) return {s.pos, false};
    int lo = std::min(s.low, s.high), hi = std::max(s.low, s.high);
    // A number typed beyond the range counts as its nearest end, 250 as 100 in the first range;
    // the buddy's text is left as typed.
    int pos = std::clamp(*read, lo, hi);
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    // Looked up afresh, since reading the buddy may send it a message and the control may be gone
    // by now.
    if (UpDownState *state = States().Get(hwnd)) state->pos = pos;
    return {pos, true};
  }
  return {s.pos, true};
}

void Scroll(HWND hwnd, int code, int pos) {
  // The message has 16 bits for the position, so 70000 arrives as 4464.
  if (HWND parent = GetParent(hwnd))
    SendMessageW(parent, (Style(hwnd) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, WORD(pos)),
                 reinterpret_cast<LPARAM>(hwnd));
}

// One step of `delta` (+1 up, -1 down) as a press of an arrow gives it.
void Press(HWND hwnd, int delta) {
  int pos = CurrentPos(hwnd).first;
  NMUPDOWN nm{};
  nm.iPos = pos;
  nm.iDelta = delta;
  // A refusal ends here, with nothing stored and no scroll message sent.
  if (SendNotify(hwnd, UDN_DELTAPOS, &nm.hdr)) return;
  // Taken after the notification, as its handler may have changed the range; it may also have
  // changed nm.iDelta, which is read back below.
  UpDownState s = Snapshot(hwnd);
  int lo = std::min(s.low, s.high), hi = std::max(s.low, s.high);
  // With low 100 and high 0 the up arrow's +1 is turned to -1, so 5 becomes 4.
  int next = pos + (s.high >= s.low ? nm.iDelta : -nm.iDelta);
  // Wrapping goes to the far end whatever the overshoot: in 0 to 10, 9 plus 5 gives 0, or 10
  // without UDS_WRAP.
  if (next > hi) next = (Style(hwnd) & UDS_WRAP) ? lo : hi;
  if (next < lo) next = (Style(hwnd) & UDS_WRAP) ? hi : lo;
  if (next != pos) {
    {
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      if (UpDownState *state = States().Get(hwnd)) state->pos = next;
    }
    ShowInBuddy(hwnd);
  }
  // Sent also when the position stood still at an end of the range.
  Scroll(hwnd, SB_THUMBPOSITION, next);
}

// Puts the control at its buddy's edge, the buddy made narrower for it.
void Attach(HWND hwnd, HWND buddy) {
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    if (UpDownState *s = States().Get(hwnd)) s->buddy = buddy;
  }
  DWORD style = Style(hwnd);
  if (!buddy || !(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
  RECT r;
  GetWindowRect(buddy, &r);
  // SetWindowPos takes a child's place in its parent's client coordinates, while GetWindowRect
  // answers in screen ones.
  MapWindowPoints(nullptr, GetParent(buddy), reinterpret_cast<POINT *>(&r), 2);
  RECT own;
  GetWindowRect(hwnd, &own);
  int width = own.right - own.left > 0 ? own.right - own.left : GetSystemMetrics(SM_CXVSCROLL);
  // The buddy gives up the control's width; the control overlaps its
  // border by two pixels, as the oracle shows.
  constexpr int kOverlap = 2;
  // For a buddy from 100 to 200 and a width of 17 this is 83. Aligned right, the buddy ends at 183
  // and the control covers 181 to 198; aligned left, the buddy starts at 117 and the control
  // covers 102 to 119.
  int narrowed = r.right - r.left - width;
  if (style & UDS_ALIGNRIGHT) {
    SetWindowPos(buddy, nullptr, 0, 0, narrowed, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(hwnd, nullptr, r.left + narrowed - kOverlap, r.top, width, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    SetWindowPos(buddy, nullptr, r.left + width, r.top, narrowed, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(hwnd, nullptr, r.left + kOverlap, r.top, width, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void Paint(HWND hwnd, HDC dc) {
  UpDownState s = Snapshot(hwnd);
  RECT c;
  GetClientRect(hwnd, &c);
  bool horizontal = Style(hwnd) & UDS_HORZ;
  RECT first = c, second = c;
  if (horizontal)
    first.right = second.left = (c.left + c.right) / 2;
  else
    first.bottom = second.top = (c.top + c.bottom) / 2;
  UINT disabled = IsWindowEnabled(hwnd) ? 0 : DFCS_INACTIVE;
  DrawFrameControl(dc, &first, DFC_SCROLL,
                   (horizontal ? DFCS_SCROLLLEFT : DFCS_SCROLLUP) | (s.pressed > 0 ? DFCS_PUSHED : 0) | disabled);
  DrawFrameControl(dc, &second, DFC_SCROLL,
                   (horizontal ? DFCS_SCROLLRIGHT : DFCS_SCROLLDOWN) | (s.pressed < 0 ? DFCS_PUSHED : 0) | disabled);
}

// A script's choice of a position, stepped to as a user would press.
bool ScriptSelect(HWND hwnd, int index, std::u16string_view) {
  UpDownState s = Snapshot(hwnd);
  if (index < std::min(s.low, s.high) || index > std::max(s.low, s.high)) return false;
  int towardsMax = s.high >= s.low ? 1 : -1;
  // The position is read again each turn, because a handler may refuse a step or change its size;
  // the guard ends the loop after 65536 presses that do not arrive. In the first range, going from
  // 0 to 3 takes three presses of the down arrow.
  for (int guard = 0; CurrentPos(hwnd).first != index && guard < 0x10000; ++guard)
    Press(hwnd, index > CurrentPos(hwnd).first ? towardsMax : -towardsMax);
  Scroll(hwnd, SB_ENDSCROLL, CurrentPos(hwnd).first);
  return CurrentPos(hwnd).first == index;
}

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE:
      States().Make(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_CREATE:
      if (Style(hwnd) & UDS_AUTOBUDDY) Attach(hwnd, GetWindow(hwnd, GW_HWNDPREV));
      ShowInBuddy(hwnd);
      return 0;
    case WM_NCDESTROY:
      States().Drop(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_PAINT:
      return PaintControl(hwnd, wParam, [&](HDC dc) { Paint(hwnd, dc); });
    case WM_LBUTTONDOWN: {
      RECT c;
      GetClientRect(hwnd, &c);
      bool horizontal = Style(hwnd) & UDS_HORZ;
      int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
      int delta = horizontal ? (x >= (c.left + c.right) / 2 ? 1 : -1) : (y < (c.top + c.bottom) / 2 ? 1 : -1);
      if (HWND buddy = Snapshot(hwnd).buddy) SetFocus(buddy);
      {
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        // Set before the step, so a repaint during the notification shows the arrow pushed.
        if (UpDownState *s = States().Get(hwnd)) s->pressed = delta;
      }
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      Press(hwnd, delta);
      return 0;
    }
    case WM_LBUTTONUP: {
      bool pressed;
      {
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        UpDownState *s = States().Get(hwnd);
        pressed = s && s->pressed;
        // Cleared together with the test, so a release without a press before it sends no
        // SB_ENDSCROLL.
        if (s) s->pressed = 0;
      }
      if (!pressed) return 0;
      ReleaseCapture();
      InvalidateRect(hwnd, nullptr, FALSE);
      Scroll(hwnd, SB_ENDSCROLL, CurrentPos(hwnd).first);
      return 0;
    }
    case UDM_SETRANGE:
    case UDM_SETRANGE32: {
      {
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        UpDownState *s = States().Get(hwnd);
        if (!s) return 0;
        if (msg == UDM_SETRANGE) {
          // The maximum is the low word and the minimum the high one, both signed: 0xFFFF is -1.
          s->high = short(LOWORD(lParam));
          s->low = short(HIWORD(lParam));
        } else {
          s->low = int(wParam);
          s->high = int(lParam);
        }
        // std::clamp needs its bounds in order, which a reversed range would break. The buddy's
        // text is not rewritten here.
        s->pos = std::clamp(s->pos, std::min(s->low, s->high), std::max(s->low, s->high));
      }
      return 0;
    }
    case UDM_GETRANGE: {
      UpDownState s = Snapshot(hwnd);
      return MAKELONG(WORD(s.high), WORD(s.low));
    }
    case UDM_GETRANGE32: {
      UpDownState s = Snapshot(hwnd);
      if (wParam) *reinterpret_cast<int *>(wParam) = s.low;
      if (lParam) *reinterpret_cast<int *>(lParam) = s.high;
      return 0;
    }
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int previous;
      {
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        UpDownState *s = States().Get(hwnd);
        if (!s) return 0;
        previous = s->pos;
        int wanted = msg == UDM_SETPOS ? short(LOWORD(lParam)) : int(lParam);
        s->pos = std::clamp(wanted, std::min(s->low, s->high), std::max(s->low, s->high));
      }
      ShowInBuddy(hwnd);
      return previous;
    }
    case UDM_GETPOS: {
      auto [pos, valid] = CurrentPos(hwnd);
      return MAKELONG(WORD(pos), valid ? 0 : 1);
    }
    case UDM_GETPOS32: {
      auto [pos, valid] = CurrentPos(hwnd);
      if (lParam) *reinterpret_cast<BOOL *>(lParam) = !valid;
      return pos;
    }
    case UDM_SETBUDDY: {
      HWND previous = Snapshot(hwnd).buddy;
      Attach(hwnd, reinterpret_cast<HWND>(wParam));
      ShowInBuddy(hwnd);
      return reinterpret_cast<LRESULT>(previous);
    }
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(Snapshot(hwnd).buddy);
    case UDM_SETBASE: {
      if (wParam != 10 && wParam != 16) return 0;
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      UpDownState *s = States().Get(hwnd);
      if (!s) return 0;
      int previous = s->base;
      s->base = int(wParam);
      return previous;
    }
    case UDM_GETBASE:
      return Snapshot(hwnd).base;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterUpDown(HINSTANCE module) {
  RegisterControlClass(module, UPDOWN_CLASSW, UpDownProc, CS_HREDRAW | CS_VREDRAW);
  SetScriptSelector(UPDOWN_CLASSW, ScriptSelect);
}

}  // namespace quiv::user

using namespace quiv::user;

HWND WINAPI CreateUpDownControl(DWORD dwStyle, int x, int y, int cx, int cy, HWND hParent, int nID, HINSTANCE hInst, HWND hBuddy,
                                int nUpper, int nLower, int nPos) {
  RegisterCommonControls();
  HWND hwnd = CreateWindowExW(0, UPDOWN_CLASSW, u"", dwStyle, x, y, cx, cy, hParent, reinterpret_cast<HMENU>(INT_PTR(nID)), hInst,
                              nullptr);
  if (!hwnd) return nullptr;
  // The buddy comes first so that UDM_SETPOS can write the number into it, and the range before
  // the position, which would otherwise be clamped to 100 to 0: 500 would be stored as 100.
  if (hBuddy) SendMessageW(hwnd, UDM_SETBUDDY, reinterpret_cast<WPARAM>(hBuddy), 0);
  SendMessageW(hwnd, UDM_SETRANGE, 0, MAKELONG(nUpper, nLower));
  SendMessageW(hwnd, UDM_SETPOS, 0, MAKELONG(nPos, 0));
  return hwnd;
}
