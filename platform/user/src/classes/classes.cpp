// Window classes: RegisterClass(Ex), UnregisterClass, GetClassInfo(Ex),
// GetClassName and the class longs.

#include <algorithm>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/unicode.h"
#include "quiv/user/machine_windows.h"
#include "quiv/user/windows.h"

namespace quiv::user {

namespace {

std::vector<std::shared_ptr<WindowClass>> &Classes() {
  static auto *classes = new std::vector<std::shared_ptr<WindowClass>>;
  return *classes;
}

ATOM g_nextAtom = 0xC000;

std::u16string MenuKey(const void *name, bool unicode) {
  if (!name) return {};
  if (IS_INTRESOURCE(name)) return u"#" + Utf16FromUtf8(std::to_string(LOWORD(reinterpret_cast<ULONG_PTR>(name))));
  return unicode ? std::u16string(WideArg(static_cast<LPCWSTR>(name))) : WideFromAnsiArg(static_cast<LPCSTR>(name));
}

// "#atom" resolved to the class's name.
std::u16string ResolveKey(std::u16string_view key) {
  if (key.size() > 1 && key[0] == u'#') {
    ATOM atom = 0;
    for (char16_t c : key.substr(1)) atom = ATOM(atom * 10 + (c - u'0'));
    for (const auto &cls : Classes())
      if (cls->atom == atom) return cls->name;
  }
  return std::u16string(key);
}

ATOM Register(WindowClass cls) {
  if (cls.name.empty() || !cls.proc || cls.clsExtra < 0 || cls.wndExtra < 0 || cls.name.size() > 255)
    return Fail(ERROR_INVALID_PARAMETER, 0);
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  if (!cls.system) EnsureSystemClasses();
  for (const auto &other : Classes()) {
    bool sameScope = other->system ? cls.system : (other->instance == cls.instance || (other->style & CS_GLOBALCLASS));
    if (sameScope && EqualsNoCase(other->name, cls.name)) return Fail(ERROR_CLASS_ALREADY_EXISTS, 0);
  }
  cls.atom = g_nextAtom++;
  cls.extra.assign(size_t(cls.clsExtra), 0);
  auto ref = std::make_shared<WindowClass>(std::move(cls));
  Classes().push_back(ref);
  return ref->atom;
}

template <typename W>
WindowClass FromStruct(const W &wc, bool unicode) {
  WindowClass cls;
  if constexpr (std::is_same_v<W, WNDCLASSW> || std::is_same_v<W, WNDCLASSEXW>)
    cls.name = IS_INTRESOURCE(wc.lpszClassName) ? std::u16string() : std::u16string(WideArg(wc.lpszClassName));
  else
    cls.name = IS_INTRESOURCE(wc.lpszClassName) ? std::u16string() : WideFromAnsiArg(wc.lpszClassName);
  cls.style = wc.style;
  cls.proc = wc.lpfnWndProc;
  cls.unicode = unicode;
  cls.clsExtra = wc.cbClsExtra;
  cls.wndExtra = wc.cbWndExtra;
  cls.instance = wc.hInstance;
  cls.icon = wc.hIcon;
  cls.cursor = wc.hCursor;
  cls.background = wc.hbrBackground;
  cls.menuName = MenuKey(wc.lpszMenuName, unicode);
  return cls;
}

template <typename W>
void ToStruct(const WindowClass &cls, W *wc) {
  wc->style = cls.style;
  wc->lpfnWndProc = ProcHandle(cls.proc, cls.unicode, std::is_same_v<W, WNDCLASSW> || std::is_same_v<W, WNDCLASSEXW>);
  wc->cbClsExtra = cls.clsExtra;
  wc->cbWndExtra = cls.wndExtra;
  wc->hInstance = cls.instance;
  wc->hIcon = cls.icon;
  wc->hCursor = cls.cursor;
  wc->hbrBackground = cls.background;
  // The names point into the class, as Windows hands out its own copies.
  wc->lpszMenuName = nullptr;
  wc->lpszClassName = nullptr;
}

std::shared_ptr<WindowClass> ClassOfWindow(HWND hwnd) {
  WindowRef window = CheckWindow(hwnd);
  return window ? window->cls : nullptr;
}

}  // namespace

std::u16string ClassKey(LPCWSTR name) {
  if (!name) return {};
  if (IS_INTRESOURCE(name)) return u"#" + Utf16FromUtf8(std::to_string(LOWORD(reinterpret_cast<ULONG_PTR>(name))));
  return std::u16string(WideArg(name));
}

std::u16string ClassKeyA(LPCSTR name) {
  if (!name) return {};
  if (IS_INTRESOURCE(name)) return u"#" + Utf16FromUtf8(std::to_string(LOWORD(reinterpret_cast<ULONG_PTR>(name))));
  return WideFromAnsiArg(name);
}

std::shared_ptr<WindowClass> LookupClass(std::u16string_view nameOrAtom, HINSTANCE instance) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  EnsureSystemClasses();
  std::u16string name = ResolveKey(nameOrAtom);
  std::shared_ptr<WindowClass> local, global, system, any;
  for (const auto &cls : Classes()) {
    if (!EqualsNoCase(cls->name, name)) continue;
    if (cls->system)
      system = cls;
    else if (cls->instance == instance)
      local = cls;
    else if (cls->style & CS_GLOBALCLASS)
      global = cls;
    else
      any = cls;
  }
  // A class of another module is found too when no better one exists: the
  // modules here share one instance of the layer.
  return local ? local : global ? global : system ? system : any;
}

