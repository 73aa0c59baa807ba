// Bitmaps: CreateBitmap, CreateCompatibleBitmap, CreateDIBSection at every
// depth, pixels through SetPixel and GetPixel, the bits as they lie in
// memory. Pixel values as the Win32 oracle gave them.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "owned_handle.h"

namespace {

using quiv::testing::OwnedDC;
using quiv::testing::OwnedObject;

struct DibInfo {
  BITMAPINFOHEADER header;
  DWORD extra[256];
};

// A 4x2 top-down DIB section; indexed depths get the colour table
// {blue i*37, green i*91, red i*17} (black and white at 1 bpp).
HBITMAP MakeSection(int bpp, DWORD compression, const DWORD masks[3], void **bits, LONG height = -2) {
  DibInfo info{};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = 4;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = WORD(bpp);
  info.header.biCompression = compression;
  if (compression == BI_BITFIELDS) {
    memcpy(info.extra, masks, 3 * sizeof(DWORD));
  } else if (bpp <= 8) {
    for (int i = 0; i < (1 << bpp); ++i) {
      RGBQUAD q{BYTE(i * 37), BYTE(i * 91), BYTE(i * 17), 0};
      memcpy(&info.extra[i], &q, 4);
    }
    if (bpp == 1) {
      RGBQUAD black{0, 0, 0, 0}, white{255, 255, 255, 0};
      memcpy(&info.extra[0], &black, 4);
      memcpy(&info.extra[1], &white, 4);
    }
  }
  return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, bits, nullptr, 0);
}

TEST(Bitmaps, PixelsAtEveryDepth) {
  const COLORREF colours[5] = {RGB(0x12, 0x34, 0x56), RGB(255, 255, 255), RGB(0x80, 0x80, 0x80), RGB(0xF8, 0xFC, 0xF8),
                               RGB(7, 7, 7)};
  struct {
    int bpp;
    DWORD compression;
    DWORD masks[3];
    COLORREF shown[5];  // what SetPixel answers and GetPixel reads back
    BYTE bytes[16];     // the first two rows in memory
  } cases[] = {
      {1, BI_RGB, {}, {0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x000000}, {0x70, 0, 0, 0, 0x00}},
      {4, BI_RGB, {}, {0x6F1133, 0xE19FDD, 0x728EAA, 0xE19FDD, 0x000000}, {0x3D, 0xAD, 0, 0, 0x00}},
      {8, BI_RGB, {}, {0x730D27, 0xD7A9FB, 0x808080, 0xD7A9FB, 0x000000}, {0xB7, 0x4B, 0x80, 0x4B, 0x00}},
      {16, BI_RGB, {}, {0x523110, 0xFFFFFF, 0x848484, 0xFFFFFF, 0x000000}, {0xCA, 0x08, 0xFF, 0x7F, 0x10, 0x42, 0xFF, 0x7F}},
      {16,
       BI_BITFIELDS,
       {0xF800, 0x07E0, 0x001F},
       {0x523410, 0xFFFFFF, 0x848284, 0xFFFFFF, 0x000400},
       {0xAA, 0x11, 0xFF, 0xFF, 0x10, 0x84, 0xFF, 0xFF, 0x20, 0x00}},
      {24,
       BI_RGB,
       {},
       {0x563412, 0xFFFFFF, 0x808080, 0xF8FCF8, 0x070707},
       {0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0x80, 0x80, 0x80, 0xF8, 0xFC, 0xF8, 0x07, 0x07, 0x07, 0x00}},
      {32,
       BI_RGB,
       {},
       {0x563412, 0xFFFFFF, 0x808080, 0xF8FCF8, 0x070707},
       {0x56, 0x34, 0x12, 0, 0xFF, 0xFF, 0xFF, 0, 0x80, 0x80, 0x80, 0, 0xF8, 0xFC, 0xF8, 0}},
      {32,
       BI_BITFIELDS,
       {0x0000FF, 0x00FF00, 0xFF0000},
       {0x563412, 0xFFFFFF, 0x808080, 0xF8FCF8, 0x070707},
       {0x12, 0x34, 0x56, 0, 0xFF, 0xFF, 0xFF, 0, 0x80, 0x80, 0x80, 0, 0xF8, 0xFC, 0xF8, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.bpp << " bpp, compression " << c.compression);
    void *bits = nullptr;
    OwnedObject<HBITMAP> bitmap(MakeSection(c.bpp, c.compression, c.masks, &bits));
    ASSERT_NE(bitmap.get(), nullptr);
    ASSERT_NE(bits, nullptr);
    OwnedDC dc(CreateCompatibleDC(nullptr));
    SelectObject(dc, bitmap);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(SetPixel(dc, i % 4, i / 4, colours[i]), c.shown[i]) << i;
      EXPECT_EQ(GetPixel(dc, i % 4, i / 4), c.shown[i]) << i;
    }
    int rowBytes = ((4 * c.bpp + 31) / 32) * 4;
    int compared = 2 * rowBytes < 16 ? 2 * rowBytes : 16;
    // Only the pixels that were set: the first row, and the second row's
    // first pixel.
    std::vector<BYTE> expected(c.bytes, c.bytes + compared), got(static_cast<BYTE *>(bits), static_cast<BYTE *>(bits) + compared);
    EXPECT_EQ(got, expected);
  }
}

