// The static class: text, icons and bitmaps, frames and etched lines;
// clicks reach the parent only with SS_NOTIFY.

#include "quiv/user/controls.h"
#include "quiv/user/icons.h"

namespace quiv::user {

namespace {

struct StaticState {
  HANDLE image = nullptr;
  WPARAM imageType = IMAGE_ICON;
};

ControlStates<StaticState> g_statics;

// An icon control takes its icon's size unless it centres the image.
void FitToImage(HWND hwnd, HANDLE image, WPARAM type) {
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  if (!image || (style & (SS_CENTERIMAGE | SS_REALSIZEIMAGE))) return;
  SIZE size{};
  BITMAP bm{};
  if (type == IMAGE_BITMAP && GetObjectW(image, sizeof bm, &bm))
    size = SIZE{bm.bmWidth, bm.bmHeight};
  else if (type != IMAGE_BITMAP && !IconSize(static_cast<HICON>(image), &size))
    return;
  SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  StaticState *s = g_statics.Get(hwnd);
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  switch (msg) {
    case WM_NCCREATE: {
      s = g_statics.Make(hwnd);
      auto *cs = reinterpret_cast<CREATESTRUCTW *>(lParam);
      DWORD kind = style & SS_TYPEMASK;
      if (cs && cs->lpszName && (kind == SS_ICON || kind == SS_BITMAP)) {
        // The name is the image's resource: "#12", a name, or 0xFFFF and a number.
        LPCWSTR name = cs->lpszName;
        if (name[0] == 0xFFFF) name = MAKEINTRESOURCEW(name[1]);
        s->imageType = kind == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP;
        if (IS_INTRESOURCE(name) || name[0])
          s->image = LoadImageWide(cs->hInstance, name, UINT(s->imageType), 0, 0, kind == SS_ICON ? LR_SHARED : 0);
        CREATESTRUCTW unnamed = *cs;
        unnamed.lpszName = u"";
        return DefWindowProcW(hwnd, msg, wParam, reinterpret_cast<LPARAM>(&unnamed));
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    case WM_CREATE:
      if (s) FitToImage(hwnd, s->image, s->imageType);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc && s) {
        if ((style & SS_TYPEMASK) == SS_OWNERDRAW) {
          DRAWITEMSTRUCT dis{};
          dis.CtlType = ODT_STATIC;
          dis.CtlID = UINT(GetDlgCtrlID(hwnd));
          dis.itemAction = ODA_DRAWENTIRE;
          dis.itemState = IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED;
          dis.hwndItem = hwnd;
          dis.hDC = dc;
          GetClientRect(hwnd, &dis.rcItem);
          SendMessageW(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        } else {
          PaintStatic(hwnd, dc, s->image, s->imageType);
        }
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_NCDESTROY:
      g_statics.Drop(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCHITTEST:
      return (style & SS_NOTIFY) ? DefWindowProcW(hwnd, msg, wParam, lParam) : HTTRANSPARENT;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case STM_SETICON:
    case STM_SETIMAGE: {
      if (!s) return 0;
      HANDLE old = s->image;
      s->image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wParam : WPARAM(lParam));
      s->imageType = msg == STM_SETICON ? IMAGE_ICON : wParam;
      FitToImage(hwnd, s->image, s->imageType);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
      return s && s->imageType == IMAGE_ICON ? reinterpret_cast<LRESULT>(s->image) : 0;
    case STM_GETIMAGE:
      return s && s->imageType == wParam ? reinterpret_cast<LRESULT>(s->image) : 0;
    case WM_LBUTTONDOWN:
      if (style & SS_NOTIFY) NotifyParent(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (style & SS_NOTIFY) NotifyParent(hwnd, STN_DBLCLK);
      return 0;
    case WM_ENABLE:
      if (style & SS_NOTIFY) NotifyParent(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
      InvalidateRect(hwnd, nullptr, TRUE);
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

}  // namespace quiv::user
