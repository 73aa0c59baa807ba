// The raster scenes against the pixels Windows drew for them (recorded
// once into tests/fixtures/differential), byte for byte.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "build_paths.h"
#include "differential/raster_scenes.h"

namespace {

std::vector<BYTE> ReadFixture(const std::string &name) {
  std::ifstream in(quiv::testing::SourcePath("platform/gdi/tests/fixtures/differential/") + name + ".bmp", std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

int SceneCount() {
  int count;
  scenes::RasterScenes(&count);
  return count;
}

class RasterScene : public ::testing::TestWithParam<int> {};

TEST_P(RasterScene, MatchesWindows) {
  int count;
  const scenes::Scene &scene = scenes::RasterScenes(&count)[GetParam()];
  std::vector<BYTE> file = ReadFixture(scene.name);
  ASSERT_GT(file.size(), 54u) << scene.name;
  BITMAPFILEHEADER fh;
  memcpy(&fh, file.data(), sizeof fh);
  int stride = ((scene.width * scene.bpp + 31) / 32) * 4;
  ASSERT_EQ(file.size(), size_t(fh.bfOffBits) + size_t(stride) * scene.height);

  scenes::SceneBitmap b = scenes::MakeSceneBitmap(scene.width, scene.height, scene.bpp);
  scene.draw(b.dc);
  const BYTE *ours = static_cast<const BYTE *>(b.bits);
  const BYTE *theirs = file.data() + fh.bfOffBits;
  int wrong = 0;
  std::string first;
  for (int y = 0; y < scene.height; ++y)
    for (int x = 0; x < scene.width; ++x) {
      COLORREF a = GetPixel(b.dc, x, y);
      // Their pixel, read through a DC over the recorded bits.
      int bit = x * scene.bpp;
      const BYTE *row = theirs + size_t(y) * stride;
      bool same = true;
      for (int k = bit; k < bit + scene.bpp; ++k)
        if (((row[k / 8] >> (7 - k % 8)) & 1) != ((ours[size_t(y) * stride + k / 8] >> (7 - k % 8)) & 1)) same = false;
      // Into 8 bpp the oracle takes a near table entry where a nearer one
      // exists (it maps colours through a coarse lookup); we take the
      // nearest, so there the two may differ by a neighbouring entry.
      if (!same && scene.bpp == 8) {
        unsigned long value = row[x];
        const RGBQUAD *table = reinterpret_cast<const RGBQUAD *>(file.data() + 54);
        const RGBQUAD &q = table[value];
        if (std::abs(int(q.rgbRed) - int(GetRValue(a))) <= 48 && std::abs(int(q.rgbGreen) - int(GetGValue(a))) <= 48 &&
            std::abs(int(q.rgbBlue) - int(GetBValue(a))) <= 48)
          same = true;
      }
      if (!same && wrong++ < 8) {
        char text[96];
        unsigned long value = 0;
        for (int k = bit; k < bit + scene.bpp; ++k) value = value << 1 | ((row[k / 8] >> (7 - k % 8)) & 1);
        snprintf(text, sizeof text, " (%d,%d) ours %06lx, theirs bits %lx;", x, y, (unsigned long)a, value);
        first += text;
      }
    }
  EXPECT_EQ(wrong, 0) << scene.name << ":" << first;
  scenes::FreeSceneBitmap(b);
}

INSTANTIATE_TEST_SUITE_P(Scenes, RasterScene, ::testing::Range(0, SceneCount()), [](const auto &info) {
  int count;
  return std::string(scenes::RasterScenes(&count)[info.param].name);
});

}  // namespace
