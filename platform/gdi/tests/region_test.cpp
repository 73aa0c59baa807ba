// The region class: its banded form, the combine algebra against plain
// pixel sets, and polygon coverage recorded from Windows.
#include "quiv/gdi/region.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "build_paths.h"

namespace quiv::gdi {
namespace {

using PixelSet = std::set<std::pair<LONG, LONG>>;

PixelSet Pixels(const Region &region) {
  PixelSet pixels;
  for (const RECT &r : region.Rects())
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) pixels.emplace(x, y);
  return pixels;
}

// The banded form every region keeps, so equal pixel sets compare equal.
void ExpectBanded(const Region &region) {
  const auto rects = region.Rects();
  for (size_t i = 0; i < rects.size(); ++i) {
    const RECT &r = rects[i];
    ASSERT_LT(r.left, r.right);
    ASSERT_LT(r.top, r.bottom);
    if (i == 0) continue;
    const RECT &p = rects[i - 1];
    if (p.top == r.top) {
      ASSERT_EQ(p.bottom, r.bottom) << "a band shares top and bottom";
      ASSERT_LT(p.right, r.left) << "spans of a band neither overlap nor touch";
    } else {
      ASSERT_LE(p.bottom, r.top) << "bands go down without overlapping";
    }
  }
  // A band right under one with the same spans would have been merged.
  size_t band = 0;
  while (band < rects.size()) {
    size_t end = band;
    while (end < rects.size() && rects[end].top == rects[band].top) ++end;
    size_t next = end;
    while (next < rects.size() && rects[next].top == rects[end].top) ++next;
    if (end < rects.size() && rects[end].top == rects[band].bottom && next - end == end - band) {
      bool same = true;
      for (size_t k = 0; k < end - band; ++k)
        same = same && rects[band + k].left == rects[end + k].left && rects[band + k].right == rects[end + k].right;
      ASSERT_FALSE(same) << "touching bands with equal spans are one band";
    }
    band = end;
  }
  if (!rects.empty()) {
    PixelSet pixels = Pixels(region);
    LONG l = kLongMax, t = kLongMax, r = kLongMin, b = kLongMin;
    for (auto [x, y] : pixels) {
      l = std::min(l, x), r = std::max(r, x + 1), t = std::min(t, y), b = std::max(b, y + 1);
    }
    EXPECT_EQ(region.Bounds().left, l);
    EXPECT_EQ(region.Bounds().top, t);
    EXPECT_EQ(region.Bounds().right, r);
    EXPECT_EQ(region.Bounds().bottom, b);
  }
}

Region RandomRegion(std::mt19937 &random) {
  std::uniform_int_distribution<int> coord(-4, 28), count(0, 6), kind(0, 2);
  std::vector<RECT> rects;
  const int n = count(random);
  for (int i = 0; i < n; ++i) rects.push_back(RECT{coord(random), coord(random), coord(random), coord(random)});
  for (RECT &r : rects) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
  }
  if (kind(random) == 0) {
    std::vector<POINT> points;
    for (int i = 0; i < 3 + n; ++i) points.push_back(POINT{coord(random), coord(random)});
    const INT counts[] = {static_cast<INT>(points.size())};
    return Region::FromPolygons(points, counts, n % 2 ? WINDING : ALTERNATE);
  }
  return Region::FromRects(rects);
}

TEST(Region, RectanglesAreNormalisedAndEmptyOnesHoldNothing) {
  struct Case {
    RECT given;
    RECT bounds;
    int kind;
  } cases[] = {
      {{1, 2, 5, 7}, {1, 2, 5, 7}, SIMPLEREGION},         {{5, 7, 1, 2}, {1, 2, 5, 7}, SIMPLEREGION},
      {{3, 3, 3, 9}, {0, 0, 0, 0}, NULLREGION},           {{3, 3, 9, 3}, {0, 0, 0, 0}, NULLREGION},
      {{-9, -9, -8, -8}, {-9, -9, -8, -8}, SIMPLEREGION},
  };
  for (const Case &c : cases) {
    Region region(c.given);
    EXPECT_EQ(region.Kind(), c.kind);
    EXPECT_EQ(region.Bounds().left, c.bounds.left);
    EXPECT_EQ(region.Bounds().top, c.bounds.top);
    EXPECT_EQ(region.Bounds().right, c.bounds.right);
    EXPECT_EQ(region.Bounds().bottom, c.bounds.bottom);
  }
}

TEST(Region, PointsOnTheRightAndBottomEdgesAreOutside) {
  Region region(10, 20, 30, 40);
  EXPECT_TRUE(region.ContainsPoint(10, 20));
  EXPECT_TRUE(region.ContainsPoint(29, 39));
  EXPECT_FALSE(region.ContainsPoint(30, 25));
  EXPECT_FALSE(region.ContainsPoint(15, 40));
  EXPECT_FALSE(region.ContainsPoint(9, 25));
  EXPECT_TRUE(region.IntersectsRect(RECT{29, 39, 50, 50}));
  EXPECT_FALSE(region.IntersectsRect(RECT{30, 20, 50, 50}));
  EXPECT_TRUE(region.IntersectsRect(RECT{50, 50, 29, 39})) << "a reversed rectangle counts as normalised";
  EXPECT_FALSE(region.IntersectsRect(RECT{12, 22, 12, 30})) << "an empty rectangle meets nothing";
}

