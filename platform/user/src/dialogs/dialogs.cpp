// Dialogs from templates: CreateDialog(Indirect)Param, DialogBox(Indirect)Param
// with the modal loop, EndDialog, DefDlgProc, IsDialogMessage and the
// dialog item calls.

#include <algorithm>
#include <cstdlib>
#include <map>

#include "quiv/kernel/clock.h"
#include "quiv/kernel/errors.h"
#include "quiv/kernel/unicode.h"
#include "quiv/user/dialogs.h"
#include "quiv/user/resource_reader.h"
#include "quiv/user/journal.h"
#include "quiv/user/queue.h"
#include "quiv/user/windows.h"

using namespace quiv;
using namespace quiv::user;

namespace {

// What the dialog manager keeps per dialog, beside its window extra bytes.
struct DialogState {
  bool procUnicode = true;
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  HWND focusSaved = nullptr;
  int templateId = -1;
  int baseX = 6, baseY = 13;  // dialog base units of its font
  HFONT font = nullptr;       // the DS_SETFONT font, the dialog's own
};

std::map<HWND, DialogState> &States() {
  static auto *states = new std::map<HWND, DialogState>;
  return *states;
}

DialogState *StateOf(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  auto it = States().find(hwnd);
  return it == States().end() ? nullptr : &it->second;
}

// The default UI font's base units: 6 x 13 for 8-point MS Sans Serif,
// scaled for other sizes; the system font's 8 x 16 without DS_SETFONT.
void BaseUnits(const DialogTemplate &t, int *x, int *y) {
  if (!(t.style & DS_SETFONT) || t.pointSize == 0) {
    *x = 8;
    *y = 16;
    return;
  }
  *x = std::max(1, (6 * t.pointSize + 4) / 8);
  *y = std::max(1, (13 * t.pointSize + 4) / 8);
}

int Scale(int value, int base, int div) { return (value * base + (value >= 0 ? div / 2 : -div / 2)) / div; }

DLGPROC DialogProc(HWND hwnd) { return reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hwnd, DWLP_DLGPROC)); }

// The push button a dialog treats as its default: DM_GETDEFID, else IDOK.
HWND DefaultButton(HWND dialog) {
  LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
  int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
  return GetDlgItem(dialog, id);
}

// Children of a dialog that take part in tabbing, in z-order.
std::vector<HWND> Controls(HWND dialog) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
  return out;
}

