// Tool tips (tooltips_class32): tools (a window, or a rectangle of one)
// with a text, a string resource or LPSTR_TEXTCALLBACK (asked of the
// tool's window with TTN_GETDISPINFO). The control sees the mouse through
// TTM_RELAYEVENT or by subclassing the tool's window (TTF_SUBCLASS); the
// pointer resting on a tool for the initial delay shows the tip: TTN_SHOW,
// a topmost pop-up with the text wrapped at TTM_SETMAXTIPWIDTH, a journal
// line with what is shown; it goes (TTN_POP) after the auto-pop delay, on
// a click, or when the pointer leaves the tool. Without TTS_ALWAYSTIP a
// tip shows only while the tool's window is active; without TTS_NOPREFIX
// the '&' marks are taken out of the text.

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "quiv/user/comctl.h"
#include "quiv/user/controls.h"
#include "quiv/user/drawing.h"
#include "quiv/user/journal.h"
#include "quiv/user/menus.h"

namespace quiv::user {

namespace {

// Timer ids on the tip's own window. Relay starts the first and Show the second, and Hide kills
// both.
constexpr UINT_PTR kShowTimer = 1, kPopTimer = 2;

// One registered tool, known by the pair of hwnd and id. The text has a single source at a time,
// set by ReadTool: the callback, a string resource, or the stored text.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE hinst = nullptr;
  bool callback = false;
  UINT resource = 0;  // a string resource's id, with hinst
  std::u16string text;
  LPARAM lParam = 0;
  bool unicode = true;  // the form TTN_GETDISPINFO takes

  // With TTF_IDISHWND the id is itself the handle of the window under the pointer, while hwnd
  // remains the window that gets the notifications. Otherwise the tool is a rectangle in hwnd.
  HWND Window() const { return (flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(id) : hwnd; }
};

struct TipState {
  std::vector<Tool> tools;
  bool active = true;
  // Zero or less means a single line with no wrapping.
  int maxWidth = -1;
  // Milliseconds. The defaults have the proportions TTDT_AUTOMATIC uses: for 500, ten times is
  // 5000 and a fifth is 100.
  UINT initial = 500, autopop = 5000, reshow = 100;
  int current = -1;  // the tool under the pointer
  bool shown = false;
  HFONT font = nullptr;
};

ControlStates<TipState> &States() {
  static auto *states = new ControlStates<TipState>;
  return *states;
}

// A copy taken under the lock, so the caller can send messages without holding it. Anything read
// from it may be stale after a message, which is why Show checks its index again before writing
// back.
TipState Snapshot(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  TipState *s = States().Get(hwnd);
  return s ? *s : TipState();
}

// ---- Subclassed tools ----

struct Subclass {
  // The procedure the window had before, to which each message is passed on.
  WNDPROC previous = nullptr;
  // More than one tip control can watch the same window. The list may also be empty, once the tips
  // have been forgotten.
  std::vector<HWND> tips;
};

// Keyed by the tool's window and guarded by WmLock.
std::map<HWND, Subclass> &Subclasses() {
  static auto *subclasses = new std::map<HWND, Subclass>;
  return *subclasses;
}

// The client-area mouse range, which takes in moves, buttons and the wheel.
bool IsMouseMessage(UINT msg) { return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST; }

// Stands in front of a tool window's own procedure and shows each mouse message to the watching
// tips before the window handles it. The entry is copied under the lock and used after its
// release, because relaying can run handlers that add or remove tools.
LRESULT CALLBACK ToolSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Subclass sub;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    auto it = Subclasses().find(hwnd);
    if (it == Subclasses().end()) return DefWindowProcW(hwnd, msg, wParam, lParam);
    sub = it->second;
    // The entry goes with the window, so a later window given the same handle value does not
    // inherit it. The copy above still has the old procedure for this last message.
    if (msg == WM_NCDESTROY) Subclasses().erase(it);
  }
  if (IsMouseMessage(msg)) {
    // The time and screen point stay zero. HitTool works from the window and the client
    // coordinates in lParam.
    MSG relayed{hwnd, msg, wParam, lParam, 0, {}};
    for (HWND tip : sub.tips) SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
  }
  // The old procedure is put back before it sees the final message, since the entry that leads to
  // it is already gone.
  if (msg == WM_NCDESTROY) SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sub.previous));
  return CallWindowProcW(sub.previous, hwnd, msg, wParam, lParam);
}

