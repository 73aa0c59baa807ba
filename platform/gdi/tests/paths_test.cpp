// The path calls: what a recorded path holds (GetPath), the errors outside
// BeginPath ... EndPath, and PathToRegion; values as the oracle gave them.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "testing_dc.h"

namespace {

struct PathPoint {
  LONG x, y;
  BYTE type;
  bool operator==(const PathPoint &o) const { return x == o.x && y == o.y && type == o.type; }
};

std::vector<PathPoint> PathOf(HDC dc) {
  const int n = GetPath(dc, nullptr, nullptr, 0);
  EXPECT_GE(n, 0);
  std::vector<POINT> points(static_cast<size_t>(n > 0 ? n : 0));
  std::vector<BYTE> types(points.size());
  EXPECT_EQ(GetPath(dc, points.data(), types.data(), n), n);
  std::vector<PathPoint> out;
  for (size_t i = 0; i < points.size(); ++i) out.push_back({points[i].x, points[i].y, types[i]});
  return out;
}

TEST(Paths, CallsOutsideAPathFail) {
  TestingDC canvas(20, 20);
  HDC dc = canvas.dc();
  EXPECT_FALSE(EndPath(dc));
  EXPECT_FALSE(FillPath(dc));
  EXPECT_FALSE(StrokePath(dc));
  EXPECT_FALSE(CloseFigure(dc));
  EXPECT_EQ(PathToRegion(dc), nullptr);
  BeginPath(dc);
  LineTo(dc, 5, 5);
  SetLastError(0);
  EXPECT_EQ(GetPath(dc, nullptr, nullptr, 0), -1) << "an open path cannot be read";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CAN_NOT_COMPLETE));
  EXPECT_FALSE(FillPath(dc));
  EXPECT_TRUE(AbortPath(dc));
  EXPECT_FALSE(EndPath(dc));
}

TEST(Paths, FiguresLinesAndRectangles) {
  TestingDC canvas(30, 30);
  HDC dc = canvas.dc();
  BeginPath(dc);
  MoveToEx(dc, 1, 2, nullptr);
  LineTo(dc, 10, 2);
  LineTo(dc, 10, 8);
  CloseFigure(dc);
  // After a closed figure a line starts a new one where the pen stands.
  LineTo(dc, 20, 20);
  // A rectangle leaves out its right column and bottom row and goes round
  // from its top right corner.
  Rectangle(dc, 2, 3, 6, 9);
  EXPECT_TRUE(EndPath(dc));
  const std::vector<PathPoint> want = {{1, 2, PT_MOVETO},  {10, 2, PT_LINETO},  {10, 8, PT_LINETO | PT_CLOSEFIGURE},
                                       {10, 8, PT_MOVETO}, {20, 20, PT_LINETO}, {5, 3, PT_MOVETO},
                                       {2, 3, PT_LINETO},  {2, 8, PT_LINETO},   {5, 8, PT_LINETO | PT_CLOSEFIGURE}};
  EXPECT_EQ(PathOf(dc), want);
  POINT points[2];
  BYTE types[2];
  EXPECT_EQ(GetPath(dc, points, types, 2), -1) << "too small a buffer";
  HRGN region = PathToRegion(dc);
  ASSERT_NE(region, nullptr);
  RECT box;
  EXPECT_EQ(GetRgnBox(region, &box), COMPLEXREGION);
  EXPECT_TRUE(box.left == 1 && box.top == 2 && box.right == 10 && box.bottom == 8);
  EXPECT_EQ(GetPath(dc, nullptr, nullptr, 0), -1) << "PathToRegion uses the path up";
  DeleteObject(region);
}

TEST(Paths, EllipsesAreFourCurvesFromTheRight) {
  TestingDC canvas(20, 20);
  HDC dc = canvas.dc();
  BeginPath(dc);
  Ellipse(dc, 0, 0, 10, 10);
  EndPath(dc);
  const std::vector<PathPoint> path = PathOf(dc);
  ASSERT_EQ(path.size(), 13u);
  EXPECT_EQ(path[0], (PathPoint{9, 5, PT_MOVETO}));
  for (size_t i = 1; i < 12; ++i) EXPECT_EQ(path[i].type, PT_BEZIERTO);
  EXPECT_EQ(path[12].type, PT_BEZIERTO | PT_CLOSEFIGURE);
  // Counter-clockwise on the screen: up to the top first.
  EXPECT_EQ(path[3], (PathPoint{5, 0, PT_BEZIERTO}));
  EXPECT_EQ(path[6], (PathPoint{0, 5, PT_BEZIERTO}));
  EXPECT_EQ(path[9], (PathPoint{5, 9, PT_BEZIERTO}));
}

TEST(Paths, FillPathPaintsTheInsideAndUsesThePathUp) {
  TestingDC canvas(20, 20);
  HDC dc = canvas.dc();
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  BeginPath(dc);
  MoveToEx(dc, 2, 2, nullptr);
  LineTo(dc, 12, 2);
  LineTo(dc, 12, 12);
  LineTo(dc, 2, 12);
  EndPath(dc);
  EXPECT_TRUE(FillPath(dc));
  EXPECT_EQ(canvas.Pixel(2, 2), 0u);
  EXPECT_EQ(canvas.Pixel(11, 11), 0u);
  EXPECT_EQ(canvas.Pixel(12, 12), 0xFFFFFFu);
  EXPECT_FALSE(FillPath(dc)) << "the path is gone";
}

