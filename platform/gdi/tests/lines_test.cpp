// The line and curve calls: their argument rules and the current position;
// values as the oracle gave them.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "testing_dc.h"

namespace {

POINT Position(HDC dc) {
  POINT p{};
  GetCurrentPositionEx(dc, &p);
  return p;
}

TEST(Lines, CountsEachCallAccepts) {
  TestingDC canvas(20, 20);
  HDC dc = canvas.dc();
  const POINT p[4] = {{1, 1}, {5, 5}, {9, 1}, {12, 7}};
  EXPECT_FALSE(Polyline(dc, p, 0));
  EXPECT_FALSE(Polyline(dc, p, 1));
  EXPECT_TRUE(Polyline(dc, p, 2));
  EXPECT_FALSE(Polygon(dc, p, 1));
  EXPECT_TRUE(Polygon(dc, p, 2));
  EXPECT_FALSE(PolyBezier(dc, p, 1));
  EXPECT_FALSE(PolyBezier(dc, p, 2));
  EXPECT_TRUE(PolyBezier(dc, p, 4));
  EXPECT_FALSE(PolyBezierTo(dc, p, 0));
  EXPECT_FALSE(PolyBezierTo(dc, p, 2));
  EXPECT_TRUE(PolyBezierTo(dc, p, 3));
  const DWORD counts[2] = {2, 1};
  EXPECT_FALSE(PolyPolyline(dc, p, counts, 2)) << "every polyline needs two points";
}

TEST(Lines, TheCurrentPositionMovesWithTheToCalls) {
  TestingDC canvas(30, 30);
  HDC dc = canvas.dc();
  POINT old;
  MoveToEx(dc, 3, 4, &old);
  EXPECT_TRUE(old.x == 0 && old.y == 0);
  LineTo(dc, 7, 8);
  EXPECT_EQ(Position(dc).x, 7);
  const POINT two[2] = {{1, 1}, {5, 5}};
  PolylineTo(dc, two, 2);
  EXPECT_EQ(Position(dc).x, 5);
  Polyline(dc, two + 1, 1);
  Polyline(dc, two, 2);
  EXPECT_EQ(Position(dc).y, 5) << "Polyline leaves it";
  ArcTo(dc, 0, 0, 20, 20, 20, 10, 10, 0);
  EXPECT_EQ(Position(dc).x, 10) << "ArcTo ends at the arc's end";
  EXPECT_EQ(Position(dc).y, 0);
}

TEST(Lines, ArcDirectionIsCounterClockwiseUnlessSet) {
  TestingDC canvas(4, 4);
  HDC dc = canvas.dc();
  EXPECT_EQ(GetArcDirection(dc), AD_COUNTERCLOCKWISE);
  EXPECT_EQ(SetArcDirection(dc, AD_CLOCKWISE), AD_COUNTERCLOCKWISE);
  EXPECT_EQ(GetArcDirection(dc), AD_CLOCKWISE);
  EXPECT_EQ(SetArcDirection(dc, 5), 0);
  const int saved = SaveDC(dc);
  SetArcDirection(dc, AD_COUNTERCLOCKWISE);
  RestoreDC(dc, saved);
  EXPECT_EQ(GetArcDirection(dc), AD_CLOCKWISE);
}

TEST(Lines, TheLastPixelIsLeftOut) {
  TestingDC canvas(10, 10);
  HDC dc = canvas.dc();
  MoveToEx(dc, 1, 1, nullptr);
  LineTo(dc, 6, 1);
  EXPECT_EQ(canvas.Pixel(1, 1), 0u);
  EXPECT_EQ(canvas.Pixel(5, 1), 0u);
  EXPECT_EQ(canvas.Pixel(6, 1), 0xFFFFFFu);
  // XOR over a closed polyline paints each pixel once.
  SetROP2(dc, R2_NOT);
  const POINT square[5] = {{2, 3}, {7, 3}, {7, 8}, {2, 8}, {2, 3}};
  Polyline(dc, square, 5);
  EXPECT_EQ(canvas.Pixel(2, 3), 0u);
  EXPECT_EQ(canvas.Pixel(7, 3), 0u);
  EXPECT_EQ(canvas.Pixel(7, 8), 0u);
}

// A line that goes nowhere draws only what its caps add round its one
// point: round caps a dot of the pen's width, flat and square caps
// nothing (the oracle's counts).
TEST(Lines, AZeroLengthLineDrawsOnlyItsRoundCap) {
  struct Case {
    DWORD style;
    int width;
    int pixels;
  };
  const Case cases[] = {
      {PS_GEOMETRIC | PS_ENDCAP_ROUND, 1, 0},  {PS_GEOMETRIC | PS_ENDCAP_ROUND, 3, 5},  {PS_GEOMETRIC | PS_ENDCAP_ROUND, 6, 24},
      {PS_GEOMETRIC | PS_ENDCAP_SQUARE, 1, 0}, {PS_GEOMETRIC | PS_ENDCAP_SQUARE, 3, 0}, {PS_GEOMETRIC | PS_ENDCAP_SQUARE, 6, 0},
      {PS_GEOMETRIC | PS_ENDCAP_FLAT, 3, 0},   {PS_GEOMETRIC | PS_ENDCAP_FLAT, 6, 0},
  };
  const LOGBRUSH black{BS_SOLID, 0, 0};
  for (const Case &c : cases) {
    for (int form = 0; form < 3; ++form) {
      TestingDC canvas(24, 24);
      HDC dc = canvas.dc();
      HPEN pen = ExtCreatePen(c.style, c.width, &black, 0, nullptr);
      HGDIOBJ old = SelectObject(dc, pen);
      const POINT same[3] = {{10, 10}, {10, 10}, {10, 10}};
      if (form == 0) {
        MoveToEx(dc, 10, 10, nullptr);
        LineTo(dc, 10, 10);
      } else if (form == 1) {
        Polyline(dc, same, 3);
      } else {
        BeginPath(dc);
        MoveToEx(dc, 10, 10, nullptr);
        LineTo(dc, 10, 10);
        EndPath(dc);
        StrokePath(dc);
      }
      int drawn = 0;
      for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) drawn += canvas.Pixel(x, y) != 0xFFFFFF;
      EXPECT_EQ(drawn, c.pixels) << "style " << std::hex << c.style << std::dec << " width " << c.width << " form " << form;
      SelectObject(dc, old);
      DeleteObject(pen);
    }
  }
}