bool Tabbable(HWND hwnd) {
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

HWND FirstTabItem(HWND dialog) {
  for (HWND c : Controls(dialog))
    if (Tabbable(c)) return c;
  return nullptr;
}

void SendCommand(HWND dialog, int id, UINT code, HWND control) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

HWND Create(HINSTANCE instance, const BYTE *data, size_t size, HWND parent, DLGPROC proc, LPARAM param, bool unicode, bool modal,
            int templateId) {
  auto parsed = ParseDialogTemplate(data, size);
  if (!parsed) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  const DialogTemplate &t = *parsed;
  int bx, by;
  BaseUnits(t, &bx, &by);

  DWORD style = t.style;
  DWORD exStyle = t.exStyle;
  if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  if (style & DS_CONTEXTHELP) exStyle |= WS_EX_CONTEXTHELP;
  if (style & DS_CONTROL) {
    style &= ~(WS_CAPTION | WS_SYSMENU);
    exStyle |= WS_EX_CONTROLPARENT;
  }
  RECT r{0, 0, Scale(t.cx, bx, 4), Scale(t.cy, by, 8)};
  AdjustWindowRectEx(&r, style & ~WS_VISIBLE, !t.menu.empty(), exStyle);
  int width = r.right - r.left, height = r.bottom - r.top;
  int x = Scale(t.x, bx, 4), y = Scale(t.y, by, 8);
  if (!(style & WS_CHILD) && parent) {
    // A pop-up dialog's position counts from its owner's client area.
    POINT origin{0, 0};
    ClientToScreen(parent, &origin);
    x += origin.x;
    y += origin.y;
  }
  if (style & (DS_CENTER | DS_CENTERMOUSE)) {
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    x = work.left + (work.right - work.left - width) / 2;
    y = work.top + (work.bottom - work.top - height) / 2;
  }
  std::u16string cls = t.className.empty() ? std::u16string(u"#32770") : ItemClassName(t.className);
  // A dialog's menu comes from its module, as its template names it.
  HMENU menu = nullptr;
  if (!t.menu.empty() && !(style & WS_CHILD))
    menu =
        LoadMenuW(instance, t.menu.ordinal ? MAKEINTRESOURCEW(t.menu.ordinal) : reinterpret_cast<LPCWSTR>(t.menu.name.c_str()));
  HWND dialog = CreateWindowExW(exStyle, cls.c_str(), t.caption.c_str(), style & ~WS_VISIBLE, x, y, width, height, parent, menu,
                                instance, nullptr);
  if (!dialog && menu) DestroyMenu(menu);
  if (!dialog) return nullptr;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    DialogState &state = States()[dialog];
    state.procUnicode = unicode;
    state.modal = modal;
    state.templateId = templateId;
    state.baseX = bx;
    state.baseY = by;
    if (WindowRef w = FindWindowRef(dialog)) w->templateId = templateId;
  }
  SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  // The template's font, which the dialog and each control get; the
  // dialog deletes it when it goes.
  HFONT font = nullptr;
  if ((t.style & DS_SETFONT) && t.pointSize) {
    font = CreateFontW(-((t.pointSize * 96 + 36) / 72), 0, 0, 0, t.weight ? t.weight : FW_NORMAL, t.italic, 0, 0, DEFAULT_CHARSET,
                       0, 0, DEFAULT_QUALITY, 0, reinterpret_cast<LPCWSTR>(t.faceName.c_str()));
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    if (DialogState *state = StateOf(dialog)) state->font = font;
    if (WindowRef w = FindWindowRef(dialog)) w->font = font;
  }

  for (const DialogItem &item : t.items) {
    std::u16string itemClass = ItemClassName(item.className);
    // A numbered title (an icon's or bitmap's resource) goes as 0xFFFF and the number.
    std::u16string title = item.title.ordinal ? std::u16string{char16_t(0xFFFF), char16_t(item.title.ordinal)} : item.title.name;
    // Controls get the sunken client edge in place of a flat border.
    DWORD itemStyle = item.style, itemExStyle = item.exStyle;
    if (itemStyle & WS_BORDER) {
      itemStyle &= ~WS_BORDER;
      itemExStyle |= WS_EX_CLIENTEDGE;
    }
    HWND control = CreateWindowExW(itemExStyle | WS_EX_NOPARENTNOTIFY, itemClass.c_str(), title.c_str(), itemStyle | WS_CHILD,
                                   Scale(item.x, bx, 4), Scale(item.y, by, 8), Scale(item.cx, bx, 4), Scale(item.cy, by, 8),
                                   dialog, reinterpret_cast<HMENU>(uintptr_t(LOWORD(item.id))), instance,
                                   item.creationData.empty() ? nullptr : const_cast<BYTE *>(item.creationData.data()));
    if (!control && !(t.style & DS_NOFAILCREATE)) {
      DestroyWindow(dialog);
      return nullptr;
    }
    if (control && font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }

  HWND first = FirstTabItem(dialog);
  if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && first && IsWindow(first)) SetFocus(first);
  if (IsWindow(dialog) && (style & WS_VISIBLE) && !StateOf(dialog)->ended) ShowWindow(dialog, SW_SHOWNORMAL);
  return IsWindow(dialog) ? dialog : nullptr;
}

bool FindTemplate(HINSTANCE instance, const void *name, bool unicode, const BYTE **data, size_t *size, int *id) {
  *id = IS_INTRESOURCE(name) ? int(reinterpret_cast<uintptr_t>(name)) : -1;
  return FindResourceData(instance, name, 5, unicode, data, size);
}

