// Drawing scenes: small pictures of plain GDI calls, drawn into a white
// 32-bpp DIB section. The same scenes were drawn once by the Win32 oracle
// and its pixels recorded (fixtures/*.scenes); the tests draw them here and
// compare pixel for pixel. Colours keep to full channels so that every ROP2
// result is one of eight colours.
#ifndef QUIV_GDI_DRAWING_SCENES_H
#define QUIV_GDI_DRAWING_SCENES_H

#include <windows.h>

typedef void (*SceneDraw)(HDC dc);
typedef struct {
  const char *name;
  int width, height;
  SceneDraw draw;
} Scene;

#define SCENE_RED RGB(255, 0, 0)
#define SCENE_GREEN RGB(0, 255, 0)
#define SCENE_BLUE RGB(0, 0, 255)

static HGDIOBJ SceneSelectNew(HDC dc, HGDIOBJ object) {
  HGDIOBJ old = SelectObject(dc, object);
  return old;
}

/* Swaps in a new pen or brush, deleting the one it replaces unless it is
   a stock object (those stay). */
static void ScenePen(HDC dc, HPEN pen) {
  HGDIOBJ old = SceneSelectNew(dc, pen);
  if (old != GetStockObject(BLACK_PEN) && old != GetStockObject(NULL_PEN) && old != GetStockObject(WHITE_PEN)) DeleteObject(old);
}
static void SceneBrush(HDC dc, HBRUSH brush) {
  HGDIOBJ old = SceneSelectNew(dc, brush);
  if (old != GetStockObject(WHITE_BRUSH) && old != GetStockObject(NULL_BRUSH) && old != GetStockObject(BLACK_BRUSH))
    DeleteObject(old);
}

/* Stripes of blue and green to draw over, for the ROP2 scenes. */
static void SceneStripes(HDC dc, int width, int height) {
  HBRUSH blue = CreateSolidBrush(SCENE_BLUE), green = CreateSolidBrush(SCENE_GREEN);
  HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
  HGDIOBJ brush = SelectObject(dc, blue);
  for (int x = 0; x < width; x += 8) {
    SelectObject(dc, (x / 8) % 2 ? green : blue);
    Rectangle(dc, x, 0, x + 5, height + 1);
  }
  SelectObject(dc, brush);
  SelectObject(dc, pen);
  DeleteObject(blue);
  DeleteObject(green);
}

/* ---- lines ---------------------------------------------------------- */

static void SceneLineStyles(HDC dc) {
  const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
  int i;
  SetBkColor(dc, SCENE_RED);
  for (i = 0; i < 7; ++i) {
    POINT polyline[3];
    ScenePen(dc, CreatePen(styles[i], 1, SCENE_BLUE));
    SetBkMode(dc, TRANSPARENT);
    MoveToEx(dc, 0, i * 6, NULL);
    LineTo(dc, 60, i * 6);
    SetBkMode(dc, OPAQUE);
    MoveToEx(dc, 0, i * 6 + 1, NULL);
    LineTo(dc, 60, i * 6 + 1);
    /* a second LineTo starts the style again */
    SetBkMode(dc, TRANSPARENT);
    MoveToEx(dc, 0, i * 6 + 2, NULL);
    LineTo(dc, 10, i * 6 + 2);
    LineTo(dc, 60, i * 6 + 2);
    /* a polyline runs it on */
    polyline[0].x = 0, polyline[0].y = i * 6 + 3;
    polyline[1].x = 10, polyline[1].y = i * 6 + 3;
    polyline[2].x = 60, polyline[2].y = i * 6 + 3;
    Polyline(dc, polyline, 3);
    MoveToEx(dc, 60, i * 6 + 4, NULL);
    LineTo(dc, 0, i * 6 + 4);
  }
  ScenePen(dc, (HPEN)GetStockObject(BLACK_PEN));
}

