// Shapes, lines, paths and text on a printer DC reach the driver's path
// and text entries with the objects GDI gives them, band by band on a
// banding surface, the engine drawing what the driver refuses; the page
// the driver composes is the one a memory DC draws.
#include <gtest/gtest.h>
#include <windows.h>
#include <winddi.h>

#include <string>
#include <vector>

#include "printer_dc_fixture.h"

using ddi_test::DrawnOnMemory;
using ddi_test::Words;

namespace {

class PrinterDrawingTest : public ddi_test::PrinterDcTest {};

constexpr FLONG kPathHooks = HOOK_STROKEPATH | HOOK_FILLPATH | HOOK_STROKEANDFILLPATH;

// A driver that takes curves and widens lines itself.
constexpr FLONG kAllCaps = GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_HALFTONE;

std::string Settings(FLONG hooks, const std::string &more = "", FLONG caps = kAllCaps) {
  char text[96];
  std::snprintf(text, sizeof text, "width=64,height=40,hooks=0x%lx,caps=0x%lx", static_cast<unsigned long>(hooks),
                static_cast<unsigned long>(caps));
  return more.empty() ? std::string(text) : std::string(text) + "," + more;
}

// Selects a new pen for the life of the object and deletes it after.
class UsePen {
 public:
  UsePen(HDC hdc, HPEN pen) : hdc_(hdc), pen_(pen), old_(SelectObject(hdc, pen)) {}
  ~UsePen() {
    SelectObject(hdc_, old_);
    DeleteObject(pen_);
  }

