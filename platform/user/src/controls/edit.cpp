// The edit class: single- and multi-line text with a selection, typing,
// limits, read-only, numbers only and passwords; EN_* notifications.

#include <algorithm>
#include <cstring>

#include "quiv/user/controls.h"

namespace quiv::user {

namespace {

// Keeps the per-window state that EditProc fetches on each message and passes by reference to the
// helpers below. The text itself stays in the window object, so each helper reads it afresh
// through TextOf and lays it out again rather than relying on a cached layout. Edits go through
// Replace, which stores the new text, then through Reveal and Place, which bring the top line,
// caret and scroll bar into step. selStart may be greater than selEnd after a backward selection,
// so code that needs a range takes the min and max.
struct EditState {
  DWORD selStart = 0, selEnd = 0;  // the anchor and the active end (the caret)
  int firstLine = 0;               // a multi-line edit's top line
  DWORD limit = 0x7FFFFFFE;
  bool modified = false;
  char16_t passwordChar = u'*';
};

// An entry exists from WM_NCCREATE to WM_NCDESTROY. A message outside that span finds a null
// state, which is why most cases in EditProc test s first.
ControlStates<EditState> g_edits;

}  // namespace

std::u16string ShownEditText(HWND hwnd, const std::u16string &text);

namespace {

// Returns a copy taken under the window manager lock, so callers can measure and edit it without
// holding the lock. An unknown window gives an empty string.
std::u16string TextOf(HWND hwnd) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return {};
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  return w->text;
}

void StoreText(HWND hwnd, std::u16string text) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return;
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  w->text = std::move(text);
}

// Gathers what layout and painting need. The text is the shown form, masked for a password, but it
// has as many characters as the stored text, so selection offsets fit both.
EditLook LookOf(HWND hwnd, const EditState &s) {
  return EditLook{ShownEditText(hwnd, TextOf(hwnd)), s.selStart, s.selEnd, GetFocus() == hwnd, s.firstLine};
}

// Runs `f(dc, layout, look)` over the edit's lines as they show now.
template <typename F>
auto WithLayout(HWND hwnd, const EditState &s, F f) {
  // The control's font has to be selected before the layout is made, because the line metrics come
  // from this DC. The old font goes back in before the DC is released.
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectControlFont(hwnd, dc);
  EditLook look = LookOf(hwnd, s);
  EditLayout layout = LayOutEdit(hwnd, dc, look);
  // f must return a value, so callbacks with nothing to report return 0. The layout dies with this
  // call; a callback should hand out numbers, not references into it.
  auto result = f(dc, layout, look);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return result;
}

int VisibleLines(HWND hwnd, const EditLayout &layout) {
  RECT client;
  GetClientRect(hwnd, &client);
  // Counts whole lines only: a client height of 100 with 16-pixel lines gives 6. The floor of 1
  // keeps page steps and the sums in Reveal meaningful in a very short window.
  return std::max(1, int(client.bottom - client.top) / layout.lineHeight);
}

// The caret at the selection's active end, and the scroll bar at the top
// line.
void Place(HWND hwnd, EditState &s) {
  WithLayout(hwnd, s, [&](HDC dc, const EditLayout &layout, const EditLook &look) {
    // The layout may settle on a different top line from the one asked for, so its choice is
    // stored before the scroll bar is set from it.
    s.firstLine = layout.first;
    // The caret is shared by the windows of a thread, so an edit without the focus must not move
    // it.
    if (GetFocus() == hwnd) {
      POINT at = EditCharPoint(dc, layout, look.shown, s.selEnd);
      SetCaretPos(at.x, at.y);
    }
    if (GetWindowLongW(hwnd, GWL_STYLE) & WS_VSCROLL) {
      // The range's maximum is inclusive, hence the minus 1. With 10 lines and a page of 4, the
      // range is 0 to 9 and the thumb stops at 6, the same last top line that ScrollLines allows.
      SCROLLINFO info{sizeof info,
                      SIF_RANGE | SIF_PAGE | SIF_POS,
                      0,
                      int(layout.lines.size()) - 1,
                      UINT(VisibleLines(hwnd, layout)),
                      s.firstLine,
                      0};
      SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
    }
    return 0;
  });
}

