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

// On a two-colour DIB section a drawing colour is not dithered: a colour of
// the table keeps its entry, the background colour takes the entry nearest
// it, and every other colour the other entry. The expected entries are the
// oracle's for solid brushes; pens and text go by the same rule.
TEST(MonochromeDibs, DrawOtherColoursWithTheEntryTheBackgroundLacks) {
  struct Case {
    RGBQUAD table[2];
    COLORREF background;
    const char *entries;  // for kColours, in order
  };
  const COLORREF kColours[] = {0x000000, 0xFFFFFF, 0x808080, 0xC0C0C0, 0x0000FF, 0xFF0000, 0xFEFEFE};
  const Case cases[] = {
      {{{0, 0, 0, 0}, {255, 255, 255, 0}}, 0xFFFFFF, "0100000"},       {{{0, 0, 0, 0}, {255, 255, 255, 0}}, 0x808080, "0110000"},
      {{{255, 255, 255, 0}, {0, 0, 0, 0}}, 0xFFFFFF, "1011111"},       {{{255, 255, 255, 0}, {0, 0, 0, 0}}, 0x808080, "1001111"},
      {{{0, 0, 255, 0}, {255, 0, 0, 0}}, 0xFFFFFF, "1011011"},         {{{0, 0, 255, 0}, {255, 0, 0, 0}}, 0x808080, "1101011"},
      {{{128, 128, 128, 0}, {255, 255, 255, 0}}, 0x808080, "1101111"}, {{{0, 0, 0, 0}, {128, 128, 128, 0}}, 0xFFFFFF, "0110000"},
  };
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = 8;
  info.header.biHeight = -2;
  info.header.biPlanes = 1;
  info.header.biBitCount = 1;
  HDC dc = CreateCompatibleDC(nullptr);
  for (const Case &c : cases) {
    info.colours[0] = c.table[0];
    info.colours[1] = c.table[1];
    BYTE *bits = nullptr;
    HBITMAP dib =
        CreateDIBSection(dc, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, reinterpret_cast<void **>(&bits), nullptr, 0);
    HGDIOBJ old = SelectObject(dc, dib);
    SetBkColor(dc, c.background);
    for (size_t k = 0; k < std::size(kColours); ++k) {
      const char want = c.entries[k] == '1' ? char(0xFF) : 0;
      HBRUSH brush = CreateSolidBrush(kColours[k]);
      HGDIOBJ oldBrush = SelectObject(dc, brush);
      PatBlt(dc, 0, 0, 8, 1, PATCOPY);
      EXPECT_EQ(char(bits[0]), want) << "brush " << std::hex << kColours[k] << " on " << c.background;
      SelectObject(dc, oldBrush);
      DeleteObject(brush);
      HPEN pen = CreatePen(PS_SOLID, 1, kColours[k]);
      HGDIOBJ oldPen = SelectObject(dc, pen);
      bits[4] = BYTE(~want);
      MoveToEx(dc, 0, 1, nullptr);
      LineTo(dc, 8, 1);
      EXPECT_EQ(char(bits[4]), want) << "pen " << std::hex << kColours[k] << " on " << c.background;
      SelectObject(dc, oldPen);
      DeleteObject(pen);
    }
    SelectObject(dc, old);
    DeleteObject(dib);
  }
  DeleteDC(dc);
}

}  // namespace