TEST(Region, FromRectsMergesIntoBands) {
  const RECT rects[] = {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 10, 20, 20}, {5, 5, 6, 6}};
  Region region = Region::FromRects(rects);
  ASSERT_EQ(region.Rects().size(), 1u);
  EXPECT_EQ(region, Region(0, 0, 20, 20));

  const RECT holes[] = {{0, 0, 30, 5}, {0, 5, 10, 10}, {20, 5, 30, 10}, {0, 10, 30, 15}};
  Region frame = Region::FromRects(holes);
  EXPECT_EQ(frame.Rects().size(), 4u);
  EXPECT_EQ(frame.Kind(), COMPLEXREGION);
  ExpectBanded(frame);
}

TEST(Region, CombineAgreesWithPixelSets) {
  std::mt19937 random(7);
  const int modes[] = {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF};
  for (int round = 0; round < 400; ++round) {
    Region a = RandomRegion(random), b = RandomRegion(random);
    const PixelSet pa = Pixels(a), pb = Pixels(b);
    for (int mode : modes) {
      Region c = Region::Combine(a, b, mode);
      ExpectBanded(c);
      PixelSet expected;
      for (const auto &p : pa)
        if (mode == RGN_OR || (mode == RGN_AND && pb.count(p)) || ((mode == RGN_XOR || mode == RGN_DIFF) && !pb.count(p)))
          expected.insert(p);
      if (mode == RGN_OR || mode == RGN_XOR)
        for (const auto &p : pb)
          if (mode == RGN_OR || !pa.count(p)) expected.insert(p);
      ASSERT_EQ(Pixels(c), expected) << "round " << round << " mode " << mode;
      // The same pixels always give the same rectangles.
      std::vector<RECT> rects(c.Rects().begin(), c.Rects().end());
      ASSERT_EQ(Region::FromRects(rects), c);
    }
  }
}

TEST(Region, OffsetMovesEveryRectangle) {
  const RECT rects[] = {{0, 0, 4, 4}, {6, 2, 9, 8}};
  Region region = Region::FromRects(rects);
  Region moved = region;
  moved.Offset(-10, 3);
  PixelSet expected;
  for (auto [x, y] : Pixels(region)) expected.emplace(x - 10, y + 3);
  EXPECT_EQ(Pixels(moved), expected);
  EXPECT_EQ(moved.Bounds().left, -10);
  EXPECT_EQ(moved.Bounds().bottom, 11);
}

TEST(Region, ClipSpanAndClipRectVisitOnlyTheInside) {
  const RECT rects[] = {{0, 0, 4, 10}, {6, 0, 9, 10}, {2, 10, 12, 12}};
  Region region = Region::FromRects(rects);
  std::vector<std::pair<LONG, LONG>> parts;
  region.ClipSpan(5, -3, 7, [&](LONG x0, LONG x1) { parts.emplace_back(x0, x1); });
  EXPECT_EQ(parts, (std::vector<std::pair<LONG, LONG>>{{0, 4}, {6, 7}}));
  parts.clear();
  region.ClipSpan(12, 0, 100, [&](LONG x0, LONG x1) { parts.emplace_back(x0, x1); });
  EXPECT_TRUE(parts.empty());

  PixelSet seen;
  region.ClipRect(RECT{3, 8, 11, 11}, [&](const RECT &r) {
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) EXPECT_TRUE(seen.emplace(x, y).second) << "a pixel is visited once";
  });
  PixelSet expected;
  for (auto p : Pixels(region))
    if (p.first >= 3 && p.first < 11 && p.second >= 8 && p.second < 11) expected.insert(p);
  EXPECT_EQ(seen, expected);
}

// Lines of "mode n x y ... | count l t r b ...", recorded from Windows'
// CreatePolygonRgn for random polygons (self-crossing ones included) and a
// five-pointed star in both fill modes.
TEST(Region, PolygonCoverageMatchesWindows) {
  const std::string fixture = quiv::testing::SourcePath("platform/gdi/tests/fixtures/polygon_regions.txt");
  std::ifstream file(fixture);
  ASSERT_TRUE(file) << fixture;
  std::string line;
  int checked = 0;
  while (std::getline(file, line)) {
    std::istringstream in(line);
    int mode, n;
    in >> mode >> n;
    std::vector<POINT> points(static_cast<size_t>(n));
    for (POINT &p : points) in >> p.x >> p.y;
    std::string bar;
    size_t count;
    in >> bar >> count;
    std::vector<RECT> rects(count);
    for (RECT &r : rects) in >> r.left >> r.top >> r.right >> r.bottom;
    const INT counts[] = {n};
    Region mine = Region::FromPolygons(points, counts, mode);
    ExpectBanded(mine);
    EXPECT_EQ(Pixels(mine), Pixels(Region::FromRects(rects))) << line.substr(0, line.find('|'));
    ++checked;
  }
  EXPECT_GT(checked, 100);
}

}  // namespace
}  // namespace quiv::gdi
