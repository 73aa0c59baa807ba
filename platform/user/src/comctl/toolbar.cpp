// The toolbar (ToolbarWindow32): buttons in a row with their images from
// the toolbar's list (TB_ADDBITMAP: a module's bitmap, a bitmap handle, or
// the standard small images), states (enabled, checked, pressed, hidden)
// and separators; a click on an enabled button sends WM_COMMAND with its
// command to the parent. With TBSTYLE_TOOLTIPS it keeps a tool tip with a
// tool for each button whose text it asks of its parent (TTN_GETDISPINFO
// with the command as idFrom). It keeps itself along the top of its
// parent (TB_AUTOSIZE, WM_SIZE). Drawn classic: raised buttons, sunken
// when pressed or checked, embossed images when disabled.

#include <algorithm>
#include <vector>

#include "quiv/user/comctl.h"
#include "quiv/user/controls.h"
#include "quiv/user/drawing.h"

namespace quiv::user {

namespace {

// Window messages drive a button list kept per window: ToolbarProc changes the stored state under
// WmLock, while painting, hit testing and layout work from copies made by Snapshot. Layout turns
// the list into one rectangle per button, and Paint, HitButton, Click and UpdateTools share it, so
// drawing, clicking and tool tips follow one geometry. A press marks a button and takes the
// capture, and its release settles the check state before the command goes out. Bitmap size has to
// be set before the first image is added. CreateToolbarEx sends the set-up messages in that order.
constexpr int kSeparatorWidth = 8, kTop = 2;

// State held for one toolbar window. A copy shares the image list and window handles with the
// original, so copies must not free them; WM_NCDESTROY does that once.
struct ToolbarState {
  std::vector<TBBUTTON> buttons;
  HIMAGELIST images = nullptr;
  int bitmapCx = 16, bitmapCy = 15;
  // A button is its bitmap plus 7 pixels each way: 16 + 7 = 23 and 15 + 7 = 22. TB_SETBITMAPSIZE
  // and TB_SETBUTTONSIZE keep that as the minimum.
  int buttonCx = 23, buttonCy = 22;
  HWND tooltip = nullptr;
  HWND notify = nullptr;  // TB_SETPARENT's window, else the parent
  // An index into buttons, or -1 when none is held; it lasts from WM_LBUTTONDOWN to WM_LBUTTONUP.
  int pressed = -1;       // the button held down
};

// The table is allocated once and never deleted, so windows that go away late in the process can
// still reach it. Hold WmLock while using a pointer from Get.
ControlStates<ToolbarState> &States() {
  static auto *states = new ControlStates<ToolbarState>;
  return *states;
}

// Copies the state under the lock, so callers can draw or send messages without holding it.
// Changes to the copy are lost, and a window with no state gives the defaults: no buttons and null
// handles.
ToolbarState Snapshot(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  ToolbarState *s = States().Get(hwnd);
  return s ? *s : ToolbarState();
}

HWND NotifyWindow(HWND hwnd) {
  HWND to = Snapshot(hwnd).notify;
  return to ? to : GetParent(hwnd);
}

// Each button's rectangle, left to right (a hidden one takes no room).
std::vector<RECT> Layout(const ToolbarState &s) {
  // One rectangle goes in for each button, hidden ones included, so an index means the same in
  // both lists. With the default sizes, a button, a separator of iBitmap 0 and a button span x 0
  // to 23, 23 to 31 and 31 to 54, with y from 2 to 24. The divider is not counted here.
  std::vector<RECT> rects;
  int x = 0;
  for (const TBBUTTON &b : s.buttons) {
    if (b.fsState & TBSTATE_HIDDEN) {
      rects.push_back(RECT{x, kTop, x, kTop + s.buttonCy});
      continue;
    }
    // For a separator iBitmap is a width in pixels, not an image number; zero or less gives the
    // default of 8.
    int width = (b.fsStyle & TBSTYLE_SEP) ? (b.iBitmap > 0 ? b.iBitmap : kSeparatorWidth) : s.buttonCx;
    rects.push_back(RECT{x, kTop, x + width, kTop + s.buttonCy});
    x += width;
  }
  return rects;
}

// Finds the first button with the command. Separators are passed over even when their idCommand
// matches, and -1 means there is none.
int IndexOfCommand(const ToolbarState &s, int command) {
  for (size_t i = 0; i < s.buttons.size(); ++i)
    if (s.buttons[i].idCommand == command && !(s.buttons[i].fsStyle & TBSTYLE_SEP)) return int(i);
  return -1;
}

// The tool tip's tools follow the buttons.
void UpdateTools(HWND hwnd) {
  // Works from a copy, so this function holds no lock of its own while it sends messages to the
  // tip.
  ToolbarState s = Snapshot(hwnd);
  if (!s.tooltip) return;
  std::vector<RECT> rects = Layout(s);
  for (size_t i = 0; i < s.buttons.size(); ++i) {
    const TBBUTTON &b = s.buttons[i];
    if (b.fsStyle & TBSTYLE_SEP) continue;
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = hwnd;
    // The tip knows a tool by window and uId. Using the command instead of the index lets a button
    // keep its tool when others are inserted before it.
    ti.uId = UINT_PTR(b.idCommand);
    ti.rect = rects[i];
    ti.lpszText = LPSTR_TEXTCALLBACKW;
    // An existing tool gets its new place; a new one is added.
    TOOLINFOW probe = ti;
    // TTM_GETTOOLINFOW writes the tool's text through lpszText, so the probe needs a real buffer;
    // ti keeps the callback marker for the add.
    char16_t buffer[80] = {};
    probe.lpszText = buffer;
    if (SendMessageW(s.tooltip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&probe)))
      SendMessageW(s.tooltip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
    else
      SendMessageW(s.tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  }
}

// For changes that move buttons. Callers let go of WmLock first, because UpdateTools sends
// messages to another window.
void Changed(HWND hwnd) {
  UpdateTools(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Along the top of the parent, as high as a button and its margins.
void AutoSize(HWND hwnd) {
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  HWND parent = GetParent(hwnd);
  // A toolbar without a parent, or with either style, keeps the place and size its owner gave it.
  if (!parent || (style & (CCS_NORESIZE | CCS_NOPARENTALIGN))) return;
  RECT client;
  GetClientRect(parent, &client);
  ToolbarState s = Snapshot(hwnd);
  // With the default size this is 22 + 4 + 2 = 28 pixels, or 26 without the divider.
  int height = s.buttonCy + 2 * kTop + ((style & CCS_NODIVIDER) ? 0 : 2);
  // CCS_BOTTOM is made of the bits of CCS_TOP and CCS_NOMOVEY, so the whole mask has to match; a
  // plain test for nonzero would take a top toolbar for a bottom one.
  bool bottom = (style & CCS_BOTTOM) == CCS_BOTTOM;
  SetWindowPos(hwnd, nullptr, 0, bottom ? client.bottom - height : 0, client.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returns the list index of the first image added, which is what a button's iBitmap counts from,
// or -1 on failure.
int AddBitmap(HWND hwnd, int count, const TBADDBITMAP *add) {
  if (!add) return -1;
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  ToolbarState *s = States().Get(hwnd);
  if (!s) return -1;
  // The list is made on first use with the bitmap size of that moment, and from then on
  // TB_SETBITMAPSIZE refuses to change it.
  if (!s->images) s->images = ImageList_Create(s->bitmapCx, s->bitmapCy, ILC_COLOR24 | ILC_MASK, 16, 16);
  if (add->hInst == HINST_COMMCTRL) {
    if (add->nID != IDB_STD_SMALL_COLOR && add->nID != IDB_STD_LARGE_COLOR) return -1;
    // The large set is drawn from the small one's patterns as well.
    return AddStandardImages(s->images);
  }
  // With a module, nID is a resource number; without one it is the bitmap handle itself.
  HBITMAP bitmap =
      add->hInst ? LoadBitmapW(add->hInst, reinterpret_cast<LPCWSTR>(add->nID)) : reinterpret_cast<HBITMAP>(add->nID);
  if (!bitmap) return -1;
  // Toolbar bitmaps show the button face where they are light grey.
  int first = ImageList_GetImageCount(s->images);
  int added = ImageList_AddMasked(s->images, bitmap, RGB(192, 192, 192));
  // The image list has its own copy of the pixels. A bitmap loaded here is ours to delete, while a
  // handle passed in stays with the caller.
  if (add->hInst) DeleteObject(bitmap);
  if (added < 0) return -1;
  // A strip longer than `count` images keeps only those.
  while (count > 0 && ImageList_GetImageCount(s->images) > first + count)
    ImageList_Remove(s->images, ImageList_GetImageCount(s->images) - 1);
  // If the list held 15 images and a strip of 5 came with a count of 3, the loop trims it to 18
  // and the result is 15. A count of zero or less keeps the whole strip.
  return first;
}

// Draws one button into r, which already includes the divider's offset.
void PaintButton(HDC dc, const ToolbarState &s, const TBBUTTON &b, const RECT &r, bool flat) {
  if (b.fsState & TBSTATE_HIDDEN) return;
  if (b.fsStyle & TBSTYLE_SEP) {
    if (flat) {
      // The etched line is 2 pixels wide in the middle of the gap: for 23 to 31 it covers 26 to
      // 28. Without the flat style a separator is just empty face.
      RECT line{(r.left + r.right) / 2 - 1, r.top, (r.left + r.right) / 2 + 1, r.bottom};
      DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
    }
    return;
  }
  bool down = b.fsState & (TBSTATE_PRESSED | TBSTATE_CHECKED);
  // BF_ADJUST shrinks the rectangle to the inside of the edge, so a copy is used; r stays whole
  // for centring the image.
  RECT face = r;
  if (!flat || down) DrawEdge(dc, &face, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT | BF_ADJUST);
  // While a checked button is held down it shows the plain sunken face, and the pattern returns
  // when it is let go.
  if ((b.fsState & TBSTATE_CHECKED) && !(b.fsState & TBSTATE_PRESSED)) {
    // A checked button's face is the checkerboard of the scroll shaft.
    FillRect(dc, &face, ScrollShaftBrush());
  }
  if (!s.images || b.iBitmap < 0) return;
  // Centres the image, rounding down: (23 - 16) / 2 = 3 pixels from the left. A button that is
  // down moves its image one pixel right and down.
  int x = r.left + (r.right - r.left - s.bitmapCx) / 2 + (down ? 1 : 0);
  int y = r.top + (r.bottom - r.top - s.bitmapCy) / 2 + (down ? 1 : 0);
  if (b.fsState & TBSTATE_ENABLED) {
    ImageList_Draw(s.images, b.iBitmap, dc, x, y, ILD_TRANSPARENT);
    return;
  }
  // Disabled: the image's dark pixels embossed, highlight under shadow, as
  // its picture turned to one colour on white shows them.
  BITMAPINFO bmi{};
  // The negative height puts the top row first in memory, and 32 bits a pixel leave no padding
  // between rows, so a pixel is found at py * bitmapCx + px.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), s.bitmapCx, -s.bitmapCy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void *bits = nullptr;
  HBITMAP picture = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!picture) return;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, picture);
  RECT all{0, 0, s.bitmapCx, s.bitmapCy};
  // Transparent parts of the image stay white, which the brightness test below leaves out.
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ImageList_Draw(s.images, b.iBitmap, memory, 0, 0, ILD_TRANSPARENT);
  const DWORD *pixels = static_cast<const DWORD *>(bits);
  COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  for (int pass = 0; pass < 2; ++pass)
    for (int py = 0; py < s.bitmapCy; ++py)
      for (int px = 0; px < s.bitmapCx; ++px) {
        DWORD v = pixels[py * s.bitmapCx + px];
        // The weights add up to 100, so the result stays within 0 to 255. Pure red gives 255 * 30
        // / 100 = 76 and is embossed; a grey of 192 gives 192 and is skipped.
        int luminance = (int(BYTE(v >> 16)) * 30 + int(BYTE(v >> 8)) * 59 + int(BYTE(v)) * 11) / 100;
        // The first pass draws the highlight one pixel right and down, the second the shadow at
        // the true place, so the shadow wins where they overlap.
        if (luminance < 160) SetPixel(dc, x + px + 1 - pass, y + py + 1 - pass, pass == 0 ? light : shadow);
      }
  // A bitmap cannot be deleted properly while it is selected into a device context, so the old
  // object goes back first.
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(picture);
}

void Paint(HWND hwnd, HDC dc) {
  ToolbarState s = Snapshot(hwnd);
  RECT c;
  GetClientRect(hwnd, &c);
  // Covers the whole client area, which is why WM_ERASEBKGND has nothing to do.
  FillSysColor(dc, c, COLOR_BTNFACE);
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  if (!(style & CCS_NODIVIDER)) {
    // The divider takes the top two rows, one dark and one light. The same 2 pixels are allowed
    // for in HitButton, Click and TB_GETITEMRECT; change them together.
    RECT shadow{c.left, c.top, c.right, c.top + 1}, light{c.left, c.top + 1, c.right, c.top + 2};
    FillSysColor(dc, shadow, COLOR_BTNSHADOW);
    FillSysColor(dc, light, COLOR_BTNHIGHLIGHT);
  }
  std::vector<RECT> rects = Layout(s);
  int offset = (style & CCS_NODIVIDER) ? 0 : 2;
  for (size_t i = 0; i < s.buttons.size(); ++i) {
    RECT r = rects[i];
    OffsetRect(&r, 0, offset);
    PaintButton(dc, s, s.buttons[i], r, style & TBSTYLE_FLAT);
  }
}

// Takes a point in client coordinates and gives a button's index, or -1 for separators, hidden
// buttons and empty space. Disabled buttons are found too, so the caller checks for
// TBSTATE_ENABLED.
int HitButton(HWND hwnd, POINT pt) {
  ToolbarState s = Snapshot(hwnd);
  std::vector<RECT> rects = Layout(s);
  int offset = (GetWindowLongW(hwnd, GWL_STYLE) & CCS_NODIVIDER) ? 0 : 2;
  // Moves the point up into Layout's coordinates instead of moving each rectangle down.
  pt.y -= offset;
  for (size_t i = 0; i < rects.size(); ++i)
    if (PtInRect(&rects[i], pt) && !(s.buttons[i].fsStyle & TBSTYLE_SEP) && !(s.buttons[i].fsState & TBSTATE_HIDDEN))
      return int(i);
  return -1;
}

// The state bits a message sets or reads for a command.
LRESULT StateMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Held to the end, because state below refers into the button vector and an insertion or removal
  // would leave it dangling.
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  ToolbarState *s = States().Get(hwnd);
  int index = s ? IndexOfCommand(*s, int(wParam)) : -1;
  // Zero is a valid set of state bits, so TB_GETSTATE reports an unknown command as -1; the other
  // messages answer FALSE.
  if (index < 0) return msg == TB_GETSTATE ? -1 : FALSE;
  BYTE &state = s->buttons[size_t(index)].fsState;
  // Changes one bit and leaves the rest as they are. It answers TRUE even when the bit already had
  // that value.
  auto set = [&](BYTE bit, bool on) {
    state = on ? BYTE(state | bit) : BYTE(state & ~bit);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
  };
  switch (msg) {
    case TB_ENABLEBUTTON:
      return set(TBSTATE_ENABLED, LOWORD(lParam));
    case TB_CHECKBUTTON:
      return set(TBSTATE_CHECKED, LOWORD(lParam));
    case TB_PRESSBUTTON:
      return set(TBSTATE_PRESSED, LOWORD(lParam));
    case TB_HIDEBUTTON:
      return set(TBSTATE_HIDDEN, LOWORD(lParam));
    case TB_INDETERMINATE:
      return set(TBSTATE_INDETERMINATE, LOWORD(lParam));
    case TB_ISBUTTONENABLED:
      return (state & TBSTATE_ENABLED) != 0;
    case TB_ISBUTTONCHECKED:
      return (state & TBSTATE_CHECKED) != 0;
    case TB_ISBUTTONPRESSED:
      return (state & TBSTATE_PRESSED) != 0;
    case TB_ISBUTTONHIDDEN:
      return (state & TBSTATE_HIDDEN) != 0;
    case TB_SETSTATE:
      // Replaces all the bits at once, so a caller that wants to keep some must include them in
      // the new value.
      state = BYTE(LOWORD(lParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    default:  // TB_GETSTATE
      return state;
  }
}

// A click as a user makes it: the button goes down and comes up.
void Click(HWND hwnd, int index) {
  std::vector<RECT> rects = Layout(Snapshot(hwnd));
  if (index < 0 || index >= int(rects.size())) return;
  int offset = (GetWindowLongW(hwnd, GWL_STYLE) & CCS_NODIVIDER) ? 0 : 2;
  // The middle of the button in client coordinates: a default first button with the divider gives
  // x = 23 / 2 = 11 and y = 26 / 2 + 2 = 15.
  LPARAM at = MAKELPARAM((rects[size_t(index)].left + rects[size_t(index)].right) / 2,
                         (rects[size_t(index)].top + rects[size_t(index)].bottom) / 2 + offset);
  // Going through the window procedure gives a script's click the same checks, check state changes
  // and WM_COMMAND as a mouse click.
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(hwnd, WM_LBUTTONUP, 0, at);
}

// A script's click on a button: by its index, or "#command".
bool ScriptSelect(HWND hwnd, int index, std::u16string_view item) {
  ToolbarState s = Snapshot(hwnd);
  if (index < 0 && item.size() > 1 && item[0] == u'#') {
    int command = 0;
    // A character that is not a digit throws the number far below zero, and later digits keep it
    // there: "1x2" ends as -9999998, well away from ordinary commands.
    for (char16_t c : item.substr(1)) command = c >= u'0' && c <= u'9' ? command * 10 + (c - u'0') : -1000000;
    index = IndexOfCommand(s, command);
  }
  // Fails for an unknown command, an index out of range or a disabled button, before any message
  // is sent.
  if (index < 0 || index >= int(s.buttons.size()) || !(s.buttons[size_t(index)].fsState & TBSTATE_ENABLED)) return false;
  Click(hwnd, index);
  return true;
}

LRESULT AddButtons(HWND hwnd, int at, UINT count, const TBBUTTON *buttons) {
  if (!buttons) return FALSE;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    ToolbarState *s = States().Get(hwnd);
    if (!s) return FALSE;
    // A negative position or one past the end appends. With 5 buttons, 9 becomes 5, while 2 puts
    // the new ones before the third.
    size_t where = at < 0 || size_t(at) > s->buttons.size() ? s->buttons.size() : size_t(at);
    s->buttons.insert(s->buttons.begin() + long(where), buttons, buttons + count);
  }
  // Runs after the block above has released the lock, when the new buttons are already visible to
  // Snapshot.
  Changed(hwnd);
  return TRUE;
}

// The state lives from WM_NCCREATE to WM_NCDESTROY. Messages outside that time find none, which
// Snapshot and the null checks after Get allow for.
LRESULT CALLBACK ToolbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE:
      States().Make(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_CREATE: {
      if (GetWindowLongW(hwnd, GWL_STYLE) & TBSTYLE_TOOLTIPS) {
        // Created before the lock is taken, since creating a window sends messages; the lock
        // covers just the storing of the handle.
        HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP, 0, 0, 0, 0, hwnd, nullptr, nullptr, nullptr);
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        if (ToolbarState *s = States().Get(hwnd)) s->tooltip = tip;
      }
      AutoSize(hwnd);
      return 0;
    }
    case WM_NCDESTROY: {
      ToolbarState s = Snapshot(hwnd);
      if (s.images) ImageList_Destroy(s.images);
      // The tip may have been destroyed already along with this window, its owner, so the handle
      // is tested first.
      if (s.tooltip && IsWindow(s.tooltip)) DestroyWindow(s.tooltip);
      States().Drop(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    case WM_SIZE:
      // Puts back the full width and proper height after a resize from elsewhere. The SetWindowPos
      // inside brings no further WM_SIZE once the size is right.
      AutoSize(hwnd);
      return 0;
    case WM_PAINT:
      return PaintControl(hwnd, wParam, [&](HDC dc) { Paint(hwnd, dc); });
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
      ToolbarState s = Snapshot(hwnd);
      if (s.tooltip) {
        // The tip gets each of these messages before the toolbar acts on it, including those that
        // hit no button.
        MSG relayed{hwnd, msg, wParam, lParam, 0, {}};
        SendMessageW(s.tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
      }
      // The casts to short keep the sign: with the mouse captured, a point left of or above the
      // window has negative coordinates, and 0xFFFF must read as -1.
      int hit = HitButton(hwnd, POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
      if (msg == WM_LBUTTONDOWN) {
        if (hit < 0 || !(s.buttons[size_t(hit)].fsState & TBSTATE_ENABLED)) return 0;
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        if (ToolbarState *state = States().Get(hwnd)) {
          state->pressed = hit;
          state->buttons[size_t(hit)].fsState |= TBSTATE_PRESSED;
        }
        // With the capture the release arrives here even when the mouse has left the window, so
        // the button does not stay down.
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
      } else if (msg == WM_LBUTTONUP && s.pressed >= 0) {
        int command = 0;
        // Letting go anywhere but on the button first pressed cancels the click: the button comes
        // up and no command is sent.
        bool clicked = hit == s.pressed;
        {
          std::lock_guard<std::recursive_mutex> hold(WmLock());
          ToolbarState *state = States().Get(hwnd);
          // The pressed index is checked again under the lock, as buttons may have been deleted
          // since the copy was made.
          if (!state || s.pressed >= int(state->buttons.size())) return 0;
          TBBUTTON &b = state->buttons[size_t(s.pressed)];
          b.fsState &= ~TBSTATE_PRESSED;
          if (clicked && (b.fsStyle & TBSTYLE_CHECK)) {
            // A check group keeps one button down.
            if ((b.fsStyle & TBSTYLE_GROUP) == TBSTYLE_GROUP)
              for (TBBUTTON &other : state->buttons)
                if ((other.fsStyle & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP) other.fsState &= ~TBSTATE_CHECKED;
            // A plain check button flips on each click. In a check group the loop has just cleared
            // the clicked button too, so the flip leaves it checked even if it was checked before.
            b.fsState ^= TBSTATE_CHECKED;
            if ((b.fsStyle & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP) b.fsState |= TBSTATE_CHECKED;
          }
          // Copied out while the lock is held, because b is not to be used after it. The message
          // goes out last, when state and capture are settled, since the parent's handler may
          // change or destroy the toolbar.
          command = b.idCommand;
          state->pressed = -1;
        }
        ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
        if (clicked)
          SendMessageW(NotifyWindow(hwnd), WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
      }
      return 0;
    }
    case WM_NOTIFY: {
      // The tool tip's questions go to the parent, which knows the texts.
      auto *hdr = reinterpret_cast<NMHDR *>(lParam);
      if (hdr && hdr->hwndFrom == Snapshot(hwnd).tooltip) return SendMessageW(NotifyWindow(hwnd), WM_NOTIFY, wParam, lParam);
      return 0;
    }
    case TB_BUTTONSTRUCTSIZE:
      return 0;
    case TB_SETBITMAPSIZE:
    case TB_SETBUTTONSIZE: {
      {
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        ToolbarState *s = States().Get(hwnd);
        if (!s) return FALSE;
        int cx = LOWORD(lParam), cy = HIWORD(lParam);
        if (msg == TB_SETBITMAPSIZE) {
          if (s->images) return FALSE;  // the images are cut already
          s->bitmapCx = cx;
          s->bitmapCy = cy;
          // Buttons grow to fit but do not shrink here: 24 x 24 bitmaps turn 23 x 22 buttons into
          // 31 x 31.
          s->buttonCx = std::max(s->buttonCx, cx + 7);
          s->buttonCy = std::max(s->buttonCy, cy + 7);
        } else {
          // A request below the minimum is raised to it: 20 x 20 with 16 x 15 bitmaps gives 23 x
          // 22.
          s->buttonCx = std::max(cx, s->bitmapCx + 7);
          s->buttonCy = std::max(cy, s->bitmapCy + 7);
        }
      }
      AutoSize(hwnd);
      Changed(hwnd);
      return TRUE;
    }
    case TB_GETBUTTONSIZE: {
      ToolbarState s = Snapshot(hwnd);
      return MAKELONG(s.buttonCx, s.buttonCy);
    }
    case TB_ADDBITMAP:
      return AddBitmap(hwnd, int(wParam), reinterpret_cast<const TBADDBITMAP *>(lParam));
    case TB_ADDBUTTONSA:
    case TB_ADDBUTTONSW:
      return AddButtons(hwnd, -1, UINT(wParam), reinterpret_cast<const TBBUTTON *>(lParam));
    case TB_INSERTBUTTONA:
    case TB_INSERTBUTTONW:
      return AddButtons(hwnd, int(wParam), 1, reinterpret_cast<const TBBUTTON *>(lParam));
    case TB_DELETEBUTTON: {
      {
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        ToolbarState *s = States().Get(hwnd);
        // wParam is unsigned, so a negative index arrives as a huge number and is refused as well.
        if (!s || wParam >= s->buttons.size()) return FALSE;
        s->buttons.erase(s->buttons.begin() + long(wParam));
      }
      Changed(hwnd);
      return TRUE;
    }
    case TB_GETBUTTON: {
      ToolbarState s = Snapshot(hwnd);
      auto *out = reinterpret_cast<TBBUTTON *>(lParam);
      if (!out || wParam >= s.buttons.size()) return FALSE;
      *out = s.buttons[wParam];
      return TRUE;
    }
    case TB_BUTTONCOUNT:
      return LRESULT(Snapshot(hwnd).buttons.size());
    case TB_COMMANDTOINDEX:
      return IndexOfCommand(Snapshot(hwnd), int(wParam));
    case TB_GETITEMRECT: {
      ToolbarState s = Snapshot(hwnd);
      auto *out = reinterpret_cast<RECT *>(lParam);
      if (!out || wParam >= s.buttons.size()) return FALSE;
      *out = Layout(s)[wParam];
      // Layout leaves out the divider, so its 2 pixels are added to give true client coordinates.
      if (!(GetWindowLongW(hwnd, GWL_STYLE) & CCS_NODIVIDER)) OffsetRect(out, 0, 2);
      return TRUE;
    }
    case TB_AUTOSIZE:
      AutoSize(hwnd);
      return 0;
    case TB_GETTOOLTIPS:
      return reinterpret_cast<LRESULT>(Snapshot(hwnd).tooltip);
    case TB_SETTOOLTIPS: {
      {
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        // WM_NCDESTROY destroys whichever tip is held at the end, so one given here goes away with
        // the toolbar.
        if (ToolbarState *s = States().Get(hwnd)) s->tooltip = reinterpret_cast<HWND>(wParam);
      }
      // A newly given tip knows none of the buttons yet, so they are added now; with a null handle
      // this returns at once.
      UpdateTools(hwnd);
      return 0;
    }
    case TB_SETPARENT: {
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      ToolbarState *s = States().Get(hwnd);
      if (!s) return 0;
      // The answer is the window that was really receiving the messages, so it is the parent if
      // none had been set. Setting null goes back to the parent.
      HWND previous = s->notify ? s->notify : GetParent(hwnd);
      s->notify = reinterpret_cast<HWND>(wParam);
      return reinterpret_cast<LRESULT>(previous);
    }
    case TB_ENABLEBUTTON:
    case TB_CHECKBUTTON:
    case TB_PRESSBUTTON:
    case TB_HIDEBUTTON:
    case TB_INDETERMINATE:
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONPRESSED:
    case TB_ISBUTTONHIDDEN:
    case TB_SETSTATE:
    case TB_GETSTATE: {
      LRESULT result = StateMessage(hwnd, msg, wParam, lParam);
      // Hiding a button shifts those after it, so the tools need new rectangles as well as a
      // repaint.
      if (msg == TB_HIDEBUTTON) Changed(hwnd);
      return result;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterToolbar(HINSTANCE module) {
  RegisterControlClass(module, TOOLBARCLASSNAMEW, ToolbarProc, CS_DBLCLKS);
  SetScriptSelector(TOOLBARCLASSNAMEW, ScriptSelect);
}

}  // namespace quiv::user

using namespace quiv::user;

HWND WINAPI CreateToolbarEx(HWND hwnd, DWORD ws, UINT wID, int nBitmaps, HINSTANCE hBMInst, UINT_PTR wBMID, LPCTBBUTTON lpButtons,
                            int iNumButtons, int dxButton, int dyButton, int dxBitmap, int dyBitmap, UINT uStructSize) {
  RegisterCommonControls();
  // The 100 x 30 size is a start; AutoSize replaces it during WM_CREATE unless the style forbids
  // it.
  HWND toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, ws, 0, 0, 100, 30, hwnd, reinterpret_cast<HMENU>(UINT_PTR(wID)),
                                 nullptr, nullptr);
  if (!toolbar) return nullptr;
  SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, uStructSize, 0);
  // Has to come before TB_ADDBITMAP, which fixes the image size, and before the button size, whose
  // minimum depends on it. Sizes of zero or less keep the defaults.
  if (dxBitmap > 0 && dyBitmap > 0) SendMessageW(toolbar, TB_SETBITMAPSIZE, 0, MAKELONG(dxBitmap, dyBitmap));
  if (dxButton > 0 && dyButton > 0) SendMessageW(toolbar, TB_SETBUTTONSIZE, 0, MAKELONG(dxButton, dyButton));
  TBADDBITMAP add{hBMInst, wBMID};
  // A toolbar whose images cannot be added is destroyed again, so the caller gets either a window
  // with its images or null.
  if (nBitmaps > 0 && SendMessageW(toolbar, TB_ADDBITMAP, WPARAM(nBitmaps), reinterpret_cast<LPARAM>(&add)) < 0) {
    DestroyWindow(toolbar);
    return nullptr;
  }
  if (lpButtons && iNumButtons > 0)
    SendMessageW(toolbar, TB_ADDBUTTONSW, WPARAM(iNumButtons), reinterpret_cast<LPARAM>(lpButtons));
  return toolbar;
}
