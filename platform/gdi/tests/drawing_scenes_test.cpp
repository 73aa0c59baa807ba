// Lines, shapes, paths, regions and clipping drawn by the shared scenes
// and compared pixel for pixel with what the oracle drew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "build_paths.h"
#include "scenes/drawing_scenes.h"

namespace {

char Code(DWORD c) {
  switch (c & 0xFFFFFF) {
    case 0xFFFFFF:
      return '.';
    case 0x000000:
      return '#';
    case 0xFF0000:
      return 'r';
    case 0x00FF00:
      return 'g';
    case 0x0000FF:
      return 'b';
    case 0xFFFF00:
      return 'y';
    case 0xFF00FF:
      return 'm';
    case 0x00FFFF:
      return 'c';
  }
  return '?';
}

std::vector<std::string> Draw(const Scene &scene) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = scene.width;
  info.bmiHeader.biHeight = -scene.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  HDC dc = CreateCompatibleDC(nullptr);
  DWORD *bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void **>(&bits), nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int i = 0; i < scene.width * scene.height; ++i) bits[i] = 0xFFFFFF;
  scene.draw(dc);
  std::vector<std::string> rows;
  for (int y = 0; y < scene.height; ++y) {
    std::string row;
    for (int x = 0; x < scene.width; ++x) row += Code(bits[y * scene.width + x]);
    rows.push_back(row);
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return rows;
}

std::map<std::string, std::vector<std::string>> Recorded() {
  std::ifstream file(quiv::testing::SourcePath("platform/gdi/tests/fixtures/drawing.scenes"));
  EXPECT_TRUE(file);
  std::map<std::string, std::vector<std::string>> scenes;
  std::string line, name;
  while (std::getline(file, line)) {
    if (line.rfind("== ", 0) == 0)
      name = line.substr(3);
    else
      scenes[name].push_back(line);
  }
  return scenes;
}

// Scenes not yet drawn pixel for pixel like the oracle, with how many
// pixels may differ and why. Every other scene must match exactly.
struct KnownDifference {
  const char *scene;
  int pixels;
  const char *why;
};
const KnownDifference kKnownDifferences[] = {
    {"ellipses", 32,
     "the oracle widens an ellipse's outline unevenly (a pixel more on its right-hand side); ours is even all round; one"
     " dot of a dotted outline"},
    {"arcs", 24, "the oracle ends arcs and pie sides a pixel or two short of the radial's angle"},
    {"beziers", 9,
     "both halve curves in sixteenths with the same rounding, but the oracle's test of when a piece is flat enough is "
     "not ours in every case (ours: within a pixel of its chord and not past its ends), so a few pieces are cut once "
     "more or once less"},
    {"paths", 1, "the curve of the figure is cut into straight pieces as for the beziers"},
};

class DrawingScene : public testing::TestWithParam<Scene> {};

TEST_P(DrawingScene, MatchesTheOraclePixelForPixel) {
  const Scene &scene = GetParam();
  static const auto recorded = Recorded();
  auto it = recorded.find(scene.name);
  ASSERT_NE(it, recorded.end()) << scene.name;
  const std::vector<std::string> got = Draw(scene);
  const std::vector<std::string> &want = it->second;
  ASSERT_EQ(got.size(), want.size());
  int wrong = 0;
  std::string picture;
  for (size_t y = 0; y < got.size(); ++y) {
    for (size_t x = 0; x < got[y].size(); ++x) wrong += got[y][x] != want[y][x];
    picture += want[y] + "  " + got[y] + (got[y] == want[y] ? "\n" : "  <\n");
  }
  int allowed = 0;
  for (const KnownDifference &known : kKnownDifferences)
    if (std::string(known.scene) == scene.name) allowed = known.pixels;
  EXPECT_LE(wrong, allowed) << scene.name << ": recorded (left) and drawn (right)\n" << picture;
}

std::string SceneName(const testing::TestParamInfo<Scene> &info) {
  std::string name;
  for (const char *c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Scenes, DrawingScene, testing::ValuesIn(kScenes), SceneName);

}  // namespace
