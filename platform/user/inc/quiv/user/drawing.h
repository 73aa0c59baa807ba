// What the window manager's drawing shares between DrawText, the edges,
// the frame controls, the controls' looks and the non-client area.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "quiv/kernel/export.h"

namespace quiv::user {

// DrawTextEx on wide text; `modified` (if given) receives the text an
// ellipsis shortened, for DT_MODIFYSTRING.
QUIV_INTERNAL int DrawTextWide(HDC dc, std::u16string_view text, RECT *rect, UINT flags, DRAWTEXTPARAMS *params,
                               std::u16string *modified);

// A rectangle filled with a system colour.
QUIV_INTERNAL void FillSysColor(HDC dc, const RECT &rect, int colorIndex);

// The non-client area (nonclient.cpp): WM_NCPAINT, WM_NCACTIVATE and
// WM_NCHITTEST as DefWindowProc answers them.
QUIV_INTERNAL void PaintNonClient(HWND hwnd);
QUIV_INTERNAL LRESULT NcActivate(HWND hwnd, bool active);
QUIV_INTERNAL LRESULT NcHitTest(HWND hwnd, POINT screen);
// The menu bar's band of the frame, in window coordinates.
QUIV_INTERNAL void PaintMenuBar(HWND hwnd, HDC windowDc, const RECT &bar);

// A window's own scroll bars (scroll_bar.cpp), in window coordinates.
QUIV_INTERNAL void PaintWindowScrollBars(HWND hwnd, HDC windowDc);
QUIV_INTERNAL LRESULT ScrollBarHitTest(HWND hwnd, POINT windowPoint);  // HTVSCROLL, HTHSCROLL, HTGROWBOX or HTNOWHERE
QUIV_INTERNAL void ClickWindowScrollBar(HWND hwnd, int bar, POINT windowPoint);
// The shaft's checkerboard (a pattern: text colour face, background highlight).
QUIV_INTERNAL HBRUSH ScrollShaftBrush();

// What the drawing keeps per window, dropped with the window.
QUIV_INTERNAL void ForgetScrollBars(HWND hwnd);
QUIV_INTERNAL void ForgetNonClient(HWND hwnd);

}  // namespace quiv::user
