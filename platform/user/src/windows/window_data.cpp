// What a window keeps for its program: the window longs (with subclassing
// through GWLP_WNDPROC), properties and the window text.

#include <algorithm>
#include <cstring>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/unicode.h"
#include "quiv/user/machine_windows.h"
#include "quiv/user/queue.h"
#include "quiv/user/windows.h"

namespace quiv::user {
QUIV_INTERNAL void PublishWindow(const Window &window);
}

using namespace quiv;
using namespace quiv::user;

namespace {

constexpr DWORD kFixedStyles = WS_CHILD;  // a window cannot change between child and top-level this way

LONG_PTR GetLong(HWND hwnd, int index, bool unicode, size_t size) {
  WindowRef w = CheckWindow(hwnd);
  if (!w) return 0;
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  if (index >= 0) {
    if (size_t(index) + size > w->extra.size()) return Fail(ERROR_INVALID_INDEX, 0);
    if (size == sizeof(LONG)) {
      LONG value;
      memcpy(&value, w->extra.data() + index, sizeof value);
      return value;
    }
    LONG_PTR value;
    memcpy(&value, w->extra.data() + index, sizeof value);
    return value;
  }
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(ProcHandle(w->proc, w->unicode, unicode));
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID:
      return LONG_PTR(w->id);
    case GWL_STYLE:
      return LONG(w->style);
    case GWL_EXSTYLE:
      return LONG(w->exStyle);
    case GWLP_USERDATA:
      return w->userData;
    default:
      return Fail(ERROR_INVALID_INDEX, 0);
  }
}

LONG_PTR SetLong(HWND hwnd, int index, LONG_PTR value, bool unicode, size_t size) {
  WindowRef w = CheckWindow(hwnd);
  if (!w) return 0;
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    STYLESTRUCT change;
    {
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      change.styleOld = index == GWL_STYLE ? w->style : w->exStyle;
    }
    change.styleNew = DWORD(value);
    if (index == GWL_STYLE) change.styleNew = (change.styleNew & ~kFixedStyles) | (change.styleOld & kFixedStyles);
    CallWindow(hwnd, WM_STYLECHANGING, WPARAM(index), reinterpret_cast<LPARAM>(&change), true);
    {
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      (index == GWL_STYLE ? w->style : w->exStyle) = change.styleNew;
    }
    CallWindow(hwnd, WM_STYLECHANGED, WPARAM(index), reinterpret_cast<LPARAM>(&change), true);
    if (!w->parent) PublishWindow(*w);
    SetLastError(ERROR_SUCCESS);
    return LONG(change.styleOld);
  }
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  LONG_PTR old = GetLong(hwnd, index, unicode, size);
  if (index >= 0) {
    if (size_t(index) + size > w->extra.size()) return Fail(ERROR_INVALID_INDEX, 0);
    if (size == sizeof(LONG)) {
      LONG v = LONG(value);
      memcpy(w->extra.data() + index, &v, sizeof v);
    } else {
      memcpy(w->extra.data() + index, &value, sizeof value);
    }
    return old;
  }
  switch (index) {
    case GWLP_WNDPROC:
      ResolveProcHandle(reinterpret_cast<WNDPROC>(value), &w->proc, &w->unicode, unicode);
      break;
    case GWLP_HINSTANCE:
      w->instance = reinterpret_cast<HINSTANCE>(value);
      break;
    case GWLP_HWNDPARENT:
      // For a top-level window this changes the owner.
      if (!w->parent) w->owner = reinterpret_cast<HWND>(value);
      break;
    case GWLP_ID:
      w->id = UINT_PTR(value);
      break;
    case GWLP_USERDATA:
      w->userData = value;
      break;
    default:
      return Fail(ERROR_INVALID_INDEX, 0);
  }
  SetLastError(ERROR_SUCCESS);
  return old;
}

// A property name as the list keys it.
std::u16string PropKey(const void *name, bool unicode) {
  if (IS_INTRESOURCE(name)) return u"#" + Utf16FromUtf8(std::to_string(LOWORD(reinterpret_cast<ULONG_PTR>(name))));
  return unicode ? std::u16string(WideArg(static_cast<LPCWSTR>(name))) : WideFromAnsiArg(static_cast<LPCSTR>(name));
}

auto FindProp(Window &w, const std::u16string &key) {
  return std::find_if(w.props.begin(), w.props.end(), [&](const auto &p) { return EqualsNoCase(p.first, key); });
}