INT_PTR RunModal(HWND dialog, HWND owner) {
  if (!dialog) return -1;
  if (owner) EnableWindow(owner, FALSE);
  if (!IsWindowVisible(dialog) && !StateOf(dialog)->ended) ShowWindow(dialog, SW_SHOWNORMAL);
  if (const UiHook *hook = CurrentUiHook(); hook && hook->dialog && !StateOf(dialog)->ended) hook->dialog(dialog);

  ThreadQueue &queue = CurrentQueue();
  uint64_t deadline = MonotonicNs() + uint64_t(ScaleTimeout(AnswerTimeout())) * 1000000ull;
  bool cancelled = false;
  bool quit = false;
  int quitCode = 0;
  while (IsWindow(dialog) && !StateOf(dialog)->ended) {
    uint32_t seen = queue.word->load(std::memory_order_acquire);
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        quitCode = int(msg.wParam);
        break;
      }
      if (!IsDialogMessageW(dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      continue;
    }
    if (MonotonicNs() >= deadline) {
      // Nobody answered: as if the user pressed Esc, and then for good.
      if (!cancelled) {
        cancelled = true;
        SendCommand(dialog, IDCANCEL, BN_CLICKED, GetDlgItem(dialog, IDCANCEL));
        deadline = MonotonicNs() + uint64_t(ScaleTimeout(AnswerTimeout())) * 1000000ull;
        continue;
      }
      EndDialog(dialog, IDCANCEL);
      break;
    }
    uint64_t due = NextTimerDue(queue);
    WaitOnQueue(queue, seen, due && due < deadline ? due : deadline);
  }
  INT_PTR result = StateOf(dialog) ? StateOf(dialog)->result : 0;
  if (owner) EnableWindow(owner, TRUE);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  if (quit) PostQuitMessage(quitCode);
  return result;
}

HWND OwnerFor(HWND parent) {
  // A modal dialog's owner is the parent's top-level window.
  HWND owner = parent;
  while (owner && (GetWindowLongW(owner, GWL_STYLE) & WS_CHILD)) owner = GetParent(owner);
  return owner;
}

LRESULT DefDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool unicode) {
  DialogState *state = StateOf(hwnd);
  DLGPROC proc = DialogProc(hwnd);
  if (proc && state) {
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0);
    INT_PTR handled = CallProc(reinterpret_cast<WNDPROC>(proc), state->procUnicode, hwnd, msg, wParam, lParam, unicode);
    if (!IsWindow(hwnd)) return handled;
    switch (msg) {
      // These take the procedure's return value itself.
      case WM_CTLCOLORMSGBOX:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORDLG:
      case WM_CTLCOLORSCROLLBAR:
      case WM_CTLCOLORSTATIC:
      case WM_COMPAREITEM:
      case WM_VKEYTOITEM:
      case WM_CHARTOITEM:
      case WM_QUERYDRAGICON:
      case WM_INITDIALOG:
        if (handled) return handled;
        break;
      default:
        if (handled) return GetWindowLongPtrW(hwnd, DWLP_MSGRESULT);
    }
  }
  switch (msg) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_CLOSE:
      SendCommand(hwnd, IDCANCEL, BN_CLICKED, GetDlgItem(hwnd, IDCANCEL));
      return 0;
    case DM_GETDEFID:
      for (HWND c : Controls(hwnd))
        if ((GetWindowLongW(c, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
            (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
          return MAKELRESULT(GetDlgCtrlID(c), DC_HASDEFID);
      return 0;
    case DM_SETDEFID: {
      for (HWND c : Controls(hwnd)) {
        LRESULT code = SendMessageW(c, WM_GETDLGCODE, 0, 0);
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
          SendMessageW(c, BM_SETSTYLE, GetDlgCtrlID(c) == int(wParam) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
      }
      return TRUE;
    }
    case WM_SETFOCUS:
      if (state && state->focusSaved && IsWindow(state->focusSaved))
        SetFocus(state->focusSaved);
      else if (HWND first = FirstTabItem(hwnd))
        SetFocus(first);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE && state && IsChild(hwnd, GetFocus())) state->focusSaved = GetFocus();
      return 0;
    case WM_NEXTDLGCTL: {
      HWND to = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
      if (to) SetFocus(to);
      return 0;
    }
    case WM_ERASEBKGND: {
      // The background in the brush the dialog procedure gives for
      // WM_CTLCOLORDLG, the button face by default.
      HDC dc = reinterpret_cast<HDC>(wParam);
      if (!dc) return 1;
      HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessageW(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd)));
      RECT client;
      GetClientRect(hwnd, &client);
      FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_SETFONT:
    case WM_GETFONT: {
      WindowRef w = FindWindowRef(hwnd);
      if (!w) return 0;
      if (msg == WM_GETFONT) return reinterpret_cast<LRESULT>(w->font);
      w->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    }
    case WM_NCDESTROY: {
      LRESULT r = unicode ? DefWindowProcW(hwnd, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
      HFONT font = nullptr;
      {
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        if (DialogState *state = StateOf(hwnd)) font = state->font;
        States().erase(hwnd);
      }
      if (font) DeleteObject(font);
      return r;
    }
    default:
      return unicode ? DefWindowProcW(hwnd, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

namespace quiv::user {
QUIV_INTERNAL int DialogTemplateId(HWND hwnd) {
  DialogState *state = StateOf(hwnd);
  return state ? state->templateId : -1;
}
}  // namespace quiv::user

LRESULT WINAPI DefDlgProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefDialog(hwnd, msg, wParam, lParam, true);
}
LRESULT WINAPI DefDlgProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefDialog(hwnd, msg, wParam, lParam, false);
}

HWND WINAPI CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW t, HWND parent, DLGPROC proc, LPARAM param) {
  // An in-memory template carries no size: read it as far as it goes.
  return Create(instance, reinterpret_cast<const BYTE *>(t), 1 << 20, parent, proc, param, true, false, -1);
}
HWND WINAPI CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA t, HWND parent, DLGPROC proc, LPARAM param) {
  return Create(instance, reinterpret_cast<const BYTE *>(t), 1 << 20, parent, proc, param, false, false, -1);
}

HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  const BYTE *data;
  size_t size;
  int id;
  if (!FindTemplate(instance, name, true, &data, &size, &id)) return nullptr;
  return Create(instance, data, size, parent, proc, param, true, false, id);
}
HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  const BYTE *data;
  size_t size;
  int id;
  if (!FindTemplate(instance, name, false, &data, &size, &id)) return nullptr;
  return Create(instance, data, size, parent, proc, param, false, false, id);
}

INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW t, HWND parent, DLGPROC proc, LPARAM param) {
  HWND owner = OwnerFor(parent);
  return RunModal(Create(instance, reinterpret_cast<const BYTE *>(t), 1 << 20, owner, proc, param, true, true, -1), owner);
}
INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA t, HWND parent, DLGPROC proc, LPARAM param) {
  HWND owner = OwnerFor(parent);
  return RunModal(Create(instance, reinterpret_cast<const BYTE *>(t), 1 << 20, owner, proc, param, false, true, -1), owner);
}
INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  const BYTE *data;
  size_t size;
  int id;
  if (!FindTemplate(instance, name, true, &data, &size, &id)) return -1;
  HWND owner = OwnerFor(parent);
  return RunModal(Create(instance, data, size, owner, proc, param, true, true, id), owner);
}
INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  const BYTE *data;
  size_t size;
  int id;
  if (!FindTemplate(instance, name, false, &data, &size, &id)) return -1;
  HWND owner = OwnerFor(parent);
  return RunModal(Create(instance, data, size, owner, proc, param, false, true, id), owner);
}

BOOL WINAPI EndDialog(HWND hwnd, INT_PTR result) {
  DialogState *state = StateOf(hwnd);
  if (!state) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  state->ended = true;
  state->result = result;
  // The dialog disappears now; a modal one is destroyed when its loop sees this.
  if (IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_HIDE);
  PostMessageW(hwnd, WM_NULL, 0, 0);
  return TRUE;
}

namespace {
BOOL DialogMessage(HWND dialog, LPMSG msg) {
  if (!msg || !dialog || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    switch (msg->wParam) {
      case VK_TAB:
        if (!(code & (DLGC_WANTTAB | DLGC_WANTMESSAGE))) {
          bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
          if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), back)) SetFocus(next);
          return TRUE;
        }
        break;
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN:
        if (!(code & (DLGC_WANTARROWS | DLGC_WANTMESSAGE))) {
          bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
          HWND next = GetNextDlgGroupItem(dialog, GetFocus(), back);
          if (next && next != GetFocus()) {
            SetFocus(next);
            if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessageW(next, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
        break;
      case VK_RETURN:
        if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) {
          HWND button = DefaultButton(dialog);
          if (GetFocus() && (SendMessageW(GetFocus(), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)) button = GetFocus();
          if (button && !IsWindowEnabled(button)) return TRUE;
          SendCommand(dialog, button ? GetDlgCtrlID(button) : IDOK, BN_CLICKED, button);
          return TRUE;
        }
        break;
      case VK_ESCAPE:
        if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) {
          SendCommand(dialog, IDCANCEL, BN_CLICKED, GetDlgItem(dialog, IDCANCEL));
          return TRUE;
        }
        break;
      default:
        break;
    }
  }
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}
}  // namespace

BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG msg) { return DialogMessage(dialog, msg); }
BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg) { return DialogMessage(dialog, msg); }

HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> controls = Controls(dialog);
  if (controls.empty()) return nullptr;
  auto it = std::find(controls.begin(), controls.end(), control);
  size_t start = it == controls.end() ? (previous ? 0 : controls.size() - 1) : size_t(it - controls.begin());
  size_t n = controls.size();
  for (size_t step = 1; step <= n; ++step) {
    size_t i = previous ? (start + n - step) % n : (start + step) % n;
    if (Tabbable(controls[i])) return controls[i];
  }
  return control;
}

HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> controls = Controls(dialog);
  auto it = std::find(controls.begin(), controls.end(), control);
  if (it == controls.end()) return controls.empty() ? nullptr : controls.front();
  // The group runs from a WS_GROUP control to the one before the next.
  size_t at = size_t(it - controls.begin());
  size_t first = at;
  while (first > 0 && !(GetWindowLongW(controls[first], GWL_STYLE) & WS_GROUP)) --first;
  size_t last = at;
  while (last + 1 < controls.size() && !(GetWindowLongW(controls[last + 1], GWL_STYLE) & WS_GROUP)) ++last;
  size_t count = last - first + 1;
  for (size_t step = 1; step <= count; ++step) {
    size_t i = first + (previous ? (at - first + count - step) % count : (at - first + step) % count);
    DWORD style = DWORD(GetWindowLongW(controls[i], GWL_STYLE));
    if ((style & WS_VISIBLE) && !(style & WS_DISABLED)) return controls[i];
  }
  return control;
}

BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextW(item, text) : FALSE;
}
BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextA(item, text) : FALSE;
}
UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int size) {
  if (text && size > 0) text[0] = 0;
  HWND item = GetDlgItem(dialog, id);
  return item ? UINT(GetWindowTextW(item, text, size)) : 0;
}
UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size) {
  if (text && size > 0) text[0] = 0;
  HWND item = GetDlgItem(dialog, id);
  return item ? UINT(GetWindowTextA(item, text, size)) : 0;
}

BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  std::string text = isSigned ? std::to_string(int(value)) : std::to_string(value);
  return SetDlgItemTextA(dialog, id, text.c_str());
}

UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL *translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  char16_t text[64];
  if (!GetDlgItemTextW(dialog, id, text, 64) && !GetDlgItem(dialog, id)) return 0;
  // Leading blanks, an optional sign (signed only), digits, trailing blanks.
  const char16_t *p = text;
  while (*p == u' ') ++p;
  bool negative = false;
  if (isSigned && (*p == u'-' || *p == u'+')) negative = *p++ == u'-';
  if (*p < u'0' || *p > u'9') return 0;
  uint64_t value = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    value = value * 10 + uint64_t(*p - u'0');
    if (value > (isSigned ? (negative ? 0x80000000ull : 0x7FFFFFFFull) : 0xFFFFFFFFull)) return 0;
  }
  while (*p == u' ') ++p;
  if (*p) return 0;
  if (translated) *translated = TRUE;
  return negative ? UINT(-int64_t(value)) : UINT(value);
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  SendMessageW(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  return item ? UINT(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check) {
  bool found = false;
  for (int id = first; id <= last; ++id) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) continue;
    found = true;
    SendMessageW(item, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return found;
}

LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageW(item, msg, wParam, lParam) : 0;
}
LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageA(item, msg, wParam, lParam) : 0;
}

BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
  DialogState *state = StateOf(dialog);
  if (!state || !rect) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  rect->left = Scale(rect->left, state->baseX, 4);
  rect->right = Scale(rect->right, state->baseX, 4);
  rect->top = Scale(rect->top, state->baseY, 8);
  rect->bottom = Scale(rect->bottom, state->baseY, 8);
  return TRUE;
}

LONG WINAPI GetDialogBaseUnits(void) { return MAKELONG(8, 16); }
