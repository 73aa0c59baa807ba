// One page of every line, shape, path, region, clip and text primitive, drawn at
// 300 dpi into a 24-bpp DIB section and compared pixel for pixel with the
// committed picture fixtures/primitives_page.png. A page that differs is
// written as primitives_page.drawn.png in the working folder to look at;
// QUIV_UPDATE_FIXTURES=1 writes the fixture itself.
#include <windows.h>

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "build_paths.h"
#include "quiv/gdi/png_writer.h"

namespace {

constexpr int kWidth = 2480, kHeight = 3508;  // A4 at 300 dpi
constexpr int kMargin = 120;

const COLORREF kInks[] = {RGB(0, 0, 0),     RGB(200, 30, 40),  RGB(20, 120, 200), RGB(30, 150, 60),
                          RGB(230, 160, 0), RGB(120, 40, 160), RGB(0, 160, 160),  RGB(90, 90, 90)};

void Select(HDC dc, HGDIOBJ object) { DeleteObject(SelectObject(dc, object)); }

void Lines(HDC dc, int top) {
  // The cosmetic styles, transparent and opaque.
  const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
  SetBkColor(dc, RGB(255, 220, 120));
  for (int i = 0; i < 7; ++i) {
    Select(dc, CreatePen(styles[i], 1, kInks[i]));
    SetBkMode(dc, i % 2 ? OPAQUE : TRANSPARENT);
    for (int k = 0; k < 3; ++k) {
      MoveToEx(dc, kMargin, top + i * 24 + k * 5, nullptr);
      LineTo(dc, kMargin + 700, top + i * 24 + k * 5 + k * 3);
    }
  }
  SetBkMode(dc, TRANSPARENT);
  // Widths, round-capped.
  for (int w = 1; w <= 12; ++w) {
    Select(dc, CreatePen(PS_SOLID, w, kInks[w % 8]));
    MoveToEx(dc, kMargin + 760 + w * 30, top, nullptr);
    LineTo(dc, kMargin + 760 + w * 30 + 60, top + 160);
  }
  // Caps and joins of geometric pens.
  LOGBRUSH brush{BS_SOLID, kInks[2], 0};
  const DWORD shapes[] = {PS_ENDCAP_ROUND | PS_JOIN_ROUND, PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, PS_ENDCAP_FLAT | PS_JOIN_MITER};
  for (int i = 0; i < 3; ++i) {
    Select(dc, ExtCreatePen(PS_GEOMETRIC | shapes[i], 18, &brush, 0, nullptr));
    const int x = kMargin + 1250 + i * 260;
    const POINT zigzag[4] = {{x, top + 150}, {x + 60, top + 20}, {x + 120, top + 150}, {x + 200, top + 40}};
    Polyline(dc, zigzag, 4);
  }
  // User styles and the alternate style.
  const DWORD dashes[] = {8, 2, 2, 2};
  Select(dc, ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &brush, 4, dashes));
  MoveToEx(dc, kMargin, top + 190, nullptr);
  LineTo(dc, kMargin + 2000, top + 190);
  Select(dc, ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &brush, 0, nullptr));
  MoveToEx(dc, kMargin, top + 200, nullptr);
  LineTo(dc, kMargin + 2000, top + 200);
  // Geometric dashes, each with the pen's caps, and a pen filled by a hatch.
  const DWORD geometric[] = {PS_DASHDOTDOT | PS_ENDCAP_FLAT, PS_DOT | PS_ENDCAP_ROUND, PS_USERSTYLE | PS_ENDCAP_SQUARE};
  const DWORD spaced[] = {20, 30};
  for (int i = 0; i < 3; ++i) {
    const bool user = (geometric[i] & PS_STYLE_MASK) == PS_USERSTYLE;
    Select(dc, ExtCreatePen(PS_GEOMETRIC | geometric[i], 8, &brush, user ? 2 : 0, user ? spaced : nullptr));
    MoveToEx(dc, kMargin + i * 700, top + 235, nullptr);
    LineTo(dc, kMargin + i * 700 + 620, top + 235 + i * 10);
  }
  const LOGBRUSH hatch{BS_HATCHED, kInks[4], HS_DIAGCROSS};
  Select(dc, ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_ROUND, 20, &hatch, 0, nullptr));
  MoveToEx(dc, kMargin, top + 280, nullptr);
  LineTo(dc, kMargin + 2000, top + 280);
  // A fan of thin lines.
  Select(dc, CreatePen(PS_SOLID, 1, kInks[0]));
  for (int a = 0; a < 36; ++a) {
    const double r = a * 3.14159265358979 / 18;
    MoveToEx(dc, kMargin + 2100, top + 100, nullptr);
    LineTo(dc, kMargin + 2100 + int(std::lround(110 * std::cos(r))), top + 100 + int(std::lround(110 * std::sin(r))));
  }
}