// A wide flat-capped segment: its edges lie whole pixels from the line,
// the one on the left (or top) rounded to the nearest pixel and the one on
// the right (or bottom) away from the line, so slanted segments come out
// wider than the pen. The counts are the oracle's, for a segment from
// (40, 30) by each offset.
TEST(Lines, WideSegmentsCoverWhatTheOracleCovers) {
  const POINT offsets[16] = {{20, 0}, {20, 3},  {20, 7},   {20, 10}, {20, 15}, {20, 20},  {15, 20}, {7, 20},
                             {0, 20}, {-7, 20}, {-20, 20}, {-20, 9}, {13, 29}, {29, -13}, {5, 1},   {31, 17}};
  struct Width {
    int width;
    int pixels[16];
  };
  const Width widths[] = {
      {2, {40, 43, 47, 50, 70, 80, 70, 47, 40, 47, 80, 49, 71, 71, 11, 79}},
      {3, {60, 63, 67, 80, 90, 120, 90, 67, 60, 67, 120, 78, 113, 113, 16, 127}},
      {4, {80, 83, 94, 100, 125, 120, 125, 94, 80, 94, 120, 98, 142, 142, 21, 158}},
      {5, {100, 103, 114, 130, 160, 160, 160, 114, 100, 114, 160, 127, 184, 184, 26, 206}},
      {6, {120, 123, 134, 150, 160, 200, 160, 134, 120, 134, 200, 147, 213, 213, 32, 237}},
      {7, {140, 146, 161, 180, 195, 200, 195, 161, 140, 161, 200, 167, 242, 242, 37, 285}},
  };
  const LOGBRUSH black{BS_SOLID, 0, 0};
  for (const Width &w : widths) {
    for (int k = 0; k < 16; ++k) {
      TestingDC canvas(80, 80);
      HDC dc = canvas.dc();
      HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT, w.width, &black, 0, nullptr);
      HGDIOBJ old = SelectObject(dc, pen);
      MoveToEx(dc, 40, 30, nullptr);
      LineTo(dc, 40 + offsets[k].x, 30 + offsets[k].y);
      int drawn = 0;
      for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) drawn += canvas.Pixel(x, y) != 0xFFFFFF;
      EXPECT_EQ(drawn, w.pixels[k]) << "width " << w.width << " to +" << offsets[k].x << "," << offsets[k].y;
      SelectObject(dc, old);
      DeleteObject(pen);
    }
  }
}