 private:
  HDC hdc_;
  HPEN pen_;
  HGDIOBJ old_;
};

HPEN GeometricPen(DWORD style, DWORD width) {
  LOGBRUSH brush{BS_SOLID, RGB(0, 0, 0), 0};
  return ExtCreatePen(PS_GEOMETRIC | style, width, &brush, 0, nullptr);
}

// Each kind of figure reaches the entry GDI picks for it, with the path,
// line attributes, fill mode and clip GDI gives.
TEST_F(PrinterDrawingTest, FiguresReachThePathEntries) {
  struct Case {
    const char *name;
    void (*draw)(HDC);
    std::vector<std::string> calls;
    FLONG caps = kAllCaps;
  } cases[] = {
      {"framed rectangle",
       [](HDC hdc) { Rectangle(hdc, 10, 5, 30, 20); },
       {"StrokeAndFillPath path=1/4:10,5,29,19 line=cosmetic mode=1 mix=d0d clip=rect:9,4,31,21 stroke:brush=0 fill:brush=1"}},
      {"ellipse, winding",
       [](HDC hdc) {
         SetPolyFillMode(hdc, WINDING);
         SelectObject(hdc, GetStockObject(BLACK_BRUSH));
         Ellipse(hdc, 4, 4, 24, 14);
       },
       {"StrokeAndFillPath path=1/13+curves:4,4,23,13 line=cosmetic mode=2 mix=d0d clip=rect:3,3,25,15 stroke:brush=0 "
        "fill:brush=0"}},
      {"no pen: the fill alone",
       [](HDC hdc) {
         SelectObject(hdc, GetStockObject(NULL_PEN));
         Rectangle(hdc, 10, 5, 30, 20);
       },
       {"FillPath path=1/4:10,5,29,19 mode=1 mix=d0d clip=rect:9,4,31,21 brush=1"}},
      {"no brush: the outline alone",
       [](HDC hdc) {
         SelectObject(hdc, GetStockObject(NULL_BRUSH));
         POINT points[] = {{2, 2}, {20, 30}, {40, 2}};
         Polygon(hdc, points, 3);
       },
       {"StrokePath path=1/3:2,2,40,30 line=cosmetic mix=d0d clip=rect:1,1,42,32 brush=0"}},
      {"dashed polyline",
       [](HDC hdc) {
         UsePen pen(hdc, CreatePen(PS_DASH, 1, RGB(0, 0, 0)));
         POINT points[] = {{2, 30}, {20, 4}, {40, 30}};
         Polyline(hdc, points, 3);
       },
       {"StrokePath path=1/3:2,4,40,30 line=cosmetic:6,2 mix=d0d clip=rect:1,3,42,32 brush=0"}},
      {"wide line",
       [](HDC hdc) {
         UsePen pen(hdc, CreatePen(PS_SOLID, 5, RGB(0, 0, 0)));
         MoveToEx(hdc, 5, 20, nullptr);
         LineTo(hdc, 50, 20);
       },
       {"StrokePath path=1/2:5,20,50,20 line=geometric:5/j0/c0/xform mix=d0d clip=rect:0,15,56,26 brush=0"}},
      {"dashed geometric line, flat ends, mitred",
       [](HDC hdc) {
         UsePen pen(hdc, GeometricPen(PS_DASH | PS_ENDCAP_FLAT | PS_JOIN_MITER, 4));
         POINT points[] = {{4, 4}, {30, 4}, {30, 30}};
         Polyline(hdc, points, 3);
       },
       {"StrokePath path=1/3:4,4,30,30 line=geometric:4/j2/c2/xform:12,4 mix=d0d clip=rect:0,0,52,40 brush=0"}},
      {"curves",
       [](HDC hdc) {
         POINT points[] = {{2, 20}, {10, 0}, {30, 40}, {40, 20}};
         PolyBezier(hdc, points, 4);
       },
       {"StrokePath path=1/4+curves:2,0,40,40 line=cosmetic mix=d0d clip=rect:1,0,42,40 brush=0"}},
      {"a path filled through a complex clip, with a mix",
       [](HDC hdc) {
         HRGN clip = CreateRectRgn(0, 0, 20, 40);
         HRGN second = CreateRectRgn(30, 10, 60, 30);
         CombineRgn(clip, clip, second, RGN_OR);
         SelectClipRgn(hdc, clip);
         DeleteObject(clip);
         DeleteObject(second);
         SetROP2(hdc, R2_NOT);
         BeginPath(hdc);
         MoveToEx(hdc, 5, 5, nullptr);
         LineTo(hdc, 55, 5);
         LineTo(hdc, 55, 35);
         LineTo(hdc, 5, 35);
         CloseFigure(hdc);
         EndPath(hdc);
         FillPath(hdc);
       },
       {"FillPath path=1/4:5,5,55,35 mode=1 mix=606 clip=complex:4 brush=1"}},
      // Without GCAPS_BEZIERS the curves come as lines; without
      // GCAPS_GEOMETRICWIDE a geometric line comes as its outline to fill.
      {"ellipse for a driver without curves",
       [](HDC hdc) { Ellipse(hdc, 4, 4, 24, 14); },
       {"StrokeAndFillPath path=1/13:4,4,23,13 line=cosmetic mode=1 mix=d0d clip=rect:3,3,25,15 stroke:brush=0 fill:brush=1"},
       GCAPS_HALFTONE},
      {"wide line for a driver that does not widen",
       [](HDC hdc) {
         UsePen pen(hdc, CreatePen(PS_SOLID, 5, RGB(0, 0, 0)));
         MoveToEx(hdc, 5, 20, nullptr);
         LineTo(hdc, 50, 20);
       },
       {"FillPath path=1/10:2,17,52,23 mode=2 mix=d0d clip=rect:0,15,56,26 brush=0"},
       GCAPS_HALFTONE},
      {"framed wide ellipse for a driver that does not widen",
       [](HDC hdc) {
         UsePen pen(hdc, CreatePen(PS_SOLID, 3, RGB(0, 0, 0)));
         Ellipse(hdc, 4, 4, 24, 14);
       },
       {"FillPath path=1/13:4,4,23,13 mode=1 mix=d0d clip=rect:0,0,28,18 brush=1",
        "FillPath path=2/39:2,2,25,14 mode=2 mix=d0d clip=rect:0,0,28,18 brush=0"},
       GCAPS_HALFTONE},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(PrintPage(Settings(kPathHooks, "", c.caps), c.draw)) << c.name;
    std::vector<std::string> got;
    for (const std::string &line : fake_.Record()) {
      std::string word = line.substr(0, line.find(' '));
      if (word == "StrokePath" || word == "FillPath" || word == "StrokeAndFillPath" || word == "Paint") got.push_back(line);
    }
    EXPECT_EQ(got, c.calls) << c.name;
  }
}

// Shapes over the band boundaries with pens of one pixel and wider.
void DrawFigures(HDC hdc) {
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(hdc, hatch);
  Rectangle(hdc, 3, 3, 30, 20);
  SelectObject(hdc, old);
  DeleteObject(hatch);
  {
    UsePen pen(hdc, CreatePen(PS_SOLID, 3, RGB(0, 0, 0)));
    Ellipse(hdc, 20, 10, 60, 38);
  }
  SelectObject(hdc, GetStockObject(BLACK_BRUSH));
  POINT star[] = {{10, 38}, {20, 12}, {30, 38}, {5, 22}, {35, 22}};
  SetPolyFillMode(hdc, WINDING);
  Polygon(hdc, star, 5);
  UsePen pen(hdc, CreatePen(PS_SOLID, 4, RGB(0, 0, 0)));
  POINT curve[] = {{2, 36}, {20, 0}, {40, 50}, {62, 4}};
  PolyBezier(hdc, curve, 4);
}

// The same figures drawn through paths, as the engine draws the figures a
// driver hands back; widened, the wide outlines are filled as their
// outline's path, as for a driver that does not widen lines.
void DrawFiguresAsPaths(HDC hdc, bool widened) {
  auto asPath = [hdc, widened](auto draw, bool fill) {
    LOGPEN pen{};
    GetObjectW(GetCurrentObject(hdc, OBJ_PEN), sizeof pen, &pen);
    BeginPath(hdc);
    draw();
    EndPath(hdc);
    if (!widened || pen.lopnWidth.x <= 1) {
      fill ? StrokeAndFillPath(hdc) : StrokePath(hdc);
      return;
    }
    SaveDC(hdc);
    if (fill) FillPath(hdc), BeginPath(hdc), draw(), EndPath(hdc);
    WidenPath(hdc);
    SelectObject(hdc, GetStockObject(BLACK_BRUSH));
    SetPolyFillMode(hdc, WINDING);
    FillPath(hdc);
    RestoreDC(hdc, -1);
  };
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(hdc, hatch);
  asPath([&] { Rectangle(hdc, 3, 3, 30, 20); }, true);
  SelectObject(hdc, old);
  DeleteObject(hatch);
  {
    UsePen pen(hdc, CreatePen(PS_SOLID, 3, RGB(0, 0, 0)));
    asPath([&] { Ellipse(hdc, 20, 10, 60, 38); }, true);
  }
  SelectObject(hdc, GetStockObject(BLACK_BRUSH));
  POINT star[] = {{10, 38}, {20, 12}, {30, 38}, {5, 22}, {35, 22}};
  SetPolyFillMode(hdc, WINDING);
  asPath([&] { Polygon(hdc, star, 5); }, true);
  UsePen pen(hdc, CreatePen(PS_SOLID, 4, RGB(0, 0, 0)));
  POINT curve[] = {{2, 36}, {20, 0}, {40, 50}, {62, 4}};
  asPath([&] { PolyBezier(hdc, curve, 4); }, false);
}

// What the driver refuses goes down GDI's way: DrvStrokeAndFillPath again
// with the curves made lines, then the fill and the stroke on their own, a
// fill refused twice as the region it covers for DrvPaint, and the rest to
// the engine. Whichever way, and band by band, the page is the memory
// DC's.
TEST_F(PrinterDrawingTest, RefusedFiguresGoDownGdisWayAndThePageIsTheMemoryDcs) {
  const std::vector<std::string> entries = {"StrokeAndFillPath", "FillPath", "StrokePath", "Paint"};
  struct Case {
    std::string settings;
    std::vector<std::string> calls;  // for the ellipse
  } cases[] = {
      {Settings(kPathHooks), {"StrokeAndFillPath"}},
      {Settings(kPathHooks, "refuse=StrokeAndFillPathCurves"), {"StrokeAndFillPath", "StrokeAndFillPath"}},
      {Settings(kPathHooks, "refuse=StrokeAndFillPath"), {"StrokeAndFillPath", "StrokeAndFillPath", "FillPath", "StrokePath"}},
      {Settings(kPathHooks | HOOK_PAINT, "refuse=StrokeAndFillPath+FillPath"),
       {"StrokeAndFillPath", "StrokeAndFillPath", "FillPath", "Paint", "StrokePath"}},
      {Settings(kPathHooks | HOOK_PAINT, "refuse=StrokeAndFillPath+FillPath+Paint+StrokePath"),
       {"StrokeAndFillPath", "StrokeAndFillPath", "FillPath", "Paint", "StrokePath"}},
      {Settings(HOOK_STROKEPATH), {"StrokePath"}},
      {Settings(HOOK_FILLPATH, "refuse=FillPathCurves"), {"FillPath", "FillPath"}},
  };
  const std::vector<BYTE> want = DrawnOnMemory(64, 40, 1, [](HDC hdc) { DrawFiguresAsPaths(hdc, false); });
  const std::vector<BYTE> widened = DrawnOnMemory(64, 40, 1, [](HDC hdc) { DrawFiguresAsPaths(hdc, true); });
  for (const Case &c : cases) {
    ASSERT_TRUE(PrintPage(c.settings, [](HDC hdc) {
      UsePen pen(hdc, CreatePen(PS_SOLID, 3, RGB(0, 0, 0)));
      Ellipse(hdc, 20, 10, 60, 38);
    })) << c.settings;
    EXPECT_EQ(Words(fake_, entries), c.calls) << c.settings;
    for (const char *band : {"band=0", "band=16", "band=7"}) {
      ASSERT_TRUE(PrintPage(c.settings + "," + band, DrawFigures)) << c.settings << " " << band;
      EXPECT_TRUE(fake_.Page(0) == want) << c.settings << " " << band;
    }
  }
  // A driver with neither curves nor wide lines of its own.
  for (const char *settings : {"refuse=FillPath", ""}) {
    ASSERT_TRUE(PrintPage(Settings(kPathHooks, settings, GCAPS_HALFTONE), DrawFigures));
    EXPECT_TRUE(fake_.Page(0) == widened) << settings;
  }
  // Each band gets the figures that reach into it, moved by its origin.
  ASSERT_TRUE(PrintPage(Settings(kPathHooks, "band=16"), [](HDC hdc) { Rectangle(hdc, 10, 10, 30, 20); }));
  EXPECT_EQ(fake_.Lines("StrokeAndFillPath"),
            (std::vector<std::string>{
                "StrokeAndFillPath path=1/4:10,10,29,19 line=cosmetic mode=1 mix=d0d clip=rect:9,9,31,16 stroke:brush=0 "
                "fill:brush=1",
                "StrokeAndFillPath path=1/4:10,-6,29,3 line=cosmetic mode=1 mix=d0d clip=rect:9,0,31,5 stroke:brush=0 "
                "fill:brush=1"}));
}

// On a banding page, drawing the driver does not hook that comes after
// calls it does is played into the bands in its turn, so what the
// application drew last stays on top.
TEST_F(PrinterDrawingTest, UnhookedDrawingAfterHookedCallsKeepsTheApplicationsOrder) {
  auto draw = [](bool asPath) {
    return [asPath](HDC hdc) {
      PatBlt(hdc, 4, 4, 50, 30, BLACKNESS);  // the driver's (DrvBitBlt)
      SelectObject(hdc, GetStockObject(NULL_PEN));
      SelectObject(hdc, GetStockObject(WHITE_BRUSH));
      if (asPath) BeginPath(hdc);
      Rectangle(hdc, 10, 10, 40, 30);  // over it, not hooked
      if (asPath) EndPath(hdc), FillPath(hdc);
    };
  };
  const std::vector<BYTE> want = DrawnOnMemory(64, 40, 1, draw(true));
  for (const char *band : {"band=16", "band=0"}) {
    ASSERT_TRUE(PrintPage(Settings(HOOK_BITBLT, band), draw(false))) << band;
    EXPECT_TRUE(fake_.Page(0) == want) << band;
  }
}

// A font of the test's, made and deleted with the object.
class UseFont {
 public:
  UseFont(HDC hdc, int height, const char16_t *face, int escapement = 0, bool lines = false)
      : hdc_(hdc),
        font_(CreateFontW(height, 0, escapement, escapement, FW_NORMAL, 0, lines, lines, DEFAULT_CHARSET, 0, 0,
                          NONANTIALIASED_QUALITY, 0, face)),
        old_(SelectObject(hdc, font_)) {}
  ~UseFont() {
    SelectObject(hdc_, old_);
    DeleteObject(font_);
  }