void Rop2Bars(HDC dc, int top) {
  // Stripes to draw over, then one bar per ROP2.
  SelectObject(dc, GetStockObject(NULL_PEN));
  for (int i = 0; i < 8; ++i) {
    Select(dc, CreateSolidBrush(kInks[i]));
    Rectangle(dc, kMargin + i * 280, top, kMargin + i * 280 + 140, top + 180);
  }
  Select(dc, CreatePen(PS_SOLID, 8, RGB(60, 200, 255)));
  for (int rop = R2_BLACK; rop <= R2_WHITE; ++rop) {
    SetROP2(dc, rop);
    MoveToEx(dc, kMargin, top + rop * 10, nullptr);
    LineTo(dc, kMargin + 2200, top + rop * 10);
  }
  SetROP2(dc, R2_COPYPEN);
}

void Shapes(HDC dc, int top) {
  Select(dc, CreatePen(PS_SOLID, 1, kInks[0]));
  Select(dc, CreateSolidBrush(RGB(255, 230, 150)));
  Rectangle(dc, kMargin, top, kMargin + 200, top + 150);
  Select(dc, CreatePen(PS_SOLID, 9, kInks[2]));
  Rectangle(dc, kMargin + 240, top, kMargin + 440, top + 150);
  Select(dc, CreatePen(PS_INSIDEFRAME, 15, kInks[1]));
  Rectangle(dc, kMargin + 480, top, kMargin + 680, top + 150);
  Select(dc, CreatePen(PS_DASH, 1, kInks[5]));
  Select(dc, CreateHatchBrush(HS_DIAGCROSS, kInks[3]));
  RoundRect(dc, kMargin + 720, top, kMargin + 920, top + 150, 60, 40);
  Select(dc, CreatePen(PS_SOLID, 5, kInks[4]));
  Select(dc, CreateHatchBrush(HS_HORIZONTAL, kInks[6]));
  Ellipse(dc, kMargin + 960, top, kMargin + 1260, top + 150);
  SelectObject(dc, GetStockObject(NULL_PEN));
  Select(dc, CreateSolidBrush(kInks[2]));
  Ellipse(dc, kMargin + 1300, top, kMargin + 1450, top + 150);
  Select(dc, CreatePen(PS_SOLID, 1, kInks[0]));
  Select(dc, CreateSolidBrush(RGB(170, 220, 255)));
  Pie(dc, kMargin + 1490, top, kMargin + 1690, top + 150, kMargin + 1690, top, kMargin + 1490, top + 150);
  Chord(dc, kMargin + 1730, top, kMargin + 1930, top + 150, kMargin + 1930, top + 150, kMargin + 1730, top);
  Select(dc, CreatePen(PS_SOLID, 3, kInks[1]));
  Arc(dc, kMargin + 1970, top, kMargin + 2170, top + 150, kMargin + 2170, top + 75, kMargin + 2070, top);
  SetArcDirection(dc, AD_CLOCKWISE);
  Arc(dc, kMargin + 1970, top + 10, kMargin + 2170, top + 160, kMargin + 1970, top + 160, kMargin + 2170, top + 160);
  SetArcDirection(dc, AD_COUNTERCLOCKWISE);
}