BOOL SetPropKey(HWND hwnd, const std::u16string &key, HANDLE data) {
  WindowRef w = CheckWindow(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  auto it = FindProp(*w, key);
  if (it != w->props.end())
    it->second = data;
  else
    w->props.emplace_back(key, data);
  return TRUE;
}

HANDLE GetPropKey(HWND hwnd, const std::u16string &key) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  auto it = FindProp(*w, key);
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropKey(HWND hwnd, const std::u16string &key) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  auto it = FindProp(*w, key);
  if (it == w->props.end()) return nullptr;
  HANDLE data = it->second;
  w->props.erase(it);
  return data;
}

}  // namespace

LONG WINAPI GetWindowLongA(HWND hwnd, int index) { return LONG(GetLong(hwnd, index, false, sizeof(LONG))); }
LONG WINAPI GetWindowLongW(HWND hwnd, int index) { return LONG(GetLong(hwnd, index, true, sizeof(LONG))); }
LONG WINAPI SetWindowLongA(HWND hwnd, int index, LONG value) { return LONG(SetLong(hwnd, index, value, false, sizeof(LONG))); }
LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG value) { return LONG(SetLong(hwnd, index, value, true, sizeof(LONG))); }
LONG_PTR WINAPI GetWindowLongPtrA(HWND hwnd, int index) { return GetLong(hwnd, index, false, sizeof(LONG_PTR)); }
LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index) { return GetLong(hwnd, index, true, sizeof(LONG_PTR)); }
LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  return SetLong(hwnd, index, value, false, sizeof(LONG_PTR));
}
LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  return SetLong(hwnd, index, value, true, sizeof(LONG_PTR));
}
WORD WINAPI GetWindowWord(HWND hwnd, int index) {
  WindowRef w = CheckWindow(hwnd);
  if (!w) return 0;
  if (index < 0 || size_t(index) + 2 > w->extra.size()) return Fail(ERROR_INVALID_INDEX, 0);
  WORD value;
  memcpy(&value, w->extra.data() + index, 2);
  return value;
}

BOOL WINAPI SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  return SetPropKey(hwnd, PropKey(name, false), data);
}
BOOL WINAPI SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  return SetPropKey(hwnd, PropKey(name, true), data);
}
HANDLE WINAPI GetPropA(HWND hwnd, LPCSTR name) { return name ? GetPropKey(hwnd, PropKey(name, false)) : nullptr; }
HANDLE WINAPI GetPropW(HWND hwnd, LPCWSTR name) { return name ? GetPropKey(hwnd, PropKey(name, true)) : nullptr; }
HANDLE WINAPI RemovePropA(HWND hwnd, LPCSTR name) { return name ? RemovePropKey(hwnd, PropKey(name, false)) : nullptr; }
HANDLE WINAPI RemovePropW(HWND hwnd, LPCWSTR name) { return name ? RemovePropKey(hwnd, PropKey(name, true)) : nullptr; }

BOOL WINAPI SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!IsWindow(hwnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

// Windows of this process answer WM_GETTEXT; those of other processes are
// read from the machine's table without a message, as Windows does.
int WINAPI GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  if (FindWindowRef(hwnd)) return int(SendMessageW(hwnd, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buffer)));
  TopWindowInfo info;
  if (!RemoteTopWindow(hwnd, &info)) return Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
  int n = std::min<int>(int(info.text.size()), size - 1);
  memcpy(buffer, info.text.data(), size_t(n) * sizeof(char16_t));
  buffer[n] = 0;
  return n;
}

int WINAPI GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  if (FindWindowRef(hwnd)) return int(SendMessageA(hwnd, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buffer)));
  TopWindowInfo info;
  if (!RemoteTopWindow(hwnd, &info)) return Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
  std::string ansi = AnsiFromUtf16(info.text);
  int n = std::min<int>(int(ansi.size()), size - 1);
  memcpy(buffer, ansi.data(), size_t(n));
  buffer[n] = 0;
  return n;
}

int WINAPI GetWindowTextLengthW(HWND hwnd) {
  if (FindWindowRef(hwnd)) return int(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
  TopWindowInfo info;
  return RemoteTopWindow(hwnd, &info) ? int(info.text.size()) : 0;
}

int WINAPI GetWindowTextLengthA(HWND hwnd) {
  if (FindWindowRef(hwnd)) return int(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
  TopWindowInfo info;
  return RemoteTopWindow(hwnd, &info) ? int(AnsiFromUtf16(info.text).size()) : 0;
}
