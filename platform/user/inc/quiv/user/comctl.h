// What comctl32's controls share: their registration, the WM_NOTIFY they
// send their parents, and text in either character set.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <string_view>

#include "quiv/kernel/export.h"
#include "quiv/kernel/unicode.h"

namespace quiv::user {

// Registers every class comctl32 provides, once per process; the DLL's
// calls that make controls do it first, as InitCommonControls does.
QUIV_INTERNAL void RegisterCommonControls();

// The registration of each class (in its own source).
void RegisterTabControl(HINSTANCE module);
void RegisterProgressBar(HINSTANCE module);
void RegisterTrackbar(HINSTANCE module);
void RegisterUpDown(HINSTANCE module);
void RegisterToolTips(HINSTANCE module);
void RegisterTreeView(HINSTANCE module);
void RegisterStatusBar(HINSTANCE module);
void RegisterToolbar(HINSTANCE module);

// Registers one of comctl32's window classes: global, with the arrow
// cursor and the class styles given.
void RegisterControlClass(HINSTANCE module, LPCWSTR className, WNDPROC proc, UINT style);

// A control's WM_PAINT: `paint(dc)` draws into the DC that wParam hands
// over (a parent printing the control) or else into the window's own,
// between BeginPaint and EndPaint.
template <class PaintFn>
LRESULT PaintControl(HWND hwnd, WPARAM wParam, PaintFn paint) {
  if (wParam) {
    paint(reinterpret_cast<HDC>(wParam));
    return 0;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  paint(dc);
  EndPaint(hwnd, &ps);
  return 0;
}

// The toolbar's standard small images (STD_CUT ...) added to a 16 x 15 list;
// the index of the first.
int AddStandardImages(HIMAGELIST list);

// A control's WM_NOTIFY to its parent: hdr's sender fields are filled in.
QUIV_INTERNAL LRESULT SendNotify(HWND control, UINT code, NMHDR *hdr);

// Text handed in by a caller of either character set.
inline std::u16string TextArg(const void *text, bool unicode) {
  if (!text) return {};
  if (unicode) return std::u16string(WideArg(static_cast<LPCWSTR>(text)));
  return WideFromAnsiArg(static_cast<LPCSTR>(text));
}

}  // namespace quiv::user