void Polygons(HDC dc, int top) {
  Select(dc, CreatePen(PS_SOLID, 1, kInks[0]));
  Select(dc, CreateSolidBrush(RGB(150, 220, 150)));
  for (int mode = ALTERNATE; mode <= WINDING; ++mode) {
    SetPolyFillMode(dc, mode);
    const int x = kMargin + (mode - 1) * 260;
    POINT star[5];
    for (int i = 0; i < 5; ++i) {
      const double a = -3.14159265358979 / 2 + i * 4 * 3.14159265358979 / 5;
      star[i] = POINT{x + 110 + int(std::lround(110 * std::cos(a))), top + 110 + int(std::lround(110 * std::sin(a)))};
    }
    Polygon(dc, star, 5);
  }
  const POINT rings[8] = {{kMargin + 540, top},       {kMargin + 760, top},      {kMargin + 760, top + 220},
                          {kMargin + 540, top + 220}, {kMargin + 600, top + 60}, {kMargin + 700, top + 60},
                          {kMargin + 700, top + 160}, {kMargin + 600, top + 160}};
  const INT counts[2] = {4, 4};
  SetPolyFillMode(dc, ALTERNATE);
  PolyPolygon(dc, rings, counts, 2);
  // Béziers, with their control points.
  Select(dc, CreatePen(PS_SOLID, 3, kInks[5]));
  const POINT curve[7] = {{kMargin + 820, top + 200}, {kMargin + 880, top - 60},  {kMargin + 1000, top + 300},
                          {kMargin + 1080, top + 40}, {kMargin + 1160, top - 40}, {kMargin + 1200, top + 260},
                          {kMargin + 1100, top + 200}};
  PolyBezier(dc, curve, 7);
  Select(dc, CreatePen(PS_DOT, 1, kInks[7]));
  Polyline(dc, curve, 7);
}

void PathFigure(HDC dc, int x, int y) {
  const POINT curve[3] = {{x + 200, y - 40}, {x + 260, y + 180}, {x + 40, y + 160}};
  BeginPath(dc);
  MoveToEx(dc, x, y, nullptr);
  LineTo(dc, x + 140, y + 20);
  PolyBezierTo(dc, curve, 3);
  CloseFigure(dc);
  Ellipse(dc, x + 80, y + 50, x + 150, y + 120);
  EndPath(dc);
}

void Paths(HDC dc, int top) {
  Select(dc, CreatePen(PS_SOLID, 5, kInks[2]));
  Select(dc, CreateSolidBrush(RGB(255, 200, 200)));
  PathFigure(dc, kMargin, top);
  FillPath(dc);
  PathFigure(dc, kMargin + 300, top);
  StrokePath(dc);
  PathFigure(dc, kMargin + 600, top);
  StrokeAndFillPath(dc);
  SetPolyFillMode(dc, WINDING);
  PathFigure(dc, kMargin + 900, top);
  StrokeAndFillPath(dc);
  SetPolyFillMode(dc, ALTERNATE);
  Select(dc, CreatePen(PS_SOLID, 24, kInks[3]));
  PathFigure(dc, kMargin + 1200, top);
  WidenPath(dc);
  Select(dc, CreateSolidBrush(RGB(120, 200, 120)));
  FillPath(dc);
  // A path as the clip, lines drawn through it.
  PathFigure(dc, kMargin + 1500, top);
  SelectClipPath(dc, RGN_COPY);
  Select(dc, CreatePen(PS_SOLID, 3, kInks[1]));
  for (int i = 0; i < 30; ++i) {
    MoveToEx(dc, kMargin + 1480, top - 20 + i * 10, nullptr);
    LineTo(dc, kMargin + 1800, top + 40 + i * 10);
  }
  SelectClipRgn(dc, nullptr);
}

