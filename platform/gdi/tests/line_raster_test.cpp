// Cosmetic line pixels against lines recorded from the oracle.
#include "quiv/gdi/line_raster.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <tuple>
#include <sstream>
#include <string>

#include "build_paths.h"

namespace quiv::gdi {
namespace {

using PixelSet = std::set<std::pair<LONG, LONG>>;

PixelSet Walk(POINT from, POINT to, LineDashes *dashes = nullptr, bool onlyOn = true) {
  PixelSet pixels;
  WalkLine(from, to, dashes, [&](LONG y, LONG x0, LONG x1, bool on) {
    EXPECT_LT(x0, x1);
    if (!on && onlyOn) return;
    for (LONG x = x0; x < x1; ++x) {
      EXPECT_TRUE(pixels.emplace(x, y).second) << "a pixel is visited once";
    }
  });
  return pixels;
}

// Lines "dx dy | x,y ...": MoveToEx(20, 20) and LineTo(20 + dx, 20 + dy)
// on the oracle, the pixels it set relative to the start.
TEST(WalkLine, PixelsMatchTheOracleInEveryDirection) {
  std::ifstream file(quiv::testing::SourcePath("platform/gdi/tests/fixtures/line_pixels.txt"));
  ASSERT_TRUE(file);
  std::string line;
  int checked = 0;
  while (std::getline(file, line)) {
    std::istringstream in(line);
    LONG dx, dy;
    std::string word;
    in >> dx >> dy >> word;
    PixelSet want;
    while (in >> word) {
      const size_t comma = word.find(',');
      want.emplace(std::stol(word.substr(0, comma)), std::stol(word.substr(comma + 1)));
    }
    // Anywhere on the device: the choice does not depend on the start.
    for (POINT start : {POINT{0, 0}, POINT{-37, 1001}}) {
      PixelSet got;
      for (auto [x, y] : Walk(start, POINT{start.x + dx, start.y + dy})) got.emplace(x - start.x, y - start.y);
      ASSERT_EQ(got, want) << "line by " << dx << "," << dy;
    }
    ++checked;
  }
  EXPECT_EQ(checked, 19 * 19);
}

TEST(WalkLine, LongLinesStayExact) {
  // The remainder walk must agree with the closed form on long lines too.
  const POINT from{3, -5}, to{4957, 2111};
  const LONGLONG dx = to.x - from.x, dy = to.y - from.y;
  for (auto [x, y] : Walk(from, to)) {
    const LONGLONG i = x - from.x;
    const LONGLONG k = 2 * dy * i - dx, m = 2 * dx;
    LONGLONG q = k / m;
    if (k % m != 0 && k > 0) ++q;
    ASSERT_EQ(y - from.y, q) << "at x " << x;
  }
}

TEST(WalkLine, DashesFollowTheMajorAxisAndCarryOver) {
  LineDashes dashes({2, 1, 1});  // an odd count: on 2, off 1, on 1, then off 2, on 1, off 1
  std::string pattern;
  WalkLine(POINT{0, 0}, POINT{13, 0}, &dashes,
           [&](LONG, LONG x0, LONG x1, bool on) { pattern.append(static_cast<size_t>(x1 - x0), on ? '#' : '.'); });
  EXPECT_EQ(pattern, "##.#..#.##.#.");
  // Going left, the pattern starts at the first pixel drawn; the walk
  // carries on where the last line stopped.
  pattern.assign(13, ' ');
  WalkLine(POINT{12, 0}, POINT{-1, 0}, &dashes, [&](LONG, LONG x0, LONG x1, bool on) {
    for (LONG x = x0; x < x1; ++x) pattern[static_cast<size_t>(x)] = on ? '#' : '.';
  });
  EXPECT_EQ(pattern, "##.#..#.##.#.") << "from x 12 leftwards: .#.##.#..#.##";
}

TEST(WalkLine, AWindowSkipsWorkButNotPixels) {
  // The window's pixels and dash phases are those of the whole walk.
  const RECT window{100, 40, 180, 90};
  const struct {
    POINT from, to;
  } lines[] = {{{140 - 90000, 65 - 35000}, {140 + 90000, 65 + 35000}}, {{150, -70000}, {120, 70000}}, {{-5, 60}, {400, 61}}};
  for (const auto &line : lines) {
    std::set<std::tuple<LONG, LONG, bool>> whole, windowed;
    auto keep = [&window](std::set<std::tuple<LONG, LONG, bool>> &into) {
      return [&into, &window](LONG y, LONG x0, LONG x1, bool on) {
        for (LONG x = x0; x < x1; ++x)
          if (x >= window.left && x < window.right && y >= window.top && y < window.bottom) into.emplace(x, y, on);
      };
    };
    LineDashes a({3, 2, 1}), b({3, 2, 1});
    WalkLine(line.from, line.to, &a, keep(whole));
    WalkLine(line.from, line.to, &b, keep(windowed), &window);
    EXPECT_FALSE(whole.empty());
    EXPECT_EQ(windowed, whole) << line.from.x << "," << line.from.y;
  }
}

}  // namespace
}  // namespace quiv::gdi