// Installs ToolSubclassProc once per window and afterwards just adds tips to the entry. A second
// installation would record ToolSubclassProc as its own previous procedure, and passing a message
// on would then call itself without end.
void SubclassTool(HWND tip, HWND window) {
  if (!window) return;
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  auto it = Subclasses().find(window);
  if (it != Subclasses().end()) {
    // A tip with several tools in one window is listed once, so it gets each mouse message once.
    if (std::find(it->second.tips.begin(), it->second.tips.end(), tip) == it->second.tips.end()) it->second.tips.push_back(tip);
    return;
  }
  Subclass &sub = Subclasses()[window];
  sub.tips.push_back(tip);
  // The lock is held from the creation of the entry to this point, so a message on another thread
  // cannot find an entry whose previous procedure is still null.
  sub.previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ToolSubclassProc)));
}

// The tip no longer watches the window (the window keeps our procedure,
// which passes everything on).
void ForgetTool(HWND tip, HWND window) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  auto it = Subclasses().find(window);
  if (it == Subclasses().end()) return;
  auto &tips = it->second.tips;
  // Just the tip leaves the list. The entry must stay, even with no tips, because ToolSubclassProc
  // takes the previous procedure from it.
  tips.erase(std::remove(tips.begin(), tips.end(), tip), tips.end());
}

// ---- Showing ----