static void SceneLineExtStyles(HDC dc) {
  LOGBRUSH brush = {BS_SOLID, SCENE_BLUE, 0};
  DWORD user4[] = {5, 2, 1, 3};
  DWORD user3[] = {4, 1, 2};
  SetBkColor(dc, SCENE_RED);
  SetBkMode(dc, OPAQUE);
  ScenePen(dc, ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &brush, 0, NULL));
  MoveToEx(dc, 0, 0, NULL);
  LineTo(dc, 60, 0);
  MoveToEx(dc, 0, 2, NULL);
  LineTo(dc, 30, 17);
  SetBkMode(dc, TRANSPARENT);
  ScenePen(dc, ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &brush, 4, user4));
  MoveToEx(dc, 0, 4, NULL);
  LineTo(dc, 60, 4);
  ScenePen(dc, ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &brush, 3, user3));
  MoveToEx(dc, 0, 6, NULL);
  LineTo(dc, 60, 6);
  MoveToEx(dc, 35, 8, NULL);
  LineTo(dc, 50, 23);
  ScenePen(dc, CreatePen(PS_DASH, 1, SCENE_BLUE));
  MoveToEx(dc, 0, 10, NULL);
  LineTo(dc, 33, 23);
  ScenePen(dc, (HPEN)GetStockObject(BLACK_PEN));
}

static void SceneLineFan(HDC dc) {
  int i;
  for (i = 0; i < 16; ++i) {
    static const int ends[16][2] = {{31, 12}, {31, 20}, {28, 23}, {20, 23}, {16, 23}, {9, 23}, {2, 23}, {0, 17},
                                    {0, 12},  {0, 5},   {3, 0},   {10, 0},  {16, 0},  {22, 0}, {29, 0}, {31, 4}};
    MoveToEx(dc, 16, 12, NULL);
    LineTo(dc, ends[i][0], ends[i][1]);
  }
}

static void SceneRop2(HDC dc) {
  int rop;
  SceneStripes(dc, 64, 34);
  ScenePen(dc, CreatePen(PS_SOLID, 1, SCENE_RED));
  for (rop = R2_BLACK; rop <= R2_WHITE; ++rop) {
    SetROP2(dc, rop);
    MoveToEx(dc, 0, 2 * rop, NULL);
    LineTo(dc, 64, 2 * rop);
  }
  SetROP2(dc, R2_XORPEN);
  /* a line crossing itself under XOR: each segment once, the corner once */
  MoveToEx(dc, 2, 33, NULL);
  LineTo(dc, 40, 33);
  LineTo(dc, 40, 20);
  SetROP2(dc, R2_COPYPEN);
  ScenePen(dc, (HPEN)GetStockObject(BLACK_PEN));
}

static void SceneWidePens(HDC dc) {
  int w;
  LOGBRUSH brush = {BS_SOLID, SCENE_BLUE, 0};
  POINT zigzag[4] = {{40, 4}, {50, 16}, {60, 4}, {70, 16}};
  for (w = 2; w <= 6; ++w) {
    ScenePen(dc, CreatePen(PS_SOLID, w, SCENE_BLUE));
    MoveToEx(dc, 3, 2 + (w - 2) * 7, NULL);
    LineTo(dc, 30, 2 + (w - 2) * 7);
  }
  ScenePen(dc, CreatePen(PS_SOLID, 3, SCENE_BLUE));
  MoveToEx(dc, 34, 20, NULL);
  LineTo(dc, 44, 36);
  ScenePen(dc, ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER, 4, &brush, 0, NULL));
  Polyline(dc, zigzag, 4);
  ScenePen(dc, ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 4, &brush, 0, NULL));
  zigzag[0].y = zigzag[2].y = 22, zigzag[1].y = zigzag[3].y = 34;
  Polyline(dc, zigzag, 4);
  ScenePen(dc, (HPEN)GetStockObject(BLACK_PEN));
}

/* Geometric pens with dashes (lengths in multiples of the width, a user
   style in logical units) and with hatch and pattern brushes. */