// WidenPath makes the path the outline the pen paints: one loop round an
// open figure (its sides, joins and caps), two round a closed one. The
// points are the oracle's, but for two places where it strays from GDI's
// documented shapes: a square cap reaches half the width past the end (the
// oracle pulls the line in instead), and the inner side of a corner goes
// through the crossing of its two edges (the oracle loops round both
// offset points, which leaves a hole there under ALTERNATE).
TEST(Paths, WidenPathGivesTheOutlineOfWhatThePenPaints) {
  constexpr BYTE kMove = PT_MOVETO, kLine = PT_LINETO, kClose = PT_LINETO | PT_CLOSEFIGURE;
  struct Case {
    const char *what;
    DWORD style;
    std::vector<POINT> figure;  // a rectangle when empty
    std::vector<PathPoint> want;
  };
  const Case cases[] = {
      {"flat caps", PS_ENDCAP_FLAT, {{10, 10}, {30, 10}}, {{10, 12, kMove}, {10, 8, kLine}, {30, 8, kLine}, {30, 12, kClose}}},
      {"slanted", PS_ENDCAP_FLAT, {{10, 10}, {30, 20}}, {{9, 12, kMove}, {11, 8, kLine}, {31, 18, kLine}, {29, 22, kClose}}},
      {"square caps", PS_ENDCAP_SQUARE, {{10, 10}, {30, 10}}, {{8, 12, kMove}, {8, 8, kLine}, {32, 8, kLine}, {32, 12, kClose}}},
      {"round caps",
       PS_ENDCAP_ROUND,
       {{10, 10}, {30, 10}},
       {{10, 12, kMove},
        {9, 11, kLine},
        {8, 10, kLine},
        {9, 9, kLine},
        {10, 8, kLine},
        {30, 8, kLine},
        {31, 9, kLine},
        {32, 10, kLine},
        {31, 11, kLine},
        {30, 12, kClose}}},
      {"mitered corner",
       PS_ENDCAP_FLAT | PS_JOIN_MITER,
       {{10, 10}, {30, 10}, {30, 30}},
       {{10, 12, kMove}, {10, 8, kLine}, {32, 8, kLine}, {32, 30, kLine}, {28, 30, kLine}, {28, 12, kClose}}},
      {"bevelled corner",
       PS_ENDCAP_FLAT | PS_JOIN_BEVEL,
       {{10, 10}, {30, 10}, {30, 30}},
       {{10, 12, kMove}, {10, 8, kLine}, {30, 8, kLine}, {32, 10, kLine}, {32, 30, kLine}, {28, 30, kLine}, {28, 12, kClose}}},
      {"rectangle",
       PS_ENDCAP_FLAT | PS_JOIN_MITER,
       {},
       {{27, 12, kMove},
        {12, 12, kLine},
        {12, 27, kLine},
        {27, 27, kClose},
        {31, 31, kMove},
        {8, 31, kLine},
        {8, 8, kLine},
        {31, 8, kClose}}},
  };
  for (const Case &c : cases) {
    TestingDC canvas(40, 40);
    HDC dc = canvas.dc();
    LOGBRUSH brush{BS_SOLID, 0, 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | c.style, 4, &brush, 0, nullptr);
    HGDIOBJ old = SelectObject(dc, pen);
    BeginPath(dc);
    if (c.figure.empty())
      Rectangle(dc, 10, 10, 30, 30);
    else
      Polyline(dc, c.figure.data(), int(c.figure.size()));
    EndPath(dc);
    EXPECT_TRUE(WidenPath(dc)) << c.what;
    EXPECT_EQ(PathOf(dc), c.want) << c.what;
    SelectObject(dc, old);
    DeleteObject(pen);
  }
}

// Filling the widened path paints what stroking paints, but for a few
// pixels round the curves of round caps and joins (the stroke puts round
// dots of the pen's width there, the widened path arcs between edges
// that lie whole pixels from the line); a one-pixel cosmetic
// pen has no outline to give (the oracle widens it all the same; Windows
// documents the failure).
TEST(Paths, AWidenedPathFillsLikeTheStroke) {
  const POINT zigzag[4] = {{10, 20}, {30, 40}, {50, 20}, {70, 40}};
  TestingDC stroked(80, 60), filled(80, 60);
  LOGBRUSH brush{BS_SOLID, 0, 0};
  for (HDC dc : {stroked.dc(), filled.dc()}) {
    SelectObject(dc, ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 6, &brush, 0, nullptr));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    BeginPath(dc);
    Polyline(dc, zigzag, 4);
    EndPath(dc);
  }
  StrokePath(stroked.dc());
  ASSERT_TRUE(WidenPath(filled.dc()));
  FillPath(filled.dc());
  int differing = 0, painted = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) {
      differing += stroked.Pixel(x, y) != filled.Pixel(x, y);
      painted += stroked.Pixel(x, y) == 0;
    }
  EXPECT_GT(painted, 400);
  EXPECT_LE(differing, 32);
  for (HDC dc : {stroked.dc(), filled.dc()}) DeleteObject(SelectObject(dc, GetStockObject(BLACK_PEN)));

  TestingDC canvas(20, 20);
  HDC dc = canvas.dc();
  BeginPath(dc);
  MoveToEx(dc, 2, 2, nullptr);
  LineTo(dc, 12, 2);
  EndPath(dc);
  SetLastError(0);
  EXPECT_FALSE(WidenPath(dc));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CAN_NOT_COMPLETE));
  EXPECT_EQ(GetPath(dc, nullptr, nullptr, 0), 2) << "the path stays as it was";
}

}  // namespace
