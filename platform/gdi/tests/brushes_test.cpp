// Brushes: transparent hatch gaps, the DC brush, pattern brushes that
// outlive their bitmap, what GetObject answers.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

class Brushes : public ::testing::Test {
 protected:
  void SetUp() override {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateBitmap(8, 8, 1, 24, nullptr);
    SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, 8, 8, BLACKNESS);
  }
  void TearDown() override {
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  HDC dc;
  HBITMAP bitmap;
};

// The background mode governs a hatch's gaps: OPAQUE paints them in the
// background colour, TRANSPARENT leaves them. (The oracle paints them in
// both modes for PatBlt; Windows documents the mode for hatched brushes.)
TEST_F(Brushes, HatchGapsFollowTheBackgroundMode) {
  HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, RGB(255, 0, 0));
  SelectObject(dc, hatch);
  SetBkColor(dc, RGB(0, 0, 255));
  SetBkMode(dc, TRANSPARENT);
  PatBlt(dc, 0, 0, 8, 8, PATCOPY);
  EXPECT_EQ(GetPixel(dc, 5, 3), RGB(255, 0, 0));  // the line
  EXPECT_EQ(GetPixel(dc, 5, 4), RGB(0, 0, 0));    // a gap, untouched
  SetBkMode(dc, OPAQUE);
  PatBlt(dc, 0, 0, 8, 8, PATCOPY);
  EXPECT_EQ(GetPixel(dc, 5, 4), RGB(0, 0, 255));
  // The brush origin moves the hatch.
  SetBrushOrgEx(dc, 0, 2, nullptr);
  PatBlt(dc, 0, 0, 8, 8, PATCOPY);
  EXPECT_EQ(GetPixel(dc, 0, 5), RGB(255, 0, 0));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(hatch);
}

TEST_F(Brushes, DcBrushTakesTheDcsColour) {
  SelectObject(dc, GetStockObject(DC_BRUSH));
  EXPECT_EQ(SetDCBrushColor(dc, RGB(10, 20, 30)), RGB(255, 255, 255));
  PatBlt(dc, 0, 0, 8, 8, PATCOPY);
  EXPECT_EQ(GetPixel(dc, 7, 7), RGB(10, 20, 30));
}

TEST_F(Brushes, PatternBrushesKeepTheirPixels) {
  const BYTE rows[16] = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH brush = CreatePatternBrush(mono);
  ASSERT_TRUE(DeleteObject(mono));
  LOGBRUSH log;
  ASSERT_EQ(GetObjectA(brush, sizeof log, &log), int(sizeof log));
  EXPECT_EQ(log.lbStyle, UINT(BS_PATTERN));
  SelectObject(dc, brush);
  SetTextColor(dc, RGB(1, 2, 3));
  SetBkColor(dc, RGB(4, 5, 6));
  PatBlt(dc, 0, 0, 8, 8, PATCOPY);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(4, 5, 6));  // a 1 bit: the background colour
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(1, 2, 3));  // a 0 bit: the text colour
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);

  LOGBRUSH bad{BS_HATCHED, 0, 9};
  EXPECT_EQ(CreateBrushIndirect(&bad), nullptr);
  LOGBRUSH hollow{BS_HOLLOW, 0, 0};
  HBRUSH none = CreateBrushIndirect(&hollow);
  SelectObject(dc, none);
  EXPECT_TRUE(PatBlt(dc, 0, 0, 8, 8, PATCOPY));  // a null brush draws nothing
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(1, 2, 3));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(none);
}

// A solid brush on a monochrome bitmap is an ordered dither of the colour's
// grey, laid from the brush origin; black and white stay plain. The rows
// are the oracle's (the first eight pixels of each row, 1 = white).
TEST(MonochromeBrushes, DitherTheirColour) {
  struct Case {
    COLORREF colour;
    POINT origin;
    const char *rows[8];
  };
  const Case cases[] = {
      {RGB(128, 128, 128),
       {0, 0},
       {"01010101", "10101010", "01010101", "10101010", "01010101", "10101010", "01010101", "10101010"}},
      {RGB(128, 128, 128),
       {1, 0},
       {"10101010", "01010101", "10101010", "01010101", "10101010", "01010101", "10101010", "01010101"}},
      {RGB(200, 200, 200),
       {0, 0},
       {"01010101", "11111111", "01011101", "11111111", "01010101", "11111111", "11010101", "11111111"}},
      {RGB(255, 0, 0), {0, 0}, {"00000000", "10101010", "00000100", "10101010", "00000000", "10101010", "01000100", "10101010"}},
      {RGB(1, 1, 1), {0, 0}, {"00000000", "00000000", "00000000", "00000000", "00000000", "00000000", "00000000", "00000000"}},
      {RGB(255, 255, 255),
       {0, 0},
       {"11111111", "11111111", "11111111", "11111111", "11111111", "11111111", "11111111", "11111111"}},
  };
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(dc, mono);
  for (const Case &c : cases) {
    HBRUSH brush = CreateSolidBrush(c.colour);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    SetBrushOrgEx(dc, c.origin.x, c.origin.y, nullptr);
    PatBlt(dc, 0, 0, 8, 8, PATCOPY);
    BYTE bits[16];
    ASSERT_EQ(GetBitmapBits(mono, sizeof bits, bits), LONG(sizeof bits));
    for (int y = 0; y < 8; ++y) {
      std::string row;
      for (int x = 0; x < 8; ++x) row += bits[y * 2] & (0x80 >> x) ? '1' : '0';
      EXPECT_EQ(row, c.rows[y]) << std::hex << c.colour << " row " << y;
    }
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
  }
  SelectObject(dc, old);
  DeleteObject(mono);
  DeleteDC(dc);
}

}  // namespace