HWND TopLevel(HWND hwnd) {
  while (hwnd && (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) hwnd = GetParent(hwnd);
  // The climb stops at the first window without WS_CHILD, so a pop-up or dialog counts as its own
  // top level even when it has an owner. A null window gives null.
  return hwnd;
}

// The text to show: the tool's own, its resource, or its window's answer.
std::u16string ToolText(HWND tip, Tool &tool) {
  // The sources are tried in order: resource, stored text, then the question to the window. That
  // question sends a message, so the caller must not hold the lock. The tool is passed by
  // reference because the answer may be kept in it.
  if (tool.resource) {
    // Zeroed, so a string that fails to load comes out empty and Show then displays nothing.
    WCHAR buffer[1024] = {};
    LoadStringW(tool.hinst, tool.resource, buffer, 1024);
    return buffer;
  }
  if (!tool.callback) return tool.text;
  std::u16string text;
  HINSTANCE hinst = nullptr;
  UINT resource = 0;
  LPARAM answered = 0;
  // The tool's window answers in the form it registered the tool with.
  auto ask = [&](auto info, UINT code, auto callbackText, auto toText) {
    // The record arrives zeroed and in the ANSI or wide type, so one body serves both forms. If
    // the window does not answer, lpszText stays null and the empty szText gives an empty text.
    info.hdr = NMHDR{tip, tool.id, code};
    info.uFlags = tool.flags;
    info.lParam = tool.lParam;
    SendMessageW(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
    hinst = info.hinst;
    // The answer can take three forms: a small value is a resource id, a real pointer is a string,
    // and null means the text was written into szText. The callback marker itself counts as no
    // text. Strings are copied here because szText belongs to this record, which ends with the
    // call.
    if (info.lpszText && IS_INTRESOURCE(info.lpszText))
      resource = UINT(reinterpret_cast<uintptr_t>(info.lpszText));
    else if (info.lpszText && info.lpszText != callbackText)
      text = toText(info.lpszText);
    else if (!info.lpszText)
      text = toText(info.szText);
    answered = info.uFlags & TTF_DI_SETITEM;
  };
  if (tool.unicode)
    ask(NMTTDISPINFOW{}, TTN_GETDISPINFOW, LPSTR_TEXTCALLBACKW, [](LPCWSTR t) { return std::u16string(WideArg(t)); });
  else
    ask(NMTTDISPINFOA{}, TTN_GETDISPINFOA, LPSTR_TEXTCALLBACKA, [](LPCSTR t) { return WideFromAnsiArg(t); });
  // A resource answer needs the module too, so the string is loaded after both have been read from
  // the reply.
  if (resource && hinst) {
    WCHAR buffer[1024] = {};
    LoadStringW(hinst, resource, buffer, 1024);
    text = buffer;
  }
  // TTF_DI_SETITEM: the tool keeps the answer and is not asked again.
  if (answered) {
    // This alters the caller's copy of the tool. Show writes it back to the shared state.
    tool.callback = false;
    tool.text = text;
  }
  return text;
}

// Ends a visible tip and also cancels one that is still waiting for its delay. The snapshot is
// taken before the flag is cleared, since it tells whether a tip was up, and which tool gets
// TTN_POP.
void Hide(HWND tip) {
  TipState s = Snapshot(tip);
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    // Cleared before any message goes out, so if the TTN_POP handler causes another Hide, that one
    // stops early and does not notify twice.
    if (TipState *state = States().Get(tip)) state->shown = false;
  }
  // The timers are killed before the test below, because a pending show timer belongs to a tip
  // that is not visible yet.
  KillTimer(tip, kShowTimer);
  KillTimer(tip, kPopTimer);
  if (!s.shown) return;
  ShowWindow(tip, SW_HIDE);
  // The index is checked because the snapshot may hold -1, or a tool list that no longer reaches
  // it.
  if (s.current >= 0 && s.current < int(s.tools.size())) {
    NMHDR hdr{tip, s.tools[s.current].id, TTN_POP};
    SendMessageW(s.tools[s.current].hwnd, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
  }
  JsonLine line;
  line.Add("event", "tooltip").Add("what", "pop");
  WriteJournal(std::move(line));
}

SIZE Measure(HWND tip, const std::u16string &text, int maxWidth, HFONT font) {
  HDC dc = GetDC(tip);
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  // Without a width the rectangle starts at zero and DT_CALCRECT widens it to the single line.
  // With one, the text breaks at that width and the height grows.
  RECT r{0, 0, maxWidth > 0 ? maxWidth : 0, 0};
  // DT_NOPREFIX keeps '&' as a plain character, because Show has already removed the marks where
  // they were to go. Paint uses the same flags, so the measured size fits what is drawn.
  UINT format = DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
  DrawTextWide(dc, text, &r, format, nullptr, nullptr);
  SelectObject(dc, old);
  ReleaseDC(tip, dc);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// Runs when the show timer fires, and starts over from the state as it is then: the tool may have
// been deleted or the control switched off during the delay.
void Show(HWND tip) {
  TipState s = Snapshot(tip);
  if (s.current < 0 || s.current >= int(s.tools.size()) || !s.active) return;
  Tool tool = s.tools[s.current];
  bool always = GetWindowLongW(tip, GWL_STYLE) & TTS_ALWAYSTIP;
  // The tool may be a child control, so the active window is compared with its top-level window.
  if (!always && GetActiveWindow() != TopLevel(tool.Window())) return;
  std::u16string text = ToolText(tip, tool);
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    // Stores the answer a tool asked to keep. The state is looked up and the index tested again,
    // because the tool's window may have removed tools while it was answering.
    if (TipState *state = States().Get(tip); state && s.current < int(state->tools.size())) state->tools[s.current] = tool;
  }
  if (!(GetWindowLongW(tip, GWL_STYLE) & TTS_NOPREFIX)) text = ShownMenuText(text);
  if (text.empty()) return;
  // The window text carries the string to Paint, which reads it back.
  SetWindowTextW(tip, reinterpret_cast<LPCWSTR>(text.c_str()));
  SIZE size = Measure(tip, text, s.maxWidth, s.font);
  // A frame of one pixel and a margin of two round the text, under the pointer.
  constexpr int kMargin = 3;
  POINT at;
  GetCursorPos(&at);
  // A text of 100 by 13 gives a window of 108 by 19, placed 20 pixels below the pointer position.
  // SWP_NOACTIVATE leaves the active window as it is, which the TTS_ALWAYSTIP test above depends
  // on.
  SetWindowPos(tip, HWND_TOPMOST, at.x, at.y + 20, size.cx + 2 * kMargin + 2, size.cy + 2 * kMargin, SWP_NOACTIVATE);
  NMHDR hdr{tip, tool.id, TTN_SHOW};
  // Sent when the tip has its size and place but is not visible yet, so a handler that moves it
  // does so before the user sees it.
  SendMessageW(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&hdr));
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    if (TipState *state = States().Get(tip)) state->shown = true;
  }
  JsonLine line;
  line.Add("event", "tooltip").Add("what", "show").Add("tool", (long long)tool.id).Add("text", text);
  // The size of the text alone, without the margin and frame.
  line.Add("width", (long long)size.cx).Add("height", (long long)size.cy);
  WriteJournal(std::move(line));
  ShowWindow(tip, SW_SHOWNOACTIVATE);
  SetTimer(tip, kPopTimer, s.autopop, nullptr);
}