 private:
  HDC hdc_;
  HFONT font_;
  HGDIOBJ old_;
};

std::string TextSettings(FLONG hooks, const std::string &more = "") {
  std::string text = "width=160,height=48,hooks=0x" + [&] {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%lx", static_cast<unsigned long>(hooks));
    return std::string(hex);
  }();
  return more.empty() ? text : text + "," + more;
}

// Text reaches DrvTextOut with its glyphs, characters, placement, the
// rectangles to fill and the font it is in.
TEST_F(PrinterDrawingTest, TextReachesDrvTextOut) {
  struct Case {
    const char *name;
    void (*draw)(HDC);
    std::vector<std::string> calls;
  } cases[] = {
      {"transparent text",
       [](HDC hdc) {
         UseFont font(hdc, -12, u"Arial");
         SetBkMode(hdc, TRANSPARENT);
         TextOutW(hdc, 5, 5, u"Hello", 5);
       },
       {"TextOut glyphs=5 chars=Hello at=5,16 accel=3 inc=0 bk=5,5,34,19 opaque=- extras=0 mix=d0d clip=rect:5,5,34,19 "
        "fore:brush=0 back:brush=1 font=Arial/2048/12000,12000/t4",
        "DestroyFont"}},
      {"opaque, underlined and struck out, fixed pitch",
       [](HDC hdc) {
         UseFont font(hdc, -10, u"Courier New", 0, true);
         SetTextColor(hdc, RGB(255, 255, 255));
         SetBkColor(hdc, RGB(0, 0, 0));
         TextOutW(hdc, 2, 20, u"abc", 3);
       },
       {"TextOut glyphs=3 chars=abc at=2,28 accel=3 inc=6 bk=2,20,20,31 opaque=2,20,20,31 extras=2 mix=d0d "
        "clip=rect:2,20,20,31 fore:brush=1 back:brush=0 font=Courier New/2048/10000,10000/t4",
        "DestroyFont"}},
      {"clipped and opaqued by a rectangle, placed by lpDx",
       [](HDC hdc) {
         UseFont font(hdc, -12, u"Times New Roman");
         RECT box{0, 0, 30, 20};
         const INT dx[] = {10, 10, 10};
         ExtTextOutW(hdc, 4, 2, ETO_OPAQUE | ETO_CLIPPED, &box, u"xyz", 3, dx);
       },
       {"TextOut glyphs=3 chars=xyz at=4,13 accel=2 inc=0 bk=4,2,34,16 opaque=0,0,30,20 extras=0 mix=d0d "
        "clip=rect:0,0,30,20 fore:brush=0 back:brush=1 font=Times New Roman/2048/12000,12000/t4",
        "DestroyFont"}},
      {"glyph indexes",
       [](HDC hdc) {
         UseFont font(hdc, -12, u"Arial");
         SetBkMode(hdc, TRANSPARENT);
         const WORD glyphs[] = {36, 37};
         ExtTextOutW(hdc, 5, 5, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<LPCWSTR>(glyphs), 2, nullptr);
       },
       {"TextOut glyphs=2 chars=- at=5,16 accel=103 inc=0 bk=5,5,21,19 opaque=- extras=0 mix=d0d clip=rect:5,5,21,19 "
        "fore:brush=0 back:brush=1 font=Arial/2048/12000,12000/t4",
        "DestroyFont"}},
      {"a turned baseline",
       [](HDC hdc) {
         UseFont font(hdc, -12, u"Arial", 900);
         SetBkMode(hdc, TRANSPARENT);
         TextOutW(hdc, 20, 40, u"Up", 2);
       },
       {"TextOut glyphs=2 chars=Up at=31,40 accel=1 inc=0 bk=20,24,34,40 opaque=- extras=0 mix=d0d clip=rect:20,24,34,40 "
        "fore:brush=0 back:brush=1 font=Arial/2048/0,0/t4",
        "DestroyFont"}},
      {"an opaque rectangle without text: a pattern blit",
       [](HDC hdc) {
         RECT box{10, 10, 40, 30};
         SetBkColor(hdc, RGB(0, 0, 0));
         ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &box, nullptr, 0, nullptr);
       },
       {"BitBlt rop=f0f0 dest=10,10,40,30 src=- mask=no clip=rect:10,10,40,30 brush=0"}},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(PrintPage(TextSettings(HOOK_TEXTOUT | HOOK_BITBLT), c.draw)) << c.name;
    std::vector<std::string> got;
    for (const std::string &line : fake_.Record()) {
      std::string word = line.substr(0, line.find(' '));
      if (word == "TextOut" || word == "BitBlt" || word == "DestroyFont") got.push_back(line);
    }
    EXPECT_EQ(got, c.calls) << c.name;
  }
}