TEST(Lines, HugeCoordinatesDrawOnlyWhatShows) {
  // Lines and shapes far larger than the device cost what the device
  // shows, not what they span.
  TestingDC canvas(20, 20);
  HDC dc = canvas.dc();
  MoveToEx(dc, -1000000000, -1000000000, nullptr);
  LineTo(dc, 1000000000, 1000000000);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(canvas.Pixel(i, i), 0u) << i;
  HPEN wide = CreatePen(PS_SOLID, 5, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(dc, wide);
  MoveToEx(dc, 10, -1000000000, nullptr);
  LineTo(dc, 10, 1000000000);
  EXPECT_EQ(canvas.Pixel(10, 0), 0xFF0000u);
  // A dashed geometric pen steps over the dashes it cannot show.
  LOGBRUSH green{BS_SOLID, RGB(0, 255, 0), 0};
  HPEN dashed = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 2, &green, 0, nullptr);
  SelectObject(dc, dashed);
  MoveToEx(dc, -1000000000, 15, nullptr);
  LineTo(dc, 1000000000, 15);
  std::string row;
  for (int x = 0; x < 20; ++x) row += canvas.Pixel(x, 15) == 0x00FF00u ? '#' : '.';
  EXPECT_EQ(row, "######..######..####") << "6 on, 2 off, in step with the line's start";
  SelectObject(dc, old);
  DeleteObject(wide);
  DeleteObject(dashed);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Ellipse(dc, -100000000, -100000000, 100000000, 100000000);
  EXPECT_EQ(canvas.Pixel(19, 19), 0u);
  const POINT huge[3] = {{-2000000000, -2000000000}, {2000000000, -2000000000}, {0, 2000000000}};
  Polygon(dc, huge, 3);
  EXPECT_EQ(canvas.Pixel(0, 0), 0u);
}

// Row y of a canvas from x0 to x1: '#' where the colour is, '.' elsewhere.
std::string Row(const TestingDC &canvas, int y, int x0, int x1, DWORD colour) {
  std::string row;
  for (int x = x0; x < x1; ++x) row += canvas.Pixel(x, y) == colour ? '#' : '.';
  return row;
}

// Where the oracle and documented Windows part, geometric pens follow
// Windows: each dash gets the pen's end caps (the oracle drops every dot
// after the first of a capped dotted line), user style lengths are logical
// units (the oracle keeps them in pixels), and a hatched pen's gaps show
// the background colour in OPAQUE mode (the oracle leaves them).
TEST(Lines, GeometricPensCapEachDashAndScaleTheirStyle) {
  const DWORD blue = 0x0000FF;
  LOGBRUSH solid{BS_SOLID, RGB(0, 0, 255), 0};
  const DWORD user[] = {2, 6};
  struct Case {
    const char *what;
    DWORD style;
    DWORD width;
    int scale;
    int y;
    const char *row;
  };
  const Case cases[] = {
      {"square caps", PS_ENDCAP_SQUARE | PS_USERSTYLE, 2, 1, 6, "...####....####....####....####....####."},
      {"flat caps", PS_ENDCAP_FLAT | PS_USERSTYLE, 2, 1, 6, "....##......##......##......##......##.."},
      {"round dots", PS_ENDCAP_ROUND | PS_DOT, 6, 1, 3, "...########....########....########....."},
      {"logical units", PS_ENDCAP_FLAT | PS_USERSTYLE, 1, 2, 6, "....####............####............####"},
  };
  for (const Case &c : cases) {
    TestingDC canvas(40, 12);
    HDC dc = canvas.dc();
    SetMapMode(dc, MM_ANISOTROPIC);
    SetViewportExtEx(dc, c.scale, c.scale, nullptr);
    const bool userStyle = (c.style & PS_STYLE_MASK) == PS_USERSTYLE;
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | c.style, c.width, &solid, userStyle ? 2 : 0, userStyle ? user : nullptr);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, 4 / c.scale, 6 / c.scale, nullptr);
    LineTo(dc, 40 / c.scale, 6 / c.scale);
    EXPECT_EQ(Row(canvas, c.y, 0, 40, blue), c.row) << c.what;
    SelectObject(dc, old);
    DeleteObject(pen);
  }

  TestingDC canvas(20, 10);
  HDC dc = canvas.dc();
  LOGBRUSH hatch{BS_HATCHED, RGB(0, 255, 0), HS_VERTICAL};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT, 4, &hatch, 0, nullptr);
  HGDIOBJ old = SelectObject(dc, pen);
  SetBkColor(dc, RGB(255, 0, 0));
  SetBkMode(dc, OPAQUE);
  MoveToEx(dc, 0, 5, nullptr);
  LineTo(dc, 20, 5);
  EXPECT_EQ(Row(canvas, 5, 0, 20, 0x00FF00), "....#.......#.......");
  EXPECT_EQ(Row(canvas, 5, 0, 20, 0xFF0000), "####.#######.#######");
  SelectObject(dc, old);
  DeleteObject(pen);
}

}  // namespace
