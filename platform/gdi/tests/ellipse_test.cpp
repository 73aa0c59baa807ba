// Ellipse shapes (Ellipse's pixels, the corners of rounded rectangles and
// elliptic regions) against pictures recorded from the oracle.
//
// Not recorded: boxes where the oracle's pictures hold stray pixels outside
// the box, and its rounded-rectangle and elliptic regions with corners three
// pixels wide, which come out with rows out of order or garbage
// rectangles. Those are faults of the oracle, not Windows behaviour.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "build_paths.h"
#include "quiv/gdi/ellipse.h"
#include "quiv/gdi/region.h"

namespace quiv::gdi {
namespace {

struct FixtureLine {
  std::string tag;
  std::vector<LONG> numbers;      // before the bar
  std::vector<std::string> rows;  // after it, one per row
};

std::vector<FixtureLine> ReadFixture(const char *name) {
  std::ifstream file(quiv::testing::SourcePath("platform/gdi/tests/fixtures/") + name);
  EXPECT_TRUE(file) << name;
  std::vector<FixtureLine> lines;
  std::string text;
  while (std::getline(file, text)) {
    std::istringstream in(text);
    FixtureLine line;
    in >> line.tag;
    std::string word;
    while (in >> word && word != "|") line.numbers.push_back(std::stol(word));
    while (in >> word) line.rows.push_back(word);
    lines.push_back(std::move(line));
  }
  return lines;
}

// Lines "E w h | left:inner ..." (outline and inside, a pen and a brush
// selected) and "N w h | left ..." (no pen), one word per row of the box,
// "-" for an empty row: Ellipse(2, 2, 2 + w, 2 + h) on the oracle.
TEST(EllipseShape, MatchesEllipsePicturesFromTheOracle) {
  int checked = 0;
  for (const FixtureLine &line : ReadFixture("ellipse_pixels.txt")) {
    const LONG w = line.numbers[0], h = line.numbers[1];
    ASSERT_EQ(line.rows.size(), static_cast<size_t>(h));
    const EllipseShape shape(w, h);
    const bool thin = w <= 2 || h <= 2;
    for (LONG y = 0; y < h; ++y) {
      const std::string &want = line.rows[static_cast<size_t>(y)];
      std::string got;
      if (line.tag == "E") {
        got = shape.Reaches(y) ? std::to_string(shape.Row(y).left) + ":" + std::to_string(shape.Row(y).inner) : "-";
      } else if (thin) {
        // Without a pen a thin box loses its right column and bottom row.
        got = (w > 1 && y < h - 1) ? "0" : "-";
      } else {
        got = shape.Reaches(y) ? std::to_string(shape.Row(y).left) : "-";
      }
      ASSERT_EQ(got, want) << line.tag << " " << w << "x" << h << " row " << y;
    }
    ++checked;
  }
  EXPECT_GT(checked, 700);
}

// Lines "E w h | inset ..." (CreateEllipticRgn(0, 0, w, h)) and
// "R w h ew eh | inset ..." (CreateRoundRectRgn(0, 0, w, h, ew, eh)): per
// row of the region's box the pixels left out on each side.
TEST(EllipseShape, RoundedAndEllipticRegionsMatchTheOracle) {
  int checked = 0;
  for (const FixtureLine &line : ReadFixture("ellipse_regions.txt")) {
    const LONG w = line.numbers[0], h = line.numbers[1];
    const LONG ew = line.tag == "E" ? w : line.numbers[2], eh = line.tag == "E" ? h : line.numbers[3];
    const Region region = Region::FromRoundRect(0, 0, w, h, ew, eh);
    std::vector<RECT> rects;
    for (LONG y = 0; y < static_cast<LONG>(line.rows.size()); ++y)
      if (line.rows[static_cast<size_t>(y)] != "-") {
        const LONG inset = std::stol(line.rows[static_cast<size_t>(y)]);
        rects.push_back(RECT{inset, y, w - 1 - inset, y + 1});
      }
    ASSERT_EQ(region, Region::FromRects(rects)) << line.tag << " " << w << " " << h << " " << ew << " " << eh;
    ++checked;
  }
  EXPECT_GT(checked, 1000);
}

TEST(EllipseShape, OutlineGoesRoundThroughEveryOutlinePixel) {
  for (LONG w : {3, 4, 7, 10, 25}) {
    for (LONG h : {3, 5, 8, 13}) {
      const EllipseShape shape(w, h);
      const std::vector<POINT> outline = shape.Outline();
      ASSERT_FALSE(outline.empty());
      EXPECT_EQ(outline.front().x, w - 1) << "starts at the right";
      std::set<std::pair<LONG, LONG>> seen;
      for (size_t i = 0; i < outline.size(); ++i) {
        const POINT &p = outline[i], &q = outline[(i + 1) % outline.size()];
        EXPECT_LE(std::abs(p.x - q.x), 1) << w << "x" << h << " step " << i;
        EXPECT_LE(std::abs(p.y - q.y), 1) << w << "x" << h << " step " << i;
        seen.emplace(p.x, p.y);
      }
      // The path holds the outline pixels of the rows and nothing else.
      size_t outlinePixels = 0;
      for (LONG y = 0; y < h; ++y) {
        if (!shape.Reaches(y)) continue;
        const EllipseRow &row = shape.Row(y);
        outlinePixels += static_cast<size_t>(std::min(2 * (row.inner - row.left), w - 2 * row.left));
        for (LONG x = row.left; x < row.inner; ++x) {
          EXPECT_TRUE(seen.count({x, y})) << w << "x" << h << " " << x << "," << y;
          EXPECT_TRUE(seen.count({w - 1 - x, y})) << w << "x" << h << " " << w - 1 - x << "," << y;
        }
      }
      EXPECT_EQ(seen.size(), outlinePixels) << w << "x" << h;
    }
  }
}

}  // namespace
}  // namespace quiv::gdi