// Text of every kind GDI hands the driver, over the band boundaries.
void DrawText(HDC hdc) {
  {
    UseFont font(hdc, -14, u"Arial");
    SetBkMode(hdc, TRANSPARENT);
    TextOutW(hdc, 3, 2, u"Bands of text", 13);
  }
  {
    UseFont font(hdc, -11, u"Courier New", 0, true);
    SetBkMode(hdc, OPAQUE);
    SetBkColor(hdc, RGB(0, 0, 0));
    SetTextColor(hdc, RGB(255, 255, 255));
    TextOutW(hdc, 90, 10, u"opaque", 6);
    SetTextColor(hdc, RGB(0, 0, 0));
    SetBkColor(hdc, RGB(255, 255, 255));
  }
  {
    UseFont font(hdc, -12, u"Times New Roman");
    RECT box{10, 20, 70, 34};
    const INT dx[] = {9, 9, 9, 9, 9, 9, 9, 9};
    ExtTextOutW(hdc, 12, 18, ETO_OPAQUE | ETO_CLIPPED, &box, u"clipped!", 8, dx);
  }
  {
    UseFont font(hdc, -12, u"Arial", 900);
    SetBkMode(hdc, TRANSPARENT);
    TextOutW(hdc, 140, 46, u"Up", 2);
  }
  RECT block{76, 30, 120, 44};
  SetBkColor(hdc, RGB(0, 0, 0));
  ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &block, nullptr, 0, nullptr);
}