static void SceneGeometricPens(HDC dc) {
  const DWORD styles[] = {PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
  const DWORD user[] = {5, 2, 1, 3};
  static const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x0F, 0x0F, 0xF0, 0xF0};
  POINT corner[3] = {{2, 56}, {20, 56}, {20, 70}};
  LOGBRUSH brush = {BS_SOLID, SCENE_BLUE, 0};
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, rows);
  int i, w;
  for (i = 0; i < 4; ++i)
    for (w = 1; w <= 3; ++w) {
      ScenePen(dc, ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | styles[i], w, &brush, 0, NULL));
      MoveToEx(dc, 2, 2 + i * 12 + (w - 1) * 4, NULL);
      LineTo(dc, 70, 2 + i * 12 + (w - 1) * 4);
    }
  ScenePen(dc, ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_USERSTYLE, 2, &brush, 4, user));
  MoveToEx(dc, 2, 51, NULL);
  LineTo(dc, 70, 51);
  ScenePen(dc, ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_DASH, 2, &brush, 0, NULL));
  Polyline(dc, corner, 3);
  /* a monochrome pattern shows the text and background colours */
  brush.lbStyle = BS_PATTERN;
  brush.lbHatch = (ULONG_PTR)mono;
  SetTextColor(dc, SCENE_RED);
  SetBkColor(dc, SCENE_BLUE);
  ScenePen(dc, ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT, 6, &brush, 0, NULL));
  DeleteObject(mono);
  MoveToEx(dc, 26, 58, NULL);
  LineTo(dc, 70, 58);
  brush.lbStyle = BS_HATCHED;
  brush.lbColor = SCENE_GREEN;
  brush.lbHatch = HS_CROSS;
  SetBkMode(dc, TRANSPARENT);
  ScenePen(dc, ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT, 6, &brush, 0, NULL));
  MoveToEx(dc, 26, 66, NULL);
  LineTo(dc, 70, 66);
  SetBkMode(dc, OPAQUE);
  /* one pixel wide: the hatch along the line, its gaps in the background colour */
  ScenePen(dc, ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT, 1, &brush, 0, NULL));
  MoveToEx(dc, 26, 71, NULL);
  LineTo(dc, 70, 71);
  MoveToEx(dc, 26, 72, NULL);
  LineTo(dc, 70, 72);
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  ScenePen(dc, (HPEN)GetStockObject(BLACK_PEN));
}

/* ---- shapes --------------------------------------------------------- */

static void SceneRectangles(HDC dc) {
  SceneBrush(dc, CreateSolidBrush(SCENE_GREEN));
  Rectangle(dc, 1, 1, 11, 8);
  Rectangle(dc, 24, 8, 14, 1); /* reversed corners */
  Rectangle(dc, 27, 1, 28, 2);
  SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, 31, 1, 41, 8);
  ScenePen(dc, CreatePen(PS_SOLID, 3, SCENE_BLUE));
  Rectangle(dc, 2, 11, 14, 21);
  ScenePen(dc, CreatePen(PS_INSIDEFRAME, 3, SCENE_BLUE));
  Rectangle(dc, 17, 11, 29, 21);
  ScenePen(dc, CreatePen(PS_DOT, 1, SCENE_BLUE));
  Rectangle(dc, 32, 11, 44, 21);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  ScenePen(dc, CreatePen(PS_SOLID, 1, SCENE_BLUE));
  Rectangle(dc, 46, 1, 58, 21);
  ScenePen(dc, (HPEN)GetStockObject(BLACK_PEN));
  SceneBrush(dc, (HBRUSH)GetStockObject(WHITE_BRUSH));
}

static void SceneRoundRects(HDC dc) {
  SceneBrush(dc, CreateSolidBrush(SCENE_GREEN));
  RoundRect(dc, 1, 1, 21, 13, 8, 6);
  RoundRect(dc, 23, 1, 43, 13, 20, 12);
  RoundRect(dc, 45, 1, 60, 13, 5, 9);
  SelectObject(dc, GetStockObject(NULL_PEN));
  RoundRect(dc, 1, 15, 21, 27, 8, 6);
  ScenePen(dc, CreatePen(PS_SOLID, 1, SCENE_BLUE));
  RoundRect(dc, 23, 15, 43, 27, 0, 0);
  RoundRect(dc, 45, 15, 60, 27, 30, 30);
  ScenePen(dc, (HPEN)GetStockObject(BLACK_PEN));
  SceneBrush(dc, (HBRUSH)GetStockObject(WHITE_BRUSH));
}