void Regions(HDC dc, int top) {
  HRGN a = CreateEllipticRgn(kMargin, top, kMargin + 260, top + 200);
  HRGN b = CreateRoundRectRgn(kMargin + 130, top + 60, kMargin + 380, top + 260, 50, 50);
  HRGN c = CreateRectRgn(0, 0, 0, 0);
  const int modes[] = {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF};
  HBRUSH frame = CreateSolidBrush(kInks[0]);
  for (int i = 0; i < 4; ++i) {
    CombineRgn(c, a, b, modes[i]);
    HBRUSH fill = CreateSolidBrush(kInks[i + 1]);
    FillRgn(dc, c, fill);
    FrameRgn(dc, c, frame, 3, 3);
    DeleteObject(fill);
    OffsetRgn(a, 420, 0);
    OffsetRgn(b, 420, 0);
  }
  // InvertRgn over a polygon region, and a clip of a region with a hole.
  const POINT tri[3] = {{kMargin + 1700, top}, {kMargin + 1900, top + 250}, {kMargin + 1700, top + 250}};
  HRGN t = CreatePolygonRgn(tri, 3, ALTERNATE);
  InvertRgn(dc, t);
  HRGN ring = CreateEllipticRgn(kMargin + 1950, top, kMargin + 2230, top + 250);
  HRGN hole = CreateEllipticRgn(kMargin + 2030, top + 70, kMargin + 2150, top + 180);
  CombineRgn(ring, ring, hole, RGN_DIFF);
  SelectClipRgn(dc, ring);
  Select(dc, CreatePen(PS_SOLID, 4, kInks[6]));
  for (int i = 0; i < 40; ++i) {
    MoveToEx(dc, kMargin + 1940 + i * 8, top - 10, nullptr);
    LineTo(dc, kMargin + 1940 + i * 8 - 60, top + 260);
  }
  SelectClipRgn(dc, nullptr);
  for (HGDIOBJ o : {(HGDIOBJ)a, (HGDIOBJ)b, (HGDIOBJ)c, (HGDIOBJ)t, (HGDIOBJ)ring, (HGDIOBJ)hole, (HGDIOBJ)frame})
    DeleteObject(o);
}

void Mappings(HDC dc, int top) {
  // Tenths of a millimetre, y up.
  const int saved = SaveDC(dc);
  SetMapMode(dc, MM_LOMETRIC);
  SetViewportOrgEx(dc, kMargin, top + 300, nullptr);
  Select(dc, CreatePen(PS_SOLID, 5, kInks[5]));
  Select(dc, CreateSolidBrush(RGB(220, 200, 255)));
  Rectangle(dc, 0, 0, 200, 200);
  Ellipse(dc, 250, 0, 450, 200);
  RoundRect(dc, 500, 0, 700, 200, 80, 80);
  RestoreDC(dc, saved);
  // A turned world.
  SetGraphicsMode(dc, GM_ADVANCED);
  for (int i = 0; i < 6; ++i) {
    const double a = i * 3.14159265358979 / 12;
    XFORM turn{FLOAT(std::cos(a)), FLOAT(std::sin(a)), FLOAT(-std::sin(a)), FLOAT(std::cos(a)), FLOAT(kMargin + 1000 + i * 220),
               FLOAT(top + 150)};
    SetWorldTransform(dc, &turn);
    Select(dc, CreatePen(PS_SOLID, 3, kInks[i % 8]));
    Select(dc, CreateHatchBrush(HS_BDIAGONAL, kInks[(i + 3) % 8]));
    Rectangle(dc, -80, -50, 80, 50);
    Ellipse(dc, -60, -30, 60, 30);
  }
  ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
  SetGraphicsMode(dc, GM_COMPATIBLE);
}

