// gdi32.dll as programs find it: every export of gdi32.def through
// LoadLibrary and GetProcAddress.

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "build_paths.h"

namespace {

TEST(Gdi32Exports, EveryDefExportIsFound) {
  HMODULE gdi32 = LoadLibraryA("gdi32.dll");
  ASSERT_NE(gdi32, nullptr);
  std::ifstream def(quiv::testing::SourcePath("platform/gdi/gdi32.def"));
  ASSERT_TRUE(def.good());
  std::string line;
  bool exports = false;
  int found = 0;
  while (std::getline(def, line)) {
    std::string name = line.substr(0, line.find(';'));
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t\r") + 1);
    if (name.empty()) continue;
    if (name == "EXPORTS") {
      exports = true;
      continue;
    }
    if (!exports) continue;
    EXPECT_NE(GetProcAddress(gdi32, name.c_str()), nullptr) << name;
    ++found;
  }
  EXPECT_GT(found, 0);
  EXPECT_EQ(GetProcAddress(gdi32, "NoSuchGdiFunction"), nullptr);
  FreeLibrary(gdi32);
}

}  // namespace