static void SceneEllipses(HDC dc) {
  SceneBrush(dc, CreateSolidBrush(SCENE_GREEN));
  Ellipse(dc, 1, 1, 21, 13);
  Ellipse(dc, 23, 1, 30, 20);
  Ellipse(dc, 45, 12, 32, 1);
  SelectObject(dc, GetStockObject(NULL_PEN));
  Ellipse(dc, 47, 1, 60, 14);
  ScenePen(dc, CreatePen(PS_DOT, 1, SCENE_BLUE));
  Ellipse(dc, 1, 15, 21, 30);
  ScenePen(dc, CreatePen(PS_SOLID, 3, SCENE_BLUE));
  Ellipse(dc, 24, 18, 42, 31);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  ScenePen(dc, CreatePen(PS_SOLID, 1, SCENE_RED));
  Ellipse(dc, 44, 16, 60, 31);
  ScenePen(dc, (HPEN)GetStockObject(BLACK_PEN));
  SceneBrush(dc, (HBRUSH)GetStockObject(WHITE_BRUSH));
}

static void SceneArcs(HDC dc) {
  SceneBrush(dc, CreateSolidBrush(SCENE_GREEN));
  Arc(dc, 1, 1, 21, 17, 21, 9, 11, 0);
  Arc(dc, 23, 1, 43, 17, 11 + 22, 0, 21 + 22, 9);
  SetArcDirection(dc, AD_CLOCKWISE);
  Arc(dc, 45, 1, 63, 17, 45, 17, 63, 17);
  SetArcDirection(dc, AD_COUNTERCLOCKWISE);
  Pie(dc, 1, 19, 21, 35, 21, 19, 1, 27);
  Chord(dc, 23, 19, 43, 35, 43, 35, 23, 19);
  Pie(dc, 45, 19, 63, 35, 63, 27, 63, 27);
  SceneBrush(dc, (HBRUSH)GetStockObject(WHITE_BRUSH));
}

static void ScenePolygons(HDC dc) {
  POINT star[5] = {{12, 0}, {19, 22}, {0, 8}, {24, 8}, {5, 22}};
  POINT twice[8] = {{30, 2}, {46, 2}, {46, 18}, {30, 18}, {34, 6}, {42, 6}, {42, 14}, {34, 14}};
  INT counts[2] = {4, 4};
  int i;
  SceneBrush(dc, CreateSolidBrush(SCENE_GREEN));
  SetPolyFillMode(dc, ALTERNATE);
  Polygon(dc, star, 5);
  PolyPolygon(dc, twice, counts, 2);
  SetPolyFillMode(dc, WINDING);
  for (i = 0; i < 5; ++i) star[i].y += 24;
  Polygon(dc, star, 5);
  for (i = 0; i < 8; ++i) twice[i].y += 24;
  PolyPolygon(dc, twice, counts, 2);
  SelectObject(dc, GetStockObject(NULL_PEN));
  for (i = 0; i < 5; ++i) star[i].x += 48;
  Polygon(dc, star, 5);
  SetPolyFillMode(dc, ALTERNATE);
  SceneBrush(dc, (HBRUSH)GetStockObject(WHITE_BRUSH));
  SelectObject(dc, GetStockObject(BLACK_PEN));
}

static void SceneBeziers(HDC dc) {
  POINT s[4] = {{2, 20}, {10, -6}, {30, 40}, {40, 4}};
  POINT loop[7] = {{44, 20}, {70, 0}, {70, 30}, {46, 6}, {44, 4}, {60, 30}, {48, 28}};
  PolyBezier(dc, s, 4);
  PolyBezier(dc, loop, 7);
  MoveToEx(dc, 2, 30, NULL);
  PolyBezierTo(dc, s + 1, 3);
  LineTo(dc, 2, 30);
}

/* ---- paths ---------------------------------------------------------- */

static void ScenePathFigure(HDC dc, int x, int y) {
  POINT curve[3] = {{x + 20, y - 4}, {x + 26, y + 18}, {x + 4, y + 16}};
  BeginPath(dc);
  MoveToEx(dc, x, y, NULL);
  LineTo(dc, x + 14, y + 2);
  PolyBezierTo(dc, curve, 3);
  CloseFigure(dc);
  Rectangle(dc, x + 8, y + 6, x + 14, y + 12);
  EndPath(dc);
}