ATOM RegisterSystemClass(const char16_t *name, WNDPROC proc, UINT style, int wndExtra, HBRUSH background) {
  WindowClass cls;
  cls.name = name;
  cls.proc = proc;
  cls.unicode = true;
  cls.style = style | CS_GLOBALCLASS;
  cls.wndExtra = wndExtra;
  cls.background = background;
  cls.system = true;
  return Register(std::move(cls));
}

}  // namespace quiv::user

using namespace quiv;
using namespace quiv::user;

ATOM WINAPI RegisterClassA(const WNDCLASSA *wc) {
  if (!wc) return Fail(ERROR_INVALID_PARAMETER, ATOM(0));
  return Register(FromStruct(*wc, false));
}

ATOM WINAPI RegisterClassW(const WNDCLASSW *wc) {
  if (!wc) return Fail(ERROR_INVALID_PARAMETER, ATOM(0));
  return Register(FromStruct(*wc, true));
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA *wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) return Fail(ERROR_INVALID_PARAMETER, ATOM(0));
  WindowClass cls = FromStruct(*wc, false);
  cls.iconSmall = wc->hIconSm;
  return Register(std::move(cls));
}

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW *wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW)) return Fail(ERROR_INVALID_PARAMETER, ATOM(0));
  WindowClass cls = FromStruct(*wc, true);
  cls.iconSmall = wc->hIconSm;
  return Register(std::move(cls));
}

namespace {

BOOL Unregister(const std::u16string &key, HINSTANCE instance) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  std::u16string name = ResolveKey(key);
  auto &classes = Classes();
  auto it = std::find_if(classes.begin(), classes.end(), [&](const auto &cls) {
    return !cls->system && EqualsNoCase(cls->name, name) &&
           (cls->instance == instance || (cls->style & CS_GLOBALCLASS) || !instance);
  });
  if (it == classes.end()) return Fail(ERROR_CLASS_DOES_NOT_EXIST);
  for (const WindowRef &window : AllWindows())
    if (window->cls == *it) return Fail(ERROR_CLASS_HAS_WINDOWS);
  classes.erase(it);
  return TRUE;
}

template <typename W>
BOOL ClassInfo(HINSTANCE instance, const std::u16string &key, W *wc) {
  if (!wc) return Fail(ERROR_INVALID_PARAMETER);
  auto cls = LookupClass(key, instance);
  if (!cls) return Fail(ERROR_CLASS_DOES_NOT_EXIST);
  ToStruct(*cls, wc);
  return TRUE;
}

template <typename C>
int CopyOut(const std::basic_string<C> &text, C *buffer, int size) {
  if (!buffer || size <= 0) return 0;
  int n = std::min<int>(int(text.size()), size - 1);
  std::copy(text.begin(), text.begin() + n, buffer);
  buffer[n] = 0;
  return n;
}

ULONG_PTR ClassLong(HWND hwnd, int index, bool unicode) {
  auto cls = ClassOfWindow(hwnd);
  if (!cls) return 0;
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  if (index >= 0) {
    if (size_t(index) + sizeof(LONG) > cls->extra.size()) return Fail(ERROR_INVALID_INDEX, 0);
    LONG value;
    memcpy(&value, cls->extra.data() + index, sizeof value);
    return ULONG_PTR(DWORD(value));
  }
  switch (index) {
    case GCL_STYLE:
      return cls->style;
    case GCLP_WNDPROC:
      return reinterpret_cast<ULONG_PTR>(ProcHandle(cls->proc, cls->unicode, unicode));
    case GCLP_HBRBACKGROUND:
      return reinterpret_cast<ULONG_PTR>(cls->background);
    case GCLP_HCURSOR:
      return reinterpret_cast<ULONG_PTR>(cls->cursor);
    case GCLP_HICON:
      return reinterpret_cast<ULONG_PTR>(cls->icon);
    case GCLP_HICONSM:
      return reinterpret_cast<ULONG_PTR>(cls->iconSmall);
    case GCLP_HMODULE:
      return reinterpret_cast<ULONG_PTR>(cls->instance);
    case GCL_CBWNDEXTRA:
      return ULONG_PTR(cls->wndExtra);
    case GCL_CBCLSEXTRA:
      return ULONG_PTR(cls->clsExtra);
    case GCW_ATOM:
      return cls->atom;
    default:
      return Fail(ERROR_INVALID_INDEX, 0);
  }
}