// Scrolls a multi-line edit so the caret's line shows, then places it.
void Reveal(HWND hwnd, EditState &s) {
  WithLayout(hwnd, s, [&](HDC, const EditLayout &layout, const EditLook &) {
    int line = int(EditLineOf(layout, s.selEnd)), page = VisibleLines(hwnd, layout);
    if (line < s.firstLine)
      s.firstLine = line;
    else if (line >= s.firstLine + page)
      s.firstLine = line - page + 1;
    return 0;
  });
  // The layout above was built with the old top line, so Place makes a new one before it positions
  // the caret.
  Place(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// The top line moved by `lines`, within the text; how far it moved.
int ScrollLines(HWND hwnd, EditState &s, int lines) {
  int before = s.firstLine;
  WithLayout(hwnd, s, [&](HDC, const EditLayout &layout, const EditLook &) {
    int last = std::max(0, int(layout.lines.size()) - VisibleLines(hwnd, layout));
    s.firstLine = std::clamp(s.firstLine + lines, 0, std::max(last, s.firstLine));
    if (lines < 0) s.firstLine = std::clamp(before + lines, 0, before);
    return 0;
  });
  Place(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
  // Measured after Place, so it includes any change the layout made to the top line.
  return s.firstLine - before;
}

// The character of a line nearest to a client x, for the up and down keys.
DWORD CharAtX(HDC dc, const EditLine &line, const std::u16string &shown, int x) {
  DWORD best = DWORD(line.start);
  // Measures ever longer prefixes until one passes x, then picks the nearer edge of its last
  // character. If the prefixes end at 20 and 30 pixels and line.x is 0, x = 25 lands after the
  // character and x = 24 before it. An x left of the line gives its start, an x beyond it the
  // line's end, and an empty line its start.
  for (size_t n = 1; n <= line.length; ++n) {
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(shown.data() + line.start), int(n), &size);
    if (line.x + size.cx > x) {
      SIZE before{0, 0};
      if (n > 1) GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(shown.data() + line.start), int(n - 1), &before);
      return DWORD(line.start + ((x - line.x - before.cx) * 2 >= size.cx - before.cx ? n : n - 1));
    }
    best = DWORD(line.start + n);
  }
  return best;
}

// Where a movement key takes the caret.
DWORD MoveTarget(HWND hwnd, const EditState &s, UINT vk, bool ctrl) {
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  DWORD size = DWORD(TextOf(hwnd).size());
  bool multiline = (style & ES_MULTILINE) != 0;
  return WithLayout(hwnd, s, [&](HDC dc, const EditLayout &layout, const EditLook &look) -> DWORD {
    size_t line = EditLineOf(layout, s.selEnd);
    const EditLine &here = layout.lines[line];
    switch (vk) {
      case VK_LEFT:
        // A CR LF pair counts as one step, so the caret doesn't stop inside it. In "ab\r\ncd",
        // left from offset 4 goes to 2, and right from 2 goes to 4.
        return s.selEnd > 0
                   ? s.selEnd - 1 - (s.selEnd >= 2 && look.shown[s.selEnd - 1] == u'\n' && look.shown[s.selEnd - 2] == u'\r')
                   : 0;
      case VK_RIGHT:
        if (s.selEnd >= size) return size;
        return s.selEnd + 1 + (look.shown[s.selEnd] == u'\r' && s.selEnd + 1 < size && look.shown[s.selEnd + 1] == u'\n');
      case VK_HOME:
        // A single-line edit, or Ctrl in a multi-line one, goes to the ends of the whole text;
        // otherwise Home and End stay on the caret's line.
        return multiline && !ctrl ? DWORD(here.start) : 0;
      case VK_END:
        return multiline && !ctrl ? DWORD(here.start + here.length) : size;
      case VK_UP:
      case VK_DOWN:
      case VK_PRIOR:
      case VK_NEXT: {
        if (!multiline) return s.selEnd;
        int step = (vk == VK_UP || vk == VK_DOWN) ? 1 : VisibleLines(hwnd, layout);
        int target = int(line) + ((vk == VK_UP || vk == VK_PRIOR) ? -step : step);
        target = std::clamp(target, 0, int(layout.lines.size()) - 1);
        if (target == int(line)) return s.selEnd;
        // The x comes from the caret's present position each time. No column is remembered, so
        // passing through a short line loses the original one.
        int x = EditCharPoint(dc, layout, look.shown, s.selEnd).x;
        return CharAtX(dc, layout.lines[size_t(target)], look.shown, x);
      }
      default:
        return s.selEnd;
    }
  });
}

// Replaces the selection as the user's typing would; false when the
// control refuses (read-only, the limit).
bool Replace(HWND hwnd, EditState &s, std::u16string_view with, bool byUser) {
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  // Only user input is stopped by read-only; EM_REPLACESEL passes byUser as false and gets
  // through.
  if (byUser && (style & ES_READONLY)) return false;
  std::u16string text = TextOf(hwnd);
  // Orders the two ends and clips them to the text, so the replace below gets a valid range even
  // if the stored offsets lie beyond it.
  DWORD start = std::min<DWORD>(std::min(s.selStart, s.selEnd), DWORD(text.size()));
  DWORD end = std::min<DWORD>(std::max(s.selStart, s.selEnd), DWORD(text.size()));
  std::u16string insert(with);
  if (!(style & ES_MULTILINE)) insert.erase(std::remove(insert.begin(), insert.end(), u'\n'), insert.end());
  // Case folding covers the ASCII letters alone; other characters go in unchanged.
  if (style & ES_UPPERCASE)
    for (char16_t &c : insert) c = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
  if (style & ES_LOWERCASE)
    for (char16_t &c : insert) c = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
  // The characters being replaced free their room. With a limit of 5, "abcd" and one character
  // selected, 3 remain and 2 fit. The inner min keeps the unsigned subtraction from wrapping when
  // the text is already over the limit.
  size_t room = s.limit - std::min<size_t>(s.limit, text.size() - (end - start));
  if (insert.size() > room) {
    // Text that doesn't fit is cut, not refused: the part that fits still goes in. Only when
    // nothing fits and nothing is selected does the call leave the text alone and return false.
    insert.resize(room);
    NotifyParent(hwnd, EN_MAXTEXT);
    if (insert.empty() && start == end) return false;
  }
  text.replace(start, end - start, insert);
  s.selStart = s.selEnd = start + DWORD(insert.size());
  // The new text must be stored before Reveal, which lays out whatever the window holds. The
  // parent is told last, so a handler that reads the control sees the finished edit.
  StoreText(hwnd, std::move(text));
  s.modified = true;
  Reveal(hwnd, s);
  NotifyParent(hwnd, EN_UPDATE);
  NotifyParent(hwnd, EN_CHANGE);
  return true;
}

}  // namespace

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  EditState *s = g_edits.Get(hwnd);
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  switch (msg) {
    case WM_NCCREATE:
      // s was fetched before the state existed, so it is set again here.
      s = g_edits.Make(hwnd);
      s->limit = (style & ES_MULTILINE) ? 0xFFFFFFFFu : 0x7FFFFFFEu;
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      g_edits.Drop(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_SETTEXT: {
      // The default handler stores the text first, since Reveal then reads it back. Text set this
      // way counts as unmodified, unlike text that goes in through Replace.
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      if (s) {
        s->selStart = s->selEnd = 0;
        s->firstLine = 0;
        s->modified = false;
        Reveal(hwnd, *s);
        NotifyParent(hwnd, EN_UPDATE);
        NotifyParent(hwnd, EN_CHANGE);
      }
      return r;
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // Asking for all keys lets Enter reach the edit as a new line instead of pressing a dialog's
      // default button.
      if ((style & ES_MULTILINE) && (style & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_CHAR: {
      if (!s) return 0;
      char16_t c = char16_t(wParam);
      if (c == VK_BACK) {
        // Tested before the selection is widened; Replace would refuse too, but only after
        // selStart had moved.
        if (style & ES_READONLY) return 0;
        if (s->selStart == s->selEnd && s->selStart > 0) --s->selStart;
        Replace(hwnd, *s, u"", true);
        return 0;
      }
      // Enter is stored as a CR LF pair. It is handled before the digit test, so a numbers-only
      // multi-line edit still takes new lines.
      if (c == u'\r') {
        if (!(style & ES_MULTILINE)) return 0;
        Replace(hwnd, *s, u"\r\n", true);
        return 0;
      }
      // Drops the remaining control characters, such as those Ctrl with a letter produces; a tab
      // gets through.
      if (c < 0x20 && c != u'\t') return 0;
      if ((style & ES_NUMBER) && (c < u'0' || c > u'9')) {
        MessageBeep(0xFFFFFFFF);
        return 0;
      }
      char16_t one[2] = {c, 0};
      Replace(hwnd, *s, one, true);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc && s) PaintEdit(hwnd, dc, LookOf(hwnd, *s));
      // Runs even when nothing was drawn, because BeginPaint and EndPaint must be paired.
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_KEYDOWN: {
      if (!s) return 0;
      if (wParam == VK_DELETE && !(style & ES_READONLY)) {
        // With no selection, a step right selects the next character, or a whole CR LF pair, for
        // Replace to remove.
        if (s->selStart == s->selEnd) s->selEnd = MoveTarget(hwnd, *s, VK_RIGHT, false);
        Replace(hwnd, *s, u"", true);
        return 0;
      }
      bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0, ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
      DWORD target = MoveTarget(hwnd, *s, UINT(wParam), ctrl);
      // Shift moves the active end only; without it the selection goes.
      s->selEnd = target;
      if (!shift) s->selStart = target;
      Reveal(hwnd, *s);
      return 0;
    }
    case EM_GETSEL:
      if (!s) return 0;
      if (wParam) *reinterpret_cast<DWORD *>(wParam) = std::min(s->selStart, s->selEnd);
      if (lParam) *reinterpret_cast<DWORD *>(lParam) = std::max(s->selStart, s->selEnd);
      // The packed result has only 16 bits for each end; a caller with longer text needs the two
      // pointers.
      return MAKELRESULT(std::min(s->selStart, s->selEnd), std::max(s->selStart, s->selEnd));
    case EM_SETSEL: {
      if (!s) return 0;
      DWORD size = DWORD(TextOf(hwnd).size());
      int start = int(wParam), end = int(lParam);
      // -1 as the start removes the selection; -1 as the end runs to the end.
      if (start == -1) {
        s->selStart = s->selEnd = std::min(s->selEnd, size);
        return 0;
      }
      // Start may be greater than end, and the caret goes to end. Both are clipped to the text, so
      // 0 and -1 select everything and leave the caret after the last character.
      s->selStart = std::min<DWORD>(DWORD(start), size);
      s->selEnd = end < 0 ? size : std::min<DWORD>(DWORD(end), size);
      // The caret moves; only EM_SCROLLCARET scrolls it into sight.
      Place(hwnd, *s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case EM_REPLACESEL:
      if (s && lParam) Replace(hwnd, *s, reinterpret_cast<const char16_t *>(lParam), false);
      return 0;
    case EM_LIMITTEXT:
      // Zero restores the default for the style. A limit below the present length doesn't cut the
      // text; it only leaves Replace no room.
      if (s) s->limit = wParam ? DWORD(wParam) : ((style & ES_MULTILINE) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
      return 0;
    case EM_GETLIMITTEXT:
      return s ? LRESULT(s->limit) : 0;
    case EM_GETMODIFY:
      return s && s->modified;
    case EM_SETMODIFY:
      if (s) s->modified = wParam != 0;
      return 0;
    case EM_SETREADONLY: {
      SetWindowLongW(hwnd, GWL_STYLE, wParam ? LONG(style | ES_READONLY) : LONG(style & ~ES_READONLY));
      return TRUE;
    }
    case EM_SETPASSWORDCHAR:
      if (s) s->passwordChar = char16_t(wParam);
      return 0;
    case EM_GETPASSWORDCHAR:
      return s ? s->passwordChar : 0;
    case EM_GETLINECOUNT:
      if (!s) return 1;
      return WithLayout(hwnd, *s, [](HDC, const EditLayout &layout, const EditLook &) { return LRESULT(layout.lines.size()); });
    case EM_LINEINDEX:
    case EM_LINELENGTH:
    case EM_LINEFROMCHAR:
    case EM_GETLINE:
    case EM_POSFROMCHAR:
      if (!s) return -1;
      return WithLayout(hwnd, *s, [&](HDC dc, const EditLayout &layout, const EditLook &look) -> LRESULT {
        // The lower end of the selection, whichever end is active; the line messages use it when
        // wParam is -1.
        DWORD caret = std::min(s->selStart, s->selEnd);
        if (msg == EM_POSFROMCHAR) {
          // An index equal to the length is allowed and gives the position after the last
          // character.
          if (wParam > look.shown.size()) return -1;
          POINT at = EditCharPoint(dc, layout, look.shown, DWORD(wParam));
          return MAKELRESULT(WORD(at.x), WORD(at.y));
        }
        if (msg == EM_LINEFROMCHAR)
          return LRESULT(EditLineOf(layout, int(wParam) == -1 ? caret : DWORD(std::min<WPARAM>(wParam, look.shown.size()))));
        if (msg == EM_LINELENGTH) {
          DWORD at = int(wParam) == -1 ? caret : DWORD(std::min<WPARAM>(wParam, look.shown.size()));
          return LRESULT(layout.lines[EditLineOf(layout, at)].length);
        }
        // Here wParam is a line number, while EM_LINEFROMCHAR and EM_LINELENGTH above take a
        // character offset.
        size_t line = int(wParam) == -1 ? EditLineOf(layout, caret) : size_t(wParam);
        if (line >= layout.lines.size()) return msg == EM_GETLINE ? 0 : -1;
        if (msg == EM_LINEINDEX) return LRESULT(layout.lines[line].start);
        // EM_GETLINE: the buffer's first word holds its size; no terminator.
        auto *buffer = reinterpret_cast<char16_t *>(lParam);
        if (!buffer) return 0;
        // The size has to be read before the copy, which overwrites that word.
        size_t room = *reinterpret_cast<WORD *>(buffer);
        size_t n = std::min(room, layout.lines[line].length);
        std::u16string text = TextOf(hwnd);
        memcpy(buffer, text.data() + layout.lines[line].start, n * sizeof(char16_t));
        return LRESULT(n);
      });
    case EM_GETFIRSTVISIBLELINE:
      return s ? s->firstLine : 0;
    case EM_LINESCROLL:
      if (!s || !(style & ES_MULTILINE)) return FALSE;
      ScrollLines(hwnd, *s, int(lParam));
      return TRUE;
    case EM_SCROLLCARET:
      if (s) Reveal(hwnd, *s);
      return TRUE;
    case EM_SCROLL:
    case WM_VSCROLL: {
      if (!s || !(style & ES_MULTILINE)) return msg == EM_SCROLL ? FALSE : 0;
      int page =
          WithLayout(hwnd, *s, [&](HDC, const EditLayout &layout, const EditLook &) { return VisibleLines(hwnd, layout); });
      int lines = 0;
      switch (LOWORD(wParam)) {
        case SB_LINEUP:
          lines = -1;
          break;
        case SB_LINEDOWN:
          lines = 1;
          break;
        case SB_PAGEUP:
          lines = -page;
          break;
        case SB_PAGEDOWN:
          lines = page;
          break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
          lines = short(HIWORD(wParam)) - s->firstLine;
          break;
        case SB_TOP:
          lines = -s->firstLine;
          break;
        case SB_BOTTOM:
          lines = 0x7FFF;
          break;
        default:
          break;
      }
      int moved = ScrollLines(hwnd, *s, lines);
      return msg == EM_SCROLL ? MAKELRESULT(WORD(moved), TRUE) : 0;
    }
    case EM_CANUNDO:
      return FALSE;
    case WM_SETFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);
      if (s) {
        // The caret: a one-pixel line the height of the text.
        int height = WithLayout(hwnd, *s, [](HDC, const EditLayout &layout, const EditLook &) { return layout.lineHeight; });
        // The caret must exist before Place can position it, and a new caret is hidden until
        // ShowCaret.
        CreateCaret(hwnd, nullptr, 1, height);
        Place(hwnd, *s);
        ShowCaret(hwnd);
      }
      NotifyParent(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      DestroyCaret();
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyParent(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
      if (GetFocus() != hwnd) SetFocus(hwnd);
      return 0;
    case WM_SETFONT:
    case WM_GETFONT: {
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

// What a user sees of a password: the mask, never the text.
std::u16string ShownEditText(HWND hwnd, const std::u16string &text) {
  EditState *s = g_edits.Get(hwnd);
  if (!s || !(GetWindowLongW(hwnd, GWL_STYLE) & ES_PASSWORD)) return text;
  // One mask character stands for each stored one, which keeps offsets equal in both strings. A
  // password character of zero falls back to an asterisk, so the text stays masked.
  return std::u16string(text.size(), s->passwordChar ? s->passwordChar : u'*');
}

}  // namespace quiv::user