static void ScenePaths(HDC dc) {
  SceneBrush(dc, CreateSolidBrush(SCENE_GREEN));
  ScenePen(dc, CreatePen(PS_SOLID, 1, SCENE_BLUE));
  ScenePathFigure(dc, 2, 2);
  FillPath(dc);
  ScenePathFigure(dc, 32, 2);
  StrokePath(dc);
  ScenePathFigure(dc, 2, 22);
  StrokeAndFillPath(dc);
  SetPolyFillMode(dc, WINDING);
  ScenePathFigure(dc, 32, 22);
  StrokeAndFillPath(dc);
  SetPolyFillMode(dc, ALTERNATE);
  ScenePen(dc, (HPEN)GetStockObject(BLACK_PEN));
  SceneBrush(dc, (HBRUSH)GetStockObject(WHITE_BRUSH));
}

/* ---- regions and clipping ------------------------------------------- */

static void SceneRegions(HDC dc) {
  HBRUSH green = CreateSolidBrush(SCENE_GREEN), blue = CreateSolidBrush(SCENE_BLUE);
  HRGN a = CreateEllipticRgn(2, 2, 26, 20), b = CreateRectRgn(14, 8, 34, 26), c = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(c, a, b, RGN_XOR);
  FillRgn(dc, c, green);
  FrameRgn(dc, c, blue, 2, 1);
  OffsetRgn(a, 36, 0);
  PaintRgn(dc, a);
  InvertRgn(dc, a);
  CombineRgn(c, a, b, RGN_OR);
  OffsetRgn(c, 0, 10);
  FrameRgn(dc, c, blue, 1, 1);
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(c);
  DeleteObject(green);
  DeleteObject(blue);
}

static void SceneClipping(HDC dc) {
  HRGN ellipse = CreateEllipticRgn(4, 4, 40, 30);
  HBRUSH green = CreateSolidBrush(SCENE_GREEN);
  SelectClipRgn(dc, ellipse);
  ExcludeClipRect(dc, 10, 10, 20, 16);
  IntersectClipRect(dc, 0, 0, 36, 40);
  SceneBrush(dc, green);
  Rectangle(dc, 0, 0, 64, 34);
  OffsetClipRgn(dc, 26, 2);
  ScenePen(dc, CreatePen(PS_SOLID, 1, SCENE_BLUE));
  MoveToEx(dc, 0, 0, NULL);
  LineTo(dc, 64, 34);
  MoveToEx(dc, 0, 20, NULL);
  LineTo(dc, 64, 20);
  SelectClipRgn(dc, NULL);
  /* a path as the clip */
  BeginPath(dc);
  MoveToEx(dc, 44, 2, NULL);
  LineTo(dc, 62, 10);
  LineTo(dc, 46, 14);
  CloseFigure(dc);
  EndPath(dc);
  SelectClipPath(dc, RGN_COPY);
  SceneBrush(dc, CreateSolidBrush(SCENE_RED));
  SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, 40, 0, 64, 20);
  SelectClipRgn(dc, NULL);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  ScenePen(dc, (HPEN)GetStockObject(BLACK_PEN));
  SceneBrush(dc, (HBRUSH)GetStockObject(WHITE_BRUSH));
  DeleteObject(ellipse);
}

static const Scene kScenes[] = {
    {"line styles", 61, 42, SceneLineStyles},
    {"line extended styles", 61, 24, SceneLineExtStyles},
    {"line fan", 32, 24, SceneLineFan},
    {"line rop2", 64, 35, SceneRop2},
    {"wide pens", 72, 40, SceneWidePens},
    {"geometric pens", 72, 74, SceneGeometricPens},
    {"rectangles", 60, 22, SceneRectangles},
    {"round rects", 61, 28, SceneRoundRects},
    {"ellipses", 61, 32, SceneEllipses},
    {"arcs", 64, 36, SceneArcs},
    {"polygons", 72, 48, ScenePolygons},
    {"beziers", 72, 42, SceneBeziers},
    {"paths", 62, 42, ScenePaths},
    {"regions", 72, 40, SceneRegions},
    {"clipping", 64, 34, SceneClipping},
};

#endif