// The tool a mouse message is over.
int HitTool(const TipState &s, const MSG &msg) {
  // Client coordinates of the message's window, read as signed so that points left of or above it
  // stay negative.
  POINT pt{short(LOWORD(msg.lParam)), short(HIWORD(msg.lParam))};
  for (size_t i = 0; i < s.tools.size(); ++i) {
    const Tool &tool = s.tools[i];
    if (tool.flags & TTF_IDISHWND) {
      // A whole-window tool matches on the handle alone and its rectangle is not used. Where tools
      // overlap, the first one added wins.
      if (msg.hwnd == reinterpret_cast<HWND>(tool.id)) return int(i);
    } else if (msg.hwnd == tool.hwnd && PtInRect(&tool.rect, pt)) {
      return int(i);
    }
  }
  return -1;
}

void Relay(HWND tip, const MSG &msg) {
  // Taken before Hide clears the shown flag, which is needed below to choose the delay.
  TipState s = Snapshot(tip);
  // A button or the wheel takes the tip away. The current tool stays set, so the next move over it
  // starts the delay again.
  if (msg.message != WM_MOUSEMOVE) {
    Hide(tip);
    return;
  }
  int hit = HitTool(s, msg);
  // Nothing to do while the pointer moves inside the tool whose tip is up, or stays off the tools.
  // Over a tool whose tip is not up yet, each move goes on and restarts the timer, so the tip
  // waits until the pointer rests.
  if (hit == s.current && (s.shown || hit < 0)) return;
  bool wasShown = s.shown;
  // Must come before the new index is stored, because Hide sends TTN_POP to the tool that is
  // current at that moment.
  Hide(tip);
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    if (TipState *state = States().Get(tip)) state->current = hit;
  }
  // Passing straight from a visible tip to another tool uses the shorter reshow delay, by default
  // 100 ms in place of 500. Crossing a gap between tools hides the tip first, so the full initial
  // delay applies.
  if (hit >= 0) SetTimer(tip, kShowTimer, wasShown ? s.reshow : s.initial, nullptr);
}

// ---- Tools from TOOLINFO ----

bool ReadTool(const void *record, bool unicode, Tool *tool) {
  // The ANSI and wide records share one layout. The flag decides how the text is read.
  auto *info = static_cast<const TOOLINFOW *>(record);
  // The oldest record form is the shortest accepted, and it ends before lParam.
  if (!info || info->cbSize < TTTOOLINFOW_V1_SIZE) return false;
  tool->flags = info->uFlags;
  tool->hwnd = info->hwnd;
  tool->id = info->uId;
  tool->rect = info->rect;
  tool->hinst = info->hinst;
  tool->unicode = unicode;
  // Read only when the caller's record is long enough to have the field.
  tool->lParam = info->cbSize >= sizeof(TOOLINFOW) ? info->lParam : 0;
  const void *text = info->lpszText;
  tool->callback = text == LPSTR_TEXTCALLBACKW;
  tool->resource = 0;
  tool->text.clear();
  // Exactly one source remains: the callback marker, a small value taken as a resource id, or a
  // string copied into the tool, so the caller's buffer need not outlive the call.
  if (!tool->callback && text && IS_INTRESOURCE(text))
    tool->resource = UINT(reinterpret_cast<uintptr_t>(text));
  else if (!tool->callback)
    tool->text = TextArg(text, unicode);
  return true;
}