// Text: the faces of the face map at 12 points, Cyrillic, every alignment
// against its reference point, underline and strike-out, an opaque
// background, a clipped opaque rectangle, an lpDx array and escapements.
void Text(HDC dc, int top) {
  auto font = [&](const char16_t *face, int height, int weight = FW_NORMAL, int escapement = 0, bool italic = false,
                  bool underline = false, bool strikeOut = false) {
    Select(dc, CreateFontW(height, 0, escapement, escapement, weight, italic, underline, strikeOut, DEFAULT_CHARSET, 0, 0, 0, 0,
                           reinterpret_cast<LPCWSTR>(face)));
  };
  auto text = [&](int x, int y, const char16_t *s) {
    TextOutW(dc, x, y, reinterpret_cast<LPCWSTR>(s), int(std::char_traits<char16_t>::length(s)));
  };
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_TOP | TA_LEFT);
  SetTextColor(dc, kInks[0]);
  const char16_t *faces[] = {u"Arial", u"Times New Roman", u"Courier New", u"MS Sans Serif", u"Tahoma", u"System"};
  int y = top;
  for (const char16_t *face : faces) {
    font(face, -50);
    text(kMargin, y, face);
    text(kMargin + 700, y, u"The quick brown fox 0123456789 \u0421\u044A\u0435\u0448\u044C \u0436\u0435");
    y += 64;
  }
  font(u"Times New Roman", -50, FW_BOLD, 0, true, true);
  SetTextColor(dc, kInks[1]);
  text(kMargin, y, u"Bold italic underlined");
  font(u"Arial", -50, FW_NORMAL, 0, false, false, true);
  SetTextColor(dc, kInks[2]);
  text(kMargin + 800, y, u"Struck out");
  font(u"Arial", -50);
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 240, 160));
  SetTextColor(dc, kInks[3]);
  text(kMargin + 1300, y, u"Opaque cells");
  RECT clip{kMargin + 1800, y, kMargin + 2100, y + 40};
  ExtTextOutW(dc, kMargin + 1800, y, ETO_OPAQUE | ETO_CLIPPED, &clip, reinterpret_cast<LPCWSTR>(u"Clipped opaque box"), 18,
              nullptr);
  SetBkMode(dc, TRANSPARENT);
  y += 90;

  // Each alignment with a cross at its reference point.
  font(u"Arial", -40);
  SetTextColor(dc, kInks[5]);
  const UINT aligns[] = {TA_TOP | TA_LEFT,      TA_TOP | TA_CENTER,      TA_TOP | TA_RIGHT,
                         TA_BASELINE | TA_LEFT, TA_BASELINE | TA_CENTER, TA_BASELINE | TA_RIGHT,
                         TA_BOTTOM | TA_LEFT,   TA_BOTTOM | TA_CENTER,   TA_BOTTOM | TA_RIGHT};
  for (int i = 0; i < 9; ++i) {
    int x = kMargin + 300 + (i % 3) * 700, ry = y + 40 + (i / 3) * 90;
    MoveToEx(dc, x - 15, ry, nullptr);
    LineTo(dc, x + 16, ry);
    MoveToEx(dc, x, ry - 15, nullptr);
    LineTo(dc, x, ry + 16);
    SetTextAlign(dc, aligns[i]);
    text(x, ry, u"Aligned");
  }
  SetTextAlign(dc, TA_TOP | TA_LEFT);
  // A wheel of escapements beside them.
  for (int angle = 0; angle < 3600; angle += 450) {
    font(u"Arial", -30, FW_NORMAL, angle);
    SetTextColor(dc, kInks[angle / 450 % 8]);
    text(2150, y + 150, u"  Escapement");
  }
  y += 300;

  font(u"Arial", -40);
  INT dx[6] = {80, 80, 80, 80, 80, 80};
  SetTextColor(dc, kInks[6]);
  ExtTextOutW(dc, kMargin, y, 0, nullptr, reinterpret_cast<LPCWSTR>(u"SPACED"), 6, dx);
}

// Blits and brushes, right of the polygons: a DIB stretched in each mode,
// the hatches, a pattern brush, ROP3s from a memory bitmap and MaskBlt.
void Raster(HDC dc, int top) {
  const int left = 1400;
  struct {
    BITMAPINFOHEADER header;
    BYTE bits[16 * 16 * 3];
  } dib{};
  dib.header = {sizeof(BITMAPINFOHEADER), 16, 16, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      BYTE *p = dib.bits + (y * 16 + x) * 3;
      p[0] = BYTE(x * 16), p[1] = BYTE(y * 16), p[2] = BYTE(((x / 4 + y / 4) % 2) * 200 + 55);
    }
  const BITMAPINFO *info = reinterpret_cast<const BITMAPINFO *>(&dib);
  const int modes[] = {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR, HALFTONE};
  for (int i = 0; i < 4; ++i) {
    SetStretchBltMode(dc, modes[i]);
    StretchDIBits(dc, left + i * 110, top, 96, 96, 0, 0, 16, 16, dib.bits, info, DIB_RGB_COLORS, SRCCOPY);
    StretchDIBits(dc, left + i * 110 + 100, top + 100, -6, -6, 0, 0, 16, 16, dib.bits, info, DIB_RGB_COLORS, SRCCOPY);
  }
  SetStretchBltMode(dc, BLACKONWHITE);
  SetBkColor(dc, RGB(255, 240, 200));
  for (int hatch = HS_HORIZONTAL; hatch <= HS_DIAGCROSS; ++hatch) {
    Select(dc, CreateHatchBrush(hatch, kInks[hatch + 1]));
    PatBlt(dc, left + hatch * 80, top + 120, 70, 70, PATCOPY);
  }
  // A memory bitmap blitted with ternary operations over a striped ground.
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 60, 60);
  HGDIOBJ old = SelectObject(memory, bitmap);
  SetStretchBltMode(memory, COLORONCOLOR);
  StretchDIBits(memory, 0, 0, 60, 60, 0, 0, 16, 16, dib.bits, info, DIB_RGB_COLORS, SRCCOPY);
  Select(dc, CreateHatchBrush(HS_DIAGCROSS, kInks[5]));
  const DWORD rops[] = {SRCCOPY, SRCAND, SRCPAINT, SRCINVERT, NOTSRCCOPY, MERGECOPY, 0x00B8074A};
  for (int i = 0; i < 7; ++i) {
    PatBlt(dc, left + i * 70, top + 210, 60, 60, PATCOPY);
    BitBlt(dc, left + i * 70, top + 210, 60, 60, memory, 0, 0, rops[i]);
  }
  // MaskBlt with a monochrome ring: the bitmap inside, the brush outside.
  HBITMAP mask = CreateBitmap(60, 60, 1, 1, nullptr);
  HDC maskDc = CreateCompatibleDC(dc);
  HGDIOBJ oldMask = SelectObject(maskDc, mask);
  PatBlt(maskDc, 0, 0, 60, 60, BLACKNESS);
  SelectObject(maskDc, GetStockObject(WHITE_BRUSH));
  SelectObject(maskDc, GetStockObject(NULL_PEN));
  Ellipse(maskDc, 5, 5, 56, 56);
  MaskBlt(dc, left + 500, top + 120, 60, 60, memory, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, PATCOPY));
  SelectObject(maskDc, oldMask);
  DeleteDC(maskDc);
  DeleteObject(mask);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  Select(dc, GetStockObject(WHITE_BRUSH));
}

