// The edit class: single- and multi-line text with a selection, typing,
// limits, read-only, numbers only and passwords; EN_* notifications.

#include <algorithm>

#include "quiv/user/controls.h"

namespace quiv::user {

namespace {

struct EditState {
  DWORD selStart = 0, selEnd = 0;
  DWORD limit = 0x7FFFFFFE;
  bool modified = false;
  char16_t passwordChar = u'*';
};

ControlStates<EditState> g_edits;

}  // namespace

std::u16string ShownEditText(HWND hwnd, const std::u16string &text);

namespace {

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

// Replaces the selection as the user's typing would; false when the
// control refuses (read-only, the limit).
bool Replace(HWND hwnd, EditState &s, std::u16string_view with, bool byUser) {
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  if (byUser && (style & ES_READONLY)) return false;
  std::u16string text = TextOf(hwnd);
  DWORD start = std::min<DWORD>(std::min(s.selStart, s.selEnd), DWORD(text.size()));
  DWORD end = std::min<DWORD>(std::max(s.selStart, s.selEnd), DWORD(text.size()));
  std::u16string insert(with);
  if (!(style & ES_MULTILINE)) insert.erase(std::remove(insert.begin(), insert.end(), u'\n'), insert.end());
  if (style & ES_UPPERCASE)
    for (char16_t &c : insert) c = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
  if (style & ES_LOWERCASE)
    for (char16_t &c : insert) c = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
  size_t room = s.limit - std::min<size_t>(s.limit, text.size() - (end - start));
  if (insert.size() > room) {
    insert.resize(room);
    NotifyParent(hwnd, EN_MAXTEXT);
    if (insert.empty() && start == end) return false;
  }
  text.replace(start, end - start, insert);
  s.selStart = s.selEnd = start + DWORD(insert.size());
  StoreText(hwnd, std::move(text));
  s.modified = true;
  InvalidateRect(hwnd, nullptr, TRUE);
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
      s = g_edits.Make(hwnd);
      s->limit = (style & ES_MULTILINE) ? 0xFFFFFFFFu : 0x7FFFFFFEu;
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      g_edits.Drop(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      if (s) {
        s->selStart = s->selEnd = 0;
        s->modified = false;
        InvalidateRect(hwnd, nullptr, TRUE);
        NotifyParent(hwnd, EN_UPDATE);
        NotifyParent(hwnd, EN_CHANGE);
      }
      return r;
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      if ((style & ES_MULTILINE) && (style & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_CHAR: {
      if (!s) return 0;
      char16_t c = char16_t(wParam);
      if (c == VK_BACK) {
        if (style & ES_READONLY) return 0;
        if (s->selStart == s->selEnd && s->selStart > 0) --s->selStart;
        Replace(hwnd, *s, u"", true);
        return 0;
      }
      if (c == u'\r') {
        if (!(style & ES_MULTILINE)) return 0;
        Replace(hwnd, *s, u"\r\n", true);
        return 0;
      }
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
      if (dc && s) PaintEdit(hwnd, dc, EditLook{ShownEditText(hwnd, TextOf(hwnd)), s->selStart, s->selEnd, GetFocus() == hwnd});
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_KEYDOWN:
      if (!s) return 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      if (wParam == VK_DELETE && !(style & ES_READONLY)) {
        if (s->selStart == s->selEnd) ++s->selEnd;
        Replace(hwnd, *s, u"", true);
      } else if (wParam == VK_HOME) {
        s->selStart = s->selEnd = 0;
      } else if (wParam == VK_END) {
        s->selStart = s->selEnd = DWORD(TextOf(hwnd).size());
      } else if (wParam == VK_LEFT && s->selEnd > 0) {
        s->selStart = s->selEnd = s->selEnd - 1;
      } else if (wParam == VK_RIGHT && s->selEnd < TextOf(hwnd).size()) {
        s->selStart = s->selEnd = s->selEnd + 1;
      }
      return 0;
    case EM_GETSEL:
      if (!s) return 0;
      if (wParam) *reinterpret_cast<DWORD *>(wParam) = std::min(s->selStart, s->selEnd);
      if (lParam) *reinterpret_cast<DWORD *>(lParam) = std::max(s->selStart, s->selEnd);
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
      s->selStart = std::min<DWORD>(DWORD(start), size);
      s->selEnd = end < 0 ? size : std::min<DWORD>(DWORD(end), size);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case EM_REPLACESEL:
      if (s && lParam) Replace(hwnd, *s, reinterpret_cast<const char16_t *>(lParam), false);
      return 0;
    case EM_LIMITTEXT:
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
    case EM_GETLINECOUNT: {
      std::u16string text = TextOf(hwnd);
      return 1 + std::count(text.begin(), text.end(), u'\n');
    }
    case EM_CANUNDO:
      return FALSE;
    case WM_SETFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyParent(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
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
  return std::u16string(text.size(), s->passwordChar ? s->passwordChar : u'*');
}

}  // namespace quiv::user