int FindTool(const TipState &s, HWND hwnd, UINT_PTR id) {
  for (size_t i = 0; i < s.tools.size(); ++i)
    if (s.tools[i].hwnd == hwnd && s.tools[i].id == id) return int(i);
  return -1;
}

void WriteText(const std::u16string &text, void *out, bool unicode, size_t room) {
  // A room of zero must stop here, since room - 1 would wrap round to a huge size and the copy
  // would run past the buffer.
  if (!out || room == 0) return;
  if (unicode) {
    // Room counts the closing zero: with 80, at most 79 characters are copied.
    size_t n = std::min(text.size(), room - 1);
    std::copy_n(text.data(), n, static_cast<char16_t *>(out));
    static_cast<char16_t *>(out)[n] = 0;
  } else {
    std::string ansi = AnsiFromUtf16(text);
    size_t n = std::min(ansi.size(), room - 1);
    std::copy_n(ansi.data(), n, static_cast<char *>(out));
    static_cast<char *>(out)[n] = 0;
  }
}

// Serves the messages that carry a TOOLINFO. Adding and deleting manage the lock themselves
// because they also touch windows; the others find their tool first and run with the lock held
// throughout.
LRESULT ToolMessage(HWND tip, UINT msg, LPARAM lParam) {
  const bool unicode = msg == TTM_ADDTOOLW || msg == TTM_DELTOOLW || msg == TTM_NEWTOOLRECTW || msg == TTM_GETTOOLINFOW ||
                       msg == TTM_GETTEXTW || msg == TTM_UPDATETIPTEXTW;
  auto *info = reinterpret_cast<TOOLINFOW *>(lParam);
  if (!info || info->cbSize < TTTOOLINFOW_V1_SIZE) return FALSE;
  switch (msg) {
    case TTM_ADDTOOLA:
    case TTM_ADDTOOLW: {
      Tool tool;
      if (!ReadTool(info, unicode, &tool)) return FALSE;
      {
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        TipState *s = States().Get(tip);
        if (!s) return FALSE;
        s->tools.push_back(tool);
      }
      // Done after the tool is in the list, so the first relayed move can already find it.
      if (tool.flags & TTF_SUBCLASS) SubclassTool(tip, tool.Window());
      return TRUE;
    }
    case TTM_DELTOOLA:
    case TTM_DELTOOLW: {
      // Hidden while the tool is still listed, so that TTN_POP can name it.
      Hide(tip);
      HWND window = nullptr;
      {
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        TipState *s = States().Get(tip);
        int at = s ? FindTool(*s, info->hwnd, info->uId) : -1;
        if (at < 0) return 0;
        // The window is taken from the tool before the erase destroys it.
        window = (s->tools[at].flags & TTF_SUBCLASS) ? s->tools[at].Window() : nullptr;
        s->tools.erase(s->tools.begin() + at);
        // Erasing shifts the later indexes, so the old one could point at another tool. The next
        // mouse move sets it again.
        s->current = -1;
      }
      if (window) ForgetTool(tip, window);
      return 0;
    }
    default:
      break;
  }
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  TipState *s = States().Get(tip);
  int at = s ? FindTool(*s, info->hwnd, info->uId) : -1;
  if (at < 0) return FALSE;
  Tool &tool = s->tools[at];
  switch (msg) {
    case TTM_NEWTOOLRECTA:
    case TTM_NEWTOOLRECTW:
      tool.rect = info->rect;
      return 0;
    case TTM_UPDATETIPTEXTA:
    case TTM_UPDATETIPTEXTW: {
      Tool updated = tool;
      TOOLINFOW copy = *info;
      // The message is there to change the text, so the flags and rectangle in the caller's record
      // are replaced by the tool's own before it is read. lParam is put back afterwards for the
      // same reason.
      copy.uFlags = tool.flags;
      copy.rect = tool.rect;
      if (ReadTool(&copy, unicode, &updated)) {
        updated.lParam = tool.lParam;
        tool = updated;
      }
      return 0;
    }
    case TTM_GETTEXTA:
    case TTM_GETTEXTW:
      // The caller's buffer holds 80 characters, as the record's form says.
      WriteText(tool.text, info->lpszText, unicode, 80);
      return 0;
    default: {  // TTM_GETTOOLINFO
      info->uFlags = tool.flags;
      info->rect = tool.rect;
      info->hinst = tool.hinst;
      if (info->cbSize >= sizeof(TOOLINFOW)) info->lParam = tool.lParam;
      // For a callback or a resource the pointer field itself is replaced by the marker or the id.
      // A plain text is written into the buffer the caller supplied there.
      if (tool.callback)
        info->lpszText = LPSTR_TEXTCALLBACKW;
      else if (tool.resource)
        info->lpszText = reinterpret_cast<LPWSTR>(uintptr_t(tool.resource));
      else
        WriteText(tool.text, info->lpszText, unicode, 80);
      return TRUE;
    }
  }
}