void DrawPage(HDC dc) {
  PatBlt(dc, 0, 0, kWidth, kHeight, WHITENESS);
  Lines(dc, 160);
  Rop2Bars(dc, 480);
  Shapes(dc, 760);
  Polygons(dc, 1060);
  Raster(dc, 1020);
  Paths(dc, 1420);
  Regions(dc, 1760);
  Mappings(dc, 2160);
  Text(dc, 2600);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

// The committed picture as rows of red, green, blue.
bool ReadPng(const std::string &path, std::vector<BYTE> &rgb, int &width, int &height) {
  FILE *file = fopen(path.c_str(), "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  width = int(png_get_image_width(png, info));
  height = int(png_get_image_height(png, info));
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(file);
    return false;
  }
  rgb.resize(size_t(width) * size_t(height) * 3);
  for (int y = 0; y < height; ++y) png_read_row(png, rgb.data() + size_t(y) * size_t(width) * 3, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  fclose(file);
  return true;
}

TEST(PrimitivesPage, MatchesTheCommittedPicture) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = -kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  HDC dc = CreateCompatibleDC(nullptr);
  BYTE *bits = nullptr;
  HBITMAP page = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void **>(&bits), nullptr, 0);
  ASSERT_NE(page, nullptr);
  HGDIOBJ old = SelectObject(dc, page);
  DrawPage(dc);

  const std::string fixture = quiv::testing::SourcePath("platform/gdi/tests/fixtures/primitives_page.png");
  const char *update = getenv("QUIV_UPDATE_FIXTURES");
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(quiv::gdi::WritePng(dc, fixture.c_str()));
  }

  std::vector<BYTE> want;
  int width = 0, height = 0;
  ASSERT_TRUE(ReadPng(fixture, want, width, height)) << fixture;
  ASSERT_EQ(width, kWidth);
  ASSERT_EQ(height, kHeight);
  const size_t stride = size_t((kWidth * 24 + 31) / 32) * 4;
  long differing = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const BYTE *d = bits + size_t(y) * stride + size_t(x) * 3;
      const BYTE *w = want.data() + (size_t(y) * kWidth + size_t(x)) * 3;
      differing += d[2] != w[0] || d[1] != w[1] || d[0] != w[2];
    }
  if (differing) quiv::gdi::WritePng(dc, "primitives_page.drawn.png");
  EXPECT_EQ(differing, 0) << "pixels differ from " << fixture << "; the page drawn now is primitives_page.drawn.png";
  SelectObject(dc, old);
  DeleteObject(page);
  DeleteDC(dc);
}

}  // namespace
