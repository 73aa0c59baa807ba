// Palettes on a true-colour display: logical palettes, the halftone
// palette, nearest entries, palette-index colours.

#include <windows.h>

#include <gtest/gtest.h>

namespace {

TEST(Palettes, LogicalPalettes) {
  struct {
    WORD version, count;
    PALETTEENTRY entries[3];
  } log{0x300, 3, {{255, 0, 0, 0}, {0, 255, 0, 0}, {10, 10, 200, 0}}};
  HPALETTE palette = CreatePalette(reinterpret_cast<LOGPALETTE *>(&log));
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 3u);
  PALETTEENTRY got[4];
  EXPECT_EQ(GetPaletteEntries(palette, 1, 4, got), 2u);
  EXPECT_EQ(got[1].peBlue, 200);
  EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(20, 0, 180)), 2u);
  EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(200, 30, 0)), 0u);

  // PALETTEINDEX colours go through the DC's palette.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(2, 2, 1, 24, nullptr);
  SelectObject(dc, bitmap);
  EXPECT_EQ(SelectPalette(dc, palette, FALSE), GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(RealizePalette(dc), 0u);  // nothing to map on a true-colour device
  EXPECT_EQ(SetPixel(dc, 0, 0, PALETTEINDEX(1)), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 255, 0));
  EXPECT_FALSE(DeleteObject(palette));  // selected
  SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
  EXPECT_EQ(SetPixel(dc, 0, 0, PALETTEINDEX(13)), RGB(255, 0, 0));
  EXPECT_TRUE(DeleteObject(palette));
  EXPECT_TRUE(UpdateColors(dc));
  PALETTEENTRY system[4];
  EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 4, system), 0u);  // no system palette without RC_PALETTE
  DeleteDC(dc);
  DeleteObject(bitmap);

  log.version = 0x200;
  EXPECT_EQ(CreatePalette(reinterpret_cast<LOGPALETTE *>(&log)), nullptr);
  log.version = 0x300;
  log.count = 0;
  EXPECT_EQ(CreatePalette(reinterpret_cast<LOGPALETTE *>(&log)), nullptr);
}

// Entries of the halftone palette as the oracle lists them: the static
// colours at both ends and an 8 x 8 x 4 cube between.
TEST(Palettes, HalftonePaletteHoldsTheStaticColoursAndACube) {
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  for (HDC dc : {HDC(nullptr), screen}) {
    HPALETTE halftone = CreateHalftonePalette(dc);
    PALETTEENTRY entries[256];
    ASSERT_EQ(GetPaletteEntries(halftone, 0, 256, entries), 256u);
    const struct {
      int index;
      COLORREF colour;
    } kEntries[] = {{0, RGB(0, 0, 0)},         {7, RGB(192, 192, 192)},   {8, RGB(192, 220, 192)},   {9, RGB(166, 202, 240)},
                    {10, RGB(64, 32, 0)},      {63, RGB(224, 224, 0)},    {64, RGB(0, 0, 64)},       {133, RGB(160, 0, 128)},
                    {245, RGB(160, 192, 192)}, {246, RGB(255, 251, 240)}, {247, RGB(160, 160, 164)}, {248, RGB(128, 128, 128)},
                    {252, RGB(0, 0, 255)},     {255, RGB(255, 255, 255)}};
    for (const auto &e : kEntries) {
      const PALETTEENTRY &got = entries[e.index];
      EXPECT_EQ(RGB(got.peRed, got.peGreen, got.peBlue), e.colour) << e.index;
      EXPECT_EQ(got.peFlags, 0) << e.index;
    }
    EXPECT_EQ(GetNearestPaletteIndex(halftone, RGB(0x60, 0x40, 0x80)), 147u);
    DeleteObject(halftone);
  }
  DeleteDC(screen);
}

}  // namespace