// Whether the driver draws the text or refuses it, whether the page bands
// or not, at one bit and at 24, the page is the memory DC's.
TEST_F(PrinterDrawingTest, PrintedTextIsTheMemoryDcs) {
  for (int bits : {1, 24}) {
    const std::vector<BYTE> want = DrawnOnMemory(160, 48, bits, DrawText);
    for (const char *more : {"band=0", "band=16", "band=7", "band=16,refuse=TextOut+BitBlt", "band=0,refuse=TextOut"}) {
      std::string settings = TextSettings(HOOK_TEXTOUT | HOOK_BITBLT, "format=" + std::to_string(bits) + "," + more);
      ASSERT_TRUE(PrintPage(settings, DrawText)) << settings;
      EXPECT_TRUE(fake_.Page(0) == want) << settings;
      EXPECT_FALSE(fake_.Lines("TextOut").empty()) << settings;
    }
  }
  // Drawing the driver does not hook that lands on earlier text keeps its
  // place above it.
  auto over = [](HDC hdc) {
    UseFont font(hdc, -20, u"Arial");
    TextOutW(hdc, 4, 4, u"Under", 5);
    PatBlt(hdc, 10, 8, 30, 20, DSTINVERT);
  };
  ASSERT_TRUE(PrintPage(TextSettings(HOOK_TEXTOUT, "band=16"), over));
  EXPECT_TRUE(fake_.Page(0) == DrawnOnMemory(160, 48, 1, over));
}

}  // namespace