ULONG_PTR SetClassLong(HWND hwnd, int index, LONG_PTR value, bool unicode) {
  auto cls = ClassOfWindow(hwnd);
  if (!cls) return 0;
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  ULONG_PTR old = ClassLong(hwnd, index, unicode);
  switch (index) {
    case GCL_STYLE:
      cls->style = UINT(value);
      break;
    case GCLP_WNDPROC:
      ResolveProcHandle(reinterpret_cast<WNDPROC>(value), &cls->proc, &cls->unicode, unicode);
      break;
    case GCLP_HBRBACKGROUND:
      cls->background = reinterpret_cast<HBRUSH>(value);
      break;
    case GCLP_HCURSOR:
      cls->cursor = reinterpret_cast<HCURSOR>(value);
      break;
    case GCLP_HICON:
      cls->icon = reinterpret_cast<HICON>(value);
      break;
    case GCLP_HICONSM:
      cls->iconSmall = reinterpret_cast<HICON>(value);
      break;
    default:
      if (index >= 0 && size_t(index) + sizeof(LONG) <= cls->extra.size()) {
        LONG v = LONG(value);
        memcpy(cls->extra.data() + index, &v, sizeof v);
        break;
      }
      return Fail(ERROR_INVALID_INDEX, 0);
  }
  return old;
}

}  // namespace

BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE instance) { return Unregister(ClassKeyA(name), instance); }
BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE instance) { return Unregister(ClassKey(name), instance); }

BOOL WINAPI GetClassInfoA(HINSTANCE instance, LPCSTR name, LPWNDCLASSA wc) { return ClassInfo(instance, ClassKeyA(name), wc); }
BOOL WINAPI GetClassInfoW(HINSTANCE instance, LPCWSTR name, LPWNDCLASSW wc) { return ClassInfo(instance, ClassKey(name), wc); }

BOOL WINAPI GetClassInfoExA(HINSTANCE instance, LPCSTR name, LPWNDCLASSEXA wc) {
  if (!ClassInfo(instance, ClassKeyA(name), wc)) return FALSE;
  wc->hIconSm = LookupClass(ClassKeyA(name), instance)->iconSmall;
  return TRUE;
}
BOOL WINAPI GetClassInfoExW(HINSTANCE instance, LPCWSTR name, LPWNDCLASSEXW wc) {
  if (!ClassInfo(instance, ClassKey(name), wc)) return FALSE;
  wc->hIconSm = LookupClass(ClassKey(name), instance)->iconSmall;
  return TRUE;
}

int WINAPI GetClassNameW(HWND hwnd, LPWSTR buffer, int size) {
  if (auto cls = ClassOfWindow(hwnd)) return CopyOut(cls->name, buffer, size);
  TopWindowInfo info;
  if (RemoteTopWindow(hwnd, &info)) return CopyOut(info.className, buffer, size);
  return 0;
}

int WINAPI GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
  char16_t wide[kNameChars + 1];
  int n = GetClassNameW(hwnd, wide, kNameChars + 1);
  if (n == 0 && !IsWindow(hwnd)) return 0;
  return CopyOut(AnsiFromUtf16(std::u16string_view(wide, size_t(n))), buffer, size);
}

DWORD WINAPI GetClassLongA(HWND hwnd, int index) { return DWORD(ClassLong(hwnd, index, false)); }
DWORD WINAPI GetClassLongW(HWND hwnd, int index) { return DWORD(ClassLong(hwnd, index, true)); }
ULONG_PTR WINAPI GetClassLongPtrA(HWND hwnd, int index) { return ClassLong(hwnd, index, false); }
ULONG_PTR WINAPI GetClassLongPtrW(HWND hwnd, int index) { return ClassLong(hwnd, index, true); }
ULONG_PTR WINAPI SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value) { return SetClassLong(hwnd, index, value, false); }
ULONG_PTR WINAPI SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) { return SetClassLong(hwnd, index, value, true); }