void Paint(HWND tip, HDC dc) {
  TipState s = Snapshot(tip);
  RECT c;
  GetClientRect(tip, &c);
  FillSysColor(dc, c, COLOR_INFOBK);
  // Holds 1023 characters and the closing zero; a longer text is cut in the drawing.
  char16_t text[1024] = {};
  GetWindowTextW(tip, text, 1024);
  HGDIOBJ old = SelectObject(dc, s.font ? static_cast<HGDIOBJ>(s.font) : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  RECT r = c;
  // The frame is outside the client area, so a window of 108 by 19 has a client area of 106 by 17
  // and leaves 102 by 13 here, enough for the text of 100 by 13 it was sized for.
  InflateRect(&r, -2, -2);
  DrawTextWide(dc, text, &r, DT_NOPREFIX | DT_EXPANDTABS | (s.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE), nullptr, nullptr);
  SelectObject(dc, old);
}

LRESULT CALLBACK ToolTipProc(HWND tip, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE:
      States().Make(tip);
      // A tip is a topmost pop-up with a thin frame, whatever it is made with.
      SetWindowLongW(tip, GWL_STYLE, (GetWindowLongW(tip, GWL_STYLE) & ~WS_CHILD) | WS_POPUP | WS_BORDER);
      SetWindowLongW(tip, GWL_EXSTYLE, GetWindowLongW(tip, GWL_EXSTYLE) | WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
      return DefWindowProcW(tip, msg, wParam, lParam);
    case WM_NCDESTROY: {
      // Copied before the state is dropped, because the list tells which subclassed windows must
      // forget this tip. Otherwise they would go on relaying mouse messages to a dead handle.
      TipState s = Snapshot(tip);
      for (const Tool &tool : s.tools)
        if (tool.flags & TTF_SUBCLASS) ForgetTool(tip, tool.Window());
      States().Drop(tip);
      return DefWindowProcW(tip, msg, wParam, lParam);
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // A DC in wParam comes from the caller, who keeps it, so BeginPaint and EndPaint are used
      // only without one.
      HDC dc = wParam ? reinterpret_cast<HDC>(wParam) : BeginPaint(tip, &ps);
      Paint(tip, dc);
      if (!wParam) EndPaint(tip, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Paint covers the whole client area, so no separate erase is needed.
      return 1;
    case WM_TIMER:
      if (wParam == kShowTimer) {
        // A window timer repeats until it is killed, and the tip is to be shown once.
        KillTimer(tip, kShowTimer);
        Show(tip);
      } else if (wParam == kPopTimer) {
        Hide(tip);
      }
      return 0;
    case WM_SETFONT: {
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      if (TipState *s = States().Get(tip)) s->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(Snapshot(tip).font);
    case TTM_RELAYEVENT:
      // The sender may pass its whole message stream here. What is not a mouse message is ignored,
      // so it does not hide the tip.
      if (auto *relayed = reinterpret_cast<const MSG *>(lParam); relayed && IsMouseMessage(relayed->message))
        Relay(tip, *relayed);
      return 0;
    case TTM_ACTIVATE: {
      {
        std::lock_guard<std::recursive_mutex> hold(WmLock());
        if (TipState *s = States().Get(tip)) s->active = wParam != 0;
      }
      // The flag stops later tips in Show, while this removes the one that is up or waiting.
      if (!wParam) Hide(tip);
      return 0;
    }
    case TTM_POP:
      Hide(tip);
      return 0;
    case TTM_SETMAXTIPWIDTH: {
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      TipState *s = States().Get(tip);
      if (!s) return -1;
      int previous = s->maxWidth;
      // The new width counts from the next tip on for its size, since Measure runs in Show.
      s->maxWidth = int(lParam);
      return previous;
    }
    case TTM_GETMAXTIPWIDTH:
      return Snapshot(tip).maxWidth;
    case TTM_SETDELAYTIME: {
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      TipState *s = States().Get(tip);
      if (!s) return 0;
      // The low word is signed, so the longest delay that can be set is 32767 ms. A negative value
      // asks for the default, worked out from the double-click time.
      int ms = short(LOWORD(lParam));
      UINT base = ms < 0 ? GetDoubleClickTime() : UINT(ms);
      switch (wParam) {
        case TTDT_AUTOMATIC:
          // With a double-click time of 500 ms, a negative value gives 500 to show, 5000 until the
          // tip goes and 100 to show the next.
          s->initial = base, s->autopop = base * 10, s->reshow = base / 5;
          break;
        case TTDT_INITIAL:
          s->initial = ms < 0 ? GetDoubleClickTime() : base;
          break;
        case TTDT_AUTOPOP:
          s->autopop = ms < 0 ? GetDoubleClickTime() * 10 : base;
          break;
        case TTDT_RESHOW:
          s->reshow = ms < 0 ? GetDoubleClickTime() / 5 : base;
          break;
        default:
          break;
      }
      return 0;
    }
    case TTM_GETDELAYTIME: {
      TipState s = Snapshot(tip);
      // TTDT_INITIAL, TTDT_AUTOMATIC and unknown values get the initial delay.
      return wParam == TTDT_AUTOPOP ? s.autopop : wParam == TTDT_RESHOW ? s.reshow : s.initial;
    }
    case TTM_GETTOOLCOUNT:
      return LRESULT(Snapshot(tip).tools.size());
    case TTM_ADDTOOLA:
    case TTM_ADDTOOLW:
    case TTM_DELTOOLA:
    case TTM_DELTOOLW:
    case TTM_NEWTOOLRECTA:
    case TTM_NEWTOOLRECTW:
    case TTM_GETTOOLINFOA:
    case TTM_GETTOOLINFOW:
    case TTM_GETTEXTA:
    case TTM_GETTEXTW:
    case TTM_UPDATETIPTEXTA:
    case TTM_UPDATETIPTEXTW:
      return ToolMessage(tip, msg, lParam);
    case WM_NCHITTEST:
      // The mouse passes through the tip to the window of the same thread beneath it. If the tip
      // took the pointer, the tool below would stop getting the moves.
      return HTTRANSPARENT;
    default:
      return DefWindowProcW(tip, msg, wParam, lParam);
  }
}

}  // namespace

// CS_SAVEBITS lets the system keep the pixels under a tip and put them back when it goes, which
// suits a small window that is up for a short time.
void RegisterToolTips(HINSTANCE module) { RegisterControlClass(module, TOOLTIPS_CLASSW, ToolTipProc, CS_SAVEBITS | CS_DBLCLKS); }

}  // namespace quiv::user
