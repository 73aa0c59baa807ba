// The pages the printing program draws, shared with the test that checks
// what the driver got: each page a frame, a filled block that moves with
// the page number, a diagonal and the page's number as text.
#pragma once

#include <windows.h>

inline void DrawPrintPage(HDC hdc, int page, int width, int height) {
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  SelectObject(hdc, GetStockObject(NULL_BRUSH));
  Rectangle(hdc, 1, 1, width - 1, height - 1);
  PatBlt(hdc, 4 + page * 6, 6, 12, 20, BLACKNESS);
  MoveToEx(hdc, 0, height - 1, nullptr);
  LineTo(hdc, width - 1, 0);
  HFONT font = CreateFontW(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, u"Arial");
  HGDIOBJ old = SelectObject(hdc, font);
  SetBkMode(hdc, TRANSPARENT);
  WCHAR text[2] = {WCHAR(u'0' + page), 0};
  TextOutW(hdc, width - 20, height - 20, text, 1);
  SelectObject(hdc, old);
  DeleteObject(font);
}