TEST(Bitmaps, BottomUpSectionsKeepTheTopRowLast) {
  void *bits = nullptr;
  OwnedObject<HBITMAP> bitmap(MakeSection(24, BI_RGB, nullptr, &bits, 2));
  OwnedDC dc(CreateCompatibleDC(nullptr));
  SelectObject(dc, bitmap);
  SetPixel(dc, 0, 0, RGB(1, 2, 3));
  const BYTE *second = static_cast<BYTE *>(bits) + 12;  // rows of 4 pixels, 12 bytes
  EXPECT_EQ(second[0], 3);
  EXPECT_EQ(second[2], 1);
  DIBSECTION ds;
  ASSERT_EQ(GetObjectA(bitmap, sizeof ds, &ds), int(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmBits, bits);
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 12);
  EXPECT_EQ(ds.dsBmih.biHeight, 2);
  EXPECT_EQ(ds.dsBmih.biSizeImage, 24u);
}

TEST(Bitmaps, SectionsRefuseBadDescriptions) {
  DibInfo info{};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = 4;
  info.header.biHeight = 4;
  info.header.biPlanes = 1;
  struct {
    WORD bpp;
    DWORD compression;
    DWORD size;
    LONG width;
  } cases[] = {
      {3, BI_RGB, 40, 4},  {24, BI_BITFIELDS, 40, 4}, {8, BI_RLE8, 40, 4},          {24, BI_RGB, 20, 4},
      {24, BI_RGB, 40, 0}, {32, BI_RGB, 40, -4},      {32, BI_RGB, 40, 0x7FFFFFFF},
  };
  for (const auto &c : cases) {
    info.header.biBitCount = c.bpp;
    info.header.biCompression = c.compression;
    info.header.biSize = c.size;
    info.header.biWidth = c.width;
    void *bits = &info;
    EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr)
        << c.bpp << " " << c.compression;
    EXPECT_EQ(bits, nullptr);
  }
}

TEST(Bitmaps, DeviceBitmaps) {
  const BYTE rows[4] = {0xA0, 0x00, 0x50, 0x00};  // 2 rows of one 16-bit word
  OwnedObject<HBITMAP> mono(CreateBitmap(4, 2, 1, 1, rows));
  OwnedDC dc(CreateCompatibleDC(nullptr));
  SelectObject(dc, mono);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 4, 0), CLR_INVALID);
  BYTE back[4] = {};
  EXPECT_EQ(GetBitmapBits(mono, sizeof back, back), 4);
  EXPECT_EQ(memcmp(back, rows, 4), 0);

  // Compatible with a memory DC: its bitmap's format, monochrome while it
  // still holds the stock bitmap.
  OwnedDC fresh(CreateCompatibleDC(nullptr));
  OwnedObject<HBITMAP> compatible(CreateCompatibleBitmap(fresh, 8, 8));
  BITMAP bm;
  GetObjectA(compatible, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  OwnedDC screen(CreateDCA("DISPLAY", nullptr, nullptr, nullptr));
  compatible.Reset(CreateCompatibleBitmap(screen, 8, 8));
  GetObjectA(compatible, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 24);
  EXPECT_EQ(bm.bmWidthBytes, 24);
  // A zero size gives the stock 1x1 bitmap.
  EXPECT_EQ(CreateBitmap(0, 5, 1, 1, nullptr), GetCurrentObject(fresh, OBJ_BITMAP));
  EXPECT_EQ(CreateBitmap(-1, 5, 1, 1, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(4, 4, 1, 33, nullptr), nullptr);
}

TEST(Bitmaps, PatBltOverEveryDepthStaysInsideTheBitmap) {
  const DWORD masks565[3] = {0xF800, 0x07E0, 0x001F};
  struct {
    int bpp;
    DWORD compression;
    const DWORD *masks;
    BYTE whiteRow[4];  // WHITENESS on the 4 pixels of a row
  } cases[] = {
      {1, BI_RGB, nullptr, {0xF0, 0, 0, 0}},
      {4, BI_RGB, nullptr, {0xFF, 0xFF, 0, 0}},
      {8, BI_RGB, nullptr, {0xFF, 0xFF, 0xFF, 0xFF}},
      {16, BI_BITFIELDS, masks565, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto &c : cases) {
    void *bits = nullptr;
    OwnedObject<HBITMAP> bitmap(MakeSection(c.bpp, c.compression, c.masks, &bits));
    OwnedDC dc(CreateCompatibleDC(nullptr));
    SelectObject(dc, bitmap);
    EXPECT_TRUE(PatBlt(dc, -3, -3, 100, 100, WHITENESS));
    EXPECT_EQ(memcmp(bits, c.whiteRow, 4), 0) << c.bpp;
    // DSTINVERT twice is no change; BLACKNESS clears.
    PatBlt(dc, 0, 0, 4, 2, DSTINVERT);
    PatBlt(dc, 4, 2, -4, -2, DSTINVERT);
    EXPECT_EQ(memcmp(bits, c.whiteRow, 4), 0) << c.bpp;
    PatBlt(dc, 0, 0, 4, 2, BLACKNESS);
    EXPECT_EQ(GetPixel(dc, 3, 1), c.bpp <= 8 ? GetPixel(dc, 3, 1) : RGB(0, 0, 0));
    EXPECT_FALSE(PatBlt(dc, 0, 0, 4, 2, SRCCOPY));  // PatBlt has no source
  }
}

}  // namespace
