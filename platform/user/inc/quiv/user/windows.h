// The window manager's state inside one process: classes, windows and
// the calls into window procedures.
//
// One lock (WmLock) guards every class and window of the process. It is
// never held while a window procedure runs: code takes what it needs under
// the lock, lets go, then calls.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "quiv/kernel/export.h"

namespace quiv::user {

struct ThreadQueue;

QUIV_INTERNAL std::recursive_mutex &WmLock();

struct WindowClass {
  std::u16string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  bool unicode = false;  // the procedure takes W text
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::u16string menuName;  // "#123" for a numbered menu
  std::vector<BYTE> extra;
  bool system = false;  // a class the window manager registers itself
};

struct Window {
  HWND hwnd = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  bool unicode = false;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // null for a top-level window
  HWND owner = nullptr;
  std::vector<HWND> children;  // z-order, topmost first
  UINT_PTR id = 0;             // a child's id; a top-level window's menu
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;
  std::u16string text;
  RECT rect{};    // window rectangle in the parent's client coordinates (the screen's for top-level)
  RECT client{};  // client rectangle in window coordinates
  std::vector<std::pair<std::u16string, HANDLE>> props;  // "#n" names an atom
  DWORD tid = 0;
  ThreadQueue *queue = nullptr;
  HFONT font = nullptr;  // WM_SETFONT, for the classes that keep one
  HICON icons[2]{};
  int templateId = -1;  // a dialog's resource id
  bool destroying = false;
  bool created = false;   // WM_CREATE returned
  bool sizeSent = false;  // WM_SIZE/WM_MOVE went out once
  bool minimized = false;
  bool maximized = false;
  RECT restored{};  // the normal rectangle while minimized or maximized
};

using WindowRef = std::shared_ptr<Window>;

// The window of a handle of this process; null otherwise.
QUIV_INTERNAL WindowRef FindWindowRef(HWND hwnd);
// FindWindowRef, or ERROR_INVALID_WINDOW_HANDLE and null.
QUIV_INTERNAL WindowRef CheckWindow(HWND hwnd);
// Every window of the process, in creation order.
QUIV_INTERNAL std::vector<WindowRef> AllWindows();
// Top-level windows of this process, topmost first.
QUIV_INTERNAL std::vector<HWND> TopLevelOrder();

// The class a window of this process would get for a name or atom
// (instance-local classes first, then global and system classes).
QUIV_INTERNAL std::shared_ptr<WindowClass> LookupClass(std::u16string_view nameOrAtom, HINSTANCE instance);
// A name argument as the class table keys it: the text, or "#atom".
QUIV_INTERNAL std::u16string ClassKey(LPCWSTR name);
QUIV_INTERNAL std::u16string ClassKeyA(LPCSTR name);
// Registers the system classes (button, edit, static, ...) once.
QUIV_INTERNAL void EnsureSystemClasses();
QUIV_INTERNAL ATOM RegisterSystemClass(const char16_t *name, WNDPROC proc, UINT style, int wndExtra, HBRUSH background);

// Calls a window procedure with the message as the caller has it
// (callerUnicode: W text in wParam/lParam), converting text messages to the
// procedure's character set and back.
QUIV_INTERNAL LRESULT CallProc(WNDPROC proc, bool procUnicode, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                               bool callerUnicode);
// Delivers a message to a window of the calling thread's process directly.
QUIV_INTERNAL LRESULT CallWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool callerUnicode);

// A window procedure handle for CallWindowProc: the procedure itself when
// its character set matches, else a small handle that names it with its set.
QUIV_INTERNAL WNDPROC ProcHandle(WNDPROC proc, bool procUnicode, bool wantUnicode);
QUIV_INTERNAL void ResolveProcHandle(WNDPROC handle, WNDPROC *proc, bool *unicode, bool callerUnicode);

// Geometry helpers.
QUIV_INTERNAL RECT ScreenRect(const Window &window);  // the window rectangle on the screen
QUIV_INTERNAL POINT ClientOrigin(const Window &window);
QUIV_INTERNAL bool TextMessageIn(UINT msg);   // lParam carries text to the window
QUIV_INTERNAL bool TextMessageOut(UINT msg);  // lParam is a buffer the window fills

// Is the window and every parent visible (WS_VISIBLE)?
QUIV_INTERNAL bool ReallyVisible(HWND hwnd);

// Releases what the destroyed window held that other parts keep per window
// (timers, capture, focus); called once per window before it leaves the table.
QUIV_INTERNAL void ForgetWindow(HWND hwnd);

// The non-client frame thickness and the client rectangle for a style.
QUIV_INTERNAL RECT FrameInsets(DWORD style, DWORD exStyle, bool menu);
// The thread's caret taken off a window while it paints and put back
// after; a destroyed window's caret goes with it.
QUIV_INTERNAL void CaretOffForPaint(HWND hwnd);
QUIV_INTERNAL void CaretBackAfterPaint(HWND hwnd);
QUIV_INTERNAL void ForgetCaret(HWND hwnd);
// The top-level window a window belongs to (itself when top-level).
QUIV_INTERNAL HWND TopLevel(HWND hwnd);

}  // namespace quiv::user
